// The PSI/SI table view: the rows the node builder makes for each of the five families, its edge
// cases, and the window over it (menu, close refused).
#include "DVB_CAT.h"
#include "DVB_NIT.h"
#include "DVB_PAT.h"
#include "DVB_PMT.h"
#include "DVB_SDT.h"
#include "DVB_Utils.h"
#include "FieldNodeTestUtil.h"
#include "LangBlockCheck.h"
#include "PSI_SIFieldNodes.h"
#include "PSI_SITableTree.h"
#include "TestSupport.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QImage>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace fieldtest;

namespace {

// Creates a section of type S with a fixed header (syntax and private indicator 1, both reserved
// fields 3, version 5, current, CRC 0x1234ABCD marked valid), numbered k as both its own and the
// last section number, and puts it into `table` at index k. The table owns the section, and the
// returned raw pointer lets the test fill entries afterwards. The fixed values are what the
// expected rows below spell out, such as "0x1234ABCD" with "CRC ok".
template <typename S>
S* NewSection(TBasicTable* table, int k, uint8_t tableId, uint16_t ext)
{
    auto s = std::make_unique<S>();
    s->table_id = tableId;
    s->section_syntax_indicator = 1;
    s->private_indicator = 1;
    s->reserved = 3;
    s->table_id_extension = ext;
    s->reserved2 = 3;
    s->version_number = 5;
    s->current_next_indicator = 1;
    s->section_number = static_cast<uint8_t>(k);
    s->last_section_number = static_cast<uint8_t>(k);
    // The lengths are set by hand and are not derived from the content. The view prints the stored
    // values as they are, which is why the NIT rows later show 17 and 11 for loops that hold fewer
    // bytes.
    s->section_length = 13;
    s->CRC = 0x1234ABCD;
    s->CRCValid = true;
    // The pointer is taken before the move, because `s` is empty once it has been moved into the
    // table.
    S* raw = s.get();
    table->SetSection(k, std::move(s));
    return raw;
}

// The columns of the header where its captions put ink (dark pixels), between the left edge of
// section `from` and the right edge of section `to`, as the header paints itself.
std::vector<int> InkColumns(QHeaderView* h, int from, int to)
{
    // The header paints into an image at device resolution. `scale` maps a logical column to image
    // pixels: a 900-wide header grabbed at 1800 pixels gives 2, so logical x 100 is read from
    // pixel 200.
    const QImage image = h->grab().toImage();
    const double scale = image.width() / static_cast<double>(h->width());
    std::vector<int> ink;
    // The scan runs from the left edge of section `from` to the right edge of section `to`, in
    // viewport coordinates.
    for (int x = h->sectionViewportPosition(from); x < h->sectionViewportPosition(to) + h->sectionSize(to); ++x)
        for (int y = 0; y < h->height(); ++y)
            if (QColor(image.pixel(static_cast<int>(x * scale), static_cast<int>(y * scale))).lightness() < 96) {
                ink.push_back(x);
                break;
            }
    return ink;
}

} // namespace

// The right-aligned "Value" caption keeps a clear gap to the left-aligned "Info" beside it, more than a
// word's space (they must not read as one caption "Value Info").
TEST(PSISITableView, HeaderCaptionsKeepAGapToTheirNeighbour)
{
    TPSISITableTreeForm form;
    // The form is sized and shown so that the header has real section geometry and the grab paints
    // actual captions.
    form.resize(900, 300);
    form.show();
    QHeaderView* h = form.TableTree->header();
    const int value = TFieldNodeModel::ColValue, info = TFieldNodeModel::ColInfo;
    ASSERT_EQ(h->model()->headerData(value, Qt::Horizontal).toString(), "Value");
    // The left edge of the Info section separates the two captions: ink columns before it belong
    // to "Value", columns at or after it belong to "Info".
    const int border = h->sectionViewportPosition(info);
    const std::vector<int> ink = InkColumns(h, value, info);
    int lastOfValue = -1, firstOfInfo = -1;
    // Because `ink` is ascending, the last column left of the border is the end of "Value", and
    // the first column at or after it is the start of "Info".
    for (int x : ink) {
        if (x < border) lastOfValue = x;
        else if (firstOfInfo < 0) firstOfInfo = x;
    }
    // Both captions must have left ink, or the gap measured below would mean nothing.
    ASSERT_GE(lastOfValue, 0);
    ASSERT_GE(firstOfInfo, 0);
    // The gap must be wider than two spaces of the header font. With a 4-pixel space, the captions
    // must be more than 8 columns apart.
    const int space = h->fontMetrics().horizontalAdvance(' ');
    EXPECT_GT(firstOfInfo - lastOfValue, 2 * space) << "Value ends at " << lastOfValue << ", Info starts at " << firstOfInfo;
    // Both captions stay inside their sections.
    EXPECT_LT(lastOfValue, border - 1);
    EXPECT_GT(firstOfInfo, border + 1);
}

TEST(PSISITableView, PATRowsAndTheTransportStreamIdWithoutANetworkName)
{
    TPAT pat;
    // PAT section 0 carries transport stream id 0x0001 in its extension field.
    auto* s = NewSection<TPASection>(pat.GetTable(0), 0, 0x00, 0x0001);
    // Program 0 gets PID 0x0010 and program 0x1234 gets 0x0100. The rows name the PID "Network
    // PID" for program 0 and "Program Map PID" for any other program.
    for (uint16_t program : {0, 0x1234}) {
        auto e = std::make_unique<TProgramAssociationEntry>();
        e->program_number = program;
        e->reserved = 7;
        e->PID = program ? 0x0100 : 0x0010;
        s->Entries.push_back(std::move(e));
    }
    TFieldTree tree;
    ShowTable(&tree, &pat);
    const auto rows = Rows(tree);
    // Each row reads depth|name|size|value|info: depth 0 is the table, 1 a section, 2 a section
    // field, and deeper levels are loops and entries. The 13 header rows plus the 10 tail rows
    // give 23.
    ASSERT_GE(rows.size(), 20u);
    EXPECT_EQ(rows[0], "0|PAT|||");
    EXPECT_EQ(rows[1], "1|Program Association Section No. 0|||");
    EXPECT_EQ(rows[4], "2|'0' (Reserved For Future Use)|1 Bit|1|");
    // TS id 0x0001 is no network: the registry's "Astra ..." text must not appear.
    EXPECT_EQ(rows[7], "2|Transport Stream ID|16 Bit|0x0001|");
    EXPECT_EQ(rows[12], "2|LastSection Number|8 Bit|0|");
    // Everything from index 13 on is compared whole, so any extra or missing row after the header
    // fails the test.
    const std::vector<std::string> tail(rows.begin() + 13, rows.end());
    const std::vector<std::string> expected{
        "2|Program Association Loop|||",
        "3|Program Association Entry|||",
        "4|Program Number|16 Bit|0x0000|",
        "4|Reserved|3 Bit|7|",
        "4|Network PID|13 Bit|0x0010|",
        "3|Program Association Entry|||",
        "4|Program Number|16 Bit|0x1234|",
        "4|Reserved|3 Bit|7|",
        "4|Program Map PID|13 Bit|0x0100|",
        "2|CRC 32|32 Bit|0x1234ABCD|CRC ok",
    };
    EXPECT_EQ(tail, expected);
}

namespace {

// Decodes a raw descriptor given as tag, length and payload bytes. A specifier of -1 is passed on
// to Decode as the default.
std::unique_ptr<TBasicDescriptor> Desc(TDynByteArray bytes, int32_t specifier = -1)
{
    return Decode(bytes, specifier);
}

} // namespace

TEST(PSISITableView, NITRowsEntriesAndTheEmptyDescriptorLoop)
{
    TNIT nit;
    // Table id 0x40 with extension 0x0085. The test below checks that only this sub-table appears
    // and that its Network ID row carries the text for 0x85.
    auto* s = NewSection<TNISection>(nit.GetTable(0), 0, 0x40, 0x0085);
    s->reserved_future_use = 15;
    s->network_descriptors_length = 0;
    s->reserved_future_use2 = 15;
    s->transport_stream_loop_length = 17;
    auto e = std::make_unique<TTransportStreamEntry>();
    e->transport_stream_id = 0x0001;
    e->original_network_id = 0x0085;
    e->reserved_future_use = 15;
    e->transport_descriptors_length = 11;
    // Descriptor tag 0x52 with length 1 and payload 0x07, which the rows show as the component
    // tag.
    e->Descriptors.push_back(Desc({0x52, 1, 0x07}));
    e->Descriptors.push_back(nullptr); // a nil slot adds nothing
    s->Entries.push_back(std::move(e));

    TFieldTree tree;
    ShowTable(&tree, &nit);
    // Only the actual-network sub-table has sections: one instance.
    ASSERT_EQ(tree.RootCount(), 1);
    EXPECT_EQ(tree.Root(0)->Data.Name, "NIT - Actual Network");
    const auto rows = Rows(tree);
    EXPECT_EQ(rows[4], "2|Reserved For Future Use|1 Bit|1|");
    // The meaning texts come from the same lookup functions the view uses, so the test does not
    // fix the registry's wording.
    EXPECT_EQ(rows[7], "2|Network ID|16 Bit|0x0085|" + OriginalNetworkIdToText(0x85));
    const std::vector<std::string> tail(rows.begin() + 13, rows.end());
    const std::vector<std::string> expected{
        "2|Reserved For Future Use|4 Bit|15|",
        "2|Network Descriptors Length|12 Bit|0|",
        "2|Network Descriptors|||",
        "2|Reserved For Future Use|4 Bit|15|",
        "2|Transport Stream Loop Length|12 Bit|17|",
        "2|Transport Stream Loop|||",
        "3|Transport Stream Entry|||",
        "4|Transport Stream ID|16 Bit|0x0001|",
        "4|Original Network ID|16 Bit|0x0085|" + OriginalNetworkIdToText(0x85),
        "4|Reserved For Future Use|4 Bit|15|",
        "4|Transport Descriptors Length|12 Bit|11|",
        "4|" + DescriptorTagToName(0x52, 0xFFFFFFFF) + "|||",
        "5|Descriptor Tag|8 Bit|0x52|",
        "5|Descriptor Length|8 Bit|1|",
        "5|Component Tag|8 Bit|0x07|",
        "2|CRC 32|32 Bit|0x1234ABCD|CRC ok",
    };
    EXPECT_EQ(tail, expected);
    // An empty network descriptor loop still gets its own heading row, just without children.
    EXPECT_EQ(Find(tree, "Network Descriptors")->ChildCount(), 0);
}

TEST(PSISITableView, SDTRowsAndSectionGaps)
{
    TSDT sdt;
    // Only sections 0 and 2 are created, which leaves a gap at section 1.
    for (int k : {0, 2}) {
        auto* s = NewSection<TSDSection>(sdt.GetTable(0), k, 0x42, 0x0001);
        s->original_network_id = 0x0085;
        s->reserved_future_use = 0xFF;
        auto e = std::make_unique<TServiceDescriptionEntry>();
        e->service_id = 0x0102;
        e->reserved_future_use = 63;
        e->EIT_schedule_flag = 1;
        e->EIT_present_following_flag = 0;
        e->running_status = 4;
        e->free_CA_mode = 1;
        e->descriptors_loop_length = 0;
        s->Entries.push_back(std::move(e));
    }
    TFieldTree tree;
    ShowTable(&tree, &sdt);
    ASSERT_EQ(tree.RootCount(), 1);
    // Section 1 is missing: two section nodes, numbered 0 and 2.
    ASSERT_EQ(tree.Root(0)->ChildCount(), 2);
    EXPECT_EQ(tree.Root(0)->Child(0)->Data.Name, "Service Description Section No. 0");
    EXPECT_EQ(tree.Root(0)->Child(1)->Data.Name, "Service Description Section No. 2");
    // Only the rows below section 0 are taken, so section 2's rows do not shift the indices.
    const auto rows = RowsBelow(tree.Root(0)->Child(0));
    const std::vector<std::string> tail(rows.begin() + 11, rows.end());
    const std::vector<std::string> expected{
        "2|Original Network ID|16 Bit|0x0085|" + OriginalNetworkIdToText(0x85),
        "2|Reserved For Future Use|8 Bit|255|",
        "2|Service Description Loop|||",
        "3|Service Description Entry|||",
        "4|Service ID|16 Bit|0x0102|",
        "4|Reserved For Future Use|6 Bit|63|",
        "4|EIT Schedule Flag|1 Bit|1|" + EITScheduleFlagToText(1),
        "4|EIT Present/Following Flag|1 Bit|0|" + EITPresentFollowingFlagToText(0),
        "4|Runngin Status|3 Bit|4|" + RunningStatusToText(4),
        "4|Free CA Mode|1 Bit|1|" + FreeCAModeToText(1),
        "4|Descriptors Length|12 Bit|0|",
        "2|CRC 32|32 Bit|0x1234ABCD|CRC ok",
    };
    EXPECT_EQ(tail, expected);
    // As in the PAT, transport stream id 0x0001 gets no meaning text.
    EXPECT_EQ(rows[5], "2|Transport Stream ID|16 Bit|0x0001|");
}

TEST(PSISITableView, PMTRowsWithStreamKindAndCAPIDMeanings)
{
    TPMT pmt;
    // The program (PMT PID 0x0100, program 1) is added before GetTable(0), so that index 0 of the
    // PMT refers to it.
    pmt.AddProgram(0x0100, 0x0001);
    auto* s = NewSection<TPMSection>(pmt.GetTable(0), 0, 0x02, 0x0001);
    s->reserved3 = 7;
    s->PCR_PID = 0x0101;
    s->reserved4 = 15;
    s->program_info_length = 6;
    // The payload 0x0B 0x00 0xE1 0xF0 splits into CA system 0x0B00, then 0xE1F0: its top 3 bits
    // give Reserved 7 and its low 13 bits give CA PID 0x01F0. The payload has no bytes beyond
    // these, so Private Data shows 0 bytes.
    s->Descriptors.push_back(Desc({0x09, 4, 0x0B, 0x00, 0xE1, 0xF0}));
    auto e = std::make_unique<TProgramMapEntry>();
    e->stream_type = 0x02;
    e->reserved = 7;
    e->elementary_PID = 0x0101;
    e->reserved2 = 15;
    e->ES_info_length = 6;
    e->Descriptors.push_back(Desc({0x09, 4, 0x0B, 0x00, 0xE1, 0xF1}));
    s->Entries.push_back(std::move(e));
    // A failed CRC still shows the stored CRC value, only with the info "Wrong CRC".
    s->CRCValid = false;

    TFieldTree tree;
    ShowTable(&tree, &pmt);
    const auto rows = Rows(tree);
    EXPECT_EQ(rows[1], "1|Program Map Section No. 0|||");
    EXPECT_EQ(rows[7], "2|Program Number|16 Bit|0x0001|");
    const std::string ca = DescriptorTagToName(0x09, 0xFFFFFFFF);
    const std::string caSys = CASystemIdToText(0x0B00);
    const std::vector<std::string> tail(rows.begin() + 13, rows.end());
    const std::vector<std::string> expected{
        "2|Reserved|3 Bit|7|",
        "2|PCR-PID|13 Bit|0x0101|",
        "2|Reserved|4 Bit|15|",
        "2|Program Info Length|12 Bit|6|",
        "2|Program Info Descriptors|||",
        "3|" + ca + "|||",
        "4|Descriptor Tag|8 Bit|0x09|",
        "4|Descriptor Length|8 Bit|4|",
        "4|CA System ID|16 Bit|0x0B00|" + caSys,
        "4|Reserved|3 Bit|7|",
        "4|CA PID|13 Bit|0x01F0|ECM (Entitlement Control Message)",
        "4|Private Data|0 Bytes||",
        "2|Program Map Loop|||",
        "3|Program Map Entry|||" + StreamTypeToKind(0x02),
        "4|Stream Type|8 Bit|0x02|" + StreamTypeToText(0x02),
        "4|Reserved|3 Bit|7|",
        "4|Elementary PID|13 Bit|0x0101|",
        "4|Reserved|4 Bit|15|",
        "4|ES Info Length|12 Bit|6|",
        "4|" + ca + "|||",
        "5|Descriptor Tag|8 Bit|0x09|",
        "5|Descriptor Length|8 Bit|4|",
        "5|CA System ID|16 Bit|0x0B00|" + caSys,
        "5|Reserved|3 Bit|7|",
        "5|CA PID|13 Bit|0x01F1|ECM (Entitlement Control Message)",
        "5|Private Data|0 Bytes||",
        "2|CRC 32|32 Bit|0x1234ABCD|Wrong CRC",
    };
    EXPECT_EQ(tail, expected);

    // The input page's detail tree: a focused stream entry and its descriptor with a nil parent show
    // their rows at the top level, the CA PID without a meaning.
    TFieldTree detail;
    const TProgramMapEntry* entry = s->Entries[0].get();
    // With a nil parent, the entry's fields and its descriptor become top-level rows: five fields
    // plus one descriptor make 6 roots.
    AddStreamEntryNodes(&detail, nullptr, entry);
    ASSERT_EQ(detail.RootCount(), 6);
    EXPECT_EQ(RowText(detail.Root(0)), "0|Stream Type|8 Bit|0x02|" + StreamTypeToText(0x02));
    // In the detail tree the CA PID gets no ECM meaning, unlike the same PID in the full table
    // view.
    EXPECT_EQ(Utf16ToUtf8(Find(detail, "CA PID")->Data.Info), "");
    TFieldTree focused;
    AddDescriptorNodes(&focused, nullptr, entry->Descriptors[0].get());
    // The descriptor added on its own puts CA PID as its third top-level row, again without a
    // meaning.
    EXPECT_EQ(RowText(focused.Root(2)), "0|CA PID|13 Bit|0x01F1|");
}

TEST(PSISITableView, CATRowsReservedExtensionAndEMM)
{
    TCAT cat;
    // Extension 0xFFFF together with reserved2 = 3 makes the 18-bit value (0xFFFF << 2) | 3 =
    // 0x3FFFF, shown in the Reserved row.
    auto* s = NewSection<TCASection>(cat.GetTable(0), 0, 0x01, 0xFFFF);
    s->reserved2 = 3;
    s->Descriptors.push_back(Desc({0x09, 4, 0x0B, 0x00, 0xE1, 0xF2}));
    TFieldTree tree;
    ShowTable(&tree, &cat);
    const auto rows = Rows(tree);
    EXPECT_EQ(rows[0], "0|CAT|||");
    EXPECT_EQ(rows[1], "1|Conditional Access Section No. 0|||");
    EXPECT_EQ(rows[4], "2|'0' (Reserved For Future Use)|1 Bit|1|");
    // The 18-bit row folds the extension and the two reserved bits; no separate 2-bit row follows.
    EXPECT_EQ(rows[7], "2|Reserved|18 Bit|0x03FFFF|");
    EXPECT_EQ(rows[8], "2|Version Number|5 Bit|5|");
    EXPECT_EQ(rows[12], "2|CA Descriptor Loop|||");
    // In the CAT the CA PID is labelled EMM, where the PMT labels it ECM.
    EXPECT_EQ(Utf16ToUtf8(Find(tree, "CA PID")->Data.Info), "EMM (Entitlement Management Message)");
    EXPECT_EQ(rows.back(), "2|CRC 32|32 Bit|0x1234ABCD|CRC ok");
}

TEST(PSISITableView, NilAndEmptyFamiliesGiveNoInstances)
{
    TFieldTree tree;
    // The stale node shows that ShowTable empties the tree even when it is given no table.
    tree.AddChild(nullptr, "stale");
    ShowTable(&tree, nullptr);
    EXPECT_EQ(tree.NodeCount(), 0u);
    TNIT nit; // two sub-tables without sections
    ShowTable(&tree, &nit);
    EXPECT_EQ(tree.RootCount(), 0);
    TPMT pmt;
    pmt.AddProgram(0x0100, 1); // no section
    ShowTable(&tree, &pmt);
    EXPECT_EQ(tree.RootCount(), 0);
    // A nil tree is passed as well; the test only needs this call to return.
    ShowTable(nullptr, &nit);
}

TEST(PSISITableView, WindowShowsTheTableAndRefusesToClose)
{
    TPAT pat;
    auto* s = NewSection<TPASection>(pat.GetTable(0), 0, 0x00, 0x0001);
    // A single default-constructed entry is enough to give the section a loop.
    s->Entries.push_back(std::make_unique<TProgramAssociationEntry>());
    TPSISITableTreeForm form;
    EXPECT_EQ(form.windowTitle(), "PSI/SI Table (Program Specific Information / Service Information)");
    form.Table = &pat;
    form.ShowTable();
    QAbstractItemModel* model = form.TableTree->model();
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "Name");
    // The model's first column is captioned "Name" and is 275 pixels wide.
    EXPECT_EQ(form.TableTree->columnWidth(0), 275);

    // "&Erweitern" with no selection expands the whole tree; "&Reduzieren" on a selected node
    // collapses its subtree only.
    const QModelIndex root = model->index(0, 0);
    const QModelIndex section = model->index(0, 0, root);
    // The PAT section has 11 field rows before the loop, so the loop is child 11 of the section.
    const QModelIndex loop = model->index(11, 0, section);
    ASSERT_EQ(model->data(loop).toString(), "Program Association Loop");
    // With nothing selected, ExpandClick opens every level, down to the loop.
    form.ExpandClick();
    EXPECT_TRUE(form.TableTree->isExpanded(root));
    EXPECT_TRUE(form.TableTree->isExpanded(loop));
    // Selecting the section makes CollapseClick act on its subtree only, so the root stays
    // expanded.
    form.TableTree->selectionModel()->select(section, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    form.CollapseClick();
    EXPECT_TRUE(form.TableTree->isExpanded(root));
    EXPECT_FALSE(form.TableTree->isExpanded(section));
    EXPECT_FALSE(form.TableTree->isExpanded(loop));
    form.ExpandAllClick();
    EXPECT_TRUE(form.TableTree->isExpanded(loop));
    form.CollapseAllClick();
    EXPECT_FALSE(form.TableTree->isExpanded(root));
    // Without any language switch, the menu texts are the German ones.
    EXPECT_EQ(form.meExpand->text(), "&Erweitern");
    EXPECT_EQ(form.meCollapseAll->text(), "Alle re&duzieren");

    form.show();
    // close() returns false and the window stays visible.
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    // ClearTree empties the same model object that was fetched above.
    form.ClearTree();
    EXPECT_EQ(model->rowCount(), 0);
}

// The caption and the menu come from the window's language component (its German block matches the
// window); the column captions and every node text are the system's fixed English and stay.
TEST(PSISITableView, CaptionAndMenuFollowTheLanguageNodeTextsStay)
{
    {
        TPSISITableTreeForm plain;
        // The window's strings must match its German language block.
        qztest::ExpectWindowMatchesItsBlock(&plain, "TPSISITableTreeForm");
    }
    const std::string dir = qztest::MakeTempDir();
    // Each entry holds a key, its German text and its English text. The loop below uses language 1
    // for German and 2 for English.
    qztest::TTwoLanguageModule languages(dir, {{"TPSISITableTreeForm.TPSISITableTreeForm", "PSI/SI Tabelle", "PSI/SI table"},
                                               {"TPSISITableTreeForm.meExpand", "&Erweitern", "&Expand"},
                                               {"TPSISITableTreeForm.meCollapse", "&Reduzieren", "&Collapse"},
                                               {"TPSISITableTreeForm.meExpandAll", "&Alle erweitern", "Expand &all"},
                                               {"TPSISITableTreeForm.meCollapseAll", "Alle re&duzieren", "C&ollapse all"}});
    ASSERT_TRUE(languages.Ready());
    TlcLangDispatcher& disp = languages.Dispatcher();

    TPAT pat;
    auto* s = NewSection<TPASection>(pat.GetTable(0), 0, 0x00, 0x0001);
    s->Entries.push_back(std::make_unique<TProgramAssociationEntry>());
    TPSISITableTreeForm form; // linked to the program's dispatcher at creation
    form.Table = &pat;
    form.ShowTable();
    QAbstractItemModel* model = form.TableTree->model();
    // The index of the first section, under the table root.
    const QModelIndex section = model->index(0, 0, model->index(0, 0));
    struct TCase {
        int Language;
        const char* Caption;
        const char* Menu[4];
    };
    // The cases switch to English and then back to German, so the captions and menu are checked in
    // both directions. The column caption and the node texts must stay the same in both.
    for (const TCase& c : {TCase {2, "PSI/SI table", {"&Expand", "&Collapse", "Expand &all", "C&ollapse all"}},
                           TCase {1, "PSI/SI Tabelle", {"&Erweitern", "&Reduzieren", "&Alle erweitern", "Alle re&duzieren"}}}) {
        SCOPED_TRACE(c.Language);
        disp.SetActiveLanguage(c.Language);
        EXPECT_EQ(form.windowTitle(), c.Caption);
        EXPECT_EQ(form.meExpand->text(), c.Menu[0]);
        EXPECT_EQ(form.meCollapse->text(), c.Menu[1]);
        EXPECT_EQ(form.meExpandAll->text(), c.Menu[2]);
        EXPECT_EQ(form.meCollapseAll->text(), c.Menu[3]);
        EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), "Value");
        EXPECT_EQ(model->data(model->index(0, 0)).toString(), pat.GetTableName(0).c_str());
        EXPECT_EQ(model->data(section).toString(), "Program Association Section No. 0");
        EXPECT_EQ(model->data(model->index(0, 0, section)).toString(), "Table ID");
    }
    // The temporary language files are removed at the end.
    std::filesystem::remove_all(dir);
}
