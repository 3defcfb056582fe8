// Module command block replies and module tables from arbitrary bytes.
#include "DeviceViews.h"
#include "FuzzModel.h"
#include "ModuleCmds.h"
#include "Remux.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <filesystem>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Minimal frame that only reports the type string it was built with; loading properties always
// succeeds, saving and device updates do nothing, and it offers no property frame.
class TTile : public IQZFrame {
public:
    explicit TTile(std::string type) : m_type(std::move(type)) {}
    std::string GetTypeString() const override { return m_type; }
    bool LoadProps(TStream*) override { return true; }
    void SaveProps(TStream*) override {}
    ICommonModPropFrame* GetPropFrame(int) override { return nullptr; }
    void UpdateDeviceInfo() override {}

private:
    std::string m_type;
};

TQZRemux& Model()
{
    // Built once on first call and kept for every later input, so each input starts with
    // ClearModules; the factory gives every module type a TTile.
    static TFuzzModel fuzz("QZ", [](const std::string& type) { return std::make_unique<TTile>(type); });
    return *fuzz.Model;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    static const uint16_t codes[] = {0x010, 0x4180, 0x190, 0x1600, 0x000, 0x030, 0x181, 0x1500};
    TI2CCommandBlock block(1, 2);
    // With no bytes no command is queued; otherwise the first byte queues 0 to 8 commands, taking
    // the codes in order.
    const size_t requests = size > 0 ? data[0] % 9 : 0;
    for (size_t i = 0; i < requests; ++i) block.AddCommand(codes[i % 8]);
    block.ParseReply(bytes);
    // The same bytes as the entry area of a well-sized block reply.
    std::string reply(1032, '\0');
    // Reply of exactly 1032 bytes: an 8-byte fixed head, byte 8 left zero, then up to 1023 input
    // bytes from offset 9 (9 + 1023 = 1032), the rest zero.
    reply.replace(0, 8, "VO-Ved\x09\x08");
    reply.replace(9, std::min<size_t>(size, 1023), bytes.substr(0, 1023));
    block.ParseReply(reply);
    // Runs from -1 to one past the last reply, so both out-of-range indices are asked as well.
    for (int i = -1; i <= static_cast<int>(block.Replies.size()); ++i) (void)block.GetReplyData(i);

    TQZRemux& model = Model();
    model.ClearModules();
    model.ParseModuleTable(bytes, nullptr);
    // The same table padded with zeros to exactly 176 bytes, e.g. 100 input bytes plus 76 zeros;
    // longer inputs are cut to 176.
    model.ParseModuleTable(bytes.substr(0, 176) + std::string(176 - std::min<size_t>(size, 176), '\0'), nullptr);
    if (size >= 9) {
        std::array<uint8_t, 9> m{};
        for (size_t i = 0; i < 9; ++i) m[i] = data[i];
        model.Matrix = m;
        // A tenth byte selects the model: remainder 0 gives 5172, 1 gives 6381, 2 or 3 gives 6481;
        // with only nine bytes it is 6481.
        model.Model = size > 9 ? (data[9] % 4 == 0 ? 5172 : data[9] % 4 == 1 ? 6381 : 6481) : 6481;
        (void)model.GetTestOutput();
        for (int ts = 0; ts <= 9; ++ts) {
            int s = 0, c = 0;
            model.GetChannelOfTS(ts, s, c);
        }
        for (int slot = -1; slot <= 6; ++slot)
            for (int ch = 0; ch <= 3; ++ch) (void)model.GetTSOfChannel(slot, ch);
        (void)TQZRemux::EncodeTestOutput(m, data[0] % 20);
    }
    return 0;
}
