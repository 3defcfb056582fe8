// The IP-address edit: fields, ranges, Tab walking, blank state and the refused texts.
#include <QLineEdit>

#include "ControlsTestSupport.h"
#include "IPEditEx.h"

// Tests the four-field IP-address edit on the fixture's window. Ip() builds the edit with a plain
// line edit ahead of it and chains Tab order as before, field 0 to field 3, then other, so every
// test calls it first to set before and ip. Whole-text and whole-address setters must accept only
// four in-range octets and refuse atomically. Typing moves focus from field to field, clamping
// values and calling the field handler. Tab and Shift+Tab leave the control at either end, focus
// loss silently refills empty fields, and the blank state survives reparenting.
class IPEditExTest : public ControlsWindowTest {
protected:
    TIPEditEx* Ip()
    {
        before = new QLineEdit;
        before->setObjectName("before");
        ip = new TIPEditEx;
        // Tab order: before, ip, other.
        layout->insertWidget(0, ip);
        // Inserted at index 0 after ip, so before ends up above ip in the layout.
        layout->insertWidget(0, before);
        QWidget::setTabOrder(before, ip->FieldEdit(0));
        // Links field i to field i+1 for i from 0 to 2, so focus runs 0, 1, 2, 3 inside the
        // control.
        for (int i = 0; i < 3; ++i) QWidget::setTabOrder(ip->FieldEdit(i), ip->FieldEdit(i + 1));
        QWidget::setTabOrder(ip->FieldEdit(3), other);
        return ip;
    }
    QLineEdit* before = nullptr;
    TIPEditEx* ip = nullptr;
};

TEST_F(IPEditExTest, TextTakesOnlyFourInRangeOctets)
{
    Ip();
    ASSERT_TRUE(ip->SetText("192.168.1.10"));
    // The octets are packed high byte first: C0 is 192, A8 is 168, 01 is 1 and 0A is 10.
    EXPECT_EQ(ip->Address(), 0xC0A8010Au);
    // An octet over 255, a non-numeric text, only three octets and an empty text; each refusal
    // must leave text and address untouched.
    for (const char* bad : {"192.168.1.300", "device.local", "1.2.3", ""}) {
        EXPECT_FALSE(ip->SetText(bad)) << bad;
        EXPECT_EQ(ip->Text(), "192.168.1.10") << bad;
        EXPECT_EQ(ip->Address(), 0xC0A8010Au);
    }
    // With field 3 capped at 100, a last octet of 200 is out of range for all three setters;
    // 0x0A0000C8 is 10.0.0.200.
    ip->Range().SetFieldMax(3, 100);
    EXPECT_FALSE(ip->SetText("10.0.0.200"));
    EXPECT_FALSE(ip->SetAddress(0x0A0000C8)); // refused whole, no mix of old and new octets
    EXPECT_FALSE(ip->AddressValues().SetAddress(0x0A0000C8));
    EXPECT_EQ(ip->Text(), "192.168.1.10");
    ASSERT_TRUE(ip->AddressValues().SetAddress(0x0A000001));
    EXPECT_EQ(ip->Address(), 0x0A000001u);
    EXPECT_EQ(ip->FieldEdit(0)->text(), "10");
    ip->AddressValues().SetValue(3, 250); // no range check on single octets
    EXPECT_EQ(ip->Address(), 0x0A0000FAu);
}

TEST_F(IPEditExTest, TypingMovesThroughTheFields)
{
    Ip();
    int changes = 0;
    // Both handlers capture locals by reference, so they are reset to nullptr before the test
    // returns.
    ip->OnChange = [&] { ++changes; };
    std::vector<std::pair<int, int>> fieldChanges;
    // The value is logged before the handler changes it, so field 1 is logged as 99 while 98 is
    // shown.
    ip->OnFieldChange = [&](TIPEditEx*, int field, TIPEditExMinMax r, int& v) {
        fieldChanges.push_back({field, v});
        if (field == 1 && v == 99) v = 98; // the handler may change the value
        (void)r;
    };
    ip->Range().SetFieldMax(0, 200);
    Show();
    ip->FieldEdit(0)->setFocus();
    QCoreApplication::processEvents();
    // Field 0's maximum of 200 clamps the typed 300 to 200.
    Type(ip->FieldEdit(0), "300"); // third digit moves on, clamped to the range
    EXPECT_EQ(ip->FieldEdit(0)->text(), "200");
    EXPECT_TRUE(ip->FieldEdit(1)->hasFocus());
    Type(ip->FieldEdit(1), "99.");
    EXPECT_EQ(ip->FieldEdit(1)->text(), "98");
    EXPECT_TRUE(ip->FieldEdit(2)->hasFocus());
    // Leaving field 1 normalised the others to "0"; the field entered has its text selected.
    EXPECT_EQ(ip->FieldEdit(2)->selectedText(), "0");
    // Typing x and Backspace leave field 2 empty for the "." check that follows.
    Type(ip->FieldEdit(2), "x");
    Key(ip->FieldEdit(2), Qt::Key_Backspace);
    Type(ip->FieldEdit(2), ".");
    EXPECT_TRUE(ip->FieldEdit(2)->hasFocus()); // "." in an empty field stays
    Key(ip->FieldEdit(2), Qt::Key_Backspace); // Backspace in an empty field moves back
    EXPECT_TRUE(ip->FieldEdit(1)->hasFocus());
    // Tab into field 2 selects its text, so the typed 7 replaces it.
    Key(ip->FieldEdit(1), Qt::Key_Tab);
    Type(ip->FieldEdit(2), "7");
    Key(ip->FieldEdit(2), Qt::Key_Tab);
    Type(ip->FieldEdit(3), "1");
    EXPECT_EQ(ip->Text(), "200.98.7.1");
    EXPECT_EQ(ip->Address(), 0xC862'0701u);
    // Field 3 keeps focus to the end and has no entry in the log.
    EXPECT_EQ(fieldChanges, (std::vector<std::pair<int, int>>{{0, 200}, {1, 99}, {2, 7}}));
    EXPECT_GT(changes, 0);
    ip->OnFieldChange = nullptr;
    ip->OnChange = nullptr;
}

TEST_F(IPEditExTest, TabWalksFieldsThenLeaves)
{
    Ip();
    ip->SetText("10.20.30.40");
    Show();
    ip->FieldEdit(1)->setFocus();
    QCoreApplication::processEvents();
    Key(ip->FieldEdit(1), Qt::Key_Tab);
    EXPECT_TRUE(ip->FieldEdit(2)->hasFocus());
    EXPECT_EQ(ip->FieldEdit(2)->selectedText(), "30");
    Key(ip->FieldEdit(2), Qt::Key_Tab);
    Key(ip->FieldEdit(3), Qt::Key_Tab);
    EXPECT_TRUE(other->hasFocus());
    ip->FieldEdit(0)->setFocus();
    QCoreApplication::processEvents();
    // Shift+Tab from field 0 follows the chain back to before.
    Key(ip->FieldEdit(0), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_TRUE(before->hasFocus());
}

TEST_F(IPEditExTest, FocusLossNormalisesWithoutOnChange)
{
    Ip();
    ip->SetText("10.20.30.40");
    Show();
    ip->FieldEdit(2)->setFocus();
    QCoreApplication::processEvents();
    ip->FieldEdit(2)->selectAll();
    Key(ip->FieldEdit(2), Qt::Key_Backspace);
    // The erased octet already reads as 0: 0x0A140028 is 10.20.0.40.
    EXPECT_EQ(ip->Address(), 0x0A140028u);
    int changes = 0;
    ip->OnChange = [&] { ++changes; };
    // Focus leaves the control here, which refills the empty field.
    Leave(ip);
    EXPECT_EQ(ip->FieldEdit(2)->text(), "0");
    EXPECT_EQ(changes, 0);
    ip->OnChange = nullptr;
}

TEST_F(IPEditExTest, BlankAndAddressSurviveAMoveToAnotherWindow)
{
    Ip();
    // filled is parented straight to the window, not inserted into the layout.
    auto* filled = new TIPEditEx(window.get());
    filled->SetText("1.2.3.4");
    Show();
    EXPECT_TRUE(ip->IsBlank());
    QWidget elsewhere;
    // Each edit is moved to another top-level widget, shown there, moved back and shown again, so
    // the blank state and the text must survive both moves.
    for (TIPEditEx* e : {ip, filled}) {
        e->setParent(&elsewhere);
        elsewhere.show();
        e->show();
        e->setParent(window.get());
        e->show();
    }
    EXPECT_TRUE(ip->IsBlank());
    EXPECT_EQ(ip->FieldEdit(0)->text(), "");
    EXPECT_EQ(filled->Text(), "1.2.3.4");
    // Setting address 0 fills every field with "0", so the control is no longer blank.
    ip->SetAddress(0);
    EXPECT_FALSE(ip->IsBlank()); // an address set by the program fills the fields
    ip->Clear();
    EXPECT_TRUE(ip->IsBlank());
}
