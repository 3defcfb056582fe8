/*
 * TNumEdit is a filtered TEditBase that keeps its text a well-formed number, with ',' as the
 * decimal separator and '.' grouping thousands. The text shows value * m_scale + m_offset in the
 * chosen format, and Value() turns the text back into a value. Typed characters go to FilterChar,
 * Backspace and Delete to KeyDown and DeleteChar, and KeyUp regroups thousands. The setters read
 * Value() under the old settings and redraw it under the new ones. On exit the text is reformatted
 * and range-checked.
 */
#include "NumEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <cmath>
#include <limits>

#include "DelphiFloat.h"

namespace {
// These separators are fixed and do not follow the locale. Parsing drops every kThou before
// reading the number.
const QChar kDec = QLatin1Char(',');
const QChar kThou = QLatin1Char('.');
const int kMaxExponent = 308; // the largest decimal exponent of a double

std::string U8(const QString& s) { return s.toStdString(); }
QString Q(const std::string& s) { return QString::fromStdString(s); }
} // namespace

// The edit starts right-aligned and showing "0".
TNumEdit::TNumEdit(QWidget* parent) : TEditBase(parent, true)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    resize(100, sizeHint().height());
    setText(QStringLiteral("0"));
}

void TNumEdit::SetDecimals(int d)
{
    if (d > 14) d = 14;
    if (d < 0) d = -1;
    // Decimals end up as -1 (free, up to 14 optional digits) or 0 to 14. A max length n > 0 caps
    // them at n-2: length 5 allows 3 decimals, and length 1 gives -1.
    if (m_maxLength > 0 && d > m_maxLength - 2) d = std::max(-1, m_maxLength - 2);
    if (d == m_decimals) return;
    const double v = Value();
    m_decimals = d;
    setText(FormatValue(v));
}

// The max length only limits typing in FilterChar; text already present is not cut.
void TNumEdit::SetMaxLength(int n) { m_maxLength = std::max(0, n); }

void TNumEdit::SetMaxValue(double x)
{
    // A maximum below the minimum is refused. Neither limit setter reformats the text.
    if (x == m_max || x < m_min) return;
    m_max = x;
}

void TNumEdit::SetMinValue(double x)
{
    if (x == m_min || x > m_max) return;
    m_min = x;
}

void TNumEdit::SetNumberFormat(TNumberFormat f)
{
    if (f == m_format) return;
    const double v = Value();
    m_format = f;
    setText(FormatValue(v));
}

void TNumEdit::SetAufloesung(double a)
{
    if (a == m_scale || a == 0 || !std::isfinite(a)) return; // a zero scale would make every value unreadable
    const double v = Value();
    m_scale = a;
    setText(FormatValue(v));
}

void TNumEdit::SetVerschiebung(double o)
{
    if (o == m_offset || !std::isfinite(o)) return;
    const double v = Value();
    m_offset = o;
    setText(FormatValue(v));
}

void TNumEdit::SetCorrectText(bool on)
{
    if (on == m_correctText) return;
    const double v = Value();
    m_correctText = on;
    setText(FormatValue(v));
}

QString TNumEdit::FormatValue(double x) const
{
    // In engineering notation the exponent is a multiple of 3, truncated toward zero. For v =
    // 12345, log10 is 4.09, divided by 3 is 1.36, truncated to 1, so e = 3, m = 12.345 and d = 13.
    // For v = 0.05, e is 0 and m is 0.05.
    if (!std::isfinite(x)) x = 0;
    if (m_correctText && x != std::trunc(x)) x = std::nearbyint(x);
    const double v = x * m_scale + m_offset;
    if (m_format == TNumberFormat::nfEngineering && v != 0) {
        const int e = static_cast<int>(std::trunc(std::log10(std::fabs(v)) / 3)) * 3;
        const double m = v / std::pow(10.0, e);
        int d = 14;
        if (m > 9) --d;
        if (m > 99) --d;
        if (m_decimals != -1 && m_decimals < d) d = m_decimals;
        std::string pat;
        // '#' marks optional digits for free decimals and '0' marks fixed ones.
        if (m_decimals == -1) pat = "0." + std::string(static_cast<size_t>(d), '#');
        else if (m_decimals > 0) pat = "0." + std::string(static_cast<size_t>(d), '0');
        else pat = "0";
        return Q(DFormatFloat(pat, m) + "E" + std::to_string(e));
    }
    const bool thousands = m_format == TNumberFormat::nfThousands;
    std::string pat = thousands ? ",0" : "0";
    if (m_decimals > 0) pat += "." + std::string(static_cast<size_t>(m_decimals), '0');
    else if (m_decimals == -1) pat += "." + std::string(14, '#');
    if (m_format == TNumberFormat::nfScientific || m_format == TNumberFormat::nfEngineering) pat += "E-";
    std::string t = DFormatFloat(pat, v);
    // For fixed notation, the digits before the ',' in the output are counted, with thousands dots
    // skipped. Then room = 15 - n. For example, "1.234.567,5" has n = 7 and room 8.
    const auto sep = t.find(',');
    if (t.find('E') == std::string::npos && sep != std::string::npos) {
        int n = 0;
        for (size_t i = 0; i < sep; ++i)
            if (t[i] >= '0' && t[i] <= '9') ++n;
        // At most 15 significant digits are computed; never fewer than no decimals at all.
        const int room = std::max(0, 15 - n);
        if (m_decimals == -1 && thousands) {
            t = DFormatFloat(",0." + std::string(static_cast<size_t>(room), '#'), v);
        } else if (m_decimals >= 0 && m_decimals > room) {
            t = DFormatFloat((thousands ? ",0." : "0.") + std::string(static_cast<size_t>(room), '0'), v);
            // The requested decimals are reached by zeros, always after a separator.
            if (t.find(',') == std::string::npos) t += ',';
            t += std::string(static_cast<size_t>(m_decimals - room), '0');
        }
    }
    return Q(t);
}

QString TNumEdit::StripForParse() const
{
    QString t = text();
    // One leading '<', '=' or '>' is dropped, along with every thousands dot.
    if (!t.isEmpty() && (t[0] == '<' || t[0] == '=' || t[0] == '>')) t.remove(0, 1);
    t.remove(kThou);
    return t;
}

double TNumEdit::Value() const
{
    double p = 0;
    if (!DStrToFloat(U8(StripForParse()), p)) return 0;
    if (m_scale == 0) return 0;
    // This inverts the display formula. With scale 0.5 and offset 10, the text "30" gives (30 -
    // 10) / 0.5 = 40. The result then goes through DFloatToStr and back, so the double returned is
    // the one its own string form parses to.
    const double x = (p - m_offset) / m_scale;
    if (!std::isfinite(x)) return 0;
    double r = 0;
    if (!DStrToFloat(DFloatToStr(x), r)) return 0;
    return r;
}

void TNumEdit::SetValue(double x)
{
    const QString t = FormatValue(x);
    if (t == text()) return;
    // The flag is set only when the text actually changes.
    m_valueSetByProgram = true;
    setText(t);
}

int32_t TNumEdit::AsInteger() const
{
    // Unlike Value, this reads the text directly, with no scale, offset or prefix handling. Text
    // that fails to parse, or lies outside the int32 range, gives 0, and fractions truncate toward
    // zero (-3.7 gives -3).
    QString t = text();
    t.remove(kThou);
    double p = 0;
    if (!DStrToFloat(U8(t), p)) return 0;
    p = std::trunc(p);
    if (p > std::numeric_limits<int32_t>::max() || p < std::numeric_limits<int32_t>::min()) return 0;
    return static_cast<int32_t>(p);
}

void TNumEdit::SetAsInteger(int32_t v)
{
    // The integer is formatted through FormatValue, so scale and offset apply. The modified flag
    // keeps its previous state.
    const QString t = FormatValue(v);
    if (t != text()) {
        const bool mod = isModified();
        setText(t);
        setModified(mod);
    }
}

void TNumEdit::InvalidEntry()
{
    // A set hook replaces the whole default. The default pulls the value to the nearer bound,
    // beeps and takes the focus back.
    if (OnInvalidEntry) {
        OnInvalidEntry();
        return;
    }
    const double v = Value();
    if (v < m_min) SetValue(m_min);
    else if (v > m_max) SetValue(m_max);
    ControlBeep();
    setFocus(Qt::OtherFocusReason);
}

void TNumEdit::Reformat()
{
    const QString t = FormatValue(Value());
    if (t != text()) setText(t);
}

void TNumEdit::NumEditExit()
{
    // Reformat runs first so that the range test sees the value of the normalised text.
    Reformat();
    const double v = Value();
    if (RangeActive() && (v < m_min || v > m_max)) InvalidEntry();
    else TEditBase::DoExit();
}

void TNumEdit::DoExit() { NumEditExit(); }

// ---- keys ----------------------------------------------------------------------------------------

void TNumEdit::DeleteChar(bool forward)
{
    QString t = text();
    int idx = forward ? cursorPosition() : cursorPosition() - 1;
    // Separators and 'E' are stepped over. Backspace in "12,5" with the caret after ',' deletes
    // the '2' and gives "1,5" with the caret at 1.
    auto skip = [&](int i) { return i >= 0 && i < t.size() && (t[i] == kDec || t[i] == kThou || t[i] == 'E'); };
    if (idx < 0 || idx >= t.size()) return;
    if (skip(idx)) idx += forward ? 1 : -1;
    if (idx < 0 || idx >= t.size()) return;
    const int sep = static_cast<int>(t.indexOf(kDec));
    const int ePos = static_cast<int>(t.indexOf('E'));
    // With fixed decimals, a deleted fraction digit is replaced by a '0' at the end of the
    // fraction. Delete on "1,25" at caret 2 gives "1,50" with the caret at 3.
    if (sep >= 0 && idx > sep && (ePos < 0 || idx < ePos)) {
        t.remove(idx, 1);
        if (m_decimals > 0) {
            const int e2 = static_cast<int>(t.indexOf('E'));
            t.insert(e2 >= 0 ? e2 : t.size(), QLatin1Char('0'));
        }
        ReplaceText(t, idx);
        return;
    }
    if (idx == 0 && t[0] == '-') {
        t.remove(0, 1);
        if (t.isEmpty()) t = QStringLiteral("0");
        ReplaceText(t, 0);
        return;
    }
    // A lone integer digit becomes '0' instead of being removed, so Backspace on "7,5" at caret 1
    // gives "0,5".
    if (idx == 0) {
        const bool only = t.size() == 1 || t[1] == kDec || t[1] == 'E';
        if (only) {
            t[0] = QLatin1Char('0');
            ReplaceText(t, 1);
            return;
        }
    }
    t.remove(idx, 1);
    // An exponent left empty gets a '0'.
    if ((m_format == TNumberFormat::nfScientific || m_format == TNumberFormat::nfEngineering) && t.endsWith('E'))
        t += QLatin1Char('0');
    if (t.isEmpty()) t = QStringLiteral("0");
    ReplaceText(t, idx);
}

void TNumEdit::DeleteSelectionText()
{
    if (!hasSelectedText()) return;
    const QString sel = selectedText();
    // If the whole text is selected, it is replaced by the formatted zero, and m_zeroDisplay lets
    // the next digit overwrite it. Otherwise the caret moves to the end of the selection and one
    // Backspace is issued per non-separator character in it.
    if (sel == text()) {
        ReplaceText(FormatValue(0), 0);
        m_zeroDisplay = true;
        return;
    }
    m_zeroDisplay = false;
    const int end = selectionStart() + static_cast<int>(sel.size());
    setCursorPosition(end);
    int count = 0;
    for (QChar c : sel)
        if (c != kDec && c != kThou) ++count;
    for (int i = 0; i < count; ++i)
        DeleteChar(false);
}

bool TNumEdit::KeyDown(QKeyEvent* e)
{
    if (e->key() != Qt::Key_Backspace && e->key() != Qt::Key_Delete) return false;
    // Backspace and Delete are consumed even in read-only edits, so QLineEdit never deletes
    // characters itself.
    if (isReadOnly() || !CanEditText()) return true;
    if (hasSelectedText()) DeleteSelectionText();
    else DeleteChar(e->key() == Qt::Key_Delete);
    return true;
}

void TNumEdit::FilterChar(QChar c)
{
    if (isReadOnly()) return;
    // Only digits, '-', 'E' (typed 'e' counts) and ',' are accepted. Digits and '-' replace the
    // selection, while ',' and 'E' only drop it and keep the caret. The caret is then moved past a
    // leading sign or an exponent sign.
    if (c == 'e') c = QLatin1Char('E');
    const bool digit = c >= '0' && c <= '9';
    if (!(digit || c == '-' || c == 'E' || c == kDec)) {
        ControlBeep();
        return;
    }
    if (digit || c == '-') {
        if (hasSelectedText()) DeleteSelectionText();
    } else if (hasSelectedText()) {
        const int p = cursorPosition();
        deselect();
        setCursorPosition(p);
    }
    QString t = text();
    int caret = cursorPosition();
    int ePos = static_cast<int>(t.indexOf('E'));
    const int sep = static_cast<int>(t.indexOf(kDec));
    if (caret == 0 && t.startsWith('-')) caret = 1;
    if (ePos >= 0 && caret == ePos + 1 && ePos + 1 < t.size() && t[ePos + 1] == '-') caret = ePos + 2;
    setCursorPosition(caret);

    // The side of 'E' the caret is on decides whether the mantissa or the exponent sign toggles.
    // "12E5" with the caret after 'E' becomes "12E-5".
    if (c == '-') {
        if (ePos >= 0 && caret > ePos) {
            if (ePos + 1 < t.size() && t[ePos + 1] == '-') {
                t.remove(ePos + 1, 1);
                if (caret > ePos + 1) --caret;
            } else {
                t.insert(ePos + 1, QLatin1Char('-'));
                ++caret;
            }
        } else if (t.startsWith('-')) {
            t.remove(0, 1);
            caret = std::max(0, caret - 1);
        } else {
            t.insert(0, QLatin1Char('-'));
            ++caret;
        }
        ReplaceText(t, caret);
        return;
    }
    const bool full = m_maxLength > 0 && t.size() >= m_maxLength;
    if (c == kDec) {
        // When a ',' already exists, the caret just jumps past it. With free decimals, a new one
        // is placed at the end of the mantissa.
        if (sep >= 0) {
            setCursorPosition(sep + 1);
            return;
        }
        if (full) return ControlBeep();
        if (m_decimals == -1) caret = ePos >= 0 ? ePos : static_cast<int>(t.size());
        t.insert(caret, kDec);
        ReplaceText(t, caret + 1);
        return;
    }
    if (c == 'E') {
        if (ePos >= 0) {
            setCursorPosition(ePos + 1);
            return;
        }
        if (full) return ControlBeep();
        t += QLatin1Char('E');
        ReplaceText(t, static_cast<int>(t.size()));
        return;
    }
    // A digit.
    int selStart = caret, selLen = 0;
    // A zero just after the sign, the formatted zero (after a full delete, or when decimals are
    // not 0) and a leading exponent zero are overtyped rather than pushed along. The whole
    // exponent is checked: "1E30" plus '9' gives 309, which beeps. With fixed decimals, fraction
    // digits are overtyped, and a digit past the last one beeps.
    if (t.startsWith('-') && t.size() > 1 && t[1] == '0' && caret <= 2) {
        selStart = 1;
        selLen = 1;
    } else if (t == QLatin1String("0") && caret <= 1) {
        selStart = 0;
        selLen = m_zeroDisplay ? 1 : 0;
    } else if (caret <= 1 && t == FormatValue(0)) {
        selStart = 0;
        selLen = (m_zeroDisplay || m_decimals != 0) ? static_cast<int>(t.size()) : 0;
    } else if (ePos >= 0 && caret > ePos) {
        int expStart = ePos + 1;
        if (expStart < t.size() && t[expStart] == '-') ++expStart;
        if (caret == expStart && caret < t.size() && t[caret] == '0') selLen = 1;
        QString exp = t;
        exp.replace(selStart, selLen, c);
        exp = exp.mid(ePos + 1);
        bool ok = false;
        const int ev = exp.toInt(&ok);
        if (!ok || std::abs(ev) > kMaxExponent) return ControlBeep();
    } else if (m_decimals >= 1 && sep >= 0 && caret > sep) {
        const int fixedEnd = sep + 1 + m_decimals;
        if (caret >= fixedEnd) return ControlBeep();
        selLen = 1; // overtype inside the fraction
    }
    // Max length blocks only insertions; overtyping still works at full length.
    if (selLen == 0 && m_maxLength > 0 && t.size() >= m_maxLength) return ControlBeep();
    t.replace(selStart, selLen, c);
    ReplaceText(t, selStart + 1);
}

void TNumEdit::KeyUp(QKeyEvent* e)
{
    // The text is regrouped when its integer part differs from the formatted one, and also on
    // Enter or Space when only the fraction differs.
    if (m_format != TNumberFormat::nfThousands || hasSelectedText() || isReadOnly()) return;
    const QString t = text();
    const QString f = FormatValue(Value());
    auto intPart = [](const QString& s) {
        int end = static_cast<int>(s.size());
        const int sep = static_cast<int>(s.indexOf(kDec));
        if (sep >= 0) end = sep;
        return s.left(end);
    };
    const bool key = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space;
    if (!key && intPart(t) == intPart(f)) return;
    if (t == f) return;
    // Keep the caret behind the same digit.
    int digits = 0;
    // The caret stays behind the same count of digits. "12345" with the caret at 5 becomes
    // "12.345" with the caret at 6, and a caret that lands on a dot steps past it.
    for (int i = 0; i < cursorPosition() && i < t.size(); ++i)
        if (t[i].isDigit()) ++digits;
    int pos = 0, seen = 0;
    while (pos < f.size() && seen < digits) {
        if (f[pos].isDigit()) ++seen;
        ++pos;
    }
    if (pos < f.size() && f[pos] == kThou) ++pos;
    ReplaceText(f, pos);
}

void TNumEdit::PasteText(const QString& s)
{
    if (isReadOnly() || !CanEditText()) return;
    if (hasSelectedText()) DeleteSelectionText();
    for (QChar c : s)
        if (c.unicode() >= 32) FilterChar(c);
}

void TNumEdit::CopySelection()
{
    if (!hasSelectedText()) return;
    // Thousands dots are stripped, so copying "1.234,5" puts "1234,5" on the clipboard.
    QString s = selectedText();
    s.remove(kThou);
    QApplication::clipboard()->setText(s);
}
