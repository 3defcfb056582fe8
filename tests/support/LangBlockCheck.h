#pragma once
// Language helpers of the window tests. The check that a window's German text block (resources/lang/<class name>.lcd, compiled in) still
// matches the window: gathering the window gives exactly the rows of its block, the dialog and message
// rows aside. With QZ_WRITE_LANG_BLOCKS set in the environment the block is written anew instead.
// For test programs that link the localisation's Qt layer.
#include "NAVO_Language.h"
#include "Stream.h"
#include "lcComp.h"
#include "lcFormData.h"
#include "lcQtGather.h"
#include "lcQtLang.h"

#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace qztest {

inline void ExpectWindowMatchesItsBlock(QWidget* window, const std::string& className)
{
    const QString resource = TQtLang::DefaultResource(className);
    const std::string stored = TQtLang::ReadBlock(resource);
    std::string gathered, error;
    ASSERT_TRUE(GatherWindowBlock(window, className, stored, gathered, &error)) << error;
    if (std::getenv("QZ_WRITE_LANG_BLOCKS")) {
        const auto path = std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "resources" / "lang" /
                          (className + ".lcd");
        ASSERT_TRUE(WriteFileAtomic(path.lexically_normal().string(), gathered)) << path;
        return;
    }
    ASSERT_FALSE(stored.empty()) << resource.toStdString() << " missing";
    TlcLang mine(nullptr), theirs(nullptr);
    ReadTranslationData(mine, gathered);
    ReadTranslationData(theirs, stored);
    for (int t = 0; t < kStringsTypeCount; ++t) {
        if (t == stStrings || t == stDlgsCaptions || !mine.GetListOfType(t)) continue;
        EXPECT_EQ(*mine.GetListOfType(t), *theirs.GetListOfType(t))
            << className << " " << StringsTypeName(t) << ": the window changed; write its block anew";
    }
}

// The program's language module over a translation file of two languages, German and English, beside
// the program dir + "/derozer"; each caption row is {"Owner.Component", German, English}. Freed when
// the object goes. Ready() tells whether the file was written and both languages are known.
class TTwoLanguageModule {
public:
    TTwoLanguageModule(const std::string& dir, const std::vector<std::vector<std::string>>& captions)
    {
        std::string sil = "[Language names - for internal use only!]\r\nLanguage_1=German\r\nLanguage_2=English\r\n"
                          "[Captions]\r\n";
        for (const auto& c : captions) sil += c.at(0) + "=" + c.at(1) + "~!@#" + c.at(2) + "~!@#\r\n";
        const std::string exe = dir + "/derozer";
        m_written = WriteFileAtomic(exe + ".sil", sil);
        CreateLangDataModule(exe, dir + "/lang.dat");
    }
    ~TTwoLanguageModule() { FreeLangDataModule(); }
    TTwoLanguageModule(const TTwoLanguageModule&) = delete;
    TTwoLanguageModule& operator=(const TTwoLanguageModule&) = delete;

    bool Ready() const { return m_written && LangDataModule() && LangDataModule()->LangDispatcher.NumOfLanguages() == 2; }
    TlcLangDispatcher& Dispatcher() { return LangDataModule()->LangDispatcher; }

private:
    bool m_written = false;
};

} // namespace qztest
