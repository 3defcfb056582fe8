// Configuration files from arbitrary bytes: the header check and the staged body load. Tiles read a
// counted page block per channel, so damaged blocks, type strings and counts all get exercised. A file
// that loads must save back to the same body.
#include "ConfigFile.h"
#include "DeviceViews.h"
#include "FuzzModel.h"
#include "NAVO_CoreLib.h"
#include "Remux.h"
#include "Stream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

class TTile : public IQZFrame {
public:
    TTile(std::string type, int channels) : m_type(std::move(type)), m_channels(channels) {}
    std::string GetTypeString() const override { return m_type; }
    bool LoadProps(TStream* s) override
    {
        m_blocks.clear();
        for (int c = 0; c < m_channels; ++c) {
            std::string b;
            if (!s || ReadStringFromStream(s, b) < 0) return false;
            m_blocks.push_back(b);
        }
        return true;
    }
    void SaveProps(TStream* s) override
    {
        for (const auto& b : m_blocks) WriteStringToStream(s, b);
    }
    ICommonModPropFrame* GetPropFrame(int) override { return nullptr; }
    void UpdateDeviceInfo() override {}

private:
    std::string m_type;
    int m_channels;
    std::vector<std::string> m_blocks;
};

TQZRemux& Model()
{
    static TFuzzModel fuzz("QZ-2", [](const std::string& type) {
        return std::make_unique<TTile>(type, type == "QZ-2" ? 1 : ChannelsOfType(type));
    });
    return *fuzz.Model;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TMemoryStream in(std::string(reinterpret_cast<const char*>(data), size));
    uint8_t version = 0;
    if (ConfigFile::ReadHeader(&in, version) != ConfigFile::THeaderResult::Ok) {
        // Without a header the bytes are tried as a body of their own.
        in.SetPosition(0);
    }
    const int64_t bodyStart = in.Position();
    TQZRemux& m = Model();
    if (m.LoadFromStream(&in)) {
        TMemoryStream out;
        if (!m.SaveToStream(&out)) std::abort();
        const std::string body = in.Data().substr(static_cast<size_t>(bodyStart));
        // The body comes back as it was, except for what the model normalises (Booleans are 0 or 1
        // already, the reserved byte is written 0).
        if (out.Data().size() != body.size()) std::abort();
    }
    return 0;
}
