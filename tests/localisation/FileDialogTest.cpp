// The translated file dialogs: Qt's own dialog, opened for real and closed from its show, shows the
// linked component's words in its active language; the answer hook stands in for it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "FakeOwner.h"
#include "Stream.h"
#include "TestSupport.h"
#include "lcDialog.h"
#include "lcTextFile.h"

namespace {

struct TShown {
    QString LookIn, FileName, FileType, Accept, Reject;
    bool Opened = false;
    bool operator==(const TShown& o) const
    {
        return LookIn == o.LookIn && FileName == o.FileName && FileType == o.FileType && Accept == o.Accept &&
               Reject == o.Reject;
    }
};

std::ostream& operator<<(std::ostream& os, const TShown& s)
{
    return os << s.LookIn.toStdString() << " | " << s.FileName.toStdString() << " | " << s.FileType.toStdString()
              << " | " << s.Accept.toStdString() << " | " << s.Reject.toStdString();
}

TShown Read(QFileDialog& d)
{
    return {d.labelText(QFileDialog::LookIn), d.labelText(QFileDialog::FileName), d.labelText(QFileDialog::FileType),
            d.labelText(QFileDialog::Accept), d.labelText(QFileDialog::Reject), true};
}

// Opens the dialog for real: its labels are read as it shows, and it is closed once its loop runs.
TShown OpenAndRead(TlcFileDialog& dlg)
{
    TShown shown;
    dlg.OnShow = [&](QFileDialog& d) {
        shown = Read(d);
        QTimer::singleShot(0, &d, &QDialog::reject);
    };
    EXPECT_FALSE(dlg.Execute());
    dlg.OnShow = nullptr;
    return shown;
}

// Qt's own labels of its dialog.
TShown QtLabels(bool save)
{
    QFileDialog d;
    d.setOption(QFileDialog::DontUseNativeDialog, true);
    d.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    return Read(d);
}

class FileDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = qztest::MakeTempDir();
        // Two languages; "Cancel" has no text in either; "Files of type:" is not in the file (linking
        // the dialog adds the file-dialog rows with their German words).
        const std::string sil =
            "[Language names - for internal use only!]\r\nLanguage_1=German\r\nLanguage_2=English\r\n"
            "[Dialogs]\r\n"
            "TMainForm.Look in:=S&uchen in:~!@#Look &in:~!@#\r\n"
            "TMainForm.File name:=Datei&name:~!@#File &name:~!@#\r\n"
            "TMainForm.Open=\xD6&" "ffnen~!@#&Open~!@#\r\n"
            "TMainForm.Cancel=~!@#~!@#\r\n"
            "TMainForm.Save in:=Speichern &unter:~!@#Save &in:~!@#\r\n"
            "TMainForm.Save as type:=Speichern als:~!@#Save as &type:~!@#\r\n"
            "TMainForm.Save=&Speichern~!@#&Save~!@#\r\n";
        ASSERT_TRUE(WriteFileAtomic(dir + "/t.sil", sil));
        lang = std::make_unique<TlcLang>(&owner);
        lang->Loaded();
        lcTextFile::LoadAllFromFile(*lang, dir + "/t.sil", true);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string dir;
    fake::TOwner owner{"TMainForm", "MainForm"};
    std::unique_ptr<TlcLang> lang;
};

TEST_F(FileDialogs, OpenDialogShowsTheActiveLanguagesWords)
{
    const TShown qt = QtLabels(false);
    TlcOpenDialog dlg;
    dlg.InitialDir = QString::fromStdString(dir);
    EXPECT_FALSE(lang->NeedAllDlgs());
    dlg.SetlcLang(lang.get());
    EXPECT_TRUE(lang->NeedAllDlgs());
    const TShown de = OpenAndRead(dlg);
    ASSERT_TRUE(de.Opened);
    EXPECT_EQ(de, (TShown{"S&uchen in:", "Datei&name:", "Datei&typ:", "\u00d6&ffnen", qt.Reject}));
    lang->SetActiveLanguage(2);
    // No English "Files of type:": the first column's word.
    EXPECT_EQ(OpenAndRead(dlg), (TShown{"Look &in:", "File &name:", "Datei&typ:", "&Open", qt.Reject}));
    // A row missing altogether keeps Qt's label too.
    auto& rows = lang->DlgsCaptions;
    rows.erase(std::remove_if(rows.begin(), rows.end(), [](const std::string& r) { return r.rfind("File name:\x01", 0) == 0; }),
               rows.end());
    EXPECT_EQ(OpenAndRead(dlg).FileName, qt.FileName);
}

TEST_F(FileDialogs, SaveDialogUsesItsOwnWords)
{
    const TShown qt = QtLabels(true);
    TlcSaveDialog dlg;
    dlg.InitialDir = QString::fromStdString(dir);
    dlg.SetlcLang(lang.get());
    EXPECT_EQ(OpenAndRead(dlg), (TShown{"Speichern &unter:", "Datei&name:", "Speichern als:", "&Speichern", qt.Reject}));
}

TEST_F(FileDialogs, WithoutOrAfterTheComponentQtsLabels)
{
    const TShown qt = QtLabels(false);
    TlcOpenDialog none;
    none.InitialDir = QString::fromStdString(dir);
    EXPECT_EQ(OpenAndRead(none), qt);
    TlcOpenDialog dlg;
    dlg.InitialDir = QString::fromStdString(dir);
    dlg.SetlcLang(lang.get());
    lang.reset(); // freed before the dialog opens
    EXPECT_EQ(dlg.lcLang(), nullptr);
    EXPECT_EQ(OpenAndRead(dlg), qt);
}

TEST_F(FileDialogs, OpensInItsFolderWithTheProposedNameOrTheHookAnswersInstead)
{
    TlcSaveDialog dlg;
    dlg.InitialDir = QString::fromStdString(dir);
    dlg.FileName = "127.0.0.2.bvt";
    dlg.Title = "Konfiguration speichern unter";
    QStringList proposed;
    dlg.OnShow = [&](QFileDialog& d) {
        proposed = d.selectedFiles();
        QTimer::singleShot(0, &d, &QDialog::reject);
    };
    EXPECT_FALSE(dlg.Execute());
    EXPECT_EQ(proposed, QStringList{QString::fromStdString(dir + "/127.0.0.2.bvt")});

    // With the hook nothing shows: it sees the prepared dialog, its answer is the dialog's.
    struct TReset {
        ~TReset() { SetFileDialogHook(nullptr); }
    } reset;
    dlg.OnShow = [](QFileDialog&) { ADD_FAILURE() << "the dialog showed"; };
    QString answer = QString::fromStdString(dir + "/other.bvt");
    std::vector<std::pair<QString, bool>> asked;
    SetFileDialogHook([&](const TlcFileDialog& d) {
        asked.emplace_back(d.Title + "|" + d.InitialDir + "|" + d.FileName, d.IsSaveDialog());
        return answer;
    });
    EXPECT_TRUE(dlg.Execute());
    EXPECT_EQ(dlg.FileName, answer);
    answer.clear(); // Cancel keeps the name
    EXPECT_FALSE(dlg.Execute());
    EXPECT_EQ(dlg.FileName, QString::fromStdString(dir + "/other.bvt"));
    TlcOpenDialog open;
    EXPECT_FALSE(open.Execute());
    const QString folder = QString::fromStdString(dir);
    const QString prepared = "Konfiguration speichern unter|" + folder + "|";
    EXPECT_EQ(asked, (std::vector<std::pair<QString, bool>>{
                         {prepared + "127.0.0.2.bvt", true}, {prepared + folder + "/other.bvt", true}, {"||", false}}));
}

// Every word's access key works as one: Alt with the marked letter moves to the label's field; no label
// shows a "&" as it is (Qt's dialog gives only its file-name label a field of its own).
TEST_F(FileDialogs, TheWordsAccessKeysMoveToTheirFields)
{
    for (bool save : {false, true}) {
        SCOPED_TRACE(save ? "save" : "open");
        std::unique_ptr<TlcFileDialog> dlg;
        if (save) dlg = std::make_unique<TlcSaveDialog>();
        else dlg = std::make_unique<TlcOpenDialog>();
        dlg->InitialDir = QString::fromStdString(dir);
        dlg->SetlcLang(lang.get());
        std::vector<std::string> keys;
        dlg->OnShow = [&](QFileDialog& d) {
            QTimer::singleShot(0, &d, [&] {
                QApplication::setActiveWindow(&d);
                for (QLabel* l : d.findChildren<QLabel*>()) {
                    const QString text = l->text();
                    const qsizetype amp = text.indexOf('&');
                    if (amp < 0) continue;
                    keys.push_back(text.toStdString());
                    EXPECT_NE(l->buddy(), nullptr) << text.toStdString() << " shows its \"&\"";
                    if (!l->buddy()) continue;
                    const QChar key = text.at(amp + 1).toUpper();
                    QTest::keyClick(&d, static_cast<Qt::Key>(key.unicode()), Qt::AltModifier);
                    EXPECT_EQ(QApplication::focusWidget(), l->buddy()) << text.toStdString();
                }
                d.reject();
            });
        };
        EXPECT_FALSE(dlg->Execute());
        if (save) EXPECT_EQ(keys, (std::vector<std::string>{"Speichern &unter:", "Datei&name:"}));
        else EXPECT_EQ(keys, (std::vector<std::string>{"S&uchen in:", "Datei&name:", "Datei&typ:"}));
    }
}

TEST(FileDialogFilter, PipeTextBecomesNameFilters)
{
    struct {
        QString filter;
        QStringList expected;
    } cases[] = {
        {"Tidemark Remux Konfiguration (*.bvt)|*.bvt|Alle Dateien (*.*)|*.*",
         {"Tidemark Remux Konfiguration (*.bvt)", "Alle Dateien (*.*)"}},
        {"TS-Dateien|*.ts;*.mpg", {"TS-Dateien (*.ts *.mpg)"}},
        {"", {}},
        {"Nur Text", {"Nur Text"}},
    };
    for (const auto& c : cases) EXPECT_EQ(TlcFileDialog::NameFilters(c.filter), c.expected) << c.filter.toStdString();
}

} // namespace
