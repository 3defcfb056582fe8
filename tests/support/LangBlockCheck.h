#pragma once
// The check that a window's German text block (resources/lang/<class name>.lcd, compiled in) still
// matches the window: gathering the window gives exactly the rows of its block, the dialog and message
// rows aside. With QZ_WRITE_LANG_BLOCKS set in the environment the block is written anew instead.
// For test programs that link the localisation's Qt layer.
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

} // namespace qztest
