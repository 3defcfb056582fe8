#pragma once
// A small transport stream of our own for the input page: PAT with programmes 1-3 (and the NIT on
// programme 0), SDT actual and other, NIT actual and other, PMT 1 (video 0x101, audio 0x102 shared with
// programme 2, CA system 0x0B00 with ECM 0x1F0), PMT 2, PMT 3 with a CA system (0x0D00, ECM 0x1F2) that
// the CAT does not know, CAT with EMM 0x1F1 for 0x0B00, and PID 0x1FF0 that nothing references. Also
// the sample of such a stream as the device would send it.
#include "DVB_Utils.h"
#include "EmulatorStreamer.h"
#include "SampleClass.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace inputfx {

using Bytes = std::vector<uint8_t>;

inline Bytes Desc(uint8_t tag, const Bytes& payload)
{
    Bytes d{tag, static_cast<uint8_t>(payload.size())};
    d.insert(d.end(), payload.begin(), payload.end());
    return d;
}

inline Bytes CADesc(uint16_t system, uint16_t pid)
{
    return Desc(0x09, {uint8_t(system >> 8), uint8_t(system), uint8_t(0xE0 | (pid >> 8)), uint8_t(pid)});
}

inline Bytes ServiceDesc(uint8_t type, const std::string& provider, const std::string& name)
{
    Bytes p{type, uint8_t(provider.size())};
    p.insert(p.end(), provider.begin(), provider.end());
    p.push_back(uint8_t(name.size()));
    p.insert(p.end(), name.begin(), name.end());
    return Desc(0x48, p);
}

// A long section (syntax 1) with CRC: pointer field not included.
inline Bytes Section(uint8_t tableId, uint16_t ext, const Bytes& body)
{
    const size_t len = body.size() + 5 + 4;
    Bytes s{tableId, uint8_t(0xB0 | (len >> 8)), uint8_t(len), uint8_t(ext >> 8), uint8_t(ext), 0xC1, 0x00, 0x00};
    s.insert(s.end(), body.begin(), body.end());
    const uint32_t crc = Crc32Mpeg2(s, static_cast<int>(s.size()) - 1, 0xFFFFFFFF);
    for (int i = 3; i >= 0; --i) s.push_back(uint8_t(crc >> (8 * i)));
    return s;
}

inline void Append(Bytes& a, const Bytes& b) { a.insert(a.end(), b.begin(), b.end()); }

struct Stream {
    std::map<uint16_t, uint8_t> Counters;
    std::string Data;

    // One section into packets of its PID (pointer field 0, stuffing 0xFF).
    void AddSection(uint16_t pid, const Bytes& section)
    {
        Bytes payload{0x00};
        Append(payload, section);
        size_t pos = 0;
        bool first = true;
        while (pos < payload.size()) {
            std::string p(188, '\xFF');
            p[0] = 0x47;
            p[1] = char((first ? 0x40 : 0x00) | (pid >> 8));
            p[2] = char(pid & 0xFF);
            p[3] = char(0x10 | (Counters[pid]++ & 0x0F));
            const size_t n = std::min<size_t>(184, payload.size() - pos);
            for (size_t i = 0; i < n; ++i) p[4 + i] = char(payload[pos + i]);
            pos += n;
            first = false;
            Data += p;
        }
    }
    void AddPayload(uint16_t pid, int count)
    {
        for (int k = 0; k < count; ++k) {
            std::string p(188, '\x55');
            p[0] = 0x47;
            p[1] = char(pid >> 8);
            p[2] = char(pid & 0xFF);
            p[3] = char(0x10 | (Counters[pid]++ & 0x0F));
            Data += p;
        }
    }
};

struct TFixtureOptions {
    bool WithNIT = true;
    bool WithPAT = true;
    bool WithSDT = true;
    bool WithCAT = true;
};

// The fixture's tables; repeated `rounds` times with payload packets between them.
inline std::string BuildFixtureTS(int rounds = 40, TFixtureOptions o = {})
{
    Bytes pat;
    for (auto [prog, pid] : {std::pair<uint16_t, uint16_t>{0, 0x10}, {1, 0x100}, {2, 0x200}, {3, 0x300}})
        Append(pat, {uint8_t(prog >> 8), uint8_t(prog), uint8_t(0xE0 | (pid >> 8)), uint8_t(pid)});
    const Bytes patSec = Section(0x00, 0x0001, pat);

    auto pmt = [](uint16_t pcr, const Bytes& progInfo, const std::vector<std::pair<uint8_t, uint16_t>>& streams,
                  const Bytes& esInfo0) {
        Bytes b{uint8_t(0xE0 | (pcr >> 8)), uint8_t(pcr), uint8_t(0xF0 | (progInfo.size() >> 8)),
                uint8_t(progInfo.size())};
        Append(b, progInfo);
        bool first = true;
        for (auto [type, pid] : streams) {
            const Bytes& info = first ? esInfo0 : Bytes{};
            Append(b, {type, uint8_t(0xE0 | (pid >> 8)), uint8_t(pid), uint8_t(0xF0 | (info.size() >> 8)),
                       uint8_t(info.size())});
            Append(b, info);
            first = false;
        }
        return b;
    };
    const Bytes pmt1 = Section(0x02, 1, pmt(0x101, CADesc(0x0B00, 0x1F0), {{0x02, 0x101}, {0x04, 0x102}}, {}));
    const Bytes pmt2 = Section(0x02, 2, pmt(0x201, {}, {{0x02, 0x201}, {0x04, 0x102}}, {}));
    const Bytes pmt3 = Section(0x02, 3, pmt(0x301, {}, {{0x02, 0x301}}, CADesc(0x0D00, 0x1F2)));
    const Bytes cat = Section(0x01, 0xFFFF, CADesc(0x0B00, 0x1F1));

    auto sdt = [](uint8_t tid, uint16_t ts, const std::vector<std::tuple<uint16_t, uint8_t, std::string>>& services) {
        Bytes b{0x00, 0x01, 0xFF};
        for (const auto& [id, type, name] : services) {
            const Bytes d = ServiceDesc(type, "Fixture", name);
            Append(b, {uint8_t(id >> 8), uint8_t(id), 0xFC, uint8_t(0x80 | (d.size() >> 8)), uint8_t(d.size())});
            Append(b, d);
        }
        return Section(tid, ts, b);
    };
    const Bytes sdtA = sdt(0x42, 1, {{1, 1, "Eins"}, {2, 1, "Zwei"}, {3, 2, "Drei"}});
    const Bytes sdtO = sdt(0x46, 2, {{7, 1, "Fremd"}});
    auto nit = [](uint8_t tid, uint16_t net) {
        const Bytes name = Desc(0x40, {'N', 'e', 't', 'z'});
        Bytes b{uint8_t(0xF0 | (name.size() >> 8)), uint8_t(name.size())};
        Append(b, name);
        Append(b, {0xF0, 0x06, 0x00, 0x01, 0x00, 0x01, 0xF0, 0x00});
        return Section(tid, net, b);
    };
    const Bytes nitA = nit(0x40, 1), nitO = nit(0x41, 2);

    Stream s;
    for (int r = 0; r < rounds; ++r) {
        if (o.WithPAT) s.AddSection(0x0000, patSec);
        if (o.WithCAT) s.AddSection(0x0001, cat);
        if (o.WithNIT) {
            s.AddSection(0x0010, nitA);
            s.AddSection(0x0010, nitO);
        }
        if (o.WithSDT) {
            s.AddSection(0x0011, sdtA);
            s.AddSection(0x0011, sdtO);
        }
        s.AddSection(0x0100, pmt1);
        s.AddSection(0x0200, pmt2);
        s.AddSection(0x0300, pmt3);
        s.AddPayload(0x0101, 20);
        s.AddPayload(0x0102, 4);
        s.AddPayload(0x0201, 12);
        s.AddPayload(0x0301, 8);
        s.AddPayload(0x01F0, 1);
        s.AddPayload(0x01F1, 1);
        s.AddPayload(0x01F2, 1);
        s.AddPayload(0x1FF0, 2);
    }
    return s.Data;
}

// The sample the device would send of `ts` at `rate` bit/s: `datagrams` capture datagrams, analysed.
inline void MakeSample(TTSSample& sample, const std::string& ts, int datagrams, double rate = 20e6)
{
    EmulatorStreamer streamer;
    streamer.SetRate(rate);
    TBuffer buffers;
    buffers.Reserve(datagrams);
    for (int i = 0; i < datagrams; ++i) buffers.Add(streamer.DatagramOf(ts, i));
    sample.ClearData(2);
    sample.SetData(std::move(buffers));
    sample.Analyse(false);
}

} // namespace inputfx
