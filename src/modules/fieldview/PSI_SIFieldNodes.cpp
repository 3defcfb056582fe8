/*
 * Builds the field rows of the PSI/SI families. ShowTable clears the tree, picks the section
 * routine by the family's class and adds one instance node per sub-table that has sections.
 * ShowSections then adds one node per section, each in its own update batch, holding the common
 * header rows, the family's body and the CRC row. Bodies and entry routines add field rows and
 * hand every descriptor to AddDescriptorNode, which adds the tag and length rows before
 * AddDescriptorNodes adds the descriptor's own fields. Nil tables, sections, entries and
 * descriptors are skipped.
 */
#include "PSI_SIFieldNodes.h"

#include "DVB_CAT.h"
#include "DVB_NIT.h"
#include "DVB_PAT.h"
#include "DVB_PMT.h"
#include "DVB_SDT.h"
#include "DVB_Utils.h"
#include "FieldNodeRows.h"

using namespace fieldrows;

namespace {

// Rows 1-11 of every section header; row 6 (the table_id_extension) by family.
enum class TFamily { NIT, SDT, PAT, PMT, CAT };

void AddHeaderRows(TFieldTree* tree, TFieldNode* node, const TBasicSection* s, TFamily family)
{
    Row(tree, node, "Table ID", "8 Bit", Hex2(s->table_id), TableIdToSectionName(s->table_id));
    Row(tree, node, "Section Syntax Indicator", "1 Bit", Dec(s->section_syntax_indicator));
    // NIT and SDT name the bit after the syntax indicator plainly; PAT, PMT and CAT mark it as the
    // fixed '0'.
    const bool dvb = family == TFamily::NIT || family == TFamily::SDT;
    Row(tree, node, dvb ? "Reserved For Future Use" : "'0' (Reserved For Future Use)", "1 Bit",
        Dec(s->private_indicator));
    Row(tree, node, "Reserved", "2 Bit", Dec(s->reserved));
    Row(tree, node, "Section Length", "12 Bit", Dec(s->section_length));
    // NIT reads the extension as a network id with registry text, SDT and PAT as a transport
    // stream id, and PMT as the program number.
    switch (family) {
    case TFamily::NIT:
        Row(tree, node, "Network ID", "16 Bit", Hex4(s->table_id_extension),
            OriginalNetworkIdToText(s->table_id_extension));
        break;
    case TFamily::SDT:
    case TFamily::PAT:
        // The PAT's extension is a transport stream id, not a network: no registry text for it.
        Row(tree, node, "Transport Stream ID", "16 Bit", Hex4(s->table_id_extension));
        break;
    case TFamily::PMT:
        Row(tree, node, "Program Number", "16 Bit", Hex4(s->table_id_extension));
        break;
    case TFamily::CAT:
        // The CAT has no id here: the 16-bit extension and the 2 reserved bits make one 18-bit
        // row. Example: extension 0xffff and reserved2 3 give (0xffff << 2) | 3 = 0x3ffff, shown
        // as 0x03ffff.
        Row(tree, node, "Reserved", "18 Bit",
            Fmt("0x%6.6x", (static_cast<uint32_t>(s->table_id_extension) << 2) | (s->reserved2 & 3u)));
        break;
    }
    // The CAT already folded these two bits into its 18-bit row.
    if (family != TFamily::CAT)
        Row(tree, node, "Reserved", "2 Bit", Dec(s->reserved2));
    Row(tree, node, "Version Number", "5 Bit", Dec(s->version_number));
    Row(tree, node, "Current/Next Indicator", "1 Bit", Dec(s->current_next_indicator),
        CurrentNextToText(s->current_next_indicator));
    Row(tree, node, "Section Number", "8 Bit", Dec(s->section_number));
    Row(tree, node, "LastSection Number", "8 Bit", Dec(s->last_section_number));
}

void AddCRCRow(TFieldTree* tree, TFieldNode* node, const TBasicSection* s)
{
    // The info reflects only the stored CRCValid flag; no check is made here.
    Row(tree, node, "CRC 32", "32 Bit", Hex8(s->CRC), s->CRCValid ? "CRC ok" : "Wrong CRC");
}

void AddDescriptorList(TFieldTree* tree, TFieldNode* parent, const TBasicDescriptorArray& list)
{
    // Each descriptor becomes its own node; nil entries add nothing, because AddDescriptorNode
    // returns early.
    for (const auto& d : list)
        AddDescriptorNode(tree, parent, d.get());
}

void AddNITBody(TFieldTree* tree, TFieldNode* node, const TBasicSection* section)
{
    // A section of another class gets no body rows; ShowSections still adds its header and CRC
    // rows around the empty body.
    const auto* s = dynamic_cast<const TNISection*>(section);
    if (!s)
        return;
    Row(tree, node, "Reserved For Future Use", "4 Bit", Dec(s->reserved_future_use));
    Row(tree, node, "Network Descriptors Length", "12 Bit", Dec(s->network_descriptors_length));
    // Section-level descriptors go under a group node, while the entry routines put their
    // descriptors directly in the entry.
    AddDescriptorList(tree, Group(tree, node, "Network Descriptors"), s->Descriptors);
    Row(tree, node, "Reserved For Future Use", "4 Bit", Dec(s->reserved_future_use2));
    Row(tree, node, "Transport Stream Loop Length", "12 Bit", Dec(s->transport_stream_loop_length));
    TFieldNode* loop = Group(tree, node, "Transport Stream Loop");
    // Nil entries are skipped before their group is made, so no empty entry group appears.
    for (const auto& e : s->Entries)
        if (e)
            AddTransportStreamEntryNodes(tree, Group(tree, loop, "Transport Stream Entry"), e.get());
}

void AddSDTBody(TFieldTree* tree, TFieldNode* node, const TBasicSection* section)
{
    const auto* s = dynamic_cast<const TSDSection*>(section);
    if (!s)
        return;
    Row(tree, node, "Original Network ID", "16 Bit", Hex4(s->original_network_id),
        OriginalNetworkIdToText(s->original_network_id));
    Row(tree, node, "Reserved For Future Use", "8 Bit", Dec(s->reserved_future_use));
    TFieldNode* loop = Group(tree, node, "Service Description Loop");
    for (const auto& e : s->Entries)
        if (e)
            AddServiceEntryNodes(tree, Group(tree, loop, "Service Description Entry"), e.get());
}

void AddPATBody(TFieldTree* tree, TFieldNode* node, const TBasicSection* section)
{
    const auto* s = dynamic_cast<const TPASection*>(section);
    if (!s)
        return;
    TFieldNode* loop = Group(tree, node, "Program Association Loop");
    for (const auto& e : s->Entries)
        if (e)
            AddProgramEntryNodes(tree, Group(tree, loop, "Program Association Entry"), e.get());
}

void AddPMTBody(TFieldTree* tree, TFieldNode* node, const TBasicSection* section)
{
    const auto* s = dynamic_cast<const TPMSection*>(section);
    if (!s)
        return;
    Row(tree, node, "Reserved", "3 Bit", Dec(s->reserved3));
    Row(tree, node, "PCR-PID", "13 Bit", Hex4(s->PCR_PID));
    Row(tree, node, "Reserved", "4 Bit", Dec(s->reserved4));
    Row(tree, node, "Program Info Length", "12 Bit", Dec(s->program_info_length));
    AddDescriptorList(tree, Group(tree, node, "Program Info Descriptors"), s->Descriptors);
    TFieldNode* loop = Group(tree, node, "Program Map Loop");
    for (const auto& e : s->Entries) {
        if (!e)
            continue;
        TFieldNode* entry = Group(tree, loop, "Program Map Entry");
        // Data is set directly, without any observer call; the reset at the end of ShowSections'
        // batch makes the view pick it up.
        entry->Data.Info = Wide(StreamTypeToKind(e->stream_type));
        AddStreamEntryNodes(tree, entry, e.get());
    }
}

void AddCATBody(TFieldTree* tree, TFieldNode* node, const TBasicSection* section)
{
    const auto* s = dynamic_cast<const TCASection*>(section);
    if (!s)
        return;
    AddDescriptorList(tree, Group(tree, node, "CA Descriptor Loop"), s->Descriptors);
}

using TBodyFn = void (*)(TFieldTree*, TFieldNode*, const TBasicSection*);

void ShowSections(TFieldTree* tree, const TBasicTable* subTable, TFieldNode* instance, TFamily family,
                  const char* sectionPattern, TBodyFn body)
{
    if (!tree || !subTable)
        return;
    // Sections are numbered from 0 by their place in the sub-table. A nil section is skipped but
    // keeps its number, so No. 0 and No. 2 may appear without No. 1.
    const int count = subTable->GetSectionCount();
    for (int k = 0; k < count; ++k) {
        const TBasicSection* s = subTable->GetSection(k);
        if (!s)
            continue;
        // One reset per section replaces one insertion notice per row.
        tree->BeginUpdate();
        try {
            TFieldNode* node = Group(tree, instance, Fmt(sectionPattern, k));
            AddHeaderRows(tree, node, s, family);
            body(tree, node, s);
            AddCRCRow(tree, node, s);
        } catch (...) {
            // EndUpdate must run before the exception leaves; otherwise the batch would stay open
            // and later additions would never be reported.
            tree->EndUpdate();
            throw;
        }
        tree->EndUpdate();
    }
}

} // namespace

void ShowNIT(TFieldTree* tree, const TBasicTable* subTable, TFieldNode* instance)
{
    ShowSections(tree, subTable, instance, TFamily::NIT, "Network Information Section No. %d", AddNITBody);
}

void ShowSDT(TFieldTree* tree, const TBasicTable* subTable, TFieldNode* instance)
{
    ShowSections(tree, subTable, instance, TFamily::SDT, "Service Description Section No. %d", AddSDTBody);
}

void ShowPAT(TFieldTree* tree, const TBasicTable* subTable, TFieldNode* instance)
{
    ShowSections(tree, subTable, instance, TFamily::PAT, "Program Association Section No. %d", AddPATBody);
}

void ShowPMT(TFieldTree* tree, const TBasicTable* subTable, TFieldNode* instance)
{
    ShowSections(tree, subTable, instance, TFamily::PMT, "Program Map Section No. %d", AddPMTBody);
}

void ShowCAT(TFieldTree* tree, const TBasicTable* subTable, TFieldNode* instance)
{
    ShowSections(tree, subTable, instance, TFamily::CAT, "Conditional Access Section No. %d", AddCATBody);
}

void ShowTable(TFieldTree* tree, const TSITable* table)
{
    if (!tree)
        return;
    // The tree is cleared before the null check, so a nil family leaves an empty tree rather than
    // the previous one.
    tree->Clear();
    if (!table)
        return;
    using TShowFn = void (*)(TFieldTree*, const TBasicTable*, TFieldNode*);
    TShowFn show = nullptr;
    // The first matching class wins. A family of none of these classes still gets its instance
    // nodes, but without sections.
    if (dynamic_cast<const TNIT*>(table))
        show = ShowNIT;
    else if (dynamic_cast<const TSDT*>(table))
        show = ShowSDT;
    else if (dynamic_cast<const TPAT*>(table))
        show = ShowPAT;
    else if (dynamic_cast<const TPMT*>(table))
        show = ShowPMT;
    else if (dynamic_cast<const TCAT*>(table))
        show = ShowCAT;
    for (int i = 0; i < table->GetTableCount(); ++i) {
        const TBasicTable* sub = table->GetTable(i);
        // Sub-tables without sections get no instance node at all.
        if (!sub || sub->GetSectionCount() <= 0)
            continue;
        try {
            // The instance node takes the family's name for index i and is added outside any
            // batch, so it is reported as a single insertion.
            TFieldNode* instance = Group(tree, nullptr, table->GetTableName(i));
            if (show)
                show(tree, sub, instance);
        } catch (...) {
            // The instance keeps what it got so far; the next one follows.
        }
    }
}

void AddTransportStreamEntryNodes(TFieldTree* tree, TFieldNode* parent, const TTransportStreamEntry* e)
{
    if (!tree || !e)
        return;
    // Only the original network id gets a registry text; the transport stream id is shown bare.
    Row(tree, parent, "Transport Stream ID", "16 Bit", Hex4(e->transport_stream_id));
    Row(tree, parent, "Original Network ID", "16 Bit", Hex4(e->original_network_id),
        OriginalNetworkIdToText(e->original_network_id));
    Row(tree, parent, "Reserved For Future Use", "4 Bit", Dec(e->reserved_future_use));
    Row(tree, parent, "Transport Descriptors Length", "12 Bit", Dec(e->transport_descriptors_length));
    // The descriptors follow the rows directly in the entry, with no group node.
    AddDescriptorList(tree, parent, e->Descriptors);
}

void AddServiceEntryNodes(TFieldTree* tree, TFieldNode* parent, const TServiceDescriptionEntry* e)
{
    if (!tree || !e)
        return;
    Row(tree, parent, "Service ID", "16 Bit", Hex4(e->service_id));
    Row(tree, parent, "Reserved For Future Use", "6 Bit", Dec(e->reserved_future_use));
    Row(tree, parent, "EIT Schedule Flag", "1 Bit", Dec(e->EIT_schedule_flag), EITScheduleFlagToText(e->EIT_schedule_flag));
    Row(tree, parent, "EIT Present/Following Flag", "1 Bit", Dec(e->EIT_present_following_flag),
        EITPresentFollowingFlagToText(e->EIT_present_following_flag));
    Row(tree, parent, "Runngin Status", "3 Bit", Dec(e->running_status), RunningStatusToText(e->running_status));
    Row(tree, parent, "Free CA Mode", "1 Bit", Dec(e->free_CA_mode), FreeCAModeToText(e->free_CA_mode));
    Row(tree, parent, "Descriptors Length", "12 Bit", Dec(e->descriptors_loop_length));
    AddDescriptorList(tree, parent, e->Descriptors);
}

void AddProgramEntryNodes(TFieldTree* tree, TFieldNode* parent, const TProgramAssociationEntry* e)
{
    if (!tree || !e)
        return;
    Row(tree, parent, "Program Number", "16 Bit", Hex4(e->program_number));
    Row(tree, parent, "Reserved", "3 Bit", Dec(e->reserved));
    // Program number 0 marks the network PID entry; every other number labels its PID as a program
    // map PID.
    Row(tree, parent, e->program_number == 0 ? "Network PID" : "Program Map PID", "13 Bit", Hex4(e->PID));
}

void AddStreamEntryNodes(TFieldTree* tree, TFieldNode* parent, const TProgramMapEntry* e)
{
    if (!tree || !e)
        return;
    // The stream type's text goes here; the kind from StreamTypeToKind already labels the entry
    // group in AddPMTBody.
    Row(tree, parent, "Stream Type", "8 Bit", Hex2(e->stream_type), StreamTypeToText(e->stream_type));
    Row(tree, parent, "Reserved", "3 Bit", Dec(e->reserved));
    Row(tree, parent, "Elementary PID", "13 Bit", Hex4(e->elementary_PID));
    Row(tree, parent, "Reserved", "4 Bit", Dec(e->reserved2));
    Row(tree, parent, "ES Info Length", "12 Bit", Dec(e->ES_info_length));
    AddDescriptorList(tree, parent, e->Descriptors);
}

TFieldNode* AddDescriptorNode(TFieldTree* tree, TFieldNode* parent, const TBasicDescriptor* d)
{
    if (!tree || !d)
        return nullptr;
    // The node name depends on both the tag and the descriptor's private data specifier.
    TFieldNode* node = Group(tree, parent, DescriptorTagToName(d->Tag, static_cast<uint32_t>(d->PrivateDataSpecifier)));
    Row(tree, node, "Descriptor Tag", "8 Bit", Hex2(d->Tag));
    Row(tree, node, "Descriptor Length", "8 Bit", Dec(d->Length));
    // The field rows follow the tag and length rows as further children of the same node.
    AddDescriptorNodes(tree, node, d);
    return node;
}
