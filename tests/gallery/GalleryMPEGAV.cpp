// Page "mpegav-factory": the MPEG-AV encoder page (slot 1) of a device that the in-process emulator plays
// on 127.0.0.24. The page is given a CBR rate and the test picture and saves them; "Factory Settings" is
// then answered "Ja" in the real message box, and the page shows what the module reads back: its
// defaults (CBR 6.000 MBit/s, test picture off).
#include "DeviceEmulator.h"
#include "EmulatorModules.h"
#include "Encoder_PropFrame.h"
#include "Gallery.h"
#include "Layer_UDPIPBase.h"
#include "ModuleTiles.h"
#include "VAV_Controls.h"
#include "RadioGroup.h"
#include "Remux.h"
#include "lcQtMessageDialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

namespace {

class TMPEGAVGalleryPage : public QWidget {
public:
    TMPEGAVGalleryPage()
    {
        setWindowTitle("DE-Rozer - Eingang 1 - MPEG-AV");
        resize(700, 760);
        std::string error;
        if (!m_emu.Start("127.0.0.24", 0, &error)) {
            std::fprintf(stderr, "emulator: %s\n", error.c_str());
            return;
        }
        m_emu.Modify([](TEmulatedDevice& d) { d.Model = 6481; });
        m_modules.ClearModules();
        m_modules.SetModule(1, 1, EmulatorModules::DemoModule("MPEG-AV", 14000, 20000, 123457));
        m_modules.SetModule(3, 1, EmulatorModules::DemoModule("QAM", 30002, 30000, 123458));
        m_modules.AttachTo(m_emu);
        m_model = ConnectGalleryModel("qz_gallery_mpegav.dat", m_emu, m_views);
        if (!m_model) return;
        m_page = dynamic_cast<TEncoderPropFrame*>(m_model->Modules[0]->GetPropFrame(1));
        if (!m_page) return;
        m_page->Execute(true, false, false, this);
        // Before the gallery's grab: the steps wait for the device, and the box for its answer.
        Run();
    }
    ~TMPEGAVGalleryPage() override
    {
        m_model.reset();
        m_emu.Stop();
    }

private:
    // The operator's steps: another CBR rate and the test picture saved, then "Factory Settings", "Ja".
    void Run()
    {
        m_page->BFbtnLoadClick();
        m_page->cbCBRRate->setCurrentIndex(0);
        m_page->rgTestPicture->Buttons()->button(1)->click();
        m_page->BFbtnSaveClick();
        m_page->BFbtnLoadClick();
        std::fprintf(stderr, "before: CBR rate \"%s\", test picture %d\n",
                     m_page->cbCBRRate->currentText().toUtf8().constData(), m_page->rgTestPicture->ItemIndex());
        InstallQtLocalisationHooks();
        QTimer::singleShot(0, this, [] {
            auto* box = dynamic_cast<TlcQtMessageDialog*>(QApplication::activeModalWidget());
            if (!box) return;
            std::fprintf(stderr, "box: %s\n", box->findChild<QWidget*>("Message")->property("text").toString().toUtf8().constData());
            if (auto* yes = box->findChild<QPushButton*>("Yes")) yes->click();
        });
        m_page->btnPreset->click();
        std::fprintf(stderr, "after: CBR rate \"%s\", test picture %d\n",
                     m_page->cbCBRRate->currentText().toUtf8().constData(), m_page->rgTestPicture->ItemIndex());
    }

    DeviceEmulator m_emu;
    EmulatorModules m_modules;
    TDeviceViewFactory m_views;
    std::unique_ptr<TQZRemux> m_model;
    TEncoderPropFrame* m_page = nullptr;
};

GalleryPage page("mpegav-factory", [] { return new TMPEGAVGalleryPage; });

} // namespace
