/*
 * A tool window that copies the TMPlayer's settings into combo boxes, check boxes and edits each
 * time it is shown, and tracks whether the user changed any of them. On OK or Apply it writes them
 * back, saves them to the settings file and restarts the player. The m_loading flag keeps control
 * signals fired while the controls are filled from counting as changes. The m_modified flag
 * enables the Apply button and decides whether Apply does anything.
 */
#include "TVSetFrm.h"

#include "FormRows.h"
#include "MPLayer.h"
#include "NumEdit.h"
#include "lcQtLang.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TTVSetForm::TTVSetForm(TMPlayer* player, const std::string& settingsFile, QWidget* parent)
    : QWidget(parent, Qt::Tool), m_player(player), m_settingsFile(settingsFile)
{
    setObjectName("TVSetForm");
    setWindowTitle("Einstellungen");
    auto combo = [this](const char* name, const QStringList& items) {
        auto* c = new QComboBox(this);
        c->setObjectName(name);
        c->addItems(items);
        // Every combo change goes through ControlOnChange, which ignores changes made while
        // loading.
        connect(c, &QComboBox::currentIndexChanged, this, [this, c] { ControlOnChange(c); });
        return c;
    };
    cbAudioOut = combo("cbAudioOut", {"Nicht decodieren", "keine", "ALSA (Standard)", "ALSA-Gerät"});
    cbAudioDev = combo("cbAudioDev", {});
    cbPostProc = combo("cbPostProc", {"Aus", "Auto", "Maximal"});
    cbAspect = combo("cbAspect", {"Auto", "4:3", "16:9", "2.35:1"});
    cbDeinterlace = combo("cbDeinterlace", {"Aus", "Einfach", "Adaptiv"});
    // The audio output box gets a second handler, which enables the device list for the device
    // choice.
    connect(cbAudioOut, &QComboBox::currentIndexChanged, this, [this] { AudioOutChanged(); });
    auto check = [this](const char* name, const QString& text) {
        auto* c = new QCheckBox(text, this);
        c->setObjectName(name);
        connect(c, &QCheckBox::toggled, this, [this] {
            if (!m_loading) SetModified(true);
        });
        return c;
    };
    chkReIndex = check("chkReIndex", "Re-Indizieren");
    chkPriority = check("chkPriority", "Priorität erhöhen");
    chkIdle = check("chkIdle", "Idle-Modus");
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        // textEdited fires only on user typing, not on setText, so this edit needs no m_loading
        // check.
        connect(e, &QLineEdit::textEdited, this, [this] { SetModified(true); });
        return e;
    };
    auto number = [this](const char* name) {
        auto* e = new TNumEdit(this);
        e->setObjectName(name);
        e->SetDecimals(0);
        // textChanged also fires when LoadFromPlayer sets the number, hence the m_loading check.
        connect(e, &QLineEdit::textChanged, this, [this] {
            if (!m_loading) SetModified(true);
        });
        return e;
    };
    edtCache = number("edtCache");
    edtAutoSync = number("edtAutoSync");
    edtParams = edit("edtParams");
    btnOK = new QPushButton("&OK", this);
    btnOK->setObjectName("btnOK");
    btnApply = new QPushButton("Übernehmen", this);
    btnApply->setObjectName("btnApply");
    btnCancel = new QPushButton("&Abbrechen", this);
    btnCancel->setObjectName("btnCancel");
    connect(btnApply, &QPushButton::clicked, this, [this] { Apply(); });
    connect(btnOK, &QPushButton::clicked, this, [this] {
        // Apply runs before close, so OK both stores the settings and shuts the window.
        Apply();
        close();
    });
    connect(btnCancel, &QPushButton::clicked, this, [this] { close(); });

    // Every caption is a named label (the language finds it by its name) and its field's buddy.
    auto* form = new QFormLayout;
    AddFormRow(form, "lblAudioOut", "Audio Ausgabe:", cbAudioOut);
    lblAudioDev = NamedLabel("lblAudioDev", "Audio Gerät:", this);
    AddFormRow(form, lblAudioDev, cbAudioDev);
    AddFormRow(form, "lblPostProc", "Postprocessing:", cbPostProc);
    AddFormRow(form, "lblAspect", "Seitenverhältnis:", cbAspect);
    AddFormRow(form, "lblDeinterlace", "Deinterlace:", cbDeinterlace);
    form->addRow(chkReIndex);
    form->addRow(chkPriority);
    form->addRow(chkIdle);
    AddFormRow(form, "lblCache", "Cache Größe:", edtCache);
    AddFormRow(form, "lblAutoSync", "Auto Sync Faktor:", edtAutoSync);
    AddFormRow(form, "lblParams", "Zusätzliche Start-Parameter:", edtParams);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnApply);
    buttons->addWidget(btnCancel);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(buttons);

    m_lang = std::make_unique<TQtLang>(this, "TTVSetForm");
    m_lang->Link();
}

TTVSetForm::~TTVSetForm() = default;

void TTVSetForm::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    LoadFromPlayer();
    // Must follow LoadFromPlayer: its closing AudioOutChanged runs after m_loading is cleared and
    // marks the form modified.
    SetModified(false);
}

void TTVSetForm::closeEvent(QCloseEvent* e)
{
    QWidget::closeEvent(e);
    if (OnClose) OnClose(this);
}

void TTVSetForm::LoadFromPlayer()
{
    // Set for the whole fill, so the change signals of the controls do not mark the form modified.
    m_loading = true;
    cbAudioDev->clear();
    if (m_player) {
        const TMPlayer& p = *m_player;
        cbAudioDev->addItems(p.SoundDevices.Descriptions);
        cbAudioOut->setCurrentIndex(p.AudioOut);
        // A device index outside the list selects nothing (the player then uses the default device).
        cbAudioDev->setCurrentIndex(p.AudioDev >= 0 && p.AudioDev < cbAudioDev->count() ? p.AudioDev : -1);
        cbPostProc->setCurrentIndex(p.PostProc);
        cbAspect->setCurrentIndex(p.Aspect);
        cbDeinterlace->setCurrentIndex(p.Deinterlace);
        chkReIndex->setChecked(p.ReIndex);
        chkPriority->setChecked(p.PriorityBoost);
        chkIdle->setChecked(p.IdleMode);
        edtCache->SetAsInteger(p.CacheSize);
        edtAutoSync->SetAsInteger(p.AutoSyncVal);
        edtParams->setText(p.AddParams);
    }
    m_loading = false;
    // Runs after loading to set the enabled state of the device label and list from the loaded
    // output.
    AudioOutChanged();
}

void TTVSetForm::StoreToPlayer()
{
    if (!m_player) return;
    TMPlayer& p = *m_player;
    p.AudioOut = cbAudioOut->currentIndex();
    // With nothing selected this stores -1.
    p.AudioDev = cbAudioDev->currentIndex();
    p.PostProc = cbPostProc->currentIndex();
    p.Aspect = cbAspect->currentIndex();
    p.Deinterlace = cbDeinterlace->currentIndex();
    p.ReIndex = chkReIndex->isChecked();
    p.PriorityBoost = chkPriority->isChecked();
    p.IdleMode = chkIdle->isChecked();
    // The number edits' texts truncated to whole numbers ("4096,7" gives 4096).
    p.CacheSize = edtCache->AsInteger();
    p.AutoSyncVal = edtAutoSync->AsInteger();
    // Leading and trailing blanks of the extra start parameters are dropped.
    p.AddParams = edtParams->text().trimmed();
}

void TTVSetForm::AudioOutChanged()
{
    // Index 3 is the fourth output choice, the ALSA device; only then can a device be picked.
    const bool device = cbAudioOut->currentIndex() == 3;
    lblAudioDev->setEnabled(device);
    cbAudioDev->setEnabled(device);
    ControlOnChange(cbAudioOut);
}

void TTVSetForm::ControlOnChange(QComboBox* box)
{
    if (m_loading) return;
    // A box that has items but no selection (index -1) is moved to its first item; that
    // setCurrentIndex fires the change signal again and re-enters here with index 0.
    if (box && box->currentIndex() < 0 && box->count() > 0) box->setCurrentIndex(0);
    SetModified(true);
}

void TTVSetForm::SetModified(bool value)
{
    m_modified = value;
    // Apply is clickable only while there are unapplied changes.
    btnApply->setEnabled(value);
}

void TTVSetForm::Apply()
{
    // Without changes Apply does nothing, so OK then only closes the window.
    if (!m_modified) return;
    StoreToPlayer();
    // Without a player nothing is saved or restarted, yet the form is still marked unmodified.
    if (m_player) {
        m_player->SaveSettings(m_settingsFile);
        m_player->Restart();
    }
    SetModified(false);
}
