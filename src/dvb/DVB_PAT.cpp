/*
 * Reads and writes program association sections, whose body is a plain run of 4-byte entries with
 * no descriptors, and sets up the single PAT sub-table of its family. FindPATEntry and
 * ClonePATEntry work on the entries that decoding leaves in each section.
 */
#include "DVB_PAT.h"

using namespace DVB_Const;

bool TPASection::ReadBody(const uint8_t* s, size_t size, TDescriptorContext&)
{
    Entries.clear();
    // section_length counts 5 header bytes and the 4-byte CRC around the loop, so section_length
    // 13 gives a 4-byte loop, one entry. A section_length of 9 or less gives no entries and still
    // succeeds.
    const int loop = static_cast<int>(section_length) - 9;
    size_t pos = 8;
    for (int consumed = 0; consumed < loop; consumed += 4) {
        // Each entry must lie wholly inside the section bytes.
        if (pos + 4 > size) return false;
        auto e = std::make_unique<TProgramAssociationEntry>();
        e->program_number = static_cast<uint16_t>((s[pos] << 8) | s[pos + 1]);
        e->reserved = (s[pos + 2] >> 5) & 7;
        e->PID = static_cast<uint16_t>(((s[pos + 2] & 0x1F) << 8) | s[pos + 3]);
        Entries.push_back(std::move(e));
        pos += 4;
    }
    return true;
}

bool TPASection::WriteBody(TDynByteArray& body) const
{
    for (const auto& e : Entries) {
        if (!e) continue;
        const uint16_t w = static_cast<uint16_t>(((e->reserved & 7) << 13) | (e->PID & 0x1FFF));
        body.push_back(static_cast<uint8_t>(e->program_number >> 8));
        body.push_back(static_cast<uint8_t>(e->program_number));
        body.push_back(static_cast<uint8_t>(w >> 8));
        body.push_back(static_cast<uint8_t>(w));
    }
    return true;
}

int TPATTable::AddSection()
{
    // PAT sections are appended without section numbering (withNumbers false).
    return AppendSection(std::make_unique<TPASection>(), TID_PAT, false);
}

TPAT::TPAT()
{
    Kind = KindPAT;
    AppendTable(std::make_unique<TPATTable>(TID_PAT), "PAT");
}

void TPAT::Clear()
{
    // Only the first sub-table survives, and it is emptied rather than deleted.
    TruncateTables(1);
    ClearTable(0);
}

bool TPAT::LoadFromPages(const TRPageInfoArr& pages)
{
    return LoadFirstTableFromPages(pages, PID_PAT, TID_PAT);
}

TProgramAssociationEntry* FindPATEntry(const TPAT* family, uint16_t programNumber)
{
    if (family == nullptr) return nullptr;
    for (const auto& t : family->Tables) {
        if (!t) continue;
        for (int s = 0; s < t->GetSectionCount(); ++s) {
            const auto* sec = dynamic_cast<const TPASection*>(t->GetSection(s));
            if (!sec) continue;
            for (const auto& e : sec->Entries)
                if (e && e->program_number == programNumber) return e.get();
        }
    }
    return nullptr;
}

bool ClonePATEntry(const TProgramAssociationEntry* source, std::unique_ptr<TProgramAssociationEntry>& target)
{
    if (source == nullptr) return false;
    // An existing target is overwritten field by field; a new one is made only when target is
    // empty. The result is false only for a null source.
    if (!target) target = std::make_unique<TProgramAssociationEntry>();
    target->program_number = source->program_number;
    target->reserved = source->reserved;
    target->PID = source->PID;
    return true;
}
