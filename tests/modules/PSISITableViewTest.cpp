// The PSI/SI table view: the rows the node builder makes for each of the five families, its edge
// cases, and the window over it (menu, close refused).
#include "DVB_CAT.h"
#include "DVB_NIT.h"
#include "DVB_PAT.h"
#include "DVB_PMT.h"
#include "DVB_SDT.h"
#include "FieldNodeTestUtil.h"
#include "PSI_SIFieldNodes.h"
#include "PSI_SITableTree.h"

#include <QCloseEvent>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace fieldtest;

namespace {

// Builds a section of type S with fixed header values, stores it as section k of the table and
// returns a raw pointer into it. The unique_ptr is moved into SetSection, so the pointer is good
// only while the table keeps that section. Section number and last section number are both k.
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
    s->section_length = 13;
    s->CRC = 0x1234ABCD;
    s->CRCValid = true;
    S* raw = s.get();
    table->SetSection(k, std::move(s));
    return raw;
}

} // namespace

TEST(PSISITableView, PATRowsAndTheTransportStreamIdWithoutANetworkName)
{
    TPAT pat;
    // Section 0 of table 0, table id 0x00, transport stream id 0x0001.
    auto* s = NewSection<TPASection>(pat.GetTable(0), 0, 0x00, 0x0001);
    // Program number 0 gets PID 0x0010 and the other gets 0x0100. The expected rows label the
    // first as "Network PID" and the second as "Program Map PID".
    for (uint16_t program : {0, 0x1234}) {
        auto e = std::make_unique<TProgramAssociationEntry>();
        e->program_number = program;
        e->reserved = 7;
        e->PID = program ? 0x0100 : 0x0010;
        s->Entries.push_back(std::move(e));
    }
    TFieldTree tree;
    ShowTable(&tree, &pat);
    // Each row reads as level, name, bit width, value and note, joined by '|'.
    const auto rows = Rows(tree);
    // Guards the fixed indices 0 to 12 read below. The full view has 13 header rows plus the 10
    // rows of the tail.
    ASSERT_GE(rows.size(), 20u);
    EXPECT_EQ(rows[0], "0|PAT|||");
    EXPECT_EQ(rows[1], "1|Program Association Section No. 0|||");
    EXPECT_EQ(rows[4], "2|'0' (Reserved For Future Use)|1 Bit|1|");
    // TS id 0x0001 is no network: the registry's "Astra ..." text must not appear.
    EXPECT_EQ(rows[7], "2|Transport Stream ID|16 Bit|0x0001|");
    EXPECT_EQ(rows[12], "2|LastSection Number|8 Bit|0|");
    // From row 13 on, the rows must equal the list exactly, so a missing or extra row fails here.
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
