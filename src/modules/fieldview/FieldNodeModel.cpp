/*
 * Exposes a TFieldTree to Qt item views as a four-column tree model of name, length, value and
 * info. Each QModelIndex carries its TFieldNode pointer, so index, parent and rowCount walk the
 * tree through Root, Child, Parent and Index with no separate lookup. A private observer, hooked
 * onto the tree by SetTree, turns the tree's reset and single-row insert notifications into the
 * model's matching begin and end calls, so rows added after SetTree reach the views. The observer
 * is unhooked on destruction and when the tree is swapped, but only while it is still the tree's
 * observer.
 */
#include "FieldNodeModel.h"

#include "CodePage.h"

#include <QColor>
#include <QHeaderView>

// Forwards tree notifications to the owning model. Each insert covers exactly one row under its
// parent, and a null parent maps to an invalid index, which marks a top-level row.
class TFieldNodeModel::TObserver : public TFieldTreeObserver {
public:
    explicit TObserver(TFieldNodeModel* model) : m_model(model) {}
    void FieldTreeBeginReset() override { m_model->beginResetModel(); }
    void FieldTreeEndReset() override { m_model->endResetModel(); }
    void FieldTreeBeginInsert(TFieldNode* parent, int row) override
    {
        m_model->beginInsertRows(m_model->IndexFromNode(parent), row, row);
    }
    void FieldTreeEndInsert() override { m_model->endInsertRows(); }

private:
    TFieldNodeModel* m_model;
};

TFieldNodeModel::TFieldNodeModel(QObject* parent)
    : QAbstractItemModel(parent), m_observer(std::make_unique<TObserver>(this))
{
}

TFieldNodeModel::~TFieldNodeModel()
{
    // The hook is cleared only if it is still this model's observer, so a tree attached meanwhile
    // to another model keeps that model's observer.
    if (m_tree && m_tree->Observer() == m_observer.get())
        m_tree->SetObserver(nullptr);
}

void TFieldNodeModel::SetTree(TFieldTree* tree)
{
    // The reset brackets the swap, so views drop every index into the old tree before it is
    // detached.
    beginResetModel();
    if (m_tree && m_tree->Observer() == m_observer.get())
        m_tree->SetObserver(nullptr);
    m_tree = tree;
    if (m_tree)
        m_tree->SetObserver(m_observer.get());
    endResetModel();
}

TFieldNode* TFieldNodeModel::NodeFromIndex(const QModelIndex& index) const
{
    // Indexes from other models are rejected, since their internal pointer would not be one of
    // this tree's nodes.
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<TFieldNode*>(index.internalPointer());
}

QModelIndex TFieldNodeModel::IndexFromNode(const TFieldNode* node, int column) const
{
    if (!node || !m_tree)
        return {};
    // The row is the node's own Index() among its siblings. The pointer is stored non-const and
    // read back as such in NodeFromIndex.
    return createIndex(node->Index(), column, const_cast<TFieldNode*>(node));
}

QString TFieldNodeModel::NodeText(const TFieldNode* node, int column)
{
    if (!node)
        return {};
    switch (column) {
    case ColName:
        return QString::fromStdString(node->Data.Name);
    case ColLength:
        return QString::fromStdString(node->Data.Length);
    case ColValue:
        // Values are held as CP1252 bytes and converted to UTF-8 before becoming a QString, while
        // Info is already UTF-16.
        return QString::fromStdString(Cp1252ToUtf8(node->Data.Value));
    case ColInfo:
        return QString::fromStdU16String(node->Data.Info);
    default:
        return {};
    }
}

QModelIndex TFieldNodeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (!m_tree || column < 0 || column >= ColumnCount || row < 0)
        return {};
    // Only column 0 has children, which matches rowCount returning 0 for every other column.
    if (parent.isValid() && parent.column() != 0)
        return {};
    TFieldNode* p = NodeFromIndex(parent);
    // With no parent node, the row picks a top-level root. A missing child or root gives an
    // invalid index.
    TFieldNode* node = p ? p->Child(row) : m_tree->Root(row);
    return node ? createIndex(row, column, node) : QModelIndex();
}

QModelIndex TFieldNodeModel::parent(const QModelIndex& child) const
{
    TFieldNode* node = NodeFromIndex(child);
    // A root's Parent() is null, which IndexFromNode turns into an invalid index, the top level.
    return node ? IndexFromNode(node->Parent()) : QModelIndex();
}

int TFieldNodeModel::rowCount(const QModelIndex& parent) const
{
    if (!m_tree)
        return 0;
    if (!parent.isValid())
        return m_tree->RootCount();
    if (parent.column() != 0)
        return 0;
    TFieldNode* node = NodeFromIndex(parent);
    return node ? node->ChildCount() : 0;
}

int TFieldNodeModel::columnCount(const QModelIndex&) const
{
    return ColumnCount;
}

QVariant TFieldNodeModel::data(const QModelIndex& index, int role) const
{
    TFieldNode* node = NodeFromIndex(index);
    if (!node)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return NodeText(node, index.column());
    case Qt::TextAlignmentRole:
        if (index.column() == ColLength || index.column() == ColValue)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    case Qt::BackgroundRole: {
        // A negative value means no background. Otherwise the low byte is red, the next is green
        // and the next is blue. For example, 0xF3D6BA gives rgb(186, 214, 243).
        const int64_t colour = FieldNodeRowColour(node);
        if (colour < 0)
            return {};
        const auto c = static_cast<uint32_t>(colour);
        return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
    }
    default:
        return {};
    }
}

QVariant TFieldNodeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole) {
        // The captions must stay in the order of the column constants, because section indexes
        // this array directly.
        static const char* const captions[ColumnCount] = {"Name", "Length", "Value", "Info"};
        return section >= 0 && section < ColumnCount ? QString::fromLatin1(captions[section]) : QVariant();
    }
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(
            (section == ColLength || section == ColValue ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    return {};
}

Qt::ItemFlags TFieldNodeModel::flags(const QModelIndex& index) const
{
    // Valid items can be selected but not edited.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void StyleFieldViewHeader(QHeaderView* header)
{
    header->setStyleSheet("QHeaderView::section { background-color: rgb(186, 214, 243); padding: 0px 5px; }");
}
