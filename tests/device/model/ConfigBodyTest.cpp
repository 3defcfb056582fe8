// The configuration body: byte layout of what the model writes, a staged load that rebuilds the same
// picture, and damaged bodies that are refused without changing anything.
#include "DeviceTestSupport.h"
#include "Extended80.h"
#include "NAVO_CoreLib.h"
#include "Stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace {

using devtest::TViewLog;

// Tiles whose pages write an opaque block "<type>/<slot>/ch<c>" (a counted string) and read it back:
// a block of another tile, or a missing one, fails the page.
class BlockTile : public IQZFrame {
public:
    BlockTile(const TModFrameArgs& a, std::string type, TViewLog* log, int channels)
        : Args(a), Type(std::move(type)), Log(log), Channels(channels)
    {
    }
    // Logs "free <type>" on destruction, which lets tests tell staged tiles that were made and
    // freed from changes to the live picture.
    ~BlockTile() override { Log->Add("free " + Type); }
    // For a DVB-2S tile in slot 1, channel 2 gives "DVB-2S/1/ch2"; the main frame's slot index
    // shows as -1 in the expected layout.
    std::string Block(int c) const { return Type + "/" + std::to_string(Args.SlotIndex) + "/ch" + std::to_string(c); }
    std::string GetTypeString() const override { return Type; }
    // Logs each read before trying it, so the log shows how far a load got; it fails on a null
    // stream, a negative read result, text that is not this tile's own block, or FailPage, and
    // stops at the first failure without reading further channels.
    bool LoadProps(TStream* s) override
    {
        for (int c = 1; c <= Channels; ++c) {
            std::string b;
            Log->Add("read " + Block(c));
            if (!s || ReadStringFromStream(s, b) < 0 || b != Block(c) || FailPage) return false;
        }
        return true;
    }
    void SaveProps(TStream* s) override
    {
        // One counted string per channel, channels 1 to Channels in order, which is the order
        // LoadProps expects them back.
        for (int c = 1; c <= Channels; ++c) WriteStringToStream(s, Block(c));
    }
    ICommonModPropFrame* GetPropFrame(int) override { return nullptr; }
    void UpdateDeviceInfo() override {}
    TModFrameArgs Args;
    std::string Type;
    TViewLog* Log;
    int Channels;
    // Shared by all tiles; SetUp clears it, so a test that sets it does not affect the next one.
    static inline bool FailPage = false;
};

struct ConfigBody : ::testing::Test {
    std::string dir;
    TDeviceViewFactory views;
    TViewLog log;
    std::unique_ptr<TQZRemux> model;

    void SetUp() override
    {
        BlockTile::FailPage = false;
        dir = qztest::MakeTempDir();
        // The main frame is always a one-channel QZ-2 tile; module tiles take their channel count
        // from ChannelsOfType, which is why DVB-2S contributes two blocks in the expected layouts.
        views.RegisterMainFrame([this](const TModFrameArgs& a) {
            return std::make_unique<BlockTile>(a, "QZ-2", &log, 1);
        });
        for (const auto& t : devtest::AllModuleTypes())
            views.RegisterModuleFrame(t, [this, t](const TModFrameArgs& a) {
                return std::make_unique<BlockTile>(a, t, &log, ChannelsOfType(t));
            });
        model = MakeModel();
    }
    void TearDown() override
    {
        // The model is destroyed before its directory is removed.
        model.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::unique_ptr<TQZRemux> MakeModel()
    {
        auto m = std::make_unique<TQZRemux>(dir + "/derozer.dat", &views);
        m->Transport->SetHost("127.0.0.2");
        m->Transport->SetPort(56789);
        devtest::LogModelEvents(*m, log);
        m->OnMainFrameCreated = [this] { log.Add("MainFrameCreated"); };
        m->OnConnectionChanged = [this](bool c) { log.Add(std::string("ConnectionChanged ") + (c ? "1" : "0")); };
        return m;
    }
    // The demo device's picture, put together without a device.
    void FillDemo(TQZRemux& m)
    {
        // These values appear verbatim in the saved body: model and serial as 4-byte integers,
        // firmware as a counted string, the nine matrix bytes and the rate as a 10-byte extended
        // value.
        m.Model = 6481;
        m.Serial = 1001;
        m.Firmware = "V1.52";
        m.Matrix = {0x00, 0x40, 0x80, 0x80, 0x00, 0x80, 0x40, 0x00, 0x04};
        m.RateSum = 1234.5;
        TModFrameArgs a;
        a.Model = &m;
        m.MainFrame = views.CreateMainFrame(a);
        const std::pair<int, const char*> slotTypes[] = {{0, "DVB-S2"}, {1, "DVB-2S"}, {2, "DVB-C"},
                                                     {4, "DVB-ASI"}, {6, "QZ_CI"},  {10, "QAM"}};
        for (auto [i, t] : slotTypes) {
            a.Kind = ModuleKindOfType(t);
            // Slots 0 to 5 keep their number, 6 to 9 become 0 to 3 and 10 or more become 0; slot 6
            // (QZ_CI) and slot 10 (QAM) both get 0, matching the blocks "QZ_CI/0/ch1" and
            // "QAM/0/ch1".
            a.SlotIndex = i < 6 ? i : i < 10 ? i - 6 : 0;
            m.Modules[static_cast<size_t>(i)] = views.CreateModuleFrame(t, a);
        }
    }
    std::string Save(TQZRemux& m)
    {
        TMemoryStream s;
        // EXPECT rather than ASSERT, so a failed save still returns whatever bytes were written
        // and the caller's comparison shows them.
        EXPECT_TRUE(m.SaveToStream(&s));
        return s.Data();
    }
};

// A counted string: the 4-byte length copied in host byte order, then the characters; on a
// little-endian machine "V1.52" becomes 05 00 00 00 followed by the five characters.
std::string Str(const std::string& s)
{
    std::string r(4, '\0');
    const uint32_t n = static_cast<uint32_t>(s.size());
    std::memcpy(r.data(), &n, 4);
    return r + s;
}
std::string I32(int32_t v)
{
    std::string r(4, '\0');
    std::memcpy(r.data(), &v, 4);
    return r;
}

TEST_F(ConfigBody, LayoutOfTheDemoDevice)
{
    FillDemo(*model);
    const std::string body = Save(*model);
    // The body starts with the connection's host and port, then model, serial and firmware, then
    // fixed bytes that the test pins literally up to the end of the connection part.
    std::string want = Str("127.0.0.2") + I32(56789) + I32(6481) + I32(1001) + Str("V1.52") +
                       std::string("\x00\x01\x00", 3) + I32(40000000) + I32(0) + Str("") + Str("") +
                       std::string(2, '\0') + std::string(5, '\0');
    ASSERT_GE(body.size(), want.size());
    EXPECT_EQ(body.substr(0, want.size()), want);
    size_t pos = want.size();
    TMemoryStream remap;
    // An empty remapper writes 19 bytes; the body must contain exactly the remapper's own
    // serialization at this point.
    model->Remapper->SaveToStream(&remap);
    EXPECT_EQ(remap.Data().size(), 19u); // no entries
    EXPECT_EQ(body.substr(pos, 19), remap.Data());
    pos += 19;
    EXPECT_EQ(body.substr(pos, 9), std::string("\x00\x40\x80\x80\x00\x80\x40\x00\x04", 9));
    pos += 9;
    const TExtended80 rate = TExtended80::FromDouble(1234.5);
    EXPECT_EQ(body.substr(pos, 10), std::string(reinterpret_cast<const char*>(rate.Bytes().data()), 10));
    pos += 10;
    // Twelve type strings, the base type first and then slots 0 to 10; an empty slot still costs a
    // 4-byte zero length.
    std::string types;
    for (const char* t : {"QZ-2", "DVB-S2", "DVB-2S", "DVB-C", "", "DVB-ASI", "", "QZ_CI", "", "", "", "QAM"})
        types += Str(t);
    EXPECT_EQ(body.substr(pos, types.size()), types);
    pos += types.size();
    // Blocks follow only for tiles that exist, in slot order, with the two DVB-2S channels in a
    // row; the body ends right after them.
    std::string blocks;
    for (const char* b : {"QZ-2/-1/ch1", "DVB-S2/0/ch1", "DVB-2S/1/ch1", "DVB-2S/1/ch2", "DVB-C/2/ch1",
                          "DVB-ASI/4/ch1", "QZ_CI/0/ch1", "QAM/0/ch1"})
        blocks += Str(b);
    EXPECT_EQ(body.substr(pos), blocks);
}

TEST_F(ConfigBody, StagedLoadRebuildsThePictureAndSavesIdentically)
{
    FillDemo(*model);
    // Connected is set on both models so the test can see that a successful load clears it and
    // reports ConnectionChanged 0.
    model->Connected = true;
    const std::string body = Save(*model);
    auto other = MakeModel();
    other->Connected = true;
    // Clearing the log here leaves only what the load itself logs.
    log.Lines.clear();
    TMemoryStream in(body);
    ASSERT_TRUE(other->LoadFromStream(&in));
    EXPECT_FALSE(other->Connected);
    EXPECT_EQ(other->Model, 6481);
    EXPECT_EQ(other->GetHost(), "127.0.0.2");
    EXPECT_EQ(other->Matrix, model->Matrix);
    EXPECT_EQ(other->RateSum, 1234.5);
    // Blocks in slot order, channel 1 then 2; the picture changes only after all were read.
    const std::vector<std::string> want{"read QZ-2/-1/ch1", "read DVB-S2/0/ch1", "read DVB-2S/1/ch1",
                                        "read DVB-2S/1/ch2", "read DVB-C/2/ch1",  "read DVB-ASI/4/ch1",
                                        "read QZ_CI/0/ch1",  "read QAM/0/ch1",    "MainFrameCreated",
                                        "InputModuleCreated 0", "InputModuleCreated 1", "InputModuleCreated 2",
                                        "InputModuleCreated 4", "CIModuleCreated 0", "OutputModuleCreated 0",
                                        "ConnectionChanged 0", "RoutingChanged"};
    EXPECT_EQ(log.Lines, want);
    // A byte-identical second save shows that the load lost nothing the save writes.
    EXPECT_EQ(Save(*other), body);
}

TEST_F(ConfigBody, RateSumIsKeptBitForBit)
{
    FillDemo(*model);
    std::string body = Save(*model);
    // An extended value that no double holds exactly (last mantissa bit set).
    TMemoryStream probe(body);
    TQZBaseRemux::TConnectionBlock c;
    ASSERT_TRUE(TQZBaseRemux::ReadConnectionBlock(&probe, c));
    // ReadConnectionBlock leaves the probe just past the connection part; skipping 19 remapper
    // bytes and 9 matrix bytes reaches the first byte of the 10-byte rate.
    const size_t at = static_cast<size_t>(probe.Position()) + 19 + 9;
    body[at] = static_cast<char>(body[at] | 1);
    TMemoryStream in(body);
    ASSERT_TRUE(model->LoadFromStream(&in));
    // Load and save must reproduce the altered byte, so the rate must survive the round trip with
    // every bit intact.
    EXPECT_EQ(Save(*model), body);
}

TEST_F(ConfigBody, DamagedBodiesAreRefusedAndChangeNothing)
{
    FillDemo(*model);
    model->Connected = true;
    const std::string good = Save(*model);
    TMemoryStream probe(good);
    TQZBaseRemux::TConnectionBlock c;
    ASSERT_TRUE(TQZBaseRemux::ReadConnectionBlock(&probe, c));
    const size_t connEnd = static_cast<size_t>(probe.Position());
    const size_t portAt = 4 + 9;
    // Types start after the connection part, the 19-byte remapper, the 9-byte matrix and the
    // 10-byte rate.
    const size_t typesAt = connEnd + 19 + 9 + 10;

    // Walks index counted strings from typesAt by reading each 4-byte length, then swaps that
    // entry for a new counted string; lengths may differ, so the rest of the body shifts. Index 0
    // is the base type, so index 1 is slot 0 and index 7 is slot 6.
    auto replaceType = [&](int index, const std::string& type) {
        std::string b = good;
        size_t p = typesAt;
        for (int i = 0; i < index; ++i) {
            uint32_t n;
            std::memcpy(&n, b.data() + p, 4);
            p += 4 + n;
        }
        uint32_t n;
        std::memcpy(&n, b.data() + p, 4);
        b.replace(p, 4 + n, Str(type));
        return b;
    };
    struct Case {
        std::string Name;
        std::string Body;
    };
    std::vector<Case> cases;
    // Every proper prefix, from the empty body to one byte short, is a separate case.
    for (size_t n = 0; n < good.size(); ++n) cases.push_back({"truncated at " + std::to_string(n), good.substr(0, n)});
    {
        std::string b = good;
        const std::string port = I32(70000);
        b.replace(portAt, 4, port);
        cases.push_back({"port 70000", b});
        b = good;
        b.replace(portAt, 4, I32(-1));
        cases.push_back({"port -1", b});
    }
    cases.push_back({"unknown type", replaceType(1, "DVB-X")});
    cases.push_back({"nine-byte type", replaceType(1, "DVB-S2xxx")});
    cases.push_back({"input type in the CI slot", replaceType(7, "DVB-S")});
    cases.push_back({"unknown base variant", replaceType(0, "QZ-3")});
    cases.push_back({"trailing bytes", good + "x"});
    cases.push_back({"blocks swapped", replaceType(1, "DVB-C")}); // the block read is DVB-S2's
    {
        std::string b = good;
        b[connEnd - 1 - 5 - 2 - 2 * 4 - 4 - 4 - 1] = 2; // PCR correction byte: 2
        cases.push_back({"boolean 2", b});
    }

    // One model is reused for every case, so a partial change left by any case would also show in
    // the cases after it.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        log.Lines.clear();
        TMemoryStream in(k.Body);
        EXPECT_FALSE(model->LoadFromStream(&in));
        // Nothing of the live picture went or came; only the staged tiles were made and freed.
        for (const std::string& line : log.Lines)
            EXPECT_TRUE(line.rfind("read ", 0) == 0 || line.rfind("free ", 0) == 0) << line;
        // A successful load clears Connected; a refused one must leave it set.
        EXPECT_TRUE(model->Connected);
        EXPECT_EQ(Save(*model), good);
    }

    // A failing page refuses the file too.
    BlockTile::FailPage = true;
    // FailPage makes the first block read fail, so the load stops at the base tile.
    TMemoryStream in(good);
    EXPECT_FALSE(model->LoadFromStream(&in));
    EXPECT_EQ(Save(*model), good);
}

// With no main frame the base type is empty; the loader must then read no base block, so the first
// read logged is slot 2's DVB-T block.
TEST_F(ConfigBody, EmptyBaseTypeReadsNoBaseBlock)
{
    model->Model = 6481;
    TModFrameArgs a;
    a.Model = model.get();
    a.Kind = mkInput;
    a.SlotIndex = 2;
    model->Modules[2] = views.CreateModuleFrame("DVB-T", a);
    const std::string body = Save(*model);
    auto other = MakeModel();
    log.Lines.clear();
    TMemoryStream in(body);
    ASSERT_TRUE(other->LoadFromStream(&in));
    EXPECT_EQ(other->MainFrame, nullptr);
    ASSERT_NE(other->Modules[2], nullptr);
    EXPECT_EQ(log.Lines.front(), "read DVB-T/2/ch1");
    // A null stream is refused.
    EXPECT_FALSE(other->LoadFromStream(nullptr));
}

} // namespace
