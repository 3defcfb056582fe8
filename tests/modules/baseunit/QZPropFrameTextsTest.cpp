// The base-unit page's own texts follow the language: the streaming button's caption and the messages
// of the page and its remap tree, back to the built-in German texts when the language has none.
#include "NAVO_Language.h"
#include "QZ_PropFrame.h"
#include "QZ_RemapTree.h"
#include "Remux.h"
#include "Stream.h"
#include "TestSupport.h"

#include <QPushButton>
#include <filesystem>
#include <gtest/gtest.h>

TEST(QZPropTextsLang, PageTextsFollowTheLanguageAndFallBackToGerman)
{
    const std::string dir = qztest::MakeTempDir();
    const std::string exe = dir + "/derozer";
    ASSERT_TRUE(WriteFileAtomic(exe + ".sil",
                                "[Language names - for internal use only!]\r\nLanguage_1=German\r\nLanguage_2=English\r\n"
                                "[Strings]\r\n"
                                "TQZPropFrame.strsStreamingOn=IP-TV Streaming~!@#Start IP-TV~!@#\r\n"
                                "TQZPropFrame.strsPIDErr=~!@#PID errors!~!@#\r\n"
                                "TQZPropFrame.strsInvalidPID=~!@#Invalid PID!~!@#\r\n"));
    CreateLangDataModule(exe, dir + "/lang.dat");
    {
        TQZRemux remux(dir + "/derozer.dat");
        TQZPropFrame page(&remux, "QZ-2", false);
        ASSERT_EQ(LangDataModule()->LangDispatcher.NumOfLanguages(), 2);
        EXPECT_EQ(page.btnStreaming->text(), "IP-TV Streaming");
        EXPECT_EQ(QZPropTexts::strsPIDErr, "Fehler in den PIDs! Programmierung der Filter nicht möglich!");
        LangDataModule()->LangDispatcher.SetActiveLanguage(2);
        EXPECT_EQ(page.btnStreaming->text(), "Start IP-TV");
        EXPECT_EQ(QZPropTexts::strsPIDErr, "PID errors!");
        EXPECT_EQ(RemapTreeTexts::strsInvalidPID, "Invalid PID!");
        EXPECT_EQ(QZPropTexts::strsErrCPLD78, "Widerspruch: CPLD_7 steht auf ASI-Loop und CPLD_8 auf QAM!"); // none: German
        LangDataModule()->LangDispatcher.SetActiveLanguage(1);
        EXPECT_EQ(page.btnStreaming->text(), "IP-TV Streaming");
        EXPECT_EQ(QZPropTexts::strsPIDErr, "Fehler in den PIDs! Programmierung der Filter nicht möglich!");
        EXPECT_EQ(RemapTreeTexts::strsInvalidPID, "Eingegebene PID ist ungültig!");
    }
    FreeLangDataModule();
    std::filesystem::remove_all(dir);
}
