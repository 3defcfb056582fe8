// The hex/binary edit: notations, keys, pastes and the out-of-range report.
#include <QApplication>
#include <QClipboard>

#include "BinHexEdit.h"
#include "ControlsTestSupport.h"

// MaxLength sets the digit count, and 0 means full width: 16 hex digits, 63 binary digits.
// Negative numbers in hex always show all 16 digits. For example, 5000 = 0x1388 gives "$1388".
TEST(BinHexEditFormat, NotationsFormatAndReadBack)
{
    struct Case {
        TBaseFormat format;
        int maxLength;
        int64_t value;
        std::string text;
    } cases[] = {
        {TBaseFormat::bfHexaDecimal, 4, 5000, "$1388"},
        {TBaseFormat::bfHexaDecimal, 0, 0, "$0000000000000000"},
        {TBaseFormat::bfHexaDecimal, 0, -1, "$FFFFFFFFFFFFFFFF"},
        {TBaseFormat::bfHexaDecimal, 4, -2, "$FFFFFFFFFFFFFFFE"},
        {TBaseFormat::bfBinary, 8, 5, "00000101"},
        {TBaseFormat::bfBinary, 0, 5, std::string(60, '0') + "101"},
        {TBaseFormat::bfNumber, 0, -42, "-42"},
    };
    for (const auto& c : cases) {
        TBinHexEdit e;
        // Length and format are set before the value, so the text is formatted with them.
        e.SetMaxLength(c.maxLength);
        e.SetBaseFormat(c.format);
        e.SetAsInteger(c.value);
        EXPECT_EQ(e.text().toStdString(), c.text) << c.value;
        EXPECT_EQ(e.AsInteger(), c.value) << c.text;
    }
    TBinHexEdit b;
    b.SetBaseFormat(TBaseFormat::bfBinary);
    b.setText("1000");
    EXPECT_EQ(b.AsInteger(), 8);
    b.setText("1" + QString(39, '0'));
    EXPECT_EQ(b.AsInteger(), int64_t{1} << 39);
    // A 1 followed by 63 zeros sets the top bit of 64, which reads as INT64_MIN.
    b.setText("1" + QString(63, '0'));
    EXPECT_EQ(b.AsInteger(), INT64_MIN);

    TBinHexEdit d;
    d.SetBaseFormat(TBaseFormat::bfNumber);
    // A lone minus, empty text, a number too large for 64 bits and a misplaced minus all read 0.
    for (const char* bad : {"-", "", "99999999999999999999", "1-2"}) {
        d.setText(bad);
        EXPECT_EQ(d.AsInteger(), 0) << bad; // no exception, the neutral value
    }
    TBinHexEdit h;
    h.SetAsHex("$FF");
    EXPECT_EQ(h.AsInteger(), 255);
    // SetAsHex reads 32 bits, so $FFFFFFFF is -1. The invalid "xyz" then keeps that previous -1.
    h.SetAsHex("$FFFFFFFF"); // read as a 32-bit integer
    EXPECT_EQ(h.AsInteger(), -1);
    h.SetAsHex("xyz");
    EXPECT_EQ(h.AsInteger(), -1);
    h.SetAsBin("101");
    EXPECT_EQ(h.AsInteger(), 5);
    // AsBin always gives the full 63-digit form.
    EXPECT_EQ(h.AsBin(), QString(60, '0') + "101");
}

class BinHexEditKeys : public ControlsWindowTest {};

TEST_F(BinHexEditKeys, HexKeys)
{
    auto* e = Add(new TBinHexEdit);
    e->SetMaxLength(4);
    e->SetAsInteger(5000);
    Show();
    Focus(e);
    e->setCursorPosition(5);
    // "$1388" already holds the 4 digits allowed, so typing at the end is refused with a beep.
    Type(e, "A"); // the text limit is 5
    EXPECT_EQ(e->text(), "$1388");
    EXPECT_EQ(beeps, 1);
    e->setCursorPosition(3);
    // Typing "$" replaces the text with "$0" and selects the 0, so the next digits overwrite it.
    Type(e, "$");
    EXPECT_EQ(e->text(), "$0");
    EXPECT_EQ(e->selectedText(), "0");
    Type(e, "ab");
    EXPECT_EQ(e->text(), "$AB");
    // Characters that are not hex digits are dropped without a beep, unlike a full field.
    Type(e, "g!");
    EXPECT_EQ(e->text(), "$AB"); // swallowed silently
    EXPECT_EQ(beeps, 1);
    e->setCursorPosition(3);
    Key(e, Qt::Key_Backspace);
    EXPECT_EQ(e->text(), "$A");
    e->setCursorPosition(1);
    // Backspace right after "$" removes it, and key-up puts it back in front.
    Key(e, Qt::Key_Backspace); // the "$" goes, key-up puts it back
    EXPECT_EQ(e->text(), "$A");
    e->setCursorPosition(0);
    // Delete at position 0 ends in "$0" with the 0 selected, the same state as an emptied field.
    Key(e, Qt::Key_Delete);
    EXPECT_EQ(e->text(), "$0");
    EXPECT_EQ(e->selectedText(), "0");
    e->selectAll();
    Key(e, Qt::Key_Backspace);
    EXPECT_EQ(e->text(), "$0"); // key-up puts the "$0" back
    EXPECT_EQ(e->selectedText(), "0");
    // Text set without "$" gets it added on the next key.
    e->setText("1F");
    Key(e, Qt::Key_Right);
    EXPECT_EQ(e->text(), "$1F");

    // Full: 16 digits overwrite.
    e->SetMaxLength(0);
    e->SetAsInteger(0);
    e->setCursorPosition(0);
    Type(e, "F");
    EXPECT_EQ(e->text(), "$F000000000000000");
    e->setCursorPosition(17);
    beeps = 0;
    Type(e, "1");
    EXPECT_EQ(beeps, 1);
}

TEST_F(BinHexEditKeys, BinaryAndDecimalKeys)
{
    auto* b = Add(new TBinHexEdit);
    b->SetBaseFormat(TBaseFormat::bfBinary);
    b->SetMaxLength(8);
    b->SetAsInteger(5);
    auto* d = Add(new TBinHexEdit);
    d->SetBaseFormat(TBaseFormat::bfNumber);
    Show();
    Focus(b);
    b->setCursorPosition(0);
    // "2" is not binary and is dropped. With all 8 digits used, the 1 overwrites the first one:
    // 00000101 becomes 10000101 = 128 + 5 = 133.
    Type(b, "12"); // "2" swallowed; the limit of 8 makes the 1 overwrite
    EXPECT_EQ(b->text(), "10000101");
    EXPECT_EQ(b->AsInteger(), 133);

    Focus(d);
    d->setText("5");
    d->setCursorPosition(1);
    // "-" toggles the sign wherever the caret is.
    Type(d, "-");
    EXPECT_EQ(d->text(), "-5");
    Type(d, "-");
    EXPECT_EQ(d->text(), "5");
    d->setText("1234567890");
    d->setCursorPosition(10);
    beeps = 0;
    // At 10 digits an eleventh digit is refused with a beep. At position 4 a digit overwrites
    // instead, so 1234567890 becomes 1234067890.
    Type(d, "1");
    EXPECT_EQ(d->text(), "1234567890");
    EXPECT_EQ(beeps, 1);
    d->setCursorPosition(4);
    Type(d, "0");
    EXPECT_EQ(d->text(), "1234067890");
    d->setText("-7");
    d->setCursorPosition(0);
    // A digit typed in front of the "-" goes in after the sign.
    Type(d, "3");
    EXPECT_EQ(d->text(), "-37");
    // A lone "-" reads 0 in change handlers and at exit; nothing is thrown.
    int64_t seen = -1;
    d->OnChange = [&] { seen = d->AsInteger(); };
    // A lone "-" fires OnChange reading 0, and leaving the edit replaces it with "0".
    d->setText("-");
    EXPECT_EQ(seen, 0);
    Leave(d);
    EXPECT_EQ(d->text(), "0");
}

TEST_F(BinHexEditKeys, PastesAreFilteredLikeKeys)
{
    auto* e = Add(new TBinHexEdit);
    e->SetMaxLength(4);
    e->SetAsInteger(0x10);
    Show();
    Focus(e);
    // "12G4" holds a non-hex "G", so the whole paste is refused with one beep.
    QApplication::clipboard()->setText("12G4");
    e->selectAll();
    Key(e, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(e->text(), "$0010");
    EXPECT_EQ(beeps, 1);
    // A leading "$" in a paste is accepted and the digits are upper-cased.
    QApplication::clipboard()->setText("$12a4");
    e->selectAll();
    Key(e, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(e->text(), "$12A4");
    EXPECT_EQ(e->AsInteger(), 0x12A4);
    e->selectAll();
    // Cut copies the full text with its "$"; the emptied field becomes "$0" on key-up.
    Key(e, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "$12A4");
    EXPECT_EQ(e->text(), "$0"); // key-up after the cut
}

TEST_F(BinHexEditKeys, OutOfRangeIsReportedOnceAfterLeaving)
{
    auto* e = Add(new TBinHexEdit);
    e->SetBaseFormat(TBaseFormat::bfNumber);
    // The limit is 255, and the typed 300 is kept in the text.
    e->SetMaxValue(255);
    Show();
    Focus(e);
    e->selectAll();
    Type(e, "300");
    Leave(e);
    // Leaving reports exactly one warning through the fixture's collector; the text stays and the
    // focus moves on.
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_EQ(warnings[0], QString::fromUtf8("Ungültiger Eintrag|Wert außerhalb des Bereichs!"));
    EXPECT_EQ(e->text(), "300");
    EXPECT_TRUE(other->hasFocus());

    int invalid = 0;
    // With OnInvalidEntry set, leaving again calls the handler and adds no warning.
    e->OnInvalidEntry = [&] { ++invalid; };
    Focus(e);
    Leave(e);
    EXPECT_EQ(invalid, 1);
    EXPECT_EQ(warnings.size(), 1);
}
