/*
 * Reads and writes program map sections and builds one PMT sub-table per programme from raw pages.
 * ReadBody takes the fixed PCR and programme-info fields and the programme descriptors, then
 * elementary stream entries until only the CRC is left. WriteBody writes back the same fields from
 * their stored values. SectionStartOffset keys section starts on the sub-table's Ext, and
 * LoadFromPages hands each sub-table its page's Ext through LoadFromStrings, so programmes that
 * share a PMT PID pick out their own sections.
 */
#include "DVB_PMT.h"

#include "DVB_Utils.h"

#include <cstdio>

using namespace DVB_Const;

bool TPMSection::ReadBody(const uint8_t* s, size_t size, TDescriptorContext& ctx)
{
    Descriptors.clear();
    Entries.clear();
    // PCR_PID, program_info_length and the CRC at least.
    if (size < 16) return false;
    reserved3 = (s[8] >> 5) & 7;
    PCR_PID = static_cast<uint16_t>(((s[8] & 0x1F) << 8) | s[9]);
    reserved4 = (s[10] >> 4) & 0x0F;
    program_info_length = static_cast<uint16_t>(((s[10] & 0x0F) << 8) | s[11]);
    size_t pos = 12;
    // The programme descriptors must end at or before size - 4, where the CRC starts.
    if (pos + program_info_length > size - 4) return false;
    if (!ReadDescriptorLoop(ctx, Descriptors, s, size, pos, program_info_length)) return false;
    // Entries while more than the CRC is left.
    while (size - pos > 4) {
        // A 5-byte entry header that would run into the CRC fails the section.
        if (pos + 5 > size - 4) return false;
        auto e = std::make_unique<TProgramMapEntry>();
        e->stream_type = s[pos];
        e->reserved = (s[pos + 1] >> 5) & 7;
        e->elementary_PID = static_cast<uint16_t>(((s[pos + 1] & 0x1F) << 8) | s[pos + 2]);
        e->reserved2 = (s[pos + 3] >> 4) & 0x0F;
        e->ES_info_length = static_cast<uint16_t>(((s[pos + 3] & 0x0F) << 8) | s[pos + 4]);
        pos += 5;
        TProgramMapEntry* entry = e.get();
        // The entry is stored before its descriptors are read, so a failed read keeps a partly
        // filled last entry.
        Entries.push_back(std::move(e));
        if (pos + entry->ES_info_length > size - 4) return false;
        if (!ReadDescriptorLoop(ctx, entry->Descriptors, s, size, pos, entry->ES_info_length)) return false;
    }
    return true;
}

bool TPMSection::WriteBody(TDynByteArray& body) const
{
    // Length fields are written as stored; program_info_length and each ES_info_length must match
    // the descriptors for the section to read back.
    const uint16_t a = static_cast<uint16_t>(((reserved3 & 7) << 13) | (PCR_PID & 0x1FFF));
    const uint16_t b = static_cast<uint16_t>(((reserved4 & 0x0F) << 12) | (program_info_length & 0x0FFF));
    body.push_back(static_cast<uint8_t>(a >> 8));
    body.push_back(static_cast<uint8_t>(a));
    body.push_back(static_cast<uint8_t>(b >> 8));
    body.push_back(static_cast<uint8_t>(b));
    if (!AppendDescriptorData(Descriptors, body)) return false;
    for (const auto& e : Entries) {
        if (!e) continue;
        const uint16_t p = static_cast<uint16_t>(((e->reserved & 7) << 13) | (e->elementary_PID & 0x1FFF));
        const uint16_t l = static_cast<uint16_t>(((e->reserved2 & 0x0F) << 12) | (e->ES_info_length & 0x0FFF));
        body.push_back(e->stream_type);
        body.push_back(static_cast<uint8_t>(p >> 8));
        body.push_back(static_cast<uint8_t>(p));
        body.push_back(static_cast<uint8_t>(l >> 8));
        body.push_back(static_cast<uint8_t>(l));
        if (!AppendDescriptorData(e->Descriptors, body)) return false;
    }
    return true;
}

int TPMTTable::AddSection()
{
    return AppendSection(std::make_unique<TPMSection>(), TID_PMT, false);
}

int TPMTTable::SectionStartOffset(const std::string& packet, int) const
{
    const int x = GetSectionStartIdx(packet, Ext);
    // A result of 0 or less counts as no start of this programme's section and gives -1, a
    // continuation; a positive result is taken down by one to the 0-based offset the base expects.
    return x > 0 ? x - 1 : -1;
}

TPMT::TPMT()
{
    // The family starts with no sub-tables; AddProgram and LoadFromPages create them.
    Kind = KindPMT;
}

void TPMT::Clear()
{
    TruncateTables(0);
}

int TPMT::AddProgram(uint16_t pid, uint16_t programNumber)
{
    char name[64];
    // The 64-byte buffer holds the fixed text plus two 4-digit hex values.
    std::snprintf(name, sizeof name, "PMT (PID: 0x%04X  ProgNo: 0x%04X)", pid, programNumber);
    return AppendTable(std::make_unique<TPMTTable>(TID_PMT), name);
}

bool TPMT::LoadFromPages(const TRPageInfoArr& pages)
{
    // Every load rebuilds the family from scratch: one sub-table per page with the PMT table id,
    // whatever its PID.
    TruncateTables(0);
    bool result = true;
    for (const auto& p : pages) {
        if (!p || p->TID != TID_PMT) continue;
        const int i = AddProgram(p->PID, p->Ext);
        if (i < 0) {
            result = false;
            continue;
        }
        result = Tables[static_cast<size_t>(i)]->LoadFromStrings(p->Packets, p->Ext) && result;
    }
    // This is recomputed after each load from the sub-tables just built.
    SharedPMTPID = HasDuplicatePID(this);
    return result;
}

TProgramMapEntry* FindPMTEntryByPID(const TBasicTable* subTable, uint16_t pid)
{
    if (subTable == nullptr) return nullptr;
    for (int s = 0; s < subTable->GetSectionCount(); ++s) {
        const auto* sec = dynamic_cast<const TPMSection*>(subTable->GetSection(s));
        if (!sec) continue;
        // The first match in section order is returned; sections that are not TPMSection are
        // passed over.
        for (const auto& e : sec->Entries)
            if (e && e->elementary_PID == pid) return e.get();
    }
    return nullptr;
}
