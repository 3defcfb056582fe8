/*
 * Parameter controls that tie Qt widgets to values exchanged as decimal text. The edit, hex, IP,
 * check, combo and radio controls each pass their ASN1 type to TNMSParam and seed m_oidValues in
 * their constructor. Their changes run through UpdateMarker and their On… callback, with
 * notification held back while m_loading or m_inSet is set. Each SetValueText parses incoming
 * text, removes Offset where used, and ignores values out of range. The alarm lamp maps a scaled
 * state number to a named picture. LoadedControls walks a widget tree and tells each parameter
 * control that loading has ended.
 */
#include "VAV_Controls.h"

#include <QPalette>
#include <cmath>
#include <limits>

#include "ControlPictures.h"

void ShowChangedMarker(QWidget* w, bool changed)
{
    // A changed control is drawn bold and red, a reset one plain and black. Both the Active and
    // Inactive groups are set, so the marker stays when the window loses focus.
    QFont f = w->font();
    f.setBold(changed);
    w->setFont(f);
    QPalette p = w->palette();
    const QColor c = changed ? QColor(Qt::red) : QColor(Qt::black);
    for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        for (auto group : {QPalette::Active, QPalette::Inactive})
            p.setColor(group, role, c);
    w->setPalette(p);
}

// ---- TNMSEdit ------------------------------------------------------------------------------------

TNMSEdit::TNMSEdit(QWidget* parent) : TNMSParam(parent, TASN1Type::asnOctetString)
{
    m_oidValues = QStringList{text()};
    // m_inSet stops a programmatic SetText from reporting twice, because SetText calls Change
    // itself after marking the text modified.
    QObject::connect(this, &QLineEdit::textChanged, this, [this] {
        if (!m_inSet) Change();
    });
}

void TNMSEdit::Change()
{
    // The marker follows QLineEdit's modified flag: user edits and SetText set it, while a plain
    // setText clears it.
    UpdateMarker(isModified());
    if (OnChange) OnChange();
}

void TNMSEdit::SetText(const QString& s)
{
    // Identical text causes neither a notification nor the modified flag.
    if (s == text()) return;
    m_inSet = true;
    setText(s);
    m_inSet = false;
    setModified(true);
    Change();
}

void TNMSEdit::SetValueText(const QString& v)
{
    QString s = v;
    if (s.startsWith(QChar(0xFF)) && !m_baseline.startsWith(QChar(0xA0))) s.prepend(QChar(0xA0));
    SetText(s);
}

// ---- hex edit ------------------------------------------------------------------------------------

TNMSBinHexEdit::TNMSBinHexEdit(QWidget* parent) : TNMSParam(parent, TASN1Type::asnInteger)
{
    m_oidValues = QStringList{QString::number(AsInteger())};
}

void TNMSBinHexEdit::Change()
{
    // While loading, value changes neither set the marker nor reach the base Change.
    if (m_loading) return;
    UpdateMarker(isModified());
    TBinHexEdit::Change();
}

void TNMSBinHexEdit::SetAsInteger(int64_t v)
{
    TBinHexEdit::SetAsInteger(v);
    // The baseline follows programmatic values only while the control is unchanged and not
    // loading.
    if (!m_loading && !m_isChanged) m_baseline = AsInteger();
}

void TNMSBinHexEdit::SetValueText(const QString& v)
{
    bool ok = false;
    // Text that is not a decimal number is ignored.
    const int32_t x = v.trimmed().toInt(&ok, 10);
    if (ok) SetAsInteger(x);
}

// ---- IP edit -------------------------------------------------------------------------------------

TNMSIPEdit::TNMSIPEdit(QWidget* parent) : TNMSParam(parent, TASN1Type::asnIPAddress) { m_oidValues = QStringList{Text()}; }

void TNMSIPEdit::Change()
{
    TIPEditEx::Change();
    if (!m_active) return;
    // Nothing happens until m_active is set. The control is marked when its address first differs
    // from the baseline and reset as soon as the address returns to it.
    if (!m_isChanged && Address() != m_baseline && !m_loading) Mark();
    if (Address() == m_baseline) ResetChanged();
}

// ---- check box, combo box, radio group ----------------------------------------------------------

TNMSCheckBox::TNMSCheckBox(QWidget* parent) : TNMSParam(parent, TASN1Type::asnBool)
{
    m_oidValues = QStringList{QStringLiteral("0")};
    QObject::connect(this, &QCheckBox::toggled, this, [this] { Click(); });
}

void TNMSCheckBox::Click()
{
    if (m_loading) return;
    UpdateMarker(true);
    if (OnClick) OnClick();
}

// With Inverse false and Offset 1, checked gives "2" and unchecked gives "1"; Inverse true swaps
// the two.
QString TNMSCheckBox::ValueText() const { return QString::number(int(isChecked() != Inverse) + Offset); }

void TNMSCheckBox::SetValueText(const QString& v)
{
    bool ok = false;
    const int x = v.trimmed().toInt(&ok, 10);
    // This reverses ValueText: with Offset 1 and Inverse false, "2" checks and "1" unchecks. Any
    // value other than Offset counts as checked.
    if (ok) setChecked(((x - Offset) != 0) != Inverse);
}

TNMSComboBox::TNMSComboBox(QWidget* parent) : TNMSParam(parent, TASN1Type::asnInteger)
{
    m_oidValues = QStringList{QStringLiteral("-1")};
    QObject::connect(this, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_inSet) Change();
    });
}

void TNMSComboBox::Change()
{
    if (m_loading) return;
    UpdateMarker(true);
    if (OnChange) OnChange();
}

void TNMSComboBox::SetItemIndex(int i)
{
    m_inSet = true;
    setCurrentIndex(i);
    m_inSet = false;
    // Change runs after the guarded set, so a programmatic index reports exactly once, even if the
    // index did not move.
    Change();
}

void TNMSComboBox::SetValueText(const QString& v)
{
    bool ok = false;
    const int x = v.trimmed().toInt(&ok, 10);
    // Only an existing item or "none": one past the end would lose the selection.
    if (!ok || x - Offset < -1 || x - Offset > count() - 1) return;
    // With Offset 1 and three items, "0" selects none and "1" to "3" pick items 0 to 2. "4" is
    // ignored.
    if (x - Offset != currentIndex()) SetItemIndex(x - Offset);
}

TNMSRadioGroup::TNMSRadioGroup(QWidget* parent) : TNMSParam(parent, TASN1Type::asnInteger)
{
    m_oidValues = QStringList{QString::number(ItemIndex())};
}

void TNMSRadioGroup::Click()
{
    if (m_loading) return;
    UpdateMarker(true);
    TRadioGroup::Click();
}

void TNMSRadioGroup::SetValueText(const QString& v)
{
    bool ok = false;
    const int x = v.trimmed().toInt(&ok, 10);
    // Same range rule as the combo box, counted against the item texts.
    if (!ok || x - Offset < -1 || x - Offset > static_cast<int>(Items().size()) - 1) return;
    SetItemIndex(x - Offset);
}

// ---- alarm lamp ----------------------------------------------------------------------------------

TNMSAlarmLED::TNMSAlarmLED(QWidget* parent) : QLabel(parent)
{
    setFixedSize(16, 16);
    setAlignment(Qt::AlignCenter);
    setAttribute(Qt::WA_TranslucentBackground);
    ShowPicture();
}

QString TNMSAlarmLED::PictureName(int state, TLEDType type)
{
    if (type == TLEDType::ltSimple) {
        switch (state) {
        case 1: return QStringLiteral("CASNOMINALECKIG");
        case 2:
        case 3:
        case 6: return QStringLiteral("DASMAJORECKIG");
        case 4:
        case 5:
        case 7: return QStringLiteral("DASMINORECKIG");
        default: return QStringLiteral("CASUNKNOWNECKIG");
        }
    }
    switch (state) {
    case 1: return QStringLiteral("CASNOMINAL");
    case 2: return QStringLiteral("CASHIHI");
    case 3: return QStringLiteral("CASHI");
    case 4: return QStringLiteral("CASLO");
    case 5: return QStringLiteral("CASLOLO");
    case 6: return QStringLiteral("DASMAJOR");
    case 7: return QStringLiteral("DASMINOR");
    default: return QStringLiteral("CASUNKNOWN");
    }
}

QString TNMSAlarmLED::PictureName() const { return PictureName(m_state, m_ledType); }

void TNMSAlarmLED::ShowPicture()
{
    const QPixmap pm = ControlPicture(PictureName());
    // The lamp only grows: a wider picture widens it and keeps at least 16 pixels of height, while
    // a narrower one never shrinks it.
    if (pm.width() > width()) setFixedSize(pm.width(), std::max(16, pm.height()));
    setPixmap(pm);
    // Repainted at once so the lamp follows long operations; no messages are processed here.
    if (isVisible()) repaint();
}

void TNMSAlarmLED::SetLEDType(TLEDType t)
{
    m_ledType = t;
    ShowPicture();
}

void TNMSAlarmLED::SetAufloesung(double a)
{
    // A zero or non-finite resolution is ignored, so the division in Get_OIDValues never divides
    // by zero.
    if (a == 0 || !std::isfinite(a)) return;
    m_scale = a;
}

QStringList TNMSAlarmLED::Get_OIDValues()
{
    // Example: state 5, offset 1 and scale 0.5 give (5 - 1) / 0.5 = 8, so the list holds "8".
    return {QString::number(DRound((m_state - m_offset) / m_scale))};
}

void TNMSAlarmLED::Set_OIDValues(const QStringList& values)
{
    if (values.isEmpty()) return;
    bool ok = false;
    const int v = values[0].trimmed().toInt(&ok, 10);
    if (!ok) return;
    // This reverses Get_OIDValues: "8" with scale 0.5 and offset 1 gives state 5. Results outside
    // the int32 range are dropped.
    const double s = std::nearbyint(v * m_scale + m_offset);
    if (!std::isfinite(s) || s < std::numeric_limits<int32_t>::min() || s > std::numeric_limits<int32_t>::max()) return;
    const int old = m_state;
    m_state = static_cast<int>(s);
    ShowPicture();
    // The picture is always refreshed, but OnChange fires only when the state actually changed.
    if (m_state != old && OnChange) OnChange();
}

void SetAlarmLEDState(TNMSAlarmLED* led, int state)
{
    if (!led) return;
    led->Set_OIDValues({QString::number(state)});
}

void LoadedControls(QWidget* container)
{
    if (!container) return;
    for (QObject* o : container->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w) continue;
        // As in ResetChangedControls, a parameter control's own children are not visited.
        if (auto* p = dynamic_cast<INMSParamControl*>(w)) p->Loaded();
        else LoadedControls(w);
    }
}
