// Gallery pages of the device and program dialogs, with the texts an operator sees in use (a scan with
// two devices found, an assignment status, a reset under way). Nothing here talks to a network.
#include "Gallery.h"

#include "BinHexEdit.h"
#include "BtnEdit.h"
#include "DeviceDialogs.h"
#include "IPEditEx.h"
#include "MainFrm.h"
#include "NAVO_Language.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

// Built once by the lambda on the first call. Each settings page points at this same object, so a
// change made on one page is still there when another page opens later in the same run.
TSettings& GallerySettings()
{
    static TSettings s = [] {
        TSettings x;
        x.Host = "172.29.0.9";
        x.Port = 56789;
        x.AutoConnect = true;
        x.ShowFilteredPIDs = true;
        return x;
    }();
    return s;
}

QWidget* SettingsPage(int tab)
{
    // The picker lists the program's languages; the module goes before the dialog's statics do.
    if (!LangDataModule()) {
        // The module is created only when none exists, so opening several settings pages creates
        // it once. Freeing it is tied to aboutToQuit, so it lasts as long as the application.
        CreateLangDataModule();
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { FreeLangDataModule(); });
    }
    auto* d = new TSettingsForm;
    d->Settings = &GallerySettings();
    // Settings points at the shared object before FormShow is called, and the tab is chosen only
    // after FormShow. The index 0, 1 or 2 comes from the three pages registered below.
    d->FormShow();
    d->PageControl1->setCurrentIndex(tab);
    return d;
}

const GalleryPage settings0("dlg-settings", [] { return SettingsPage(0); });
const GalleryPage settings1("dlg-settings-remap", [] { return SettingsPage(1); });
const GalleryPage settings2("dlg-settings-common", [] { return SettingsPage(2); });

// Replaces the local-address and subnet-mask lookups with fixed lambdas, so FillNetwork runs
// without asking the system. The two found devices and the progress of 120 out of 254 are fixed
// sample state.
const GalleryPage scan("dlg-scan", [] {
    auto* d = new TScanNetForm(nullptr, nullptr);
    d->LocalIP = [] { return std::string("192.168.1.17"); };
    d->SubnetMaskOf = [](const std::string&) { return std::string("255.255.255.0"); };
    d->FillNetwork(std::string());
    d->AddFoundDevice("192.168.1.20", "00-50-C2-3A-10-01");
    d->AddFoundDevice("192.168.1.77", "00-50-C2-3A-10-4C");
    d->ProgressBar1->setMaximum(254);
    d->ProgressBar1->setValue(120);
    d->StatusPanel1->setText("Suche DE-Rozer mit IP-Adresse 192.168.1.121 ...");
    return static_cast<QWidget*>(d);
});

const GalleryPage change("dlg-ipchange", [] {
    auto* d = new TIPChangeForm;
    d->ieActIP->SetText("192.168.1.20");
    d->StatusBar1->showMessage("Prüfe neue IP-Adresse ... OK");
    return static_cast<QWidget*>(d);
});

const GalleryPage assign("dlg-ipassign", [] {
    auto* d = new TIPAssignForm(nullptr, nullptr);
    d->meMACAddr->setText("00-50-C2-3A-10-01");
    d->ieIPAddr->SetText("192.168.1.30");
    d->StatusBar1->showMessage("IP-Adresse erfolgreich zugewiesen!");
    return static_cast<QWidget*>(d);
});

const GalleryPage sys("dlg-sys", [] {
    auto* d = new TSysForm;
    d->aeTyp->setText("6481");
    d->aeSerNr->setText("1001");
    return static_cast<QWidget*>(d);
});

// Shows the wait label and the progress bar at 23 and disables both buttons, which is how a reset
// under way looks, but no reset is started.
const GalleryPage reset("dlg-reset", [] {
    auto* d = new TResetForm;
    d->labWait->show();
    d->ProgressBar1->show();
    d->ProgressBar1->setValue(23);
    d->btnReset->setEnabled(false);
    d->btnCancel->setEnabled(false);
    return static_cast<QWidget*>(d);
});

// The base folder passed to the constructor is also the prefix of both file fields. Only the text
// of the fields is set; nothing is converted.
const GalleryPage convert("dlg-convert", [] {
    auto* d = new TTSConvertForm(nullptr, "/opt/derozer");
    d->btnedtSource->setText("/opt/derozer/Streams/ZDF_2026-12-12.tss");
    d->btnedtDest->setText("/opt/derozer/Streams/ZDF_2026-12-12.ts");
    return static_cast<QWidget*>(d);
});

} // namespace
