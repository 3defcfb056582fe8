/*
 * Helpers for DVB/MPEG transport streams held as byte strings: header readers that find a section
 * inside a packet through the adaptation field and pointer_field, a table-driven MPEG-2 CRC-32, a
 * packetiser that splits serialised sections into packets, and checks that count PID and CA use
 * across a decoded PMT family. Most of the rest turns field codes, PIDs, table ids and descriptor
 * tags into display text, and decodes DVB strings by their leading character-table selector. The
 * raw-page file is an INI file. SavePageToFile writes a stamp, an entry in a PMT list for PMT
 * pages, and one section per page whose packet keys end at FF. LoadPagesFromFile reads those
 * sections back into page records in the order GetPageIdent gives.
 */
#include "DVB_Utils.h"

#include "CodePage.h"
#include "CoreHooks.h"
#include "DVB_DescMPEG.h"
#include "DVB_PAT.h"
#include "DVB_PMT.h"
#include "DelphiFormat.h"
#include "NAVO_CoreLib.h"
#include "IniFile.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>

using namespace DVB_Const;

namespace {

// Unchecked byte read: each caller in this file first makes sure the string has exactly
// TSPacketSize bytes, through IsPacket, IsPUSI or StartWithRoom, and keeps i below that size.
inline uint8_t At(const std::string& p, int i) { return static_cast<uint8_t>(p[static_cast<size_t>(i)]); }
// Only an exact TSPacketSize length counts; a shorter or longer string makes every header reader
// return its failure value.
inline bool IsPacket(const std::string& p) { return p.size() == static_cast<size_t>(TSPacketSize); }

} // namespace

// ---------------------------------------------------------------------------------------------------
// Packet header

bool IsPUSI(const std::string& packet, uint16_t pid)
{
    // Fails on a wrong length, a missing sync byte or a clear payload_unit_start_indicator (bit
    // 0x40 of byte 1), so continuation packets never match.
    if (!IsPacket(packet) || At(packet, 0) != SyncByte || (At(packet, 1) & 0x40) == 0) return false;
    // The PID is the low 5 bits of byte 1 followed by all of byte 2, 13 bits in all.
    const uint16_t own = static_cast<uint16_t>(((At(packet, 1) & 0x1F) << 8) | At(packet, 2));
    // AnyValue as pid accepts a section start on any PID.
    return pid == AnyValue || pid == own;
}

// Counts the adaptation field together with its length byte. adaptation_field_control 2 (field
// only) or 3 (field and payload) gives length + 1, so a length byte of 7 puts the payload at 4 + 8
// = 12. Control 0 or 1 gives 0, and -1 means the string is not a packet.
int GetAdaptationFieldSize(const std::string& packet)
{
    if (!IsPacket(packet)) return -1;
    const int afc = (At(packet, 3) >> 4) & 3;
    return (afc == 2 || afc == 3) ? At(packet, 4) + 1 : 0;
}

// Reads the pointer_field, the byte that opens the payload of a packet starting a section. Returns
// 0 when the packet starts no section or carries no payload (adaptation_field_control 0 or 2), and
// -1 when the string is not a packet.
int GetPointerField(const std::string& packet)
{
    if (!IsPacket(packet)) return -1;
    const int afc = (At(packet, 3) >> 4) & 3;
    if (!IsPUSI(packet, AnyValue) || !(afc == 1 || afc == 3)) return 0;
    // The payload, and so the pointer_field, begins after the 4-byte header and the adaptation
    // field.
    const int pos = 4 + GetAdaptationFieldSize(packet);
    // An adaptation field that fills the packet leaves no pointer_field.
    return pos < TSPacketSize ? At(packet, pos) : 0;
}

// Bytes to skip between the header and the section, apart from the pointer byte itself. The
// table_id then sits at index skip + 5, for example index 5 in a packet with no adaptation field
// and a zero pointer_field.
int GetPayloadSkip(const std::string& packet)
{
    const int a = GetAdaptationFieldSize(packet);
    const int p = GetPointerField(packet);
    // Either part failing makes the whole skip -1.
    if (a < 0 || p < 0) return -1;
    return a + p;
}

// 255 marks a non-packet; the 4-bit counter in the low nibble of byte 3 never takes that value.
int GetContinuityCounter(const std::string& packet)
{
    if (!IsPacket(packet)) return 255;
    return At(packet, 3) & 0x0F;
}

// ---------------------------------------------------------------------------------------------------
// Section header

int GetSectionStartIdx(const std::string& packet, uint16_t ext)
{
    // Returns x, the index of the section_length field, with table_id at x - 1. For the section at
    // the payload start, x is skip + 6. With an ext, PMT sections packed into the same packet are
    // walked until one carries that value in its extension bytes at x + 2 and x + 3.
    if (!IsPUSI(packet, AnyValue)) return -1;
    const int s = GetPayloadSkip(packet);
    // A skip of 183 or more would put the table_id at index 188 or later, outside the packet.
    if (s < 0 || s + 1 > 183) return -1;
    const uint8_t t = At(packet, s + 5);
    const int x = s + 6;
    if (ext == AnyValue) return x;
    // Only PMT sections can be searched by extension.
    if (t != TID_PMT) {
        CoreHooks::ShowPlainMessage("DEBUG: DVB_Utils.GetSectionStartIdx -> Unhandled case!");
        return -1;
    }
    // p always points at a section_length field. The checks below stop at the packet end or at the
    // first section whose table_id is not a PMT.
    int p = x;
    // The guard only caps the number of steps; each step moves p forward by at least 3 bytes.
    for (int guard = 0; guard < TSPacketSize; ++guard) {
        // Needs room for the length bytes and the extension bytes up to p + 3.
        if (p + 4 > TSPacketSize) return -1;
        if (At(packet, p - 1) != TID_PMT) return -1;
        const uint16_t e = static_cast<uint16_t>((At(packet, p + 2) << 8) | At(packet, p + 3));
        if (e == ext) return p;
        // Skips the table_id and both length bytes (3) plus section_length to reach the next
        // section's length field. A section at p = 6 with length 13 leads to p = 22, whose
        // table_id is at 21.
        p += (((At(packet, p) << 8) | At(packet, p + 1)) & 0x0FFF) + 3;
    }
    return -1;
}

// True when a packet on pid starts a section of tableId, with that extension when ext is given.
// With an ext, the start index already comes from the PMT-only search, so tableId must then be
// TID_PMT to match.
bool IsSectionOf(const std::string& packet, uint16_t pid, uint8_t tableId, uint16_t ext)
{
    if (!IsPUSI(packet, pid)) return false;
    const int x = GetSectionStartIdx(packet, ext);
    // x + 4 keeps both extension bytes inside the packet.
    if (x <= 0 || x + 4 > TSPacketSize) return false;
    if (At(packet, x - 1) != tableId) return false;
    if (ext != AnyValue && static_cast<uint16_t>((At(packet, x + 2) << 8) | At(packet, x + 3)) != ext) return false;
    return true;
}

namespace {

// Section start index when the field ending at 1-based position x + need lies inside the packet.
int StartWithRoom(const std::string& packet, uint16_t ext, int need)
{
    if (!IsPUSI(packet, AnyValue)) return -1;
    const int x = GetSectionStartIdx(packet, ext);
    // need counts from x. 6 keeps section_number at x + 5 inside the packet, 7 keeps
    // last_section_number at x + 6, and 4 keeps the extension at x + 2 and x + 3.
    if (x <= 0 || x + need > TSPacketSize) return -1;
    return x;
}

} // namespace

int GetSectionNumber(const std::string& packet, uint16_t ext)
{
    const int x = StartWithRoom(packet, ext, 6);
    // section_number comes after the length (x, x + 1), the extension (x + 2, x + 3) and the
    // version byte (x + 4).
    return x < 0 ? -1 : At(packet, x + 5);
}

int GetLastSectionNumber(const std::string& packet, uint16_t ext)
{
    const int x = StartWithRoom(packet, ext, 7);
    return x < 0 ? -1 : At(packet, x + 6);
}

int GetSectionLength(const std::string& packet, uint16_t ext)
{
    const int x = StartWithRoom(packet, ext, 2);
    if (x < 0) return -1;
    // section_length is the low 12 bits of two bytes; a value above MaxSectionLength is refused as
    // -1.
    const int l = ((At(packet, x) << 8) | At(packet, x + 1)) & 0x0FFF;
    return l > MaxSectionLength ? -1 : l;
}

// Number of packets a section occupies, counting the one it starts in. e is one past its last
// byte: the section runs from table_id at x - 1 over 3 header bytes plus section_length bytes.
// Each further packet carries TSPayloadSize bytes. With 188-byte packets and 184-byte payloads, x
// = 6 and length 1021 give e = 1029, 841 bytes left over and 1 + 5 = 6 packets.
int GetSectionPacketCount(const std::string& packet, uint16_t ext)
{
    const int l = GetSectionLength(packet, ext);
    if (l < 0) return -1;
    const int x = GetSectionStartIdx(packet, ext);
    if (x < 0) return -1;
    const int e = x + l + 2;
    if (e <= TSPacketSize) return 1;
    return 1 + (e - TSPacketSize + TSPayloadSize - 1) / TSPayloadSize;
}

uint16_t GetSectionExtension(const std::string& packet, uint16_t ext)
{
    const int x = StartWithRoom(packet, ext, 4);
    // 0xFFFF is returned when no section header fits in the packet.
    if (x < 0) return 0xFFFF;
    return static_cast<uint16_t>((At(packet, x + 2) << 8) | At(packet, x + 3));
}

// Extension of the section starting in the packet, returned only when the packet is of the given
// kind. The PAT, NIT and SDT kinds come from the PID and the PMT kind from the table_id. Any other
// packet, or a kind mismatch, gives 0xFFFF.
uint16_t GetTableExtension(uint8_t kind, const std::string& packet, uint16_t ext)
{
    const int x = StartWithRoom(packet, ext, 4);
    if (x < 0) return 0xFFFF;
    const uint16_t pid = static_cast<uint16_t>(((At(packet, 1) & 0x1F) << 8) | At(packet, 2));
    uint8_t own = KindNone;
    if (pid == PID_PAT) own = KindPAT;
    else if (pid == PID_NIT) own = KindNIT;
    else if (pid == PID_SDT) own = KindSDT;
    else if (At(packet, x - 1) == TID_PMT) own = KindPMT;
    if (own == KindNone || own != kind) return 0xFFFF;
    return static_cast<uint16_t>((At(packet, x + 2) << 8) | At(packet, x + 3));
}

// The transport_stream_id of an SDT section start; 0xFFFF for any packet that is not on the SDT
// PID or does not start a section.
uint16_t GetSDTTransportStreamId(const std::string& packet)
{
    return GetTableExtension(KindSDT, packet, AnyValue);
}

// ---------------------------------------------------------------------------------------------------
// CRC-32 (polynomial 0x04C11DB7, most significant bit first, no reflection, no final XOR)

namespace {

// T[0] is the usual one-byte table. T[1]..T[15] let the CRC absorb up to 16 bytes in one step.
struct TCrcTables {
    std::array<std::array<uint32_t, 256>, 16> T{};
    TCrcTables()
    {
        for (uint32_t i = 0; i < 256; ++i) {
            // Each entry is the CRC register after the byte i, placed in the top bits, has passed
            // through eight steps of the polynomial.
            uint32_t c = i << 24;
            for (int b = 0; b < 8; ++b) c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : (c << 1);
            T[0][i] = c;
        }
        // T[k]: a byte followed by k zero bytes.
        for (int k = 1; k < 16; ++k)
            for (uint32_t i = 0; i < 256; ++i) T[k][i] = (T[k - 1][i] << 8) ^ T[0][T[k - 1][i] >> 24];
    }
};

const TCrcTables& CrcTables()
{
    // Built once on first use; C++11 and later make the static local's initialisation thread-safe.
    static const TCrcTables tables;
    return tables;
}

} // namespace

// Processes bytes 0..high one at a time, starting from start. high is the last index, not a count,
// so high = -1 returns start. Passing an earlier result as start continues the CRC over more
// bytes.
uint32_t Crc32Mpeg2Bytewise(const uint8_t* bytes, int high, uint32_t start)
{
    const auto& t = CrcTables().T[0];
    uint32_t crc = start;
    for (int i = 0; i <= high; ++i) crc = (crc << 8) ^ t[((crc >> 24) ^ bytes[i]) & 0xFF];
    return crc;
}

// Gives the same value as Crc32Mpeg2Bytewise for the same bytes and start, with fewer steps on
// long inputs. A null buffer or a high below 0 returns start unchanged.
uint32_t Crc32Mpeg2(const uint8_t* bytes, int high, uint32_t start)
{
    if (high < 0 || bytes == nullptr) return start;
    const auto& t = CrcTables().T;
    uint32_t crc = start;
    // n is the byte count. high = 39 means 40 bytes: two 16-byte rounds, one 8-byte round and no
    // single bytes. 23 bytes give one 16-byte round and seven single bytes.
    size_t n = static_cast<size_t>(high) + 1;
    const uint8_t* p = bytes;
    // Sixteen bytes per round, then eight.
    while (n >= 16) {
        // The first four bytes are XORed into the register. Its four bytes then stand for bytes
        // followed by 15, 14, 13 and 12 more bytes, hence tables 15 down to 12.
        crc ^= (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
               (static_cast<uint32_t>(p[2]) << 8) | p[3];
        // Each of the other twelve bytes uses the table for the number of bytes that follow it,
        // down to T[0] for the last.
        crc = t[15][crc >> 24] ^ t[14][(crc >> 16) & 0xFF] ^ t[13][(crc >> 8) & 0xFF] ^ t[12][crc & 0xFF] ^
              t[11][p[4]] ^ t[10][p[5]] ^ t[9][p[6]] ^ t[8][p[7]] ^ t[7][p[8]] ^ t[6][p[9]] ^ t[5][p[10]] ^
              t[4][p[11]] ^ t[3][p[12]] ^ t[2][p[13]] ^ t[1][p[14]] ^ t[0][p[15]];
        p += 16;
        n -= 16;
    }
    if (n >= 8) {
        // Same scheme with eight bytes: the register bytes go through T[7]..T[4] and the other
        // four bytes through T[3]..T[0].
        crc ^= (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
               (static_cast<uint32_t>(p[2]) << 8) | p[3];
        crc = t[7][crc >> 24] ^ t[6][(crc >> 16) & 0xFF] ^ t[5][(crc >> 8) & 0xFF] ^ t[4][crc & 0xFF] ^ t[3][p[4]] ^
              t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
        p += 8;
        n -= 8;
    }
    while (n-- > 0) crc = (crc << 8) ^ t[0][((crc >> 24) ^ *p++) & 0xFF];
    return crc;
}

// ---------------------------------------------------------------------------------------------------
// Packetising

uint8_t PacketizeSection(const TBasicTable* table, const TDynByteArray& bytes, uint8_t cc,
                         std::vector<std::string>* list)
{
    // Splits bytes, which should begin with the pointer_field, into packets on table->PID. Returns
    // the last continuity counter used, so the next call can carry it on. Nothing is appended, and
    // cc comes back unchanged, when the table, the bytes or the list is missing.
    if (table == nullptr || bytes.empty() || list == nullptr) return cc;
    const size_t n = bytes.size();
    // Ceiling division: with 184-byte payloads, 400 bytes need 3 packets, and the last one is
    // padded.
    const size_t count = (n + TSPayloadSize - 1) / TSPayloadSize;
    for (size_t j = 0; j < count; ++j) {
        // The 0xFF fill stays behind the last payload bytes as stuffing.
        std::string p(TSPacketSize, static_cast<char>(0xFF));
        p[0] = static_cast<char>(SyncByte);
        // Only the first packet sets payload_unit_start_indicator (0x4000). transport_priority is
        // bit 13 and the PID fills the low 13 bits.
        const uint16_t w = static_cast<uint16_t>((j == 0 ? 0x4000 : 0) | ((table->Header.TransportPriority & 1) << 13) |
                                                 (table->PID & 0x1FFF));
        p[1] = static_cast<char>(w >> 8);
        p[2] = static_cast<char>(w & 0xFF);
        // The counter is incremented before use and wraps from 15 to 0. Starting from 14, three
        // packets get 15, 0 and 1, and 1 is returned.
        cc = cc >= 15 ? 0 : static_cast<uint8_t>(cc + 1);
        // 0x10 sets adaptation_field_control to payload only, so each packet carries TSPayloadSize
        // section bytes and no adaptation field.
        p[3] = static_cast<char>(((table->Header.ScramblingControl & 3) << 6) | 0x10 | cc);
        const size_t from = j * TSPayloadSize;
        // The last packet takes only the bytes that are left.
        const size_t take = std::min<size_t>(TSPayloadSize, n - from);
        for (size_t i = 0; i < take; ++i) p[4 + i] = static_cast<char>(bytes[from + i]);
        list->push_back(std::move(p));
    }
    return cc;
}

// ---------------------------------------------------------------------------------------------------
// Descriptor copies and family checks

bool CloneDescriptor(TDescriptorContext& ctx, const TBasicDescriptor* source, std::unique_ptr<TBasicDescriptor>& target)
{
    // Copies a descriptor by serialising it and parsing the bytes again through CreateDescriptor,
    // so the copy is a new object of whatever type the parser builds. Returns false on a null
    // source, a failed or empty serialisation, or a parse result below 0.
    if (source == nullptr) return false;
    TDynByteArray bytes;
    if (!source->GetData(bytes) || bytes.empty()) return false;
    return CreateDescriptor(ctx, target, bytes) >= 0;
}

bool HasDuplicatePID(const TSITable* family)
{
    // Checks whether two sub-tables of the family share a PID. Null sub-tables are skipped, and
    // fewer than two sub-tables give false. The pairwise scan grows with the square of the
    // sub-table count.
    if (family == nullptr || family->Tables.size() < 2) return false;
    const auto& t = family->Tables;
    for (size_t i = 0; i < t.size(); ++i) {
        if (!t[i]) continue;
        for (size_t j = i + 1; j < t.size(); ++j)
            if (t[j] && t[j]->PID == t[i]->PID) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------
// Checks on decoded families

namespace {

// Calls fn for every present section of every sub-table of the PMT family.
template <typename Fn>
void ForEachPMSection(const TPMT* family, Fn fn)
{
    if (family == nullptr) return;
    // Null sub-tables are skipped, and so are sections that are not TPMSection.
    for (const auto& t : family->Tables) {
        if (!t) continue;
        for (int i = 0; i < t->GetSectionCount(); ++i)
            if (const auto* s = dynamic_cast<const TPMSection*>(t->GetSection(i))) fn(*s);
    }
}

// Counts the CA descriptors that pass match in the program-level loop and in every
// elementary-stream loop of every PMT section in the family. Other descriptor types are ignored.
template <typename Match>
int CountCADescriptors(const TPMT* family, Match match)
{
    int n = 0;
    auto countIn = [&](const TBasicDescriptorArray& list) {
        for (const auto& d : list)
            if (const auto* ca = dynamic_cast<const TCADescriptor*>(d.get()); ca && match(*ca)) ++n;
    };
    ForEachPMSection(family, [&](const TPMSection& s) {
        countIn(s.Descriptors);
        for (const auto& e : s.Entries)
            if (e) countIn(e->Descriptors);
    });
    return n;
}

} // namespace

// Collects one PMT ident per PAT entry, read from the family's first sub-table only. Entries whose
// PID equals the NIT PID are left out. idents is cleared first, so a null or empty family leaves
// it empty.
void GetPMTIdents(const TPAT* family, TTableIdentArr& idents)
{
    idents.clear();
    if (family == nullptr || family->Tables.empty() || !family->Tables[0]) return;
    const TBasicTable& t = *family->Tables[0];
    for (int i = 0; i < t.GetSectionCount(); ++i) {
        const auto* s = dynamic_cast<const TPASection*>(t.GetSection(i));
        if (s == nullptr) continue;
        for (const auto& e : s->Entries)
            if (e && e->PID != PID_NIT) idents.push_back({e->PID, TID_PMT, e->program_number});
    }
}

// PCR_PID from section 0 of the first sub-table that has this PID and program number and whose
// section 0 is a TPMSection; 0 when no sub-table qualifies.
uint16_t GetPCRPID(const TPMT* family, uint16_t pid, uint16_t programNumber)
{
    if (family == nullptr) return 0;
    for (const auto& t : family->Tables) {
        if (!t || t->PID != pid || t->Ext != programNumber || t->GetSectionCount() < 1) continue;
        if (const auto* s = dynamic_cast<const TPMSection*>(t->GetSection(0))) return s->PCR_PID;
    }
    return 0;
}

// count is the number of elementary-stream entries, across all PMT sections, that use pid. The
// result is true only when the PID is used more than once. The other Count...Use functions follow
// the same rule.
bool CountESPIDUse(const TPMT* family, uint16_t pid, int& count)
{
    count = 0;
    ForEachPMSection(family, [&](const TPMSection& s) {
        for (const auto& e : s.Entries)
            if (e && e->elementary_PID == pid) ++count;
    });
    return count > 1;
}

// Counts CA descriptors with this CA system id in program loops and stream loops alike.
bool CountCASystemUse(const TPMT* family, uint16_t caSystemId, int& count)
{
    count = CountCADescriptors(family, [&](const TCADescriptor& d) { return d.CASystemId == caSystemId; });
    return count > 1;
}

// The same count, keyed on the CA PID.
bool CountCAPIDUse(const TPMT* family, uint16_t caPid, int& count)
{
    count = CountCADescriptors(family, [&](const TCADescriptor& d) { return d.CAPID == caPid; });
    return count > 1;
}

// Counts PMT sections, not sub-tables, whose PCR_PID equals pid, so one program split over two
// sections counts twice.
bool CountPCRPIDUse(const TPMT* family, uint16_t pid, int& count)
{
    count = 0;
    ForEachPMSection(family, [&](const TPMSection& s) {
        if (s.PCR_PID == pid) ++count;
    });
    return count > 1;
}

// Accepts an optional '0x' or '$' prefix, then an optional sign, then digits 0-9. Any other
// character, an empty digit run or a value outside int32_t gives 0, so a result of 0 can also mean
// failure.
int32_t ParseNumber(const std::string& text)
{
    std::string_view rest(text);
    if (rest.substr(0, 2) == "0x") rest.remove_prefix(2);
    else if (rest.substr(0, 1) == "$") rest.remove_prefix(1);
    bool negative = false;
    if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
        negative = rest[0] == '-';
        rest.remove_prefix(1);
    }
    if (rest.empty()) return 0;
    int64_t value = 0;
    for (char c : rest) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + (c - '0');
        // Stops once value passes INT32_MAX + 1, the largest magnitude a negative result can have.
        // This also keeps int64_t from overflowing on long digit runs.
        if (value > static_cast<int64_t>(INT32_MAX) + 1) return 0;
    }
    if (negative) value = -value;
    // '-2147483648' passes, while '2147483648' is refused here.
    if (value > INT32_MAX || value < INT32_MIN) return 0;
    return static_cast<int32_t>(value);
}

// ---------------------------------------------------------------------------------------------------
// Value-to-text lookups of descriptor fields

namespace {

// Text shared by the reserved codes in the tables below; TextToCableModulation also compares input
// against it.
const char* const kFieldRfu = "Reserved For Future Use";

// Text of code v in a table indexed by code; "?" (or other) past its end.
template <size_t N>
std::string Indexed(const char* const (&texts)[N], uint32_t v, const char* other = "?")
{
    // With a braced list of literals, N is deduced from the list, so each caller's list length
    // sets its own valid range.
    return v < N ? texts[v] : other;
}

// Inclusive code range with its text; rows are searched in order.
struct TFieldRange {
    uint32_t First;
    uint32_t Last;
    const char* Text;
};

template <size_t N>
std::string Ranged(const TFieldRange (&rows)[N], uint32_t v, const char* other)
{
    // The first row that holds v wins, so the order of the rows would settle any overlap.
    for (const auto& r : rows)
        if (v >= r.First && v <= r.Last) return r.Text;
    return other;
}

// First code whose text equals the given one (exactly), in code order; 255 when none.
template <size_t N>
uint8_t ReverseIndexed(const char* const (&texts)[N], const std::string& text)
{
    // Codes that share a text map to the lowest one: the reserved text looked up in kFECInner
    // gives 10.
    for (size_t i = 0; i < N; ++i)
        if (text == texts[i]) return static_cast<uint8_t>(i);
    return 255;
}

// Six codes; CableModulationToText shows every code from 6 up as reserved.
const char* const kCableModulation[] = {"Not Defined", "16 QAM", "32 QAM", "64 QAM", "128 QAM", "256 QAM"};
const char* const kFECOuter[16] = {"Not Defined", "No Outer FEC Coding", "RS(204/188)", kFieldRfu, kFieldRfu,
                                   kFieldRfu,     kFieldRfu,             kFieldRfu,     kFieldRfu, kFieldRfu,
                                   kFieldRfu,     kFieldRfu,             kFieldRfu,     kFieldRfu, kFieldRfu,
                                   kFieldRfu};
// Sixteen entries, so every 4-bit value has a text; code 15 breaks the reserved run.
const char* const kFECInner[16] = {"Not Defined",          "1/2 Conv. Code Rate", "2/3 Conv. Code Rate",
                                   "3/4 Conv. Code Rate",  "5/6 Conv. Code Rate", "7/8 Conv. Code Rate",
                                   "8/9 Conv. Code Rate",  "3/5 Conv. Code Rate", "4/5 Conv. Code Rate",
                                   "9/10 Conv. Code Rate", kFieldRfu,             kFieldRfu,
                                   kFieldRfu,              kFieldRfu,             kFieldRfu,
                                   "No Conv. Coding"};
const char* const kCellCount[] = {"One Cell",  "Two Cells",   "Three Cell",  "Four Cells",
                                  "Five Cells", "Six Cells", "Seven Cells", "Eight Cells"};
const char* const kVideoAlignment[] = {"Reserved", "Slice, or Video Access Unit", "Video Access Unit", "GOP, or SEQ",
                                       "SEQ"};

// Joins the names of the set bits among the first count bits, in bit order, separated by ' / '.
// Bits at or above count are ignored here, and the callers add a reserved note for them. No set
// bit gives an empty string.
std::string JoinBits(uint16_t v, const char* const* names, unsigned count)
{
    std::string out;
    for (unsigned bit = 0; bit < count; ++bit) {
        if (!IsBitSet16(v, bit)) continue;
        if (!out.empty()) out += " / ";
        out += names[bit];
    }
    return out;
}

// Adds ' / ' only when out already holds text.
void AppendPart(std::string& out, const char* part)
{
    if (!out.empty()) out += " / ";
    out += part;
}

} // namespace

std::string WestEastFlagToText(uint8_t v) { return Indexed({"West", "East"}, v); }

std::string PolarizationToText(uint8_t v)
{
    return Indexed({"Linear - Horizontal", "Linear - Vertical", "Circular - Left", "Circular - Right"}, v);
}

// Only the low bit is used, so any v maps to one of the two names.
std::string ModulationSystemToText(uint8_t v) { return Indexed({"DVB-S", "DVB-S2"}, v & 1u); }

// Only the low two bits are used; RollOffToText below masks the same way.
std::string S2ModulationTypeToText(uint8_t v) { return Indexed({"Auto", "QPSK", "8PSK", "16-QAM"}, v & 3u); }

std::string RollOffToText(uint8_t v) { return Indexed({"a=0,35", "a=0,25", "a=0,20", "Reserved"}, v & 3u); }

// A code past the table gives the reserved text instead of '?'.
std::string CableModulationToText(uint8_t v) { return Indexed(kCableModulation, v, kFieldRfu); }

std::string FECOuterToText(uint8_t v) { return Indexed(kFECOuter, v); }

std::string FECInnerToText(uint8_t v) { return Indexed(kFECInner, v); }

std::string BandwidthToText(uint8_t v)
{
    // Eight entries cover the 3-bit field; 8 and above gives '?'.
    return Indexed({"8 MHz", "7 MHz", "6 MHz", "5 MHz", kFieldRfu, kFieldRfu, kFieldRfu, kFieldRfu}, v);
}

std::string PriorityToText(uint8_t v) { return Indexed({"LP (Low Priority)", "HP (High Priority)"}, v & 1u); }

std::string ConstellationToText(uint8_t v) { return Indexed({"QPSK", "16 QAM", "64 QAM", kFieldRfu}, v); }

std::string HierarchyInfoToText(uint8_t v)
{
    // Codes 4-7 repeat 0-3 with the in-depth interleaver.
    return Indexed({"Non Hierarchical, Native Interleaver", "Alpha = 1, Native Interleaver",
                    "Alpha = 2, Native Interleaver", "Alpha = 4, Native Interleaver",
                    "Non Hierarchical, In-Depth Interleaver", "Alpha = 1, In-Depth Interleaver",
                    "Alpha = 2, In-Depth Interleaver", "Alpha = 4, In-Depth Interleaver"},
                   v);
}

std::string CodeRateToText(uint8_t v)
{
    return Indexed({"1/2", "2/3", "3/4", "5/6", "7/8", kFieldRfu, kFieldRfu, kFieldRfu}, v);
}

std::string GuardIntervalToText(uint8_t v) { return Indexed({"1/32", "1/16", "1/8", "1/4"}, v); }

std::string TransmissionModeToText(uint8_t v) { return Indexed({"2k Mode", "8k Mode", "4k Mode", kFieldRfu}, v); }

// Values from 4 up give '?'.
std::string CodingTypeToText(uint32_t v) { return Indexed({"Not Defined", "Satellite", "Cable", "Terrestrial"}, v); }

// The reserved text is not in kCableModulation, so it maps to 6, the first code past the named
// ones. Any other unknown text gives 255.
uint8_t TextToCableModulation(const std::string& text)
{
    if (text == kFieldRfu) return 6;
    return ReverseIndexed(kCableModulation, text);
}

uint8_t TextToFECOuter(const std::string& text) { return ReverseIndexed(kFECOuter, text); }

uint8_t TextToFECInner(const std::string& text) { return ReverseIndexed(kFECInner, text); }

// Parses a 16-bit value after leading blanks and an optional sign: decimal by default, hex after
// '0x', '0X' or '$'. Returns -1 for empty digits, a bad digit, a value above 0xFFFF, a minus sign
// or zero. '$1F' gives 31, while '0' and '-5' both give -1.
int32_t ParseHexWord(const std::string& text)
{
    std::string_view rest(text);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    bool negative = false;
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    int base = 10;
    if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
        base = 16;
        rest.remove_prefix(2);
    } else if (!rest.empty() && rest.front() == '$') {
        base = 16;
        rest.remove_prefix(1);
    }
    if (rest.empty()) return -1;
    int64_t value = 0;
    for (char c : rest) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) return -1;
        value = value * base + digit;
        if (value > 0xFFFF) return -1; // stops the growth: every longer text is out of range as well
    }
    // Zero counts as invalid too, so the result is either 1..0xFFFF or -1.
    if (negative || value < 1) return -1;
    return static_cast<int32_t>(value);
}

std::string HierarchyTypeToText(uint8_t v)
{
    // Codes 7 to 14 share one reserved row; values above 15 give '?'.
    static const TFieldRange rows[] = {
        {0, 0, "Reserved"},
        {1, 1, "ITU-T Rec. H.262|ISO/IEC 13818-2 Spatial Scalability"},
        {2, 2, "ITU-T Rec. H.262|ISO/IEC 13818-2 SNR Scalability"},
        {3, 3, "ITU-T Rec. H.262|ISO/IEC 13818-2 Temporal Scalability"},
        {4, 4, "ITU-T Rec. H.262|ISO/IEC 13818-2 Data Partitioning"},
        {5, 5, "ISO/IEC 13818-3 Extension Bitstream"},
        {6, 6, "ITU-T Rec. H.220.0|ISO/IEC 13818-1 Private Stream"},
        {7, 14, "Reserved"},
        {15, 15, "Base Layer"},
    };
    return Ranged(rows, v, "?");
}

std::string StreamContentToText(uint8_t v)
{
    static const TFieldRange rows[] = {
        {0, 0, kFieldRfu}, {1, 1, "Video"}, {2, 2, "Audio"}, {3, 3, "EBU"}, {4, 11, kFieldRfu}, {12, 15, "User Defined"},
    };
    return Ranged(rows, v, "?");
}

// Settles the text in a fixed order: stream_content above 15; reserved contents 0 and 8..11;
// user-defined contents 12..15; contents 4 and 7, split at component type 0x80; then the named
// pairs, then user-defined types 0xB0..0xFE, and reserved for the rest. For example (1, 0x03) is
// named, (1, 0xB5) is user defined and (2, 0xFF) is reserved.
std::string ComponentTypeToText(uint8_t streamContent, uint8_t componentType)
{
    struct TNamed {
        uint8_t Content;
        uint8_t Type;
        const char* Text;
    };
    static const TNamed named[] = {
        {1, 0x01, "MPEG-2 Video, 4:3 Aspect Ratio, 25 Hz"},
        {1, 0x02, "MPEG-2 Video, 16:9 Aspect Ratio with Pan Vectors, 25 Hz"},
        {1, 0x03, "MPEG-2 Video, 16:9 Aspect Ratio without Pan Vectors"},
        {1, 0x04, "MPEG-2 Video, > 16:9 Aspect Ratio, 25 Hz"},
        {1, 0x05, "MPEG-2 Video, 4:3 Aspect Ratio, 30 Hz"},
        {1, 0x06, "MPEG-2 Video, 16:9 Aspect Ratio with Pan Vectors, 30 Hz"},
        {1, 0x07, "MPEG-2 Video, 16:9 Aspect Ratio without Pan Vectors, 30 Hz"},
        {1, 0x08, "MPEG-2 Video, > 16:9 Aspect Ratio, 30 Hz"},
        {1, 0x09, "MPEG-2 High Definition Video, 4:3 Aspect Ratio, 25 Hz"},
        {1, 0x0A, "MPEG-2 High Definition Video, 16:9 Aspect Ratio with Pan Vectors, 25 Hz"},
        {1, 0x0B, "MPEG-2 High Definition Video, 16:9 Aspect Ratio without Pan Vectors, 25 Hz"},
        {1, 0x0C, "MPEG-2 High Definition Video, > 16:9 Aspect Ratio, 25 Hz"},
        {1, 0x0D, "MPEG-2 High Definition Video, 4:3 Aspect Ratio, 30 Hz"},
        {1, 0x0E, "MPEG-2 High Definition Video, 16:9 Aspect Ratio with Pan Vectors, 30 Hz"},
        {1, 0x0F, "MPEG-2 High Definition Video, 16:9 Aspect Ratio without Pan Vectors, 30 Hz"},
        {1, 0x10, "MPEG-2 High Definition Video, > 16:9 Aspect Ratio, 30 Hz"},
        {2, 0x01, "MPEG-1 Layer 2 Audio, Single Mono Channel"},
        {2, 0x02, "MPEG-1 Layer 2 Audio, Dual Mono Channel"},
        {2, 0x03, "MPEG-1 Layer 2 Audio, Stereo (2 Channel)"},
        {2, 0x04, "MPEG-1 Layer 2 Audio, Multi-Lingual, Multi-Channel"},
        {2, 0x05, "MPEG-1 Layer 2 Audio, Surround Sound"},
        {2, 0x40, "MPEG-1 Layer 2 Audio Description for the Visually Impaired"},
        {2, 0x41, "MPEG-1 Layer 2 Audio for the Hard of Hearing"},
        {2, 0x42, "Receiver-Mixed Supplementary Audio"},
        {3, 0x01, "EBU Teletext Subtitles"},
        {3, 0x02, "Associated EBU Teletext"},
        {3, 0x03, "VBI Data"},
        {3, 0x10, "DVB subtitles (normal) with no monitor aspect ratio criticality"},
        {3, 0x11, "DVB subtitles (normal) for display on 4:3 aspect ratio monitor"},
        {3, 0x12, "DVB subtitles (normal) for display on 16:9 aspect ratio monitor"},
        {3, 0x13, "DVB subtitles (normal) for display on 2.21:1 aspect ratio monitor"},
        {3, 0x20, "DVB subtitles (for the hard of hearing) with no monitor aspect ratio criticality"},
        {3, 0x21, "DVB subtitles (for the hard of hearing) for display on 4:3 aspect ratio monitor"},
        {3, 0x22, "DVB subtitles (for the hard of hearing) for display on 16:9 aspect ratio monitor"},
        {3, 0x23, "DVB subtitles (for the hard of hearing) for display on 2.21:1 aspect ratio monitor"},
        {5, 0x01, "H.264/AVC Standard Definition Video, 4:3 aspect ratio, 25 Hz"},
        {5, 0x03, "H.264/AVC Standard Definition Video, 16:9 aspect ratio, 25 Hz"},
        {5, 0x04, "H.264/AVC Standard Definition Video, > 16:9 aspect ratio, 25 Hz"},
        {5, 0x05, "H.264/AVC Standard Definition Video, 4:3 aspect ratio, 30 Hz"},
        {5, 0x07, "H.264/AVC Standard Definition Video, 16:9 aspect ratio, 30 Hz"},
        {5, 0x08, "H.264/AVC Standard Definition Video, > 16:9 aspect ratio, 30 Hz"},
        {5, 0x0B, "H.264/AVC High Definition Video, 16:9 aspect ratio, 25 Hz"},
        {5, 0x0C, "H.264/AVC High Definition Video, > 16:9 aspect ratio, 25 Hz"},
        {5, 0x0F, "H.264/AVC High Definition Video, 16:9 aspect ratio, 30 Hz"},
        {5, 0x10, "H.264/AVC High Definition Video, > 16:9 aspect ratio, 30 Hz"},
        {6, 0x01, "HE-AAC Audio, Single Mono Channel"},
        {6, 0x03, "HE-AAC Audio, Stereo"},
        {6, 0x05, "HE-AAC Audio, Surround Sound"},
        {6, 0x40, "HE-AAC Audio Description for the Visually Impaired"},
        {6, 0x41, "HE-AAC Audio for the Hard of Hearing"},
        {6, 0x42, "HE-AAC Receiver-Mixed Supplementary Audio"},
        {6, 0x43, "HE-AAC v2 Audio, Stereo"},
        {6, 0x44, "HE-AAC v2 Audio Description for the Visually Impaired"},
        {6, 0x45, "HE-AAC v2 Audio for the Hard of Hearing"},
        {6, 0x46, "HE-AAC v2 Receiver-Mixed Supplementary Audio"},
    };
    if (streamContent > 15) return "Not Defined";
    if (streamContent == 0 || (streamContent >= 8 && streamContent <= 11)) return kFieldRfu;
    if (streamContent >= 12) return "User Defined";
    if (streamContent == 4) return componentType < 0x80 ? "Reserved for AC-3 Audio Modes" : kFieldRfu;
    if (streamContent == 7) return componentType < 0x80 ? "Reserved For DTS Audio Modes" : kFieldRfu;
    // Linear search of the named pairs; only stream_content 1, 2, 3, 5 and 6 have rows.
    for (const auto& n : named)
        if (n.Content == streamContent && n.Type == componentType) return n.Text;
    if (componentType >= 0xB0 && componentType <= 0xFE) return "User Defined";
    return kFieldRfu;
}

std::string ContentNibble1ToText(uint8_t v)
{
    static const TFieldRange rows[] = {
        {0, 0, "Undefined Content"},
        {1, 1, "Movie / Drama"},
        {2, 2, "News / Current Affairs"},
        {3, 3, "Show / Game Show"},
        {4, 4, "Sports"},
        {5, 5, "Children's / Youth Programmes"},
        {6, 6, "Music / Ballet / Dance"},
        {7, 7, "Arts / Culture (Without Music)"},
        {8, 8, "Social / Political Issues / Economics"},
        {9, 9, "Education / Science / Factual Topics"},
        {10, 10, "Leisure Hobbies"},
        {11, 11, "Special Characteristics"},
        {12, 14, kFieldRfu},
        {15, 15, "User Defined"},
    };
    return Ranged(rows, v, "?");
}

// Level-2 texts exist only for level-1 codes 1 and 2. Level-1 code 0 has one fixed text, and every
// other level-1 code gives '?'. A level-2 value above 15 matches no row and gives an empty string.
std::string ContentNibblesToText(uint8_t level1, uint8_t level2)
{
    static const TFieldRange movie[] = {
        {0, 0, "Movie/Drama (General)"},
        {1, 1, "Detective/Thriller"},
        {2, 2, "Adventure/Western/War"},
        {3, 3, "Science Fiction/Fantasy/Horror"},
        {4, 4, "Comedy"},
        {5, 5, "Soap/Melodrama/Folkloric"},
        {6, 6, "Romance"},
        {7, 7, "Serious/Classical/Religious/Historical Movie/Drama"},
        {8, 8, "Adult Movie/Drama"},
        {9, 14, kFieldRfu},
        {15, 15, "User Defined"},
    };
    static const TFieldRange news[] = {
        {0, 0, "News/Current Affairs (General)"},
        {1, 1, "News/Weather Report"},
        {2, 2, "News Magazine"},
        {3, 3, "Documentary"},
        {4, 4, "Discussion/Interview/Debate"},
        {5, 14, kFieldRfu},
        {15, 15, "User Defined"},
    };
    if (level1 == 0) return "Undefined Content";
    if (level1 == 1) return Ranged(movie, level2, "");
    if (level1 == 2) return Ranged(news, level2, "");
    return "?";
}

// Codes 1..15 all give one fixed formula text rather than a computed age; 16 and up are
// broadcaster-defined.
std::string ParentalRatingToText(uint8_t v)
{
    if (v == 0) return "Undefined";
    if (v <= 15) return "Minimum Age = Rating + 3 Years";
    return "Defined By The Broadcaster";
}

std::string VBIDataServiceIdToText(uint8_t v)
{
    return Indexed({kFieldRfu, "EBU Teletext", "Inverted Teletext", "Reserved", "VPS", "WSS", "Closed Captioning",
                    "Monochrome 4:2:2 Samples"},
                   v, kFieldRfu);
}

std::string TeletextTypeToText(uint8_t v)
{
    return Indexed({kFieldRfu, "Initial Teletext Page", "Teletext Subtitle Page", "Additional Information Page",
                    "Programme Schedule Page", "Teletext Subtitle Page for Hearing Impaired People"},
                   v, kFieldRfu);
}

std::string AudioTypeToText(uint8_t v)
{
    return Indexed({"Undefined", "Clean Effects", "Hearing Impaired", "Visual Impaired Commentary"}, v, "Reserved");
}

std::string LinkageTypeToText(uint8_t v)
{
    static const TFieldRange rows[] = {
        {0x01, 0x01, "Information Service"},
        {0x02, 0x02, "EPG Service"},
        {0x03, 0x03, "CA Replacement Service"},
        {0x04, 0x04, "TS Containing Complete Network/Bouquet SI"},
        {0x05, 0x05, "Service Replacement Service"},
        {0x06, 0x06, "Data Broadcast Service"},
        {0x07, 0x07, "RCS Map"},
        {0x08, 0x08, "Mobile Hand-Over"},
        {0x09, 0x09, "System Software Update Service"},
        {0x0A, 0x0A, "TS Containing SSU BAT or NIT"},
        {0x0B, 0x0B, "IP/MAC Notification Service"},
        {0x0C, 0x0C, "TS Containing INT BAT or NIT"},
        {0x80, 0xFE, "User Defined"},
    };
    return Ranged(rows, v, kFieldRfu);
}

std::string HandOverTypeToText(uint8_t v)
{
    return Indexed({kFieldRfu, "DVB Hand-Over To An Identical Service In A Neighbourhood Country",
                    "DVB Hand-Over To A Local Variation Of The Same Service", "DVB Hand-Over To An Associated Service"},
                   v, kFieldRfu);
}

std::string OriginTypeToText(uint8_t v) { return Indexed({"NIT", "SDT"}, v); }

std::string AnnouncementTypeToText(uint8_t v)
{
    return Indexed({"Emergency Alarm", "Road Traffic Flash", "Public Transport Flash", "Warning Message", "News Flash",
                    "Weather Flash", "Event Announcement", "Personal Call"},
                   v, kFieldRfu);
}

std::string ReferenceTypeToText(uint8_t v)
{
    return Indexed({"Announcement is broadcast in the usual audio stream of the service.",
                    "Announcement is broadcast in a seperate audio stream that is a part of the service.",
                    "Announcement is broadcast is by means of a different service within the same transport stream",
                    "Announcement is broadcast is by means of a different service within a different transport stream"},
                   v, kFieldRfu);
}

std::string HorizontalCellCountToText(uint8_t v) { return Indexed(kCellCount, v); }

std::string VerticalCellCountToText(uint8_t v) { return Indexed(kCellCount, v); }

std::string CellPresentationInfoToText(uint8_t v)
{
    return Indexed({"undefined", "Video", "Still Picture", "Graphics/Text", kFieldRfu, kFieldRfu, kFieldRfu, kFieldRfu},
                   v, "");
}

std::string CellLinkageInfoToText(uint8_t v)
{
    return Indexed({"undefined", "Bouquet Related", "Service Related", "Other Mosaic Related", "Event Related",
                    kFieldRfu, kFieldRfu, kFieldRfu},
                   v, "");
}

std::string SBSizeToText(uint8_t v) { return Indexed({"DVB_Reserved", "1536", "DVB_Reserved", "DVB_Reserved"}, v); }

// Values above 0x7FFF match no row and give '?'.
std::string ApplicationTypeToText(uint16_t v)
{
    static const TFieldRange rows[] = {
        {0, 0, kFieldRfu}, {1, 1, "DVB-J Application"}, {2, 2, "DVB-HTML Application"},
        {3, 0x7FFF, "Subject To Registration With DVB"},
    };
    return Ranged(rows, v, "?");
}

std::string FormatIdToText(uint8_t v)
{
    static const TFieldRange rows[] = {
        {0, 0, "No Format Specifier Present"},
        {1, 1, "Format Specifier Present"},
        {2, 127, kFieldRfu},
        {128, 255, "Reserved For Private Use"},
    };
    return Ranged(rows, v, "?");
}

// Codes 1..0xFF match no row and give '?'.
std::string AssociationTagUseToText(uint16_t v)
{
    static const TFieldRange rows[] = {
        {0, 0, "DSI With IOP Of SGW"}, {0x0100, 0x1FFF, "DVB Reserved"}, {0x2000, 0xFFFF, "User Private"},
    };
    return Ranged(rows, v, "?");
}

std::string AspectRatioToText(uint8_t v)
{
    static const TFieldRange rows[] = {
        {0, 0, "Forbidden"}, {1, 1, "SAR 1.0 (Square Sample)"}, {2, 2, "DAR 3:4"},
        {3, 3, "DAR 9:16"},  {4, 4, "DAR 1:2.21"},              {5, 15, "DAR Reserved"},
    };
    // Only the low nibble is looked at, so every input finds a row.
    return Ranged(rows, v & 0x0Fu, "?");
}

std::string FrameRateToText(uint8_t v)
{
    // Code 1 is 24000/1001 frames per second.
    return Indexed({"Forbidden", "23,976", "24,0", "25,0", "29,97", "30,0", "50,0", "59,94", "60,0"}, v & 0x0Fu,
                   "Reserved");
}

std::string ChromaFormatToText(uint8_t v) { return Indexed({"Reserved", "4:2:0", "4:2:2", "4:4:4"}, v & 3u); }

std::string VideoAlignmentTypeToText(uint8_t v) { return Indexed(kVideoAlignment, v, "Reserved"); }

std::string AudioAlignmentTypeToText(uint8_t v) { return v == 1 ? "SyncWord" : "Reserved"; }

std::string ScramblingModeToText(uint8_t v)
{
    if (v == 0x00 || v == 0xFF) return kFieldRfu;
    return v < 0x80 ? "DVB Defined" : "User Defined";
}

// kind 0 shows both readings of the same alignment code, 1 the video reading only, 2 the audio
// reading only; any other kind gives '?'.
std::string AlignmentTypeToText(uint8_t alignment, uint8_t kind)
{
    switch (kind) {
    case 0: return VideoAlignmentTypeToText(alignment) + " | " + AudioAlignmentTypeToText(alignment);
    case 1: return VideoAlignmentTypeToText(alignment);
    case 2: return AudioAlignmentTypeToText(alignment);
    default: return "?";
    }
}

// Bits 0..7 name announcement types. Any higher bit set (v of 0x100 or more) adds one reserved
// note.
std::string AnnouncementSupportToText(uint16_t v)
{
    static const char* const names[] = {"Emergency Alarm", "Road Traffic Flash", "Public Transport Flash",
                                        "Warning Message", "News Flash",         "Weather Flash",
                                        "Event Announcement", "Personal Call"};
    std::string out = JoinBits(v, names, 8);
    if (v >= 0x0100) AppendPart(out, kFieldRfu);
    return out;
}

// All eight bits have names, the top one being the reserved text, so no separate check is needed.
std::string AncillaryDataIdToText(uint8_t v)
{
    static const char* const names[] = {"DVD-Video Ancillary Data",
                                        "Extended Ancillary Data",
                                        "Announcement Switching Data",
                                        "DAB Ancillary Data",
                                        "Scale Factor Error Check (ScF-CRC)",
                                        "MPEG-4 Ancillary Data",
                                        "RDS via UECP",
                                        kFieldRfu};
    return JoinBits(v, names, 8);
}

// Only bit 0 has a name; any other bit set adds a reserved note.
std::string AdaptationFieldDataIdToText(uint8_t v)
{
    static const char* const names[] = {"Announcement Switching Data Filed"};
    std::string out = JoinBits(v, names, 1);
    if (v > 1) AppendPart(out, "Reserved For Future Use ");
    return out;
}

// Leak rate in Mbit/s by code. Codes 0..29 come from the table. 30..32 are (v - 16) / 2 with one
// decimal, so 30 gives 7,0 and 31 gives 7,5. 33..37 are v - 24, 38 is 13,5, 39..43 are v - 25,
// 44..47 are 2 * (v - 34), 48 is 27 and 49..55 are 2 * (v - 35). 56..60 come from top, 61..63 are
// reserved, and 64 up gives '?' without the unit.
std::string SBLeakRateToText(uint8_t v)
{
    static const char* const fixed[30] = {
        "DVB_Reserved", "0,0009", "0,0018", "0,0036", "0,0072", "0,0108", "0,0144", "0,0216", "0,0288", "0,075",
        "0,5",          "0,5625", "0,8437", "1,0",    "1,1250", "1,5",    "1,6875", "2,0",    "2,2500", "2,5",
        "3,0",          "3,3750", "3,5",    "4,0",    "4,5",    "5,0",    "5,5",    "6,0",    "6,5",    "6,7500"};
    static const char* const top[] = {"44", "48", "54", "72", "108"};
    std::string rate;
    if (v >= 64) return "?";
    if (v < 30) rate = fixed[v];
    else if (v <= 32) rate = DFormat("%1.1f", (v - 16) / 2.0); // German decimal comma, fixed
    else if (v <= 37) rate = std::to_string(v - 24);
    else if (v == 38) rate = "13,5";
    else if (v <= 43) rate = std::to_string(v - 25);
    else if (v <= 47) rate = std::to_string((v - 34) * 2);
    else if (v == 48) rate = "27";
    else if (v <= 55) rate = std::to_string((v - 35) * 2);
    else if (v <= 60) rate = top[v - 56];
    else rate = "DVB_Reserved";
    return rate + " Mbit/s";
}

// ---------------------------------------------------------------------------------------------------
// Raw table-page file

namespace {

// Stamp that marks a raw-page file; LoadPageFrom reads nothing unless Type holds this value.
const char* const kStampSection = "STAMP";
const char* const kStampKey = "Type";
const char* const kStampValue = "B";
// Section that lists the PMT sub-tables: Count, then keys 1..Count, each holding 'PPPP_EEEE' as
// the PID and program number in hex.
const char* const kPmtSection = "PMT_PIDS";
const char* const kCountKey = "Count";
// Packet keys are two hex digits, so a page holds at most 256 packets. They are stored at keys 256
// - n .. 255, so a 3-packet page uses FD, FE and FF.
constexpr int kMaxPagePackets = 256;

// Index 5, the CAT, is read for the CAT family only (the families of all kinds read indexes 0 to 4).
const TTableIdent kFixedIdents[6] = {
    {PID_NIT, TID_NIT_Actual, 0xFFFF}, {PID_NIT, TID_NIT_Other, 0xFFFF}, {PID_SDT, TID_SDT_Actual, 0xFFFF},
    {PID_SDT, TID_SDT_Other, 0xFFFF},  {PID_PAT, TID_PAT, 0xFFFF},        {PID_CAT, TID_CAT, 0xFFFF},
};

// Uppercase hex, zero-padded to digits; the 16-byte buffer holds any unsigned value in hex.
std::string Hex(unsigned v, int digits)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*X", digits, v);
    return buf;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Accepts one to four hex digits in either case. Longer, empty or non-hex text leaves value
// untouched and returns false.
bool ParseHexValue(const std::string& text, uint16_t& value)
{
    if (text.empty() || text.size() > 4) return false;
    unsigned v = 0;
    for (char c : text) {
        const int d = HexDigit(c);
        if (d < 0) return false;
        v = v * 16 + static_cast<unsigned>(d);
    }
    value = static_cast<uint16_t>(v);
    return true;
}

// Appends one ident per listed PMT to idents, without clearing it, and returns how many it
// appended. Count is clamped to 0..the number of keys in the section.
int ReadPMTIdents(const TIniFile& ini, TTableIdentArr& idents)
{
    const int count = ini.ReadInteger(kPmtSection, kCountKey, 0);
    // Each entry needs a line of its own; a count far beyond the lines present is damage.
    const int limit = static_cast<int>(ini.ReadSection(kPmtSection).size());
    const int n = count < 0 ? 0 : (count > limit ? limit : count);
    for (int k = 1; k <= n; ++k) {
        // A missing or unparsable entry still adds a placeholder ident with PID, table id and
        // extension 0, so later entries keep their positions k - 1.
        TTableIdent id{0, 0, 0};
        const std::string entry = ini.ReadString(kPmtSection, std::to_string(k), "");
        if (!entry.empty()) {
            // The text before '_' is the PID and the text after it is the program number.
            const size_t us = entry.find('_');
            uint16_t pid = 0;
            uint16_t ext = 0;
            if (us != std::string::npos && ParseHexValue(entry.substr(0, us), pid) &&
                ParseHexValue(entry.substr(us + 1), ext)) {
                id.PID = pid;
                id.TableId = TID_PMT;
                id.Ext = ext;
            }
        }
        idents.push_back(id);
    }
    return n;
}

// The number of keys in the page's section is taken as its packet count.
int CountPagePacketsIn(const TIniFile& ini, const TTableIdent& ident)
{
    return static_cast<int>(ini.ReadSection(PageSectionName(ident)).size());
}

// Appends the page or pages of one ident, reading the last n two-digit keys, since SavePageToFile
// ends every page at FF. A file without the stamp, or an n of 0 or less, adds nothing, and n is
// capped at 256.
void LoadPageFrom(const TIniFile& ini, const TTableIdent& ident, int n, TRPageInfoArr& pages)
{
    if (ini.ReadString(kStampSection, kStampKey, "") != kStampValue) return;
    if (n <= 0) return;
    if (n > kMaxPagePackets) n = kMaxPagePackets;
    const std::string section = PageSectionName(ident);
    // All SDT-other sub-tables share one file section, so they are split into pages here by
    // transport_stream_id.
    const bool merged = ident.TableId == TID_SDT_Other;
    TRPageInfo* page = nullptr;
    // Any other ident gets a single page made up front. GetSDTTransportStreamId gives a value only
    // for section starts on the SDT PID, so pages on other PIDs keep the Ext that AddPage set.
    if (!merged) page = pages[static_cast<size_t>(AddPage(ident, pages))].get();
    uint16_t lastExt = 0xFFFF;
    bool seen = false;
    for (int key = kMaxPagePackets - n; key < kMaxPagePackets; ++key) {
        std::string packet;
        // A missing key reads as an empty line and adds an empty packet.
        HexLineToBytes(ini.ReadString(section, Hex(static_cast<unsigned>(key), 2), ""), packet);
        const uint16_t tsid = GetSDTTransportStreamId(packet);
        const bool starts = tsid != 0xFFFF;
        if (merged) {
            // A new page starts at the first section start and at each start whose
            // transport_stream_id differs from the previous one. Ids 1, 1, 2 make two pages; ids
            // 1, 2, 1 make three. Packets before the first start have no page and are dropped.
            if (starts && (!seen || tsid != lastExt)) {
                page = pages[static_cast<size_t>(AddPage(ident, pages))].get();
                page->Ext = tsid;
                lastExt = tsid;
                seen = true;
            }
            if (page) page->Packets.push_back(std::move(packet));
        } else {
            if (starts) page->Ext = tsid;
            page->Packets.push_back(std::move(packet));
        }
    }
}

} // namespace

// Sets each packet's continuity_counter to its position modulo 16 and keeps the upper nibble of
// byte 3, so the packet at index 17 gets 1. Strings shorter than 4 bytes are skipped but still use
// up an index.
void RenumberContinuityCounters(std::vector<std::string>& packets)
{
    for (size_t k = 0; k < packets.size(); ++k) {
        std::string& p = packets[k];
        if (p.size() < 4) continue;
        p[3] = static_cast<char>((static_cast<uint8_t>(p[3]) & 0xF0) | (k % 16));
    }
}

// Label for the extension in a PMT page's section name. The PAT and SDT PIDs are checked before
// the table_id.
std::string PageExtKeyName(const TTableIdent& ident)
{
    if (ident.PID == PID_PAT || ident.PID == PID_SDT) return "TSID";
    if (ident.PID == PID_NIT) return "NID";
    if (ident.TableId == TID_PMT) return "PNR";
    return "?";
}

// Gives a section name such as 'RPAGES PID 0011 - TID 42'. Only PMT pages add the label and
// program number, so PMT pages that share one PID get separate sections.
std::string PageSectionName(const TTableIdent& ident)
{
    std::string name = "RPAGES PID " + Hex(ident.PID, 4) + " - TID " + Hex(ident.TableId, 2);
    if (ident.TableId == TID_PMT) name += " - " + PageExtKeyName(ident) + " " + Hex(ident.Ext, 4);
    return name;
}

// Drops every space, then reads pairs of hex digits in either case. An odd last digit is ignored,
// and any non-hex character clears bytes and returns false. '47 40 11' gives three bytes; an empty
// line gives none and returns true.
bool HexLineToBytes(const std::string& text, std::string& bytes)
{
    bytes.clear();
    std::string digits;
    digits.reserve(text.size());
    for (char c : text)
        if (c != ' ') digits.push_back(c);
    bytes.reserve(digits.size() / 2);
    for (size_t i = 0; i + 1 < digits.size(); i += 2) {
        const int hi = HexDigit(digits[i]);
        const int lo = HexDigit(digits[i + 1]);
        if (hi < 0 || lo < 0) {
            bytes.clear();
            return false;
        }
        bytes.push_back(static_cast<char>(hi * 16 + lo));
    }
    return true;
}

// Writes two uppercase digits and a space for each byte, including the last, in the form
// HexLineToBytes reads back.
std::string BytesToHexLine(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string line;
    line.reserve(bytes.size() * 3);
    for (char ch : bytes) {
        const uint8_t b = static_cast<uint8_t>(ch);
        line.push_back(digits[b >> 4]);
        line.push_back(digits[b & 0x0F]);
        line.push_back(' ');
    }
    return line;
}

bool SavePageToFile(const std::string& fileName, const TTableIdent& ident, const std::vector<std::string>& packets,
                    bool deleteFirst)
{
    // Writes one page into the INI file, adding to what it already holds unless deleteFirst
    // removes the file first. An empty name fails. An empty packet list succeeds, after any
    // deletion, without writing anything.
    if (fileName.empty()) return false;
    if (deleteFirst) {
        std::error_code ec;
        // Errors from the removal, such as a file that does not exist, are ignored.
        std::filesystem::remove(fileName, ec);
    }
    if (packets.empty()) return true;
    // The file has two-digit keys only: a longer page is refused whole.
    if (packets.size() > static_cast<size_t>(kMaxPagePackets)) return false;
    TIniFile ini(fileName);
    ini.SetAutoFlush(false);
    ini.WriteString(kStampSection, kStampKey, kStampValue);
    // Each PMT page adds the next numbered entry to the PMT list, so ReadPMTIdents finds it by
    // position.
    if (ident.TableId == TID_PMT) {
        const int count = ini.ReadInteger(kPmtSection, kCountKey, 0) + 1;
        ini.WriteInteger(kPmtSection, kCountKey, count);
        ini.WriteString(kPmtSection, std::to_string(count), Hex(ident.PID, 4) + "_" + Hex(ident.Ext, 4));
    }
    const std::string section = PageSectionName(ident);
    const int n = static_cast<int>(packets.size());
    // Keys run up to FF: packet i of n goes to key 256 - n + i, and LoadPageFrom reads the keys
    // back in the same order.
    for (int i = 0; i < n; ++i)
        ini.WriteString(section, Hex(static_cast<unsigned>(kMaxPagePackets - n + i), 2),
                        BytesToHexLine(packets[static_cast<size_t>(i)]));
    // Success needs both the file update and the INI object's write status.
    return ini.UpdateFile() && ini.LastWriteOk();
}

int ReadPMTIdentsFromFile(TTableIdentArr& idents, const std::string& fileName)
{
    // Opens the file only to read its PMT list; idents is appended to, not cleared.
    const TIniFile ini(fileName);
    return ReadPMTIdents(ini, idents);
}

// Maps a position in a kind's page list to an ident. For KindNone, positions 0..4 are NIT actual,
// NIT other, SDT actual, SDT other and PAT, and positions from 5 are the PMTs. The NIT and SDT
// kinds have two positions, PAT and CAT one each, and the PMT kind has the PMT list. A position
// outside its kind gives false.
bool GetPageIdent(int index, int pmtCount, const TTableIdentArr& pmtIdents, uint8_t kind, TTableIdent& ident)
{
    // Only PMT entries that are both counted and present in the array can be reached.
    const int pmts = std::min<int>(pmtCount, static_cast<int>(pmtIdents.size()));
    auto pmt = [&](int i) {
        if (i < 0 || i >= pmts) return false;
        ident = pmtIdents[static_cast<size_t>(i)];
        return true;
    };
    auto fixed = [&](int i) {
        ident = kFixedIdents[i];
        return true;
    };
    switch (kind) {
    case KindNone:
        if (index >= 0 && index < 5) return fixed(index);
        return pmt(index - 5);
    case KindNIT:
        return index >= 0 && index < 2 ? fixed(index) : false;
    case KindSDT:
        return index >= 0 && index < 2 ? fixed(2 + index) : false;
    case KindPAT:
        return index == 0 ? fixed(4) : false;
    case KindPMT:
        return pmt(index);
    case KindCAT:
        return index == 0 ? fixed(5) : false;
    default:
        return false;
    }
}

int CountPagePackets(const std::string& fileName, const TTableIdent& ident)
{
    const TIniFile ini(fileName);
    return CountPagePacketsIn(ini, ident);
}

// Loads exactly packetCount trailing keys; LoadPagesFromFile counts them itself instead.
void LoadPageFromFile(const TTableIdent& ident, int packetCount, TRPageInfoArr& pages, const std::string& fileName)
{
    const TIniFile ini(fileName);
    LoadPageFrom(ini, ident, packetCount, pages);
}

// Reads every page of the given kind from the file and appends it to pages in GetPageIdent order.
// The PMT list is read only for the kinds that use it, and idents with no packet keys are skipped.
void LoadPagesFromFile(const std::string& fileName, TRPageInfoArr& pages, uint8_t kind)
{
    if (fileName.empty()) return;
    const TIniFile ini(fileName);
    TTableIdentArr pmts;
    int pmtCount = 0;
    if (kind == KindNone || kind == KindPMT) pmtCount = ReadPMTIdents(ini, pmts);
    int total = 0;
    switch (kind) {
    // The five fixed idents without the CAT, plus every listed PMT.
    case KindNone: total = 5 + pmtCount; break;
    case KindNIT:
    case KindSDT: total = 2; break;
    case KindPAT:
    case KindCAT: total = 1; break;
    case KindPMT: total = pmtCount; break;
    default: total = 0; break;
    }
    for (int i = 0; i < total; ++i) {
        TTableIdent id;
        if (!GetPageIdent(i, pmtCount, pmts, kind, id)) continue;
        const int n = CountPagePacketsIn(ini, id);
        if (n > 0) LoadPageFrom(ini, id, n, pages);
    }
}

// ---------------------------------------------------------------------------------------------------
// Value-to-text lookups

namespace {

const char* const kReservedFuture = "Reserved For Future Use";
const char* const kUserDefined = "User Defined";

struct TRangeText {
    uint32_t First;
    uint32_t Last;
    const char* Text;
};

// Text of the first row whose range holds the value, or the fallback.
template <size_t N>
std::string LookupRange(const TRangeText (&rows)[N], uint32_t value, const char* fallback)
{
    for (const auto& r : rows)
        if (value >= r.First && value <= r.Last) return r.Text;
    return fallback;
}

// PID with its short and long table names; a PID that is not listed gives '?'.
struct TPIDNames {
    uint16_t PID;
    const char* Short;
    const char* Long;
};

const TPIDNames kPIDNames[] = {
    {0x0000, "PAT", "Program Association Table"},
    {0x0001, "CAT", "Conditional Access Table"},
    {0x0002, "TSD", "Transport Stream Description Table"},
    {0x0010, "NIT", "Network Information Table"},
    {0x0011, "SDT / BAT", "Service Description Table / Bouquet Association Table"},
    {0x0012, "EIT", "Event Information Table"},
    {0x0013, "RST", "Running Status Table"},
    {0x0014, "TDT / TOT", "Time and Date Table / Time Offset Table"},
    {0x0015, "NET SYNC", "Network Synchronization"},
    {0x0016, "RNT", "Resolution Provider Notification Table"},
    {0x001E, "DIT", "Discontinuity Information Table"},
    {0x001F, "SIT", "Service Information Table"},
    {0x1FFF, "NULL", "Null Packet"},
};

struct TTableIdNames {
    uint8_t First;
    uint8_t Last;
    const char* Short;
    const char* Long;
};

const TTableIdNames kTableIdNames[] = {
    {0x00, 0x00, "PAT Section", "Program Association Section"},
    {0x01, 0x01, "CAT Section", "Conditional Access Section"},
    {0x02, 0x02, "PMT Section", "Program Map Section"},
    {0x03, 0x03, "TSDT Section", "Transport Stream Description Section"},
    {0x04, 0x3F, "Reserved", "Reserved"},
    {0x40, 0x40, "NIT Section - Actual Network", "Network Information Section - Actual Network"},
    {0x41, 0x41, "NIT Section - Other Network", "Network Information Section - Other Network"},
    {0x42, 0x42, "SDT Section - Actual Transport Stream", "Service Description Section - Actual Transport Stream"},
    {0x43, 0x45, kReservedFuture, kReservedFuture},
    {0x46, 0x46, "SDT Section - Other Transport Stream", "Service Description Section - Other Transport Stream"},
    {0x47, 0x49, kReservedFuture, kReservedFuture},
    {0x4A, 0x4A, "BAT Section", "Bouquet Association Section"},
    {0x4B, 0x4D, kReservedFuture, kReservedFuture},
    {0x4E, 0x4E, "EIT Section - Actual Transport Stream Present/Following",
     "Event Information Section - Actual Transport Stream Present/Following"},
    {0x4F, 0x4F, "EIT Section - Other Transport Stream Present/Following",
     "Event Information Section - Other Transport Stream Present/Following"},
    {0x50, 0x5F, "EIT Section - Actual Transport Stream Schedule",
     "Event Information Section - Actual Transport Stream Schedule"},
    {0x60, 0x6F, "EIT Section - Other Transport Stream Schedule",
     "Event Information Section - Other Transport Stream Schedule"},
    {0x70, 0x70, "TDT Section", "Time Date Section"},
    {0x71, 0x71, "RST Section", "Running Status Section"},
    {0x72, 0x72, "ST Section", "Stuffing Section"},
    {0x73, 0x73, "TOT Section", "Time Offset Section"},
    {0x74, 0x78, kReservedFuture, kReservedFuture},
    {0x79, 0x79, "RNT Section", "Resolution Provider Notification Section"},
    {0x7A, 0x7D, kReservedFuture, kReservedFuture},
    {0x7E, 0x7E, "DIT Section", "Discontinuity Information Section"},
    {0x7F, 0x7F, "SIT Section", "Selection Information Section"},
    {0x80, 0xFE, kUserDefined, kUserDefined},
    {0xFF, 0xFF, "Reserved", "Reserved"},
};

const TTableIdNames* FindTableId(uint8_t tableId)
{
    for (const auto& r : kTableIdNames)
        if (tableId >= r.First && tableId <= r.Last) return &r;
    return nullptr; // not reached: the rows cover every byte value
}

// Descriptor names of tags 0x02..0x14 and 0x40..0x72 (index = tag - first tag of the block).
const char* const kDescNames0x02[] = {
    "Video Stream Descriptor",                // 0x02
    "Audio Stream Descriptor",                // 0x03
    "Hierarchy Descriptor",                   // 0x04
    "Registration Descriptor",                // 0x05
    "Data Stream Alignment Descriptor",       // 0x06
    "Target Background Grid Descriptor",      // 0x07
    "Video Window Descriptor",                // 0x08
    "CA Descriptor",                          // 0x09
    "ISO-639 Language Code Descriptor",       // 0x0A
    "System Clock Descriptor",                // 0x0B
    "Multiplex Buffer Utilization Descriptor", // 0x0C
    "Copyright Descriptor",                   // 0x0D
    "Maximum Bitrate Descriptor",             // 0x0E
    "Private Data Indicator Descriptor",      // 0x0F
    "Smoothing Buffer Descriptor",            // 0x10
    "System Target Decoder (STD) Descriptor", // 0x11
    "IBP Descriptor",                         // 0x12
    "Carousel Identifier Descriptor",         // 0x13
    "Association Tag Descriptor",             // 0x14
};

const char* const kDescNames0x40[] = {
    "Network Name Descriptor",                 // 0x40
    "Service List Descriptor",                 // 0x41
    "Stuffing Descriptor",                     // 0x42
    "Satellite Delivery System Descriptor",    // 0x43
    "Cable Delivery System Descriptor",        // 0x44
    "VBI Data Descriptor",                     // 0x45
    "VBI Teletext Descriptor",                 // 0x46
    "Bouquet Name Descriptor",                 // 0x47
    "Service Descriptor",                      // 0x48
    "Country Availibility Descriptor",         // 0x49
    "Linkage Descriptor",                      // 0x4A
    "NVOD Reference Descriptor",               // 0x4B
    "Time Shifted Service Descriptor",         // 0x4C
    "Short Event Descriptor",                  // 0x4D
    "Extended Event Descriptor",               // 0x4E
    "Time Shifted Event Descriptor",           // 0x4F
    "Component Descriptor",                    // 0x50
    "Mosaic Descriptor",                       // 0x51
    "Stream Identifier Descriptor",            // 0x52
    "CA Identifier Descriptor",                // 0x53
    "Content Descriptor",                      // 0x54
    "Parental Rating Descriptor",              // 0x55
    "Teletext Descriptor",                     // 0x56
    "Telephone Descriptor",                    // 0x57
    "Local Time Offset Descriptor",            // 0x58
    "Subtitling Descriptor",                   // 0x59
    "Terrestrial Delivery System Descriptor",  // 0x5A
    "Multilingual Network Name Descriptor",    // 0x5B
    "Multilingual Bouquet Name Descriptor",    // 0x5C
    "Multilingual Service Name Descriptor",    // 0x5D
    "Multilingual Component Descriptor",       // 0x5E
    "Private Data Specifier Descriptor",       // 0x5F
    "Service Move Descriptor",                 // 0x60
    "Short Smoothing BufferDescriptor",        // 0x61
    "Frequency List Descriptor",               // 0x62
    "Partial Transport Stream Descriptor",     // 0x63
    "Data Broadcast Descriptor",               // 0x64
    "CA System Descriptor",                    // 0x65
    "Data Broadcast ID Descriptor",            // 0x66
    "Transport Stream Descriptor",             // 0x67
    "DSNG Descriptor",                         // 0x68
    "PDC Descriptor",                          // 0x69
    "AC-3 Descriptor",                         // 0x6A
    "Ancillary Data Descriptor",               // 0x6B
    "Cell List Descriptor",                    // 0x6C
    "Cell Frequency Link Descriptor",          // 0x6D
    "Announcement Support Descriptor",         // 0x6E
    "Application Signalling Descriptor",       // 0x6F
    "Adaptation Field Data Descriptor",        // 0x70
    "Service Identifier Descriptor",           // 0x71
    "Service Availability Descriptor",         // 0x72
};

// Checks that each block has one name per tag, since DescriptorTagToName indexes the blocks by tag
// minus the block's first tag.
static_assert(sizeof(kDescNames0x02) / sizeof(kDescNames0x02[0]) == 0x14 - 0x02 + 1);
static_assert(sizeof(kDescNames0x40) / sizeof(kDescNames0x40[0]) == 0x72 - 0x40 + 1);

// Inclusive ranges keyed by original_network_id; a value with no row gives an empty string.
const TRangeText kOriginalNetworks[] = {
    {0x0000, 0x0000, "Reserved / Reserved / Reserved"},
    {0x0001, 0x0001, "Astra Satellite Network 19,2\u00B0E / Satellite / SES"},
    {0x0027, 0x0027, "Hispasat 30\u00B0W / Satellite / Hispasat FSS"},
    {0x0028, 0x0028, "Hispasat 30\u00B0W / Satellite / Hispasat DBS"},
    {0x0029, 0x0029, "Hispasat 30\u00B0W / Satellite / Hispasat America"},
    {0x0035, 0x0035, "Nethold Main Mux System / Local MPEG-2 network / Nethold IMS"},
    {0x0040, 0x0040, "- / - / HPT - Croatian Post And Telecommunications"},
    {0x0050, 0x0050, "- / - / HPT - Croatian Post And Telecommunications"},
    {0x0058, 0x0058, "Thiacom 1 & 2 colocated 78.5\u00B0E / Satellite / Shinawatra Satellite"},
    {0x0069, 0x0069, "Optus B3 156\u00B0E / Satellite / Optus Communications"},
    {0x0073, 0x0073, "PanAmSat 4 68.5\u00B0E / Satellite / Pan American Satellite System"},
    {0x0085, 0x0085, "- / Satellite / BetaTechnik"},
    {0x0090, 0x0090, "National Network / Terrestrial Broadcast / TDF"},
    {0x00A0, 0x00A0, "National Cable Network / Cable / News Datacom"},
    {0x00A1, 0x00A5, "News Satellite Network / Satellite / News Datacom"},
    {0x00B4, 0x00B4, "Telesat 107.3\u00B0W / Satellite / Telesat Canada"},
    {0x00B5, 0x00B5, "Telesat 111.1\u00B0W / Satellite / Telesat Canada"},
    {0x013E, 0x013E,
     "Eutelsat Satellite System 13\u00B0E / Satellite / European Telecommunications Satellite Organisation"},
};

// Rows are looked up by the full 32-bit private_data_specifier; a value with no row gives '?'.
const TRangeText kPrivateDataSpecifiers[] = {
    {0x00, 0x00, "Reserved"},
    {0x01, 0x01, "SES"},
    {0x02, 0x04, "BskyB"},
    {0x05, 0x05, "ARD, ZDF, ORF"},
    {0x06, 0x06, "Nokia Multimedia Network Terminals"},
    {0x07, 0x07, "AT Entertainment Ltd."},
    {0x08, 0x08, "TV Cabo Portugal"},
    {0x09, 0x0D, "Nagravision SA / Kudelski"},
    {0x0E, 0x0E, "Valvision SA"},
    {0x0F, 0x0F, "Quiero Television"},
    {0x10, 0x10, "La Television Par Satellite (TPS)"},
    {0x11, 0x11, "Echostar Communications"},
    {0x12, 0x12, "Telia AB"},
    {0x13, 0x13, "Viasat"},
    {0x14, 0x14, "Senda (Swedish Terrestrial TV)"},
    {0x15, 0x15, "MediaKabel"},
    {0x16, 0x16, "Casema"},
    {0x17, 0x17, "Humax Electronics Co. Ltd."},
    {0x18, 0x18, "@Sky"},
    {0x19, 0x19, "Singapore Digital Terrestrial Television"},
    {0x1A, 0x1A, "Telediffusion de France (TDF)"},
    {0x1B, 0x1B, "Intellibyte Inc."},
    {0x1C, 0x1C, "Digital Theater Systems Ltd."},
    {0x1D, 0x1D, "Finlux Ltd."},
    {0x1E, 0x1E, "Sagem SA"},
    {0x1F, 0x1F, "Beijing Compunicate Technology Inc."},
    {0x20, 0x23, "Lyonnaise Cable"},
    {0x24, 0x24, "Metronic"},
    {0x25, 0x25, "MTV Europe"},
    {0x26, 0x26, "Pansonic"},
    {0x27, 0x27, "Mentor Data System Inc."},
    {0x28, 0x28, "EACEM"},
    {0x29, 0x29, "NorDig"},
    {0x2A, 0x2A, "Intelsis Sistemas Inteligentes S.A."},
    {0x2B, 0x2B, "DTV Haber Ve Gorsel Yayincilik"},
    {0x2D, 0x2D, "Alpha Digital Synthesis S.A."},
    {0x2E, 0x2E, "THOMSON"},
    {0x2F, 0x2F, "Conax A.S."},
    {0x30, 0x30, "Telenor"},
    {0x31, 0x31, "TeleDenmark"},
    {0x32, 0x32, "AUSTAR Communications"},
    {0x33, 0x34, "InOutTV SA"},
    {0x35, 0x35, "Europe Online Networks S.A."},
    {0x36, 0x36, "Groupe CANAL+"},
    {0x37, 0x37, "DTT - New Zealand Digital Terrestrial Television"},
    {0x38, 0x38, "OTE"},
    {0x39, 0x39, "Telewizja Polsat"},
    {0x3A, 0x3A, "arena Sport Rechte und Marketing GmbH"},
    {0x3B, 0x3B, "Wyplay SAS"},
    {0xA0, 0xA0, "Sentech"},
    {0xA1, 0xA1, "TechniSat Digital GmbH"},
    {0xA2, 0xA2, "LogiWays"},
    {0xBE, 0xBE, "BetaTechnik"},
    {0xC0, 0xC0, "NDS France"},
    {0xD0, 0xD0, "Dolby Laboratories Inc."},
    {0xE0, 0xE0, "ExpressVu Inc."},
    {0xF0, 0xF0, "France Telecom, CNES and DGA (STENTOR)"},
    {0x0100, 0x0100, "OpenTV"},
    {0x013F, 0x013F, "Eutelsat S.A."},
    {0x0150, 0x0150, "Loewe Opta GmbH"},
    {0x055F, 0x055F, "Eutelsat S.A."},
    {0x0600, 0x0601, "UPC"},
    {0x0ACE, 0x0ACE, "Ortikon Interactive Oy"},
    {0x1000, 0x1000, "La Television Par Satellite (TPS)"},
    {0x22C1, 0x22C1, "DTT - Slovenia Digital Terrestrial Television"},
    {0x22D4, 0x22D4, "Spanish Broadcasting Regulator"},
    {0x22F1, 0x22F1, "Swedish Broadcasting Regulator"},
    {0x233A, 0x233A, "Independent Television Commission"},
    {0x3200, 0x320F, "Australian Terrestrial Television Networks"},
    {0x6000, 0x6006, "News Datacom"},
    {0x00362275, 0x00362275, "Irdeto"},
    {0x004E544C, 0x004E544C, "NTL"},
    {0x00532D41, 0x00532D41, "Scientific Atlanta"},
    {0x00600000, 0x00600000, "Rhone Vision Cable"},
    {0x44414E59, 0x44414E59, "News Datacom (IL)"},
    {0x46524549, 0x46524549, "News Datacom (IL)"},
    {0x46534154, 0x46534154, "BBC"},
    {0x46536174, 0x46536174, "BBC"},
    {0x46545600, 0x46545620, "FreeTV"},
    {0x4A4F4A4F, 0x4A4F4A4F, "Kabel Deutschland"},
    {0x4F545600, 0x4F5456FF, "OpenTV"},
    {0x50484900, 0x504849FF, "Philips DVS"},
    {0x53415053, 0x53415053, "Scientific Atlanta"},
    {0x5347444E, 0x5347444E, "StarGuide Digital Networks"},
    {0x53475255, 0x53475255, "GkWare e.K."},
    {0x56444700, 0x56444700, "Via Digital"},
    {0x564F564F, 0x564F564F, "TechnoTrend AG"},
    {0xBBBBBBBB, 0xBBBBBBBB, "Bertelsmann Broadband Group"},
    {0xECCA0001, 0xECCA0001, "ECCA (European Cable Communications Association)"},
    {0xFCFCFCFC, 0xFCFCFCFC, "France Telecom"},
};

// Rows cover blocks of CA system ids; a value outside every block gives an empty string.
const TRangeText kCASystems[] = {
    {0x0000, 0x0000, "Reserved"},
    {0x0001, 0x00FF, "Standardized Systems"},
    {0x0100, 0x01FF, "Canal Plus"},
    {0x0200, 0x02FF, "CCETT"},
    {0x0300, 0x03FF, "MSG Media Services GmbH"},
    {0x0400, 0x04FF, "Eurodec"},
    {0x0500, 0x05FF, "France Telecom"},
    {0x0600, 0x06FF, "Irdeto"},
    {0x0700, 0x07FF, "Jerrold/GI/Motorola"},
    {0x0800, 0x08FF, "Matra Communication"},
    {0x0900, 0x09FF, "News Datacom"},
    {0x0A00, 0x0AFF, "Nokia"},
    {0x0B00, 0x0BFF, "Norwegian Telecom"},
    {0x0C00, 0x0CFF, "NTL"},
    {0x0D00, 0x0DFF, "Philips"},
    {0x0E00, 0x0EFF, "Scientific Atlanta"},
    {0x0F00, 0x0FFF, "Sony"},
    {0x1000, 0x10FF, "Tandberg Television"},
    {0x1100, 0x11FF, "Thomson"},
    {0x1200, 0x12FF, "TV/Com"},
    {0x1300, 0x13FF, "HPT - Croatian Post and Telecommunications"},
    {0x1400, 0x14FF, "HRT - Croatian Radio and Television"},
    {0x1500, 0x15FF, "IBM"},
    {0x1600, 0x16FF, "Nera"},
    {0x1700, 0x17FF, "Beta Technik"},
    {0x1800, 0x18FF, "Kudelski SA"},
    {0x1900, 0x19FF, "Titan Information Systems"},
    {0x2000, 0x20FF, "Telefonica Servicios Audiovisuales"},
    {0x2100, 0x21FF, "STENTOR (France Telecom, CNES, DGA)"},
    {0x2200, 0x22FF, "Tadiran Scopus"},
    {0x2300, 0x23FF, "BARCO AS"},
    {0x2400, 0x24FF, "StarGuide Digital networks"},
    {0x2500, 0x25FF, "Mentor Data Systems Inc."},
    {0x2600, 0x26FF, "European Broadcasting Union"},
    {0x4700, 0x47FF, "General Instrument"},
    {0x4800, 0x48FF, "Telemann"},
    {0x4900, 0x49FF, "Digital TV Industry Alliance of China"},
    {0x4A00, 0x4A0F, "Tsinghua TongFang"},
    {0x4A10, 0x4A1F, "Easycas"},
};

// bouquet_id ranges; a value with no row gives an empty string.
const TRangeText kBouquets[] = {
    {0x0000, 0x0000, "Reserved / Reserved"},
    {0x1000, 0x101F, "BSkyB n\u00B0 / British Sky Broadcasting"},
    {0x4000, 0x4000, "HPT / HPT"},
    {0x4010, 0x4010, "HRT / HRT"},
    {0x5000, 0x501F, "Betatechnik n\u00B0 / Betatechnik"},
    {0x6000, 0x60BF, "NDC n\u00B0 / News Datacom"},
};

// service_type rows; codes not listed and outside 0x80..0xFE give the reserved text.
const TRangeText kServiceTypes[] = {
    {0x01, 0x01, "Digital Television Service"},
    {0x02, 0x02, "Digital Radio Sound Service"},
    {0x03, 0x03, "Teletext Service"},
    {0x04, 0x04, "NVOD Reference Service"},
    {0x05, 0x05, "NVOD Time-Shifted Service"},
    {0x06, 0x06, "Mosaic Service"},
    {0x0A, 0x0A, "Advanced Codec Digital Radio Sound Service"},
    {0x0B, 0x0B, "Advanced Codec Mosaic Service"},
    {0x0C, 0x0C, "Data Broadcast Service"},
    {0x0D, 0x0D, "Reserved For Common Interface Usage"},
    {0x0E, 0x0E, "RCS Map"},
    {0x0F, 0x0F, "RCS FLS"},
    {0x10, 0x10, "DVB MHP Service"},
    {0x11, 0x11, "MPEG-2 HD Digital Television Service"},
    {0x16, 0x16, "Advanced Codec SD Digital Television Service"},
    {0x17, 0x17, "Advanced Codec SD NVOD Time-Shifted Service"},
    {0x18, 0x18, "Advanced Codec SD NVOD Reference Service"},
    {0x19, 0x19, "Advanced Codec HD Digital Television Service"},
    {0x1A, 0x1A, "Advanced Codec HD NVOD Time-Shifted Service"},
    {0x1B, 0x1B, "Advanced Codec HD NVOD Reference Service"},
    {0x80, 0xFE, kUserDefined},
};

// The rows cover every stream_type byte from 0x00 to 0xFF, so the '?' fallback of StreamTypeToText
// is never reached.
const TRangeText kStreamTypes[] = {
    {0x00, 0x00, "ISO Reserved"},
    {0x01, 0x01, "ISO 11172 Video (MPEG 1)"},
    {0x02, 0x02, "ISO 13818-2 Video (MPEG 2)"},
    {0x03, 0x03, "ISO 11172 Audio (MPEG 1)"},
    {0x04, 0x04, "ISO 13818-3 Audio (MPEG 2)"},
    {0x05, 0x05, "ISO 13818-1 Private Sections"},
    {0x06, 0x06, "ISO 13818-1 PES Private Data"},
    {0x07, 0x07, "ISO 13522 MHEG"},
    {0x08, 0x08, "ISO 13818-1 Annex A DSM CC"},
    {0x09, 0x09, "ISO/IEC 13818-1/11172-1 Auxiliary"},
    {0x0A, 0x0A, "ISO/IEC 13818-6 Multiprotocol Encapsulation"},
    {0x0B, 0x0B, "ISO/IEC 13818-6 DSM-CC U-N Messages"},
    {0x0C, 0x0C, "ISO/IEC 13818-6 Stream Descriptors"},
    {0x0D, 0x0D, "ISO/IEC 13818-6 Sections"},
    {0x0E, 0x0E, "ISO/IEC 13818-1 Auxiliary"},
    {0x0F, 0x0F, "ISO/IEC 13818-7 Audio with ADTS transport sytax"},
    {0x10, 0x10, "ISO/IEC 14496-2 Visual"},
    {0x11, 0x11, "ISO/IEC 14496-3 Audio with LATM transport syntax"},
    {0x12, 0x12, "ISO/IEC 14496-1 SL-packetized stream or FlexMux stream carried in PES packets"},
    {0x13, 0x13, "ISO/IEC 14496-1 SL-packetized stream or FlexMux stream carried in ISO/IEC 14496 sections"},
    {0x14, 0x14, "ISO/IEC 13818-6 DSM-CC synchronized download protocol"},
    {0x15, 0x15, "Metadata carried in PES packets using the Metadata Access Unit Wrapper"},
    {0x16, 0x16, "Metadata carried in metadata_sections"},
    {0x17, 0x17, "Metadata carried in ISO/IEC 13818-6 (DSM-CC) Data Carousel"},
    {0x18, 0x18, "Metadata carried in ISO/IEC 13818-6 (DSM-CC) Object Carousel"},
    {0x19, 0x19,
     "Metadata carried in ISO/IEC 13818-6 Synchronized Download Protocol using the Metadata Access Unit Wrapper"},
    {0x1A, 0x1A, "IPMP stream"},
    {0x1B, 0x1B, "AVC video stream | ISO/IEC 14496-10 Video"},
    {0x1C, 0x7E, "ITU-T Rec. H.222.0 | ISO/IEC 13818-1 reserved"},
    {0x7F, 0x7F, "IPMP stream"},
    {0x80, 0xFF, "User Private"},
};

// Text for a 1-bit flag; any value other than 0 or 1 gives '?'.
std::string FlagText(uint32_t value, const char* zero, const char* one)
{
    if (value == 0) return zero;
    if (value == 1) return one;
    return "?";
}

// code holds three characters in its low 24 bits, the first one highest: 0x414243 gives the bytes
// 0x41, 0x42, 0x43 in that order. The bytes are read as Windows-1252 and returned as UTF-8. 0
// gives an empty string, and bits above 23 are ignored.
std::string ThreeLetterCode(uint32_t code)
{
    if (code == 0) return {};
    std::string bytes;
    bytes.push_back(static_cast<char>((code >> 16) & 0xFF));
    bytes.push_back(static_cast<char>((code >> 8) & 0xFF));
    bytes.push_back(static_cast<char>(code & 0xFF));
    return Cp1252ToUtf8(bytes);
}

} // namespace

// Linear search; a PID not in kPIDNames gives '?'.
std::string PIDToTableShortName(uint16_t pid)
{
    for (const auto& r : kPIDNames)
        if (r.PID == pid) return r.Short;
    return "?";
}

std::string PIDToTableName(uint16_t pid)
{
    for (const auto& r : kPIDNames)
        if (r.PID == pid) return r.Long;
    return "?";
}

std::string TableIdToSectionShortName(uint8_t tableId)
{
    const TTableIdNames* r = FindTableId(tableId);
    return r ? r->Short : "?";
}

std::string TableIdToSectionName(uint8_t tableId)
{
    const TTableIdNames* r = FindTableId(tableId);
    return r ? r->Long : "?";
}

// Tags 0x02..0x14 and 0x40..0x72 come from the name blocks, 0x79 has its own name, the other tags
// up to 0x7F are unknown or reserved, and 0xFF is forbidden. The private data specifier matters
// only for tags 0x80..0xFE: with 0x29, two of them get names, and all others read as user defined.
std::string DescriptorTagToName(uint8_t tag, uint32_t privateDataSpecifier)
{
    if (tag >= 0x02 && tag <= 0x14) return kDescNames0x02[tag - 0x02];
    if (tag >= 0x40 && tag <= 0x72) return kDescNames0x40[tag - 0x40];
    if (tag == 0x79) return "S2 Satellite Delivery System Descriptor";
    if (tag <= 0x3F) return "Unknown Descriptor"; // 0x00, 0x01, 0x15..0x3F
    if (tag <= 0x7F) return "Reserverd For Future Use"; // 0x73..0x78, 0x7A..0x7F
    if (tag == 0xFF) return "Forbidden";
    if (privateDataSpecifier == 0x29) {
        if (tag == 0x83) return "NorDig Logical Channel Descriptor V1";
        if (tag == 0x87) return "NorDig Logical Channel Descriptor V2";
    }
    return kUserDefined;
}

// A value with no row gives an empty string, not '?'.
std::string OriginalNetworkIdToText(uint16_t originalNetworkId)
{
    return LookupRange(kOriginalNetworks, originalNetworkId, "");
}

std::string PrivateDataSpecifierToText(uint32_t privateDataSpecifier)
{
    return LookupRange(kPrivateDataSpecifiers, privateDataSpecifier, "?");
}

std::string CASystemIdToText(uint16_t caSystemId)
{
    return LookupRange(kCASystems, caSystemId, "");
}

std::string BouquetIdToText(uint16_t bouquetId)
{
    return LookupRange(kBouquets, bouquetId, "");
}

std::string ServiceTypeToText(uint8_t serviceType)
{
    return LookupRange(kServiceTypes, serviceType, kReservedFuture);
}

std::string StreamTypeToText(uint8_t streamType)
{
    return LookupRange(kStreamTypes, streamType, "?");
}

// Sorts stream types into three kinds by a fixed list; any type not listed, reserved and
// user-private ones included, counts as Data.
std::string StreamTypeToKind(uint8_t streamType)
{
    switch (streamType) {
    case 0x01:
    case 0x02:
    case 0x10:
    case 0x1B:
        return "Video";
    case 0x03:
    case 0x04:
    case 0x11:
        return "Audio";
    default:
        return "Data";
    }
}

// Covers the 3-bit running_status; values above 7 give '?'.
std::string RunningStatusToText(uint32_t runningStatus)
{
    switch (runningStatus) {
    case 0: return "Undefined";
    case 1: return "Not Running";
    case 2: return "Starts in a few Seconds";
    case 3: return "Pausing";
    case 4: return "Running";
    case 5:
    case 6:
    case 7: return kReservedFuture;
    default: return "?";
    }
}

std::string CurrentNextToText(uint32_t currentNext)
{
    return FlagText(currentNext, "Sub-Table is not yet applicable", "Sub-Table is currently applicable");
}

std::string EITScheduleFlagToText(uint32_t flag)
{
    return FlagText(flag, "EIT schedule information not present", "EIT schedule information present");
}

std::string EITPresentFollowingFlagToText(uint32_t flag)
{
    return FlagText(flag, "EIT Present/Following information not present",
                    "EIT Present/Following information present");
}

std::string FreeCAModeToText(uint32_t freeCAMode)
{
    return FlagText(freeCAMode, "Not scrambled", "Controlled by CA System");
}

std::string LanguageCodeToText(uint32_t code)
{
    return ThreeLetterCode(code);
}

std::string CountryCodeToText(uint32_t code)
{
    return ThreeLetterCode(code);
}

// ---------------------------------------------------------------------------------------------------
// DVB text

int32_t GetCharTableCode(const std::string& text)
{
    // The selector is a first byte below 0x20. Returns -1 when the text is empty or starts with a
    // printable byte.
    if (text.empty()) return -1;
    const uint8_t first = static_cast<uint8_t>(text[0]);
    return first < 0x20 ? first : -1;
}

// Names only the selectors listed. 0x10, 0x15 and every other selector below 0x20 give an empty
// name, and so does text without a selector.
std::string CharTableName(const std::string& text)
{
    switch (GetCharTableCode(text)) {
    case 0x01: return "ISO 8859-5 - Latin/Cyrillic Alphabet";
    case 0x02: return "ISO 8859-6 - Latin/Arabic Alphabet";
    case 0x03: return "ISO 8859-7 - Latin/Greek Alphabet";
    case 0x04: return "ISO 8859-8 - Latin/Hebrew Alphabet";
    case 0x05: return "ISO 8859-9 - Latin Alphabet No. 5";
    case 0x06: return "ISO 8859-10 - Latin Alphabet No. 6";
    case 0x07: return "ISO 8859-11 - Latin/Thai Alphabet";
    case 0x09: return "ISO 8859-13 - Latin Alphabet No.7 (Baltic Rim)";
    case 0x0A: return "ISO 8859-14 - Latin Alphabet No.8 (Celtic)";
    case 0x0B: return "ISO 8859-15 - Latin Alphabet No.9";
    case 0x11: return "ISO 10646-1 - Basic Multilingual Plane";
    case 0x14: return "ISO 10646-1 Big5 - Traditional Chinese";
    default: return {};
    }
}

// Big-endian pair: the high byte comes first.
char16_t MakeUcs2Char(uint8_t high, uint8_t low)
{
    return static_cast<char16_t>((high << 8) | low);
}

// Maps one ISO 8859-5 byte to UTF-16. Bytes up to 0xA0 and the soft hyphen 0xAD stay unchanged,
// and 0xF0 and 0xFD are the two non-Cyrillic signs. The rest shift up by 0x360, so 0xB0 becomes
// U+0410.
char16_t Iso8859_5ToWideChar(uint8_t b)
{
    if (b <= 0xA0 || b == 0xAD) return b;
    if (b == 0xF0) return u'\u2116';
    if (b == 0xFD) return u'\u00A7';
    return static_cast<char16_t>(b + 0x360);
}

// ISO 8859-9 matches Latin-1, whose bytes equal their code points, except at the six bytes listed
// here.
char16_t Iso8859_9ToWideChar(uint8_t b)
{
    switch (b) {
    case 0xD0: return u'\u011E';
    case 0xDD: return u'\u0130';
    case 0xDE: return u'\u015E';
    case 0xF0: return u'\u011F';
    case 0xFD: return u'\u0131';
    case 0xFE: return u'\u015F';
    default: return b;
    }
}

std::u16string Iso8859_5ToWide(const std::string& text)
{
    std::u16string w;
    w.reserve(text.size());
    for (char c : text) w.push_back(Iso8859_5ToWideChar(static_cast<uint8_t>(c)));
    return w;
}

std::u16string Iso8859_9ToWide(const std::string& text)
{
    std::u16string w;
    w.reserve(text.size());
    for (char c : text) w.push_back(Iso8859_9ToWideChar(static_cast<uint8_t>(c)));
    return w;
}

// Reads UTF-16 code units as big-endian byte pairs; odd-length text gives an empty result.
std::u16string Ucs2BEToWide(const std::string& text)
{
    std::u16string w;
    if (text.size() % 2 != 0) return w;
    w.reserve(text.size() / 2);
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        w.push_back(MakeUcs2Char(static_cast<uint8_t>(text[i]), static_cast<uint8_t>(text[i + 1])));
    return w;
}

namespace {

// The iconv name of the ISO 8859 part that a one-byte selector names; null for any other selector.
const char* Iso8859Charset(uint8_t selector)
{
    switch (selector) {
    case 0x01: return "ISO-8859-5";
    case 0x02: return "ISO-8859-6";
    case 0x03: return "ISO-8859-7";
    case 0x04: return "ISO-8859-8";
    case 0x05: return "ISO-8859-9";
    case 0x06: return "ISO-8859-10";
    case 0x07: return "ISO-8859-11";
    case 0x09: return "ISO-8859-13";
    case 0x0A: return "ISO-8859-14";
    case 0x0B: return "ISO-8859-15";
    default: return nullptr;
    }
}

} // namespace

// Decodes a DVB string by its first byte. 0x20 and above means no selector; 0x11 and 0x14 mean
// two-byte big-endian text; 0x15 means UTF-8; the ISO 8859 selectors go through CharsetToUtf8.
// Empty text gives false and an empty result. Every other input gives true, and a failed or
// missing charset conversion falls back to Windows-1252 for the text after the selector.
bool DvbTextToWide(const std::string& text, std::u16string& wide)
{
    wide.clear();
    if (text.empty()) return false;
    const uint8_t first = static_cast<uint8_t>(text[0]);
    if (first >= 0x20) {
        // No selector: the whole text with the system code page.
        wide = Utf8ToUtf16(Cp1252ToUtf8(text));
        return true;
    }
    // The selector is never part of the text; 0x10 carries the table in the two bytes after it.
    const std::string rest = text.substr(first == 0x10 ? std::min<size_t>(3, text.size()) : 1);
    switch (first) {
    case 0x11:
    // Odd-length text after 0x11 or 0x14 gives an empty string, still with true.
    case 0x14: wide = Ucs2BEToWide(rest); return true;
    case 0x15: wide = Utf8ToUtf16(rest); return true; // an invalid sequence gives U+FFFD
    default: break;
    }
    std::string utf8;
    if (const char* charset = Iso8859Charset(first); charset && CharsetToUtf8(charset, rest, utf8)) {
        wide = Utf8ToUtf16(utf8);
        return true;
    }
    // A selector without a decoding of its own: the rest with the system code page.
    wide = Utf8ToUtf16(Cp1252ToUtf8(rest));
    return true;
}
