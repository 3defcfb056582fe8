// Three small dialogs of the main window: model and serial number of the device, the reset with its
// wait, and the conversion of a recorded sample into a transport-stream file.
#include "DeviceDialogs.h"

#include "BtnEdit.h"
#include "CoreHooks.h"
#include "FormRows.h"
#include "NAVO_CoreLib.h"
#include "NumEdit.h"
#include "Remux_Utils.h"
#include "lcDialog.h"
#include "lcQtLang.h"
#include "lcQtMessageDialog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>

// ---------------------------------------------------------------------------------------------------
// TSysForm

TSysForm::TSysForm(QWidget* parent) : TDeviceDialog(parent, "TSysForm", "System ändern")
{
    // Range 0..65535, so the uint16_t casts in the change handlers keep the value.
    auto makeNum = [this](const char* name, double value) {
        auto* e = new TNumEdit(this);
        e->setObjectName(name);
        e->SetMinValue(0);
        e->SetMaxValue(65535);
        e->SetValue(value);
        return e;
    };
    // The read-only fields take the button colour as background and are watched by eventFilter.
    auto makeRO = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        e->setReadOnly(true);
        e->setAlignment(Qt::AlignRight);
        QPalette pal = e->palette();
        pal.setColor(QPalette::Base, palette().color(QPalette::Button));
        e->setPalette(pal);
        e->installEventFilter(this);
        return e;
    };
    neType = makeNum("neType", 6381);
    aeTyp = makeRO("aeTyp");
    btnChangeType = new QPushButton("Modell ändern", this);
    btnChangeType->setObjectName("btnChangeType");
    neSerNr = makeNum("neSerNr", 5000);
    aeSerNr = makeRO("aeSerNr");
    btnChangeSerNr = new QPushButton("SerNr ändern", this);
    btnChangeSerNr->setObjectName("btnChangeSerNr");
    btnClose = new QPushButton("&Schliessen", this);
    btnClose->setObjectName("btnClose");
    btnClose->setDefault(true);

    auto* gbModel = new QGroupBox(this);
    gbModel->setObjectName("gbModel");
    auto* gm = new QGridLayout(gbModel);
    AddGridRow(gm, 0, NamedLabel("labModel", "Modell:", gbModel), neType);
    gm->addWidget(aeTyp, 0, 2);
    gm->addWidget(btnChangeType, 0, 3);
    auto* gbSerial = new QGroupBox(this);
    gbSerial->setObjectName("gbSerial");
    auto* gs = new QGridLayout(gbSerial);
    AddGridRow(gs, 0, NamedLabel("labSerial", "Seriennummer:", gbSerial), neSerNr);
    gs->addWidget(aeSerNr, 0, 2);
    gs->addWidget(btnChangeSerNr, 0, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(gbModel);
    layout->addWidget(gbSerial);
    layout->addLayout(buttons);

    InitLang({});
    connect(btnChangeType, &QPushButton::clicked, this, [this] { btnChangeTypeClick(); });
    connect(btnChangeSerNr, &QPushButton::clicked, this, [this] { btnChangeSerNrClick(); });
    // Close accepts the dialog; the changes have already been sent by the two change buttons.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

// Only when SetModel returns 0 does the field show the model now held by the device object, and
// the main window get refreshed. Any other result leaves both unchanged.
void TSysForm::btnChangeTypeClick()
{
    if (!Remux) return;
    if (Remux->SetModel(static_cast<uint16_t>(neType->AsInteger())) == 0) {
        aeTyp->setText(QString::number(Remux->Model));
        Remux->RefreshMainFrame();
    }
}

// Works like btnChangeTypeClick, but for the serial number through SetSerial.
void TSysForm::btnChangeSerNrClick()
{
    if (!Remux) return;
    if (Remux->SetSerial(static_cast<uint16_t>(neSerNr->AsInteger())) == 0) {
        aeSerNr->setText(QString::number(Remux->Serial));
        Remux->RefreshMainFrame();
    }
}

bool TSysForm::eventFilter(QObject* watched, QEvent* event)
{
    // The read-only fields never keep the focus.
    if (event->type() == QEvent::FocusIn && (watched == aeTyp || watched == aeSerNr)) {
        auto* e = static_cast<QLineEdit*>(watched);
        e->deselect();
        // The selection is cleared and the focus passes to the next control. The event is still
        // handed on to the base class.
        focusNextChild();
    }
    return TDeviceDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------------
// TResetForm

TResetForm::TResetForm(QWidget* parent) : TDeviceDialog(parent, "TResetForm", "Reset Remux")
{
    labQuestion = new QLabel("Wollen Sie wirklich einen Reset durchführen?", this);
    labQuestion->setObjectName("labQuestion");
    labWait = new QLabel("Bitte warten ...", this);
    labWait->setObjectName("labWait");
    labWait->hide();
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    // 60 is only the starting maximum; ShowProgress sets the maximum that OnReset reports.
    ProgressBar1->setRange(0, 60);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->hide();
    btnCancel = new QPushButton("&Abbruch", this);
    btnCancel->setObjectName("btnCancel");
    btnCancel->setProperty("cancel", true);
    btnReset = new QPushButton("&Reset", this);
    btnReset->setObjectName("btnReset");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnReset);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(labQuestion);
    layout->addWidget(labWait);
    layout->addWidget(ProgressBar1);
    layout->addLayout(buttons);
    setMinimumWidth(320);
    InitLang({});
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnReset, &QPushButton::clicked, this, [this] { btnResetClick(); });
}

// The repaint is immediate because this runs inside OnReset, while the GUI thread is busy.
void TResetForm::ShowProgress(int position, int max)
{
    ProgressBar1->setMaximum(max);
    ProgressBar1->setValue(position);
    ProgressBar1->repaint();
}

// The m_resetting guard, together with the disabled buttons, reject and closeEvent, keeps the
// dialog open and idle until the reset and the final wait have run. Without OnReset, only the wait
// happens. The dialog always ends as rejected, through QDialog::reject.
void TResetForm::btnResetClick()
{
    if (m_resetting) return;
    m_resetting = true;
    btnReset->setEnabled(false);
    btnCancel->setEnabled(false);
    ProgressBar1->show();
    labWait->show();
    if (OnReset) OnReset(true, [this](int32_t position, int32_t max) { ShowProgress(position, max); });
    ProgressBar1->setValue(0);
    {
        // The device-busy marker covers only the final wait of FinalDelayMs.
        CoreHooks::TDeviceBusy busy;
        Delay(FinalDelayMs);
    }
    m_resetting = false;
    QDialog::reject();
}

void TResetForm::reject()
{
    if (!m_resetting) TDeviceDialog::reject(); // Escape does nothing once the reset runs
}

// The close box is ignored while the reset runs.
void TResetForm::closeEvent(QCloseEvent* e)
{
    if (m_resetting)
        e->ignore();
    else
        TDeviceDialog::closeEvent(e);
}

// ---------------------------------------------------------------------------------------------------
// TTSConvertForm

TTSConvertForm::TTSConvertForm(QWidget* parent, const std::string& programFolder)
    : TDeviceDialog(parent, "TTSConvertForm", "Transport Stream Sample konvertieren")
{
    btnedtSource = new TButtonEdit(this);
    btnedtSource->setObjectName("btnedtSource");
    btnedtSource->SetStyle(TButtonEditStyle::stOpen);
    // The source can only be picked in the open dialog; the target can also be typed.
    btnedtSource->setReadOnly(true);
    btnedtDest = new TButtonEdit(this);
    btnedtDest->setObjectName("btnedtDest");
    btnedtDest->SetStyle(TButtonEditStyle::stSave);
    auto* explanation =
        new QLabel("Konvertiert ein aufgezeichnetes Transportstrom-Sample in einen Standard DVB/MPEG-Transportstrom", this);
    explanation->setObjectName("labExplanation");
    explanation->setWordWrap(true);
    btnConvert = new QPushButton("Kon&vertieren", this);
    btnConvert->setObjectName("btnConvert");
    auto* grid = new QGridLayout;
    AddGridRow(grid, 0, NamedLabel("labSource", "TS-Sample:", this), btnedtSource);
    AddGridRow(grid, 1, NamedLabel("labDest", "Zieldatei:", this), btnedtDest);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnConvert);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(explanation);
    layout->addLayout(buttons);
    setMinimumWidth(440);

    // Samples are looked for in "Streams" under the given program folder, or under the
    // executable's folder when no folder is given.
    const QString base = programFolder.empty() ? QCoreApplication::applicationDirPath() : QString::fromStdString(programFolder);
    StreamsFolder = QDir(base).filePath("Streams");
    InitLang({{"strsErrorConvert", "Fehler beim Konvertieren des Transportstroms!"},
              {"strsTargetIsSource", "Die Zieldatei darf nicht das Sample selbst sein!"},
              {"strsOverwrite", "Die Datei %s existiert bereits. Überschreiben?"}});
    btnedtSource->OnBtnClick = [this] { btnedtSourceBtnClick(); };
    btnedtDest->OnBtnClick = [this] { btnedtDestBtnClick(); };
    btnedtDest->OnChange = [this] { btnedtDestChange(); };
    connect(btnConvert, &QPushButton::clicked, this, [this] { btnConvertClick(); });
}

// Only the conversion error is cached; the other two texts are read through Text each time.
void TTSConvertForm::UpdateStrings() { m_strsErrorConvert = Text("strsErrorConvert"); }

void TTSConvertForm::btnedtSourceBtnClick()
{
    TlcOpenDialog dlg(this);
    dlg.SetlcLang(&Lang().Lang());
    dlg.DefaultExt = "tss";
    dlg.Filter = "Transport Stream Sample (*.tss)|*.tss";
    dlg.Title = "Zu konvertierendes Transport Stream Sample";
    dlg.InitialDir = StreamsFolder;
    // Cancelling the dialog clears the source, and then Convert does nothing.
    SourceName = dlg.Execute() ? dlg.FileName.toStdString() : std::string();
    btnedtSource->setText(QString::fromStdString(SourceName));
}

void TTSConvertForm::btnedtDestBtnClick()
{
    TlcSaveDialog dlg(this);
    dlg.SetlcLang(&Lang().Lang());
    dlg.DefaultExt = "ts";
    dlg.Filter = "Transport Stream (*.ts)|*.ts";
    dlg.Title = "Transport Stream speichern unter";
    dlg.OverwritePrompt = true;
    dlg.InitialDir = StreamsFolder;
    const std::string chosen = dlg.Execute() ? dlg.FileName.toStdString() : std::string();
    btnedtDest->setText(QString::fromStdString(chosen));
    // The name and the flag are set after setText, so if setText runs OnChange, its reset of the
    // flag is overridden.
    TargetName = chosen;
    m_targetChosenByDialog = !chosen.empty(); // the save dialog asked about an existing file already
}

// A typed name clears the flag, so btnConvertClick asks before it overwrites an existing file.
void TTSConvertForm::btnedtDestChange()
{
    TargetName = btnedtDest->text().toStdString();
    m_targetChosenByDialog = false;
}

void TTSConvertForm::btnConvertClick()
{
    // With either name empty, the click does nothing.
    if (SourceName.empty() || TargetName.empty()) return;
    btnConvert->setEnabled(false);
    // The destructor enables the button again on every return path.
    struct TEnable {
        QPushButton* b;
        ~TEnable() { b->setEnabled(true); }
    } enableAgain{btnConvert};
    std::error_code ec;
    // The error_code form returns false when the target does not exist yet, so a new file goes on
    // to the conversion.
    if (std::filesystem::equivalent(SourceName, TargetName, ec)) {
        Lang().ShowMessageDialog(Text("strsTargetIsSource"), mtError, MsgBtn(mbOK));
        return;
    }
    // The overwrite question comes only for a typed name of an existing file; any answer but Yes
    // stops the conversion.
    if (!m_targetChosenByDialog && std::filesystem::exists(TargetName, ec) &&
        Lang().ShowMessageDialog(DlgFormat(Text("strsOverwrite"), TargetName), mtConfirmation,
                                 MsgBtn(mbYes) | MsgBtn(mbNo)) != mrYes)
        return;
    // A failed conversion shows the cached error text and leaves the target as the converter left
    // it.
    if (!ConvertSampleToTSFile(SourceName, TargetName))
        Lang().ShowMessageDialog(m_strsErrorConvert, mtError, MsgBtn(mbOK));
}
