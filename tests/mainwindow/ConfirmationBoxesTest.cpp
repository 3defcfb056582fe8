// Every confirmation box of the windows and pages, answered as an operator would: "Ja" does what the box
// asks about (seen on the wire to the emulator, in a file or in the dialog's outcome), "Nein"/"Abbrechen",
// Escape and closing the box from its title bar do nothing.
#include "MainWindowTestSupport.h"

#include "BtnEdit.h"
#include "CaptureDatagrams.h"
#include "CI_PropFrame.h"
#include "DeviceDialogs.h"
#include "EmulatorStreamer.h"
#include "Encoder_PropFrame.h"
#include "IPEditEx.h"
#include "InModPropBaseFrame.h"
#include "ModuleTiles.h"
#include "NumEdit.h"
#include "QZ_Frame.h"
#include "QZ_PropFrame.h"
#include "QtCoreHooks.h"
#include "RadioGroup.h"
#include "DataRateGetter.h"
#include "SampleGetter.h"
#include "Stream.h"
#include "TableEditFrame.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>

using namespace mwtest;

namespace {

// The register entries of every module block since the last ClearRequests: (bus, slot, code).
struct TSentEntry {
    // Bus and Slot come from single bytes of a block entry; Code is built high byte first from the
    // two bytes after them, so bytes 0x01 0x13 give 0x113.
    int Bus, Slot;
    uint16_t Code;
    bool operator==(const TSentEntry&) const = default;
};

// The window gets this dialog set through OpenWindow. The streamer serves the input's test output
// that AttachStreamer derives from the emulator's matrix.
struct Confirmations : MainFixture {
    std::shared_ptr<TMainDialogs> dlgs = std::make_shared<TMainDialogs>();
    EmulatorStreamer streamer;

    void SetUp() override
    {
        MainFixture::SetUp();
        InstallQtCoreHooks();
        // The sample and data-rate getters bind to loopback, where the emulator and streamer run.
        // TearDown restores the wildcard address.
        TTSSampleGetter::DefaultBindAddress = "127.0.0.1";
        TTSDataRateGetter::DefaultBindAddress = "127.0.0.1";
        // Sample() writes its capture file into this folder.
        std::filesystem::create_directories(dir + "/Streams");
    }
    void TearDown() override
    {
        MainFixture::TearDown();
        // Runs after the base teardown, then puts back the getters' bind addresses and the core
        // hooks that SetUp changed.
        streamer.Stop();
        TTSSampleGetter::DefaultBindAddress = "0.0.0.0";
        TTSDataRateGetter::DefaultBindAddress = "0.0.0.0";
        CoreHooks::ResetHooks();
    }
    // A DVB-S input in slot 1 (its test output served by the streamer), the two encoders in slots 4 and
    // 6, a CAM module and a QAM output.
    void StartDevice()
    {
        TEmulatedDevice d;
        d.Model = 6481;
        emu.SetState(d);
        modules.ClearModules();
        modules.SetModule(1, 1, EmulatorModules::DemoModule("DVB-S", 10203, 10000, 4711));
        modules.SetModule(1, 4, EmulatorModules::DemoModule("MPEG-AV", 14000, 20000, 4712));
        modules.SetModule(1, 6, EmulatorModules::DemoModule("MPEG-SD", 14000, 20000, 4713));
        modules.SetModule(2, 1, EmulatorModules::DemoModule("QZ_CI", 10500, 10000, 4714));
        modules.SetModule(3, 1, EmulatorModules::DemoModule("QAM", 30002, 30000, 4715));
        modules.SetMatrix({0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04});
        modules.AttachTo(emu);
        // The lambda re-decodes the matrix on each call, so the streamer follows later matrix
        // changes.
        AttachStreamer(emu, streamer, [this] { return TQZRemux::DecodeTestOutput(modules.Matrix()); });
        streamer.SetRate(20e6);
        std::string ts;
        // 2000 packets on PID 0x100; the counter argument wraps at 256 through the uint8_t cast.
        for (int k = 0; k < 2000; ++k) ts += qztest::MakeTsPacket(0x100, static_cast<uint8_t>(k));
        ASSERT_TRUE(streamer.SetSourceData(1, ts));
        std::string error;
        // Port 0 lets the system choose the emulator's port.
        ASSERT_TRUE(emu.Start("127.0.0.2", 0, &error)) << error;
        RegisterModuleTiles(views);
        RegisterQZFrame(views);
        WriteSettings(true);
        OpenWindow();
    }
    void OpenWindow()
    {
        // The old window is destroyed before the new one is built from the same settings. Opening
        // ends with an assertion that the model connected.
        form.reset();
        form = std::make_unique<TMainForm>(settings, &views, dlgs);
        form->DataFolder = dir + "/Data";
        form->ProgramFolder = dir;
        form->show();
        form->FormActivate();
        ASSERT_TRUE(form->Remux->Connected);
    }
    template <class P> P* Page(int module)
    {
        // Returns null for an empty module entry or a page of another type. The table pairs index
        // 3 with slot 4, index 5 with slot 6 and index 6 with bus 2 slot 1.
        auto& m = form->Remux->Modules[static_cast<size_t>(module)];
        return m ? dynamic_cast<P*>(m->GetPropFrame(1)) : nullptr;
    }
    TQZPropFrame* BasePage() const
    {
        // The base page comes from the main frame's tile; it is null when that frame is no
        // TQZFrame.
        auto* tile = dynamic_cast<TQZFrame*>(form->Remux->MainFrame.get());
        return tile ? tile->PropFrame() : nullptr;
    }
    std::vector<TSentEntry> Sent() const
    {
        std::vector<TSentEntry> r;
        // Only requests longer than 18 bytes count, and only when byte 6 is the data-block command
        // and byte 7 targets the module bus.
        for (const std::string& q : emu.RequestData()) {
            if (q.size() <= 18 || uint8_t(q[6]) != RemuxProtocol::cmdDataBlock ||
                uint8_t(q[7]) != RemuxProtocol::tgtModuleBus)
                continue;
            // Entries start at offset 18. Each takes 8 header bytes plus the length in its fourth
            // byte, so a length of 2 moves on by 10. Parsing stops at a NUL entry start or when
            // fewer than 8 bytes remain.
            for (size_t pos = 18; pos + 8 <= q.size() && q[pos] != '\0'; pos += 8 + uint8_t(q[pos + 3]))
                r.push_back({uint8_t(q[pos + 1]), uint8_t(q[pos + 2]),
                             static_cast<uint16_t>((uint8_t(q[pos + 5]) << 8) | uint8_t(q[pos + 6]))});
        }
        return r;
    }
    // A module block held the register of that module.
    bool SentTo(int bus, int slot, uint16_t code) const
    {
        const auto all = Sent();
        // Matches bus, slot and code exactly, anywhere among the blocks sent since the last
        // ClearRequests.
        return std::find(all.begin(), all.end(), TSentEntry{bus, slot, code}) != all.end();
    }
    // The factory reset: 0x113 alone in the first block, then the page read back.
    bool FactoryReset(int slot) const
    {
        const auto all = Sent();
        // The first entry must be 0x113 for bus 1 at that slot. The count checks Slot only, on any
        // bus, and needs more than one entry: the reset plus the page read back.
        return !all.empty() && all[0] == TSentEntry{1, slot, 0x113} &&
               std::count_if(all.begin(), all.end(), [&](const TSentEntry& e) { return e.Slot == slot; }) > 1;
    }
    void StartIPTVStreaming()
    {
        TQZPropFrame* qz = BasePage();
        ASSERT_NE(qz, nullptr);
        // Arrange runs once for each of the four answers, so a stream already running is left as
        // it is.
        if (form->Remux->IsIPTVStreaming()) return;
        // The destination stays on loopback.
        qz->rgAdressingMode->SetItemIndex(2);
        qz->ieIPAddr->SetText("127.0.0.9");
        qz->nePort->SetValue(5004);
        qz->btnStreamingClick();
        ASSERT_TRUE(form->Remux->IsIPTVStreaming());
    }
    // A sample file the conversion takes (time-stamped datagrams without a loss), and what it makes of it:
    // the whole packets of the datagrams.
    std::string Sample(std::string& converted) const
    {
        std::string ts;
        // 958 packets with PIDs cycling through 0x100, 0x101 and 0x102. Each datagram is stamped
        // 20000 further on.
        for (int k = 0; k < 958; ++k)
            ts += qztest::MakeTsPacket(static_cast<uint16_t>(0x100 + k % 3), static_cast<uint8_t>(k), static_cast<uint8_t>(k));
        qztest::TCaptureOptions o;
        o.StampStep = 20000;
        const std::string file = dir + "/Streams/s.tss";
        EXPECT_TRUE(WriteFileAtomic(file, qztest::JoinDatagrams(qztest::CutIntoCaptureDatagrams(ts, o))));
        // Holds every packet written. The check later accepts any converted output found inside
        // this string.
        converted = ts;
        return file;
    }
};

// One box: what brings the window to it, the operator's action that opens it, its text and buttons,
// and whether what it asks about happened.
struct TBox {
    const char* Name;
    std::function<void()> Arrange;
    std::function<void()> Ask;
    std::string Message;
    std::vector<std::string> Buttons;
    TMsgDlgBtn Refuse; // the box's other button
    std::function<bool()> Happened;
    std::string FileOnYes = {}; // the save dialog's answer after "Ja"
};

TEST_F(Confirmations, YesDoesWhatTheBoxAsksAndEveryOtherAnswerNothing)
{
    // The device and the sample file are made once; every box and answer then runs against the
    // same window and emulator.
    StartDevice();
    const std::string target = dir + "/typed.ts";
    std::string converted;
    const std::string sample = Sample(converted);
    std::string scanChosen, assignStatus;
    const std::string factory = "Soll das Modul wirklich auf Fabrik-Einstellung zurückgesetzt werden?";
    const std::string reset = "Soll das Modul wirklich zurückgesetzt werden?";

    const std::vector<TBox> boxes = {
        {"MPEG-AV: Factory Settings", [] {},
         [&] { Page<TEncoderPropFrame>(3)->btnPreset->click(); }, factory, {"Yes", "Cancel"}, mbCancel,
         [&] { return FactoryReset(4); }},
        {"MPEG-AV (SDI): Factory Settings", [] {},
         [&] { Page<TEncoderPropFrame>(5)->btnPreset->click(); }, factory, {"Yes", "Cancel"}, mbCancel,
         [&] { return FactoryReset(6); }},
        {"input page: Reset", [] {}, [&] { Page<TInputModPropFrame>(0)->btnReset->click(); }, reset,
         {"Yes", "Cancel"}, mbCancel, [&] { return SentTo(1, 1, 0x030); }},
        {"CAM page: Reset", [] {}, [&] { Page<TCIPropFrame>(6)->btnReset->click(); }, reset, {"Yes", "Cancel"},
         mbCancel, [&] { return SentTo(2, 1, 0x110); }},
        {"input page: capture while IP-TV streams",
         [&] {
             // IP-TV streaming must be active for the capture to raise its box.
             StartIPTVStreaming();
             Page<TInputModPropFrame>(0)->ssTSSize->setValue(1);
             // TSStatus is set to -1 before each answer, so Happened can see whether the capture
             // ran and changed it.
             Page<TInputModPropFrame>(0)->TSStatus = -1;
         },
         [&] { Page<TInputModPropFrame>(0)->btnGetSampleClick(); },
         "IP-TV Streaming ist aktiv und wird durch diesen Vorgang beendet!\nTrotzdem fortsetzen?",
         {"Yes", "Cancel"}, mbCancel,
         [&] { return !form->Remux->IsStreaming() && Page<TInputModPropFrame>(0)->TSStatus != -1; }},
        {"network scan: use the device",
         [&] { scanChosen = "-"; },
         [&] {
             // scanChosen starts as "-" in Arrange. It becomes the row's address only when the
             // box's answer closed the dialog, and empty while the dialog stays visible.
             EXPECT_EQ(RunDialogScript<TScanNetForm>(*dlgs, form->aScanNetwork, [&](TScanNetForm& d) {
                           d.AddFoundDevice("127.0.0.2", "");
                           // Choosing the row is what raises the question box.
                           d.vtFoundRemux->setCurrentItem(d.vtFoundRemux->topLevelItem(0));
                           scanChosen = d.isVisible() ? "" : d.SelectedIP;
                       }),
                       "");
         },
         "Soll der Remultiplexer mit IP-Adresse 127.0.0.2 verwendet werden?", {"Yes", "No"}, mbNo,
         [&] { return scanChosen == "127.0.0.2"; }},
        // Nothing is sent: the address lies in no network of the computer and the MAC address is
        // refused by the step after the box, which shows that it was reached.
        {"address assignment: address outside the networks", [&] { assignStatus.clear(); },
         [&] {
             EXPECT_EQ(RunDialogScript<TIPAssignForm>(*dlgs, form->aAssignIP, [&](TIPAssignForm& d) {
                           // With the adapter list empty, the address matches no local network.
                           d.Adapters.clear();
                           d.ieIPAddr->SetText("198.51.100.7");
                           d.meMACAddr->setText("");
                           d.btnAssign->click();
                           assignStatus = d.StatusText().toStdString();
                       }),
                       "");
         },
         "Die IP-Adresse 198.51.100.7 befindet sich nicht im lokalen Netzwerk!\r\nTrotzdem zuweisen?",
         {"Yes", "Cancel"}, mbCancel, [&] { return !assignStatus.empty(); }},
        {"sample conversion: overwrite the typed target", [&] { ASSERT_TRUE(WriteFileAtomic(target, "keep")); },
         [&] {
             // The source comes through the pre-answered file dialog; the target is typed over the
             // file that Arrange filled with "keep".
             EXPECT_EQ(RunDialogScript<TTSConvertForm>(*dlgs, form->aConvertTS, [&](TTSConvertForm& d) {
                           AnswerFileDialog(QString::fromStdString(sample));
                           d.btnedtSource->OnBtnClick();
                           d.btnedtDest->setText(QString::fromStdString(target));
                           d.btnConvert->click();
                       }),
                       "");
         },
         "Die Datei " + target + " existiert bereits. Überschreiben?", {"Yes", "No"}, mbNo,
         [&] {
             const std::string now = qztest::ReadFileBytes(target);
             // On Yes the target must hold converted packets; on any other answer it still reads
             // "keep".
             return now != "keep" && !now.empty() && converted.find(now) != std::string::npos;
         }},
        // NorDig version 2 descriptors asked for while no service of an entry is in a channel list.
        {"NIT editor: tables without channel lists",
         [&] {
             TTableEditFrame* t = BasePage()->TableEdit();
             // The entry with one service is added only on the first run, so later Arrange calls
             // do not keep adding entries.
             if (t->CableDescriptors.size() < 2) {
                 t->sbAddCDDEntryClick();
                 const int last = t->vtCableDescr->model()->rowCount() - 1;
                 t->vtCableDescr->setCurrentIndex(t->vtCableDescr->model()->index(last, 0));
                 t->sbAddServiceEntryClick();
                 ASSERT_EQ(t->CableDescriptors.back()->Services.size(), 1u);
             }
             t->cbAddNorDigLCDs->setChecked(true);
             t->rbUseNorDigV2->click();
             // The NIT is emptied before each answer, so Happened sees only tables made by this
             // answer.
             t->Tables().NIT.Clear();
         },
         [&] { BasePage()->TableEdit()->btnMakeTables->click(); },
         "Keine NorDigV2 Kanallisten vorhanden!\r\nTrotzdem fortsetzen?", {"Yes", "Cancel"}, mbCancel,
         [&] {
             const TSITable& nit = BasePage()->TableEdit()->Tables().NIT;
             return nit.GetTableCount() > 0 && nit.GetTable(0) && nit.GetTable(0)->GetSectionCount() > 0;
         }},
        // Last: every answer closes the window, which opens again for the next one.
        {"main window: save at closing",
         [&] {
             std::filesystem::remove(dir + "/Data/at-close.bvt");
             // Yes and No close the window; it is reopened for the next answer.
             if (!form->isVisible()) OpenWindow();
         },
         [&] { form->close(); }, "Wollen Sie die aktuelle Konfiguration speichern?", {"Yes", "No"}, mbNo,
         [&] { return std::filesystem::exists(dir + "/Data/at-close.bvt"); },
         dir + "/Data/at-close.bvt"},
    };

    for (const TBox& box : boxes) {
        // Every box is tried with Yes, its own other button, Escape and a title-bar close.
        for (const TMsgDlgAnswer a : {TMsgDlgAnswer(mbYes), TMsgDlgAnswer(box.Refuse), TMsgDlgAnswer::Escape(),
                                      TMsgDlgAnswer::Close()}) {
            SCOPED_TRACE(std::string(box.Name) + ", " + MsgDlgAnswerName(a));
            box.Arrange();
            // A failed ASSERT inside Arrange only leaves the lambda, so the test stops here.
            if (HasFatalFailure()) return;
            answer = a;
            // Only a Yes on a box with FileOnYes queues the save dialog's answer.
            if (a == TMsgDlgAnswer(mbYes) && !box.FileOnYes.empty())
                AnswerFileDialog(QString::fromStdString(box.FileOnYes));
            // Both lists are cleared, so the checks below see only this answer's boxes and blocks.
            dialogs.clear();
            emu.ClearRequests();
            box.Ask();
            // Exactly one box must appear; on failure all the messages shown are printed.
            ASSERT_EQ(dialogs.size(), 1u) << testing::PrintToString(Messages());
            EXPECT_EQ(dialogs[0].Message, box.Message);
            std::vector<std::string> buttons;
            for (const auto& b : dialogs[0].Buttons) buttons.push_back(b.Name);
            EXPECT_EQ(buttons, box.Buttons);
            // The outcome must be present for Yes and absent for each of the other three answers.
            EXPECT_EQ(box.Happened(), a == TMsgDlgAnswer(mbYes));
            // Checks that every file dialog answer queued for this round was used.
            ExpectFileDialogsAnswered();
        }
    }
}

} // namespace
