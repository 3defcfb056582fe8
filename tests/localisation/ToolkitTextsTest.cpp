// Qt's own texts follow the program's language: the save dialog's question about an existing file, the
// file list's column headers and an edit field's context menu are German in the built-in German
// language, and Qt's English in a language Qt has no catalogue for; each switch of the language sets them.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTreeView>
#include <filesystem>
#include <memory>

#include "NAVO_Language.h"
#include "Stream.h"
#include "TestSupport.h"
#include "lcDialog.h"
#include "lcQtToolkitTexts.h"

namespace {

// What Qt's dialogs and menus show.
struct TToolkitTexts {
    QString Question, Yes, No;   // the save dialog's question about an existing file
    QStringList Columns;         // the file list's column headers
    QStringList EditMenu;        // an edit field's context menu, without separators and shortcuts
    bool Replaced = false;       // the save dialog returned the existing file
};

// Answers Qt's message box as the operator would: records it as it shows, then presses `answer`.
class TQuestionAnswer : public QObject {
public:
    TQuestionAnswer(TToolkitTexts& seen, QMessageBox::StandardButton answer) : m_seen(seen), m_answer(answer)
    {
        qApp->installEventFilter(this);
    }
    ~TQuestionAnswer() override { qApp->removeEventFilter(this); }
    int Shown = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        auto* box = qobject_cast<QMessageBox*>(o);
        if (!box || e->type() != QEvent::Show) return false;
        ++Shown;
        m_seen.Question = box->text();
        if (QAbstractButton* b = box->button(QMessageBox::Yes)) m_seen.Yes = b->text();
        if (QAbstractButton* b = box->button(QMessageBox::No)) m_seen.No = b->text();
        QAbstractButton* pressed = box->button(m_answer);
        QMetaObject::invokeMethod(box, [pressed] { if (pressed) pressed->click(); }, Qt::QueuedConnection);
        return false;
    }

private:
    TToolkitTexts& m_seen;
    QMessageBox::StandardButton m_answer;
};

QStringList MenuTexts(QMenu& menu)
{
    QStringList out;
    for (QAction* a : menu.actions())
        if (!a->isSeparator()) out << a->text().section('\t', 0, 0);
    return out;
}

class ToolkitTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString catalogues = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        ASSERT_TRUE(QFileInfo::exists(catalogues + "/qtbase_de.qm"))
            << "Qt's German catalogue (Debian qt6-translations-l10n, installed by scripts/setup) is missing";
        dir = qztest::MakeTempDir();
        existing = dir + "/Tabelle.nid";
        ASSERT_TRUE(WriteFileAtomic(existing, "x"));
        // German (the built-in block's language), a language Qt knows but has no catalogue for, and a
        // name that is no language.
        ASSERT_TRUE(WriteFileAtomic(dir + "/derozer.sil", "[Language names - for internal use only!]\r\n"
                                                          "Language_1=German\r\nLanguage_2=Swahili\r\n"
                                                          "Language_3=Language N3\r\n"));
        CreateLangDataModule(dir + "/derozer", dir + "/derozer.dat");
        ASSERT_EQ(LangDataModule()->LangDispatcher.NumOfLanguages(), 3);
        LinkToolkitLanguage(*LangDataModule());
    }
    void TearDown() override
    {
        FreeLangDataModule();
        SetToolkitLanguage(std::string()); // the other tests see Qt's English
        std::filesystem::remove_all(dir);
    }

    // Saves over the existing file through the program's save dialog (Qt's own dialog, opened for
    // real), answering Qt's question with `answer`; reads the file list's headers while it is open.
    TToolkitTexts Read(QMessageBox::StandardButton answer)
    {
        TToolkitTexts seen;
        TQuestionAnswer watch(seen, answer);
        TlcSaveDialog dlg;
        dlg.SetlcLang(LangDataModule()->Lang.get());
        dlg.InitialDir = QString::fromStdString(dir);
        dlg.Filter = "NIT Descriptoren (*.nid)|*.nid";
        dlg.OnShow = [&](QFileDialog& d) {
            if (auto* list = d.findChild<QTreeView*>("treeView"))
                for (int c = 0; c < list->model()->columnCount(); ++c)
                    seen.Columns << list->model()->headerData(c, Qt::Horizontal).toString();
            d.selectFile(QString::fromStdString(existing));
            // "Save": Qt asks about the existing file; a "No" leaves the dialog open, which then is closed.
            QMetaObject::invokeMethod(&d, [&d] {
                QMetaObject::invokeMethod(&d, "accept", Qt::DirectConnection); // a protected slot
                if (d.isVisible()) d.reject();
            }, Qt::QueuedConnection);
        };
        seen.Replaced = dlg.Execute();
        EXPECT_EQ(watch.Shown, 1);
        if (seen.Replaced) {
            EXPECT_EQ(dlg.FileName, QString::fromStdString(existing));
        }

        QLineEdit edit("Text");
        edit.selectAll();
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        seen.EditMenu = MenuTexts(*menu);
        return seen;
    }

    std::string dir, existing;
};

TEST(ToolkitLocale, LanguageNamesOfTheTranslationData)
{
    struct Case {
        const char* Name;
        QLocale::Language Language;
    };
    for (const Case& c : {Case{"German", QLocale::German}, Case{"deutsch", QLocale::German}, Case{"de_DE", QLocale::German},
                          Case{" English ", QLocale::English}, Case{"Fran\u00e7ais", QLocale::French},
                          Case{"Swahili", QLocale::Swahili}, Case{"Language N2", QLocale::C}, Case{"", QLocale::C}}) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(LcToolkitLocale(c.Name).language(), c.Language);
    }
}

TEST_F(ToolkitTexts, GermanAtStartEnglishWithoutCatalogueAndBackOnEachSwitch)
{
    const TToolkitTexts de = Read(QMessageBox::No);
    EXPECT_EQ(de.Question, "Die Datei Tabelle.nid existiert bereits.\nSoll sie \u00fcberschrieben werden?");
    EXPECT_EQ(de.Yes, "&Ja");
    EXPECT_EQ(de.No, "&Nein");
    EXPECT_FALSE(de.Replaced);
    EXPECT_EQ(de.Columns, (QStringList{"Name", "Gr\u00f6\u00dfe", "Typ", "\u00c4nderungsdatum"}));
    EXPECT_EQ(de.EditMenu, (QStringList{"&R\u00fcckg\u00e4ngig", "Wieder&herstellen", "&Ausschneiden", "&Kopieren",
                                        "Einf&\u00fcgen", "L\u00f6schen", "Alles ausw\u00e4hlen"}));

    const TToolkitTexts english{"Tabelle.nid already exists.\nDo you want to replace it?", "&Yes", "&No",
                                {"Name", "Size", "Type", "Date Modified"},
                                {"&Undo", "&Redo", "Cu&t", "&Copy", "&Paste", "Delete", "Select All"}};
    for (int language : {2, 3}) {
        SCOPED_TRACE(language);
        LangDataModule()->LangDispatcher.SetActiveLanguage(language);
        const TToolkitTexts en = Read(QMessageBox::Yes);
        EXPECT_TRUE(en.Replaced);
        EXPECT_EQ(en.Question, english.Question);
        EXPECT_EQ(en.Yes, english.Yes);
        EXPECT_EQ(en.No, english.No);
        EXPECT_EQ(en.Columns, english.Columns);
        EXPECT_EQ(en.EditMenu, english.EditMenu);
    }

    LangDataModule()->LangDispatcher.SetActiveLanguage(1);
    EXPECT_EQ(Read(QMessageBox::No).EditMenu, de.EditMenu);
}

} // namespace
