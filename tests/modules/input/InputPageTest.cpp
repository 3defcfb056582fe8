// The input page and its tiles against the in-process emulator: the twelve type tiles, the lamps, the
// page base's read road and status line, "TS laden" end to end with the emulator's streamer, ticking
// services through the remapper, refusals, live rates, and the page block into a new page offline.
#include "DVBS_PropFrame.h"
#include "InModBaseFrame.h"
#include "InModPropBaseFrame.h"
#include "ModuleTiles.h"

#include "BalloonHint.h"
#include "CoreHooks.h"
#include "DataRateGetter.h"
#include "DelphiFormat.h"
#include "DeviceEmulator.h"
#include "EmulatorModules.h"
#include "EmulatorStreamer.h"
#include "DVB_Utils.h"
#include "FieldNodeModel.h"
#include "InputFixture.h"
#include "InputPageFixture.h"
#include "Layer_UDPIPBase.h"
#include "Remux.h"
#include "SampleGetter.h"
#include "QProgBar.h"
#include "QtCoreHooks.h"
#include "RAG.h"
#include "RAGGraph.h"
#include "Stream.h"
#include "TestSupport.h"
#include "VAV_Controls.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QMenu>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <set>

using namespace InputPageCore;

namespace {

TEST(ModuleTiles, EveryTypeStringGivesItsTileWithPagesAndCaptions)
{
    TDeviceViewFactory f;
    RegisterModuleTiles(f);
    for (const TModuleTileType& t : ModuleTileTypes()) {
        SCOPED_TRACE(t.Type);
        TModFrameArgs a;
        a.Kind = t.Kind;
        a.SlotIndex = 2;
        a.FloatingAllowed = false;
        auto tile = f.CreateModuleFrame(t.Type, a);
        ASSERT_TRUE(tile);
        auto* frame = dynamic_cast<TTypedModFrame*>(tile.get());
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->GetTypeString(), t.Type);
        EXPECT_EQ(frame->TypeName, QString::fromUtf8(t.DevName));
        EXPECT_EQ(frame->Description, QString::fromUtf8(t.DevDescr));
        auto* p1 = dynamic_cast<TInputModPropFrame*>(frame->GetPropFrame(1));
        ASSERT_TRUE(p1);
        EXPECT_EQ(frame->GetPropFrame(2) != nullptr, t.Dual);
        EXPECT_EQ(p1->ModuleType, t.Type);
        QString caption;
        if (!t.Dual) caption = t.Kind == mkOutput ? QString::fromUtf8(t.DevDescr)
                                                  : QString::fromUtf8(t.DevDescr) + " (Steckplatz #3)";
        else caption = QString::fromUtf8(t.DevDescr) + (t.Kind == mkOutput ? " Kanal 1" : " Kanal 1 (Steckplatz #3)");
        EXPECT_EQ(p1->CaptionText(), caption);
        // The SDI encoder's page has its own second "Frontend" sheet.
        EXPECT_EQ(p1->BFPageControl->count(), t.Type == std::string("MPEG-SD") ? 11 : 10);
    }
    for (const char* wrong : {"dvb-s", "DVB-S ", "", "DVB"}) {
        EXPECT_FALSE(f.HasModuleFrame(wrong)) << wrong;
        EXPECT_FALSE(FindModuleTileType(wrong)) << wrong;
    }
}

TEST(ModuleTiles, LampsLabelsAndLayoutOfSingleAndDualTiles)
{
    TDeviceViewFactory f;
    RegisterModuleTiles(f);
    TModFrameArgs a;
    a.Kind = mkInput;
    a.SlotIndex = 0;
    a.FloatingAllowed = false;
    auto single = f.CreateModuleFrame("DVB-S", a);
    auto dual = f.CreateModuleFrame("DVB-2S", a);
    auto* s = static_cast<TInputModFrame*>(dynamic_cast<TCommonModFrame*>(single.get()));
    auto* d = static_cast<TInputModFrame*>(dynamic_cast<TCommonModFrame*>(dual.get()));
    EXPECT_EQ(s->labFE1->text(), "Frontend:");
    EXPECT_EQ(s->labTS1->text(), "Transportstrom:");
    EXPECT_EQ(s->ledFE1Status->x(), 96);
    EXPECT_FALSE(s->FE2Panel->isVisibleTo(s));
    EXPECT_EQ(d->labFE1->text(), "FE 1:");
    EXPECT_EQ(d->labTS2->text(), "TS 2:");
    EXPECT_EQ(d->ledFE2Status->x(), 40);
    EXPECT_TRUE(d->FE2Panel->isVisibleTo(d));
    // No caption runs under its lamp, and none is cut.
    for (auto* t : {s, d})
        for (auto [lab, led] : {std::pair{t->labFE1, t->ledFE1Status}, {t->labTS1, t->ledTS1Status},
                                {t->labFE2, t->ledFE2Status}, {t->labTS2, t->ledTS2Status}}) {
            SCOPED_TRACE(lab->text().toStdString());
            EXPECT_LT(lab->geometry().right(), led->x());
            EXPECT_GE(lab->width(), QFontMetrics(lab->font()).horizontalAdvance(lab->text()));
        }
    // The pages' events drive the lamps; channel 2 on a single tile only the hidden lamp.
    auto* page = dynamic_cast<TInputModPropFrame*>(d->GetPropFrame(2));
    page->OnTSStatus(7, 2);
    EXPECT_EQ(d->ledTS2Status->State(), 7);
    EXPECT_EQ(d->ledTS1Status->State(), -1);
    s->SetFrontendLED(6, 2);
    EXPECT_EQ(s->ledFE2Status->State(), 6);
    EXPECT_EQ(s->ledFE1Status->State(), -1);
}

// ---- Against the emulator

using inputfx::PageFixture;

TEST_F(PageFixture, ReadsTheModuleAndReportsATimeoutInTheStatusLine)
{
    TInputModPropFrame* p = Page(0);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->ModuleStatus, 0x30);
    EXPECT_EQ(p->SerialText, "00123456");
    EXPECT_EQ(p->TargetAddress, 1);
    auto* tile = static_cast<TInputModFrame*>(dynamic_cast<TCommonModFrame*>(model->Modules[0].get()));
    EXPECT_EQ(tile->ledFE1Status->State(), 1);
    // Sheets other than "Frontend" hide the read and write buttons.
    p->BFPageControl->setCurrentIndex(1);
    EXPECT_FALSE(p->BFbtnLoad->isVisibleTo(p));
    p->BFPageControl->setCurrentIndex(0);
    EXPECT_TRUE(p->BFbtnLoad->isVisibleTo(p));
    // A silent device: "<caption>: Timeout!".
    emu.AddFault(TEmulatorFault::Silent(20));
    status.clear();
    p->BFbtnLoadClick();
    ASSERT_FALSE(status.empty());
    EXPECT_EQ(status.back(), (p->CaptionText() + ": Timeout!").toStdString());
}

TEST_F(PageFixture, TSLadenEndToEndWithTheFixture)
{
    TInputModPropFrame* p = Page(0);
    p->ssTSSize->setValue(1);
    p->btnGetSample->click(); // through the operator's button
    ASSERT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(p->labPacketsSoll->text(), "735");
    EXPECT_EQ(p->labPacketsLost->text(), "0");
    EXPECT_EQ(p->labLostPercent->text(), "(0,00 %)");
    EXPECT_EQ(p->labFormat->text(), "188 Bytes/Packet");
    EXPECT_NEAR(p->labBitrate->property("tag").toDouble(), 20e6, 20e6 * 0.01);
    for (TNMSAlarmLED* l : {p->ledTSStatus, p->ledNIT, p->ledSDT, p->ledPAT, p->ledPMT, p->ledCAT})
        EXPECT_EQ(l->State(), 1) << l->objectName().toStdString();
    EXPECT_EQ(p->TSStatus, 1);
    auto* tile = static_cast<TInputModFrame*>(dynamic_cast<TCommonModFrame*>(model->Modules[0].get()));
    EXPECT_EQ(tile->ledTS1Status->State(), 1);
    EXPECT_TRUE(std::filesystem::exists(p->SampleFolder + "/" + p->SampleFileName));
    EXPECT_EQ(p->SampleFileName, "127.0.0.2_DVB-S_Slot1_Ch1.tss");

    // The tree: the fixture's three services and "Unreferenced PIDs" with 0x1FF0 only.
    ASSERT_EQ(p->Services.Roots.size(), 4u);
    EXPECT_EQ(p->Services.Roots[3]->Children.size(), 1u);
    EXPECT_EQ(p->Services.Roots[3]->Children[0]->PID(), 0x1FF0);
    EXPECT_EQ(p->ServiceModel()->data(p->ServiceModel()->index(0, 0), Qt::DisplayRole).toString(),
              "Eins (0x0001, 1)");

    // The table views show the families; the detail view the PMT entry of a focused stream.
    EXPECT_GT(p->PMTView->Tree().NodeCount(), 0u);
    EXPECT_GT(p->PATView->Tree().NodeCount(), 0u);
    auto* sm = p->ServiceModel();
    p->vtServices->setCurrentIndex(sm->index(0, 0, sm->index(0, 0)));
    EXPECT_GT(p->vtDetailInfo->model()->rowCount(), 0);
    p->vtServices->setCurrentIndex(sm->index(0, 0));
    EXPECT_EQ(p->vtDetailInfo->model()->rowCount(), 0);
    {
        // Programme 3's video stream carries a CA descriptor: the detail view shows the stream's
        // fields with the descriptor at its top level, whose CA PID has no ECM/EMM meaning there.
        const auto& drei = p->Services.Roots[2];
        int row = -1;
        for (size_t k = 0; k < drei->Children.size(); ++k)
            if (drei->Children[k]->PID() == 0x0301) row = static_cast<int>(k);
        ASSERT_GE(row, 0);
        p->vtServices->setCurrentIndex(sm->index(row, 0, sm->index(2, 0)));
        const QAbstractItemModel* dm = p->vtDetailInfo->model();
        auto text = [dm](const QModelIndex& parent, int r, int col) { return dm->data(dm->index(r, col, parent)).toString(); };
        const std::vector<std::array<QString, 3>> top = {{"Stream Type", "0x02", ""},    {"Reserved", "7", ""},
                                                         {"Elementary PID", "0x0301", ""}, {"Reserved", "15", ""},
                                                         {"ES Info Length", "6", ""}};
        ASSERT_EQ(dm->rowCount(), static_cast<int>(top.size()) + 1);
        for (int r = 0; r < static_cast<int>(top.size()); ++r) {
            EXPECT_EQ(text({}, r, TFieldNodeModel::ColName), top[static_cast<size_t>(r)][0]) << r;
            EXPECT_EQ(text({}, r, TFieldNodeModel::ColValue), top[static_cast<size_t>(r)][1]) << r;
        }
        const QModelIndex ca = dm->index(static_cast<int>(top.size()), 0);
        EXPECT_EQ(dm->data(ca).toString(), QString::fromStdString(DescriptorTagToName(0x09, 0xFFFFFFFF)));
        const std::vector<std::array<QString, 3>> rows = {{"Descriptor Tag", "0x09", ""},
                                                          {"Descriptor Length", "4", ""},
                                                          {"CA System ID", "0x0D00", QString::fromStdString(CASystemIdToText(0x0D00))},
                                                          {"Reserved", "7", ""},
                                                          {"CA PID", "0x01F2", ""},
                                                          {"Private Data", "", ""}};
        ASSERT_EQ(dm->rowCount(ca), static_cast<int>(rows.size()));
        for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
            SCOPED_TRACE(r);
            EXPECT_EQ(text(ca, r, TFieldNodeModel::ColName), rows[static_cast<size_t>(r)][0]);
            EXPECT_EQ(text(ca, r, TFieldNodeModel::ColValue), rows[static_cast<size_t>(r)][1]);
            EXPECT_EQ(text(ca, r, TFieldNodeModel::ColInfo), rows[static_cast<size_t>(r)][2]);
        }
        EXPECT_TRUE(p->vtDetailInfo->isExpanded(ca));
    }

    // Ticking service 1 routes its PIDs, raises the sum and every input page's rate line.
    ASSERT_TRUE(Tick(p, 0, true));
    const auto routed = model->Remapper->GetRoutedList(0, 1, true);
    EXPECT_EQ(std::set<uint16_t>(routed.begin(), routed.end()), (std::set<uint16_t>{0x101, 0x102, 0x1F0, 0x1F1}));
    EXPECT_NEAR(model->RateSum, p->Services.Roots[0]->Data->Rate.ToDouble(), 1e-6);
    const QString line = QString::fromStdString(DFormat("%f kBit/s", model->RateSum));
    for (int slot : {0, 1})
        for (int ch : {1, 2})
            if (auto* q = Page(slot, ch)) {
                EXPECT_EQ(q->labDataRate->text(), line) << slot << "/" << ch;
            }
    ASSERT_TRUE(Tick(p, 1, true));
    ASSERT_TRUE(Tick(p, 0, false));
    ASSERT_TRUE(Tick(p, 1, false));
    EXPECT_NEAR(model->RateSum, 0.0, 1e-6);
    EXPECT_TRUE(messages.empty());

    // A new capture forgets the analysis; the routed PIDs go and the sum stays right.
    ASSERT_TRUE(Tick(p, 0, true));
    modules.SetMatrix({0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00});
    model->SetMatrix(modules.Matrix());
    p->ClearAnalysis();
    EXPECT_TRUE(messages.empty());
    EXPECT_NEAR(model->RateSum, 0.0, 1e-6);
    EXPECT_TRUE(model->Remapper->GetRoutedList(0, 1, true).empty());
    EXPECT_EQ(p->TSStatus, -1);
    EXPECT_EQ(tile->ledTS1Status->State(), -1);
}

TEST_F(PageFixture, NoInputSignalAndDebugFileLoads)
{
    TInputModPropFrame* p = Page(0);
    p->ssTSSize->setValue(1);
    p->btnGetSampleClick();
    ASSERT_EQ(p->TSStatus, 1);
    const std::string tss = p->SampleFolder + "/" + p->SampleFileName;
    const auto size = std::filesystem::file_size(tss);
    // Status 0x31: refused, the analysis stays.
    p->ModuleStatus = 0x31;
    modules.SetModule(1, 1, [] {
        TEmulatedModule m;
        m.Type = "DVB-S";
        m.Status = 0x31;
        return m;
    }());
    p->btnGetSampleClick();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Kein Eingangssignal!");
    EXPECT_EQ(p->Services.Roots.size(), 4u);
    // Cancelled debug-file dialog: nothing changes.
    p->cbFromFile->setChecked(true);
    TInputModPropFrame::OpenFileHook = [](QWidget*, const QString&, const QString&) { return QString(); };
    p->btnGetSampleClick();
    EXPECT_EQ(p->Services.Roots.size(), 4u);
    // A debug file: no .tss written, the ".ts" of the sample name deleted.
    const std::string copy = dir + "/copy.tss";
    std::filesystem::copy_file(tss, copy);
    std::filesystem::path ts = tss;
    ts.replace_extension(".ts");
    { std::ofstream(ts.string()) << "x"; }
    std::filesystem::remove(tss);
    TInputModPropFrame::OpenFileHook = [copy](QWidget*, const QString&, const QString&) {
        return QString::fromStdString(copy);
    };
    p->btnGetSampleClick();
    EXPECT_EQ(p->TSStatus, 1);
    EXPECT_EQ(p->DebugFileName, copy);
    EXPECT_FALSE(std::filesystem::exists(tss));
    EXPECT_FALSE(std::filesystem::exists(ts));
    EXPECT_EQ(p->ssTSSize->value(), EstimateSampleSizeMB(copy));
    EXPECT_GT(size, 0u);
    // A foreign file: TS lamp 6.
    const std::string foreign = dir + "/foreign.tss";
    { std::ofstream(foreign, std::ios::binary) << std::string(1460 * 50, '\x11'); }
    TInputModPropFrame::OpenFileHook = [foreign](QWidget*, const QString&, const QString&) {
        return QString::fromStdString(foreign);
    };
    p->btnGetSampleClick();
    EXPECT_EQ(p->ledTSStatus->State(), 6);
    EXPECT_EQ(p->TSStatus, 6);
}

TEST_F(PageFixture, ACaptureWithoutDatagramsKeepsTheLastSampleFileAndAFailedWriteIsReported)
{
    TInputModPropFrame* p = Page(0);
    p->ssTSSize->setValue(1);
    p->btnGetSampleClick();
    ASSERT_EQ(p->TSStatus, 1);
    const std::string tss = p->SampleFolder + "/" + p->SampleFileName;
    const auto size = std::filesystem::file_size(tss);

    // The device never starts streaming: nothing comes, the last sample file stays as it was.
    emu.AddFault(TEmulatorFault::Dropped(-1, RemuxProtocol::cmdStartStream));
    p->btnGetSampleClick();
    emu.ClearFaults();
    EXPECT_EQ(p->TSStatus, 6);
    ASSERT_TRUE(std::filesystem::exists(tss));
    EXPECT_EQ(std::filesystem::file_size(tss), size);

    // A folder that cannot be made (a file stands in its place): the failure is reported.
    const std::string blocked = dir + "/blocked";
    { std::ofstream(blocked) << "x"; }
    p->SampleFolder = blocked + "/Streams";
    status.clear();
    p->btnGetSampleClick();
    EXPECT_EQ(p->TSStatus, 1); // the analysis itself is fine
    ASSERT_FALSE(status.empty());
    EXPECT_NE(status.back().find("Sample-Datei nicht geschrieben"), std::string::npos) << status.back();
}

TEST_F(PageFixture, ASILoopSlotRefusesAndRegistersNothing)
{
    // Multiplexer output through the ASI loop of slot 6.
    modules.SetMatrix({0x00, 0x40, 0x40, 0x00, 0x00, 0x00, 0x00, 0x84, 0x00});
    model->SetMatrix(modules.Matrix());
    ASSERT_TRUE(model->IsASILoop());
    TInputModPropFrame* p = Page(5);
    ASSERT_TRUE(p);
    p->ssTSSize->setValue(1);
    p->btnGetSampleClick();
    ASSERT_GE(p->Services.Roots.size(), 3u);
    for (int i = 0; i < model->Remapper->Count(); ++i) EXPECT_NE(model->Remapper->Entry(i)->SlotIndex, 5);
    messages.clear();
    EXPECT_FALSE(Tick(p, 0, true));
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0], "Services bei geschalteter ASI-Loop nicht wählbar!");
    EXPECT_EQ(model->RateSum, 0.0);
}

TEST_F(PageFixture, LiveRatesAndStop)
{
    // Commands are counted below: a reply slower than the fixture's short wait on a loaded machine
    // would make the transport send a command again.
    model->Transport->SetTimeout(5000);
    TInputModPropFrame* p = Page(0);
    p->ssTSSize->setValue(1);
    p->btnGetSampleClick();
    ASSERT_EQ(p->TSStatus, 1);
    EXPECT_GE(p->LiveBufferCount(), 64);
    EXPECT_LE(p->LiveBufferCount(), 65536);
    // The analysed run decides the buffer, not the size box (600 MB would mean ~1 M datagrams each).
    const int perBuffer = p->LiveBufferCount();
    p->ssTSSize->setValue(600);
    EXPECT_EQ(p->LiveBufferCount(), perBuffer);
    p->ssTSSize->setValue(1);
    p->BFPageControl->setCurrentWidget(p->tsLive);
    p->sbPlayClick();
    ASSERT_TRUE(p->Measuring());
    // Wait for a few reports.
    for (int i = 0; i < 60 && p->Rates[0].Max.ToDouble() == 0.0; ++i) QTest::qWait(100);
    QTest::qWait(1500);
    // The streamed rate of a PID: its share of the fixture's packets at 20 Mbit/s.
    std::map<uint16_t, int> counts;
    for (size_t i = 0; i + 188 <= fixture.size(); i += 188)
        ++counts[static_cast<uint16_t>(((uint8_t(fixture[i + 1]) & 0x1F) << 8) | uint8_t(fixture[i + 2]))];
    const double packets = double(fixture.size() / 188);
    int checked = 0;
    for (const TRateNode& r : p->Rates) {
        const double streamed = counts[r.PID] / packets * 20e6 / 1000.0;
        if (streamed < 1000) continue; // the busy PIDs: one packet more or less is 1 % there
        EXPECT_NEAR(r.Max.ToDouble(), streamed, streamed * 0.01) << r.PID;
        EXPECT_NEAR(r.Min.ToDouble(), streamed, streamed * 0.01) << r.PID;
        ++checked;
    }
    EXPECT_GT(checked, 0);
    // "TV" keeps it, "Services" stops it (with the stop command).
    p->BFPageControl->setCurrentWidget(p->tsTV);
    EXPECT_TRUE(p->Measuring());
    p->BFPageControl->setCurrentWidget(p->tsLive);
    emu.ClearRequests();
    ASSERT_EQ(emu.State().OutputRunning, 1);
    p->BFPageControl->setCurrentWidget(p->tsServices);
    EXPECT_FALSE(p->Measuring());
    EXPECT_FALSE(model->StreamingOn);
    EXPECT_EQ(StopCommands(), 1);
    EXPECT_EQ(emu.State().OutputRunning, 0);

    // A sample-file replay runs inside the click (showing "STOP") and ends with the file.
    p->DebugFileName = p->SampleFolder + "/" + p->SampleFileName;
    p->BFPageControl->setCurrentWidget(p->tsLive);
    emu.ClearRequests();
    // Meanwhile the device counts as busy: reconnect, configuration load and address change wait.
    std::vector<std::pair<bool, std::string>> busy; // each change with the button's glyph then
    CoreHooks::Hooks().BusyChanged = [&](bool on) { busy.push_back({on, p->sbPlay->text().toStdString()}); };
    p->sbPlayClick();
    CoreHooks::Hooks().BusyChanged = nullptr;
    EXPECT_EQ(busy, (std::vector<std::pair<bool, std::string>>{{true, "STOP"}, {false, "STOP"}}));
    EXPECT_FALSE(CoreHooks::IsDeviceBusy());
    EXPECT_FALSE(p->Measuring());
    EXPECT_EQ(emu.RequestCount(), 0u); // the device is not asked
    EXPECT_EQ(p->sbPlay->text(), "PLAY");
}

TEST_F(PageFixture, TheDevicesStreamingEndsWhenAPageGoesOrAStartGetsNoReply)
{
    TInputModPropFrame* p = Page(0);
    p->ssTSSize->setValue(1);
    p->btnGetSampleClick();
    ASSERT_EQ(p->TSStatus, 1);
    p->BFPageControl->setCurrentWidget(p->tsLive);

    // The device starts streaming but its answer never comes: nothing runs and the device is stopped.
    emu.AddFault(TEmulatorFault::Silent(-1, RemuxProtocol::cmdStartStream));
    emu.ClearRequests();
    p->sbPlayClick();
    emu.ClearFaults();
    EXPECT_FALSE(p->Measuring());
    EXPECT_EQ(p->sbPlay->text(), "PLAY");
    EXPECT_GE(StopCommands(), 1);
    EXPECT_EQ(emu.State().OutputRunning, 0);

    // A page freed while it measures (reconnect, configuration load) switches the streaming off. The
    // stop commands are counted: the transport waits long enough for a loaded machine's reply, so it
    // never sends one again.
    model->Transport->SetTimeout(5000);
    p->sbPlayClick();
    ASSERT_TRUE(p->Measuring());
    ASSERT_EQ(emu.State().OutputRunning, 1);
    emu.ClearRequests();
    model->ClearModules();
    EXPECT_EQ(StopCommands(), 1);
    EXPECT_EQ(emu.State().OutputRunning, 0);
    EXPECT_FALSE(model->StreamingOn);

    // So the next capture after the modules are read again is not refused as busy.
    ASSERT_TRUE(model->Connect(true));
    TInputModPropFrame* again = Page(0);
    ASSERT_TRUE(again);
    again->ssTSSize->setValue(1);
    messages.clear();
    again->btnGetSampleClick();
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(again->TSStatus, 1);

    // The program ending while a page measures (the model goes with its tiles) stops the streaming too.
    again->BFPageControl->setCurrentWidget(again->tsLive);
    again->sbPlayClick();
    ASSERT_TRUE(again->Measuring());
    emu.ClearRequests();
    model.reset();
    EXPECT_EQ(StopCommands(), 1);
    EXPECT_EQ(emu.State().OutputRunning, 0);
}

TEST_F(PageFixture, PageBlockRoundTripsIntoANewPageAndRefusesTruncations)
{
    TInputModPropFrame* p = Page(0);
    p->ssTSSize->setValue(1);
    p->btnGetSampleClick();
    ASSERT_TRUE(Tick(p, 0, true));
    TMemoryStream out;
    ASSERT_TRUE(p->SaveToStream(&out));
    const std::string bytes = out.Data();

    // A fresh page of the same type (the block ends with the type page's own fields).
    TDVBSPropFrame fresh(nullptr, "DVB-S", 1, 0, 1, false, false);
    int tsLamp = 0;
    fresh.OnTSStatus = [&](int s, int) { tsLamp = s; };
    TMemoryStream in(bytes);
    ASSERT_TRUE(fresh.LoadFromStream(&in));
    EXPECT_EQ(in.Remaining(), 0);
    EXPECT_EQ(tsLamp, 1);
    EXPECT_EQ(fresh.labPacketsSoll->text(), "735");
    EXPECT_EQ(fresh.ledPAT->State(), 1);
    EXPECT_EQ(fresh.Services.Roots.size(), 4u);
    EXPECT_EQ(fresh.Services.Roots[0]->Check, csChecked);
    // Each graph line is shown exactly when its rate node is ticked; the maximum line stays shown.
    int ticked = 0;
    for (const TRateNode& r : fresh.Rates) {
        EXPECT_EQ(fresh.Graph->GraphOfKey(static_cast<int16_t>(r.PID))->GetVisible(), r.Check == csChecked) << r.PID;
        ticked += r.Check == csChecked ? 1 : 0;
    }
    EXPECT_GT(ticked, 0);
    EXPECT_TRUE(fresh.Graph->MaxGraph()->GetVisible());
    TMemoryStream again;
    ASSERT_TRUE(fresh.SaveToStream(&again));
    EXPECT_EQ(again.Data(), bytes);

    TDVBSPropFrame other(nullptr, "DVB-S", 1, 0, 1, false, false);
    for (size_t cut = 0; cut < bytes.size(); cut += 97) {
        TMemoryStream s(bytes.substr(0, cut));
        EXPECT_FALSE(other.LoadFromStream(&s)) << cut;
        EXPECT_EQ(other.labPacketsSoll->text(), "-");
        EXPECT_TRUE(other.Services.Roots.empty());
        EXPECT_EQ(other.TSStatus, -1);
    }
}

} // namespace

// ---- A real broadcast capture, checked against tshark

namespace {

std::string RunTShark(const std::string& file, const std::string& filter, const std::vector<std::string>& fields)
{
    std::string cmd = "tshark -r '" + file + "' -Y '" + filter + "' -T fields";
    for (const auto& f : fields) cmd += " -e " + f;
    cmd += " 2>/dev/null";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

std::vector<std::string> Split(const std::string& s, char sep)
{
    std::vector<std::string> r;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            r.push_back(cur);
            cur.clear();
        } else cur += c;
    }
    r.push_back(cur);
    return r;
}

struct Rai108 : PageFixture {
    void SetUp() override
    {
        file = std::string(QZ_TESTDATA_DIR) + "/ts/dvbt_italy_rai_pat_pmt_sdt_nit_test-108.ts";
        if (!std::filesystem::exists(file)) GTEST_SKIP() << "test capture absent: " << file;
        PageFixture::SetUp();
        ASSERT_TRUE(streamer.SetSourceFile(1, file));
    }
    std::string file;
};

TEST_F(Rai108, ServicesAndPIDsAsTSharkSeesThem)
{
    if (std::system("tshark -v >/dev/null 2>&1") != 0) GTEST_SKIP() << "tshark is not installed";
    // PAT: programme -> PMT PID; SDT actual: id -> name, type; PMT: programme -> elementary PIDs.
    std::map<int, int> pat;
    for (const auto& line : Split(RunTShark(file, "mpeg_pat", {"mpeg_pat.prog_num", "mpeg_pat.prog_map_pid"}), '\n')) {
        const auto f = Split(line, '\t');
        if (f.size() < 2 || f[0].empty()) continue;
        const auto progs = Split(f[0], ','), pids = Split(f[1], ',');
        for (size_t i = 0; i < progs.size() && i < pids.size(); ++i)
            pat[std::stoi(progs[i], nullptr, 0)] = std::stoi(pids[i], nullptr, 0);
    }
    pat.erase(0);
    std::map<int, std::pair<std::string, int>> sdt;
    for (const auto& line : Split(RunTShark(file, "dvb_sdt && mpeg_sect.tid == 0x42",
                                            {"dvb_sdt.svc.id", "mpeg_descr.svc.svc_name", "mpeg_descr.svc.type"}),
                                  '\n')) {
        const auto f = Split(line, '\t');
        if (f.size() < 3 || f[0].empty()) continue;
        const auto ids = Split(f[0], ','), names = Split(f[1], ','), types = Split(f[2], ',');
        for (size_t i = 0; i < ids.size() && i < names.size() && i < types.size(); ++i)
            sdt[std::stoi(ids[i], nullptr, 0)] = {names[i], std::stoi(types[i], nullptr, 0)};
    }
    std::map<int, std::set<int>> pmt;
    for (const auto& line :
         Split(RunTShark(file, "mpeg_pmt", {"mpeg_pmt.pg_num", "mpeg_pmt.stream.elementary_pid"}), '\n')) {
        const auto f = Split(line, '\t');
        if (f.size() < 2 || f[0].empty()) continue;
        for (const auto& pid : Split(f[1], ','))
            if (!pid.empty()) pmt[std::stoi(f[0], nullptr, 0)].insert(std::stoi(pid, nullptr, 0));
    }
    ASSERT_FALSE(pat.empty());

    TInputModPropFrame* p = Page(0);
    p->ssTSSize->setValue(4); // covers the whole file
    p->btnGetSampleClick();
    ASSERT_TRUE(messages.empty()) << messages.front();
    ASSERT_NE(p->TSStatus, 6);
    EXPECT_GE(std::filesystem::file_size(p->SampleFolder + "/" + p->SampleFileName) / 1460 * 1428,
              std::filesystem::file_size(file));
    std::map<int, const TServiceNode*> tree;
    for (const auto& r : p->Services.Roots)
        if (r->Data->ServiceID != 0xFFFF) tree[r->Data->ServiceID] = r.get();
    ASSERT_EQ(tree.size(), pat.size());
    for (const auto& [prog, pmtPid] : pat) {
        SCOPED_TRACE(prog);
        ASSERT_TRUE(tree.count(prog));
        const TServiceNode& s = *tree[prog];
        EXPECT_EQ(s.Data->PMTPID, pmtPid);
        if (sdt.count(prog)) {
            EXPECT_EQ(ToUtf8(StripControl(s.Data->ServiceNameW)), sdt[prog].first);
            EXPECT_EQ(s.Data->ServiceType, sdt[prog].second);
        }
        std::set<int> es;
        for (const auto& c : s.Children)
            if (c->Data->Kind == 5) es.insert(c->Data->ESPID);
        EXPECT_EQ(es, pmt[prog]);
    }

    // Ticking every service routes the union of their PIDs; shared PIDs count once in the sum.
    std::map<uint16_t, double> unique;
    for (int row = 0; row < static_cast<int>(p->Services.Roots.size()); ++row) {
        if (p->Services.Roots[static_cast<size_t>(row)]->Data->ServiceID == 0xFFFF) continue;
        ASSERT_TRUE(Tick(p, row, true));
        for (const auto& c : p->Services.Roots[static_cast<size_t>(row)]->Children)
            if (c->PID() != 0xFFFF) unique[c->PID()] = c->Data->Rate.ToDouble();
    }
    double sum = 0;
    for (const auto& [pid, rate] : unique) sum += rate;
    EXPECT_NEAR(model->RateSum, sum, 1e-6);
    // The capture's shared PIDs are among them, each in several services and yet counted once above.
    int shared = 0;
    for (uint16_t pid : {0x07D1, 0x07D2, 0x0BB9, 0x0BBA, 0x0C1D}) {
        int nodes = 0;
        p->Services.ForEachPIDNode([&](TServiceNode& n) { nodes += n.PID() == pid ? 1 : 0; });
        shared += nodes >= 2 ? 1 : 0;
    }
    EXPECT_GT(shared, 0);
    for (int row = 0; row < static_cast<int>(p->Services.Roots.size()); ++row) Tick(p, row, false);
    EXPECT_NEAR(model->RateSum, 0.0, 1e-6);

    // Screenshots of the sheets when asked for (QZ_SCREENSHOT_DIR).
    if (const char* shots = std::getenv("QZ_SCREENSHOT_DIR")) {
        Tick(p, 0, true);
        p->Execute(true, false, true, nullptr);
        for (auto [sheet, name] : {std::pair<QWidget*, const char*>{p->tsTSAnalyse, "ts_analyse"},
                                   {p->tsServices, "services"},
                                   {p->tsTables[3], "pmt"},
                                   {p->tsLive, "live"}}) {
            p->BFPageControl->setCurrentWidget(sheet);
            if (sheet == p->tsLive) {
                p->sbPlayClick();
                QTest::qWait(4000);
            }
            if (sheet == p->tsTables[3]) p->PMTView->ExpandAllClick();
            QTest::qWait(300);
            p->window()->grab().save(QString("%1/input_page_%2.png").arg(shots, name));
        }
        p->BFPageControl->setCurrentWidget(p->tsServices);
    }
}

} // namespace

namespace {

TEST(InputPageOffline, LiveReportsReplaceTheLastOneAndTheLoadLine)
{
    TGenericInputPropFrame p(nullptr, "DVB-S", 1, 0, 1, false, false);
    TRateNode a, b;
    a.PID = 0x100;
    b.PID = 0x101;
    p.Rates = {a, b};
    p.UpdateLiveRates({{0x100, 10, 1000.0}, {0x101, 20, 2000.0}});
    ASSERT_EQ(p.GraphValues.size(), 2u);
    EXPECT_DOUBLE_EQ(p.Rates[1].Max.ToDouble(), 2000.0);
    // A PID missing from the next report has no value any more (nothing stale is shown as live).
    p.UpdateLiveRates({{0x100, 10, 1500.0}});
    ASSERT_EQ(p.GraphValues.size(), 1u);
    EXPECT_EQ(p.GraphValues[0].first, 0x100);
    EXPECT_DOUBLE_EQ(p.Rates[0].Min.ToDouble(), 1000.0);
    EXPECT_DOUBLE_EQ(p.Rates[0].Max.ToDouble(), 1500.0);

    // The load line: 50 % and 46 %; without an output rate only the label changes.
    p.ShowSelectedRate(38000000, 1, 17517.6);
    EXPECT_EQ(p.ProgDataRate->caption(), "50%");
    EXPECT_EQ(p.ProgDataRate->position(), 50);
    p.ShowSelectedRate(38000000, 0, 17517.6);
    EXPECT_EQ(p.ProgDataRate->caption(), "46%");
    p.ShowSelectedRate(0, 0, 100.0);
    EXPECT_EQ(p.ProgDataRate->caption(), "46%");
    EXPECT_EQ(p.labDataRate->text(), "100,00 kBit/s");
}

TEST(InputPageOffline, DetailCaptionsGraphControlsMenuAndHint)
{
    TGenericInputPropFrame p(nullptr, "DVB-S", 1, 0, 1, false, false);
    // The detail tree: "Name", "Wert", "Info"; the length is not shown.
    QAbstractItemModel* dm = p.vtDetailInfo->model();
    EXPECT_EQ(dm->headerData(0, Qt::Horizontal).toString(), "Name");
    EXPECT_EQ(dm->headerData(2, Qt::Horizontal).toString(), "Wert");
    EXPECT_EQ(dm->headerData(3, Qt::Horizontal).toString(), "Info");
    EXPECT_TRUE(p.vtDetailInfo->isColumnHidden(1));

    // Three PIDs of an analysed sample, all lines hidden at first.
    p.Sample.PIDStats = {{0x100, 100, 3000.0}, {0x101, 200, 6000.0}, {0x102, 50, 1500.0}};
    p.BuildDataRateTree();
    ASSERT_EQ(p.Rates.size(), 3u);
    auto visible = [&] {
        int n = 0;
        for (const TRateNode& r : p.Rates) n += p.Graph->GraphOfKey(static_cast<int16_t>(r.PID))->GetVisible() ? 1 : 0;
        return n;
    };
    EXPECT_EQ(visible(), 0);
    EXPECT_TRUE(p.Graph->MaxGraph()->GetVisible());
    // The rate tree's menu: every PID ticked and its line shown, then none.
    QStringList items;
    for (QAction* a : p.pmDataRates->actions()) items << a->text();
    EXPECT_EQ(items, (QStringList{"Alle PIDs wählen", "Keine PIDs wählen"}));
    p.pmDataRates->actions()[0]->trigger();
    EXPECT_EQ(visible(), 3);
    for (const TRateNode& r : p.Rates) EXPECT_EQ(r.Check, csChecked);
    p.pmDataRates->actions()[1]->trigger();
    EXPECT_EQ(visible(), 0);
    for (const TRateNode& r : p.Rates) EXPECT_EQ(r.Check, csUnchecked);
    p.miCheckAllPIDsClick();

    // The background colour box: white at first; another colour repaints the graph's background.
    EXPECT_EQ(p.cbBackColor->currentText(), "White");
    EXPECT_EQ(p.Graph->GetBackgroundColor(), 0xFFFFFFu);
    p.cbBackColor->setCurrentIndex(p.cbBackColor->findText("Cream"));
    EXPECT_EQ(p.Graph->GetBackgroundColor(), 0xF0FBFFu);
    EXPECT_EQ(QColor(p.imgDataRate->pixmap().toImage().pixel(2, 2)), QColor(0xFF, 0xFB, 0xF0));

    // The hint: the mouse over a PID's colour shows its hint once; another colour the other PID's.
    for (int i = 0; i < 10; ++i) p.UpdateLiveRates({{0x100, 10, 3000.0 + i}, {0x101, 20, 6000.0}, {0x102, 5, 1500.0}});
    auto pointOf = [&](TColor c) {
        const QImage& img = p.Graph->GetPicture();
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QRgb px = img.pixel(x, y);
                if ((TColor(qRed(px)) | TColor(qGreen(px)) << 8 | TColor(qBlue(px)) << 16) == c) return QPoint(x, y);
            }
        return QPoint(-1, -1);
    };
    const QPoint a = pointOf(p.Rates[1].Colour), b = pointOf(p.Rates[0].Colour);
    ASSERT_GE(a.x(), 0);
    ASSERT_GE(b.x(), 0);
    p.imgDataRateMouseMove(a);
    ASSERT_TRUE(p.BalloonHint1->Shown());
    EXPECT_EQ(p.BalloonHint1->Header(), "Unreferenced PID\r\nPID 0x0101");
    EXPECT_EQ(p.BalloonHint1->Text(), "Min:   6000,00 kBit/s\r\nMax:  6000,00 kBit/s");
    p.BalloonHint1->CancelHint();
    p.imgDataRateMouseMove(a + QPoint(0, 0));
    EXPECT_FALSE(p.BalloonHint1->Shown()); // the same colour again: nothing new
    p.imgDataRateMouseMove(b);
    ASSERT_TRUE(p.BalloonHint1->Shown());
    EXPECT_EQ(p.BalloonHint1->Header(), "Unreferenced PID\r\nPID 0x0100");
    EXPECT_EQ(p.BalloonHint1->Text(), "Min:   3000,00 kBit/s\r\nMax:  3009,00 kBit/s");
    p.BalloonHint1->CancelHint();
}

} // namespace
