// The preview follows the upscale and face settings whichever path writes them: the AI panel's
// own write through the application, the settings object the panel reads through, and a writer
// on another thread; each reaches the main window's player panel.
#include <gtest/gtest.h>

#include <QTest>

#include <thread>

#include "PanelTestSupport.h"
#include "src/app/app/CNuvrelApp.h"
#include "src/app/settings/CGlobal.h"
#include "src/app/settings/ConfigWin.h"
#include "src/windows/mainwindow/MainWindow.h"
#include "src/windows/mainwindow/NuvrelPlayerWidget.h"
#include "src/foundation/utils/Configurations.h"

using namespace paneltest;

namespace {

class SettingsRefresh : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        app()->setUpScale(2);
        window = new MainWindow(CNuvrelApp::instance()->services());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        window->playerPanel()->clearCalls();
    }
    void TearDown() override {
        app()->setMainWindow(nullptr);
        delete window;
    }
    int count(const char* call) const { return window->playerPanel()->calls().count(call); }

    MainWindow* window = nullptr;
};

TEST_F(SettingsRefresh, TheScaleFromEveryPathRefreshesThePreview) {
    ModelSettings& models = CGlobal::getInstance()->modelSettings();
    models.setUseScale(4);  // the settings object the AI panel reads the scale through
    EXPECT_EQ(app()->getUpScale(), 4);
    EXPECT_EQ(count("updateScalingPipeline"), 1);
    app()->setUpScale(8);  // the panel's own write
    EXPECT_EQ(count("updateScalingPipeline"), 2);
    models.setUseScale(8);  // nothing changes: nothing to refresh
    EXPECT_EQ(count("updateScalingPipeline"), 2);
    models.setUseTwoPass(!models.getUseTwoPass());
    EXPECT_EQ(count("updateScalingPipeline"), 3);
    models.setFaceEnhanBlend(models.getFaceEnhanBlend() == 0 ? 1 : 0);
    EXPECT_EQ(count("applyFaceEnhanceSettings"), 1);

    // A writer on another thread: the panel hears of it on its own thread.
    std::thread writer([] { ConfigWin::getInstance()->currentStore()->SetInt("useScale", 1); });
    writer.join();
    EXPECT_TRUE(waitFor([&] { return count("updateScalingPipeline") == 4; }))
        << window->playerPanel()->calls().join(", ").toStdString();
    EXPECT_EQ(app()->getUpScale(), 1);
}

}  // namespace
