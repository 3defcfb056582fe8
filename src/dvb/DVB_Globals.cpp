/*
 * Collects transport-stream packets into the sections of one sub-table, rebuilds section bytes and
 * CRCs, and moves whole families of sub-tables to and from page records, page files and streams. A
 * TBasicTable takes its packets one by one through AddPacket, which files each under a section
 * number and a place counted from the continuity counter of that section's start packet; Decode
 * then joins each section's packets and parses them through NewSection, sharing the family's
 * descriptor context. TSITable owns the sub-tables and their names, and hands every sub-table the
 * same context pointer. BuildPages turns the stored packets into TRPageInfo records, and those
 * records are what the page-file and stream routines write and read.
 */
#include "DVB_Globals.h"

#include "DVB_Utils.h"
#include "Stream.h"

#include <algorithm>

using namespace DVB_Const;

// ---------------------------------------------------------------------------------------------------
// Pages

void TRPageInfo::SetSectionCount(int32_t n)
{
    // A negative count becomes zero, and the presence flags are rebuilt all false, so any flags
    // set before are lost.
    if (n < 0) n = 0;
    SectionCount = n;
    Present.assign(static_cast<size_t>(n), false);
}

bool TRPageInfo::IsSectionPresent(int32_t i) const
{
    // The index must fit both SectionCount and the flag vector, because LoadFromStream may leave
    // the two of different sizes; a rejected index reads as absent.
    if (Present.empty() || i < 0 || i >= SectionCount || static_cast<size_t>(i) >= Present.size()) return false;
    return Present[static_cast<size_t>(i)];
}

void TRPageInfo::SetSectionPresent(int32_t i, bool value)
{
    // An index out of range changes no flag, but Complete is still recomputed. For example, with
    // three flags where 0 and 1 are set, setting 2 makes Complete true.
    if (!Present.empty() && i >= 0 && i < SectionCount && static_cast<size_t>(i) < Present.size())
        Present[static_cast<size_t>(i)] = value;
    Complete = AllSectionsPresent();
}

bool TRPageInfo::AllSectionsPresent() const
{
    // With no flags a page is never complete, so a page of zero sections stays incomplete.
    if (Present.empty()) return false;
    return std::all_of(Present.begin(), Present.end(), [](bool b) { return b; });
}

bool TRPageInfo::SaveToStream(TStream* stream) const
{
    // A null stream counts as success and nothing is written.
    if (stream == nullptr) return true;
    // Record layout: PID u16, TID u8, one zero byte, Ext u16, Complete, SectionCount i32, flag
    // count i32, the flags, packet count i32, then each packet as a u32 length and its bytes.
    // Through the && chain, each write runs only while the ones before it succeeded.
    bool ok = stream->WriteU16(PID) && stream->WriteU8(TID) && stream->WriteU8(0) && stream->WriteU16(Ext) &&
              stream->WriteBool(Complete) && stream->WriteI32(SectionCount) &&
              stream->WriteI32(static_cast<int32_t>(Present.size()));
    for (bool b : Present) ok = ok && stream->WriteBool(b);
    ok = ok && stream->WriteI32(static_cast<int32_t>(Packets.size()));
    for (const auto& p : Packets) ok = ok && stream->WriteU32(static_cast<uint32_t>(p.size())) && stream->WriteBytes(p);
    return ok;
}

bool TRPageInfo::LoadFromStream(TStream* stream)
{
    if (stream == nullptr) return true;
    uint16_t pid = 0;
    uint8_t tid = 0;
    uint8_t reserved = 0;
    uint16_t ext = 0;
    uint8_t complete = 0;
    int32_t sectionCount = 0;
    int32_t flagCount = 0;
    // Reads in the order SaveToStream writes; the spare byte is read and dropped.
    if (!stream->ReadU16(pid) || !stream->ReadU8(tid) || !stream->ReadU8(reserved) || !stream->ReadU16(ext) ||
        !stream->ReadU8(complete) || !stream->ReadI32(sectionCount) || !stream->ReadI32(flagCount))
        return false;
    // The flag count is checked against the bytes left before anything is allocated.
    if (flagCount < 0 || flagCount > stream->Remaining()) return false;
    std::string flags;
    if (!stream->ReadBytes(flags, flagCount)) return false;
    int32_t packetCount = 0;
    if (!stream->ReadI32(packetCount)) return false;
    // Every packet needs at least its four-byte length, so a count that cannot fit in what remains
    // is rejected; the product is taken in 64 bits so a large count cannot wrap.
    if (packetCount < 0 || static_cast<int64_t>(packetCount) * 4 > stream->Remaining()) return false;
    std::vector<std::string> packets;
    packets.reserve(static_cast<size_t>(packetCount));
    for (int32_t i = 0; i < packetCount; ++i) {
        uint32_t n = 0;
        // The length is widened to 64 bits so that a large u32 value is compared without wrapping.
        if (!stream->ReadU32(n) || static_cast<int64_t>(n) > stream->Remaining()) return false;
        std::string p;
        if (!stream->ReadBytes(p, n)) return false;
        packets.push_back(std::move(p));
    }
    // Fields are assigned only after the whole record has been read, so a failed load leaves the
    // page as it was. SectionCount is kept as read, whatever the number of flags.
    PID = pid;
    TID = tid;
    Ext = ext;
    Complete = complete != 0;
    SectionCount = sectionCount;
    Present.clear();
    for (char f : flags) Present.push_back(f != 0);
    Packets = std::move(packets);
    return true;
}

// Linear search returning the first page with the same PID, TID and Ext; null entries are skipped,
// and index is -1 when nothing matches.
bool FindPage(const TRPageInfoArr& pages, uint16_t pid, uint8_t tid, uint16_t ext, int& index)
{
    for (size_t i = 0; i < pages.size(); ++i) {
        const auto& p = pages[i];
        if (p && p->PID == pid && p->TID == tid && p->Ext == ext) {
            index = static_cast<int>(i);
            return true;
        }
    }
    index = -1;
    return false;
}

// Does not look for an existing page with the same identity, so repeated calls add duplicates;
// returns the new page's index.
int AddPage(const TTableIdent& ident, TRPageInfoArr& pages)
{
    auto page = std::make_unique<TRPageInfo>();
    page->PID = ident.PID;
    page->TID = ident.TableId;
    page->Ext = ident.Ext;
    pages.push_back(std::move(page));
    return static_cast<int>(pages.size()) - 1;
}

int DeletePage(TRPageInfoArr& pages, int index)
{
    // -1 selects the last page. The result is the new size, or -1 when the index is out of range,
    // which includes -1 on an empty array.
    if (index == -1) index = static_cast<int>(pages.size()) - 1;
    if (index < 0 || index >= static_cast<int>(pages.size())) return -1;
    pages.erase(pages.begin() + index);
    return static_cast<int>(pages.size());
}

// ---------------------------------------------------------------------------------------------------
// Sections

bool TBasicSection::GetData(TDynByteArray& bytes) const
{
    bytes.clear();
    // total counts the pointer_field, table_id, the two length bytes and the section_length bytes.
    // For example, section_length 13 gives 17 bytes: pointer at 0, header at 1 to 8, body from 9,
    // CRC at 13 to 16.
    const size_t total = static_cast<size_t>(section_length & 0x0FFF) + 4;
    // pointer_field, eight header bytes and the CRC at least.
    if (total < 13) return false;
    TDynByteArray body;
    if (!WriteBody(body)) return false;
    // A body may reach into the CRC's place (a programme loop that is not a multiple of four takes the
    // last entry's missing bytes from there); the CRC is written over it.
    if (9 + body.size() > total) return false;
    // The buffer starts zero-filled, so any gap between the body's end and the CRC stays zero.
    bytes.assign(total, 0);
    bytes[0] = 0x00;
    bytes[1] = table_id;
    // The masks keep out-of-range field values from spilling into the neighbouring bits of the
    // packed header word.
    const uint16_t w = static_cast<uint16_t>(((section_syntax_indicator & 1) << 15) | ((private_indicator & 1) << 14) |
                                             ((reserved & 3) << 12) | (section_length & 0x0FFF));
    bytes[2] = static_cast<uint8_t>(w >> 8);
    bytes[3] = static_cast<uint8_t>(w);
    bytes[4] = static_cast<uint8_t>(table_id_extension >> 8);
    bytes[5] = static_cast<uint8_t>(table_id_extension);
    bytes[6] = static_cast<uint8_t>(((reserved2 & 3) << 6) | ((version_number & 0x1F) << 1) | (current_next_indicator & 1));
    bytes[7] = section_number;
    bytes[8] = last_section_number;
    std::copy(body.begin(), body.end(), bytes.begin() + 9);
    // The stored CRC is written big-endian as it is; it is not recomputed here, so UpdateCRC must
    // run after fields change.
    bytes[total - 4] = static_cast<uint8_t>(CRC >> 24);
    bytes[total - 3] = static_cast<uint8_t>(CRC >> 16);
    bytes[total - 2] = static_cast<uint8_t>(CRC >> 8);
    bytes[total - 1] = static_cast<uint8_t>(CRC);
    return true;
}

uint32_t TBasicSection::CalcCRC() const
{
    TDynByteArray bytes;
    if (!GetData(bytes) || bytes.size() != static_cast<size_t>(section_length & 0x0FFF) + 4) return 0;
    // Skips the pointer_field, and the span it covers matches the span Decode checks (five bytes
    // fewer than the bytes without a pointer field), so a value from UpdateCRC agrees with what
    // Decode compares. A result of 0 also stands for failed serialisation.
    return Crc32Mpeg2(bytes.data() + 1, static_cast<int>(bytes.size()) - 6, 0xFFFFFFFFu);
}

void TBasicSection::UpdateCRC()
{
    CRC = CalcCRC();
    // Marked valid without a comparison, since CRC now holds the computed value.
    CRCValid = true;
}

// s points at table_id with no pointer_field in front, and at least eight bytes must be readable;
// Decode checks for twelve before calling.
void TBasicSection::ReadHeader(const uint8_t* s)
{
    table_id = s[0];
    section_syntax_indicator = (s[1] >> 7) & 1;
    private_indicator = (s[1] >> 6) & 1;
    reserved = (s[1] >> 4) & 3;
    section_length = static_cast<uint16_t>(((s[1] & 0x0F) << 8) | s[2]);
    table_id_extension = static_cast<uint16_t>((s[3] << 8) | s[4]);
    reserved2 = (s[5] >> 6) & 3;
    version_number = (s[5] >> 1) & 0x1F;
    current_next_indicator = s[5] & 1;
    section_number = s[6];
    last_section_number = s[7];
}

// ---------------------------------------------------------------------------------------------------
// Sub-tables

TBasicTable::TBasicTable(uint8_t tableId)
{
    // The base Clear is named explicitly; during construction a derived override would not run
    // anyway.
    TBasicTable::Clear();
    TableId = tableId;
}

TBasicTable::~TBasicTable() = default;

void TBasicTable::Clear()
{
    // 0xFFFF marks PID and Ext as unset. LastSectionNo -1 makes Decode fail until a section start
    // has been filed, and m_haveStart false blocks the tail handling in AddPacket until then.
    PID = 0xFFFF;
    Ext = 0xFFFF;
    Header = TTSHeader{};
    CurCC = 0;
    CurSection = 0;
    LastSectionNo = -1;
    SectionLength.fill(0);
    // The packet slots have a fixed count; only their contents are emptied.
    for (auto& sec : Packets)
        for (auto& p : sec) p.clear();
    for (auto& s : Sections) s.reset();
    m_curSpan = 0;
    m_lastPlace = -1;
    m_curTableId = 0;
    m_curExt = 0xFFFF;
    m_haveStart = false;
}

namespace {

std::string WithCounter(const std::string& packet, int cc)
{
    std::string copy = packet;
    // Replaces only the low nibble of the fourth header byte (the continuity counter) and keeps
    // its upper four bits. The packet must have at least four bytes, which AddPacket ensures by
    // checking the size first.
    copy[3] = static_cast<char>((static_cast<uint8_t>(copy[3]) & 0xF0) | (cc & 0x0F));
    return copy;
}

} // namespace

int32_t TBasicTable::AddPacket(const std::string& packet)
{
    // Results: -2 rejects the packet, -1 means no section of this sub-table starts in it, and
    // otherwise the section number is returned.
    if (packet.size() != static_cast<size_t>(TSPacketSize)) return -2;
    const int s = GetSectionNumber(packet, Ext);
    const int c = GetContinuityCounter(packet);
    if (s != -1) {
        const int x = GetSectionStartIdx(packet, Ext);
        // The byte just before the index GetSectionStartIdx returns is read as the table_id.
        const uint8_t tid = static_cast<uint8_t>(packet[static_cast<size_t>(x - 1)]);
        const uint16_t ext = GetSectionExtension(packet, Ext);
        // The bytes in front of the pointer target end the section started before, when this packet
        // is the one that section still lacks: its last packet, right after the packet stored last.
        // (A start taken from another cycle may carry any counter; it must not take the place of a
        // packet the section already has.)
        int tailPlace = -1;
        if (m_haveStart && GetPointerField(packet) > 0) {
            // k is the counter distance from the start packet of the current section, modulo 16.
            // For example, with span 4, CurCC 14 and last place 2, a packet with counter 1 gives k
            // = 3, which is both the next place and the last one, so it becomes the tail.
            const int k = (c - CurCC + 16) % 16;
            if (k > 0 && k == m_lastPlace + 1 && k == m_curSpan - 1 && k < MaxSectionPackets) tailPlace = k;
        }
        if (tailPlace > 0) {
            Packets[static_cast<size_t>(CurSection)][static_cast<size_t>(tailPlace)] =
                WithCounter(packet, (6 * CurSection + tailPlace) % 16);
            // Packed sections: the section starting behind that tail belongs to another table (another
            // table_id or table_id_extension) and is no section of this sub-table.
            if (tid != m_curTableId || ext != m_curExt) {
                // CurSection and CurCC are kept, so later continuation packets still count from
                // the previous start.
                m_lastPlace = tailPlace;
                return -1;
            }
        }
        if (s >= MaxSections) return -2;
        const int last = GetLastSectionNumber(packet, Ext);
        LastSectionNo = last;
        if (last < 0 || last >= MaxSections) return -2;
        const int l = GetSectionLength(packet, Ext);
        if (l < 0) return -2;
        SectionLength[static_cast<size_t>(s)] = l;
        CurSection = s;
        m_curSpan = GetSectionPacketCount(packet, Ext);
        m_curTableId = tid;
        m_curExt = ext;
        m_haveStart = true;
    }
    // A tail packet that also starts a section of this sub-table falls through to here: CurCC
    // takes its counter and it is stored again at place 0 of the new section. BuildPages drops
    // that second copy.
    if (IsPUSI(packet, AnyValue) && s != -1) CurCC = c;
    // For example, CurCC 15 and counter 2 give place 3; a distance of MaxSectionPackets or more
    // rejects the packet.
    int k = c - CurCC;
    if (k < 0) k += 16;
    if (k >= MaxSectionPackets) return -2;
    Packets[static_cast<size_t>(CurSection)][static_cast<size_t>(k)] = WithCounter(packet, (6 * CurSection + k) % 16);
    m_lastPlace = k;
    return s;
}

bool TBasicTable::LoadFromStrings(const std::vector<std::string>& list, uint16_t ext)
{
    // Ext is set after Clear so that AddPacket filters by it. A result of -1 is accepted; -2
    // aborts. Decode returns the number of CRC mismatches, so any bad CRC fails the load and
    // clears the table.
    Clear();
    Ext = ext;
    if (list.empty()) return false;
    for (const auto& p : list)
        if (AddPacket(p) < -1) {
            Clear();
            return false;
        }
    if (Decode() != 0) {
        Clear();
        return false;
    }
    return true;
}

std::string TBasicTable::GetPacket(int s, int k) const
{
    if (s < 0 || s >= MaxSections || k < 0 || k >= MaxSectionPackets) return {};
    return Packets[static_cast<size_t>(s)][static_cast<size_t>(k)];
}

TBasicSection* TBasicTable::GetSection(int i) const
{
    if (i < 0 || i >= MaxSections) return nullptr;
    return Sections[static_cast<size_t>(i)].get();
}

void TBasicTable::SetSection(int i, std::unique_ptr<TBasicSection> section)
{
    if (i < 0 || i >= MaxSections) return;
    Sections[static_cast<size_t>(i)] = std::move(section);
    // LastSectionNo follows the index set last, so setting a lower index lowers the count that
    // Decode and AppendSection use.
    LastSectionNo = i;
}

int TBasicTable::SectionStartOffset(const std::string& packet, int k) const
{
    // Only place 0 reports a section start; -1 tells GetSectionData that a packet with PUSI set at
    // a later place is a continuation.
    if (k != 0) return -1;
    return GetPayloadSkip(packet) + 5;
}

void TBasicTable::GetSectionData(int i, TDynByteArray& bytes) const
{
    bytes.clear();
    if (i < 0 || i >= MaxSections) return;
    // Section bytes from table_id on: three header bytes plus section_length. For example, length
    // 13 gives 16 bytes.
    const size_t n = static_cast<size_t>(SectionLength[static_cast<size_t>(i)]) + 3;
    TDynByteArray out;
    out.reserve(n);
    // Stops once enough bytes are gathered. A missing or wrong-size packet returns with bytes
    // still empty, because bytes is assigned only after the loop.
    for (int k = 0; out.size() < n; ++k) {
        if (k == MaxSectionPackets) return;
        const std::string& p = Packets[static_cast<size_t>(i)][static_cast<size_t>(k)];
        if (p.size() != static_cast<size_t>(TSPacketSize)) return;
        const size_t missing = n - out.size();
        int start;
        if (IsPUSI(p, AnyValue)) {
            start = SectionStartOffset(p, k);
            if (start < 0) {
                // A continuation in which the next section starts: the bytes in front of the pointer
                // target must be exactly the ones still missing.
                const int ptr = GetPointerField(p);
                if (ptr <= 0 || static_cast<size_t>(ptr) != missing) return;
                // The tail starts after the four-byte header, the adaptation field and the pointer
                // byte itself.
                start = 4 + GetAdaptationFieldSize(p) + 1;
            }
        } else {
            start = GetPayloadSkip(p) + 4;
        }
        if (start < 4 || start > TSPacketSize) return;
        // For example, with 20 bytes missing and a full payload left in the packet, only 20 bytes
        // are taken.
        const size_t take = std::min(static_cast<size_t>(TSPacketSize - start), missing);
        const auto* b = reinterpret_cast<const uint8_t*>(p.data()) + start;
        out.insert(out.end(), b, b + take);
    }
    bytes = std::move(out);
}

uint32_t TBasicTable::GetSectionCRC(int i) const
{
    TDynByteArray b;
    GetSectionData(i, b);
    // 0 when the section's bytes are incomplete.
    if (b.size() < 4 || b.size() != static_cast<size_t>(SectionLength[static_cast<size_t>(i)]) + 3) return 0;
    const size_t n = b.size();
    return (static_cast<uint32_t>(b[n - 4]) << 24) | (static_cast<uint32_t>(b[n - 3]) << 16) |
           (static_cast<uint32_t>(b[n - 2]) << 8) | b[n - 1];
}

uint32_t TBasicTable::CalcSectionCRC(int i) const
{
    TDynByteArray b;
    GetSectionData(i, b);
    if (b.size() < 4 || b.size() != static_cast<size_t>(SectionLength[static_cast<size_t>(i)]) + 3) return 0;
    return Crc32Mpeg2(b.data(), static_cast<int>(b.size()) - 5, 0xFFFFFFFFu);
}

int32_t TBasicTable::Decode()
{
    // Context is dereferenced without a check; AppendTable and SetDescriptorContext are what set
    // it.
    TDescriptorContext& ctx = *Context;
    if (UsesDescriptors()) ctx.ResetPrivateDataSpecifier();
    if (ctx.CheckUnknownDescriptors) ctx.ClearUnknownDescriptorTags();
    const std::string& first = Packets[0][0];
    if (first.size() < 4) return -1;
    // Packets in which no section of this sub-table starts hold nothing to decode.
    if (LastSectionNo < 0) return -1;
    PID = static_cast<uint16_t>(((static_cast<uint8_t>(first[1]) & 0x1F) << 8) | static_cast<uint8_t>(first[2]));
    Header.ScramblingControl = (static_cast<uint8_t>(first[3]) >> 6) & 3;
    int32_t result = 0;
    // result counts the sections whose CRC does not match. Data that is too short gives -1 and
    // still reports unknown tags, while a ReadBody failure returns at once without reporting.
    for (int s = 0; s <= LastSectionNo && s < MaxSections; ++s) {
        Sections[static_cast<size_t>(s)] = NewSection();
        TBasicSection* sec = Sections[static_cast<size_t>(s)].get();
        TDynByteArray bytes;
        GetSectionData(s, bytes);
        // Eight header bytes and the CRC at least.
        if (bytes.size() < 12) {
            result = -1;
            break;
        }
        sec->ReadHeader(bytes.data());
        // When the table keeps extensions, the value comes from each section in turn, so the last
        // section decoded sets it.
        Ext = KeepsExtension() ? sec->table_id_extension : 0xFFFF;
        if (!sec->ReadBody(bytes.data(), bytes.size(), ctx)) return -1;
        const size_t n = bytes.size();
        sec->CRC = (static_cast<uint32_t>(bytes[n - 4]) << 24) | (static_cast<uint32_t>(bytes[n - 3]) << 16) |
                   (static_cast<uint32_t>(bytes[n - 2]) << 8) | bytes[n - 1];
        sec->CRCValid = Crc32Mpeg2(bytes.data(), static_cast<int>(n) - 5, 0xFFFFFFFFu) == sec->CRC;
        if (!sec->CRCValid) ++result;
    }
    if (ctx.CheckUnknownDescriptors) ctx.ReportUnknownDescriptors();
    return result;
}

int TBasicTable::AppendSection(std::unique_ptr<TBasicSection> section, uint8_t tableId, bool withNumbers)
{
    // Appends after LastSectionNo. When the table is full the call returns -1 and the section is
    // destroyed with the parameter.
    const int i = LastSectionNo + 1;
    if (i >= MaxSections) return -1;
    section->table_id = tableId;
    if (withNumbers) section->section_number = static_cast<uint8_t>(i);
    SetSection(i, std::move(section));
    // Every section present gets the new last_section_number, so all their headers agree.
    if (withNumbers)
        for (int k = 0; k <= i; ++k)
            if (Sections[static_cast<size_t>(k)]) Sections[static_cast<size_t>(k)]->last_section_number = static_cast<uint8_t>(i);
    return i;
}

// ---------------------------------------------------------------------------------------------------
// Families

TSITable::~TSITable() = default;

void TSITable::ClearTable(int i)
{
    // -1 clears every sub-table; the objects stay, only their contents are emptied.
    if (i == -1) {
        for (auto& t : Tables)
            if (t) t->Clear();
        return;
    }
    if (i >= 0 && i < GetTableCount() && Tables[static_cast<size_t>(i)]) Tables[static_cast<size_t>(i)]->Clear();
}

void TSITable::DeleteTable(int i)
{
    if (i < 0 || i >= GetTableCount()) return;
    // Leaves a null slot and keeps the name, so the indexes of the other tables do not change.
    Tables[static_cast<size_t>(i)].reset();
}

TBasicTable* TSITable::GetTable(int i) const
{
    if (i < 0 || i >= GetTableCount()) return nullptr;
    return Tables[static_cast<size_t>(i)].get();
}

std::string TSITable::GetTableName(int i) const
{
    if (i < 0 || i >= static_cast<int>(Names.size())) return {};
    return Names[static_cast<size_t>(i)];
}

namespace {

// Two packets that differ at most in their continuity counter.
bool SamePacket(const std::string& a, const std::string& b)
{
    if (a.size() != b.size() || a.size() < 4) return false;
    // Compares every byte except the counter nibble: bytes 0 to 2, the top four bits of byte 3,
    // and the rest.
    return a.compare(0, 3, b, 0, 3) == 0 && ((a[3] ^ b[3]) & 0xF0) == 0 && a.compare(4, std::string::npos, b, 4) == 0;
}

} // namespace

void TSITable::BuildPages(TRPageInfoArr& pages) const
{
    for (const auto& t : Tables) {
        if (!t) continue;
        // Always adds a new page per sub-table and never reuses one; the callers pass an empty
        // array.
        TRPageInfo& page = *pages[static_cast<size_t>(AddPage(t->Ident(), pages))];
        page.Packets.clear();
        page.SetSectionCount(t->GetSectionCount());
        for (int s = 0; s < t->GetSectionCount() && s < MaxSections; ++s) {
            page.SetSectionPresent(s, true);
            for (int k = 0; k < MaxSectionPackets; ++k) {
                const std::string& p = t->Packets[static_cast<size_t>(s)][static_cast<size_t>(k)];
                if (p.empty()) continue;
                // A packet that ends one section and starts the next is stored with both: once in the page.
                if (k == 0 && !page.Packets.empty() && SamePacket(page.Packets.back(), p)) continue;
                page.Packets.push_back(p);
            }
        }
        // Counters are renumbered over the page's packets after the duplicates have been dropped.
        RenumberContinuityCounters(page.Packets);
    }
}

bool TSITable::SaveToPageFile(const std::string& fileName)
{
    TRPageInfoArr pages;
    BuildPages(pages);
    if (fileName.empty() || pages.empty()) return false;
    bool ok = true;
    // ok is placed last so that every page is still written after an earlier one fails.
    for (const auto& p : pages) ok = SavePageToFile(fileName, p->Ident(), p->Packets, false) && ok;
    return ok;
}

bool TSITable::LoadFromPageFile(const std::string& fileName)
{
    TRPageInfoArr pages;
    // The loader's result is not checked; LoadFromPages alone decides the outcome.
    LoadPagesFromFile(fileName, pages, Kind);
    return LoadFromPages(pages);
}

bool TSITable::SaveToStream(TStream* stream)
{
    if (stream == nullptr) return true;
    TRPageInfoArr pages;
    BuildPages(pages);
    // Layout: page count, then one TRPageInfo record per page.
    bool ok = stream->WriteI32(static_cast<int32_t>(pages.size()));
    for (const auto& p : pages) ok = ok && p->SaveToStream(stream);
    return ok;
}

bool TSITable::LoadFromStream(TStream* stream)
{
    if (stream == nullptr) return true;
    int32_t n = 0;
    if (!stream->ReadI32(n)) return false;
    // Every page record takes at least 19 bytes.
    if (n < 0 || static_cast<int64_t>(n) * 19 > stream->Remaining()) return false;
    TRPageInfoArr pages;
    for (int32_t i = 0; i < n; ++i) {
        auto page = std::make_unique<TRPageInfo>();
        if (!page->LoadFromStream(stream)) return false;
        pages.push_back(std::move(page));
    }
    // The result of LoadFromPages is ignored; success means every record was read.
    LoadFromPages(pages);
    return true;
}

void TSITable::SetDescriptorContext(TDescriptorContext* ctx)
{
    // A null pointer falls back to the family's own context, and every sub-table is switched so
    // that all of them share one.
    m_context = ctx ? ctx : &m_ownContext;
    for (auto& t : Tables)
        if (t) t->Context = m_context;
}

int TSITable::AppendTable(std::unique_ptr<TBasicTable> table, const std::string& name)
{
    table->Context = m_context;
    Tables.push_back(std::move(table));
    Names.push_back(name);
    // Returns -1 when Tables and Names have drifted to different sizes; the table stays appended
    // anyway.
    if (Tables.size() != Names.size()) return -1;
    return static_cast<int>(Tables.size()) - 1;
}

void TSITable::TruncateTables(size_t keep)
{
    // Only shrinks; a larger keep leaves both vectors as they are.
    if (Tables.size() > keep) Tables.resize(keep);
    if (Names.size() > keep) Names.resize(keep);
}

bool TSITable::LoadFirstTableFromPages(const TRPageInfoArr& pages, uint16_t pid, uint8_t tid)
{
    for (const auto& p : pages) {
        // The first page matching pid and tid is loaded into table 0 with any extension. With no
        // table 0 the result is false; with no matching page it is true and nothing changes.
        if (!p || p->PID != pid || p->TID != tid) continue;
        if (Tables.empty() || !Tables[0]) return false;
        return Tables[0]->LoadFromStrings(p->Packets, AnyValue);
    }
    return true;
}
