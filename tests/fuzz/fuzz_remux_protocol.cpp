// Device replies from arbitrary bytes: the reply checks and the status parser must never read past a
// frame; the rate arithmetic takes any divisors and weights.
#include "RemuxProtocol.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace RemuxProtocol;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // Also as a framed reply, so the layouts behind the magic get exercised.
    const std::string framed = std::string(kMagic, kMagicSize) + bytes;

    const std::string requests[] = {BuildStatusQuery(0), BuildFetch(), BuildEnable(true, 5),
                                    BuildSetDeviceIP(0xC0A80114), BuildSetModelSerial(1, 2),
                                    BuildArpTime(3), BuildReset(), bytes};
    for (const std::string* reply : {&bytes, &framed}) {
        TRemuxStatus s;
        if (ParseStatusReply(*reply, s)) {
            (void)FirmwareText(s);
            (void)ArpTimeOf(s);
            (void)PacketModeOf(s);
            (void)OutputRateOf(s);
        }
        for (const auto& request : requests) (void)IsReplyAccepted(request, *reply);
        (void)IsDeviceIPConfirmed(*reply, "192.168.1.20");
    }
    if (size >= 16) {
        uint32_t w[4];
        for (int i = 0; i < 4; ++i)
            w[i] = uint32_t(data[4 * i]) << 24 | uint32_t(data[4 * i + 1]) << 16 | uint32_t(data[4 * i + 2]) << 8 |
                   data[4 * i + 3];
        (void)DecodeOutputRate(w[0], w[1], w[2], w[3]);
        (void)EncodeOutputRate(static_cast<int32_t>(w[0]));
    }
    return 0;
}
