// The base-unit page's own texts follow the language: the streaming button's caption and the messages
// of the page and its remap tree, back to the built-in German texts when the language has none; the
// module pages' labels that show data keep it.
#include "InModPropBaseFrame.h"
#include "NAVO_Language.h"
#include "QZ_PropFrame.h"
#include "QZ_RemapTree.h"
#include "Remux.h"
#include "Stream.h"
#include "TestSupport.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <filesystem>
#include <functional>
#include <tuple>
#include <gtest/gtest.h>

// The test writes a two-language translation file beside a made-up executable path, builds the
// language module from it, and then switches languages on a page that already exists. The checks
// read the button and the static message texts after each switch, so they show that these texts
// change in place without the page being rebuilt.
TEST(QZPropTextsLang, PageTextsFollowTheLanguageAndFallBackToGerman)
{
    const std::string dir = qztest::MakeTempDir();
    const std::string exe = dir + "/derozer";
    // Each row holds one text per language, split by "~!@#", German first and English second. The
    // German part of both message rows is empty, and the German checks below show that the
    // built-in German text then stays in force.
    ASSERT_TRUE(WriteFileAtomic(exe + ".sil",
                                "[Language names - for internal use only!]\r\nLanguage_1=German\r\nLanguage_2=English\r\n"
                                "[Strings]\r\n"
                                "TQZPropFrame.strsStreamingOn=IP-TV Streaming~!@#Start IP-TV~!@#\r\n"
                                "TQZPropFrame.strsPIDErr=~!@#PID errors!~!@#\r\n"
                                "TQZPropFrame.strsInvalidPID=~!@#Invalid PID!~!@#\r\n"));
    // The module is created before the remux and the page, so the page is built while the
    // translations are present.
    CreateLangDataModule(exe, dir + "/lang.dat");
    {
        TQZRemux remux(dir + "/derozer.dat");
        TQZPropFrame page(&remux, "QZ-2", false);
        // Both language names are read from the file. German, language 1, is active at the start,
        // so the first checks see German texts.
        ASSERT_EQ(LangDataModule()->LangDispatcher.NumOfLanguages(), 2);
        EXPECT_EQ(page.btnStreaming->text(), "IP-TV Streaming");
        EXPECT_EQ(QZPropTexts::strsPIDErr, "Fehler in den PIDs! Programmierung der Filter nicht möglich!");
        // The page is not rebuilt: the button caption and the static message texts follow the
        // switch at once.
        LangDataModule()->LangDispatcher.SetActiveLanguage(2);
        EXPECT_EQ(page.btnStreaming->text(), "Start IP-TV");
        EXPECT_EQ(QZPropTexts::strsPIDErr, "PID errors!");
        EXPECT_EQ(RemapTreeTexts::strsInvalidPID, "Invalid PID!");
        EXPECT_EQ(QZPropTexts::strsErrCPLD78, "Widerspruch: CPLD_7 steht auf ASI-Loop und CPLD_8 auf QAM!"); // none: German
        // Switching back restores the file's German caption and also the built-in texts of the
        // rows whose German part is empty.
        LangDataModule()->LangDispatcher.SetActiveLanguage(1);
        EXPECT_EQ(page.btnStreaming->text(), "IP-TV Streaming");
        EXPECT_EQ(QZPropTexts::strsPIDErr, "Fehler in den PIDs! Programmierung der Filter nicht möglich!");
        EXPECT_EQ(RemapTreeTexts::strsInvalidPID, "Eingegebene PID ist ungültig!");
    }
    // This runs only after the inner block has closed, so the page and the remux are already
    // destroyed when the module is freed.
    FreeLangDataModule();
    std::filesystem::remove_all(dir);
}

// Labels that show data (versions, serial number, the remapper's counters, the sample's figures, the
// measurement's state) keep what they show through a language switch and back, although the
// translation file has rows for them; the captions beside them switch.
TEST(QZPropTextsLang, DataLabelsKeepTheirValuesThroughASwitch)
{
    // Same setup as above, with pages of two classes on one remux so that rows of both sections
    // are covered.
    const std::string dir = qztest::MakeTempDir();
    const std::string exe = dir + "/derozer";
    // Both language parts of the data-label rows are placeholders, so applying any of them on a
    // switch would fail a value check below. Only labTSOverflow, gbTS1's neighbour caption and
    // labBitrateCaption are real captions that should switch.
    ASSERT_TRUE(WriteFileAtomic(exe + ".sil",
                                "[Language names - for internal use only!]\r\nLanguage_1=German\r\nLanguage_2=English\r\n"
                                "[Captions]\r\n"
                                "TQZPropFrame.labSWVer=0.0000~!@#0.0000~!@#\r\n"
                                "TQZPropFrame.labSerNr=-~!@#none~!@#\r\n"
                                "TQZPropFrame.labRemapped1=0 von 128~!@#0 of 128~!@#\r\n"
                                "TQZPropFrame.gbTS1=TS 1~!@#Stream 1~!@#\r\n"
                                "TQZPropFrame.labTSOverflow=Overflow~!@#Overrun~!@#\r\n"
                                "TGenericInputPropFrame.labHWVer=0.0000~!@#0.0000~!@#\r\n"
                                "TGenericInputPropFrame.labBitrate=- MBit/s~!@#- Mbit/s~!@#\r\n"
                                "TGenericInputPropFrame.sbPlay=PLAY~!@#Start~!@#\r\n"
                                "TGenericInputPropFrame.labBitrateCaption=Datenrate:~!@#Data rate:~!@#\r\n"));
    CreateLangDataModule(exe, dir + "/lang.dat");
    {
        TQZRemux remux(dir + "/derozer.dat");
        TQZPropFrame qz(&remux, "QZ-2", false);
        // An input page supplies the hardware-version, bitrate and play-button rows of the
        // TGenericInputPropFrame section.
        TGenericInputPropFrame in(&remux, "DVB-S2", mkInput, 0, 1, false, false);
        // The button is looked up by the object name its row uses. The ASSERT stops the test
        // before the lambdas below could dereference a null pointer.
        auto* sbPlay = in.findChild<QAbstractButton*>("sbPlay");
        ASSERT_NE(sbPlay, nullptr);
        // These values stand for what a running device shows, and none of them equals a text of
        // the file in either language.
        qz.labSWVer->setText("V2.31");
        qz.labSerNr->setText("00004711");
        qz.labRemapped[0]->setText("5 von 128");
        qz.gbTS[0]->setTitle("TS 1 (DVB-S2 Slot 1, Ch 1)");
        in.labHWVer->setText("HW 2.00");
        in.labBitrate->setText("12,34 MBit/s");
        sbPlay->setText("STOP");
        // Each expected text is paired with a getter that reads the widget again after every
        // switch, rather than a copy of the text taken now.
        const std::vector<std::pair<QString, std::function<QString()>>> data = {
            {"V2.31", [&] { return qz.labSWVer->text(); }},
            {"00004711", [&] { return qz.labSerNr->text(); }},
            {"5 von 128", [&] { return qz.labRemapped[0]->text(); }},
            {"TS 1 (DVB-S2 Slot 1, Ch 1)", [&] { return qz.gbTS[0]->title(); }},
            {"HW 2.00", [&] { return in.labHWVer->text(); }},
            {"12,34 MBit/s", [&] { return in.labBitrate->text(); }},
            {"STOP", [&] { return sbPlay->text(); }},
        };
        // The captions are looked up by the same object names as their rows in the file.
        auto* overflow = qz.findChild<QLabel*>("labTSOverflow");
        auto* bitrateCaption = in.findChild<QLabel*>("labBitrateCaption");
        ASSERT_NE(overflow, nullptr);
        ASSERT_NE(bitrateCaption, nullptr);
        // English comes first because German is already active at the start; ending on German
        // covers the way back.
        for (const auto& [language, caption, captionIn] :
             {std::tuple{2, "Overrun", "Data rate:"}, std::tuple{1, "Overflow", "Datenrate:"}}) {
            // The trace labels any failure with the language number.
            SCOPED_TRACE(language);
            LangDataModule()->LangDispatcher.SetActiveLanguage(language);
            EXPECT_EQ(overflow->text().toStdString(), caption);
            EXPECT_EQ(bitrateCaption->text().toStdString(), captionIn);
            for (const auto& [value, shown] : data) EXPECT_EQ(shown().toStdString(), value.toStdString());
        }
    }
    FreeLangDataModule();
    std::filesystem::remove_all(dir);
}
