/*
 * Exercises AppServiceSlots, which turns commands from the interface into stored settings, signals
 * and calls on the panels. Slots ties together a config store, the recording panels and the
 * service under test. A test sets the panels' flags to describe the window and player, calls
 * slots, and compares the recorded calls as one list, which checks their order and arguments
 * together.
 */
#include <QSignalSpy>
#include <QUrl>

#include <gtest/gtest.h>
#include <unistd.h>

#include "src/app/services/AppServiceSlots.h"
#include "src/app/services/IAppPanels.h"
#include "src/host/plugins/CNuvrelData.h"
#include "src/host/resources/LocalResourceFolder.h"
#include "src/host/resources/LocalResourceManager.h"
#include "src/host/resources/ProjectResource.h"
#include "src/foundation/utils/JsonConfigurations.h"

namespace {

// Records what the slots ask of the main window and player panel.
class RecordingPanels : public IAppPanels {
public:
    bool hasPlayerPanel() override { return player; }
    bool playerShowsImage() override { return image; }
    void updateScalingPipeline() override { calls.push_back("updateScalingPipeline"); }
    void applyFaceEnhanceSettings() override { calls.push_back("applyFaceEnhanceSettings"); }
    // Writes the argument into the recorded text, so a refresh with the wrong flag shows up as a
    // different call.
    void playerTryRefresh(bool full) override {
        calls.push_back(full ? "playerTryRefresh(true)" : "playerTryRefresh(false)");
    }
    void checkCustomScale() override { calls.push_back("checkCustomScale"); }
    void requestSuperLoad() override { calls.push_back("requestSuperLoad"); }
    bool hasMainWindow() override { return window; }
    QString getCurrentFolder() override { return "/pictures"; }
    void openImageFiles(const QString& folder) override {
        calls.push_back("openImageFiles(" + folder.toStdString() + ")");
    }
    void selectAllRes() override { calls.push_back("selectAllRes"); }
    void deleteSelectedRes() override { calls.push_back("deleteSelectedRes"); }
    void showMinimized() override { calls.push_back("showMinimized"); }
    bool isMinimized() override { return minimized; }
    // Records the call and leaves minimized as it was, so a test has to change that flag itself.
    void showNormal() override { calls.push_back("showNormal"); }
    void setWindowIcoProcess(int value, int maximum) override {
        calls.push_back("setWindowIcoProcess(" + std::to_string(value) + "," + std::to_string(maximum) + ")");
    }
    void setWindowIcoState(int state) override {
        calls.push_back("setWindowIcoState(" + std::to_string(state) + ")");
    }

    // The starting state is a player that shows an image in a main window that is not minimised.
    // Tests switch off what a slot is supposed to need.
    bool player = true;
    bool image = true;
    bool window = true;
    bool minimized = false;
    std::vector<std::string> calls;
};

struct Slots {
    Slots() {
        // The process id in the name keeps test programs that run at the same time off each
        // other's config file. The store is loaded before the service is made, because the service
        // takes its starting values from it.
        store->Load((std::filesystem::path(::testing::TempDir()) / ("pm_slots_config_" + std::to_string(::getpid()) + ".json")).string());
        svc = std::make_unique<AppServiceSlots>(store, nullptr);
        svc->setPanels(&panels);
    }
    std::shared_ptr<CJsonConfigurations> store = CJsonConfigurations::Create();
    // Declared before svc and so destroyed after it, since svc is given a bare pointer to it.
    RecordingPanels panels;
    std::unique_ptr<AppServiceSlots> svc;
};

}  // namespace

// The first emission after construction or after a reset carries false and later ones carry true,
// so the three emissions here read false, true, false.
TEST(ServiceSlots, LoadResAddFinishIsFalseOnceAfterAReset) {
    Slots s;
    QSignalSpy spy(s.svc.get(), &AppServiceSlots::loadResAddFinish);
    s.svc->emitLoadResAddFinish();
    s.svc->emitLoadResAddFinish();
    s.svc->resetLoadResAddFinish();
    s.svc->emitLoadResAddFinish();
    ASSERT_EQ(spy.count(), 3);
    EXPECT_FALSE(spy[0][0].toBool());
    EXPECT_TRUE(spy[1][0].toBool());
    EXPECT_FALSE(spy[2][0].toBool());
}

TEST(ServiceSlots, RunEnabledNeedsAnImage) {
    Slots s;
    QSignalSpy spy(s.svc.get(), &AppServiceSlots::sendRunEnabled);
    LocalResourceManager resources(nullptr, nullptr, DataRootDecoderLookup());
    auto root = resources.GetRootFolder();
    // Two empty folders give the root two children but no image, so counting children would not be
    // enough.
    root->Append(std::make_shared<LocalResourceFolder>(0, ""));
    root->Append(std::make_shared<LocalResourceFolder>(0, ""));
    s.svc->updateRunEnabled(&resources);
    s.svc->updateRunEnabled(nullptr);  // no data object: nothing
    auto folder = std::make_shared<LocalResourceFolder>(0, "");
    root->Append(folder);
    // The image lies one level down, in the third folder, so the search has to look inside folders
    // and go past the empty ones.
    folder->Append(std::make_shared<ProjectResource>(nullptr, ""));
    s.svc->updateRunEnabled(&resources);
    // Three calls but two signals: the null one emits nothing, not even false.
    ASSERT_EQ(spy.count(), 2);
    EXPECT_FALSE(spy[0][0].toBool());
    EXPECT_TRUE(spy[1][0].toBool());
    // Here the image hangs directly under the root, with no folder around it.
    LocalResourceManager single(nullptr, nullptr, DataRootDecoderLookup());
    single.GetRootFolder()->Append(std::make_shared<ProjectResource>(nullptr, ""));
    EXPECT_TRUE(AppServiceSlots::hasRunnableImages(&single));
}

TEST(ServiceSlots, MirrorsStoreAndRefresh) {
    Slots s;
    s.svc->setUpScale(4);
    s.svc->setUseTwoPass(true);
    s.svc->setCustomScale(1920, 1080);
    s.svc->setFaceEnhanEnabled(true);
    s.svc->setFaceEnhanBlend(2);
    EXPECT_EQ(s.store->GetInt("useScale", 0), 4);
    EXPECT_TRUE(s.store->GetBool("useTwoPass", false));
    EXPECT_EQ(s.store->GetInt("customScaleW", 0), 1920);
    EXPECT_EQ(s.store->GetInt("customScaleH", 0), 1080);
    EXPECT_TRUE(s.store->GetBool("FaceEnhanEnabled", false));
    EXPECT_EQ(s.store->GetInt("FaceEnhanBlend", 0), 2);
    // Five setters lead to four calls. Scale and two-pass update the pipeline, the two face
    // settings apply theirs, and setCustomScale just stores its numbers.
    EXPECT_EQ(s.panels.calls,
              (std::vector<std::string>{"updateScalingPipeline", "updateScalingPipeline",
                                        "applyFaceEnhanceSettings", "applyFaceEnhanceSettings"}));
    // A second service over the same store finds the values with no setter called on it, so they
    // are read back from the store and not from the first object.
    AppServiceSlots again(s.store, nullptr);
    int w = 0, h = 0;
    again.getCustomScale(w, h);
    EXPECT_EQ(again.getUpScale(), 4);
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(again.getFaceEnhanBlend(), 2);
}

TEST(ServiceSlots, ForwardedCommandsNeedTheMainWindow) {
    Slots s;
    s.svc->addImages();
    s.svc->selectAllImages();
    s.svc->removeSelectedImages();
    // Without a main window the same three commands do nothing, so the list below still holds the
    // first three calls alone.
    s.panels.window = false;
    s.svc->addImages();
    s.svc->selectAllImages();
    s.svc->removeSelectedImages();
    EXPECT_EQ(s.panels.calls,
              (std::vector<std::string>{"openImageFiles(/pictures)", "selectAllRes", "deleteSelectedRes"}));
}

// State and progress are dropped while the window is not minimised. Once it is, state 1 is passed
// on as 1, while state 2 becomes 0 followed by showNormal, which brings the window back.
TEST(ServiceSlots, TaskbarOnlyWhileMinimised) {
    Slots s;
    s.svc->setTaskbarState(2);
    s.svc->setTaskbarProgress(500, 1000);
    EXPECT_TRUE(s.panels.calls.empty());
    s.panels.minimized = true;
    s.svc->setTaskbarProgress(500, 1000);
    s.svc->setTaskbarState(1);
    s.svc->setTaskbarState(2);
    EXPECT_EQ(s.panels.calls,
              (std::vector<std::string>{"setWindowIcoProcess(500,1000)", "setWindowIcoState(1)",
                                        "setWindowIcoState(0)", "showNormal"}));
}

// Without an image in the player nothing happens. With one, the custom scale is checked before the
// load is requested, and the list comparison fixes that order.
TEST(ServiceSlots, StartLoadModelNeedsAnImageInThePlayer) {
    Slots s;
    s.panels.image = false;
    s.svc->startLoadModel();
    EXPECT_TRUE(s.panels.calls.empty());
    s.panels.image = true;
    s.svc->startLoadModel();
    EXPECT_EQ(s.panels.calls, (std::vector<std::string>{"checkCustomScale", "requestSuperLoad"}));
}
