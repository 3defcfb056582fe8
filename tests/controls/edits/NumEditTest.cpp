// The number edit and the spin edit driven with real keys on a shown window.
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>

#include "ControlsTestSupport.h"
#include "NumEdit.h"
#include "SuperSpin.h"

namespace {

// Tests the number edit's formatting, key filtering, paste and drop handling, range checks and
// value reading, and the spin edit's wrap, acceleration and button. Most tests run on the
// fixture's shown window, whose beeps counter records refused input. FormatCase rows drive both
// FormatValue and SetValue, so the shown text of a stored value must match the formatter. Key
// cases set text and caret, send keys, then compare text, caret and beep count. The expected texts
// use a comma as the decimal separator and a dot between thousands.
struct FormatCase {
    double value;
    double scale;
    int decimals;
    TNumberFormat format;
    bool correct;
    const char* want;
};

} // namespace

TEST(NumEditFormat, ShowsStoredValueScaledAndFormatted)
{
    // The shown number is the stored value times the scale: 56000000 × 0.000001 = 56, with 2
    // decimals "56,00". Decimals of -1 leave the digit count open, engineering form keeps the
    // exponent a multiple of 3 (0.0005 gives 0,5E-3), and with correct text set a half rounds to
    // the even digit: 2.5 gives 2, 3.5 gives 4.
    const FormatCase cases[] = {
        {56000000, 0.000001, 2, TNumberFormat::nfStandard, false, "56,00"},
        {12345, 1, -1, TNumberFormat::nfEngineering, false, "12,345E3"},
        {0.0005, 1, -1, TNumberFormat::nfEngineering, false, "0,5E-3"},
        {0.005, 1, -1, TNumberFormat::nfEngineering, false, "0,005E0"},
        {1234567.891, 1, 2, TNumberFormat::nfThousands, false, "1.234.567,89"},
        {2.5, 1, -1, TNumberFormat::nfStandard, true, "2"},
        {3.5, 1, -1, TNumberFormat::nfStandard, true, "4"},
        {0, 1, -1, TNumberFormat::nfEngineering, false, "0E0"},
        {1234.5, 1, 3, TNumberFormat::nfScientific, false, "1,235E3"},
        {1234567.5, 1, -1, TNumberFormat::nfThousands, false, "1.234.567,5"},
        // 15 and more digits before the separator: the number never grows, zeros follow a separator.
        {123456789012345678.0 / 1000, 1, 2, TNumberFormat::nfStandard, false, "123456789012346,00"},
        {1234567890123456.0, 1, 3, TNumberFormat::nfStandard, false, "1234567890123460,000"},
        {1234567890123456.0, 1, 2, TNumberFormat::nfThousands, false, "1.234.567.890.123.460,00"},
        {1234567890123456.7, 1, -1, TNumberFormat::nfThousands, false, "1.234.567.890.123.460"},
    };
    for (const auto& c : cases) {
        // A fresh edit for each case, so no setting carries over from the case before.
        TNumEdit e;
        e.SetAufloesung(c.scale);
        e.SetDecimals(c.decimals);
        e.SetNumberFormat(c.format);
        e.SetCorrectText(c.correct);
        EXPECT_EQ(e.FormatValue(c.value), QString::fromUtf8(c.want)) << c.value;
        e.SetValue(c.value);
        EXPECT_EQ(e.text(), QString::fromUtf8(c.want)) << c.value;
    }
}

TEST(NumEditFormat, WideNumbersReadBackWithoutGrowing)
{
    // Text rendered for a 16-digit value must read back within 10 of it, also after the switch to
    // thousands form re-renders it.
    TNumEdit e;
    e.SetDecimals(2);
    e.SetValue(1234567890123456.0);
    EXPECT_NEAR(e.Value(), 1234567890123456.0, 10.0);
    e.SetNumberFormat(TNumberFormat::nfThousands);
    EXPECT_NEAR(e.Value(), 1234567890123456.0, 10.0);
}

class NumEditKeys : public ControlsWindowTest {};

TEST_F(NumEditKeys, TypingAScaledValueStoresItExactly)
{
    auto* e = Add(new TNumEdit);
    e->SetAufloesung(0.000001);
    e->SetDecimals(2);
    e->SetValue(56000000);
    Show();
    Focus(e);
    e->selectAll();
    Type(e, "38,15");
    EXPECT_EQ(e->text(), "38,15");
    Key(e, Qt::Key_Tab);
    // The typed 38,15 is divided by the scale on reading: 38.15 / 0.000001 = 38150000, compared
    // exactly.
    EXPECT_EQ(e->Value(), 38150000.0);
    EXPECT_EQ(beeps, 0);
}

TEST_F(NumEditKeys, KeysKeepTheTextANumber)
{
    // Delete at caret 3 of "12,34" removes the 3 and pads a zero to keep two decimals, giving
    // "12,40"; typing 5 then fills that place and the caret moves to 4.
    struct Case {
        const char* text;
        int decimals;
        int caret;
        std::vector<Qt::Key> keys;
        const char* typed;
        const char* want;
        int wantCaret;
        int wantBeeps;
    } cases[] = {
        {"12,34", 2, 3, {Qt::Key_Delete}, "", "12,40", 3, 0},
        {"12,34", 2, 3, {Qt::Key_Delete}, "5", "12,50", 4, 0},
        {"12,50", 2, 5, {}, "7", "12,50", 5, 1},             // a third decimal
        {"7,50", 2, 1, {Qt::Key_Backspace}, "", "0,50", 1, 0}, // the only integer digit
        {"12,5", -1, 1, {}, "-", "-12,5", 2, 0},
        {"-12,5", -1, 4, {}, "-", "12,5", 3, 0},
        {"1,5E3", -1, 1, {}, "E", "1,5E3", 4, 0},             // the second "E" only moves the caret
        {"1,5E30", -1, 6, {}, "9", "1,5E30", 6, 1},            // exponent 309 is beyond a double
        {"1,5E30", -1, 6, {}, "8", "1,5E308", 7, 0},
        {"1,5E3", -1, 5, {}, "-", "1,5E-3", 6, 0},             // "-" in the exponent toggles its sign
        {"12", -1, 2, {}, "x", "12", 2, 1},
        {"12", -1, 1, {}, ",", "12,", 3, 0},                   // separator goes to the mantissa's end
        {"-5", -1, 0, {}, "3", "-35", 2, 0},                   // never before the leading "-"
        {"-12", -1, 1, {Qt::Key_Backspace}, "", "12", 0, 0},
        {"1,5E3", -1, 5, {Qt::Key_Backspace}, "", "1,5E", 4, 0}, // standard notation: nothing appended
    };
    Show();
    for (const auto& c : cases) {
        // Each case gets its own edit on the shown window and deletes it afterwards, so focus and
        // text start fresh.
        auto* e = new TNumEdit(window.get());
        e->SetDecimals(c.decimals);
        e->setText(c.text);
        e->show();
        Focus(e);
        e->setCursorPosition(c.caret);
        // Reset for each case, so wantBeeps counts only that case's refusals.
        beeps = 0;
        for (Qt::Key k : c.keys) Key(e, k);
        Type(e, c.typed);
        EXPECT_EQ(e->text(), c.want) << c.text << " caret " << c.caret << " typed " << c.typed;
        EXPECT_EQ(e->cursorPosition(), c.wantCaret) << c.text << " typed " << c.typed;
        EXPECT_EQ(beeps, c.wantBeeps) << c.text << " typed " << c.typed;
        delete e;
    }
}

TEST_F(NumEditKeys, PastesAreFilteredAlikeAndDropsChangeNothing)
{
    auto* a = Add(new TNumEdit);
    auto* b = Add(new TNumEdit);
    Show();
    QApplication::clipboard()->setText("1a2");
    Focus(a);
    a->selectAll();
    // Ctrl+V of "1a2" drops the letter, giving "12" and one beep.
    Key(a, Qt::Key_V, Qt::ControlModifier);
    const int beepsKeys = beeps;
    Focus(b);
    b->selectAll();
    // The test owns the returned menu; its paste action is found by object name and must filter
    // the same way, bringing beeps to 2.
    std::unique_ptr<QMenu> menu(b->CreateEditMenu());
    QAction* paste = nullptr;
    for (QAction* act : menu->actions())
        if (act->objectName() == "edit-paste") paste = act;
    ASSERT_NE(paste, nullptr);
    paste->trigger();
    EXPECT_EQ(a->text(), "12");
    EXPECT_EQ(b->text(), a->text());
    EXPECT_EQ(beepsKeys, 1);
    EXPECT_EQ(beeps, 2);

    QMimeData mime;
    mime.setText("999");
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // A dropped "999" must leave the text as it was.
    QCoreApplication::sendEvent(a, &drop);
    EXPECT_EQ(a->text(), "12");
    // Shortcuts a Windows edit lacks do not change the text behind the filter.
    a->setCursorPosition(2);
    Key(a, Qt::Key_Z, Qt::ControlModifier);
    Key(a, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(a->text(), "12");
}

TEST_F(NumEditKeys, RangeIsEnforcedWhenLeaving)
{
    // Minimum 1 and maximum 10; 12 is above the range.
    auto* e = Add(new TNumEdit);
    e->SetMaxValue(10);
    e->SetMinValue(1);
    int exits = 0;
    e->OnExit = [&] { ++exits; };
    Show();
    Focus(e);
    e->selectAll();
    Type(e, "12");
    // Leaving with 12 clamps to 10, beeps once, keeps focus and does not call OnExit.
    Leave(e);
    EXPECT_EQ(e->text(), "10");
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(e->hasFocus());
    EXPECT_EQ(exits, 0);

    int invalid = 0;
    e->OnInvalidEntry = [&] { ++invalid; };
    // With OnInvalidEntry set, leaving calls it instead of clamping, and focus leaves the edit
    // without a beep.
    e->selectAll();
    Type(e, "12");
    Leave(e);
    EXPECT_EQ(invalid, 1);
    EXPECT_EQ(e->text(), "12"); // only the handler ran
    EXPECT_EQ(beeps, 1);
    EXPECT_FALSE(e->hasFocus());

    // A focus move to another window is no exit.
    e->OnInvalidEntry = nullptr;
    // Activating another top-level window must not run the range check: beeps and text stay as
    // they were.
    Focus(e);
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(e->text(), "12");
}

TEST(NumEditRange, SettersKeepMinimumBelowMaximum)
{
    TNumEdit e;
    // Refused while the minimum is still above -5, so the maximum stays 0; after the minimum drops
    // to -10 the same call is taken.
    e.SetMaxValue(-5);
    EXPECT_EQ(e.MaxValue(), 0);
    e.SetMinValue(-10);
    e.SetMaxValue(-5);
    EXPECT_EQ(e.MaxValue(), -5);
    e.SetMinValue(0); // above the maximum
    EXPECT_EQ(e.MinValue(), -10);
    e.SetAufloesung(0); // refused: no value could be read back
    EXPECT_EQ(e.Aufloesung(), 1.0);
}

TEST(NumEditValue, UnparsableTextReadsZeroAndMarksStripped)
{
    TNumEdit e;
    // Value() skips the "<" and reads the dot as a thousands separator; an exponent with no digits
    // ("12E") reads as 0.
    e.setText("<12,5");
    EXPECT_EQ(e.Value(), 12.5);
    e.setText("1.234,5");
    EXPECT_EQ(e.Value(), 1234.5);
    e.setText("12E");
    EXPECT_EQ(e.Value(), 0);
    EXPECT_EQ(e.AsInteger(), 0);
    e.setText("99999999999");
    EXPECT_EQ(e.AsInteger(), 0); // beyond 32 bits: no exception, neutral value
    // Text from setText does not count as set by the program; SetValue does, and it leaves
    // isModified false.
    EXPECT_FALSE(e.ValueSetByProgram());
    e.SetValue(3);
    EXPECT_TRUE(e.ValueSetByProgram());
    EXPECT_FALSE(e.isModified());
}

// ---- spin edit -----------------------------------------------------------------------------------

class SuperSpinTest : public ControlsWindowTest {};

TEST_F(SuperSpinTest, WrapJumpsToTheOtherEndOtherwiseBeeps)
{
    // For each setting a new spin at maximum 10 steps up from 10: with wrap it jumps to 0
    // silently, without it stays at 10 and beeps.
    for (bool wrap : {true, false}) {
        auto* s = Add(new TSuperSpin);
        s->SetMaxValue(10);
        s->Wrap = wrap;
        s->SetValue(10);
        beeps = 0;
        s->StepUp();
        EXPECT_EQ(s->Value(), wrap ? 0 : 10);
        EXPECT_EQ(beeps, wrap ? 0 : 1);
    }
}

TEST_F(SuperSpinTest, HeldArrowAcceleratesOnTheClock)
{
    auto* s = Add(new TSuperSpin);
    s->SetMaxValue(1000);
    int64_t now = 1000;
    // The spin reads time from Clock, here a lambda on now, advanced 50 ms per key press so
    // acceleration is repeatable.
    s->Clock = [&] { return now; };
    Show();
    Focus(s);
    std::vector<double> steps;
    for (int i = 0; i < 10; ++i) {
        const double before = s->Value();
        QTest::keyPress(s, Qt::Key_Up);
        steps.push_back(s->Value() - before);
        now += 50;
    }
    // The ten steps add up to 16; after the release the step is back to 1, so the next press gives
    // 17.
    EXPECT_EQ(steps, (std::vector<double>{1, 1, 1, 1, 1, 1, 2, 2, 3, 3}));
    QTest::keyRelease(s, Qt::Key_Up);
    EXPECT_EQ(s->CurrentStep(), 1);
    QTest::keyPress(s, Qt::Key_Up);
    EXPECT_EQ(s->Value(), 17);
    // A pause of more than 200 ms starts over.
    for (int i = 0; i < 8; ++i) QTest::keyPress(s, Qt::Key_Up);
    // Eight more presses build the step up again, then a gap of 201 ms passes before the next
    // step.
    now += 201;
    const double before = s->Value();
    s->StepUp();
    EXPECT_EQ(s->Value() - before, 1);
}

TEST_F(SuperSpinTest, ButtonHalvesStepAndExitRoundsWithoutRange)
{
    auto* s = Add(new TSuperSpin);
    s->SetIncrement(0.5);
    Show();
    QWidget* b = s->Button();
    // The button is 15 px wide and its right edge sits 3 px inside the spin's right edge.
    EXPECT_EQ(b->width(), 15);
    EXPECT_EQ(b->geometry().right(), s->width() - 3);
    // A click near the button's top steps up by the increment 0.5; one near its bottom steps back
    // down to 0.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(7, 2));
    EXPECT_EQ(s->Value(), 0.5);
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(7, b->height() - 2));
    EXPECT_EQ(s->Value(), 0);
    Focus(s);
    s->selectAll();
    Type(s, "1,3");
    // Leaving rounds to a multiple of the increment: 1.3 / 0.5 = 2.6 rounds to 3, and 3 × 0.5 =
    // 1.5.
    Leave(s);
    EXPECT_EQ(s->Value(), 1.5);

    s->SetIncrement(0); // refused: every exit would divide by it
    EXPECT_EQ(s->Increment(), 0.5);
    // With the editor disabled, typing leaves the text "1,5".
    s->SetEditorEnabled(false);
    Focus(s);
    s->selectAll();
    Type(s, "7");
    EXPECT_EQ(s->text(), "1,5");
}

TEST_F(NumEditKeys, ThousandsFollowTypingAndAClickSelectsAll)
{
    auto* e = Add(new TNumEdit);
    e->SetNumberFormat(TNumberFormat::nfThousands);
    e->SetDecimals(0);
    e->SetValue(123);
    Show();
    Focus(e);
    e->setCursorPosition(3);
    Type(e, "4");
    // Typing 4 after "123" inserts a separator, and the caret moves past it to position 5.
    EXPECT_EQ(e->text(), "1.234");
    EXPECT_EQ(e->cursorPosition(), 5); // still behind the 4
    e->setCursorPosition(1);
    // At position 1, 9 gives "19234", regrouped as "19.234", with the caret just behind the 9.
    Type(e, "9");
    EXPECT_EQ(e->text(), "19.234");
    EXPECT_EQ(e->cursorPosition(), 2);
    Key(e, Qt::Key_C, Qt::ControlModifier); // nothing selected: nothing copied
    e->selectAll();
    Key(e, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "19234"); // copied without separators

    // Focus by a click selects the whole text.
    other->setFocus();
    QCoreApplication::processEvents();
    // A click 5 px from the left, halfway down, gives the edit focus.
    QTest::mouseClick(e, Qt::LeftButton, {}, QPoint(5, e->height() / 2));
    EXPECT_TRUE(e->hasFocus());
    EXPECT_EQ(e->selectedText(), e->text());
}
