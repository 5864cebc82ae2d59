// The preview panel's refresh cycle and view handling over a player whose refresh results the test
// chooses (the only fake player of these tests), and the scaling targets of the upscale values.
#include <gtest/gtest.h>

#include <thread>

#include <QDir>
#include <QFile>
#include <QCryptographicHash>
#include <QFontMetrics>
#include <QJsonObject>
#include <QMimeData>
#include <QTemporaryDir>

#include <QSignalSpy>
#include <QTest>
#include <opencv2/imgcodecs.hpp>

#include "src/model/effectmodel/VideoStream.h"
#include "PanelTestSupport.h"
#include "src/app/app/CNuvrelApp.h"
#include "src/app/services/AppServiceSlots.h"
#include "src/app/services/IAppPanels.h"
#include "src/ai/effects/SRScalingPipeline.h"
#include "src/decoders/opencv/OpenCVResource.h"
#include "src/app/settings/CGlobal.h"
#include "src/inference/modelmanager/AIModelManager.h"
#include "src/platform/component/CSvgButton.h"
#include "src/platform/component/CTextLabel.h"
#include "src/pipeline/player/ExportAISettings.h"
#include "src/pipeline/player/ExportAnalysis.h"
#include "src/pipeline/player/IPlayerZELQ.h"
#include "src/base/mediahost/MediaHostServices.h"
#include "src/host/resources/LocalResourceFolder.h"
#include "src/host/resources/PackResource.h"
#include "src/host/resources/ProjectResource.h"
#include "src/windows/mainwindow/CLoadModelInfoThread.h"
#include "src/windows/mainwindow/NuvrelDecodecWidget.h"
#include "src/windows/mainwindow/NuvrelPlayerWidget.h"
#include "src/windows/mainwindow/NuvrelSuperLoadWidget.h"
#include "src/windows/mainwindow/PlayDialog.h"

using namespace paneltest;

namespace {

// Records what the panel asks and lets the test end a refresh with the flags it chooses.
class ScriptedPlayer : public IPlayerZELQ {
public:
    void SetRenderCallback(RenderCallback callback, void* user) override {
        render = callback;
        renderUser = user;
    }
    int32_t GetScreenMode() override { return mode; }
    void SetScreenMode(int32_t value) override {
        mode = value;
        ++modeCalls;
    }
    GLDevice* GetScreenDevice(bool, GLDevice** second = nullptr) override {
        if (second) *second = nullptr;
        return nullptr;
    }
    void Reset(bool) override { ++resets; }
    std::shared_ptr<BlockAttribute> CreateTextBlock() override { return nullptr; }
    bool TryRefresh(const std::shared_ptr<Resource>&, const std::shared_ptr<SRScalingPipeline>&,
                    const std::shared_ptr<FaceEnhancer>&, const std::shared_ptr<BlockList>&) override {
        ++tryRefreshes;
        return posts;
    }
    bool ClearTargetCache(const std::shared_ptr<Resource>&, const std::shared_ptr<SRScalingPipeline>&,
                          const std::shared_ptr<FaceEnhancer>&) override {
        ++cacheClears;
        return posts;
    }
    bool Refresh(const std::shared_ptr<Resource>&, const std::shared_ptr<SRScalingPipeline>& scaling,
                 const std::shared_ptr<FaceEnhancer>&, const std::shared_ptr<BlockList>&, ProgressCallback progress,
                 void* user) override {
        ++refreshes;
        refreshed = scaling;
        refreshProgress = progress;
        refreshProgressUser = user;
        return posts;
    }
    void RefreshScreen() override {}
    bool WaitUntilIdle() override { return true; }
    bool ExportSingle(const std::shared_ptr<Resource>&, const std::shared_ptr<SRScalingPipeline>&,
                      const std::shared_ptr<FaceEnhancer>&, const std::shared_ptr<BlockList>&,
                      ProgressCallback, void*, const std::shared_ptr<HostImage>&) override {
        return false;
    }
    ExportAnalysis AnalyzeExportingResource2(const std::vector<std::shared_ptr<Resource>>&, ExportAISettings,
                                             int32_t, DeviceMemoryInfo&) override {
        return {};
    }
    std::shared_ptr<OutputQueue> ExportGroup(const std::shared_ptr<::ExportGroup>&,
                                             const std::shared_ptr<BlockList>&) override {
        return nullptr;
    }
    void CancelExporting() override {}
    void SetShowControls(bool) override {}
    void SetEnableControls(bool enable) override { controlsEnabled = enable; }
    void SetActiveEffect(const std::shared_ptr<VideoEffect>&,
                         const std::shared_ptr<BlockAttribute>&) override {}
    void GetViewGeometry(PairF&, PairF&, PairF&) override {}
    void GetViewScaleOffset(ValueKey& scale, PairF&) override { scale = viewScale; }
    void SetViewScale(const ValueKey& scale, const PairF& point) override {
        viewScale = static_cast<double>(scale);
        viewCentre = point;
    }
    void SetViewOffset(const PairF&) override {}
    void RefreshSplit() override { ++splitRefreshes; }
    void SetDisplayScale(const ValueKey&) override {}
    PairF MapViewPoint(const PairF& point) override { return point; }

    // Ends the refresh in flight as the player would: through the render callback.
    void finish(bool finished, bool failed) {
        if (render) render(finished, failed, std::string(), renderUser);
    }

    RenderCallback render = nullptr;
    void* renderUser = nullptr;
    std::shared_ptr<SRScalingPipeline> refreshed;
    ProgressCallback refreshProgress = nullptr;
    void* refreshProgressUser = nullptr;
    int mode = 0;
    int modeCalls = 0;
    int resets = 0;
    int tryRefreshes = 0;
    int refreshes = 0;
    int cacheClears = 0;
    int splitRefreshes = 0;
    // False plays a facade that posts nothing (a group export runs): no report will come.
    bool posts = true;
    bool controlsEnabled = true;
    double viewScale = 1.0;
    PairF viewCentre;
};

// The service slots' view of the window: counts the model-load requests.
class CountingPanels : public IAppPanels {
public:
    bool hasPlayerPanel() override { return true; }
    bool playerShowsImage() override { return true; }
    void updateScalingPipeline() override {}
    void applyFaceEnhanceSettings() override {}
    void playerTryRefresh(bool) override {}
    void checkCustomScale() override {}
    void requestSuperLoad() override { ++loads; }
    bool hasMainWindow() override { return false; }
    QString getCurrentFolder() override { return {}; }
    void openImageFiles(const QString&) override {}
    void selectAllRes() override {}
    void deleteSelectedRes() override {}
    void showMinimized() override {}
    bool isMinimized() override { return false; }
    void showNormal() override {}
    void setWindowIcoProcess(int, int) override {}
    void setWindowIcoState(int) override {}
    int loads = 0;
};

class PlayerPanel : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        // Showing the start tip while the local models are incomplete turns "use local models
        // only" off in the process's settings, as it should for a user; the next case must not
        // inherit it.
        localModelsOnly = CGlobal::getInstance()->modelSettings().getUseLocalModelOnly();
        previous = app()->getPlayerWidget();
        panel = new NuvrelPlayerWidget(app()->services(), nullptr, [this](NuvrelPlayerWidget*) {
            return (player = new ScriptedPlayer());
        });
        panel->resize(1004, 600);
        panel->show();
        ASSERT_TRUE(waitFor([&] { return panel->getPlayer() != nullptr; }));
        app()->getServiceSlots()->setPanels(&panels);
        panel->playDialog()->show();
    }
    void TearDown() override {
        app()->getServiceSlots()->setPanels(nullptr);
        panel->releasePlayer();
        delete panel;
        app()->setPlayerWidget(previous);
        CGlobal::getInstance()->viewSettings().setNextImageAutoRand(true);
        CGlobal::getInstance()->modelSettings().setUseLocalModelOnly(localModelsOnly);
    }
    // Ends a refresh with the flags and lets the queued slot run.
    void endRefresh(bool finished, bool failed = false) {
        QSignalSpy ended(panel, &NuvrelPlayerWidget::sendRefreshEnded);
        player->finish(finished, failed);
        ASSERT_TRUE(waitFor([&] { return ended.count() == 1; }));
    }

    NuvrelPlayerWidget* panel = nullptr;
    QWidget* previous = nullptr;
    ScriptedPlayer* player = nullptr;
    CountingPanels panels;
    bool localModelsOnly = true;
};

TEST_F(PlayerPanel, UnfinishedRefreshDecisionTable) {
    struct Row {
        bool started;
        bool nextAuto;
        bool autoLoad;
        bool userRefresh;
        bool tipShown;
        bool loads;
    };
    const Row rows[] = {
        {false, true, true, false, false, true}, {false, false, false, true, false, true},
        {true, true, true, false, false, true},  {true, true, true, true, true, true},
        {true, true, false, false, true, false}, {true, true, false, true, true, true},
        {true, false, true, false, true, false}, {true, false, false, true, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "started " << row.started << " auto " << row.nextAuto << " load "
                                          << row.autoLoad << " user " << row.userRefresh);
        delete panel;
        panel = new NuvrelPlayerWidget(app()->services(), nullptr, [this](NuvrelPlayerWidget*) {
            return (player = new ScriptedPlayer());
        });
        panel->resize(1004, 600);
        panel->show();
        ASSERT_TRUE(waitFor([&] { return panel->getPlayer() != nullptr; }));
        panel->playDialog()->show();
        CGlobal::getInstance()->viewSettings().setNextImageAutoRand(row.nextAuto);
        if (row.started) endRefresh(false);  // the first unfinished refresh starts the models
        ASSERT_EQ(panel->modelsStarted(), row.started);
        panel->playerTryRefresh(row.autoLoad);
        if (row.userRefresh) panel->onRefreshBtnSlt();
        const int before = panels.loads;
        endRefresh(false);
        EXPECT_EQ(panel->playDialog()->isTipVisible(), row.tipShown);
        EXPECT_EQ(panels.loads - before, row.loads ? 1 : 0);
        EXPECT_TRUE(panel->modelsStarted());
        if (row.loads) {
            EXPECT_FALSE(panel->userRefresh());
        }
    }
}

namespace {

// The texts of a widget's labels that are cut off (whatever of them shows).
QStringList CutTexts(QWidget* widget) {
    QStringList cut;
    for (CTextLabel* label : widget->findChildren<CTextLabel*>())
        if (label->isVisibleTo(widget) && !label->showsWholeText()) cut << label->getText();
    return cut;
}

}  // namespace

// Once the models are loaded, the processing overlay shows the preview's progress as the player
// reports it from its own thread: a percentage and its phase (the AI inference, then the screens'
// levels), not only a wait.
TEST_F(PlayerPanel, TheProcessingOverlayShowsThePreviewsPercentageAndPhase) {
    panel->playDialog()->onPlayerLoadSuperAi({}, false);
    NuvrelSuperLoadWidget* overlay = panel->playDialog()->loadWidget();
    ASSERT_NE(overlay, nullptr);
    panel->onLoadMediaInfoSlt(true, ModelError::None, false);
    ASSERT_NE(player->refreshProgress, nullptr) << "the preview was started without a progress report";
    EXPECT_EQ(overlay->inferenceText(), "Waiting for inference...");
    const struct {
        double progress;
        const char* shown;
    } rows[] = {
        {0.0, "AI inference: 0%"},
        {0.42, "AI inference: 42%"},
        {0.899, "AI inference: 89%"},
        {0.9, "Preparing the view: 90%"},
        {0.97, "Preparing the view: 97%"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.progress);
        std::thread reporter(player->refreshProgress, row.progress, player->refreshProgressUser);
        reporter.join();
        EXPECT_TRUE(waitFor([&] { return overlay->inferenceText() == row.shown; }))
            << overlay->inferenceText().toStdString();
        EXPECT_EQ(CutTexts(overlay), QStringList());
    }
    // After the load's animation the overlay still shows it.
    ASSERT_TRUE(waitFor([&] { return overlay->getLoadState() == 4; }));
    EXPECT_EQ(overlay->inferenceText(), "Preparing the view: 97%");
    EXPECT_EQ(CutTexts(overlay), QStringList());
    QDir().mkpath(QCoreApplication::applicationDirPath() + "/screenshots/panels");
    overlay->grab().save(QCoreApplication::applicationDirPath() + "/screenshots/panels/processing_progress.png");
    // The next preview starts from waiting again.
    panel->onLoadMediaInfoSlt(true, ModelError::None, false);
    EXPECT_EQ(overlay->inferenceText(), "Waiting for inference...");
}

TEST_F(PlayerPanel, AFinishedRefreshNeverLoadsAndHidesTheTip) {
    endRefresh(false);
    const int before = panels.loads;
    CGlobal::getInstance()->viewSettings().setNextImageAutoRand(false);
    panel->onRefreshBtnSlt();
    endRefresh(true);
    EXPECT_EQ(panels.loads, before);
    EXPECT_FALSE(panel->playDialog()->isTipVisible());
}

TEST_F(PlayerPanel, CancelThenRefreshShowsTheStartTipWithoutLoading) {
    CGlobal::getInstance()->viewSettings().setNextImageAutoRand(true);
    endRefresh(false);
    // The user aborts: the stop is reported from the information thread, then the panel refreshes
    // with auto-load off.
    panel->onPlayerCancelSlt();
    ASSERT_TRUE(waitFor([&] { return !panel->autoLoad(); }));
    const int before = panels.loads;
    endRefresh(false);
    EXPECT_TRUE(panel->playDialog()->isTipVisible());
    EXPECT_EQ(panels.loads, before);
    // The refresh button makes the next one load.
    panel->onRefreshBtnSlt();
    EXPECT_EQ(player->splitRefreshes, 1);
    EXPECT_EQ(player->cacheClears, 1);
    endRefresh(false);
    EXPECT_EQ(panels.loads, before + 1);
}

TEST_F(PlayerPanel, RenderFailureReportsAndStartsNothing) {
    QSignalSpy tip(app(), &CNuvrelApp::sendPlayerTipShow);
    const int before = panels.loads;
    endRefresh(false, true);
    EXPECT_EQ(panels.loads, before);
    ASSERT_FALSE(tip.isEmpty());
    EXPECT_TRUE(tip.last().at(0).toBool());
    EXPECT_FALSE(panel->modelsStarted());
}

TEST_F(PlayerPanel, ZoomSetsTheViewScale) {
    panel->onPlayerScaleChanged(250);
    EXPECT_DOUBLE_EQ(player->viewScale, 2.5);
    EXPECT_DOUBLE_EQ(static_cast<double>(player->viewCentre.x), -1.0);
    EXPECT_DOUBLE_EQ(static_cast<double>(player->viewCentre.y), -1.0);
}

TEST_F(PlayerPanel, ViewModeSwitchStoresTheChoice) {
    QTest::mouseClick(panel->singleButton(), Qt::LeftButton);
    EXPECT_EQ(panel->viewMode(), 1);
    EXPECT_EQ(player->mode, 1);
    EXPECT_FALSE(readConfig().value("playTwoWin").toBool(true));
    EXPECT_TRUE(panel->singleButton()->isChecked());
    EXPECT_FALSE(panel->doubleButton()->isChecked());
    QTest::mouseClick(panel->doubleButton(), Qt::LeftButton);
    EXPECT_EQ(panel->viewMode(), 0);
    EXPECT_EQ(player->mode, 0);
    EXPECT_TRUE(readConfig().value("playTwoWin").toBool(false));
}

TEST_F(PlayerPanel, DropsAreRefusedWhileDisabledAndNonLocalOnesAreSkipped) {
    QMimeData mime;
    mime.setUrls({QUrl("https://example.org/a.png")});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    panel->onPlayerModeState(true);  // models loading: the panel is disabled
    QCoreApplication::sendEvent(panel, &enter);
    EXPECT_FALSE(enter.isAccepted());
    panel->onPlayerModeState(false);
    QDragEnterEvent again(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(panel, &again);
    EXPECT_TRUE(again.isAccepted());

    // Only non-local links: nothing is added and the message says why.
    auto shown = std::make_shared<bool>(false);
    pollWhile([shown] {
        if (QWidget* box = visibleTopLevel("CMessageBox")) {
            *shown = true;
            box->close();
            return true;
        }
        return false;
    });
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(panel, &drop);
    ASSERT_TRUE(waitFor([shown] { return *shown; }));
    EXPECT_EQ(app()->countImages(), 0);
}

TEST(PlayerLayout, HalvesOfTheTwoViews) {
    EXPECT_EQ(NuvrelPlayerWidget::halfWidth(1001, 1.0), 500);
    EXPECT_EQ(NuvrelPlayerWidget::halfWidth(1004, 1.0), 502);
    EXPECT_EQ(NuvrelPlayerWidget::halfWidth(1000, 1.0), 500);
}

TEST(PreviewScalingTarget, UpscaleValuesAndCustomSizes) {
    app();
    SRSScale target;
    int w = -1, h = 1500;
    // The picture's own size, within the custom fields' range (it was cut to 4096, shrinking any
    // picture wider than that).
    ASSERT_TRUE(NuvrelPlayerWidget::makeTarget(-1, w, h, QSize(6000, 3000), target));
    EXPECT_EQ(w, 6000);
    EXPECT_EQ(h, 3000);
    EXPECT_TRUE(target.HasCustomSize());
    w = -1, h = -1;
    ASSERT_TRUE(NuvrelPlayerWidget::makeTarget(-1, w, h, QSize(70000, 100), target));
    EXPECT_EQ(w, 65500);
    EXPECT_EQ(h, 100);
    w = -1, h = -1;
    ASSERT_TRUE(NuvrelPlayerWidget::makeTarget(-1, w, h, QSize(20, 20), target));
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 32);
    // Without an image an incomplete custom size changes nothing.
    w = -1;
    EXPECT_FALSE(NuvrelPlayerWidget::makeTarget(-1, w, h, QSize(), target));
    for (auto [upscale, index] :
         {std::pair{1000, 1}, std::pair{2000, 2}, std::pair{3000, 3}, std::pair{4000, 4}}) {
        ASSERT_TRUE(NuvrelPlayerWidget::makeTarget(upscale, w, h, QSize(), target));
        EXPECT_TRUE(target.UsesResolution());
        EXPECT_EQ(target.GetResolution(), index);
    }
}

}  // namespace

namespace {

TEST(PlayerPopupPath, TheChosenEntryGoesBackAsItsIndexPath) {
    PopupContent menu;
    PopupContent first;
    first.name = "Copy";
    PopupContent group;
    group.name = "Curve";
    for (const char* name : {"Linear", "Smooth", "Hold"}) {
        PopupContent entry;
        entry.name = name;
        group.children.push_back(entry);
    }
    menu.children = {first, group};
    EXPECT_EQ(NuvrelPlayerWidget::popupPath(menu, "Copy"), (std::vector<int>{0}));
    EXPECT_EQ(NuvrelPlayerWidget::popupPath(menu, "Hold"), (std::vector<int>{1, 2}));
    // A group's own name is no choice; an unknown name gives the empty path (no choice).
    EXPECT_TRUE(NuvrelPlayerWidget::popupPath(menu, "Curve").empty());
    EXPECT_TRUE(NuvrelPlayerWidget::popupPath(menu, "Paste").empty());
}

}  // namespace

namespace {

TEST_F(PlayerPanel, SelectingTheSameImageRebuildsNothingAndAFolderClearsTheImage) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("picture.png").toStdString();
    ASSERT_TRUE(cv::imwrite(path, cv::Mat(48, 64, CV_8UC3, cv::Scalar(40, 120, 200))));
    auto picture = std::make_shared<OpenCVResource>();
    ASSERT_TRUE(picture->Load(path));
    auto cell = std::make_shared<ProjectResource>(std::make_shared<PackResource>(picture), "picture");
    const int before = player->tryRefreshes;
    panel->onResSelectResourceSlt(cell);
    ASSERT_TRUE(panel->hasResource());
    EXPECT_EQ(panel->getImageSize().x.ToInt(), 64);
    EXPECT_EQ(panel->getImageSize().y.ToInt(), 48);
    EXPECT_EQ(player->tryRefreshes, before + 1);
    EXPECT_FALSE(panel->startContainer()->isVisibleTo(panel));
    const auto scaling = panel->scalingEffect();
    const auto face = panel->faceEffect();
    ASSERT_NE(scaling, nullptr);
    // The same image again: no new effects, no refresh.
    panel->onResSelectResourceSlt(cell);
    EXPECT_EQ(player->tryRefreshes, before + 1);
    EXPECT_EQ(panel->scalingEffect(), scaling);
    EXPECT_EQ(panel->faceEffect(), face);
    // A folder (or nothing): the image and its effects go, the start page comes back.
    panel->onResSelectResourceSlt(std::make_shared<LocalResourceFolder>(0, "folder"));
    EXPECT_FALSE(panel->hasResource());
    EXPECT_EQ(panel->scalingEffect(), nullptr);
    EXPECT_EQ(panel->faceEffect(), nullptr);
    EXPECT_EQ(player->tryRefreshes, before + 2);
    panel->onResSelectResourceSlt(nullptr);
    EXPECT_TRUE(panel->startContainer()->isVisibleTo(panel));
}

// The "Image Loading" wait ends with every request: its report, a request the player could not post
// (a group export runs: nothing will report), one superseded by another picture that the player
// could not post, and one dropped by a reset (an export starting resets the preview).
TEST_F(PlayerPanel, EveryRefreshEndsTheImageLoadingWait) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto cellOf = [&](const QString& name) -> std::shared_ptr<ProjectResource> {
        const std::string path = dir.filePath(name).toStdString();
        if (!cv::imwrite(path, cv::Mat(48, 64, CV_8UC3, cv::Scalar(40, 120, 200)))) return nullptr;
        auto picture = std::make_shared<OpenCVResource>();
        if (!picture->Load(path)) return nullptr;
        return std::make_shared<ProjectResource>(std::make_shared<PackResource>(picture), name.toStdString());
    };
    QWidget* spinner = panel->playDialog()->decodeWidget();
    ASSERT_NE(spinner, nullptr);
    const auto shown = [&] { return !spinner->isHidden(); };
    // Longer than the moment (300 ms) after which a posted request shows the wait.
    const auto staysHidden = [&] {
        QTest::qWait(700);
        return !shown();
    };
    int picture = 0;
    const auto selectNew = [&] {
        auto cell = cellOf(QString("picture_%1.png").arg(++picture));
        ASSERT_NE(cell, nullptr);
        panel->onResSelectResourceSlt(cell);
    };

    // Posted and reported as a failure.
    selectNew();
    ASSERT_TRUE(waitFor(shown)) << "a posted request shows the wait";
    endRefresh(false, true);
    EXPECT_FALSE(shown());

    // Not posted: nothing will report it.
    player->posts = false;
    selectNew();
    EXPECT_TRUE(staysHidden()) << "a request the player refused";

    // Superseded by another picture whose request the player could not post.
    player->posts = true;
    selectNew();
    ASSERT_TRUE(waitFor(shown));
    player->posts = false;
    selectNew();
    EXPECT_TRUE(staysHidden()) << "a request superseded by a refused one";

    // Dropped by a reset.
    player->posts = true;
    selectNew();
    ASSERT_TRUE(waitFor(shown));
    panel->resetPlayer();
    EXPECT_TRUE(staysHidden()) << "a request dropped by a reset";

    panel->onResSelectResourceSlt(nullptr);
}

}  // namespace

namespace {

// A picture file whose stream reads as `width` x `height`: the plan and the labels see that size
// without a picture of that size being decoded.
std::shared_ptr<ProjectResource> PictureOfSize(const QTemporaryDir& dir, int width, int height) {
    const std::string path = dir.filePath(QString("picture_%1.png").arg(width)).toStdString();
    if (!cv::imwrite(path, cv::Mat(48, 64, CV_8UC3, cv::Scalar(40, 120, 200)))) return nullptr;
    auto picture = std::make_shared<OpenCVResource>();
    if (!picture->Load(path)) return nullptr;
    picture->GetVideoStream()->width = width;
    picture->GetVideoStream()->height = height;
    return std::make_shared<ProjectResource>(std::make_shared<PackResource>(picture), "picture");
}

TEST_F(PlayerPanel, AnUpscaleCappedAtTheSideLimitSaysSoWhereTheOutputSizeIsShown) {
    ASSERT_TRUE(loadTestCatalogue());
    app()->setCurrentStyle("moreDetail-v3");
    app()->setUpScale(4);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int limit = GetMaxTextureSize();
    ASSERT_GE(limit, 4096);
    struct Case {
        int width, height;
        QString shown;
    };
    // x4 of 12000 x 9000 is 48000 x 36000: the largest size within the limit, and a word about it.
    const Case cases[] = {
        {12000, 9000, QString("%1 x %2 (x4 capped at %1 px)").arg(limit).arg(limit * 3 / 4)},
        // x4 of a panorama wider than any texture would be 653 megapixels: the largest within 200.
        {17000, 2400, QString("37635 x 5313 (x4 capped at 200 MP)")},
        // x4 of a 40000 x 1500 panorama: the longest side an output may have binds, not the budget.
        {40000, 1500, QString("65500 x 2456 (x4 capped at 65500 px)")},
        {1000, 800, QString("4000 x 3200")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        auto cell = PictureOfSize(dir, c.width, c.height);
        ASSERT_NE(cell, nullptr);
        panel->onResSelectResourceSlt(cell);
        ASSERT_NE(panel->scalingEffect(), nullptr);
        endRefresh(true);
        EXPECT_EQ(panel->outputSizeText(), c.shown);
        EXPECT_EQ(panel->outputSizeLabel()->toolTip().isEmpty(), c.width == 1000);
        // The whole text is on screen, between the view buttons and the "After" caption.
        CTextLabel* label = panel->outputSizeLabel();
        const QFontMetrics metrics(label->textFont());
        EXPECT_GE(label->width(), metrics.horizontalAdvance(c.shown));
        EXPECT_GT(label->x(), panel->doubleButton()->geometry().right());
        EXPECT_LE(label->geometry().right(), panel->width() - 104);
        rootShot(panel, QString("player_output_size_%1").arg(c.width));
    }
    app()->setUpScale(2);
    panel->onResSelectResourceSlt(nullptr);
}

// A custom size beyond the texture side was cut to it (30000 wide for a 17000 x 2400 panorama gave
// the texture side); it is planned on the host as a ratio is, and a box whose result would pass the
// pixel budget gives the largest output within it, which the output size says.
TEST_F(PlayerPanel, ACustomSizeBeyondTheTextureSideIsPlannedAndACappedOneSaysSo) {
    ASSERT_TRUE(loadTestCatalogue());
    app()->setCurrentStyle("moreDetail-v3");
    app()->setUpScale(-1);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_LT(GetMaxTextureSize(), 30000);
    struct Case {
        int customWidth, customHeight;
        QString shown;
        bool capped;
    };
    const Case cases[] = {
        {30000, 4236, QString("30000 x 4235"), false},
        {65500, 65500, QString("37635 x 5313 (custom size capped at 200 MP)"), true},
        {4000, 4000, QString("4000 x 564"), false},
    };
    auto cell = PictureOfSize(dir, 17000, 2400);
    ASSERT_NE(cell, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.customWidth);
        app()->setCustomScale(c.customWidth, c.customHeight);
        panel->onResSelectResourceSlt(cell);
        panel->updateScalingPipeline();
        ASSERT_NE(panel->scalingEffect(), nullptr);
        endRefresh(true);
        EXPECT_EQ(panel->outputSizeText(), c.shown);
        const QString tip = panel->outputSizeLabel()->toolTip();
        EXPECT_EQ(!tip.isEmpty(), c.capped) << tip.toStdString();
        if (c.capped) {
            EXPECT_TRUE(tip.contains("65500 x 65500")) << tip.toStdString();
            EXPECT_TRUE(tip.contains("200 megapixels")) << tip.toStdString();
        }
        rootShot(panel, QString("player_custom_size_%1").arg(c.customWidth));
    }
    app()->setUpScale(2);
    app()->setCustomScale(-1, -1);
    panel->onResSelectResourceSlt(nullptr);
}

}  // namespace

namespace {

// The shipped super-resolution catalogue: photo at x1 (the restorer), x2 and x4, and its variant
// for degraded sources at x2 and x4; smooth the degraded-source networks.
const char* const kShippedLikeCatalogue = R"({
  "arguments": {"options": ["style", "scale"], "style": ["moreDetail", "photo", "smooth", "photo-jpeg"], "scale": ["x1", "x2", "x4"]},
  "models": {"photo_x1": ["sr_x1", "1"], "photo_x2": ["sr_x2", "2"], "photo_x4": ["sr_x4", "3"],
             "photo-jpeg_x2": ["sr_x2_jpeg", "4"], "photo-jpeg_x4": ["sr_x4_jpeg", "5"],
             "smooth_x1": ["sr_x1", "1"], "smooth_x2": ["sr_x2_jpeg", "4"], "smooth_x4": ["sr_x4_jpeg", "5"]}
})";

std::string PreviewPlan(NuvrelPlayerWidget* panel) {
    std::string text;
    if (!panel->scalingEffect()) return "(no plan)";
    for (const ScalingOperation& pass : panel->scalingEffect()->GetOperations()) {
        if (!text.empty()) text += ", ";
        text += pass.IsResize() ? std::string("R") : pass.style + " " + pass.scale;
    }
    return text;
}

// The preview plans with the model the export will use: a JPEG saved at quality 75 gets the
// network for degraded sources, a PNG the clean one, a PNG that was a JPEG (its blocks in the
// pixels) the network for degraded sources, and 2-pass puts the restorer first with the clean
// network after it.
TEST_F(PlayerPanel, ThePreviewOfACompressedJpegPlansTheNetworkTheExportUses) {
    ASSERT_TRUE(useCatalogue(kShippedLikeCatalogue));
    app()->setCurrentStyle("photo");
    app()->setTwoPassStyle("smooth");
    app()->setUseTwoPass(false);
    app()->setUpScale(4);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const cv::Mat picture(48, 64, CV_8UC3, cv::Scalar(40, 120, 200));
    const std::string jpeg = dir.filePath("photo.jpg").toStdString();
    const std::string png = dir.filePath("photo.png").toStdString();
    ASSERT_TRUE(cv::imwrite(jpeg, picture, {cv::IMWRITE_JPEG_QUALITY, 75}));
    ASSERT_TRUE(cv::imwrite(png, picture));
    auto cellOf = [](const std::string& path) -> std::shared_ptr<ProjectResource> {
        auto resource = std::make_shared<OpenCVResource>();
        if (!resource->Load(path)) return nullptr;
        return std::make_shared<ProjectResource>(std::make_shared<PackResource>(resource), "picture");
    };
    auto jpegCell = cellOf(jpeg);
    auto pngCell = cellOf(png);
    ASSERT_NE(jpegCell, nullptr);
    ASSERT_NE(pngCell, nullptr);

    // A held-out crop saved at quality 50 and kept as PNG: no JPEG header, blocks in its pixels.
    std::vector<uchar> bytes;
    ASSERT_TRUE(cv::imencode(".jpg",
                             cv::imread(std::string(PM_TEST_DATA_DIR) + "/sr_validation/LadyBird_hr.png"),
                             bytes, {cv::IMWRITE_JPEG_QUALITY, 50}));
    const std::string fromJpeg = dir.filePath("was_jpeg.png").toStdString();
    ASSERT_TRUE(cv::imwrite(fromJpeg, cv::imdecode(bytes, cv::IMREAD_COLOR)));
    auto fromJpegCell = cellOf(fromJpeg);
    ASSERT_NE(fromJpegCell, nullptr);

    panel->onResSelectResourceSlt(jpegCell);
    EXPECT_EQ(PreviewPlan(panel), "photo-jpeg x4");
    panel->onResSelectResourceSlt(pngCell);
    EXPECT_EQ(PreviewPlan(panel), "photo x4");
    panel->onResSelectResourceSlt(fromJpegCell);
    EXPECT_EQ(PreviewPlan(panel), "photo-jpeg x4");
    panel->onResSelectResourceSlt(jpegCell);
    EXPECT_EQ(PreviewPlan(panel), "photo-jpeg x4");
    // A change of setting plans the same picture again, with its source's choice.
    app()->setUpScale(2);
    panel->updateScalingPipeline();
    EXPECT_EQ(PreviewPlan(panel), "photo-jpeg x2");
    app()->setUseTwoPass(true);
    panel->updateScalingPipeline();
    EXPECT_EQ(PreviewPlan(panel), "smooth x1, photo x2");

    app()->setUseTwoPass(false);
    app()->setUpScale(2);
    panel->onResSelectResourceSlt(nullptr);
    ASSERT_TRUE(useTestCatalogue());
}

// Another picture selected while the models of the shown one are being attached (the user clicks
// the next picture as its preview starts): the models went to the previous picture's effects, so
// the new picture's effects get theirs before its preview starts, which would otherwise fail for
// want of them. The model is the shipped x2 package, installed under a catalogue that names it.
TEST_F(PlayerPanel, APictureSelectedWhileModelsAreAttachedGetsItsOwnBeforeItsPreview) {
    ASSERT_TRUE(loadTestCatalogue());
    const QString shipped = QString(PM_TEST_BIN_DIR) + "/model/super_resolution_v3/onnx/sr_x2.brp";
    QFile package(shipped);
    ASSERT_TRUE(package.open(QIODevice::ReadOnly)) << shipped.toStdString();
    const QByteArray md5 = QCryptographicHash::hash(package.readAll(), QCryptographicHash::Md5).toHex();
    const QString folder = CGlobal::getInstance()->modelSettings().getModelPath() + "/" +
                           AIModelManager::modelSubFolder(1, true);
    QDir().mkpath(folder);
    QFile::remove(folder + "/sr_x2.brp");
    ASSERT_TRUE(QFile::copy(shipped, folder + "/sr_x2.brp"));
    ASSERT_TRUE(useCatalogue(R"({"arguments": {"options": ["style", "scale"], "style": ["smooth"], "scale": ["x2"]},
                                 "models": {"smooth_x2": ["sr_x2", ")" + md5 + R"("]}})"));
    app()->setCurrentStyle("smooth");
    app()->setUseTwoPass(false);
    app()->setFaceEnhanEnabled(false);
    app()->setUpScale(2);
    // The package is the local one, checked by its digest: with "use local models only" off the
    // load compares it with the size recorded for that key, which is not this package's, and asks
    // a server for it instead, so the preview never starts.
    CGlobal::getInstance()->modelSettings().setUseLocalModelOnly(true);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto first = PictureOfSize(dir, 640, 480);
    auto second = PictureOfSize(dir, 800, 600);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    panel->onResSelectResourceSlt(first);
    const auto firstEffects = panel->scalingEffect();
    ASSERT_NE(firstEffects, nullptr);
    ASSERT_FALSE(firstEffects->IsModelsReady());
    QSignalSpy runs(panel->modelInfoThread(), &CLoadModelInfoThread::sendLoadModelInfoFinish);
    const int before = player->refreshes;
    // The overlay found the models present: the thread starts for the first picture, and the
    // second is selected before its end reaches this thread.
    panel->onModeLoadFinish(true, true);
    panel->onResSelectResourceSlt(second);
    ASSERT_NE(panel->scalingEffect(), firstEffects);
    ASSERT_TRUE(waitFor([&] { return player->refreshes > before; }, 30000));
    ASSERT_TRUE(panel->modelInfoThread()->wait(10000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(firstEffects->IsModelsReady()) << "the first run did not attach the model";
    EXPECT_EQ(player->refreshes, before + 1);
    EXPECT_EQ(player->refreshed, panel->scalingEffect()) << "the preview is not of the selected picture";
    ASSERT_NE(player->refreshed, nullptr);
    EXPECT_TRUE(player->refreshed->IsModelsReady()) << "the preview starts on effects without their model";
    EXPECT_EQ(runs.count(), 2);
    panel->onResSelectResourceSlt(nullptr);
    ASSERT_TRUE(useTestCatalogue());
}

}  // namespace
