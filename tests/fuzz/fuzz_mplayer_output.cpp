// The player output parser fed random output in random pieces: every event handler checks its
// values, and the pending text stays bounded.
#include "MPlayerOutput.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TMPlayerOutput out;
    out.Reset("udp://@localhost:1234");
    out.OnVideoSize = [](int h, int w) {
        if (h < 16 || h > 4095 || w < 16 || w > 4095) std::abort();
    };
    out.OnProgramInfo = [](int a, int v, int p) {
        if (a < 0 || a > 8190 || v < 0 || v > 8190 || p < 0 || p > 65534) std::abort();
    };
    out.OnPercentPos = [](int p) {
        if (p < 0 || p > 100) std::abort();
    };
    auto idCheck = [](int id) {
        if (id < 0 || id > 8190) std::abort();
    };
    out.OnAudioID = idCheck;
    out.OnVideoID = idCheck;
    out.OnSubtitleID = idCheck;
    // The first byte of each piece gives the length of the piece that follows.
    size_t i = 0;
    while (i < size) {
        const size_t n = std::min<size_t>(data[i] + 1u, size - i - 1);
        ++i;
        out.Feed(reinterpret_cast<const char*>(data + i), n);
        if (out.Pending().size() > TMPlayerOutput::MaxPendingLine + 1100) std::abort();
        i += n;
        if (n == 0) break;
    }
    out.Finish();
    return 0;
}
