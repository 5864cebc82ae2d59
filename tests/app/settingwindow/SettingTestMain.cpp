// Test entry of the settings tests: the application object on the test display, with Qt's own
// high-DPI scaling off and the logical DPI at 96, so the dialogs' scale is the one a test sets.

#include <gtest/gtest.h>

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "src/app/app/CNuvrelApp.h"
#include "src/program/windows/ProgramWiring.h"
#include "src/app/settings/CGlobal.h"
#include "src/platform/desktop/RecordingDesktopServices.h"
#include "tests/app/settingwindow/SettingTestSupport.h"

namespace {
CNuvrelApp* gApp = nullptr;
std::shared_ptr<RecordingDesktopServices> gDesktop;
}  // namespace

namespace settest {
CNuvrelApp* app() {
    return gApp;
}
std::shared_ptr<RecordingDesktopServices> desktop() {
    return gDesktop;
}
AppSettings settings() {
    return CGlobal::getInstance()->settings();
}
}  // namespace settest

int main(int argc, char** argv) {
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    if (qEnvironmentVariableIsEmpty("QT_FONT_DPI")) qputenv("QT_FONT_DPI", "96");
    if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Nothing of the tests reaches the user's data or cache folders.
    QTemporaryDir home;
    qputenv("XDG_CACHE_HOME", QDir(home.path()).filePath("cache").toUtf8());
    qputenv("PIXELMEND_DATA_DIR", QDir(home.path()).filePath("data").toUtf8());
    ::testing::InitGoogleTest(&argc, argv);
    static int appArgc = 1;
    static char name[] = "test_settingwidget";
    static char* appArgv[] = {name, nullptr};
    WireProgram();
    gApp = new CNuvrelApp(appArgc, appArgv);
    gApp->setDataFolder(QDir(home.path()).filePath("data"));
    QDir().mkpath(gApp->getDataFolder());
    gDesktop = std::make_shared<RecordingDesktopServices>();
    DesktopServices::Install(gDesktop);
    const int result = RUN_ALL_TESTS();
    DesktopServices::Install(nullptr);
    delete gApp;
    return result;
}
