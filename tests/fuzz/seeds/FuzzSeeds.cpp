// qz-fuzz-seeds TARGET DIR: writes the first corpus of a fuzz target, made from our own fixtures (the
// table fixture stream, as packets, 204-byte packets and capture datagrams), in the input layout the
// target reads where it has one of its own; any other target gets the plain fixture files.
#include "CaptureDatagrams.h"
#include "PsiFixtureStream.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string g_dir;
int g_written = 0;

void Seed(const std::string& name, const std::string& bytes)
{
    std::ofstream f(g_dir + "/" + name, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (f) ++g_written;
}

// Packets of the fixture cycle that carry the PID.
std::string PacketsOf(const std::string& ts, uint16_t pid)
{
    std::string out;
    for (size_t o = 0; o + 188 <= ts.size(); o += 188)
        if (((static_cast<uint8_t>(ts[o + 1]) & 0x1F) << 8 | static_cast<uint8_t>(ts[o + 2])) == pid)
            out.append(ts, o, 188);
    return out;
}

// Little-endian 32-bit integer, counted string and 10-byte extended float (finite, not negative) of the
// configuration blocks.
std::string I32(int32_t v)
{
    std::string r;
    for (int i = 0; i < 4; ++i) r += static_cast<char>(static_cast<uint32_t>(v) >> (8 * i));
    return r;
}
std::string Str(const std::string& s) { return I32(static_cast<int32_t>(s.size())) + s; }
std::string Ext(double v)
{
    std::string r(10, '\0');
    if (v == 0) return r;
    int e = 0;
    const double m = std::frexp(v, &e); // v = m x 2^e, 0.5 <= m < 1
    const uint64_t mantissa = static_cast<uint64_t>(std::ldexp(m, 64));
    const uint16_t exponent = static_cast<uint16_t>(e - 1 + 16383);
    for (int i = 0; i < 8; ++i) r[static_cast<size_t>(i)] = static_cast<char>(mantissa >> (8 * i));
    r[8] = static_cast<char>(exponent & 0xFF);
    r[9] = static_cast<char>(exponent >> 8);
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: qz-fuzz-seeds TARGET DIR\n");
        return 2;
    }
    const std::string target = argv[1];
    g_dir = argv[2];

    const std::string psi = qztest::MakePsiFixtureCycle(0, 8);
    const std::string psi204 = qztest::MakePsiFixtureCycle(1, 8, 204);
    qztest::TCaptureOptions o;
    o.StampStep = 20000;
    const std::string tss = qztest::JoinDatagrams(qztest::CutIntoCaptureDatagrams(psi + psi, o));
    const std::string tss204 = qztest::JoinDatagrams(qztest::CutIntoCaptureDatagrams(psi204 + psi204, o));
    Seed("psi.ts", psi);
    Seed("psi204.ts", psi204);
    Seed("sample.tss", tss);

    struct TKind {
        uint16_t PID;
        uint8_t TID;
    };
    if (target == "fuzz_sample") {
        // Mode byte, then records of a 16-bit length (top bit: a device datagram) and the bytes.
        for (const std::string* s : {&tss, &tss204}) {
            std::string in(1, '\0');
            for (size_t d = 0; d + 1460 <= s->size(); d += 1460) {
                const uint16_t word = 0x8000 | 1460;
                in += static_cast<char>(word & 0xFF);
                in += static_cast<char>(word >> 8);
                in.append(*s, d, 1460);
            }
            Seed(s == &tss ? "datagrams" : "datagrams204", in);
            in[0] = static_cast<char>(0x80);
            Seed(s == &tss ? "datagrams-nopid" : "datagrams204-nopid", in);
        }
    } else if (target == "fuzz_table_pages") {
        // PID choice, extension (any or given), table id, no forced sync; then packets.
        const struct {
            uint8_t PidIndex;
            uint16_t Ext;
            uint8_t TID;
            uint16_t PID;
        } wanted[] = {{0, 0xFFFF, 0x00, 0x0000}, {1, 0xFFFF, 0x01, 0x0001}, {2, 0xFFFF, 0x40, 0x0010},
                      {3, 0xFFFF, 0x42, 0x0011}, {3, 0xFFFF, 0x46, 0x0011}, {4, 0x0101, 0x02, 0x0100}};
        int k = 0;
        for (const auto& w : wanted) {
            std::string in;
            in += static_cast<char>(w.PidIndex);
            in += static_cast<char>(w.Ext == 0xFFFF ? 1 : 0);
            in += static_cast<char>(w.Ext >> 8);
            in += static_cast<char>(w.Ext & 0xFF);
            in += static_cast<char>(w.TID);
            in += '\0';
            in += psi;
            Seed("pages-" + std::to_string(k++), in);
        }
    } else if (target == "fuzz_tables") {
        // Mode byte (low bits: the table kind), then that kind's packets.
        const TKind kinds[] = {{0x0000, 0x00}, {0x0001, 0x01}, {0x0010, 0x40}, {0x0010, 0x41},
                               {0x0011, 0x42}, {0x0011, 0x46}, {0x0100, 0x02}, {0x0200, 0x02}};
        for (int k = 0; k < 8; ++k) Seed("kind-" + std::to_string(k), std::string(1, static_cast<char>(k)) + PacketsOf(psi, kinds[k].PID));
    } else if (target == "fuzz_nid_file") {
        // Magic, version 0, one channel list, one cable entry with one service (empty texts).
        const std::string list = I32(1) + Str("Nord") + I32(0x444555);
        const std::string service = Str("DVB-S") + I32(0) + I32(1) + Str("") + I32(0) + Str("") + I32(0) +
                                    std::string("\x10\x00", 2) + Str("") + std::string("\x10\x00\x01\x01", 4) +
                                    I32(5) + I32(1);
        const std::string entry = Str("10.1.1.1") + I32(0) + std::string("\x01\x00\x85\x00", 4) + Ext(346) +
                                  std::string("\x02\x03", 2) + Ext(6.875) + std::string("\x03", 1);
        Seed("empty", Str("QZMX") + std::string(1, '\0') + I32(0) + I32(0));
        Seed("one", Str("QZMX") + std::string(1, '\0') + I32(1) + list + I32(1) + entry + I32(1) + service);
    } else if (target == "fuzz_dvbs_page") {
        // Mode byte (bit 0 dual, bit 1 channel 2, bit 2 answers), then a page block or the answers.
        for (int dual = 0; dual < 2; ++dual) {
            std::string block = Str("00123458") + Ext(1200) + I32(27500) + Str("3 / 4") + Ext(2e-7) + I32(62);
            if (dual) block += Ext(38.25);
            block += Ext(12) + I32(1) + I32(0x30);
            Seed(dual ? "block-dual" : "block", std::string(1, static_cast<char>(dual)) + block);
            std::string answers(1, static_cast<char>(4 | dual | (dual << 1)));
            const std::vector<std::string> values{"SW 1.00 ", "HW 2.00 ", std::string("\x00\x01\xE2\x40", 4),
                                                  std::string("\x04\xB0\x00\x00", 4), std::string("\x6B\x6C", 2),
                                                  std::string("\x00\x01", 2), std::string("\x34\x56\xBF\x95", 4),
                                                  "\x3E"};
            for (const std::string& a : values) answers += static_cast<char>(a.size()) + a;
            if (dual) answers += std::string("\x04\x42\x19\x00\x00", 5);
            answers += std::string("\x01\x0C\x01\x30", 4);
            answers += '\x30';
            Seed(dual ? "answers-dual" : "answers", answers);
        }
    } else if (target == "fuzz_qam_page") {
        // Mode byte (bit 0 answers, bit 1 channel 2), then a page block or the answers.
        for (int second = 0; second < 2; ++second) {
            std::string block = Str("0102000a") + Str("00123456") + Ext(second ? 2 : 948) + Ext(0) + I32(1) +
                                I32(6900) + I32(2) + I32(1) + I32(1) + I32(1) + I32(1) + I32(1) + I32(-1) + I32(1) +
                                I32(0x30) + std::string(1, '\0');
            Seed(second ? "block-2" : "block", std::string(1, static_cast<char>(second << 1)) + block);
            std::string answers(1, static_cast<char>(1 | (second << 1)));
            const std::vector<std::string> values{"1.0203", "2.0000", std::string("\x01\x02\x00\x0A", 4),
                                                  std::string("\x00\x01\xE2\x40", 4),
                                                  second ? std::string("\x00\x06", 2) : std::string("\x07\x68", 2),
                                                  std::string(1, '\0'), "\x01", "\x1A\xF4", "\x02", "\x01", "\x01",
                                                  "\x07", "\x30"};
            for (const std::string& a : values) answers += static_cast<char>(a.size()) + a;
            answers += '\x30';
            Seed(second ? "answers-2" : "answers", answers);
        }
    } else if (target == "fuzz_asi_page") {
        // Mode byte (bit 0 dual, bit 1 channel 2, bit 2 answers), then a page block or the answers.
        for (int dual = 0; dual < 2; ++dual) {
            std::string block = std::string(1, '\xD2') + I32(0) + I32(5000000) + I32(0x30);
            if (!dual) block += std::string(1, '\x01') + I32(1);
            Seed(dual ? "block-dual" : "block", std::string(1, static_cast<char>(dual)) + block);
            std::string answers(1, static_cast<char>(4 | dual | (dual << 1)));
            for (const std::string& a : {std::string("1.0203"), std::string("2.0000"),
                                         std::string("\xF2\x41\x4C\x4B\x40\x00\x00\x00", 8), std::string("\x31")})
                answers += static_cast<char>(a.size()) + a;
            answers += '\x30';
            Seed(dual ? "answers-dual" : "answers", answers);
        }
    } else if (target == "fuzz_encoder_page") {
        // Mode byte (bit 0 answers, bit 1 SDI, bits 2-3 the registers asked for), then a page block or the
        // answers (a length byte, its low two bits counting, and the bytes).
        std::string block = Str("00123457") + I32(0x30);
        for (int32_t v : {2, 0, 0, 3, 3, 1, 3, 0, 2, 0, 0, 3}) block += I32(v);
        block += Str("NAVO Tidemark") + Str("MPEG-AV Slot #1");
        Seed("block", std::string(1, '\0') + block);
        std::string sdi = block;
        for (int32_t v : {3, 7, 0, 2, 3, 2, 3}) sdi += I32(v);
        Seed("block-sdi", std::string(1, '\2') + sdi);
        std::string answers(3, '\0');
        answers += std::string("\x01\x30", 2);
        for (int v : {0, 3, 3, 1, 3, 0, 2, 0, 0, 3, 0, 3}) answers += std::string(1, '\x01') + static_cast<char>(v);
        Seed("answers", std::string(1, static_cast<char>(1 | 4 | 8 | 16)) + answers);
        for (int v : {3, 7, 0, 0x83, 0x84, 0x40, 0x01}) answers += std::string(1, '\x01') + static_cast<char>(v);
        Seed("answers-sdi", std::string(1, '\3') + answers);
    }
    std::printf("%s: %d seeds\n", target.c_str(), g_written);
    return 0;
}
