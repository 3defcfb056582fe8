// Common ground of the device dialogs, the settings dialog and the main window's dialog interface.
#include "DeviceDialogs.h"

#include "BinHexEdit.h"
#include "CodePage.h"
#include "DelphiFormat.h"
#include "FormRows.h"
#include "IPEditEx.h"
#include "NAVO_Language.h"
#include "NumEdit.h"
#include "lcLangCombo.h"
#include "lcQtLang.h"
#include "lcQtMessageDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

QString DlgFormat(const QString& format, const std::string& arg)
{
    // A single argument goes through DFormatV, converting via std::string.
    return QString::fromStdString(DFormatV(format.toStdString(), {arg}));
}

// ---------------------------------------------------------------------------------------------------
// TDeviceDialog

TDeviceDialog::TDeviceDialog(QWidget* parent, const char* name, const QString& caption) : QDialog(parent)
{
    setObjectName(name);
    setWindowTitle(caption);
    // A fixed-size dialog with a title and a close box only.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
}

TDeviceDialog::~TDeviceDialog() = default;

void TDeviceDialog::InitLang(const std::vector<TMessage>& messages)
{
    // The language component is named after the dialog's object name.
    m_lang = std::make_unique<TQtLang>(this, objectName().toStdString());
    const char d = m_lang->Lang().LangDelim();
    // Rows are key, delimiter, Windows-1252 text, delimiter, like the other forms' language rows.
    for (const auto& m : messages) m_lang->Lang().Strings.push_back(std::string(m.Key) + d + Utf8ToCp1252(m.German) + d);
    m_lang->Lang().RebuildStringTables();
    m_lang->Lang().OnChangeLanguage = [this](TlcCustomLang*) { UpdateStrings(); };
    m_lang->Link();
    // The texts are read once now; after that they come through OnChangeLanguage.
    UpdateStrings();
}

// Needs InitLang to have run, since m_lang is created there.
QString TDeviceDialog::Text(const char* key) { return m_lang->Text(key); }

// ---------------------------------------------------------------------------------------------------
// TSettingsForm

namespace {

QGroupBox* Group(QWidget* page, const char* name, const QString& title)
{
    auto* g = new QGroupBox(title, page);
    g->setObjectName(name);
    return g;
}

QCheckBox* Check(QWidget* parent, const char* name, const QString& text)
{
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(name);
    return c;
}

} // namespace

TSettingsForm::TSettingsForm(QWidget* parent) : TDeviceDialog(parent, "TSettingsForm", "Einstellungen")
{
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");

    // A page without a parent; addTab later gives it to the tab widget.
    tsCommunication = new QWidget;
    tsCommunication->setObjectName("tsCommunication");
    auto* gbConnection = Group(tsCommunication, "gbConnection", "Verbindung");
    ieIPAddress = new TIPEditEx(gbConnection);
    ieIPAddress->setObjectName("ieIPAddress");
    nePort = new TNumEdit(gbConnection);
    nePort->setObjectName("nePort");
    nePort->SetMinValue(0);
    nePort->SetMaxValue(65535);
    nePort->SetValue(56789);
    // Filled and saved like the other fields, but the operator cannot edit it.
    nePort->setEnabled(false);
    cbAutoConnect = Check(gbConnection, "cbAutoConnect", "Automatisch mit QZ verbinden");
    auto* fConn = new QFormLayout(gbConnection);
    AddFormRow(fConn, "labIPAddress", "IP-Adresse:", ieIPAddress);
    AddFormRow(fConn, "labPort", "Port:", nePort);
    fConn->addRow(cbAutoConnect);
    (new QVBoxLayout(tsCommunication))->addWidget(gbConnection);
    // The stretch below the group keeps it at the top of the page.
    static_cast<QVBoxLayout*>(tsCommunication->layout())->addStretch(1);

    tsRemap = new QWidget;
    tsRemap->setObjectName("tsRemap");
    auto* gbView = Group(tsRemap, "gbView", "Anzeigefenster");
    cbShowFilteredServices = Check(gbView, "cbShowFilteredServices", "Gefilterte Services anzeigen");
    cbShowFilteredPIDs = Check(gbView, "cbShowFilteredPIDs", "Gefilterte PIDs anzeigen");
    auto* vView = new QVBoxLayout(gbView);
    vView->addWidget(cbShowFilteredServices);
    vView->addWidget(cbShowFilteredPIDs);
    auto* gbRemap = Group(tsRemap, "gbRemap", "Remapping");
    cbAutoRemap = Check(gbRemap, "cbAutoRemap", "Automatisch");
    // On by default; FormShow overwrites it from Settings.
    cbAutoRemap->setChecked(true);
    labStartPID = new QLabel("Start-PID:", gbRemap);
    labStartPID->setObjectName("labStartPID");
    bheStartPID = new TBinHexEdit(gbRemap);
    bheStartPID->setObjectName("bheStartPID");
    // Hex entry, up to four digits and at most 65535; the range the form accepts is checked on
    // Apply.
    bheStartPID->SetBaseFormat(TBaseFormat::bfHexaDecimal);
    bheStartPID->SetMaxLength(4);
    bheStartPID->SetMaxValue(65535);
    bheStartPID->SetAsInteger(5000);
    labStartPID->setBuddy(bheStartPID);
    auto* hRemap = new QHBoxLayout(gbRemap);
    hRemap->addWidget(cbAutoRemap);
    hRemap->addStretch(1);
    hRemap->addWidget(labStartPID);
    hRemap->addWidget(bheStartPID);
    auto* vRemapPage = new QVBoxLayout(tsRemap);
    vRemapPage->addWidget(gbView);
    vRemapPage->addWidget(gbRemap);
    vRemapPage->addStretch(1);

    tsCommon = new QWidget;
    tsCommon->setObjectName("tsCommon");
    auto* gbSave = Group(tsCommon, "gbSave", "Konfiguration speichern");
    cbAskForSaving = Check(gbSave, "cbAskForSaving", "Beim Beenden nachfragen");
    (new QVBoxLayout(gbSave))->addWidget(cbAskForSaving);
    auto* gbLang = Group(tsCommon, "gbLanguages", "Sprachen");
    lcLangCombo1 = new TlcLangCombo(gbLang);
    lcLangCombo1->setObjectName("lcLangCombo1");
    lcLangCombo1->setFont(QFont("Tahoma"));
    (new QVBoxLayout(gbLang))->addWidget(lcLangCombo1);
    auto* gbTask = Group(tsCommon, "gbTaskBar", "Task-Leiste (Neustart erforderlich!)");
    cbTaskBarBtns = Check(gbTask, "cbTaskBarBtns", "Icon für Modulfenster anzeigen");
    (new QVBoxLayout(gbTask))->addWidget(cbTaskBarBtns);
    auto* vCommon = new QVBoxLayout(tsCommon);
    vCommon->addWidget(gbSave);
    vCommon->addWidget(gbLang);
    vCommon->addWidget(gbTask);
    vCommon->addStretch(1);

    PageControl1->addTab(tsCommunication, "Kommunikation");
    PageControl1->addTab(tsRemap, "PID Remapping");
    PageControl1->addTab(tsCommon, "Allgemein");

    btnOK = new QPushButton("&OK", this);
    btnOK->setObjectName("btnOK");
    btnOK->setDefault(true);
    btnCancel = new QPushButton("&Abbrechen", this);
    btnCancel->setObjectName("btnCancel");
    btnCancel->setProperty("cancel", true);
    btnApply = new QPushButton("Ü&bernehmen", this);
    btnApply->setObjectName("btnApply");
    // Off until a field changes (see SetModified).
    btnApply->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnApply);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    layout->addLayout(buttons);

    // The form's only message text.
    InitLang({{"strsInvalidStartPID", "Die Start-PID muss zwischen $0020 und $1FFE liegen!"}});
    // The picker lists the shared dispatcher's languages and shows the active one.
    if (LangDataModule()) lcLangCombo1->SetlcLangDispatcher(&LangDataModule()->LangDispatcher);
    lcLangCombo1->Loaded();

    ieIPAddress->OnChange = [this] { ControlOnChange(ieIPAddress); };
    nePort->OnChange = [this] { ControlOnChange(nePort); };
    bheStartPID->OnChange = [this] { ControlOnChange(bheStartPID); };
    // Picking a language only marks the form as changed; it takes effect on Apply.
    connect(lcLangCombo1, &QComboBox::currentIndexChanged, this, [this] { ControlOnChange(lcLangCombo1); });
    for (QCheckBox* c : {cbAutoConnect, cbShowFilteredServices, cbShowFilteredPIDs, cbAskForSaving, cbTaskBarBtns})
        connect(c, &QCheckBox::toggled, this, [this, c] { ControlOnChange(c); });
    // AutoRemap goes through cbAutoRemapClick, which also enables or disables the start PID and
    // ends in ControlOnChange.
    connect(cbAutoRemap, &QCheckBox::toggled, this, [this] { cbAutoRemapClick(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnApply, &QPushButton::clicked, this, [this] { btnApplyClick(); });
    PageControl1->setCurrentIndex(0);
}

// Nothing to refresh: the one message is read through Text() each time it is shown.
void TSettingsForm::UpdateStrings() {}

void TSettingsForm::showEvent(QShowEvent* e)
{
    TDeviceDialog::showEvent(e);
    // Runs on every show, so reopening refills from Settings and drops unapplied edits.
    FormShow();
}

void TSettingsForm::FormShow()
{
    // Without settings, the fields keep their built-in defaults.
    if (!Settings) return;
    m_filling = true;
    ieIPAddress->SetText(QString::fromStdString(Settings->Host));
    nePort->SetValue(Settings->Port);
    cbAutoConnect->setChecked(Settings->AutoConnect);
    cbShowFilteredServices->setChecked(Settings->ShowFilteredServices);
    cbShowFilteredPIDs->setChecked(Settings->ShowFilteredPIDs);
    cbAutoRemap->setChecked(Settings->AutoRemap);
    // setChecked fires toggled only on a real change. The direct call makes the start-PID state
    // and colour match even when the value is unchanged.
    cbAutoRemapClick();
    bheStartPID->SetAsInteger(Settings->StartPID);
    cbAskForSaving->setChecked(Settings->AskForSaving);
    cbTaskBarBtns->setChecked(Settings->TaskBarBtns);
    m_filling = false;
    // The fill's own change signals have marked the form as changed. This clears that, so Apply
    // starts off.
    SetModified(false);
}

void TSettingsForm::SetModified(bool value)
{
    Modified = value;
    // The Modified flag and the Apply button always change together.
    btnApply->setEnabled(value);
}

void TSettingsForm::ControlOnChange(QObject* sender)
{
    // A combo left with no selection is set to its first entry, if it has any entries.
    if (auto* combo = qobject_cast<QComboBox*>(sender); combo && combo->currentIndex() < 0 && combo->count() > 0)
        combo->setCurrentIndex(0);
    SetModified(true);
}

void TSettingsForm::cbAutoRemapClick()
{
    const bool on = cbAutoRemap->isChecked();
    labStartPID->setEnabled(on);
    bheStartPID->setEnabled(on);
    QPalette pal = bheStartPID->palette();
    // When off, the edit's base colour becomes the form's button colour, so it looks disabled.
    pal.setColor(QPalette::Base, on ? palette().color(QPalette::Base) : palette().color(QPalette::Button));
    bheStartPID->setPalette(pal);
    // Called from FormShow too; FormShow's final SetModified(false) undoes this.
    ControlOnChange(cbAutoRemap);
}

bool TSettingsForm::btnApplyClick()
{
    if (!Settings) return false;
    int64_t startPID = 0;
    // Unparsable text or a value outside kMinStartPID..kMaxStartPID aborts the whole apply before
    // any field is stored.
    if (!bheStartPID->TryAsInteger(startPID) || startPID < kMinStartPID || startPID > kMaxStartPID) {
        // Above 0x1FFE no automatic remap fits; below 0x0020 lie the PSI/SI PIDs of the device's own tables.
        Lang().ShowMessageDialog(Text("strsInvalidStartPID"), mtError, MsgBtn(mbOK));
        return false;
    }
    Settings->Host = ieIPAddress->Text().toStdString();
    // Clamped to the 16-bit range before the cast.
    Settings->Port = static_cast<uint16_t>(std::clamp(nePort->AsInteger(), 0, 65535));
    Settings->AutoConnect = cbAutoConnect->isChecked();
    Settings->ShowFilteredServices = cbShowFilteredServices->isChecked();
    Settings->ShowFilteredPIDs = cbShowFilteredPIDs->isChecked();
    Settings->AutoRemap = cbAutoRemap->isChecked();
    Settings->StartPID = static_cast<int32_t>(startPID);
    Settings->AskForSaving = cbAskForSaving->isChecked();
    Settings->TaskBarBtns = cbTaskBarBtns->isChecked();
    if (TlcLangDispatcher* d = lcLangCombo1->lcLangDispatcher()) {
        // No selection reads as the first language; never beyond the last one.
        const int n = std::max(1, d->NumOfLanguages());
        // The combo's index counts from 0 and the dispatcher's from 1. Index 2 gives language 3,
        // index -1 gives 1, and with 4 languages any index above 3 gives 4.
        d->SetActiveLanguage(std::clamp(lcLangCombo1->currentIndex() + 1, 1, n));
    }
    // The main form takes over the new settings right away.
    if (MainForm) MainForm->ApplySettings(*Settings);
    SetModified(false);
    return true;
}

void TSettingsForm::btnOKClick()
{
    // Closes only when Apply succeeded; a bad start PID keeps the dialog open.
    if (btnApplyClick()) accept();
}

// ---------------------------------------------------------------------------------------------------
// TMainDialogs

TModalResult TMainDialogs::Run(QDialog& dlg)
{
    // The hook sees each dialog before it runs.
    if (OnDialogCreated) OnDialogCreated(&dlg);
    // Any result other than Accepted, the close box included, counts as mrCancel.
    return dlg.exec() == QDialog::Accepted ? mrOk : mrCancel;
}

TModalResult TMainDialogs::Settings(TSettings& settings)
{
    // Built on the stack with the main form as parent, and freed when Run returns.
    TSettingsForm dlg(MainForm);
    dlg.Settings = &settings;
    return Run(dlg);
}

TModalResult TMainDialogs::ScanNetwork(TQZRemux& model, std::vector<std::string>& found, std::string& selectedIP)
{
    TScanNetForm dlg(MainForm, &model);
    const TModalResult r = Run(dlg);
    // The scan results are copied back whatever the dialog's result.
    found = dlg.FoundList;
    selectedIP = dlg.SelectedIP;
    return r;
}

TModalResult TMainDialogs::ChangeIP(std::string& actIP, std::string& newIP)
{
    TIPChangeForm dlg(MainForm);
    dlg.ieActIP->SetText(QString::fromStdString(actIP));
    const TModalResult r = Run(dlg);
    // Both addresses are written back only on OK.
    if (r == mrOk) {
        actIP = dlg.ieActIP->Text().toStdString();
        newIP = dlg.ieNewIP->Text().toStdString();
    }
    return r;
}

TModalResult TMainDialogs::AssignIP(TQZRemux& model)
{
    TIPAssignForm dlg(MainForm, &model);
    return Run(dlg);
}

TModalResult TMainDialogs::Reset(TQZRemux& model)
{
    TResetForm dlg(MainForm);
    // The callback holds model by reference; it is used only while dlg runs inside this call.
    dlg.OnReset = [&model](bool wait, const TRemuxProgressEvent& progress) { return model.Reset(wait, progress); };
    return Run(dlg);
}

TModalResult TMainDialogs::ConvertTS()
{
    // Without a main form, the program folder passed in is empty.
    TTSConvertForm dlg(MainForm, MainForm ? MainForm->ProgramFolder : std::string());
    return Run(dlg);
}

TModalResult TMainDialogs::ChangeSys(TQZRemux& model, const QString& modelText, const QString& serialText)
{
    TSysForm dlg(MainForm);
    dlg.Remux = &model;
    dlg.aeTyp->setText(modelText);
    dlg.aeSerNr->setText(serialText);
    return Run(dlg);
}
