// Cell editors on a real tree view over a small model, counting the model's setData calls.
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QPlainTextEdit>
#include <QSizeGrip>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QToolButton>
#include <QTreeView>

#include "BtnEdit.h"
#include "ControlsTestSupport.h"
#include "DVBServicePopup.h"
#include "VTEditors.h"

namespace {

// Tests cell editor links hosted by TVTEditDelegate on a tree view, over a CountingModel that
// counts every setData so each test can check how often an edit wrote back. The fixture builds a
// four-row, two-column model, turns off the view's own edit triggers, and sends the delegate's
// OnCreateEditor through the test's create function. Edit() starts an edit on a cell and returns
// the current link's control. A fake rename pop-up records its creation, destruction and what it
// was shown into a PopupLog; SetUp installs its factory and TearDown removes it. Tests cover
// commit and cancel keys, commit on focus loss, caret keys, editor geometry, combo completion,
// other editor kinds, pop-up lifetime and the link registry.
class CountingModel : public QStandardItemModel {
public:
    using QStandardItemModel::QStandardItemModel;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        // Counted before forwarding, so writes the base class refuses are counted too.
        ++setDataCalls;
        return QStandardItemModel::setData(index, value, role);
    }
    int setDataCalls = 0;
};

// What the rename window does, behind the pop-up interface.
struct PopupLog {
    // Tests compare the two counts to show every fake was destroyed once.
    int created = 0, destroyed = 0;
    QPoint shownAt;
    bool shown = false;
    QString name, provider;
    // The most recently created fake, cleared when that fake is destroyed, so tests can reach the
    // live pop-up.
    class Fake* current = nullptr;
};

class Fake : public IDVBServicePopup {
public:
    explicit Fake(PopupLog& log) : m_log(log)
    {
        ++m_log.created;
        m_log.current = this;
    }
    ~Fake() override
    {
        ++m_log.destroyed;
        // Only clears current if it still points here, so destroying an older fake leaves a newer
        // one reachable.
        if (m_log.current == this) m_log.current = nullptr;
    }
    void SetTargetEdit(QLineEdit* edit) override { m_target = edit; }
    void SetNames(const QString& name, const QString& provider) override
    {
        m_log.name = name;
        m_log.provider = provider;
    }
    void Popup(const QPoint& pos) override
    {
        m_log.shown = true;
        m_log.shownAt = pos;
    }
    void ClosePopup() override { m_log.shown = false; }
    QWidget* Widget() override { return nullptr; }
    // The operator changes the fields and presses OK.
    void Ok(const QString& name, const QString& provider)
    {
        // Writes "name;provider" into the edit given by SetTargetEdit; with no target set the edit
        // is untouched.
        if (m_target) m_target->setText(name + ";" + provider);
        m_log.shown = false;
    }

private:
    PopupLog& m_log;
    QLineEdit* m_target = nullptr;
};

} // namespace

class VTEditorsTest : public ControlsWindowTest {
protected:
    void SetUp() override
    {
        ControlsWindowTest::SetUp();
        // Starts with 0 rows and 2 columns, owned by the window.
        model = new CountingModel(0, 2, window.get());
        // Row 1 holds non-Latin text and row 2 is empty; later tests rely on both.
        for (const char* name : {"Kanal 1", "Ελληνικά", "", "ABC"}) {
            model->appendRow({new QStandardItem(QString::fromUtf8(name)), new QStandardItem("x")});
        }
        tree = new QTreeView;
        tree->setModel(model);
        // With no triggers of its own, the view starts an edit only through tree->edit() in
        // Edit().
        tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
        layout->insertWidget(0, tree);
        delegate = new TVTEditDelegate(tree);
        tree->setItemDelegate(delegate);
        // An empty create gives nullptr, so no link is made for the cell.
        delegate->OnCreateEditor = [this](const QModelIndex& index) { return create ? create(index) : nullptr; };
        // Every pop-up becomes a Fake logging into this fixture's popups, which is why TearDown
        // resets the factory before the fixture goes.
        SetDVBServicePopupFactory([this](QWidget*) { return std::make_unique<Fake>(popups); });
        Show();
    }
    void TearDown() override
    {
        SetDVBServicePopupFactory(nullptr);
        ControlsWindowTest::TearDown();
    }
    QWidget* Edit(int row, int column = 0)
    {
        const QModelIndex idx = model->index(row, column);
        tree->setCurrentIndex(idx);
        tree->edit(idx);
        // Lets the editor be created and focused before the current link is read.
        QCoreApplication::processEvents();
        return delegate->CurrentLink() ? delegate->CurrentLink()->EditControl() : nullptr;
    }
    QString Cell(int row) const { return model->index(row, 0).data().toString(); }

    CountingModel* model = nullptr;
    QTreeView* tree = nullptr;
    TVTEditDelegate* delegate = nullptr;
    std::function<std::unique_ptr<TCustomEditLink>(const QModelIndex&)> create;
    PopupLog popups;
};

TEST_F(VTEditorsTest, EnterEndsEscapeCancelsShiftEnterStays)
{
    create = [](const QModelIndex&) { return std::make_unique<TEditEditLink>(false); };
    auto* e = qobject_cast<QLineEdit*>(Edit(0));
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->hasFocus());
    EXPECT_EQ(e->text(), "Kanal 1");
    e->selectAll();
    Type(e, "Kanal 2");
    // Shift+Return keeps the editor open; only plain Return commits, with a single setData.
    Key(e, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_TRUE(e->isVisible());
    Key(e, Qt::Key_Tab); // swallowed
    EXPECT_TRUE(e->hasFocus());
    Key(e, Qt::Key_Return);
    EXPECT_EQ(Cell(0), "Kanal 2");
    EXPECT_EQ(model->setDataCalls, 1);
    EXPECT_FALSE(e->isVisible());

    e = qobject_cast<QLineEdit*>(Edit(0));
    e->selectAll();
    Type(e, "verworfen");
    // Escape discards the typed text, so the count stays 1.
    Key(e, Qt::Key_Escape);
    EXPECT_EQ(Cell(0), "Kanal 2");
    EXPECT_EQ(model->setDataCalls, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(delegate->CurrentLink(), nullptr); // released after the edit
}

TEST_F(VTEditorsTest, ClickingElsewhereCommitsOnlyAChange)
{
    create = [](const QModelIndex&) { return std::make_unique<TEditEditLink>(false); };
    Edit(1);
    // MouseFocusReason stands for a click elsewhere; unchanged text writes nothing.
    other->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    EXPECT_EQ(model->setDataCalls, 0); // unchanged, also for text outside Windows-1252
    auto* e = qobject_cast<QLineEdit*>(Edit(1));
    // Appending a letter makes a real change, so the next focus loss commits exactly once.
    e->setText(e->text() + "ς");
    other->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    EXPECT_EQ(model->setDataCalls, 1);
    EXPECT_EQ(Cell(1), QString::fromUtf8("Ελληνικάς"));
}

TEST_F(VTEditorsTest, UpDownMoveTheCaretAndPidCellsStartWith0x)
{
    create = [](const QModelIndex& index) -> std::unique_ptr<TCustomEditLink> {
        // Row 2 is empty, so its editor shows only the prefix.
        if (index.row() == 2) return std::make_unique<TDefEditEditLink>("0x", false);
        return std::make_unique<TBtnEditEditLink>();
    };
    auto* e = qobject_cast<QLineEdit*>(Edit(0));
    ASSERT_NE(dynamic_cast<TButtonEdit*>(e), nullptr);
    // Up moves the caret one place left, Down one place right: 3, then 2, then 4.
    e->setCursorPosition(3);
    Key(e, Qt::Key_Up);
    EXPECT_EQ(e->cursorPosition(), 2);
    Key(e, Qt::Key_Down);
    Key(e, Qt::Key_Down);
    EXPECT_EQ(e->cursorPosition(), 4);
    EXPECT_TRUE(e->isVisible());
    Key(e, Qt::Key_Escape);
    auto* pid = qobject_cast<QLineEdit*>(Edit(2));
    EXPECT_EQ(pid->text(), "0x");
    Key(pid, Qt::Key_Escape);
    // Both edits ended with Escape, so nothing was written.
    EXPECT_EQ(model->setDataCalls, 0);
}

TEST_F(VTEditorsTest, EditorSitsOnTheCellText)
{
    create = [](const QModelIndex&) { return std::make_unique<TEditEditLink>(false); };
    QWidget* e = Edit(0);
    const QRect cell = tree->visualRect(model->index(0, 0));
    // The editor's left edge may lie inside the cell, but its right and top edges match the
    // cell's.
    EXPECT_GE(e->geometry().left(), cell.left());
    EXPECT_EQ(e->geometry().right(), cell.right());
    EXPECT_EQ(e->geometry().top(), cell.top());
}

TEST_F(VTEditorsTest, ComboCompletesFromThePickList)
{
    create = [](const QModelIndex&) {
        return std::make_unique<TComboEditLink>(QStringList{"ABC", "ABD"}, TComboBoxStyle::csDropDown, false);
    };
    auto* c = qobject_cast<QComboBox*>(Edit(2));
    ASSERT_NE(c, nullptr);
    // "a" completes case-insensitively to "ABC", with the added "BC" selected; "BD" then replaces
    // the selection, giving "ABD".
    Type(c, "a");
    EXPECT_EQ(c->currentText(), "ABC");
    EXPECT_EQ(c->lineEdit()->selectedText(), "BC");
    Type(c, "BD");
    EXPECT_EQ(c->currentText(), "ABD");
    Key(c, Qt::Key_Return);
    EXPECT_EQ(Cell(2), "ABD");

    create = [](const QModelIndex&) {
        auto l = std::make_unique<TComboEditLink>(QStringList{"Eins", "Zwei", "Zehn"}, TComboBoxStyle::csDropDown, false);
        // With acLimit, typing "Z" narrows the list to the two items starting with Z and keeps
        // only the typed text.
        l->AutoCompleteMode = TAutoCompleteMode::acLimit;
        return l;
    };
    c = qobject_cast<QComboBox*>(Edit(2));
    c->lineEdit()->selectAll();
    Type(c, "Z");
    EXPECT_EQ(c->count(), 2);
    EXPECT_EQ(c->currentText(), "Z");
    Key(c, Qt::Key_Escape);
}

TEST_F(VTEditorsTest, OtherEditorKinds)
{
    // Check box: texts by state.
    create = [](const QModelIndex&) {
        auto l = std::make_unique<TCheckEditLink>();
        l->ValueTrue = "Ja";
        l->ValueFalse = "Nein";
        return l;
    };
    // Lower-case "ja" still checks the box, so the comparison with ValueTrue ignores case; the
    // count is reset after this seeding write.
    model->setData(model->index(3, 0), QString("ja"), Qt::EditRole);
    model->setDataCalls = 0;
    auto* check = qobject_cast<QCheckBox*>(Edit(3));
    ASSERT_NE(check, nullptr);
    EXPECT_TRUE(check->isChecked());
    check->setChecked(false);
    Key(check, Qt::Key_Return);
    EXPECT_EQ(Cell(3), "Nein");

    // Date: the German short form; an unparsable text leaves the picker as it was.
    create = [](const QModelIndex&) { return std::make_unique<TDateEditLink>(); };
    // A day.month.year text is parsed into the picker; an unparsable SetEditText afterwards leaves
    // it unchanged.
    model->setData(model->index(3, 0), QString("24.12.2026"), Qt::EditRole);
    auto* date = qobject_cast<QDateTimeEdit*>(Edit(3));
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->date(), QDate(2026, 12, 24));
    delegate->CurrentLink()->SetEditText("kein Datum");
    EXPECT_EQ(date->date(), QDate(2026, 12, 24));
    Key(date, Qt::Key_Escape);

    // Memo: doubled height, clipped to the tree, with a size grip.
    create = [](const QModelIndex&) { return std::make_unique<TMemoEditLink>(); };
    auto* memo = qobject_cast<QPlainTextEdit*>(Edit(0));
    ASSERT_NE(memo, nullptr);
    const QRect cell = tree->visualRect(model->index(0, 0));
    // The memo is twice the cell height, starts with its text selected and carries a size grip.
    EXPECT_EQ(memo->height(), cell.height() * 2);
    EXPECT_EQ(memo->textCursor().selectedText(), "Kanal 1");
    EXPECT_NE(memo->findChild<QSizeGrip*>(), nullptr);
    Key(memo, Qt::Key_Escape);

    // Spin.
    create = [](const QModelIndex&) { return std::make_unique<TSpinEditLink>(); };
    model->setData(model->index(3, 0), QString("41"), Qt::EditRole);
    model->setDataCalls = 1;
    auto* spin = qobject_cast<QSpinBox*>(Edit(3));
    ASSERT_NE(spin, nullptr);
    // Up raises 41 to 42, and Return writes it back as text.
    Key(spin, Qt::Key_Up);
    Key(spin, Qt::Key_Return);
    EXPECT_EQ(Cell(3), "42");
}

TEST_F(VTEditorsTest, RenamePopupFillsTheEditorOnlyDuringTheEdit)
{
    create = [](const QModelIndex&) { return std::make_unique<TDVBServiceEditLink>("Kanal 1", "ARD"); };
    auto* e = dynamic_cast<TButtonEdit*>(Edit(0));
    ASSERT_NE(e, nullptr);
    // The link creates its pop-up as soon as the edit starts.
    ASSERT_NE(popups.current, nullptr);
    QTest::mouseClick(e->Button(), Qt::LeftButton);
    EXPECT_TRUE(popups.shown);
    // The pop-up is placed 2 px right of the editor's top-left corner, in global coordinates.
    EXPECT_EQ(popups.shownAt, e->mapToGlobal(QPoint(2, 0)));
    EXPECT_EQ(popups.name, "Kanal 1");
    EXPECT_EQ(popups.provider, "ARD");
    // OK with an empty provider writes "Kanal 1;" into the editor only; Return then commits it to
    // the model.
    popups.current->Ok("Kanal 1", "");
    EXPECT_EQ(e->text(), "Kanal 1;");
    Key(e, Qt::Key_Return);
    EXPECT_EQ(Cell(0), "Kanal 1;");
    EXPECT_EQ(model->setDataCalls, 1);
    EXPECT_FALSE(popups.shown); // ending the edit closes the pop-up

    // OK after the edit ended changes no cell (and frees nothing twice).
    Fake* late = popups.current;
    ASSERT_NE(late, nullptr);
    late->Ok("Neu", "ZDF");
    EXPECT_EQ(Cell(0), "Kanal 1;");
    EXPECT_EQ(e->text(), "Kanal 1;");
    // Processing events lets the ended link go together with its pop-up, after which created and
    // destroyed match.
    QCoreApplication::processEvents();
    EXPECT_EQ(popups.destroyed, popups.created); // the link took its pop-up with it: no leak
    EXPECT_EQ(model->setDataCalls, 1);

    // Cancelling closes the pop-up too.
    e = dynamic_cast<TButtonEdit*>(Edit(0));
    QTest::mouseClick(e->Button(), Qt::LeftButton);
    EXPECT_TRUE(popups.shown);
    Key(e, Qt::Key_Escape);
    EXPECT_FALSE(popups.shown);
    QCoreApplication::processEvents();
    // Two pop-ups were made across both edits, and both are gone.
    EXPECT_EQ(popups.destroyed, 2);
}

TEST(VTEditorsRegistry, NamesAndDuplicates)
{
    // The name drops the leading T and the trailing EditLink.
    EXPECT_EQ(EditLinkName("TDVBServiceEditLink"), "DVBService");
    EXPECT_EQ(EditLinkName("TEditEditLink"), "Edit");
    EXPECT_EQ(EditLinkName("TBtnEditEditLink"), "BtnEdit");
    // The registered names come back in case-insensitive alphabetical order.
    EXPECT_EQ(RegisteredEditLinks(),
              (QStringList{"BtnEdit", "Check", "Combo", "Date", "DVBService", "Edit", "Memo", "Spin"}));
    // A name that is already registered is refused.
    EXPECT_FALSE(RegisterEditLink("Combo", [] { return std::make_unique<TEditEditLink>(false); }));
    // A link created by its registered name reports that name.
    auto link = CreateRegisteredEditLink("Memo");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->GetLinkName(), "Memo");
}
