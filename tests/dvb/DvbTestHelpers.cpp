/*
 * Test helpers that build MPEG transport stream packets and PSI sections by hand and take them
 * apart again. MakeSection builds section bytes, with bodies made by Desc and Cat. PackSections or
 * SeparateSections then split those sections into 188-byte packets. CollectPages turns packet
 * lists back into page records through the DVB_Utils accessors, and ReadTsPackets loads packet
 * lists from capture files.
 */
#include "DvbTestHelpers.h"

#include "DVB_Utils.h"

#include <fstream>
#include <iterator>

namespace dvbtest {

std::string MakePacket(uint16_t pid, bool pusi, uint8_t cc, const TDynByteArray& payload, int pointer, int afLength)
{
    // Any byte not written below stays 0xFF stuffing, and the payload is cut off at 188 bytes.
    std::string p(188, static_cast<char>(0xFF));
    p[0] = 0x47;
    p[1] = static_cast<char>((pusi ? 0x40 : 0) | ((pid >> 8) & 0x1F));
    p[2] = static_cast<char>(pid & 0xFF);
    size_t pos = 4;
    // A non-negative afLength sets adaptation_field_control to both (0x30), then writes the length
    // byte and that many zero bytes before the payload. Otherwise the packet is payload-only
    // (0x10).
    if (afLength >= 0) {
        p[3] = static_cast<char>(0x30 | (cc & 0x0F));
        p[4] = static_cast<char>(afLength);
        pos = 5;
        for (int i = 0; i < afLength && pos < 188; ++i) p[pos++] = 0x00;
    } else {
        p[3] = static_cast<char>(0x10 | (cc & 0x0F));
    }
    if (pusi && pos < 188) p[pos++] = static_cast<char>(pointer);
    for (size_t i = 0; i < payload.size() && pos < 188; ++i) p[pos++] = static_cast<char>(payload[i]);
    return p;
}

TDynByteArray MakeSection(uint8_t tableId, uint16_t ext, uint8_t version, uint8_t sectionNo, uint8_t lastSectionNo,
                          const TDynByteArray& body, uint32_t crcXor)
{
    // section_length counts the five header bytes after it, the body and the four CRC bytes, so a
    // 10-byte body gives 19.
    const size_t sl = 5 + body.size() + 4;
    TDynByteArray s;
    s.push_back(tableId);
    s.push_back(static_cast<uint8_t>(0xB0 | ((sl >> 8) & 0x0F)));
    s.push_back(static_cast<uint8_t>(sl & 0xFF));
    s.push_back(static_cast<uint8_t>(ext >> 8));
    s.push_back(static_cast<uint8_t>(ext));
    // 0xC0 sets the reserved bits, the version fills bits 1 to 5, and the low bit sets
    // current_next_indicator.
    s.push_back(static_cast<uint8_t>(0xC0 | ((version & 0x1F) << 1) | 1));
    s.push_back(sectionNo);
    s.push_back(lastSectionNo);
    s.insert(s.end(), body.begin(), body.end());
    // A nonzero crcXor flips bits of the stored CRC, so the section carries a CRC different from
    // the computed one.
    const uint32_t crc = Crc32Mpeg2Bytewise(s.data(), static_cast<int>(s.size()) - 1, 0xFFFFFFFFu) ^ crcXor;
    s.push_back(static_cast<uint8_t>(crc >> 24));
    s.push_back(static_cast<uint8_t>(crc >> 16));
    s.push_back(static_cast<uint8_t>(crc >> 8));
    s.push_back(static_cast<uint8_t>(crc));
    return s;
}

std::vector<std::string> PackSections(uint16_t pid, const std::vector<TDynByteArray>& sections, uint8_t cc)
{
    // Payload stream: for each packet, mark where sections start.
    std::vector<std::string> out;
    // The sections are laid end to end, and starts keeps each one's offset in that stream.
    TDynByteArray stream;
    std::vector<size_t> starts;
    for (const auto& s : sections) {
        starts.push_back(stream.size());
        stream.insert(stream.end(), s.begin(), s.end());
    }
    size_t pos = 0;
    size_t nextStart = 0;
    while (pos < stream.size()) {
        // The counter is raised before each packet, so the first packet carries cc+1, wrapping
        // modulo 16.
        cc = static_cast<uint8_t>((cc + 1) & 0x0F);
        // Does a section start within the next 183 bytes (room for the pointer_field)?
        while (nextStart < starts.size() && starts[nextStart] < pos) ++nextStart;
        // PUSI is set only when the next start falls inside the 183 payload bytes left after a
        // pointer_field.
        const bool pusi = nextStart < starts.size() && starts[nextStart] - pos < 183;
        std::string p(188, static_cast<char>(0xFF));
        p[0] = 0x47;
        p[1] = static_cast<char>((pusi ? 0x40 : 0) | ((pid >> 8) & 0x1F));
        p[2] = static_cast<char>(pid & 0xFF);
        p[3] = static_cast<char>(0x10 | cc);
        size_t w = 4;
        // The pointer_field holds the distance from pos to that start, for example 0 when a
        // section begins the packet.
        if (pusi) p[w++] = static_cast<char>(starts[nextStart] - pos);
        while (w < 188 && pos < stream.size()) p[w++] = static_cast<char>(stream[pos++]);
        out.push_back(p);
    }
    return out;
}

std::vector<std::string> SeparateSections(uint16_t pid, const std::vector<TDynByteArray>& sections, uint8_t cc)
{
    std::vector<std::string> out;
    for (const auto& s : sections) {
        // Packing each section alone makes it start a new packet at pointer 0, with its last
        // packet padded.
        const auto part = PackSections(pid, {s}, cc);
        out.insert(out.end(), part.begin(), part.end());
        // The counter moves on by the packets used, so cc=14 with three packets (15, 0, 1) gives
        // 1, and the next section starts at 2.
        cc = static_cast<uint8_t>((cc + part.size()) & 0x0F);
    }
    return out;
}

TDynByteArray Desc(uint8_t tag, const TDynByteArray& payload)
{
    // The length byte keeps only the low 8 bits of payload.size().
    TDynByteArray d{tag, static_cast<uint8_t>(payload.size())};
    d.insert(d.end(), payload.begin(), payload.end());
    return d;
}

TDynByteArray Cat(std::initializer_list<TDynByteArray> parts)
{
    TDynByteArray out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::vector<std::string> ReadTsPackets(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<std::string> out;
    // Trailing bytes short of a full packet are dropped, and no sync byte is checked.
    for (size_t i = 0; i + 188 <= all.size(); i += 188) out.push_back(all.substr(i, 188));
    return out;
}

void CollectPages(const std::vector<std::string>& packets, uint16_t pid, uint8_t tableId, uint16_t ext,
                  TRPageInfoArr& pages)
{
    // Only pages added by this call, from index first onward, are pruned at the end.
    const size_t first = pages.size();
    size_t i = 0;
    while (i < packets.size()) {
        const std::string& p = packets[i++];
        if (!IsSectionOf(p, pid, tableId, ext)) continue;
        const int cc = GetContinuityCounter(p);
        const int sn = GetSectionNumber(p, ext);
        const int lsn = GetLastSectionNumber(p, ext);
        const uint16_t x = GetSectionExtension(p, ext);
        const int n = GetSectionPacketCount(p, ext);
        if (sn < 0 || lsn < 0 || n < 1) continue;
        int index = -1;
        if (!FindPage(pages, pid, tableId, x, index)) {
            index = AddPage({pid, tableId, x}, pages);
            // A new page expects lsn+1 sections.
            pages[static_cast<size_t>(index)]->SetSectionCount(lsn + 1);
        }
        TRPageInfo& page = *pages[static_cast<size_t>(index)];
        // Repeats of a section already stored are skipped.
        if (page.IsSectionPresent(sn)) continue;
        const size_t before = page.Packets.size();
        page.Packets.push_back(p);
        int added = 1;
        // Continuation packets need the sync byte, the same PID and counter (cc+added) mod 16, and
        // others are passed over; for example cc=15 with n=3 expects counters 0 then 1.
        while (added < n && i < packets.size()) {
            const std::string& q = packets[i++];
            const uint16_t qpid = static_cast<uint16_t>(((static_cast<uint8_t>(q[1]) & 0x1F) << 8) | static_cast<uint8_t>(q[2]));
            if (static_cast<uint8_t>(q[0]) == 0x47 && qpid == pid && GetContinuityCounter(q) == (cc + added) % 16) {
                page.Packets.push_back(q);
                ++added;
            }
        }
        if (added != n) page.Packets.resize(before); // a later repetition may bring it whole
        page.SetSectionPresent(sn, added == n);
    }
    // Walking down from the end keeps the lower indices still to be checked unaffected by
    // deletions.
    for (size_t k = pages.size(); k-- > first;)
        if (!pages[k]->AllSectionsPresent()) DeletePage(pages, static_cast<int>(k));
}

TDynByteArray SectionOf(const TBasicSection& section)
{
    TDynByteArray b;
    // Returns empty when GetData fails or yields nothing, and otherwise drops the first byte it
    // returned.
    if (!section.GetData(b) || b.empty()) return {};
    return TDynByteArray(b.begin() + 1, b.end());
}

} // namespace dvbtest
