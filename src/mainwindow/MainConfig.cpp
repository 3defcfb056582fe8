// Configuration files and the recent-device list of the main window.
#include "ConfigFile.h"
#include "CoreHooks.h"
#include "DelphiFormat.h"
#include "MainFrm.h"
#include "NAVO_CoreLib.h"
#include "SBPro.h"
#include "Stream.h"
#include "lcDialog.h"
#include "lcQtLang.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

namespace {

// A translated file dialog in the configuration folder, which is created when it is missing.
void PrepareFileDialog(TlcFileDialog& dlg, TlcCustomLang& lang, const std::string& folder, const QString& title,
                       const QString& filter)
{
    // Creates the folder and any missing parents; a folder that already exists is left as it is.
    QDir().mkpath(QString::fromStdString(folder));
    dlg.SetlcLang(&lang);
    dlg.InitialDir = QString::fromStdString(folder);
    dlg.Title = title;
    dlg.Filter = filter;
}

} // namespace

// Returns true only when the header and the model were written and the file was committed. Every
// refusal, cancel or failure returns false.
bool TMainForm::aSaveExecute()
{
    if (!Remux || CoreHooks::IsDeviceBusy()) return false;
    CoreHooks::TWaitCursor wait;
    TlcSaveDialog dlg(this);
    PrepareFileDialog(dlg, m_lang->Lang(), DataFolder, Text("strsSaveTitle"), Text("strsFilter"));
    dlg.DefaultExt = "bvt";
    // The device address looks like a name with a suffix: the proposal carries ".bvt" itself.
    dlg.FileName = QString::fromStdString(Remux->GetHost()) + ".bvt";
    // The wait cursor is lifted while the user chooses a file and set again afterwards. The
    // TWaitCursor object still ends it at scope exit.
    CoreHooks::EndWaitCursor();
    const bool chosen = dlg.Execute();
    CoreHooks::BeginWaitCursor();
    if (!chosen) return false;
    QString name = dlg.FileName;
    // Compares case-insensitively: "dev.BVT" is kept as it is, while "dev" becomes "dev.bvt".
    if (!name.endsWith(".bvt", Qt::CaseInsensitive)) name += ".bvt";

    std::string version;
    GetProgramVersion(4, version);
    auto file = TFileStream::CreateWrite(name.toStdString());
    // The steps run in order and stop at the first failure. Commit runs only when everything was
    // written.
    bool ok = file && ConfigFile::WriteHeader(file.get(), version) && Remux->SaveToStream(file.get());
    ok = ok && file->Commit();
    // The file is closed before any message dialog is shown.
    file.reset();
    if (!ok) {
        m_lang->ShowMessageDialog(QString::fromStdString(DFormat(Text("strsSaveFailed").toStdString(), name.toStdString())),
                                  mtError, MsgBtn(mbOK));
        return false;
    }
    return true;
}

void TMainForm::aLoadExecute()
{
    if (!Remux || CoreHooks::IsDeviceBusy()) return;
    CoreHooks::TWaitCursor wait;
    TlcOpenDialog dlg(this);
    PrepareFileDialog(dlg, m_lang->Lang(), DataFolder, Text("strsOpenTitle"), Text("strsFilter"));
    CoreHooks::EndWaitCursor();
    const bool chosen = dlg.Execute();
    CoreHooks::BeginWaitCursor();
    if (!chosen) return;
    const std::string name = dlg.FileName.toStdString();

    QString error;
    auto file = TFileStream::OpenRead(name);
    uint8_t version = 0;
    // A file that cannot be opened is treated the same as one without a configuration header.
    const ConfigFile::THeaderResult header =
        file ? ConfigFile::ReadHeader(file.get(), version) : ConfigFile::THeaderResult::NoConfigFile;
    // The wrong-version message names both the version found and the expected one. Any other
    // header failure, or a refused load, gets the "no configuration file" text.
    if (header == ConfigFile::THeaderResult::WrongVersion)
        error = QString::fromStdString(
            DFormat(Text("strsWrongFileFormat").toStdString(), int(version), int(ConfigFile::kFormatVersion)));
    else if (header != ConfigFile::THeaderResult::Ok || !Remux->LoadFromStream(file.get()))
        error = Text("strsNoConfigFile");
    file.reset();
    if (!error.isEmpty()) {
        // Refused: nothing changed, the display keeps showing the model's state.
        m_lang->ShowMessageDialog(error, mtError, MsgBtn(mbCancel));
    } else {
        ConfigFileName = name;
        ShowConfigFileName(name);
    }
    // These lines run after both success and refusal: the settings take the model's host and port,
    // and the display is brought into line with the model.
    Settings.Host = Remux->GetHost();
    Settings.Port = Remux->GetPort();
    ApplySettings(Settings);
    ConnectionChanged(Remux->Connected);
}

void TMainForm::ShowConfigFileName(const std::string& fileName)
{
    // A file inside the program folder is shown relative to it, with a "../" prefix. For example,
    // program folder /opt/p and file /opt/p/Data/a.bvt give "../Data/a.bvt". The hint shows the
    // full path when the text is prefixed or longer than 20 characters.
    const QString full = QFileInfo(QString::fromStdString(fileName)).absoluteFilePath();
    const QString program = QFileInfo(QString::fromStdString(ProgramFolder)).absoluteFilePath();
    QString text = full;
    bool prefixed = false;
    const QString rel = QDir(program).relativeFilePath(full);
    if (!rel.startsWith("..") && !QDir::isAbsolutePath(rel)) {
        text = "../" + rel;
        prefixed = true;
    }
    TStatusPanelPro* p = MainStatusBar->Panel(2);
    p->SetHint(prefixed || text.size() > 20 ? full : QString());
    p->SetText(text);
}

void TMainForm::BuildDeviceActions(const std::vector<std::string>& list)
{
    // An empty list keeps the actions already built.
    if (list.empty()) return;
    for (QAction* a : DeviceActions) delete a;
    DeviceActions.clear();
    ConnectItemMenu->clear();
    ConnectItemTool->clear();
    for (size_t i = 0; i < list.size(); ++i) {
        // Entries have the form "n=address", and the text after the first '=' is used. An entry
        // without '=' is used whole.
        const size_t eq = list[i].find('=');
        const QString address = QString::fromStdString(eq == std::string::npos ? list[i] : list[i].substr(eq + 1));
        auto* a = new QAction(address, this);
        a->setObjectName(QString("aIPAction%1").arg(i));
        // The address travels in the action's data: styles may put "&" into texts.
        a->setData(address);
        connect(a, &QAction::triggered, this, [this, a] { ConnectTo(a->data().toString().toStdString()); });
        DeviceActions.push_back(a);
        ConnectItemMenu->addAction(a);
        ConnectItemTool->addAction(a);
    }
    ConnectItemMenu->menuAction()->setVisible(!DeviceActions.empty());
}

void TMainForm::ConnectTo(const std::string& address)
{
    // Refused while the device is busy, or when the model's sequence cannot be opened.
    if (!Remux || CoreHooks::IsDeviceBusy()) return;
    TQZRemux::TSequence seq(*Remux);
    if (!seq) return;
    CoreHooks::TWaitCursor wait;
    ShowStatusText(QString());
    Settings.Host = address;
    ApplySettings(Settings);
    HideAllArrows();
    Remux->SetHost(address);
    // Only when AutoConnect is off does this method connect explicitly and then apply the settings
    // again.
    if (!Settings.AutoConnect) {
        Remux->Connect(true);
        ApplySettings(Settings);
    }
}
