// The field-node tree, its row colours and the Qt model over it.
#include "FieldNodeModel.h"
#include "FieldNodeTree.h"

#include <QColor>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

TEST(FieldNodeTree, NodesKnowTheirPlaceAndCount)
{
    TFieldTree tree;
    TFieldNode* a = tree.AddChild(nullptr, "A");
    TFieldNode* b = tree.AddChild(nullptr, "B", "8 Bit", "0x01", u"x");
    TFieldNode* c = tree.AddChild(b, "C");
    TFieldNode* d = tree.AddChild(b, "D");
    EXPECT_EQ(tree.RootCount(), 2);
    EXPECT_EQ(tree.NodeCount(), 4u);
    EXPECT_EQ(a->Index(), 0);
    EXPECT_EQ(b->Index(), 1);
    EXPECT_EQ(d->Index(), 1);
    EXPECT_EQ(d->Level(), 1);
    EXPECT_EQ(c->Parent(), b);
    EXPECT_EQ(b->Child(2), nullptr);
    EXPECT_EQ(tree.Root(-1), nullptr);
    tree.Clear();
    EXPECT_EQ(tree.RootCount(), 0);
    EXPECT_EQ(tree.NodeCount(), 0u);
}

// The five nested rows added below the odd entry sit at levels 4 through 8, so deep ends on the
// level 8 row.
TEST(FieldNodeTree, RowColoursStripeByTheLevelThreeAncestor)
{
    TFieldTree tree;
    TFieldNode* n = tree.AddChild(nullptr, "instance");
    TFieldNode* s = tree.AddChild(n, "section");
    TFieldNode* loop = tree.AddChild(s, "loop");
    TFieldNode* even = tree.AddChild(loop, "entry 0");
    TFieldNode* odd = tree.AddChild(loop, "entry 1");
    TFieldNode* deep = odd;
    for (int level = 4; level <= 8; ++level)
        deep = tree.AddChild(deep, "row");
    EXPECT_EQ(FieldNodeRowColour(n), 13023987);
    EXPECT_EQ(FieldNodeRowColour(s), 14082765);
    // The level 2 loop node has no colour, while the level 3 entries under it alternate colour by
    // their index.
    EXPECT_EQ(FieldNodeRowColour(loop), -1);
    EXPECT_EQ(FieldNodeRowColour(even), 13434879);
    EXPECT_EQ(FieldNodeRowColour(odd), 16510947);
    // Every row of the odd entry down to level 7 shares its colour; level 8 has none.
    const TFieldNode* p = deep;
    EXPECT_EQ(p->Level(), 8);
    EXPECT_EQ(FieldNodeRowColour(p), -1);
    // This walks up from level 7 to level 4 and stops before the odd entry, whose own colour was
    // checked above.
    for (p = p->Parent(); p != odd; p = p->Parent())
        EXPECT_EQ(FieldNodeRowColour(p), 16510947) << p->Level();
    EXPECT_EQ(FieldNodeRowColour(nullptr), -1);
}

TEST(FieldNodeModel, ShowsColumnsColoursAndFollowsTheTree)
{
    TFieldTree tree;
    TFieldNodeModel model;
    model.SetTree(&tree);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    TFieldNode* root = tree.AddChild(nullptr, "NIT - Actual Network");
    // An addition made outside an update emits one rowsInserted for the new row.
    EXPECT_EQ(inserted.count(), 1);
    // Additions made between BeginUpdate and EndUpdate emit no rowsInserted. EndUpdate emits a
    // single modelReset instead, so the insert count stays at 1.
    tree.BeginUpdate();
    TFieldNode* sec = tree.AddChild(root, "Network Information Section No. 0");
    // Value holds 8-bit text: 0xE9 is "é" in cp1252; Info is wide (degree sign).
    tree.AddChild(sec, "Name", "5 Chars", std::string("Caf\xE9"), u"19,2\u00B0");
    tree.EndUpdate();
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(reset.count(), 1);

    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.columnCount(), 4);
    const QModelIndex r = model.index(0, 0);
    const QModelIndex s = model.index(0, 0, r);
    const QModelIndex row = model.index(0, 2, s);
    EXPECT_EQ(model.NodeFromIndex(row)->Data.Name, "Name");
    // Column 2 decodes the 8-bit Value as cp1252, which turns byte 0xE9 into é. Column 3 converts
    // the wide Info.
    EXPECT_EQ(model.data(row).toString(), QString::fromUtf8("Caf\u00E9"));
    EXPECT_EQ(model.data(model.index(0, 3, s)).toString(), QString::fromUtf8("19,2\u00B0"));
    EXPECT_EQ(model.data(model.index(0, 1, s)).toString(), "5 Chars");
    EXPECT_EQ(model.parent(row), s);
    EXPECT_EQ(model.parent(r), QModelIndex());
    EXPECT_EQ(model.headerData(3, Qt::Horizontal).toString(), "Info");
    // Root and section rows take their background from the row colours. The level 2 row has no
    // colour, so its role yields an invalid variant.
    EXPECT_EQ(model.data(r, Qt::BackgroundRole).value<QColor>(), QColor(243, 186, 198));
    EXPECT_EQ(model.data(s, Qt::BackgroundRole).value<QColor>(), QColor(205, 226, 214));
    EXPECT_FALSE(model.data(row, Qt::BackgroundRole).isValid());
    EXPECT_TRUE(model.data(model.index(0, 2, s), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
    EXPECT_EQ(model.IndexFromNode(sec), s);

    // Clear resets the model, which is the second modelReset.
    tree.Clear();
    EXPECT_EQ(reset.count(), 2);
    EXPECT_EQ(model.rowCount(), 0);
    // Detaching the model clears the tree's observer, so later additions no longer reach the
    // model.
    model.SetTree(nullptr);
    EXPECT_EQ(tree.Observer(), nullptr);
    tree.AddChild(nullptr, "after");
    EXPECT_EQ(model.rowCount(), 0);
}

} // namespace
