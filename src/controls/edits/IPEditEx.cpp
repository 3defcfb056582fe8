/*
 * TIPEditEx builds an IPv4 editor from four child QLineEdits. Each child is watched by a
 * TIPEditControlHelper event filter that passes its keys and focus changes to the owner. The
 * address is held in m_address and as octets in m_values, with per-field bounds in m_range. A
 * typed digit goes through textEdited, FieldEdited and FieldsChanged, which recomputes the address
 * and calls Change. Tab, arrows and focus loss call FinishField, which clamps the field to its
 * range. Program-set addresses go through ApplyAddress and ShowAddress, and m_silent holds
 * OnChange back during Clear and normalisation.
 */
#include "IPEditEx.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionFrame>

#include "IPv4Text.h"

namespace {
// Pixel width of the gap between fields where a "." is painted. resizeEvent and paintEvent both
// use it.
const int kDotWidth = 6;
// Octets are counted from the most significant byte. For a = 0x0A000102, Octet(a, 0) is 10 and
// Octet(a, 3) is 2.
uint8_t Octet(uint32_t a, int i) { return static_cast<uint8_t>(a >> (24 - 8 * i)); }
} // namespace

// ---- range and values ----------------------------------------------------------------------------

void TIPEditExRange::SetFieldMin(int i, uint8_t v)
{
    // An index outside 0..3 is ignored. Min is not checked against Max.
    if (i < 0 || i > 3) return;
    m_f[static_cast<size_t>(i)].Min = v;
    if (OnRangeChanged) OnRangeChanged(i);
}

void TIPEditExRange::SetFieldMax(int i, uint8_t v)
{
    if (i < 0 || i > 3) return;
    m_f[static_cast<size_t>(i)].Max = v;
    if (OnRangeChanged) OnRangeChanged(i);
}

// Only the ranges are copied; this object's own OnRangeChanged hook stays. The hook is called for
// all four fields even when a range is unchanged.
void TIPEditExRange::Assign(const TIPEditExRange& other)
{
    m_f = other.m_f;
    for (int i = 0; i < 4; ++i)
        if (OnRangeChanged) OnRangeChanged(i);
}

void TIPEditExValues::SetValue(int i, uint8_t v)
{
    // SetValue does no range check, and a value equal to the current one sends no notification.
    if (i < 0 || i > 3 || m_v[static_cast<size_t>(i)] == v) return;
    m_v[static_cast<size_t>(i)] = v;
    if (OnValuesChanged) OnValuesChanged();
}

uint32_t TIPEditExValues::Address() const
{
    return (uint32_t{m_v[0]} << 24) | (uint32_t{m_v[1]} << 16) | (uint32_t{m_v[2]} << 8) | m_v[3];
}

// All four octets are checked before any is written, so one refusal leaves everything unchanged.
// An equal address returns true without asking MayChange.
bool TIPEditExValues::SetAddress(uint32_t a)
{
    if (a == Address()) return true;
    for (int i = 0; i < 4; ++i)
        if (MayChange && !MayChange(i, Octet(a, i))) return false;
    for (int i = 0; i < 4; ++i)
        m_v[static_cast<size_t>(i)] = Octet(a, i);
    if (OnValuesChanged) OnValuesChanged();
    return true;
}

// ---- field hook ------------------------------------------------------------------------------------

void TIPEditControlHelper::Attach(QLineEdit* field, int index)
{
    // Release comes first so that re-attaching does not leave the filter on the previous field.
    // The destroyed connection clears m_field so that a later Release does not touch a deleted
    // widget.
    Release();
    m_field = field;
    m_index = index;
    field->installEventFilter(this);
    QObject::connect(field, &QObject::destroyed, this, [this] { m_field = nullptr; });
}

void TIPEditControlHelper::Release()
{
    if (m_field) m_field->removeEventFilter(this);
    m_field = nullptr;
}

bool TIPEditControlHelper::eventFilter(QObject* watched, QEvent* e)
{
    if (watched != m_field) return false;
    switch (e->type()) {
    // Returning true from FieldKey keeps the key away from QLineEdit.
    case QEvent::KeyPress: return m_owner->FieldKey(m_index, static_cast<QKeyEvent*>(e));
    case QEvent::KeyRelease: {
        const int k = static_cast<QKeyEvent*>(e)->key();
        // Tab releases are swallowed to match the presses that FieldKey consumes.
        return k == Qt::Key_Tab || k == Qt::Key_Backtab;
    }
    case QEvent::ShortcutOverride: {
        // Undo/redo and the other line-edit shortcuts would change the octet behind our back.
        auto* k = static_cast<QKeyEvent*>(e);
        // Ctrl or Alt combinations other than Copy and SelectAll are accepted as overrides. They
        // then arrive as key presses at FieldKey, which swallows Paste, Cut, Undo and Redo.
        if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
            if (!(k->matches(QKeySequence::Copy) || k->matches(QKeySequence::SelectAll))) {
                e->accept();
                return true;
            }
        }
        return false;
    }
    case QEvent::InputMethod:
    case QEvent::Drop:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::ContextMenu: return true; // only typed digits change an octet
    // Focus events are forwarded but not consumed, so the field still updates its own focus state.
    case QEvent::FocusIn: m_owner->FieldFocusIn(m_index); return false;
    case QEvent::FocusOut: m_owner->FieldFocusOut(m_index); return false;
    default: return false;
    }
}

// ---- TIPEditEx -------------------------------------------------------------------------------------

TIPEditEx::TIPEditEx(QWidget* parent) : QWidget(parent)
{
    // With TabFocus and the focus proxy, tabbing into the control lands on the first field.
    // MayChange ties AddressValues().SetAddress to the ranges. OnValuesChanged pushes accepted
    // octets into the fields and into m_address. The final Clear leaves the control blank.
    setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    for (int i = 0; i < 4; ++i) {
        auto* f = new QLineEdit(this);
        f->setFrame(false);
        f->setAlignment(Qt::AlignCenter);
        f->setAcceptDrops(false);
        f->setObjectName(QStringLiteral("Field%1").arg(i + 1));
        f->setAttribute(Qt::WA_InputMethodEnabled, false);
        f->setContextMenuPolicy(Qt::NoContextMenu);
        m_fields[static_cast<size_t>(i)] = f;
        m_helpers[static_cast<size_t>(i)] = std::make_unique<TIPEditControlHelper>(this);
        m_helpers[static_cast<size_t>(i)]->Attach(f, i);
        // textEdited fires only for operator edits. So setText calls in ShowAddress and
        // FinishField do not re-enter FieldEdited.
        QObject::connect(f, &QLineEdit::textEdited, this, [this, i] { FieldEdited(i); });
    }
    setFocusProxy(m_fields[0]);
    m_values.MayChange = [this](int field, int value) { return m_range.Contains(field, value); };
    m_values.OnValuesChanged = [this] { ApplyAddress(m_values.Address()); };
    const QFontMetrics fm(font());
    resize(150, fm.height() + 8);
    Clear();
}

TIPEditEx::~TIPEditEx()
{
    // Filters are removed here, while the member helpers and the child fields both still exist.
    for (auto& h : m_helpers)
        h->Release();
}

QSize TIPEditEx::sizeHint() const
{
    const QFontMetrics fm(font());
    return {150, fm.height() + 8};
}

bool TIPEditEx::IsBlank() const
{
    for (auto* f : m_fields)
        if (!f->text().isEmpty()) return false;
    return true;
}

void TIPEditEx::Clear()
{
    // m_v is written directly, not through OnValuesChanged, and m_silent is raised. So Clear never
    // reaches OnChange, and the blank state is told apart from address 0 only by IsBlank.
    ++m_silent;
    for (auto* f : m_fields)
        f->clear();
    m_values.m_v = {};
    m_address = 0;
    --m_silent;
}

// The text comes from m_values' octets, which are all zero while the control is blank.
QString TIPEditEx::Text() const { return QString::fromStdString(FormatIPv4Text(m_values.m_v)); }

bool TIPEditEx::SetText(const QString& s)
{
    std::array<uint8_t, 4> o{};
    // Unparseable text returns false before any range check or change.
    if (!ParseIPv4Text(s.toStdString(), o)) return false;
    return SetAddress((uint32_t{o[0]} << 24) | (uint32_t{o[1]} << 16) | (uint32_t{o[2]} << 8) | o[3]);
}

bool TIPEditEx::SetAddress(uint32_t a)
{
    for (int i = 0; i < 4; ++i)
        if (!m_range.Contains(i, Octet(a, i))) return false;
    // The same address still goes through while blank, so the fields get filled. For example,
    // after Clear, SetAddress(0) shows "0" four times and counts as a change.
    if (a == m_address && !IsBlank()) return true;
    ApplyAddress(a);
    return true;
}

void TIPEditEx::ShowAddress(uint32_t a)
{
    for (int i = 0; i < 4; ++i) {
        const QString t = QString::number(Octet(a, i));
        // A field whose text already matches is not rewritten, so its caret and selection stay.
        if (m_fields[static_cast<size_t>(i)]->text() != t) m_fields[static_cast<size_t>(i)]->setText(t);
    }
}

void TIPEditEx::ApplyAddress(uint32_t a)
{
    // changed has to be worked out before m_address is overwritten.
    const bool changed = a != m_address || IsBlank();
    m_address = a;
    for (int i = 0; i < 4; ++i)
        m_values.m_v[static_cast<size_t>(i)] = Octet(a, i);
    ShowAddress(a);
    if (changed && m_silent == 0) Change();
}

void TIPEditEx::FieldsChanged()
{
    // Empty fields read as 0 and values above 255 are capped. For example, "12", "", "300", "7"
    // gives 12.0.255.7. m_address takes the result even when an octet is out of range, so it can
    // differ from AddressValues().Address() until FinishField clamps the field.
    uint32_t a = 0;
    for (int i = 0; i < 4; ++i)
        a = (a << 8) | static_cast<uint32_t>(std::min(255, m_fields[static_cast<size_t>(i)]->text().toInt()));
    // An edit that keeps the address, such as "05" becoming "5", sends no Change.
    if (a == m_address) return;
    m_address = a;
    std::array<uint8_t, 4> o{};
    for (int i = 0; i < 4; ++i)
        o[static_cast<size_t>(i)] = Octet(a, i);
    if (o != m_values.m_v) {
        // Octets outside their ranges are left as they were.
        for (int i = 0; i < 4; ++i)
            if (m_range.Contains(i, o[static_cast<size_t>(i)])) m_values.m_v[static_cast<size_t>(i)] = o[static_cast<size_t>(i)];
    }
    if (m_silent == 0) Change();
}

void TIPEditEx::Change()
{
    if (OnChange) OnChange();
}

void TIPEditEx::FieldEdited(int index)
{
    m_edited[static_cast<size_t>(index)] = true;
    FieldsChanged();
    // The third character in fields 0 to 2 finishes the field and moves to the next one with its
    // text selected.
    if (m_fields[static_cast<size_t>(index)]->text().size() >= 3 && index < 3) {
        FinishField(index);
        FocusField(index + 1, true);
    }
}

void TIPEditEx::FinishField(int index)
{
    // FinishField only acts after an operator edit since the last finish, and an empty field stays
    // empty. The value is clamped to the range, then OnFieldChange may alter it by reference, then
    // it is clamped to 0..255. With range 10..20, "250" becomes "20". The explicit FieldsChanged
    // is needed because setText does not fire textEdited.
    if (!m_edited[static_cast<size_t>(index)]) return;
    m_edited[static_cast<size_t>(index)] = false;
    QLineEdit* f = m_fields[static_cast<size_t>(index)];
    if (f->text().isEmpty()) return;
    const TIPEditExMinMax r = m_range.Field(index);
    int v = std::clamp(f->text().toInt(), int{r.Min}, int{r.Max});
    if (OnFieldChange) OnFieldChange(this, index, r, v);
    v = std::clamp(v, 0, 255);
    const QString t = QString::number(v);
    if (f->text() != t) {
        f->setText(t);
        FieldsChanged();
    }
}

void TIPEditEx::FocusField(int index, bool selectAll)
{
    QLineEdit* f = m_fields[static_cast<size_t>(index)];
    f->setFocus(Qt::TabFocusReason);
    if (selectAll) f->selectAll();
    else f->setCursorPosition(static_cast<int>(f->text().size()));
}

int TIPEditEx::FocusedField() const
{
    for (int i = 0; i < 4; ++i)
        if (m_fields[static_cast<size_t>(i)]->hasFocus()) return i;
    return -1;
}

// The walk starts at the edge field and follows the focus chain in the chosen direction, skipping
// this control and its fields. It focuses the first enabled, visible, tab-focusable widget without
// a focus proxy. If it wraps back to the start field or runs 10000 steps, focus stays where it is.
void TIPEditEx::LeaveControl(bool forward)
{
    QWidget* w = forward ? m_fields[3] : m_fields[0];
    for (int guard = 0; guard < 10000; ++guard) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == m_fields[forward ? 3 : 0]) return;
        if (w == this || isAncestorOf(w)) continue;
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(window()) && !w->focusProxy()) {
            w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

bool TIPEditEx::FieldKey(int index, QKeyEvent* e)
{
    QLineEdit* f = m_fields[static_cast<size_t>(index)];
    const int key = e->key();
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        // Shift+Tab can arrive either as Backtab or as Tab with Shift. The target is worked out
        // from the field that has focus, not from index.
        const bool back = key == Qt::Key_Backtab || (e->modifiers() & Qt::ShiftModifier);
        const int next = FocusedField() + (back ? -1 : 1);
        FinishField(index);
        if (next >= 0 && next <= 3) FocusField(next, true);
        else LeaveControl(!back);
        return true;
    }
    // Backspace on an empty field moves to the end of the previous one. In the first field it is
    // consumed with no effect.
    if (key == Qt::Key_Backspace && f->text().isEmpty()) {
        if (index > 0) FocusField(index - 1, false);
        return true;
    }
    if (key == Qt::Key_Left && f->cursorPosition() == 0 && !f->hasSelectedText() && index > 0) {
        FinishField(index);
        FocusField(index - 1, false);
        return true;
    }
    // Right at the end of a field moves to the start of the next one without selecting.
    if (key == Qt::Key_Right && f->cursorPosition() == f->text().size() && !f->hasSelectedText() && index < 3) {
        FinishField(index);
        m_fields[static_cast<size_t>(index + 1)]->setFocus(Qt::TabFocusReason);
        m_fields[static_cast<size_t>(index + 1)]->setCursorPosition(0);
        return true;
    }
    if (e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut) || e->matches(QKeySequence::Undo) ||
        e->matches(QKeySequence::Redo))
        return true;
    const QString t = e->text();
    if (t.size() == 1 && t[0].unicode() >= 32 && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        const QChar c = t[0];
        if (c == '.' || c == ' ') {
            // A dot or space moves on only from a non-empty field with no selection. A second dot
            // typed into the fresh empty field is swallowed.
            if (!f->text().isEmpty() && !f->hasSelectedText() && index < 3) {
                FinishField(index);
                FocusField(index + 1, true);
            }
            return true;
        }
        // isDigit also accepts other scripts' digits, so the check against '9' keeps only ASCII
        // digits.
        if (!c.isDigit() || c.unicode() > '9') return true;
        // A full field takes no more digits unless a selection is about to be overtyped.
        if (f->text().size() >= 3 && !f->hasSelectedText()) return true;
        return false; // the field inserts the digit; textEdited moves on after the third
    }
    return false;
}

void TIPEditEx::FieldFocusIn(int) {}

void TIPEditEx::FieldFocusOut(int index)
{
    // FinishField runs first so that a clamped value is included in the normalised text.
    FinishField(index);
    if (IsBlank()) return;
    // Normalise the fields ("007" -> "7", empty -> "0") without telling OnChange.
    ++m_silent;
    ShowAddress(m_address);
    --m_silent;
}

void TIPEditEx::resizeEvent(QResizeEvent*)
{
    // With width 150, inner is 146 and fw is (146-18)/4 = 32. The fields then sit at x = 2, 40, 78
    // and 116, with dot gaps at 34, 72 and 110.
    const int frame = 2;
    const int inner = width() - 2 * frame;
    const int fw = std::max(1, (inner - 3 * kDotWidth) / 4);
    for (int i = 0; i < 4; ++i)
        m_fields[static_cast<size_t>(i)]->setGeometry(frame + i * (fw + kDotWidth), frame, fw, height() - 2 * frame);
}

void TIPEditEx::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QStyleOptionFrame o;
    o.initFrom(this);
    o.rect = rect();
    o.lineWidth = 1;
    o.state |= QStyle::State_Sunken;
    // The base colour is filled, the sunken line-edit panel drawn on top, then a dot is drawn
    // centred in the gap to the right of fields 0 to 2.
    p.fillRect(rect(), palette().color(QPalette::Base));
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &o, &p, this);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    p.setFont(font());
    for (int i = 0; i < 3; ++i) {
        const QRect f = m_fields[static_cast<size_t>(i)]->geometry();
        const QRect gap(f.right() + 1, f.top(), kDotWidth, f.height());
        p.drawText(gap, Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("."));
    }
}

void TIPEditEx::changeEvent(QEvent* e)
{
    // The fields are frameless children, so font and palette are passed down to them by hand. The
    // height follows the font, as in sizeHint.
    if (e->type() == QEvent::FontChange) {
        for (auto* f : m_fields)
            f->setFont(font());
        const QFontMetrics fm(font());
        resize(width(), fm.height() + 8);
    } else if (e->type() == QEvent::PaletteChange) {
        for (auto* f : m_fields)
            f->setPalette(palette());
    }
    QWidget::changeEvent(e);
}
