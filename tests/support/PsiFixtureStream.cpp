/*
 * Builds one cycle of a synthetic transport stream as a list of 188-byte packets (PAT, PMTs, CAT,
 * SDT sections, NIT, then filler) and stamps per-PID continuity counters into a copy for each
 * requested cycle. CyclePackets assembles the table bodies, Section wraps each body with header
 * and CRC, and AddSection splits it into packets. MakePsiFixtureCycle keeps each filler count's
 * packet list, together with its packets per PID, in a static map, so cycle k starts each PID's
 * counter at k times that count, modulo 16.
 */
#include "PsiFixtureStream.h"

#include <map>
#include <utility>
#include <vector>

namespace qztest {

namespace {

using TBytes = std::string;

// MSB-first with an all-ones start and no final inversion; Section appends the result big-endian.
uint32_t Crc32(const TBytes& s)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : s) {
        crc ^= static_cast<uint32_t>(c) << 24;
        for (int k = 0; k < 8; ++k) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

void Put16(TBytes& s, unsigned v)
{
    s += static_cast<char>((v >> 8) & 0xFF);
    s += static_cast<char>(v & 0xFF);
}

TBytes Section(uint8_t tid, uint16_t ext, uint8_t sn, uint8_t lsn, const TBytes& body)
{
    TBytes s;
    // The length counts everything after the length field: 5 header bytes, the body and the 4-byte
    // CRC. The PAT body of 12 bytes gives 21, and a 24-byte section.
    const size_t len = 5 + body.size() + 4;
    s += static_cast<char>(tid);
    Put16(s, 0xB000 | static_cast<unsigned>(len));
    Put16(s, ext);
    s += static_cast<char>(0xC1 | (3 << 1)); // version 3, current
    s += static_cast<char>(sn);
    s += static_cast<char>(lsn);
    s += body;
    const uint32_t crc = Crc32(s);
    for (int k = 3; k >= 0; --k) s += static_cast<char>((crc >> (8 * k)) & 0xFF);
    return s;
}

TBytes Descriptor(uint8_t tag, const TBytes& payload)
{
    // The size is stored in a single byte; the NIT name payload is 193 bytes.
    return TBytes(1, static_cast<char>(tag)) + static_cast<char>(payload.size()) + payload;
}

TBytes WithLength12(const TBytes& loop)
{
    // The top four bits are set and the length takes the low 12 bits.
    TBytes s;
    Put16(s, 0xF000 | static_cast<unsigned>(loop.size()));
    return s + loop;
}

TBytes ServiceEntry(uint16_t sid, const std::string& name)
{
    // After a leading byte, the provider name and the service name each follow their own length
    // byte.
    const TBytes desc = Descriptor(0x48, TBytes("\x01", 1) + static_cast<char>(7) + "QZ Test" +
                                             static_cast<char>(name.size()) + name);
    TBytes s;
    Put16(s, sid);
    s += static_cast<char>(0xFD); // EIT present/following
    Put16(s, 0x8000 | static_cast<unsigned>(desc.size())); // running
    return s + desc;
}

struct TPacket {
    uint16_t PID;
    TBytes Bytes; // 188 bytes; byte 3 holds the counter of cycle 0
};

// The section from its own packets (pointer_field 0), the rest of the last one stuffed.
void AddSection(std::vector<TPacket>& out, uint16_t pid, const TBytes& section)
{
    // The first packet sets 0x40 in byte 1 and a zero pointer byte, so it carries 183 section
    // bytes and later ones 184. The 239-byte NIT section thus fills 183 plus 56 bytes, leaving the
    // rest of the second packet 0xFF.
    size_t pos = 0;
    bool first = true;
    while (pos < section.size()) {
        TBytes p(188, static_cast<char>(0xFF));
        p[0] = 0x47;
        p[1] = static_cast<char>((first ? 0x40 : 0) | ((pid >> 8) & 0x1F));
        p[2] = static_cast<char>(pid & 0xFF);
        p[3] = 0x10;
        size_t w = 4;
        if (first) p[w++] = 0;
        while (w < 188 && pos < section.size()) p[w++] = section[pos++];
        out.push_back({pid, std::move(p)});
        first = false;
    }
}

void AddPayload(std::vector<TPacket>& out, uint16_t pid, uint8_t fill)
{
    TBytes p(188, static_cast<char>(fill));
    p[0] = 0x47;
    p[1] = static_cast<char>((pid >> 8) & 0x1F);
    p[2] = static_cast<char>(pid & 0xFF);
    p[3] = 0x10;
    out.push_back({pid, std::move(p)});
}

std::vector<TPacket> CyclePackets(int fillerPackets)
{
    std::vector<TPacket> out;
    TBytes pat;
    Put16(pat, 0);
    // An entry numbered 0 points at PID 0x0010, where the NIT is placed below.
    Put16(pat, 0xE010);
    for (const auto& pr : PsiFixtureProgrammes) {
        Put16(pat, pr.Number);
        Put16(pat, 0xE000 | pr.PmtPID);
    }
    AddSection(out, 0x0000, Section(0x00, PsiFixtureTSID, 0, 0, pat));

    for (const auto& pr : PsiFixtureProgrammes) {
        TBytes pmt;
        // The PCR PID is the video PID; an empty info loop follows, then each stream as type byte,
        // PID and an empty info loop, except that the audio stream carries one descriptor.
        Put16(pmt, 0xE000 | pr.VideoPID);
        pmt += WithLength12({});
        pmt += static_cast<char>(0x02);
        Put16(pmt, 0xE000 | pr.VideoPID);
        pmt += WithLength12({});
        pmt += static_cast<char>(0x04);
        Put16(pmt, 0xE000 | pr.AudioPID);
        pmt += WithLength12(Descriptor(0x0A, TBytes("deu\0", 4)));
        AddSection(out, pr.PmtPID, Section(0x02, pr.Number, 0, 0, pmt));
    }

    TBytes ca;
    Put16(ca, 0x0B00);
    Put16(ca, 0xFFF0);
    AddSection(out, 0x0001, Section(0x01, 0xFFFF, 0, 0, Descriptor(0x09, ca)));

    // The two sections, numbered 0 and 1 with last section number 1, each hold one programme's
    // service.
    for (int sn = 0; sn < 2; ++sn) {
        TBytes sdt;
        Put16(sdt, PsiFixtureNetworkID);
        sdt += static_cast<char>(0xFF);
        sdt += ServiceEntry(PsiFixtureProgrammes[sn].Number, sn == 0 ? "Erstes Programm" : "Zweites Programm");
        AddSection(out, 0x0011, Section(0x42, PsiFixtureTSID, static_cast<uint8_t>(sn), 1, sdt));
    }
    TBytes other;
    Put16(other, PsiFixtureNetworkID);
    other += static_cast<char>(0xFF);
    other += ServiceEntry(0x0201, "Nachbar");
    AddSection(out, 0x0011, Section(0x46, PsiFixtureOtherTSID, 0, 0, other));

    // A network name long enough that the NIT section spans two packets.
    TBytes nit = WithLength12(Descriptor(0x40, "QZ Pruefnetz " + TBytes(180, 'x')));
    TBytes loop;
    for (uint16_t ts : {PsiFixtureTSID, PsiFixtureOtherTSID}) {
        Put16(loop, ts);
        Put16(loop, PsiFixtureNetworkID);
        TBytes list;
        for (const auto& pr : PsiFixtureProgrammes) {
            Put16(list, pr.Number);
            list += static_cast<char>(0x01);
        }
        loop += WithLength12(Descriptor(0x41, list));
    }
    nit += WithLength12(loop);
    AddSection(out, 0x0010, Section(0x40, PsiFixtureNetworkID, 0, 0, nit));

    // Packets alternate between the two programmes; in each run of 20, r gives 14 video, 4 audio
    // and 2 null-PID packets. The fill byte is k modulo 256.
    for (int k = 0; k < fillerPackets; ++k) {
        const auto& pr = PsiFixtureProgrammes[k % 2];
        const int r = (k / 2) % 10;
        const uint16_t pid = r < 7 ? pr.VideoPID : (r < 9 ? pr.AudioPID : 0x1FFF);
        AddPayload(out, pid, static_cast<uint8_t>(k));
    }
    return out;
}

} // namespace

std::string MakePsiFixtureCycle(int cycle, int fillerPackets, size_t packetSize)
{
    static std::map<int, std::pair<std::vector<TPacket>, std::map<uint16_t, int>>> cache;
    auto it = cache.find(fillerPackets);
    if (it == cache.end()) {
        auto packets = CyclePackets(fillerPackets);
        std::map<uint16_t, int> perPID;
        for (const auto& p : packets) ++perPID[p.PID];
        it = cache.emplace(fillerPackets, std::make_pair(std::move(packets), std::move(perPID))).first;
    }
    const auto& [packets, perPID] = it->second;
    std::map<uint16_t, int> cc;
    // For example, PID 0x0011 has three packets per cycle (two SDT sections and one other-stream
    // SDT), so cycle 2 starts it at 6.
    for (const auto& [pid, n] : perPID) cc[pid] = static_cast<int>((static_cast<int64_t>(cycle) * n) & 0x0F);
    std::string out;
    out.reserve(packets.size() * packetSize);
    for (const auto& p : packets) {
        std::string bytes = p.Bytes;
        // Each packet of a PID takes the next counter, so the last counter of cycle k minus 1
        // leads straight into cycle k.
        bytes[3] = static_cast<char>(0x10 | (cc[p.PID]++ & 0x0F));
        // Only sizes above 188 change the packets.
        if (packetSize > 188) bytes.append(packetSize - 188, '\0');
        out += bytes;
    }
    return out;
}

std::string MakePsiFixtureStream(int cycles, int fillerPackets, size_t packetSize)
{
    std::string out;
    for (int c = 0; c < cycles; ++c) out += MakePsiFixtureCycle(c, fillerPackets, packetSize);
    return out;
}

} // namespace qztest
