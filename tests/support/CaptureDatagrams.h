#pragma once
// Builds the device's 1460-byte capture datagrams from transport-stream bytes, for tests and the
// device emulator: 1428 TS bytes, then the trailer with the time stamp (u32 little-endian at 1429),
// the datagram counter (byte 1435) and "VO-Ved" (bytes 1454..1459). Depends on nothing but the
// standard library, so any target can compile it in.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qztest {

// One capture datagram. tsBytes longer than 1428 are cut, shorter ones padded with 0xFF.
std::string MakeCaptureDatagram(std::string_view tsBytes, uint8_t counter, uint32_t timeStamp);

struct TCaptureOptions {
    uint8_t FirstCounter = 0;
    uint32_t FirstTimeStamp = 0;
    // Raw time-stamp units between two datagrams (the stamp counts 40 ns per unit; used halved it
    // counts 80 ns). The stamp wraps at 2^32 like the device's. 7500 is about 38 Mbit/s.
    uint32_t StampStep = 7500;
    // Keep a last chunk shorter than 1428 bytes (padded with 0xFF) instead of dropping it.
    bool KeepPartialTail = false;
};

// Cuts a TS byte stream into consecutive capture datagrams (counter +1 and stamp +StampStep each).
std::vector<std::string> CutIntoCaptureDatagrams(std::string_view ts, const TCaptureOptions& options = {});

// Raw stamp step that makes 1428 bytes per datagram come out at the given rate in bit/s.
uint32_t StampStepForRate(double bitsPerSecond);

// A transport-stream packet: sync byte, PID, payload-only with continuity counter cc, payload bytes
// all equal to fill; size 188 or 204 (the 16 extra bytes are 0x00).
std::string MakeTsPacket(uint16_t pid, uint8_t cc, uint8_t fill = 0xFF, size_t size = 188);

// The datagrams back to back (the layout of a ".tss" sample file).
std::string JoinDatagrams(const std::vector<std::string>& datagrams);

} // namespace qztest
