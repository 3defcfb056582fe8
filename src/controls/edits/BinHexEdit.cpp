/*
 * Converts a signed 64-bit value to and from text in decimal, binary or "$" hexadecimal, and
 * filters keys and pastes so the text stays a number of the current notation. FormatIn and
 * ReadText are the two directions; the setters read the value with the old settings and write it
 * back formatted with the new ones. Typed characters pass through FilterChar and TypeDigit,
 * KeyDown handles Delete, KeyUp repairs a text left empty or without its "$", and DoExit reformats
 * and queues a single range report.
 */
#include "BinHexEdit.h"

#include <QKeyEvent>
#include <QTimer>
#include <string>

#include "LibraryTexts.h"

namespace {
std::string s001 = "Wert außerhalb des Bereichs!";
std::string s002 = "Ungültiger Eintrag";
TLibraryTextReg reg001("strBinHexEdit_s001", &s001);
TLibraryTextReg reg002("strBinHexEdit_s002", &s002);

bool IsHexDigit(QChar c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
} // namespace

TBinHexEdit::TBinHexEdit(QWidget* parent) : TEditBase(parent, true)
{
    setAlignment(Qt::AlignCenter);
    resize(100, sizeHint().height());
    setText(FormatIn(0, m_base));
}

// Hexadecimal pads non-negatives with zeros to MaxLength digits (16 when unset) but never cuts
// them: 255 with MaxLength 4 gives "$00FF". Binary writes 63 digits for a non-negative value and
// 64 for a negative one, then keeps the rightmost MaxLength: 5 with MaxLength 8 gives "00000101".
QString TBinHexEdit::FormatIn(int64_t v, TBaseFormat f) const
{
    switch (f) {
    case TBaseFormat::bfNumber: return QString::number(v);
    case TBaseFormat::bfHexaDecimal: {
        QString h = QString::number(static_cast<quint64>(v), 16).toUpper();
        const int width = m_maxLength > 0 ? m_maxLength : 16;
        if (v >= 0) h = h.rightJustified(width, '0'); // negatives: always the 16 digits of two's complement
        return QLatin1Char('$') + h;
    }
    case TBaseFormat::bfBinary: {
        const uint64_t u = static_cast<uint64_t>(v);
        const int top = v < 0 ? 63 : 62;
        QString b;
        for (int k = top; k >= 0; --k)
            b += (u >> k) & 1 ? QLatin1Char('1') : QLatin1Char('0');
        if (m_maxLength > 0 && b.size() > m_maxLength) b = b.right(m_maxLength);
        return b;
    }
    }
    return {};
}

// Binary always succeeds: it reads at most the last 64 characters from the right, and anything but
// '1' counts as 0. The other notations read an empty text, a lone "$" or a lone "-" as 0.
// Hexadecimal refuses more than 16 digits or a non-hex character, and decimal refuses whatever
// toLongLong refuses, such as a value beyond 64 bits.
bool TBinHexEdit::ReadText(const QString& t, TBaseFormat f, int64_t& v)
{
    if (f == TBaseFormat::bfBinary) {
        uint64_t u = 0;
        const int n = static_cast<int>(t.size());
        for (int k = 0; k < n && k < 64; ++k)
            if (t[n - 1 - k] == '1') u |= uint64_t{1} << k;
        v = static_cast<int64_t>(u);
        return true;
    }
    if (t.isEmpty() || t == QLatin1String("$") || t == QLatin1String("-")) {
        v = 0;
        return true;
    }
    if (t.startsWith('$')) {
        const QString h = t.mid(1);
        if (h.size() > 16) return false;
        uint64_t u = 0;
        for (QChar c : h) {
            if (!IsHexDigit(c)) return false;
            u = u * 16 + static_cast<uint64_t>(QString(c).toInt(nullptr, 16));
        }
        v = static_cast<int64_t>(u); // 16 digits: two's complement, so formatted negatives read back
        return true;
    }
    bool ok = false;
    const qlonglong d = t.toLongLong(&ok, 10);
    if (!ok) return false;
    v = d;
    return true;
}

bool TBinHexEdit::TryAsInteger(int64_t& v) const { return ReadText(text(), m_base, v); }

int64_t TBinHexEdit::AsInteger() const
{
    int64_t v = 0;
    return ReadText(text(), m_base, v) ? v : 0;
}

void TBinHexEdit::SetAsInteger(int64_t v)
{
    const QString t = FormatIn(v, m_base);
    if (t != text()) setText(t);
}

// Every character other than '1' counts as 0, and the text is touched only when the value changes.
void TBinHexEdit::SetAsBin(const QString& s)
{
    int64_t v = 0;
    ReadText(s, TBaseFormat::bfBinary, v);
    if (v != AsInteger()) SetAsInteger(v);
}

// Example: "$FFFFFFFF" reads as the 32-bit value -1, which then shows in hexadecimal as sixteen F
// digits.
void TBinHexEdit::SetAsHex(const QString& s)
{
    bool ok = false;
    int32_t v = 0;
    if (s.startsWith('$')) {
        const quint32 u = s.mid(1).toUInt(&ok, 16);
        v = static_cast<int32_t>(u);
    } else {
        v = s.toInt(&ok, 10);
    }
    if (!ok) return;
    if (v != AsInteger()) SetAsInteger(v);
}

void TBinHexEdit::SetBaseFormat(TBaseFormat f)
{
    if (f == m_base) return;
    // The value must be read while m_base is still the old notation; "$10" read as decimal would
    // fail and become 0.
    const int64_t v = AsInteger();
    m_base = f;
    setText(FormatIn(v, f));
}

void TBinHexEdit::SetMaxLength(int n)
{
    // A negative length counts as 0, meaning no limit.
    n = std::max(0, n);
    if (n == m_maxLength) return;
    const int64_t v = AsInteger();
    m_maxLength = n;
    setText(FormatIn(v, m_base));
}

void TBinHexEdit::SetMaxValue(int64_t x)
{
    // A bound past the other one is ignored, so widening from 0..0 to 5..10 needs SetMaxValue(10)
    // before SetMinValue(5).
    if (x == m_max || x < m_min) return;
    m_max = x;
}

void TBinHexEdit::SetMinValue(int64_t x)
{
    if (x == m_min || x > m_max) return;
    m_min = x;
}

int TBinHexEdit::TextLimit() const
{
    if (m_maxLength <= 0) return 0;
    // One extra character for the "$": MaxLength 4 in hexadecimal allows "$00FF".
    return m_maxLength + (m_base == TBaseFormat::bfHexaDecimal ? 1 : 0);
}

void TBinHexEdit::InvalidEntry()
{
    if (OnInvalidEntry) {
        OnInvalidEntry();
        return;
    }
    ShowControlWarning(this, QString::fromStdString(s001), QString::fromStdString(s002));
}

void TBinHexEdit::DoExit()
{
    TEditBase::DoExit();
    // Reformatting normalises what was typed: decimal "007" becomes "7", and hexadecimal "$F" with
    // MaxLength 4 becomes "$000F". m_reportPending stops a second exit, made before the timer
    // fires, from queueing another report.
    const int64_t v = AsInteger();
    const QString t = FormatIn(v, m_base);
    if (t != text()) setText(t);
    if (RangeActive() && (v < m_min || v > m_max) && !m_reportPending) {
        // Reported once the focus change has completed, never from inside it.
        m_reportPending = true;
        QTimer::singleShot(0, this, [this] {
            m_reportPending = false;
            InvalidEntry();
        });
    }
}

// ---- keys ----------------------------------------------------------------------------------------

bool TBinHexEdit::KeyDown(QKeyEvent* e)
{
    const bool del = e->key() == Qt::Key_Delete, back = e->key() == Qt::Key_Backspace;
    // Only Delete and Backspace on an editable edit are dealt with here; every other case returns
    // false.
    if (!(del || back) || isReadOnly()) return false;
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return true; // no word deletion
    const QString t = text();
    const bool all = hasSelectedText() && selectedText() == t;
    if (back || !((cursorPosition() == 0 && !hasSelectedText() && t.startsWith('$')) || all)) {
        // Backspace and Delete work as in any edit; key-up repairs what they leave.
        QLineEdit::keyPressEvent(e);
        return true;
    }
    // Delete on a fully selected text, or at position 0 in front of the "$", resets the value to
    // zero with its one digit selected, so the next digit typed replaces it.
    if (m_base == TBaseFormat::bfHexaDecimal) {
        ReplaceText(QStringLiteral("$0"), 1);
        setSelection(1, 1);
    } else {
        ReplaceText(QStringLiteral("0"), 0);
        setSelection(0, 1);
    }
    return true;
}

// fullAt is the length at which typing switches from inserting to overwriting, and refuseBeyond is
// the caret position past which a long text takes no more digits; a set TextLimit makes the text
// full sooner.
void TBinHexEdit::TypeDigit(QChar c, int fullAt, int refuseBeyond)
{
    QString t = text();
    const int limit = TextLimit();
    int caret = cursorPosition();
    if (hasSelectedText()) {
        InsertAtCaret(QString(c));
        return;
    }
    if (t.size() > refuseBeyond && caret > refuseBeyond) return ControlBeep();
    if (t.size() < fullAt && (limit == 0 || t.size() < limit)) {
        InsertAtCaret(QString(c));
        return;
    }
    // Example in hexadecimal with MaxLength 4: "$00FF" is at its limit of 5, so a digit typed at
    // caret 0 lands on position 1 and the "$" survives, while one typed at caret 5 only beeps.
    if (t.size() >= fullAt || (limit > 0 && t.size() >= limit)) {
        // Full: the digit overwrites the next character.
        if (m_base == TBaseFormat::bfHexaDecimal && caret < 1 && t.startsWith('$')) caret = 1;
        if (caret >= t.size()) return ControlBeep();
        t[caret] = c;
        ReplaceText(t, caret + 1);
    }
}

void TBinHexEdit::FilterChar(QChar c)
{
    if (isReadOnly()) return;
    QString t = text();
    switch (m_base) {
    case TBaseFormat::bfHexaDecimal:
        // Lower-case hex letters are stored upper case, and "$" resets the text to "$0" with the
        // zero selected.
        if (c >= 'a' && c <= 'f') c = c.toUpper();
        if (c == '$') {
            ReplaceText(QStringLiteral("$0"), 1);
            setSelection(1, 1);
            return;
        }
        if (!IsHexDigit(c)) return;
        TypeDigit(c, 17, 16);
        return;
    case TBaseFormat::bfBinary:
        if (c != '0' && c != '1') return;
        TypeDigit(c, 64, 63);
        return;
    case TBaseFormat::bfNumber: {
        // "-" toggles the sign and keeps the caret on the same digit: "12" with caret 1 becomes
        // "-12" with caret 2.
        if (c == '-') {
            const int caret = cursorPosition();
            if (t.startsWith('-')) ReplaceText(t.mid(1), std::max(0, caret - 1));
            else ReplaceText(QLatin1Char('-') + t, caret + 1);
            return;
        }
        if (!(c >= '0' && c <= '9')) return;
        // A digit typed in front of the "-" goes after it; the text is full at 10 digits, 11 with
        // the sign.
        if (t.startsWith('-') && cursorPosition() == 0 && !hasSelectedText()) setCursorPosition(1);
        const int full = t.startsWith('-') ? 11 : 10;
        TypeDigit(c, full, full - 1);
        return;
    }
    }
}

void TBinHexEdit::KeyUp(QKeyEvent*)
{
    if (isReadOnly()) return;
    const QString t = text();
    // An empty or lone "$" hexadecimal text becomes "$0" with the zero selected, and one that lost
    // its "$" gets it back with the caret at 2; in the other notations an empty text becomes a
    // selected "0".
    if (m_base == TBaseFormat::bfHexaDecimal) {
        if (t.isEmpty() || t == QLatin1String("$")) {
            ReplaceText(QStringLiteral("$0"), 1);
            setSelection(1, 1);
        } else if (!t.startsWith('$')) {
            ReplaceText(QLatin1Char('$') + t, 2);
        }
    } else if (t.isEmpty()) {
        ReplaceText(QStringLiteral("0"), 0);
        setSelection(0, 1);
    }
}

void TBinHexEdit::PasteText(const QString& s)
{
    if (!CanEditText()) return;
    // A paste is taken only when every character is one the keys would take in this notation.
    QString body = s.trimmed();
    bool ok = !body.isEmpty();
    for (int i = 0; ok && i < body.size(); ++i) {
        const QChar c = body[i];
        switch (m_base) {
        case TBaseFormat::bfHexaDecimal: ok = IsHexDigit(c) || (c == '$' && i == 0); break;
        case TBaseFormat::bfBinary: ok = c == '0' || c == '1'; break;
        case TBaseFormat::bfNumber: ok = (c >= '0' && c <= '9') || (c == '-' && i == 0); break;
        }
    }
    if (!ok) {
        ControlBeep();
        return;
    }
    // A leading "$" restarts the text as "$"; otherwise the selection is dropped. Each remaining
    // character then goes through FilterChar as if typed, so the limits and overwriting apply, and
    // a "-" toggles the sign of the text already there.
    if (m_base == TBaseFormat::bfHexaDecimal && body.startsWith('$')) {
        ReplaceText(QStringLiteral("$"), 1);
        body.remove(0, 1);
    } else if (hasSelectedText()) {
        DeleteSelectionText();
    }
    for (QChar c : body)
        FilterChar(c);
}
