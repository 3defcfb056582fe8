// Parameter controls: changed marker, baselines, loading guard, text form of the values; alarm lamps.
#include <QTimer>

#include "ControlPictures.h"
#include "ControlsTestSupport.h"
#include "NAVO_CoreLibGui.h"
#include "VAV_Controls.h"

namespace {
// The marked look of a changed control is bold red text, read from the widget's own font and
// palette.
bool Marked(QWidget* w)
{
    return w->font().bold() && w->palette().color(QPalette::Text) == QColor(Qt::red);
}
// The unmarked look is normal-weight black text.
bool Black(QWidget* w)
{
    return !w->font().bold() && w->palette().color(QPalette::Text) == QColor(Qt::black);
}
} // namespace

class VAVControlsTest : public ControlsWindowTest {};

TEST_F(VAVControlsTest, TypingMarksAndTypingBackUnmarks)
{
    auto* num = Add(new TNMSNumEdit);
    // Values set before LoadedControls become the baselines.
    num->SetValue(12);
    auto* hex = Add(new TNMSBinHexEdit);
    hex->SetBaseFormat(TBaseFormat::bfNumber);
    hex->SetAsInteger(5);
    auto* edit = Add(new TNMSEdit);
    edit->setText("Kanal");
    // LoadedControls ends the loading phase for the window's controls; from then on, values are
    // compared against the baselines.
    LoadedControls(window.get());
    Show();

    struct Case {
        QWidget* w;
        INMSParamControl* p;
        const char* changed;
        const char* back;
    } cases[] = {{num, num, "13", "12"}, {hex, hex, "6", "5"}, {edit, edit, "Kanal2", "Kanal"}};
    for (const auto& c : cases) {
        // All three controls in these cases derive from QLineEdit, so the cast holds for them.
        auto* line = static_cast<QLineEdit*>(c.w);
        Focus(line);
        line->selectAll();
        Type(line, c.changed);
        EXPECT_TRUE(c.p->Get_IsChanged()) << c.changed;
        EXPECT_TRUE(Marked(line)) << c.changed;
        line->selectAll();
        Type(line, c.back);
        EXPECT_FALSE(c.p->Get_IsChanged()) << c.back;
        EXPECT_TRUE(Black(line)) << c.back;
    }
}

TEST_F(VAVControlsTest, ProgramValuesMarkUntilResetChangedControls)
{
    auto* group = new QWidget;
    auto* inner = new QVBoxLayout(group);
    auto* num = new TNMSNumEdit;
    auto* spin = new TNMSSpinEdit;
    auto* check = new TNMSCheckBox;
    auto* combo = new TNMSComboBox;
    combo->addItems({"a", "b", "c"});
    auto* radio = new TNMSRadioGroup;
    radio->SetItems({"x", "y"});
    auto* ip = new TNMSIPEdit;
    auto* edit = new TNMSEdit;
    auto* lamp = new TNMSAlarmLED;
    // The controls sit inside a nested widget, so LoadedControls and ResetChangedControls must
    // reach children of children.
    for (QWidget* w : std::initializer_list<QWidget*>{num, spin, check, combo, radio, ip, edit, lamp}) inner->addWidget(w);
    Add(group);
    LoadedControls(window.get());

    // A device read fills the page ...
    num->SetValue(7);
    spin->SetValue(3);
    check->setChecked(true);
    combo->SetItemIndex(2);
    radio->SetItemIndex(1);
    ip->SetText("10.0.0.1");
    edit->SetText("Neu");
    SetAlarmLEDState(lamp, 6);
    std::vector<INMSParamControl*> all{num, spin, check, combo, radio, ip, edit, lamp};
    // Program-set values mark every control except the last one, the lamp.
    for (size_t i = 0; i + 1 < all.size(); ++i) EXPECT_TRUE(all[i]->Get_IsChanged()) << i;
    EXPECT_FALSE(lamp->Get_IsChanged()); // the lamp never is
    // ... and the page makes every control forget its change.
    ResetChangedControls(window.get());
    for (auto* p : all) EXPECT_FALSE(p->Get_IsChanged());
    for (QWidget* w : std::initializer_list<QWidget*>{num, spin, check, combo, radio, ip, edit}) EXPECT_TRUE(Black(w));
    // The new values are the baselines now.
    combo->SetItemIndex(2);
    EXPECT_FALSE(combo->Get_IsChanged());
    combo->SetItemIndex(0);
    EXPECT_TRUE(combo->Get_IsChanged());
    combo->SetItemIndex(2);
    EXPECT_FALSE(combo->Get_IsChanged());
}

TEST_F(VAVControlsTest, NothingIsMarkedOrHandledWhileLoading)
{
    auto* num = Add(new TNMSNumEdit);
    auto* check = Add(new TNMSCheckBox);
    auto* combo = Add(new TNMSComboBox);
    combo->addItems({"a", "b"});
    auto* radio = Add(new TNMSRadioGroup);
    radio->SetItems({"x", "y"});
    auto* hex = Add(new TNMSBinHexEdit);
    int handlers = 0;
    num->OnChange = [&] { ++handlers; };
    check->OnClick = [&] { ++handlers; };
    combo->OnChange = [&] { ++handlers; };
    radio->OnClick = [&] { ++handlers; };
    hex->OnChange = [&] { ++handlers; };
    // Before LoadedControls, changes neither run OnChange or OnClick handlers nor mark anything.
    num->SetValue(5);
    check->setChecked(true);
    combo->SetItemIndex(1);
    radio->SetItemIndex(0);
    hex->SetAsInteger(9);
    EXPECT_EQ(handlers, 0);
    for (INMSParamControl* p : std::initializer_list<INMSParamControl*>{num, check, combo, radio, hex})
        EXPECT_FALSE(p->Get_IsChanged());
    LoadedControls(window.get());
    // 5 was set during loading, so it is the baseline and setting it again marks nothing.
    num->SetValue(5); // the design value is the baseline
    EXPECT_FALSE(num->Get_IsChanged());
    // After loading, one change runs exactly one handler and marks the box.
    check->setChecked(false);
    EXPECT_EQ(handlers, 1);
    EXPECT_TRUE(check->Get_IsChanged());
}

TEST_F(VAVControlsTest, InactiveIpEditNeverMarks)
{
    auto* ip = Add(new TNMSIPEdit);
    ip->SetText("1.2.3.4");
    ip->Loaded();
    // An inactive IP edit still runs OnChange but never marks itself.
    ip->Set_Active(false);
    int changes = 0;
    ip->OnChange = [&] { ++changes; };
    ip->SetText("1.2.3.5");
    EXPECT_FALSE(ip->Get_IsChanged());
    EXPECT_EQ(changes, 1); // the page handler still runs
    ip->Set_Active(true);
    ip->SetText("1.2.3.6");
    EXPECT_TRUE(ip->Get_IsChanged());
    ip->Set_OIDValues({"192.168.1.300"}); // refused, address kept
    EXPECT_EQ(ip->Get_OIDValues()[0], "1.2.3.6");
    // Setting the baseline value through Set_OIDValues clears the mark.
    ip->Set_OIDValues({"1.2.3.4"});
    EXPECT_FALSE(ip->Get_IsChanged()); // back at the baseline
    // Clears the handler so it cannot outlive the local counter it captures.
    ip->OnChange = nullptr;
}

TEST_F(VAVControlsTest, HexBaselineIs64BitAndFollowsDeviceReads)
{
    auto* hex = Add(new TNMSBinHexEdit);
    hex->SetBaseFormat(TBaseFormat::bfNumber);
    // 5000000000 does not fit in 32 bits; the baseline keeps all 64.
    hex->SetAsInteger(int64_t{5'000'000'000});
    hex->Loaded(); // a value beyond 32 bits: no failure
    EXPECT_EQ(hex->Baseline(), 5'000'000'000);
    hex->SetAsInteger(3);
    // After ResetChanged, 3 is the baseline.
    hex->ResetChanged();
    // A device read (program value) on an unmarked control moves the baseline with it ...
    hex->SetAsInteger(7);
    EXPECT_FALSE(hex->Get_IsChanged());
    EXPECT_EQ(hex->Baseline(), 7);
    Show();
    Focus(hex);
    hex->selectAll();
    // ... so typing the stale value is a real change that "Speichern" must write.
    Type(hex, "3");
    EXPECT_TRUE(hex->Get_IsChanged());
    // "x" is no number in bfNumber and is refused; the typed 3 remains.
    hex->Set_OIDValues({"x"});
    EXPECT_EQ(hex->Get_OIDValues()[0], "3");
}

TEST_F(VAVControlsTest, ComboAndRadioTakeOnlyExistingItems)
{
    auto* combo = Add(new TNMSComboBox);
    combo->addItems({"a", "b", "c"});
    combo->setCurrentIndex(1);
    auto* radio = Add(new TNMSRadioGroup);
    radio->SetItems({"x", "y", "z"});
    radio->SetItemIndex(1);
    LoadedControls(window.get());
    // Out-of-range, negative, non-numeric and empty texts all leave index 1 in both controls, and
    // nothing is marked.
    for (const char* v : {"3", "-2", "abc", ""}) {
        combo->Set_OIDValues({v});
        radio->Set_OIDValues({v});
        EXPECT_EQ(combo->currentIndex(), 1) << v;
        EXPECT_EQ(radio->ItemIndex(), 1) << v;
    }
    EXPECT_FALSE(combo->Get_IsChanged());
    // With Offset 1 the text is the index plus 1. "3" selects index 2, and index 2 reads back as
    // "3".
    combo->Offset = 1;
    radio->Offset = 1;
    combo->Set_OIDValues({"3"});
    radio->Set_OIDValues({"3"});
    EXPECT_EQ(combo->currentIndex(), 2);
    EXPECT_EQ(radio->ItemIndex(), 2);
    EXPECT_EQ(combo->Get_OIDValues()[0], "3");
    // "0" (index -1 after the offset) and "4" (index 3, past the last item) both end with no
    // selection, unlike the refusals above that kept index 1.
    combo->Set_OIDValues({"0"});
    EXPECT_EQ(combo->currentIndex(), -1);
    combo->Set_OIDValues({"4"});
    EXPECT_EQ(combo->currentIndex(), -1);
}

TEST_F(VAVControlsTest, TextFormsOfTheValues)
{
    auto* num = Add(new TNMSNumEdit);
    num->SetDecimals(2);
    // The text form uses a decimal comma. With 2 decimals, "38,15" reads as 38.15 and is written
    // back unchanged.
    num->Set_OIDValues({"38,15"});
    EXPECT_EQ(num->Value(), 38.15);
    EXPECT_EQ(num->Get_OIDValues()[0], "38,15");
    // Text that cannot be parsed leaves the value as it was.
    num->Set_OIDValues({"zz"});
    EXPECT_EQ(num->Value(), 38.15);
    auto* check = Add(new TNMSCheckBox);
    check->Inverse = true;
    check->Offset = 2;
    // With Inverse and Offset 2 the text "2" checks the box, and the checked box reads back as
    // "2".
    check->Set_OIDValues({"2"});
    EXPECT_TRUE(check->isChecked());
    EXPECT_EQ(check->Get_OIDValues()[0], "2");
    auto* edit = Add(new TNMSEdit);
    edit->Loaded();
    // A leading character 0xFF gets a non-breaking space 0xA0 put in front of it in the shown
    // text.
    edit->Set_OIDValues({QString(QChar(0xFF)) + "Sender"});
    EXPECT_EQ(edit->text(), QString(QChar(0xA0)) + QChar(0xFF) + "Sender");
}

TEST_F(VAVControlsTest, LampPicturesPerStateAndType)
{
    TNMSAlarmLED* none = nullptr;
    // A null lamp pointer is accepted and ignored.
    SetAlarmLEDState(none, 6); // nothing
    auto* lamp = Add(new TNMSAlarmLED);
    // A new lamp shows the unknown picture before any state is set.
    EXPECT_EQ(lamp->PictureName(), "CASUNKNOWN");
    // States 1 to 7 index these tables at state minus 1. The simple type reuses names, so states 2
    // and 3 give the same picture.
    const char* standard[] = {"CASNOMINAL", "CASHIHI", "CASHI", "CASLO", "CASLOLO", "DASMAJOR", "DASMINOR"};
    const char* simple[] = {"CASNOMINALECKIG", "DASMAJORECKIG", "DASMAJORECKIG", "DASMINORECKIG",
                            "DASMINORECKIG",   "DASMAJORECKIG", "DASMINORECKIG"};
    for (TLEDType type : {TLEDType::ltStandard, TLEDType::ltSimple}) {
        lamp->SetLEDType(type);
        for (int state = 1; state <= 7; ++state) {
            SetAlarmLEDState(lamp, state);
            const QString want = type == TLEDType::ltStandard ? standard[state - 1] : simple[state - 1];
            EXPECT_EQ(lamp->PictureName(), want) << state;
            // The shown pixmap must match the named picture, not just the name.
            EXPECT_EQ(lamp->pixmap().toImage(), ControlPicture(want).toImage()) << state;
        }
        // States outside 1 to 7 give the unknown picture of the current lamp type.
        for (int state : {0, -1, 8}) {
            SetAlarmLEDState(lamp, state);
            EXPECT_EQ(lamp->PictureName(), type == TLEDType::ltStandard ? "CASUNKNOWN" : "CASUNKNOWNECKIG") << state;
        }
    }
    // Picture sizes differ per type: 16x16 for the standard picture, 25x10 for the simple one.
    EXPECT_EQ(ControlPicture("CASNOMINAL").size(), QSize(16, 16));
    EXPECT_EQ(ControlPicture("DASMAJORECKIG").size(), QSize(25, 10));
}

TEST_F(VAVControlsTest, LampChangeFiresOnceAndNothingIsPumped)
{
    auto* lamp = Add(new TNMSAlarmLED);
    Show();
    int changes = 0;
    lamp->OnChange = [&] { ++changes; };
    bool queuedRan = false;
    // A zero-time timer queued first reveals whether the state update processes events.
    QTimer::singleShot(0, [&] { queuedRan = true; });
    SetAlarmLEDState(lamp, 6);
    // Setting the same state twice fires OnChange only once.
    SetAlarmLEDState(lamp, 6);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(queuedRan); // no input or timer runs inside the update
    QCoreApplication::processEvents();
    EXPECT_TRUE(queuedRan);
    EXPECT_EQ(lamp->Get_OIDValues()[0], "6");
    // Resolution 0 is refused and 1.0 is kept.
    lamp->SetAufloesung(0); // refused
    EXPECT_EQ(lamp->Aufloesung(), 1.0);
    // With resolution 2 the text form is the state divided by 2, so state 6 reads as "3".
    lamp->SetAufloesung(2);
    EXPECT_EQ(lamp->Get_OIDValues()[0], "3");
    // Non-numeric text leaves state 6.
    lamp->Set_OIDValues({"nope"});
    EXPECT_EQ(lamp->State(), 6);
    lamp->OnChange = nullptr;
}

TEST_F(VAVControlsTest, ResetSelectionAndFocusLeavesNoCaretInReadOnlyFields)
{
    auto* ro = Add(new QLineEdit("Seriennummer"));
    ro->setReadOnly(true);
    auto* frame = new QWidget;
    frame->setFocusPolicy(Qt::StrongFocus);
    Add(frame);
    Show();
    Focus(ro);
    ro->selectAll();
    // The selection is cleared and the focus goes to the frame that was passed in.
    ResetSelectionAndFocus(ro, frame);
    EXPECT_FALSE(ro->hasSelectedText());
    EXPECT_TRUE(frame->hasFocus());
    Focus(ro);
    ro->selectAll();
    // When the target is the window itself, no widget keeps the focus.
    ResetSelectionAndFocus(ro, window.get());
    EXPECT_FALSE(ro->hasSelectedText());
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
}
