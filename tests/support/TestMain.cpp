// Test main shared by every test program: GoogleTest plus a QApplication on the offscreen platform, so
// window tests and core tests run the same way.
#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Qt's own settings (the file dialog's history and last folder) go to a folder of this run alone, so
    // a folder another test left there (such as /proc) never reaches this run's file dialogs.
    char configDir[] = "/tmp/qz-test-config-XXXXXX";
    const bool ownConfig = mkdtemp(configDir) != nullptr;
    if (ownConfig)
        setenv("XDG_CONFIG_HOME", configDir, 1);
    int result = 0;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    if (ownConfig) {
        std::error_code ec;
        std::filesystem::remove_all(configDir, ec);
    }
    return result;
}
