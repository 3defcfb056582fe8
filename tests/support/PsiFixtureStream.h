#pragma once
// A transport stream of our own that carries every table family the sample analysis decodes (PAT, two
// PMTs, the SDT of the actual and of another transport stream, the NIT of the actual network, the CAT)
// between audio, video and null packets, for the tests and benchmarks that need whole-sample work on
// content like a broadcast's. Depends on nothing but the standard library, so any target can compile
// it in.
#include <cstddef>
#include <cstdint>
#include <string>

namespace qztest {

// Programmes of the fixture: number, PMT PID, PCR/video PID, audio PID.
struct TPsiFixtureProgramme {
    uint16_t Number;
    uint16_t PmtPID;
    uint16_t VideoPID;
    uint16_t AudioPID;
};
inline constexpr TPsiFixtureProgramme PsiFixtureProgrammes[2] = {{0x0101, 0x0100, 0x0111, 0x0112},
                                                                  {0x0102, 0x0200, 0x0211, 0x0212}};
inline constexpr uint16_t PsiFixtureTSID = 0x0401;
inline constexpr uint16_t PsiFixtureNetworkID = 0x3001;
inline constexpr uint16_t PsiFixtureOtherTSID = 0x0402;

// One cycle of the stream: every table once (the SDT of the actual stream in two sections, the NIT in
// two packets), then filler packets; 188-byte packets with running continuity counters per PID, which
// carry on when the cycle is repeated (cycle k continues the counters of cycle k - 1). packetSize 204
// appends 16 zero bytes to each packet.
std::string MakePsiFixtureCycle(int cycle, int fillerPackets = 400, size_t packetSize = 188);
// cycles cycles back to back.
std::string MakePsiFixtureStream(int cycles, int fillerPackets = 400, size_t packetSize = 188);

} // namespace qztest
