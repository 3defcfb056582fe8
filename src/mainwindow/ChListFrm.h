#pragma once
// The dialog "Kanal Listen": edits the NorDig version 2 channel lists of the output tables (ID, name,
// country) in place. It works directly on the list it is given; there is no copy and no cancel, and it
// closes only when every list is complete.
#include "CableNITData.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <memory>

class QPushButton;
class QToolButton;
class QTreeView;
class TChListModel;
class TQtLang;

class TChListForm : public QDialog {
public:
    // Columns of the grid.
    enum { ColId = 0, ColName = 1, ColCountry = 2 };

    TChListForm(QWidget* owner, TChannelLists& lists);
    ~TChListForm() override;

    // Rebuilds every row from Lists.
    void FillList();
    // Reads the message texts in the active language.
    void UpdateStrings();

    // The text a cell shows.
    QString vtChListsGetText(int row, int column) const;
    // The operator's text for a cell: checked and stored, or refused with a message (the list keeps
    // its value). The grid's editor calls it when an edit is committed.
    void vtChListsNewText(int row, int column, const QString& text);
    // The texts of the country editor: "%.3s - %s" per country row, in table order.
    static QStringList CountryTexts();

    void sbAddChListEntryClick();
    void sbDelChListEntryClick();
    // True when every list has an id, a name and a country; else the message and false.
    bool FormCloseQuery();

    TChannelLists& Lists;
    QTreeView* vtChLists = nullptr;
    QToolButton* sbAddChListEntry = nullptr;
    QToolButton* sbDelChListEntry = nullptr;
    QPushButton* btnClose = nullptr;

protected:
    // Every way of closing (the button, Escape, the close box) passes FormCloseQuery.
    void done(int result) override;

private:
    void UpdateDelButton();

    std::unique_ptr<TQtLang> m_lang;
    TChListModel* m_model = nullptr;
    QString m_strsNoDelEntrySelected, m_strsInvalidID, m_strsInvalidCountryCode, m_strsInvalidEntry, m_strsNotInCodePage;
};

// Makes this dialog the one "Listen" of the output-table generator opens (start-up).
void InstallChannelListDialog();
