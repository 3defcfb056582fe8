// Page "tv": a real input page (DVB-S, slot 1) of a device that the in-process emulator plays on
// 127.0.0.31, streaming a fixture made with ffmpeg (MPEG-2 720x576 on PID 0x200, MP2 on 0x201, service
// 0x0101). The page takes a 1 MB sample ("TS laden"), starts its live measurement on "Live!" (which
// relays the stream to the player's port), goes to "TV" and plays. Run on xcb to see the video (-wid).
// The page ends the program after 30 s, so that the player is stopped by the TV window as it goes.
#include "CoreHooks.h"
#include "DataRateGetter.h"
#include "DeviceEmulator.h"
#include "EmulatorModules.h"
#include "EmulatorStreamer.h"
#include "Gallery.h"
#include "InModPropBaseFrame.h"
#include "Layer_UDPIPBase.h"
#include "MPLayer.h"
#include "ModuleTiles.h"
#include "QtCoreHooks.h"
#include "Remux.h"
#include "SampleGetter.h"
#include "TVFrm.h"

#include "../modules/PlayerFixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>

namespace {

class TTVGalleryPage : public QWidget {
public:
    TTVGalleryPage()
    {
        setWindowTitle("DE-Rozer - Eingang 1 - TV");
        resize(700, 780);
        CoreHooks::Hooks().RunOnGuiThreadAndWait = RunOnQtGuiThreadAndWait;
        CoreHooks::Hooks().ProcessMessages = [] { QCoreApplication::processEvents(); };
        TTSSampleGetter::DefaultBindAddress = "127.0.0.1";
        TTSDataRateGetter::DefaultBindAddress = "127.0.0.1";
        TInputModPropFrame::DebugSetting = true;
        SetMessageDialogHook([](const TlcMessageDialogInfo& info) {
            std::fprintf(stderr, "message: %s\n", info.Message.c_str());
            return TMsgDlgAnswer::Escape();
        });
        const QString ts = playerfx::FixtureTS();
        if (ts.isEmpty()) {
            std::fprintf(stderr, "ffmpeg could not make the fixture stream\n");
            return;
        }
        const int port = playerfx::FreePortPair(57160, 57200, "127.0.0.31");
        std::string error;
        if (!port || !m_emu.Start("127.0.0.31", static_cast<uint16_t>(port), &error)) {
            std::fprintf(stderr, "emulator: %s\n", error.c_str());
            return;
        }
        playerfx::EmulateDVBSDevice(m_emu, m_modules, m_streamer);
        m_streamer.SetRate(4e6);
        m_streamer.SetSourceFile(EmulatorStreamer::AnySelection, ts.toStdString());
        m_model = ConnectGalleryModel("qz_gallery_tv.dat", m_emu, m_views);
        if (!m_model) return;
        m_page = dynamic_cast<TInputModPropFrame*>(m_model->Modules[0]->GetPropFrame(1));
        if (!m_page) return;
        m_page->SampleFolder = QDir::tempPath().toStdString() + "/qz_gallery_streams";
        m_page->Execute(true, false, false, this);
        QTimer::singleShot(500, this, [this] { Run(); });
        QTimer::singleShot(30000, qApp, [] { QApplication::quit(); });
    }
    ~TTVGalleryPage() override
    {
        m_model.reset();
        m_streamer.Stop();
        m_emu.Stop();
    }

private:
    // The operator's steps: "TS laden", "Live!" PLAY, "TV", Play.
    void Run()
    {
        m_page->BFPageControl->setCurrentWidget(m_page->tsTSAnalyse);
        m_page->ssTSSize->setValue(1);
        m_page->btnGetSampleClick();
        m_page->BFPageControl->setCurrentWidget(m_page->tsLive);
        m_page->sbPlayClick();
        QTimer::singleShot(1500, this, [this] {
            m_page->BFPageControl->setCurrentWidget(m_page->tsTV);
            TTVForm* tv = m_page->TVForm;
            tv->Player().AudioOut = 1;
            if (QAction* service = tv->ProgramAction("a257_512_513")) service->trigger();
            tv->aPlay->trigger();
        });
    }

    DeviceEmulator m_emu;
    EmulatorModules m_modules;
    EmulatorStreamer m_streamer;
    TDeviceViewFactory m_views;
    std::unique_ptr<TQZRemux> m_model;
    TInputModPropFrame* m_page = nullptr;
};

GalleryPage page("tv", [] { return new TTVGalleryPage; });

} // namespace
