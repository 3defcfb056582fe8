/*
 * A number edit with a side button that steps the value up or down, faster when steps come in
 * quick succession. The button widget only knows a callback given at construction, which routes
 * each press and each timer repeat into Step. Step reads the replaceable Clock: a gap of more than
 * 200 ms resets the step to the increment, while quick calls within an active range grow it. A
 * real key release and SetIncrement also reset the step and counter. Layout places the button
 * inside the frame and reserves a right text margin; it runs on construction, on resize and when
 * ShowButtons changes.
 */
#include "SuperSpin.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <QTimer>
#include <chrono>
#include <cmath>

// The spin button: two halves, each repeating while held.
class TSpinButton : public QWidget {
public:
    TSpinButton(QWidget* parent, std::function<void(bool up)> step) : QWidget(parent), m_step(std::move(step))
    {
        setFixedSize(15, 17);
        setCursor(Qt::ArrowCursor);
        setFocusPolicy(Qt::NoFocus);
        m_timer.setSingleShot(false);
        // The first repeat comes 400 ms after the press, and the interval then drops to 100 ms for
        // every later repeat while the button is held.
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            m_timer.setInterval(100);
            if (m_pressed != 0) m_step(m_pressed > 0);
        });
    }

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() != Qt::LeftButton) return;
        // The upper half gives +1 (up) and the lower half gives -1. paintEvent reads the same sign
        // to draw the matching half sunken.
        m_pressed = e->position().y() < height() / 2.0 ? 1 : -1;
        update();
        // One step happens at once on the press. The timer only adds the repeats.
        m_step(m_pressed > 0);
        m_timer.start(400);
    }
    void mouseReleaseEvent(QMouseEvent*) override
    {
        m_pressed = 0;
        m_timer.stop();
        update();
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const int h2 = height() / 2;
        for (int half = 0; half < 2; ++half) {
            QStyleOptionButton o;
            o.initFrom(this);
            // The lower half takes the remainder so odd heights are fully covered. For a height of
            // 17, the top spans 8 px and the bottom spans 9 px.
            o.rect = half == 0 ? QRect(0, 0, width(), h2) : QRect(0, h2, width(), height() - h2);
            const bool down = (half == 0 && m_pressed > 0) || (half == 1 && m_pressed < 0);
            o.state |= down ? QStyle::State_Sunken : QStyle::State_Raised;
            style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &o, &p, this);
            QStyleOption a;
            a.initFrom(this);
            a.rect = o.rect.adjusted(3, 2, -3, -2);
            style()->drawPrimitive(half == 0 ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown, &a, &p, this);
        }
    }

private:
    std::function<void(bool)> m_step;
    QTimer m_timer;
    int m_pressed = 0;
};

TSuperSpin::TSuperSpin(QWidget* parent) : TNumEdit(parent)
{
    Clock = [] {
        return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
    };
    m_button = new TSpinButton(this, [this](bool up) { up ? StepUp() : StepDown(); });
    const QFontMetrics fm(font());
    // For a font height of 16 this gives 16 + 4 + 4 + 2 = 26, which is above the floor of 17 that
    // the button needs.
    setMinimumHeight(std::max(fm.height() + std::min(fm.height(), fm.height()) / 4 + 4 + 2, 17));
    Layout();
}

TSuperSpin::~TSuperSpin() = default;

QWidget* TSuperSpin::Button() const { return m_button; }

void TSuperSpin::SetIncrement(double x)
{
    if (x == m_increment || x == 0 || !std::isfinite(x)) return; // a zero step would divide by zero
    // An increment wider than the whole range is ignored. For a range of 0..10, an increment of 11
    // keeps the old one.
    if (RangeActive() && x > MaxValue() - MinValue()) return;
    m_increment = x;
    // The current step and counter restart from the new increment, so any acceleration from before
    // is dropped.
    m_step = x;
    m_counter = 0;
    if (m_roundValues) RoundToIncrement();
}

void TSuperSpin::SetRoundValues(bool on)
{
    m_roundValues = on;
    if (on) RoundToIncrement();
}

void TSuperSpin::SetShowButtons(bool on)
{
    m_showButtons = on;
    m_button->setVisible(on);
    Layout();
}

void TSuperSpin::RoundToIncrement()
{
    if (m_increment == 0) return;
    // The grid is anchored at MinValue. With Min 1, increment 5 and value 8.9: nearbyint(1.58) = 2
    // gives 11. With Max 10 that is too high, so the result is 6.
    const double n = std::nearbyint((Value() - MinValue()) / m_increment);
    double v = n * m_increment + MinValue();
    if (RangeActive() && v > MaxValue()) v -= m_increment;
    SetValue(v);
}

void TSuperSpin::Step(bool up)
{
    if (isReadOnly()) {
        ControlBeep();
        return;
    }
    const int64_t now = Clock();
    // A pause of more than 200 ms starts over at the plain increment. The initial m_lastTick lies
    // far in the past, so the very first call always resets.
    if (now - m_lastTick > 200) {
        m_step = m_increment;
        m_counter = 0;
    } else if (RangeActive() && m_step < (MaxValue() - MinValue()) / 5) {
        ++m_counter;
        // Each quick call raises the counter, and the step gains one increment at counts 6, 8, 10
        // and so on. With increment 1, the step is 2 from the sixth quick call on and 3 from the
        // eighth. Growth stops once the step reaches a fifth of the range.
        if (m_counter > 4 && m_counter % 2 == 0) m_step += m_increment;
    }
    m_lastTick = now;
    const double v = Value();
    if (up) {
        // A value already below the range is not stepped from. When the accelerated step would
        // overshoot, Wrap jumps to the other end. Without Wrap, one plain increment is tried and
        // the step falls back to it; if even that does not fit, the out-of-range reaction runs.
        if (RangeActive() && v < MinValue()) InvalidEntry();
        else if (!RangeActive() || v + m_step <= MaxValue()) SetValue(v + m_step);
        else if (Wrap) SetValue(MinValue());
        else if (v + m_increment <= MaxValue()) {
            m_step = m_increment;
            SetValue(v + m_increment);
        } else InvalidEntry();
    } else {
        if (RangeActive() && v > MaxValue()) InvalidEntry();
        else if (!RangeActive() || v - m_step >= MinValue()) SetValue(v - m_step);
        else if (Wrap) SetValue(MaxValue());
        else if (v - m_increment >= MinValue()) {
            m_step = m_increment;
            SetValue(v - m_increment);
        } else InvalidEntry();
    }
    // Rounding after each step pulls a value that started off the grid onto it.
    if (m_roundValues) RoundToIncrement();
}

void TSuperSpin::StepUp() { Step(true); }
void TSuperSpin::StepDown() { Step(false); }

bool TSuperSpin::KeyDown(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) {
        // The arrows step and are consumed even when typing is off.
        Step(e->key() == Qt::Key_Up);
        return true;
    }
    // Returning true marks a key as handled. With typing off, every key except the listed
    // navigation keys, Copy, Enter and Escape is swallowed here.
    if (!m_editorEnabled) {
        // Only the arrows and the button change the value; Enter and Escape still reach the window.
        return !(e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape ||
                 e->key() == Qt::Key_Left || e->key() == Qt::Key_Right || e->key() == Qt::Key_Home ||
                 e->key() == Qt::Key_End || e->matches(QKeySequence::Copy));
    }
    return TNumEdit::KeyDown(e);
}

void TSuperSpin::FilterChar(QChar c)
{
    // Typed characters are dropped while typing is off. The value still changes through the arrows
    // and the button.
    if (!m_editorEnabled) return;
    TNumEdit::FilterChar(c);
}

void TSuperSpin::KeyUp(QKeyEvent* e)
{
    // Auto-repeat key releases arrive between the repeated presses. Ignoring them keeps the
    // acceleration while a key is held, and only the real release resets it.
    if (!e->isAutoRepeat()) {
        m_step = m_increment;
        m_counter = 0;
    }
    TNumEdit::KeyUp(e);
}

void TSuperSpin::DoExit()
{
    const double v = Value();
    // Without a range, the value is always rounded. With a range, it is rounded only when
    // RoundValues is on and the value lies inside the range. Values outside the range reach
    // NumEditExit's range check as typed.
    if ((m_roundValues && MinValue() <= v && v <= MaxValue()) || !RangeActive()) RoundToIncrement();
    NumEditExit();
}

void TSuperSpin::Layout()
{
    if (!m_button) return;
    // The button fills the inner height, which is 2 px of frame off at top and bottom, with at
    // least 1 px. It sits 2 px from the right edge.
    const int inner = std::max(1, height() - 4);
    m_button->setFixedSize(15, inner);
    m_button->move(width() - 2 - m_button->width(), 2);
    // The right margin keeps text from running under the button. With the button hidden, the
    // margin is given back.
    setTextMargins(0, 0, m_showButtons ? m_button->width() + 2 : 0, 0);
}

void TSuperSpin::resizeEvent(QResizeEvent* e)
{
    TNumEdit::resizeEvent(e);
    Layout();
}
