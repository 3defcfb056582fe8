/*
 * Builds fixed-size capture datagrams from transport-stream bytes and cuts whole streams into
 * numbered runs of them. CutIntoCaptureDatagrams walks the stream in 1428-byte steps and gives
 * each chunk, with a running counter and stamp, to MakeCaptureDatagram, which writes payload,
 * stamp, counter and trailer at fixed offsets over a zeroed buffer. StampStepForRate, MakeTsPacket
 * and JoinDatagrams supply step values, input packets and the sample-file layout.
 */
#include "CaptureDatagrams.h"

#include <cmath>

namespace qztest {

namespace {
constexpr size_t kDatagramSize = 1460;
constexpr size_t kTSBytes = 1428;
constexpr size_t kStampOffset = 1429;
constexpr size_t kCounterOffset = 1435;
constexpr size_t kTrailerOffset = 1454;
} // namespace

std::string MakeCaptureDatagram(std::string_view tsBytes, uint8_t counter, uint32_t timeStamp)
{
    std::string d(kDatagramSize, '\0');
    const size_t n = tsBytes.size() < kTSBytes ? tsBytes.size() : kTSBytes;
    d.replace(0, n, tsBytes.substr(0, n));
    // Only the unused payload tail becomes 0xFF; every trailer byte not written below stays zero.
    for (size_t i = n; i < kTSBytes; ++i) d[i] = static_cast<char>(0xFF);
    // Little-endian: stamp 7500 (0x1D4C) puts 0x4C at 1429, 0x1D at 1430 and zeros at 1431 and
    // 1432.
    for (size_t k = 0; k < 4; ++k) d[kStampOffset + k] = static_cast<char>((timeStamp >> (8 * k)) & 0xFF);
    d[kCounterOffset] = static_cast<char>(counter);
    d.replace(kTrailerOffset, 6, "VO-Ved");
    return d;
}

std::vector<std::string> CutIntoCaptureDatagrams(std::string_view ts, const TCaptureOptions& options)
{
    std::vector<std::string> out;
    uint8_t counter = options.FirstCounter;
    uint32_t stamp = options.FirstTimeStamp;
    for (size_t pos = 0; pos < ts.size(); pos += kTSBytes) {
        const std::string_view chunk = ts.substr(pos, kTSBytes);
        // With 3000 bytes the chunks are 1428, 1428 and 144, so the result holds two datagrams, or
        // three when KeepPartialTail is set.
        if (chunk.size() < kTSBytes && !options.KeepPartialTail) break;
        out.push_back(MakeCaptureDatagram(chunk, counter, stamp));
        // The counter wraps from 255 to 0.
        counter = static_cast<uint8_t>(counter + 1);
        stamp += options.StampStep; // wraps at 2^32
    }
    return out;
}

uint32_t StampStepForRate(double bitsPerSecond)
{
    // 1428 x 8 bits take 11424 / rate seconds; one raw unit is 40 ns.
    return static_cast<uint32_t>(std::llround(kTSBytes * 8.0 / bitsPerSecond / 40e-9));
}

std::string MakeTsPacket(uint16_t pid, uint8_t cc, uint8_t fill, size_t size)
{
    std::string p(size, static_cast<char>(fill));
    p[0] = 0x47;
    p[1] = static_cast<char>((pid >> 8) & 0x1F);
    p[2] = static_cast<char>(pid & 0xFF);
    p[3] = static_cast<char>(0x10 | (cc & 0x0F));
    // For size 204 this zeroes bytes 188..203 over the fill.
    for (size_t i = 188; i < size; ++i) p[i] = 0;
    return p;
}

std::string JoinDatagrams(const std::vector<std::string>& datagrams)
{
    std::string out;
    for (const auto& d : datagrams) out += d;
    return out;
}

} // namespace qztest
