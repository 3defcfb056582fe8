#include "DVB_Utils.h"

#include "IniFile.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>

using namespace DVB_Const;

namespace {

inline uint8_t At(const std::string& p, int i) { return static_cast<uint8_t>(p[static_cast<size_t>(i)]); }
inline bool IsPacket(const std::string& p) { return p.size() == static_cast<size_t>(TSPacketSize); }

} // namespace

// ---------------------------------------------------------------------------------------------------
// Packet header

bool IsPUSI(const std::string& packet, uint16_t pid)
{
    if (!IsPacket(packet) || At(packet, 0) != SyncByte || (At(packet, 1) & 0x40) == 0) return false;
    const uint16_t own = static_cast<uint16_t>(((At(packet, 1) & 0x1F) << 8) | At(packet, 2));
    return pid == AnyValue || pid == own;
}

int GetAdaptationFieldSize(const std::string& packet)
{
    if (!IsPacket(packet)) return -1;
    const int afc = (At(packet, 3) >> 4) & 3;
    return (afc == 2 || afc == 3) ? At(packet, 4) + 1 : 0;
}

int GetPointerField(const std::string& packet)
{
    if (!IsPacket(packet)) return -1;
    const int afc = (At(packet, 3) >> 4) & 3;
    if (!IsPUSI(packet, AnyValue) || !(afc == 1 || afc == 3)) return 0;
    const int pos = 4 + GetAdaptationFieldSize(packet);
    // An adaptation field that fills the packet leaves no pointer_field.
    return pos < TSPacketSize ? At(packet, pos) : 0;
}

int GetPayloadSkip(const std::string& packet)
{
    const int a = GetAdaptationFieldSize(packet);
    const int p = GetPointerField(packet);
    if (a < 0 || p < 0) return -1;
    return a + p;
}

int GetContinuityCounter(const std::string& packet)
{
    if (!IsPacket(packet)) return 255;
    return At(packet, 3) & 0x0F;
}

// ---------------------------------------------------------------------------------------------------
// Section header

int GetSectionStartIdx(const std::string& packet, uint16_t ext)
{
    if (!IsPUSI(packet, AnyValue)) return -1;
    const int s = GetPayloadSkip(packet);
    if (s < 0 || s + 1 > 183) return -1;
    const uint8_t t = At(packet, s + 5);
    const int x = s + 6;
    if (ext == AnyValue) return x;
    // Only PMT sections can be searched by extension.
    if (t != TID_PMT) return -1;
    int p = x;
    for (int guard = 0; guard < TSPacketSize; ++guard) {
        if (p + 4 > TSPacketSize) return -1;
        if (At(packet, p - 1) != TID_PMT) return -1;
        const uint16_t e = static_cast<uint16_t>((At(packet, p + 2) << 8) | At(packet, p + 3));
        if (e == ext) return p;
        p += (((At(packet, p) << 8) | At(packet, p + 1)) & 0x0FFF) + 3;
    }
    return -1;
}

bool IsSectionOf(const std::string& packet, uint16_t pid, uint8_t tableId, uint16_t ext)
{
    if (!IsPUSI(packet, pid)) return false;
    const int x = GetSectionStartIdx(packet, ext);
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
    if (x <= 0 || x + need > TSPacketSize) return -1;
    return x;
}

} // namespace

int GetSectionNumber(const std::string& packet, uint16_t ext)
{
    const int x = StartWithRoom(packet, ext, 6);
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
    const int l = ((At(packet, x) << 8) | At(packet, x + 1)) & 0x0FFF;
    return l > MaxSectionLength ? -1 : l;
}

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
    if (x < 0) return 0xFFFF;
    return static_cast<uint16_t>((At(packet, x + 2) << 8) | At(packet, x + 3));
}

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

uint16_t GetSDTTransportStreamId(const std::string& packet)
{
    return GetTableExtension(KindSDT, packet, AnyValue);
}

// ---------------------------------------------------------------------------------------------------
// CRC-32 (polynomial 0x04C11DB7, most significant bit first, no reflection, no final XOR)

namespace {

struct TCrcTables {
    std::array<std::array<uint32_t, 256>, 8> T{};
    TCrcTables()
    {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i << 24;
            for (int b = 0; b < 8; ++b) c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : (c << 1);
            T[0][i] = c;
        }
        for (int k = 1; k < 8; ++k)
            for (uint32_t i = 0; i < 256; ++i) T[k][i] = (T[k - 1][i] << 8) ^ T[0][T[k - 1][i] >> 24];
    }
};

const TCrcTables& CrcTables()
{
    static const TCrcTables tables;
    return tables;
}

} // namespace

uint32_t Crc32Mpeg2Bytewise(const uint8_t* bytes, int high, uint32_t start)
{
    const auto& t = CrcTables().T[0];
    uint32_t crc = start;
    for (int i = 0; i <= high; ++i) crc = (crc << 8) ^ t[((crc >> 24) ^ bytes[i]) & 0xFF];
    return crc;
}

uint32_t Crc32Mpeg2(const uint8_t* bytes, int high, uint32_t start)
{
    if (high < 0 || bytes == nullptr) return start;
    const auto& t = CrcTables().T;
    uint32_t crc = start;
    size_t n = static_cast<size_t>(high) + 1;
    const uint8_t* p = bytes;
    // Eight bytes per round.
    while (n >= 8) {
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
    if (table == nullptr || bytes.empty() || list == nullptr) return cc;
    const size_t n = bytes.size();
    const size_t count = (n + TSPayloadSize - 1) / TSPayloadSize;
    for (size_t j = 0; j < count; ++j) {
        std::string p(TSPacketSize, static_cast<char>(0xFF));
        p[0] = static_cast<char>(SyncByte);
        const uint16_t w = static_cast<uint16_t>((j == 0 ? 0x4000 : 0) | ((table->Header.TransportPriority & 1) << 13) |
                                                 (table->PID & 0x1FFF));
        p[1] = static_cast<char>(w >> 8);
        p[2] = static_cast<char>(w & 0xFF);
        cc = cc >= 15 ? 0 : static_cast<uint8_t>(cc + 1);
        p[3] = static_cast<char>(((table->Header.ScramblingControl & 3) << 6) | 0x10 | cc);
        const size_t from = j * TSPayloadSize;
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
    if (source == nullptr) return false;
    TDynByteArray bytes;
    if (!source->GetData(bytes) || bytes.empty()) return false;
    return CreateDescriptor(ctx, target, bytes) >= 0;
}

bool HasDuplicatePID(const TSITable* family)
{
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
// Raw table-page file

namespace {

const char* const kStampSection = "STAMP";
const char* const kStampKey = "Type";
const char* const kStampValue = "B";
const char* const kPmtSection = "PMT_PIDS";
const char* const kCountKey = "Count";
constexpr int kMaxPagePackets = 256;

// Index 5, the CAT, is read for the CAT family only (the families of all kinds read indexes 0 to 4).
const TTableIdent kFixedIdents[6] = {
    {PID_NIT, TID_NIT_Actual, 0xFFFF}, {PID_NIT, TID_NIT_Other, 0xFFFF}, {PID_SDT, TID_SDT_Actual, 0xFFFF},
    {PID_SDT, TID_SDT_Other, 0xFFFF},  {PID_PAT, TID_PAT, 0xFFFF},        {PID_CAT, TID_CAT, 0xFFFF},
};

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

int ReadPMTIdents(const TIniFile& ini, TTableIdentArr& idents)
{
    const int count = ini.ReadInteger(kPmtSection, kCountKey, 0);
    // Each entry needs a line of its own; a count far beyond the lines present is damage.
    const int limit = static_cast<int>(ini.ReadSection(kPmtSection).size());
    const int n = count < 0 ? 0 : (count > limit ? limit : count);
    for (int k = 1; k <= n; ++k) {
        TTableIdent id{0, 0, 0};
        const std::string entry = ini.ReadString(kPmtSection, std::to_string(k), "");
        if (!entry.empty()) {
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

int CountPagePacketsIn(const TIniFile& ini, const TTableIdent& ident)
{
    return static_cast<int>(ini.ReadSection(PageSectionName(ident)).size());
}

void LoadPageFrom(const TIniFile& ini, const TTableIdent& ident, int n, TRPageInfoArr& pages)
{
    if (ini.ReadString(kStampSection, kStampKey, "") != kStampValue) return;
    if (n <= 0) return;
    if (n > kMaxPagePackets) n = kMaxPagePackets;
    const std::string section = PageSectionName(ident);
    const bool merged = ident.TableId == TID_SDT_Other;
    TRPageInfo* page = nullptr;
    if (!merged) page = pages[static_cast<size_t>(AddPage(ident, pages))].get();
    uint16_t lastExt = 0xFFFF;
    bool seen = false;
    for (int key = kMaxPagePackets - n; key < kMaxPagePackets; ++key) {
        std::string packet;
        HexLineToBytes(ini.ReadString(section, Hex(static_cast<unsigned>(key), 2), ""), packet);
        const uint16_t tsid = GetSDTTransportStreamId(packet);
        const bool starts = tsid != 0xFFFF;
        if (merged) {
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

void RenumberContinuityCounters(std::vector<std::string>& packets)
{
    for (size_t k = 0; k < packets.size(); ++k) {
        std::string& p = packets[k];
        if (p.size() < 4) continue;
        p[3] = static_cast<char>((static_cast<uint8_t>(p[3]) & 0xF0) | (k % 16));
    }
}

std::string PageExtKeyName(const TTableIdent& ident)
{
    if (ident.PID == PID_PAT || ident.PID == PID_SDT) return "TSID";
    if (ident.PID == PID_NIT) return "NID";
    if (ident.TableId == TID_PMT) return "PNR";
    return "?";
}

std::string PageSectionName(const TTableIdent& ident)
{
    std::string name = "RPAGES PID " + Hex(ident.PID, 4) + " - TID " + Hex(ident.TableId, 2);
    if (ident.TableId == TID_PMT) name += " - " + PageExtKeyName(ident) + " " + Hex(ident.Ext, 4);
    return name;
}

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
    if (fileName.empty()) return false;
    if (deleteFirst) {
        std::error_code ec;
        std::filesystem::remove(fileName, ec);
    }
    if (packets.empty()) return true;
    // The file has two-digit keys only: a longer page is refused whole.
    if (packets.size() > static_cast<size_t>(kMaxPagePackets)) return false;
    TIniFile ini(fileName);
    ini.SetAutoFlush(false);
    ini.WriteString(kStampSection, kStampKey, kStampValue);
    if (ident.TableId == TID_PMT) {
        const int count = ini.ReadInteger(kPmtSection, kCountKey, 0) + 1;
        ini.WriteInteger(kPmtSection, kCountKey, count);
        ini.WriteString(kPmtSection, std::to_string(count), Hex(ident.PID, 4) + "_" + Hex(ident.Ext, 4));
    }
    const std::string section = PageSectionName(ident);
    const int n = static_cast<int>(packets.size());
    for (int i = 0; i < n; ++i)
        ini.WriteString(section, Hex(static_cast<unsigned>(kMaxPagePackets - n + i), 2),
                        BytesToHexLine(packets[static_cast<size_t>(i)]));
    return ini.UpdateFile() && ini.LastWriteOk();
}

int ReadPMTIdentsFromFile(TTableIdentArr& idents, const std::string& fileName)
{
    const TIniFile ini(fileName);
    return ReadPMTIdents(ini, idents);
}

bool GetPageIdent(int index, int pmtCount, const TTableIdentArr& pmtIdents, uint8_t kind, TTableIdent& ident)
{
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

void LoadPageFromFile(const TTableIdent& ident, int packetCount, TRPageInfoArr& pages, const std::string& fileName)
{
    const TIniFile ini(fileName);
    LoadPageFrom(ini, ident, packetCount, pages);
}

void LoadPagesFromFile(const std::string& fileName, TRPageInfoArr& pages, uint8_t kind)
{
    if (fileName.empty()) return;
    const TIniFile ini(fileName);
    TTableIdentArr pmts;
    int pmtCount = 0;
    if (kind == KindNone || kind == KindPMT) pmtCount = ReadPMTIdents(ini, pmts);
    int total = 0;
    switch (kind) {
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
