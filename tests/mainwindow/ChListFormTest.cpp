// The channel-list dialog driven through its grid, and the service-rename pop-up.
#include "ChListFrm.h"
#include "DVBServiceFrm.h"
#include "ISO_3166_1.h"
#include "OperatorInput.h"
#include "lcComp.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

// The texts the dialog passes to the message hook, compared verbatim.
const std::string kInvalidEntry = "Eingegebene Listen-Einträge sind ungültig!";
const std::string kInvalidId = "Eingegebene Listen-ID ist ungültig (0..255)!";
const std::string kInvalidCountry = "Eingegebener Länder-Code ist ungültig!";
const std::string kNoDelEntry = "Kein Eintrag zum Löschen markiert!";

// Builds a list whose country code comes from the three letters as given.
std::unique_ptr<TChListData> List(int32_t id, const char* name, const char* country)
{
    auto l = std::make_unique<TChListData>();
    l->ListId = id;
    l->Name = name;
    l->CountryCode = ISO3166CodeToInt(country);
    return l;
}

class ChListDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each message is recorded and answered with Escape, so no modal box stops the test.
        SetMessageDialogHook([this](const TlcMessageDialogInfo& info) {
            Messages.push_back(info.Message);
            return TMsgDlgAnswer::Escape();
        });
    }
    // Removes the hook so that later tests get the normal message handling back.
    void TearDown() override { SetMessageDialogHook(nullptr); }

    void Open()
    {
        // The form edits the fixture's Lists directly; adding, deleting and typing show up there.
        Form = std::make_unique<TChListForm>(nullptr, Lists);
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    }
    QString Cell(int row, int column) const
    {
        return Form->vtChLists->model()->index(row, column).data().toString();
    }
    // Opens the cell's editor, types the text and commits it as Enter does.
    void Type(int row, int column, const QString& text)
    {
        QTreeView* view = Form->vtChLists;
        const QModelIndex index = view->model()->index(row, column);
        view->setCurrentIndex(index);
        view->edit(index);
        QWidget* editor = view->indexWidget(index);
        ASSERT_NE(editor, nullptr);
        QLineEdit* edit = qobject_cast<QLineEdit*>(editor);
        // The country column edits in an editable combo box, so its line edit receives the keys.
        if (auto* combo = qobject_cast<QComboBox*>(editor)) edit = combo->lineEdit();
        ASSERT_NE(edit, nullptr);
        // Selecting all and pressing Backspace empties the editor first, so an empty text can be
        // typed too.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        qztest::TypeText(edit, text);
        // commitData and then closeEditor make the delegate store the text and close the editor
        // the way Enter does.
        emit view->itemDelegate()->commitData(editor);
        emit view->itemDelegate()->closeEditor(editor);
    }
    // Returns the messages collected so far and empties the list for the next check.
    std::vector<std::string> TakeMessages() { return std::exchange(Messages, {}); }

    TChannelLists Lists;
    std::unique_ptr<TChListForm> Form;
    std::vector<std::string> Messages;
};

} // namespace

TEST_F(ChListDialog, NewListIsEmptyAndTheDialogClosesOnlyWhenEveryListIsComplete)
{
    Lists.push_back(List(1, "Basis", "DNK"));
    Open();
    EXPECT_EQ(Form->windowTitle(), "Kanal Listen");
    // With no current row the delete button starts disabled.
    EXPECT_FALSE(Form->sbDelChListEntry->isEnabled());
    QTest::mouseClick(Form->sbAddChListEntry, Qt::LeftButton);
    ASSERT_EQ(Lists.size(), 2u);
    ASSERT_EQ(Form->vtChLists->model()->rowCount(), 2);
    // A new list has no id, name or country, so all three cells are empty.
    for (int c = 0; c < 3; ++c) EXPECT_EQ(Cell(1, c), "") << c;
    EXPECT_EQ(Cell(0, 2), "DNK - Denmark");

    // Schliessen and the close box alike, until the id, the name and the country are all set.
    QTest::mouseClick(Form->btnClose, Qt::LeftButton);
    EXPECT_TRUE(Form->isVisible());
    EXPECT_FALSE(Form->close());
    // The button and close() are each refused with one message, which gives two messages.
    EXPECT_EQ(TakeMessages(), std::vector<std::string>(2, kInvalidEntry));
    struct Step {
        int column;
        const char* text;
    } steps[] = {{0, "7"}, {1, "Sport"}, {2, "deu"}};
    for (const auto& s : steps) {
        EXPECT_TRUE(Form->isVisible()) << s.text;
        // Before each field is typed the close check still fails with one message; after the third
        // field it passes.
        EXPECT_FALSE(Form->FormCloseQuery()) << s.text;
        EXPECT_EQ(TakeMessages(), std::vector<std::string>{kInvalidEntry}) << s.text;
        Type(1, s.column, s.text);
    }
    QTest::mouseClick(Form->btnClose, Qt::LeftButton);
    EXPECT_FALSE(Form->isVisible());
    EXPECT_EQ(Form->result(), QDialog::Accepted);
    EXPECT_TRUE(TakeMessages().empty());
    // The country is stored as typed, so the list equals one built with lower-case "deu".
    EXPECT_EQ(*Lists[1], *List(7, "Sport", "deu"));
}

TEST_F(ChListDialog, IdRules)
{
    Lists.push_back(List(1, "Basis", "DNK"));
    Lists.push_back(List(2, "Sport", "DNK"));
    Open();
    struct Case {
        const char* text;
        int32_t expected;
        bool message;
    } cases[] = {
        {"256", 2, true},   {"-2", 2, true},   {"1", 2, false},  // another list's id: ignored silently
        {"2", 2, false},    {"255", 255, false}, {"0", 0, false},
        {"-1", -1, false},  // no other list lacks an id
        {"12", 12, false},  {"x", -1, false},  // no number counts as -1
    };
    for (const auto& c : cases) {
        Type(1, 0, c.text);
        EXPECT_EQ(Lists[1]->ListId, c.expected) << c.text;
        EXPECT_EQ(TakeMessages(), c.message ? std::vector<std::string>{kInvalidId} : std::vector<std::string>{})
            << c.text;
    }
    // An id of -1 is shown as an empty cell.
    EXPECT_EQ(Cell(1, 0), "");
    // While this list lacks an id, a second one cannot drop its own.
    Type(0, 0, "-1");
    EXPECT_EQ(Lists[0]->ListId, 1);
    EXPECT_EQ(Cell(0, 0), "1");
    // The id column is right-aligned.
    EXPECT_EQ(Form->vtChLists->model()->index(0, 0).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight,
              Qt::AlignRight);
}

TEST_F(ChListDialog, CountryCodeIsCheckedAgainstTheTableAndStoredAsTyped)
{
    Lists.push_back(List(1, "Basis", "DNK"));
    Open();
    struct Case {
        const char* text;
        const char* stored;
        const char* shown;
        bool message;
    } cases[] = {
        {"deu", "deu", "DEU - Germany", false},
        {"xyz", "deu", "DEU - Germany", true},
        {"", "deu", "DEU - Germany", true},
        {"AUT - Austria", "AUT", "AUT - Austria", false},  // a text of the list stores its code
        {"Ant", "Ant", "ANT - Netherlands Antilles", false},
    };
    for (const auto& c : cases) {
        Type(0, 2, c.text);
        EXPECT_EQ(Cell(0, 2), c.shown) << c.text;
        EXPECT_EQ(Lists[0]->CountryCode, ISO3166CodeToInt(c.stored)) << c.text;
        EXPECT_EQ(TakeMessages(), c.message ? std::vector<std::string>{kInvalidCountry} : std::vector<std::string>{})
            << c.text;
    }
    EXPECT_EQ(Cell(0, 2), "ANT - Netherlands Antilles");
    // A missing third letter counts as 0 (the editor's completion would add one).
    Form->vtChListsNewText(0, 2, "de");
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{kInvalidCountry});
    EXPECT_EQ(Lists[0]->CountryCode, ISO3166CodeToInt("Ant"));
    // A code that is in no row is shown as its three letters.
    Lists[0]->CountryCode = ISO3166CodeToInt("SSD");
    EXPECT_EQ(Cell(0, 2), "SSD");

    const QStringList texts = TChListForm::CountryTexts();
    // The country texts form a fixed table of 244 entries, sorted by code.
    ASSERT_EQ(texts.size(), 244);
    EXPECT_EQ(texts.front(), "ABW - Aruba");
    EXPECT_EQ(texts.back(), "ZWE - Zimbabwe");
}

TEST_F(ChListDialog, NameIsCutTo255Characters)
{
    Lists.push_back(List(1, "Basis", "DNK"));
    Open();
    // 300 copies of U+00E4 are cut to 255 characters. The count is in characters, since the stored
    // std::string is compared after decoding.
    Form->vtChListsNewText(0, 1, QString(300, QChar(0xE4)));
    EXPECT_EQ(QString::fromStdString(Lists[0]->Name), QString(255, QChar(0xE4)));
    Type(0, 1, "Nordic");
    EXPECT_EQ(Lists[0]->Name, "Nordic");
    EXPECT_EQ(Cell(0, 1), "Nordic");
}

// The name goes into the NIT in Windows-1252: a character that code page lacks is refused with a
// message and the list keeps its name.
TEST_F(ChListDialog, NameWithACharacterOutsideTheCodePageIsRefused)
{
    Lists.push_back(List(1, "Basis", "POL"));
    Open();
    // Ł and ź are outside Windows-1252 while ó and ü are inside, so the message names only Ł and ź
    // and nothing is stored.
    Type(0, 1, "Łódź Süd");
    EXPECT_EQ(TakeMessages(),
              std::vector<std::string>{"Zeichen außerhalb des Zeichensatzes Windows-1252 können nicht übernommen werden: Łź"});
    EXPECT_EQ(Lists[0]->Name, "Basis");
    EXPECT_EQ(Cell(0, 1), "Basis");
    // ß, ü and € are all in the code page, so this name is taken without a message.
    Type(0, 1, "Straße Süd €");
    EXPECT_TRUE(TakeMessages().empty());
    EXPECT_EQ(Lists[0]->Name, "Straße Süd €");
}

TEST_F(ChListDialog, DeleteNeedsAFocusedRow)
{
    Lists.push_back(List(1, "Basis", "DNK"));
    Lists.push_back(List(2, "Sport", "DNK"));
    Open();
    // With no focused row the click only shows a message and removes nothing.
    Form->sbDelChListEntryClick();
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{kNoDelEntry});
    EXPECT_EQ(Lists.size(), 2u);

    // Focusing any cell of the first row enables the button, and the click removes that row's
    // list.
    Form->vtChLists->setCurrentIndex(Form->vtChLists->model()->index(0, 1));
    EXPECT_TRUE(Form->sbDelChListEntry->isEnabled());
    QTest::mouseClick(Form->sbDelChListEntry, Qt::LeftButton);
    ASSERT_EQ(Lists.size(), 1u);
    EXPECT_EQ(Lists[0]->ListId, 2);
    EXPECT_EQ(Cell(0, 1), "Sport");
    EXPECT_EQ(Form->vtChLists->model()->rowCount(), 1);
    EXPECT_TRUE(TakeMessages().empty());
}

TEST(DVBServicePopup, OkJoinsNameAndProviderAndCancelChangesNothing)
{
    // Registers the popup factory; the last line clears it again so that other tests do not get
    // this popup.
    InstallDVBServicePopup();
    QLineEdit target;
    std::unique_ptr<IDVBServicePopup> popup = CreateDVBServicePopup(&target);
    auto* form = dynamic_cast<TDVBServiceFrm*>(popup.get());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), "DVB Service umbenennen");
    EXPECT_TRUE(form->windowFlags() & Qt::FramelessWindowHint);
    // Joins the two fields as "name;provider". A ";" in the name is written as "[0x3B]" because
    // the tree splits at the first ";", while a ";" in the provider stays.
    popup->SetTargetEdit(&target);

    struct Case {
        const char* name;
        const char* provider;
        const char* result;
    } cases[] = {
        {"Kanal 1", "", "Kanal 1;"},
        {"Das Erste", "ARD", "Das Erste;ARD"},
        {"A;B", "P;Q", "A[0x3B]B;P;Q"},  // the tree splits at the first ";": the name keeps its ";"
    };
    for (const auto& c : cases) {
        // Each round fills the fields with other names and then clears them, so only the typed
        // text reaches the target.
        popup->SetNames("old", "older");
        popup->Popup(QPoint(40, 50));
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->pos(), QPoint(40, 50));
        form->edtServiceName->clear();
        form->edtServiceProvider->clear();
        QTest::keyClicks(form->edtServiceName, c.name);
        QTest::keyClicks(form->edtServiceProvider, c.provider);
        QTest::mouseClick(form->btnOK, Qt::LeftButton);
        EXPECT_EQ(target.text(), c.result) << c.name;
        EXPECT_FALSE(form->isVisible());
    }

    target.setText("unchanged");
    popup->Popup(QPoint(0, 0));
    QTest::keyClicks(form->edtServiceName, "X");
    // Cancel hides the popup and leaves the target text alone.
    QTest::mouseClick(form->btnCancel, Qt::LeftButton);
    EXPECT_EQ(target.text(), "unchanged");
    EXPECT_FALSE(form->isVisible());

    // Without a target OK only closes.
    popup->SetTargetEdit(nullptr);
    popup->Popup(QPoint(0, 0));
    // With no target set, OK only hides the popup.
    form->btnOKClick();
    EXPECT_EQ(target.text(), "unchanged");
    SetDVBServicePopupFactory(nullptr);
}
