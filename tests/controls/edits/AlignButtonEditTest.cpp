// Aligned, mask and button edits, and what the translation adapter reaches of them.
#include <QButtonGroup>
#include <QPainter>
#include <QToolButton>

#include "AlignEdit.h"
#include "AlignMaskEdit.h"
#include "BtnEdit.h"
#include "ControlPictures.h"
#include "ControlsTestSupport.h"
#include "RadioGroup.h"
#include "lcQtOwner.h"

class AlignButtonEditTest : public ControlsWindowTest {};

TEST_F(AlignButtonEditTest, ButtonFacesFollowTheStyle)
{
    // The default style shows "..." and no icon.
    auto* e = Add(new TButtonEdit);
    EXPECT_EQ(e->Button()->text(), "...");
    EXPECT_TRUE(e->Button()->icon().isNull());
    // stOpen replaces the text with the bmOPEN picture.
    e->SetStyle(TButtonEditStyle::stOpen);
    EXPECT_TRUE(e->Button()->text().isEmpty());
    ASSERT_FALSE(e->Button()->icon().isNull());
    EXPECT_EQ(e->Button()->icon().pixmap(16, 16).toImage(), ControlPicture("bmOPEN").toImage());
    // stCustom clears both text and icon until a glyph is set.
    e->SetStyle(TButtonEditStyle::stCustom);
    EXPECT_TRUE(e->Button()->icon().isNull());
    EXPECT_TRUE(e->Button()->text().isEmpty());

    // A strip of two pictures: normal and disabled.
    QPixmap strip(32, 16);
    strip.fill(Qt::red);
    {
        // The painter is scoped so that it finishes before the pixmap is handed to SetGlyph.
        QPainter p(&strip);
        p.fillRect(16, 0, 16, 16, Qt::blue);
    }
    e->SetGlyph(strip);
    // The first glyph serves the Normal mode and the second the Disabled mode, checked at the
    // centre pixel (8, 8).
    EXPECT_TRUE(e->SetNumGlyphs(2));
    EXPECT_EQ(e->Button()->icon().pixmap(16, 16, QIcon::Normal).toImage().pixelColor(8, 8), QColor(Qt::red));
    EXPECT_EQ(e->Button()->icon().pixmap(16, 16, QIcon::Disabled).toImage().pixelColor(8, 8), QColor(Qt::blue));
    // 5 and 0 are refused with false, and the count stays at 2.
    EXPECT_FALSE(e->SetNumGlyphs(5)); // refused, no exception
    EXPECT_FALSE(e->SetNumGlyphs(0));
    EXPECT_EQ(e->NumGlyphs(), 2);
}

TEST_F(AlignButtonEditTest, ButtonStaysSquareAndFlushRight)
{
    auto* e = Add(new TButtonEdit);
    int clicks = 0;
    e->OnBtnClick = [&] { ++clicks; };
    Show();
    for (QSize s : {QSize(200, 30), QSize(120, 22), QSize(300, 40)}) {
        e->setFixedSize(s);
        // Lets the resize be handled before the geometry is read.
        QCoreApplication::processEvents();
        // The button is as wide as the edit is high and sits at the right edge; 200x30 gives
        // QRect(170, 0, 30, 30). The right text margin of the same size keeps text from running
        // under the button.
        EXPECT_EQ(e->Button()->geometry(), QRect(s.width() - s.height(), 0, s.height(), s.height()));
        EXPECT_EQ(e->textMargins().right(), s.height());
    }
    QTest::mouseClick(e->Button(), Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

TEST_F(AlignButtonEditTest, EnterPressesTheDefaultButtonOrBeeps)
{
    auto* e = Add(new TAlignEdit);
    e->SetAlignment(Qt::AlignRight);
    auto* mask = Add(new TAlignMaskEdit);
    auto* cancel = new QPushButton("Abbrechen", window.get());
    // The "cancel" property marks the button that Escape clicks.
    cancel->setProperty("cancel", true);
    layout->addWidget(cancel);
    int cancels = 0;
    QObject::connect(cancel, &QPushButton::clicked, [&] { ++cancels; });
    Show();
    Focus(e);
    Key(e, Qt::Key_Return);
    // With no default button, Return beeps once, counted by the fixture's beep counter.
    EXPECT_EQ(beeps, 1); // no default button yet
    Key(e, Qt::Key_Escape);
    EXPECT_EQ(cancels, 1);

    auto* ok = new QPushButton("OK", window.get());
    ok->setDefault(true);
    layout->addWidget(ok);
    ok->show();
    int oks = 0;
    QObject::connect(ok, &QPushButton::clicked, [&] { ++oks; });
    Focus(e);
    e->setText("abc");
    e->setCursorPosition(1);
    Key(e, Qt::Key_Return);
    EXPECT_EQ(oks, 1);
    // Return clicks the default button and leaves the caret where it was.
    EXPECT_EQ(e->cursorPosition(), 1); // caret kept while the edit keeps the focus
    Key(e, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(oks, 2);
    Focus(mask);
    Key(mask, Qt::Key_Return);
    EXPECT_EQ(oks, 3);
    // No further beeps once a default button exists, in either edit.
    EXPECT_EQ(beeps, 1);
}

TEST_F(AlignButtonEditTest, MacMaskTakesHexPairsOnly)
{
    auto* e = Add(new TAlignMaskEdit);
    e->SetEditMask(kMACAddressMask);
    e->SetAlignment(Qt::AlignCenter);
    Show();
    Focus(e);
    e->setCursorPosition(0);
    // The mask takes hex digits only and upper-cases them, skipping "z", "z" and "G". Twelve
    // digits give "0A-1B-2C-3D-4E-5F", 17 characters with the dashes.
    Type(e, "0a1bzz2cG3d4e5f6");
    EXPECT_EQ(e->text(), "0A-1B-2C-3D-4E-5F");
    EXPECT_EQ(e->displayText().size(), 17);
    EXPECT_TRUE(e->hasAcceptableInput());
}

TEST_F(AlignButtonEditTest, TranslationsReachButtonHintAndRadioItems)
{
    auto* e = Add(new TButtonEdit);
    e->setObjectName("btnedtFile");
    auto* r = Add(new TRadioGroup);
    r->setObjectName("rgMode");
    r->SetItems({"Aus", "Ein"});
    r->SetItemIndex(1);
    // The owner exposes the form's widgets as components, found by object name, for the
    // translation code.
    TQtLangOwner owner(window.get(), "TTestForm");
    ILcComponent* edit = owner.FindComponent("btnedtFile");
    ASSERT_NE(edit, nullptr);
    // HintBtn sets the button's tooltip and reads back the same text.
    ASSERT_TRUE(edit->SetPropText("HintBtn", "Datei wählen"));
    EXPECT_EQ(e->Button()->toolTip(), QString::fromUtf8("Datei wählen"));
    std::string hint;
    ASSERT_TRUE(edit->GetPropText("HintBtn", hint));
    EXPECT_EQ(hint, "Datei wählen");

    ILcComponent* radio = owner.FindComponent("rgMode");
    ASSERT_NE(radio, nullptr);
    // Items is reached as a string list; Put replaces an item's text and relabels its radio
    // button.
    ILcObject* items = radio->GetObjectProp("Items");
    ASSERT_NE(items, nullptr);
    ILcStrings* list = items->AsStrings();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Count(), 2);
    list->Put(0, "Off");
    list->Put(1, "On");
    EXPECT_EQ(r->Items(), (QStringList{"Off", "On"}));
    EXPECT_EQ(r->Buttons()->button(1)->text(), "On");
    // Replacing the item texts keeps the chosen index.
    EXPECT_EQ(r->ItemIndex(), 1); // a language switch keeps the choice
}
