// The message boxes of every window that shows one carry the dialog words of the active language: the
// kind's word as the title and one word per button, German by default and a second language's after
// the switch. Checked on the boxes that each window's language component builds, and on boxes the main
// window raises on its own paths.
#include "MainWindowTestSupport.h"

#include "ChListFrm.h"
#include "CableNITData.h"
#include "CodePage.h"
#include "DeviceDialogs.h"
#include "ModuleTiles.h"
#include "NAVO_Language.h"
#include "QZ_Frame.h"
#include "Stream.h"
#include "lcConsts.h"
#include "lcQtMessageDialog.h"

#include <QPushButton>

using namespace mwtest;

namespace {

// The windows whose language component shows message boxes (every frame can show the ground's own).
const std::vector<std::string> kBoxWindows = {
    "TMainForm",   "TSettingsForm", "TScanNetForm",    "TIPChangeForm",          "TIPAssignForm",
    "TTSConvertForm", "TChListForm", "TQZPropFrame", "TTableEditFrame", "TDVBS2PropFrame",
    "TDVBS2Frame", "TLangDataModule",
};

// The words of a language: the four kinds' titles, then the eleven buttons in button order (UTF-8).
struct TWords {
    std::vector<std::string> Kinds, Buttons;
};

TWords GermanWords()
{
    TWords w;
    for (int i = 0; i < 4; ++i) w.Kinds.push_back(Cp1252ToUtf8(DlgGerman(i)));
    for (int i = 4; i < kBaseDlgCount; ++i) w.Buttons.push_back(Cp1252ToUtf8(DlgGerman(i)));
    return w;
}

TWords EnglishWords()
{
    TWords w;
    for (int i = 0; i < 4; ++i) w.Kinds.push_back(DlgWord(i));
    for (int i = 4; i < kBaseDlgCount; ++i) w.Buttons.push_back(DlgWord(i));
    return w;
}

// A translation file of two languages with German and English dialog words for each window class.
std::string TranslationFile(const std::set<std::string>& classes)
{
    std::string sil = "[Language names - for internal use only!]\r\nLanguage_1=German\r\nLanguage_2=English\r\n"
                      "[Dialogs]\r\n";
    for (const std::string& c : classes)
        for (int i = 0; i < kBaseDlgCount; ++i)
            sil += c + "." + DlgKey(i) + "=" + DlgGerman(i) + "~!@#" + DlgWord(i) + "~!@#\r\n";
    return sil;
}

// The real boxes of every kind with every button that each linked component builds, against the
// words; "" when all match, else one line per difference.
std::string BoxDifferences(TlcLangDispatcher& disp, const TWords& words)
{
    std::string out;
    TMsgDlgButtons all = 0;
    for (int b = 0; b < kMsgDlgBtnCount; ++b) all |= MsgBtn(static_cast<TMsgDlgBtn>(b));
    for (int i = 0; i < disp.Count(); ++i) {
        TlcCustomLang* lang = disp.Items(i);
        const std::string owner = lang->OwnerClassName();
        for (int kind = mtWarning; kind <= mtCustom; ++kind) {
            TlcQtMessageDialog box(lang->CreateMessageDialog("?", static_cast<TMsgDlgType>(kind), all));
            const std::string want = kind == mtCustom ? QApplication::applicationDisplayName().toStdString()
                                                      : words.Kinds[static_cast<size_t>(kind)];
            std::string shown = box.windowTitle().toStdString();
            bool same = !shown.empty() && shown == want;
            const QList<QPushButton*> buttons = box.findChildren<QPushButton*>();
            same = same && buttons.size() == kMsgDlgBtnCount;
            for (int b = 0; b < buttons.size(); ++b) {
                const std::string text = buttons[b]->text().toStdString();
                shown += " | " + text;
                same = same && b < kMsgDlgBtnCount && !text.empty() && text == words.Buttons[static_cast<size_t>(b)];
            }
            if (!same) out += owner + " kind " + std::to_string(kind) + ": " + shown + "\n";
        }
    }
    return out;
}

std::set<std::string> LinkedOwners(TlcLangDispatcher& disp)
{
    std::set<std::string> r;
    for (int i = 0; i < disp.Count(); ++i) r.insert(disp.Items(i)->OwnerClassName());
    return r;
}

struct BoxCaptions : MainFixture {
    void SetUp() override
    {
        MainFixture::SetUp();
        RegisterModuleTiles(views);
        RegisterQZFrame(views);
    }
    void TearDown() override
    {
        windows.clear();
        MainFixture::TearDown();
        FreeLangDataModule();
    }
    // The language module (with the translation file when asked), the main window on the demo device
    // with its tiles and pages, and every dialog that shows boxes.
    // The language module, the main window on the demo device with its tiles and pages, and every
    // dialog that shows boxes. The device's switch matrix routes nothing to the output: connecting
    // shows the routing's error.
    void OpenEveryWindow()
    {
        CreateLangDataModule(dir + "/derozer", dir + "/lang.dat");
        StartDemoDevice();
        modules.SetMatrix({});
        WriteSettings(true);
        MakeWindow();
        ASSERT_TRUE(form->Remux && form->Remux->Connected);
        windows.push_back(std::make_unique<TSettingsForm>());
        windows.push_back(std::make_unique<TScanNetForm>(nullptr, form->Remux.get()));
        windows.push_back(std::make_unique<TIPChangeForm>());
        windows.push_back(std::make_unique<TIPAssignForm>(nullptr, form->Remux.get()));
        windows.push_back(std::make_unique<TTSConvertForm>(nullptr, dir));
        windows.push_back(std::make_unique<TChListForm>(nullptr, lists));
        const std::set<std::string> linked = LinkedOwners(Dispatcher());
        for (const std::string& c : kBoxWindows) EXPECT_TRUE(linked.count(c)) << c << " is not linked";
    }
    TlcLangDispatcher& Dispatcher() { return LangDataModule()->LangDispatcher; }
    // Loads a damaged configuration: the main window's error box.
    TlcMessageDialogInfo LoadDamagedFile()
    {
        const std::string bad = dir + "/Data/bad.bvt";
        std::filesystem::create_directories(dir + "/Data");
        EXPECT_TRUE(WriteFileAtomic(bad, "damaged"));
        dialogs.clear();
        AnswerFileDialog(QString::fromStdString(bad));
        form->aLoadExecute();
        EXPECT_EQ(dialogs.size(), 1u);
        return dialogs.empty() ? TlcMessageDialogInfo{} : dialogs[0];
    }

    TChannelLists lists;
    std::vector<std::unique_ptr<QWidget>> windows;
};

std::vector<std::string> Captions(const TlcMessageDialogInfo& info)
{
    std::vector<std::string> r{info.Caption};
    for (const auto& b : info.Buttons) r.push_back(b.Caption);
    return r;
}

TEST_F(BoxCaptions, EveryWindowShowsTheGermanWordsWithoutATranslationFile)
{
    OpenEveryWindow();
    EXPECT_EQ(BoxDifferences(Dispatcher(), GermanWords()), "");
    // The main window's own boxes, before any file dialog has opened: the routing's error at
    // connecting (the module detection and the base page's read each draw the routing) ...
    ASSERT_FALSE(dialogs.empty());
    for (const auto& d : dialogs) {
        EXPECT_EQ(d.Message, "Fehler: QAM Eingang nicht, oder doppelt beschaltet!");
        EXPECT_EQ(Captions(d), (std::vector<std::string>{"Fehler", "OK"}));
    }
    // ... and the question at closing.
    dialogs.clear();
    answer = mbNo;
    EXPECT_TRUE(form->close());
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].Message, "Wollen Sie die aktuelle Konfiguration speichern?");
    EXPECT_EQ(Captions(dialogs[0]), (std::vector<std::string>{"Bestätigung", "&Ja", "&Nein"}));
}

// A translation file for every open window, loaded as the language module loads its file, and a window
// opened afterwards (which reads the file when it links).
TEST_F(BoxCaptions, AfterASwitchEveryWindowShowsTheLanguagesWordsAndBackAgain)
{
    OpenEveryWindow();
    const std::string file = dir + "/derozer.sil";
    std::set<std::string> classes = LinkedOwners(Dispatcher());
    classes.insert("TSysForm");
    ASSERT_TRUE(WriteFileAtomic(file, TranslationFile(classes)));
    Dispatcher().FileName = file;
    Dispatcher().LoadFromFile(file);
    windows.push_back(std::make_unique<TSysForm>());
    ASSERT_EQ(Dispatcher().NumOfLanguages(), 2);
    EXPECT_EQ(BoxDifferences(Dispatcher(), GermanWords()), "");
    Dispatcher().SetActiveLanguage(2);
    EXPECT_EQ(BoxDifferences(Dispatcher(), EnglishWords()), "");
    EXPECT_EQ(Captions(LoadDamagedFile()), (std::vector<std::string>{"Error", "Cancel"}));
    Dispatcher().SetActiveLanguage(1);
    EXPECT_EQ(BoxDifferences(Dispatcher(), GermanWords()), "");
    EXPECT_EQ(Captions(LoadDamagedFile()), (std::vector<std::string>{"Fehler", "Abbrechen"}));
}

} // namespace
