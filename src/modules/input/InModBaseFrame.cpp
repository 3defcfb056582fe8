/*
 * Builds the status area of a module tile: one panel per channel, each with a front-end caption
 * and lamp above a transport-stream caption and lamp, laid side by side under the base sheet's
 * layout. The second panel and its spacer are shown only for a dual module. UpdateLayout reloads
 * the texts, sets which panels show, places the lamps and fits the caption font; the constructor,
 * Execute and the language-change callback all lead into it, and a resize only moves the lamps
 * again. Captions are formatted from the shared InModTexts strings, so every tile shows the same
 * wording.
 */
#include "InModBaseFrame.h"

#include "DelphiFormat.h"
#include "ModPropBaseFrame.h"
#include "VAV_Controls.h"
#include "lcQtLang.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace InModTexts {
QString strsFELong = "Frontend:";
QString strsFEShort = "FE %d:";
QString strsTSLong = "Transportstrom:";
QString strsTSShort = "TS %d:";
} // namespace InModTexts

namespace {
// Captions sit at x 8, y 16 and 40. Each lamp's object name comes from its caption's name, so
// "labFE1" gives "ledFE1Status". The lamps are placed later by PlaceLamps.
QWidget* MakePanel(QWidget* parent, const char* name, const char* fe, const char* ts, QLabel*& labFE, QLabel*& labTS,
                   TNMSAlarmLED*& ledFE, TNMSAlarmLED*& ledTS)
{
    auto* p = new QWidget(parent);
    p->setObjectName(name);
    p->setMinimumHeight(64);
    labFE = new QLabel(p);
    labFE->setObjectName(fe);
    labFE->move(8, 16);
    labTS = new QLabel(p);
    labTS->setObjectName(ts);
    labTS->move(8, 40);
    ledFE = new TNMSAlarmLED(p);
    ledFE->setObjectName(QString(fe).replace("lab", "led") + "Status");
    ledTS = new TNMSAlarmLED(p);
    ledTS->setObjectName(QString(ts).replace("lab", "led") + "Status");
    // The lamps start off.
    SetAlarmLEDState(ledFE, -1);
    SetAlarmLEDState(ledTS, -1);
    return p;
}
} // namespace

TInputModFrame::TInputModFrame(TQZRemux* remux, int kind, int slotIndex, bool autoFloat, const char* className,
                               bool dual, const QString& devName, const QString& devDescr)
    : TCommonModFrame(remux, kind, slotIndex, autoFloat, className, dual, devName, devDescr)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Only FE1Panel gets the event filter, so its tooltip is the only one eventFilter can hold
    // back.
    FE1Panel = MakePanel(tsModul, "FE1Panel", "labFE1", "labTS1", labFE1, labTS1, ledFE1Status, ledTS1Status);
    FE1Panel->setToolTip("Kanal 1");
    FE1Panel->installEventFilter(this);
    FESpacePanel = new QWidget(tsModul);
    FESpacePanel->setObjectName("FESpacePanel");
    FESpacePanel->setFixedWidth(2);
    FE2Panel = MakePanel(tsModul, "FE2Panel", "labFE2", "labTS2", labFE2, labTS2, ledFE2Status, ledTS2Status);
    FE2Panel->setToolTip("Kanal 2");
    row->addWidget(FE1Panel, 1);
    row->addWidget(FESpacePanel);
    row->addWidget(FE2Panel, 1);
    static_cast<QVBoxLayout*>(tsModul->layout())->addLayout(row);
    // The base constructor hooked the whole sheet; a channel panel opens its own channel.
    InstallClickHandlers();
    // The earlier handler is captured and called first, so other listeners of the language change
    // still run before this tile's captions are reloaded.
    auto previous = lcLang().Lang().OnChangeLanguage;
    lcLang().Lang().OnChangeLanguage = [this, previous](TlcCustomLang* l) {
        if (previous) previous(l);
        UpdateInputStrings();
    };
    // This runs last because it needs both panels, all four lamps and Dual.
    UpdateLayout();
}

int TInputModFrame::Execute(bool show, bool modal, bool floatIt, QWidget* parent)
{
    const int r = TCommonModFrame::Execute(show, modal, floatIt, parent);
    UpdateLayout();
    return r;
}

void TInputModFrame::InstallClickHandlers()
{
    // FE1Panel stays null until the constructor has built the panels; the constructor then calls
    // this again to do the hooking.
    if (!FE1Panel) return; // called again once the panels exist
    HookClicks(FE1Panel, 1);
    // On a single module the type label also opens channel 1, since the second panel is hidden.
    if (Dual) HookClicks(FE2Panel, 2);
    else HookClicks(stTypLabel, 1);
}

void TInputModFrame::SetFrontendLED(int state, int channel)
{
    // Any channel number other than 1 addresses channel 2's lamp.
    SetAlarmLEDState(channel == 1 ? ledFE1Status : ledFE2Status, state);
}

void TInputModFrame::SetTSLED(int state, int channel)
{
    SetAlarmLEDState(channel == 1 ? ledTS1Status : ledTS2Status, state);
}

void TInputModFrame::UpdateInputStrings()
{
    using namespace InModTexts;
    // Each text falls back to its built-in default when the language has no entry for it.
    strsTSShort = TextOf("strsTSShort", "TS %d:");
    strsTSLong = TextOf("strsTSLong", "Transportstrom:");
    strsFEShort = TextOf("strsFEShort", "FE %d:");
    strsFELong = TextOf("strsFELong", "Frontend:");
    UpdateLEDLabels();
}

// Each lamp is placed inside its own panel, so both panels use the same left offset.
void TInputModFrame::PlaceLamps(int left)
{
    ledFE1Status->move(left, 16);
    ledTS1Status->move(left, 40);
    ledFE2Status->move(left, 16);
    ledTS2Status->move(left, 40);
}

void TInputModFrame::UpdateLayout()
{
    UpdateStrings();
    UpdateInputStrings();
    FESpacePanel->setVisible(Dual);
    FE2Panel->setVisible(Dual);
    // LampLeft gives 40 on a dual module and 96 on a single one.
    PlaceLamps(LampLeft());
    UpdateLEDLabels();
}

bool TInputModFrame::eventFilter(QObject* watched, QEvent* event)
{
    // Channel 1's hint shows on a dual module only; its text stays, so the language can change it.
    if (watched == FE1Panel && event->type() == QEvent::ToolTip && !Dual) return true;
    return TCommonModFrame::eventFilter(watched, event);
}

void TInputModFrame::resizeEvent(QResizeEvent* event)
{
    TCommonModFrame::resizeEvent(event);
    if (FE1Panel) PlaceLamps(LampLeft());
}

// On a dual module the short formats are numbered, so "FE %d:" with 1 gives "FE 1:". A single
// module uses the long captions.
void TInputModFrame::UpdateLEDLabels()
{
    using namespace InModTexts;
    auto fmt = [](const QString& f, int n) { return QString::fromStdString(DFormat(f.toStdString(), int64_t(n))); };
    if (Dual) {
        labFE1->setText(fmt(strsFEShort, 1));
        labTS1->setText(fmt(strsTSShort, 1));
        labFE2->setText(fmt(strsFEShort, 2));
        labTS2->setText(fmt(strsTSShort, 2));
    } else {
        labFE1->setText(strsFELong);
        labFE2->setText(strsFELong);
        labTS1->setText(strsTSLong);
        labTS2->setText(strsTSLong);
    }
    // A caption that would run under its lamp gets a smaller font (never below 6 points): the lamps keep
    // their places and the caption stays whole.
    // All four share the font, so the captions of a tile look alike.
    const int room = LampLeft() - 8 - 4;
    // The loop starts from the panel's font each time, so a caption that was shrunk earlier can
    // grow back once it fits again.
    QFont f = FE1Panel->font();
    auto fits = [&] {
        const QFontMetrics m(f);
        for (QLabel* l : {labFE1, labFE2, labTS1, labTS2})
            if (m.horizontalAdvance(l->text()) > room) return false;
        return true;
    };
    while (!fits() && f.pointSizeF() > 6.0) f.setPointSizeF(f.pointSizeF() - 0.5);
    for (QLabel* l : {labFE1, labFE2, labTS1, labTS2}) {
        l->setFont(f);
        // adjustSize lets each label take the width of its new text in the chosen font.
        l->adjustSize();
    }
}
