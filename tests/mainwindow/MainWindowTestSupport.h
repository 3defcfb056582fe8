#pragma once
// A main window against the in-process emulator, with a settings file of its own, recorded message
// dialogs and file dialogs answered through their hooks.
#include "Arrow.h"
#include "DeviceEmulator.h"
#include "EmulatorModules.h"
#include "IniFile.h"
#include "MainFrm.h"
#include "ModBaseFrame.h"
#include "SBPro.h"
#include "TestSupport.h"
#include "lcComp.h"
#include "lcDialog.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QStandardPaths>
#include <QTimer>
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace mwtest {

// Triggers a main-window action that opens one of dialogs' windows and runs script inside the dialog's
// modal loop; a dialog still open after the script is closed with Cancel (or as the dialog allows).
// "" when the script ran, else what went wrong (no gtest macros: usable in a namespace test's child).
template <typename D, typename TDialogs>
std::string RunDialogScript(TDialogs& dialogs, QAction* action, const std::function<void(D&)>& script)
{
    if (!action->isEnabled()) return action->objectName().toStdString() + " is disabled";
    std::string outcome = "no dialog opened";
    dialogs.OnDialogCreated = [&](QDialog* d) {
        QTimer::singleShot(0, d, [&, d] {
            auto* typed = dynamic_cast<D*>(d);
            outcome = typed ? "" : "wrong dialog class";
            if (typed) script(*typed);
            if (d->isVisible()) d->reject();
        });
    };
    action->trigger();
    dialogs.OnDialogCreated = nullptr;
    return outcome;
}

struct MainFixture : ::testing::Test {
    std::string dir;
    std::string settings;
    DeviceEmulator emu;
    EmulatorModules modules;
    TDeviceViewFactory views;
    std::vector<TlcMessageDialogInfo> dialogs;
    // What the operator does with each recorded dialog (Escape: its cancel button, OK on a box with OK only).
    TMsgDlgAnswer answer = TMsgDlgAnswer::Escape();
    // The file dialogs that opened, as the program prepared them, and the answers still to give.
    struct TFileDialogSeen {
        QString Title, InitialDir, FileName;
        bool Save = false;
    };
    std::vector<TFileDialogSeen> fileDialogs;
    std::deque<QString> fileAnswers;
    std::unique_ptr<TMainForm> form;

    // The next file dialog answers file (empty: Cancel). The answer before it must have been taken.
    void AnswerFileDialog(const QString& file)
    {
        ExpectFileDialogsAnswered();
        fileAnswers.push_back(file);
    }
    void ExpectFileDialogsAnswered()
    {
        for (const QString& f : fileAnswers)
            ADD_FAILURE() << "no file dialog opened for the answer \"" << f.toStdString() << "\"";
        fileAnswers.clear();
    }

    void SetUp() override
    {
        dir = qztest::MakeTempDir();
        settings = dir + "/derozer.dat";
        RegisterStandInTiles(views);
        SetMessageDialogHook([this](const TlcMessageDialogInfo& info) {
            dialogs.push_back(info);
            return answer;
        });
        SetFileDialogHook([this](const TlcFileDialog& d) {
            fileDialogs.push_back({d.Title, d.InitialDir, d.FileName, d.IsSaveDialog()});
            if (fileAnswers.empty()) {
                ADD_FAILURE() << "file dialog \"" << d.Title.toStdString() << "\" opened without an answer; cancelled";
                return QString();
            }
            const QString file = fileAnswers.front();
            fileAnswers.pop_front();
            return file;
        });
    }
    void TearDown() override
    {
        form.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        emu.Stop();
        SetMessageDialogHook(nullptr);
        SetFileDialogHook(nullptr);
        ExpectFileDialogsAnswered();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // The demo device (model 6481) on a free loopback port.
    void StartDemoDevice(uint16_t model = 6481)
    {
        TEmulatedDevice d;
        d.Model = model;
        emu.SetState(d);
        EmulatorModules::FillDemoDevice(modules);
        modules.AttachTo(emu);
        std::string error;
        ASSERT_TRUE(emu.Start("127.0.0.2", 0, &error)) << error;
    }
    void WriteSettings(bool autoConnect)
    {
        TIniFile ini(settings);
        ini.WriteString("UDPIP", "Host", "127.0.0.2");
        ini.WriteInteger("UDPIP", "Port", emu.Running() ? emu.Port() : 56789);
        ini.WriteInteger("SETTINGS", "Timeout", 300);
        ini.WriteInteger("SETTINGS", "Retry", 1);
        ini.WriteBool("SETTINGS", "AutoConnect", autoConnect);
    }
    void MakeWindow()
    {
        form = std::make_unique<TMainForm>(settings, &views);
        form->DataFolder = dir + "/Data";
        form->ProgramFolder = dir;
        form->show();
        form->FormActivate();
    }
    std::set<std::string> VisibleArrows() const
    {
        std::set<std::string> r;
        for (TArrow* a : form->Arrows())
            if (a->isVisibleTo(form->ClientPanel)) r.insert(a->objectName().toStdString());
        return r;
    }
    QString PanelText(int i) const { return form->MainStatusBar->Panel(i)->Text(); }
    // The tile docked in a panel, or nullptr.
    TCommonModFrame* DockedTile(const QString& panel) const
    {
        TSlotPanel* p = form->Panel(panel);
        if (!p) return nullptr;
        // Our classes carry no meta-object of their own: look them up by C++ type.
        for (QWidget* w : p->findChildren<QWidget*>())
            if (auto* t = dynamic_cast<TCommonModFrame*>(w)) return t;
        return nullptr;
    }
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> r;
        for (const auto& d : dialogs) r.push_back(d.Message);
        return r;
    }
};

} // namespace mwtest
