// Page "tv": an input page's "TV" tab with the TV preview docked, playing a fixture stream (made with
// ffmpeg: MPEG-2 720x576 on PID 0x200, MP2 on 0x201, service 0x0101) that the emulator streams to a
// live rate measurement, which relays it to the player's port. Run on xcb to see the video (-wid).
#include "DataRateGetter.h"
#include "DockUtils.h"
#include "EmulatorStreamer.h"
#include "Gallery.h"
#include "MPLayer.h"
#include "TVFrm.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

class TTVGalleryPage : public QTabWidget {
public:
    TTVGalleryPage()
    {
        setWindowTitle("Eingang 1 - TV");
        addTab(new QLabel("Analyse"), "Analyse");
        auto* sheet = new QWidget;
        sheet->setLayout(new QVBoxLayout);
        sheet->layout()->setContentsMargins(0, 0, 0, 0);
        auto* site = new QFrame(sheet);
        site->setObjectName("pnlTVMain");
        sheet->layout()->addWidget(site);
        addTab(sheet, "TV");
        setCurrentIndex(1);
        const QString dir = QDir::tempPath();
        m_tv = new TTVForm((dir + "/qz_gallery_tv.dat").toStdString(), this);
        m_dock.FileName = (dir + "/qz_gallery_tv.dat").toStdString();
        m_dock.SaveOnDestroy = false;
        m_dock.Setup({site}, {nullptr}, {m_tv}, {1});
        m_dock.ManualDock(m_tv, site);
        const int port = 47310;
        m_tv->SetStreamURL("udp://@localhost:" + std::to_string(port + 1));
        TServiceInfo s;
        s.ServiceID = 0x0101;
        s.ServiceType = 0x01;
        s.Name = "Testbild";
        s.VideoPID = 0x200;
        s.Audio = {{0x201, "deu", ""}};
        m_tv->SetServiceList({s}, true);
        m_tv->Player().AudioOut = 1;
        resize(680, 640);

        const QString ts = dir + "/qz_gallery_tv.ts";
        if (!QFile::exists(ts)) {
            QProcess::execute(QStandardPaths::findExecutable("ffmpeg"),
                              {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=720x576:rate=25", "-f", "lavfi", "-i",
                               "sine=frequency=440:sample_rate=48000", "-t", "6", "-c:v", "mpeg2video", "-b:v", "3M",
                               "-c:a", "mp2", "-mpegts_service_id", "0x0101", "-mpegts_pmt_start_pid", "0x100",
                               "-mpegts_start_pid", "0x200", "-f", "mpegts", ts});
        }
        TTSDataRateGetter::DefaultBindAddress = "127.0.0.1";
        m_getter = std::make_unique<TTSDataRateGetter>();
        m_getter->SetPort(port);
        m_getter->Start();
        m_streamer.SetSourceFile(EmulatorStreamer::AnySelection, ts.toStdString());
        m_streamer.SetRate(4e6);
        m_streamer.SetLimits(400000, 120);
        m_streamer.Start("127.0.0.1", static_cast<uint16_t>(port), 0);
        QTimer::singleShot(1000, m_tv, [this] {
            for (QAction* a : m_tv->ProgramActions()) a->trigger();
            m_tv->aPlay->trigger();
        });
    }
    ~TTVGalleryPage() override
    {
        delete m_tv;
        m_streamer.Stop();
    }

private:
    TTVForm* m_tv;
    TDockUtil m_dock;
    std::unique_ptr<TTSDataRateGetter> m_getter;
    EmulatorStreamer m_streamer;
};

GalleryPage page("tv", [] { return new TTVGalleryPage; });

} // namespace
