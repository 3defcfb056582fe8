#pragma once
// The receiver pages against the in-process emulator: a connected device model whose input slots hold
// the given module types (each answering with the emulator's register model of its type), the type tiles
// with their pages, the status line and the message boxes recorded, and the module blocks the device
// received, entry by entry.
#include "InModPropBaseFrame.h"
#include "ModuleTiles.h"

#include "CoreHooks.h"
#include "DeviceEmulator.h"
#include "EmulatorModules.h"
#include "Layer_UDPIPBase.h"
#include "Remux.h"
#include "RemuxProtocol.h"
#include "Stream.h"
#include "TestSupport.h"
#include "VAV_Controls.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace receiverfx {

// "07 9E" -> the two bytes.
inline std::string Bytes(const std::string& hex)
{
    std::string r;
    std::istringstream in(hex);
    std::string byte;
    while (in >> byte) r += static_cast<char>(std::stoi(byte, nullptr, 16));
    return r;
}

inline std::string Hex(const std::string& bytes)
{
    static const char* const digits = "0123456789ABCDEF";
    std::string r;
    for (unsigned char c : bytes) {
        if (!r.empty()) r += ' ';
        r += digits[c >> 4];
        r += digits[c & 15];
    }
    return r;
}

// The names of the page's parameter controls that carry a changed mark.
inline std::vector<std::string> Marked(TCommonModPropFrame* page)
{
    std::vector<std::string> names;
    for (QWidget* w : page->BFPageControl->findChildren<QWidget*>())
        if (auto* p = dynamic_cast<INMSParamControl*>(w); p && p->Get_IsChanged())
            names.push_back(w->objectName().toStdString());
    return names;
}

// A page block (the base and input parts `prefix`, then the page's own fields `own`) with each damage
// written into the own fields, then the whole block cut at every length. Every damage must change the
// bytes.
template <class TBlock>
std::vector<std::string> DamagedBlocks(const std::string& prefix, const TBlock& own,
                                       const std::function<bool(TStream*, const TBlock&)>& write,
                                       const std::vector<std::pair<const char*, std::function<void(TBlock&)>>>& damages)
{
    TMemoryStream whole;
    EXPECT_TRUE(write(&whole, own));
    std::vector<std::string> bad;
    for (const auto& [name, damage] : damages) {
        TBlock b = own;
        damage(b);
        TMemoryStream s;
        EXPECT_TRUE(write(&s, b)) << name;
        EXPECT_NE(s.Data(), whole.Data()) << name;
        bad.push_back(prefix + s.Data());
    }
    const std::string bytes = prefix + whole.Data();
    for (size_t cut = 0; cut < bytes.size(); ++cut) bad.push_back(bytes.substr(0, cut));
    return bad;
}

// Each block is refused by the page: false, and the stream where it was.
inline void ExpectRefused(TCommonModPropFrame* page, const std::vector<std::string>& blocks)
{
    for (size_t i = 0; i < blocks.size(); ++i) {
        TMemoryStream s(blocks[i]);
        EXPECT_FALSE(page->LoadFromStream(&s)) << "block " << i;
        EXPECT_EQ(s.Position(), 0) << "block " << i;
    }
}

struct Fixture : ::testing::Test {
    // "Speichern" with nothing to write: false, no datagram, no status text, no message.
    void ExpectNothingToWrite(TCommonModPropFrame* page)
    {
        status.clear();
        EXPECT_FALSE(page->BFbtnSaveClick());
        EXPECT_EQ(emu.RequestCount(), 0u);
        EXPECT_TRUE(status.empty());
        EXPECT_TRUE(messages.empty());
    }
    // The page saves exactly these bytes again.
    static void ExpectSavedAs(TCommonModPropFrame* page, const std::string& bytes)
    {
        TMemoryStream again;
        ASSERT_TRUE(page->SaveToStream(&again));
        EXPECT_EQ(again.Data(), bytes);
    }
    // The base and input parts of a page's block: what comes before the page's own fields.
    static std::string InheritedPart(TInputModPropFrame* page)
    {
        TMemoryStream prefix;
        EXPECT_TRUE(page->TInputModPropFrame::SaveToStream(&prefix));
        return prefix.Data();
    }
    // Types a text into an edit as the operator does (the whole text replaced).
    static void Type(QLineEdit* edit, const QString& text)
    {
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    // Clicks item `i` of a choice as the operator does.
    static void Choose(TRadioGroup* group, int i) { group->Buttons()->button(i)->click(); }

    // Starts the emulator with these types in the six input slots and the four common-interface slots
    // ("" = empty) and connects the model, which makes the tiles and lets every page read its module.
    // `prepare` runs on the emulator's modules before the model connects.
    void Start(const std::array<const char*, 6>& types, const std::array<const char*, 4>& ciTypes = {"", "", "", ""},
               const std::function<void(EmulatorModules&)>& prepare = nullptr)
    {
        CoreHooks::ResetHooks();
        CoreHooks::Hooks().ProcessMessages = [] { QCoreApplication::processEvents(); };
        dir = qztest::MakeTempDir();
        std::string error;
        ASSERT_TRUE(emu.Start("127.0.0.2", 0, &error)) << error;
        emu.Modify([](TEmulatedDevice& d) { d.Model = 6481; });
        modules.AttachTo(emu);
        modules.ClearModules();
        for (int s = 0; s < 6; ++s) {
            if (!*types[static_cast<size_t>(s)]) continue;
            modules.SetModule(1, s + 1, Module(types[static_cast<size_t>(s)], s + 1));
        }
        for (int s = 0; s < 4; ++s)
            if (*ciTypes[static_cast<size_t>(s)]) modules.SetModule(2, s + 1, Module(ciTypes[static_cast<size_t>(s)], s + 11));
        if (prepare) prepare(modules);
        RegisterStandInTiles(views);
        RegisterModuleTiles(views);
        BeforeConnect();
        model = std::make_unique<TQZRemux>(dir + "/derozer.dat", &views);
        model->Transport->SetHost(emu.Address());
        model->Transport->SetPort(emu.Port());
        model->Transport->SetTimeout(300);
        model->Transport->SetRetry(1);
        model->OnMessage = [this](const std::string& t) {
            if (!t.empty()) status.push_back(t);
        };
        SetMessageDialogHook([this](const TlcMessageDialogInfo& info) {
            messages.push_back(info.Message);
            return TMsgDlgAnswer::Escape();
        });
        ASSERT_TRUE(model->Connect(true));
        status.clear();
        emu.ClearRequests();
    }
    // More of the device and the windows (the output slot, the base unit's own tile) before connecting.
    virtual void BeforeConnect() {}
    // The module of a slot as Start puts it there: versions 1.0203 and 2.0000, serial 123455 + slot.
    static TEmulatedModule Module(const std::string& type, int slot)
    {
        return EmulatorModules::DemoModule(type, 10203, 20000, static_cast<uint32_t>(123455 + slot));
    }
    void TearDown() override
    {
        SetMessageDialogHook(nullptr);
        model.reset();
        emu.Stop();
        CoreHooks::ResetHooks();
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }
    template <class TPage>
    TPage* Page(int slotIndex, int channel = 1)
    {
        auto& tile = model->Modules[static_cast<size_t>(slotIndex)];
        return tile ? dynamic_cast<TPage*>(tile->GetPropFrame(channel)) : nullptr;
    }
    // The module blocks (data blocks to the module bus) received since the last ClearRequests.
    std::vector<std::string> ModuleBlocks() const
    {
        std::vector<std::string> r;
        for (const std::string& q : emu.RequestData())
            if (q.size() > 18 && uint8_t(q[6]) == RemuxProtocol::cmdDataBlock &&
                uint8_t(q[7]) == RemuxProtocol::tgtModuleBus)
                r.push_back(q);
        return r;
    }
    // The entries of the last module block, each as hex text ("02 01 03 04 70 01 80 07 9E 00 00 00").
    std::vector<std::string> LastEntries() const
    {
        const std::vector<std::string> blocks = ModuleBlocks();
        std::vector<std::string> entries;
        if (blocks.empty()) return entries;
        const std::string& b = blocks.back();
        for (size_t pos = 18; pos + 8 <= b.size() && b[pos] != '\0';) {
            const size_t len = 8 + static_cast<uint8_t>(b[pos + 3]);
            entries.push_back(Hex(b.substr(pos, len)));
            pos += len;
        }
        return entries;
    }
    // The register codes of the last module block, in order.
    std::vector<uint16_t> LastCodes() const
    {
        std::vector<uint16_t> codes;
        for (const std::string& e : LastEntries()) {
            const std::string b = Bytes(e);
            codes.push_back(static_cast<uint16_t>((uint8_t(b[5]) << 8) | uint8_t(b[6])));
        }
        return codes;
    }

    std::string dir;
    DeviceEmulator emu;
    EmulatorModules modules;
    TDeviceViewFactory views;
    std::unique_ptr<TQZRemux> model;
    std::vector<std::string> status, messages;
};

} // namespace receiverfx
