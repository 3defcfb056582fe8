/*
 * A dialog that edits the channel lists in place through a Qt table model. TChListModel holds only
 * a row count. It asks the form for each cell's text and passes each committed edit to
 * vtChListsNewText, which stores it or shows a message. TChListDelegate supplies a line edit, or
 * an editable country combo for the country column. Add and delete change Lists first and then
 * tell the model, so rows stay in step. Closing passes through done, which requires FormCloseQuery
 * to succeed.
 */
#include "ChListFrm.h"

#include "CodePage.h"
#include "DVB_Utils.h"
#include "DelphiFormat.h"
#include "ISO_3166_1.h"
#include "TableEditFrame.h"
#include "lcQtLang.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Message keys and their German texts.
struct TMessageText {
    const char* Key;
    const char* German;
};
// The rows seeded into the language component, in German. Other languages replace them by key.
constexpr TMessageText kMessages[] = {
    {"strsNoDelEntrySelected", "Kein Eintrag zum Löschen markiert!"},
    {"strsInvalidID", "Eingegebene Listen-ID ist ungültig (0..255)!"},
    {"strsInvalidCountryCode", "Eingegebener Länder-Code ist ungültig!"},
    {"strsInvalidEntry", "Eingegebene Listen-Einträge sind ungültig!"},
    {"strsNotInCodePage", "Zeichen außerhalb des Zeichensatzes Windows-1252 können nicht übernommen werden: %s"},
};

// Three-letter code, " - ", then the name. CountryTexts and the country cell both use this form.
QString CountryText(const TISO3166_1Entry& e)
{
    return QString::fromLatin1(e.Alpha3, 3) + " - " + QString::fromUtf8(e.Name);
}

// Stands in for the grid's cell editors: a line edit for ID and name, an editable list of the
// countries for the country code. What a committed text means is decided by the form's handler.
class TChListDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        // Only the country column gets the combo; ID and name use a plain line edit.
        if (index.column() == TChListForm::ColCountry) {
            auto* combo = new QComboBox(parent);
            combo->setEditable(true);
            // A typed text that isn't in the list is not added to the combo. It still reaches
            // setModelData as currentText, where the form judges it.
            combo->setInsertPolicy(QComboBox::NoInsert);
            combo->addItems(TChListForm::CountryTexts());
            return combo;
        }
        return new QLineEdit(parent);
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        const QString text = index.data(Qt::EditRole).toString();
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            // findText gives -1 for a cell that shows a raw code outside the table, which clears
            // the selection. setEditText then keeps the cell's exact text in the edit field.
            combo->setCurrentIndex(combo->findText(text));
            combo->setEditText(text);
        } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
            edit->setText(text);
        }
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        // An editable combo's currentText is its edit text, so a typed code passes through as
        // typed.
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            model->setData(index, combo->currentText());
        else if (auto* edit = qobject_cast<QLineEdit*>(editor))
            model->setData(index, edit->text());
    }
};

} // namespace

// The grid's rows are the form's lists; texts and edits go through the form's handlers.
class TChListModel : public QAbstractTableModel {
public:
    explicit TChListModel(TChListForm& form) : m_form(form) {}

    int rowCount(const QModelIndex& parent) const override
    {
        // A flat table: only the invisible root has rows.
        return parent.isValid() ? 0 : m_rows;
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid()) return {};
        // Both roles return the same text, so an editor starts with what the cell shows.
        if (role == Qt::DisplayRole || role == Qt::EditRole) return m_form.vtChListsGetText(index.row(), index.column());
        if (role == Qt::TextAlignmentRole && index.column() == TChListForm::ColId)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        // Returns true even when the form refused the text. dataChanged makes the view re-read the
        // cell, which then shows the list's unchanged value.
        if (!index.isValid() || role != Qt::EditRole) return false;
        m_form.vtChListsNewText(index.row(), index.column(), value.toString());
        emit dataChanged(index, index);
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        // Every valid cell is editable, in all three columns.
        return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal) return {};
        if (role == Qt::DisplayRole) {
            // The header texts are fixed and do not pass through the language component.
            static const char* const names[] = {"ID", "Name", "Länder-Code"};
            return section >= 0 && section < 3 ? QString::fromUtf8(names[section]) : QString();
        }
        if (role == Qt::TextAlignmentRole && section == TChListForm::ColId)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }

    void Reset(int rows)
    {
        // A reset makes the view drop its current index and selection and re-read every row.
        beginResetModel();
        m_rows = rows;
        endResetModel();
    }
    void Append()
    {
        // Callers append to Lists first, so data() already finds the new last row when the view
        // asks for it.
        beginInsertRows({}, m_rows, m_rows);
        ++m_rows;
        endInsertRows();
    }
    void Remove(int row)
    {
        // The row must be in range; sbDelChListEntryClick checks this and erases from Lists before
        // calling.
        beginRemoveRows({}, row, row);
        --m_rows;
        endRemoveRows();
    }

private:
    TChListForm& m_form;
    int m_rows = 0;  // rows shown; follows the lists through the form's handlers
};

// Lists is held by reference for the dialog's whole life, so the caller's object must outlive it.
TChListForm::TChListForm(QWidget* owner, TChannelLists& lists) : QDialog(owner), Lists(lists)
{
    setObjectName("ChListForm");
    setWindowTitle("Kanal Listen");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    vtChLists = new QTreeView(this);
    vtChLists->setObjectName("vtChLists");
    vtChLists->setRootIsDecorated(false);
    vtChLists->setItemsExpandable(false);
    vtChLists->setUniformRowHeights(true);
    // Editing starts on double click, the edit key, or a click on the already selected cell.
    vtChLists->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                               QAbstractItemView::SelectedClicked);
    m_model = new TChListModel(*this);
    // Parented to the form as well. The destructor deletes the model earlier, and QObject drops a
    // deleted child from its parent's list.
    m_model->setParent(this);
    vtChLists->setModel(m_model);
    vtChLists->setItemDelegate(new TChListDelegate(vtChLists));
    // Fixed column widths; the last column does not stretch to fill the view.
    vtChLists->header()->setStretchLastSection(false);
    vtChLists->setColumnWidth(ColId, 50);
    vtChLists->setColumnWidth(ColName, 175);
    vtChLists->setColumnWidth(ColCountry, 150);

    sbAddChListEntry = new QToolButton(this);
    sbAddChListEntry->setObjectName("sbAddChListEntry");
    sbAddChListEntry->setText("+");
    sbDelChListEntry = new QToolButton(this);
    sbDelChListEntry->setObjectName("sbDelChListEntry");
    sbDelChListEntry->setText("-");
    // Off until a row becomes current (see UpdateDelButton).
    sbDelChListEntry->setEnabled(false);
    btnClose = new QPushButton("Schliessen", this);
    btnClose->setObjectName("btnClose");
    btnClose->setDefault(true);
    // The grid starts without a focused row (focusing it would make its first row current).
    btnClose->setFocus();

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(sbAddChListEntry);
    buttons->addWidget(sbDelChListEntry);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(vtChLists, 1);
    layout->addLayout(buttons);
    // 403 pixels wide: the three column widths plus 28.
    resize(50 + 175 + 150 + 2 * 12 + 4, 260);

    connect(sbAddChListEntry, &QToolButton::clicked, this, [this] { sbAddChListEntryClick(); });
    connect(sbDelChListEntry, &QToolButton::clicked, this, [this] { sbDelChListEntryClick(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(vtChLists->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { UpdateDelButton(); });

    // Language component with the German message texts; linked to the shared dispatcher.
    m_lang = std::make_unique<TQtLang>(this, "TChListForm");
    // Each language row is key, delimiter, text, delimiter. The German text is converted to
    // Windows-1252 before it is stored.
    const char d = m_lang->Lang().LangDelim();
    for (const auto& m : kMessages)
        m_lang->Lang().Strings.push_back(std::string(m.Key) + d + Utf8ToCp1252(m.German) + d);
    // The tables are rebuilt after the rows are added, so Text() can find the new keys.
    m_lang->Lang().RebuildStringTables();
    m_lang->Lang().OnChangeLanguage = [this](TlcCustomLang*) { UpdateStrings(); };
    // Linked only after the rows and the callback are in place, so any switch from now on
    // refreshes this form's texts.
    m_lang->Link();

    UpdateStrings();
    // Only the row count is set here; cell texts are read on demand.
    FillList();
}

TChListForm::~TChListForm()
{
    // The grid and its model call into this form: they go before the rest of it does.
    delete vtChLists;
    // The view is gone before the model is freed, so it never refers to a freed model.
    delete m_model;
}

void TChListForm::UpdateStrings()
{
    // Each text is copied once per language; the handlers use these copies.
    m_strsNoDelEntrySelected = m_lang->Text("strsNoDelEntrySelected");
    m_strsInvalidID = m_lang->Text("strsInvalidID");
    m_strsInvalidCountryCode = m_lang->Text("strsInvalidCountryCode");
    m_strsInvalidEntry = m_lang->Text("strsInvalidEntry");
    m_strsNotInCodePage = m_lang->Text("strsNotInCodePage");
}

void TChListForm::FillList() { m_model->Reset(static_cast<int>(Lists.size())); }

QStringList TChListForm::CountryTexts()
{
    QStringList texts;
    texts.reserve(ISO3166_1Count);
    for (const auto& e : ISO3166_1Table) texts << CountryText(e);
    return texts;
}

QString TChListForm::vtChListsGetText(int row, int column) const
{
    // A row outside Lists shows an empty cell instead of indexing past the end.
    if (row < 0 || static_cast<size_t>(row) >= Lists.size()) return {};
    const TChListData& l = *Lists[static_cast<size_t>(row)];
    switch (column) {
    case ColId:
        // -1 marks an unset ID and is shown as an empty cell.
        return l.ListId == -1 ? QString() : QString::number(l.ListId);
    case ColName:
        return QString::fromStdString(l.Name);
    case ColCountry: {
        TISO3166_1Entry e{};
        if (FindISO3166Entry(l.CountryCode, e)) return CountryText(e);
        // A code that isn't in the table is shown as CountryCodeToText renders it.
        return QString::fromStdString(CountryCodeToText(static_cast<uint32_t>(l.CountryCode)));
    }
    default:
        return {};
    }
}

void TChListForm::vtChListsNewText(int row, int column, const QString& text)
{
    // An edit for a row that no longer exists is dropped.
    if (row < 0 || static_cast<size_t>(row) >= Lists.size()) return;
    TChListData& l = *Lists[static_cast<size_t>(row)];
    switch (column) {
    case ColId: {
        bool ok = false;
        int value = text.trimmed().toInt(&ok);
        // Empty or non-numeric text fails toInt and becomes -1, the unset ID. So clearing the cell
        // clears the ID, while " 7 " gives 7.
        if (!ok) value = -1;
        // For example, -5 or a number above MaxListId shows the message and keeps the old ID.
        if (value < -1 || value > TChListData::MaxListId) {
            m_lang->ShowTextMessage(m_strsInvalidID);
            return;
        }
        // An id another list (or this one) has already is ignored without a message.
        for (const auto& other : Lists)
            if (other->ListId == value) return;
        l.ListId = value;
        break;
    }
    case ColName: {
        // The name goes into the NIT in the 8-bit code page: a character it lacks is refused.
        const QString name = text.left(static_cast<int>(TChListData::MaxNameBytes));
        // CharsOutsideCp1252 returns the characters that have no Windows-1252 form. Any such
        // characters go into the message at its %s.
        if (const std::string outside = CharsOutsideCp1252(name.toStdString()); !outside.empty()) {
            m_lang->ShowTextMessage(QString::fromStdString(DFormat(m_strsNotInCodePage.toStdString(), outside)));
            return;
        }
        // Stored as UTF-8.
        l.Name = name.toStdString();
        break;
    }
    case ColCountry: {
        // The code as typed (lower-case letters stay lower-case); the lookup ignores the letter case.
        const int32_t code = ISO3166CodeToInt(Utf8ToCp1252(text.left(3).toStdString()).substr(0, 3));
        TISO3166_1Entry e{};
        // Only a code found in the table is accepted.
        if (!FindISO3166Entry(code, e)) {
            m_lang->ShowTextMessage(m_strsInvalidCountryCode);
            return;
        }
        l.CountryCode = code;
        break;
    }
    default:
        break;
    }
}

void TChListForm::sbAddChListEntryClick()
{
    // Appended at the end, so the model's new row index equals the old count.
    Lists.push_back(std::make_unique<TChListData>());
    m_model->Append();
    // Repaints at once, not at the next event loop pass.
    vtChLists->viewport()->repaint();
}

void TChListForm::sbDelChListEntryClick()
{
    const QModelIndex current = vtChLists->currentIndex();
    // With no current row, or a current row past the end, the error message shows with a Cancel
    // button and nothing is removed.
    if (!current.isValid() || static_cast<size_t>(current.row()) >= Lists.size()) {
        m_lang->ShowMessageDialog(m_strsNoDelEntrySelected, mtError, MsgBtn(mbCancel));
        return;
    }
    const int row = current.row();
    // Lists is erased before the model removes its row, so data() never reads a row that is gone.
    Lists.erase(Lists.begin() + row);
    m_model->Remove(row);
    // The button stays on only if the view still has a current row after the removal.
    sbDelChListEntry->setEnabled(vtChLists->currentIndex().isValid());
}

// Runs on each current-row change. The button is on whenever any list exists, even if the new
// current index is invalid.
void TChListForm::UpdateDelButton() { sbDelChListEntry->setEnabled(!Lists.empty()); }

bool TChListForm::FormCloseQuery()
{
    for (const auto& l : Lists) {
        // The first list with an unset ID, an empty name or a zero country code stops the close
        // and shows the message.
        if (l->ListId == -1 || l->Name.empty() || l->CountryCode == 0) {
            m_lang->ShowTextMessage(m_strsInvalidEntry);
            return false;
        }
    }
    return true;
}

void TChListForm::done(int result)
{
    // A refused close leaves the dialog open, and exec() keeps running.
    if (!FormCloseQuery()) return;
    QDialog::done(result);
}

void InstallChannelListDialog()
{
    SetChannelListDialog([](QWidget* owner, TChannelLists& lists) {
        // Built on the stack and run modally. Edits already sit in lists, so the result is not
        // needed.
        TChListForm form(owner, lists);
        form.exec();
    });
}
