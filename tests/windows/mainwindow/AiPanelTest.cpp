// The AI model and upscale panel over a test catalogue: entries, fall-backs, stored codes read
// back from config.json, the custom row and its animation, the information dialog shown once and
// the device switch that fails.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QTest>

#include <QTemporaryDir>
#include "PanelTestSupport.h"
#include "src/app/app/CNuvrelApp.h"
#include "src/app/hardware/SystemFacts.h"
#include "src/ai/effects/SRSScale.h"
#include "src/ai/effects/SRScalingPipeline.h"
#include "src/inference/imageai/ImageAI.h"
#include "src/app/settings/CGlobal.h"
#include "src/app/settings/ConfigWin.h"
#include "src/platform/component/CCheckBox.h"
#include "src/platform/component/CComBox.h"
#include "src/platform/component/CLineEdit.h"
#include "src/platform/component/CRoundWidget.h"
#include "src/platform/component/CSvgButton.h"
#include "src/platform/component/CTextButton.h"
#include "src/platform/component/CTextLabel.h"
#include "src/platform/desktop/RecordingDesktopServices.h"
#include "src/host/resources/LocalResourceFolder.h"
#include "src/host/resources/LocalResourceManager.h"
#include "src/ui/kit/CMessageBox.h"
#include "src/windows/mainwindow/BaseInfoWidget.h"
#include "src/windows/mainwindow/CExpProcessWidget.h"
#include "src/windows/mainwindow/CSuperAiCombox.h"
#include "src/windows/mainwindow/CSuperAiItem.h"
#include "src/windows/mainwindow/HardwareCheckWidget.h"
#include "src/windows/mainwindow/NuvrelPlayerWidget.h"
#include "src/windows/mainwindow/NuvrelProInfo.h"
#include "src/windows/mainwindow/NuvrelSuperAiControl.h"
#include "src/windows/mainwindow/SuperInfoDialog.h"
#include "src/windows/mainwindow/SuperStyleInfo.h"
#include "src/ui/kit/PorSpinbox.h"

using namespace paneltest;

namespace {

class AiPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(loadTestCatalogue());
        NuvrelProInfo::getInstance()->addEffectUi(QByteArray("SuperResolutionAIZELQ_1"),
                                                  QStringLiteral("Finegrain AI"));
        CGlobal::getInstance()->modelSettings().setShowV2Model(false);
        app()->setCurrentStyle("moreDetail-v3");
        app()->setTwoPassStyle("moreDetail-v3");
        app()->setUpScale(2);
        app()->setCustomScale(-1, -1);
        player()->setCurrentImage({}, {}, PairF());
        player()->clearCalls();
    }

    std::unique_ptr<NuvrelSuperAiControl> makePanel(double scale = 1.0) {
        auto panel = std::make_unique<NuvrelSuperAiControl>(
            CNuvrelApp::instance()->services(), ProEffectData{{}, {}, {}, "SuperResolutionAIZELQ_1"});
        panel->updateUI(scale);
        panel->setProSize(static_cast<int>(330 * scale), static_cast<int>(panel->getProHeight() * scale));
        panel->show();
        QCoreApplication::processEvents();
        return panel;
    }

    static QStringList texts(const QList<SuperAIData>& list) {
        QStringList out;
        for (const SuperAIData& d : list) out << d.text;
        return out;
    }

    static int rowOf(CSuperAiCombox* box, const QVariant& value) {
        const QList<SuperAIData> items = box->items();
        for (int i = 0; i < items.size(); ++i)
            if (items.at(i).value == value) return i;
        return -1;
    }

    static void choose(CSuperAiCombox* box, const QVariant& value) {
        const int row = rowOf(box, value);
        ASSERT_GE(row, 0);
        emit box->activated(row);
    }

    static bool runToEnd(QPropertyAnimation* animation) { return finishAnimation(animation); }

    static void typeInto(PorSpinbox* spin, const QString& text) {
        CLineEdit* edit = spin->edit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
};

}  // namespace

TEST_F(AiPanelTest, EntriesFollowTheCatalogueAndHideV2Styles) {
    auto panel = makePanel();
    // A style without a table entry shows the catalogue's title; one without either is not offered.
    EXPECT_EQ(texts(panel->modelBox()->items()),
              (QStringList{"Finegrain GAN  v3", "Verisim  v3", "Plushline  v3", "Crisp"}));
    QStringList twoPass;
    for (int i = 0; i < panel->twoPassBox()->count(); ++i) twoPass << panel->twoPassBox()->itemText(i);
    EXPECT_EQ(twoPass, (QStringList{"Finegrain GAN  v3", "Plushline  v3"}));
    EXPECT_EQ(texts(panel->scaleBox()->items()),
              (QStringList{"x1", "x2", "x4", "x8", "1K", "2K", "4K", "8K", "Custom Resolution"}));
    EXPECT_EQ(panel->getProHeight(), 248);

    CGlobal::getInstance()->modelSettings().setShowV2Model(true);
    panel->onProAiModelChanged();
    EXPECT_EQ(texts(panel->modelBox()->items()),
              (QStringList{"Finegrain GAN  v3", "Finegrain GAN  v2", "Verisim  v3", "Plushline  v3",
                           "Plushline  v2", "Crisp"}));
    CGlobal::getInstance()->modelSettings().setShowV2Model(false);
}

TEST_F(AiPanelTest, StyleWithoutX4DisablesTheLargeEntriesAndFallsBackToX1) {
    CGlobal::getInstance()->modelSettings().setShowV2Model(true);
    app()->setUpScale(-1);
    auto panel = makePanel();
    EXPECT_TRUE(panel->isCustomMode());
    EXPECT_EQ(panel->getProHeight(), 282);
    choose(panel->modelBox(), QString("smooth-v2"));
    EXPECT_FALSE(panel->isX4Supported());
    int disabled = 0;
    for (const SuperAIData& d : panel->scaleBox()->items()) disabled += d.enabled ? 0 : 1;
    EXPECT_EQ(disabled, 7);
    EXPECT_EQ(readConfig().value("useScale").toInt(), 1);
    EXPECT_EQ(readConfig().value("useModel1").toString(), "smooth-v2");
    // The open custom row closed at once, without an animation.
    EXPECT_FALSE(panel->isCustomMode());
    EXPECT_TRUE(panel->customRow()->isHidden());
    EXPECT_EQ(panel->customAnimation()->state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(panel->getProHeight(), 248);
    EXPECT_TRUE(player()->calls().contains("playerTryRefresh(true)"));

    // Back to a style with x4: all entries again, the upscale stays x1.
    choose(panel->modelBox(), QString("moreDetail-v3"));
    for (const SuperAIData& d : panel->scaleBox()->items()) EXPECT_TRUE(d.enabled) << d.text.toStdString();
    EXPECT_EQ(app()->getUpScale(), 1);
    CGlobal::getInstance()->modelSettings().setShowV2Model(false);
}

TEST_F(AiPanelTest, ThreeLineDescriptionAndStyleFallBack) {
    app()->setCurrentStyle("crisp-v3");
    auto panel = makePanel();
    // Three lines: 20 more than the usual 248.
    EXPECT_EQ(panel->getProHeight(), 268);
    int used = 0;
    for (CTextLabel* label : panel->descriptionLabels()) used += label->isVisible() ? 1 : 0;
    EXPECT_EQ(used, 3);
    panel.reset();

    // A current style the catalogue does not offer falls back to the first offered one.
    app()->setCurrentStyle("gone-v9");
    auto second = makePanel();
    EXPECT_EQ(readConfig().value("useModel1").toString(), "moreDetail-v3");
    EXPECT_EQ(second->modelBox()->currentIndex(), 0);
}

TEST_F(AiPanelTest, ResolutionClassesStoreTheirCodes) {
    auto panel = makePanel();
    struct Case {
        int value;
        int stored;
    };
    for (const Case& c : {Case{3000, 3000}, Case{4000, 4000}, Case{4, 4}, Case{1000, 1000}}) {
        choose(panel->scaleBox(), c.value);
        EXPECT_EQ(readConfig().value("useScale").toInt(), c.stored) << c.value;
        EXPECT_EQ(panel->scaleBox()->currentIndex(), rowOf(panel->scaleBox(), c.value));
    }
    EXPECT_EQ(rowOf(panel->scaleBox(), 3000), 6);  // "4K"
    EXPECT_EQ(panel->scaleBox()->items().at(7).text, "8K");
}

TEST_F(AiPanelTest, CustomRowOpensAnimatedAndCommitsTypedSizes) {
    // A committed size starts the inference by itself exactly when "Auto start next time" is ticked.
    for (const auto& [scale, autoStart] : {std::pair{1.0, false}, std::pair{1.5, true}}) {
        SCOPED_TRACE(scale);
        CGlobal::getInstance()->viewSettings().setNextImageAutoRand(autoStart);
        app()->setUpScale(2);
        auto panel = makePanel(scale);
        QSignalSpy heights(panel.get(), &NuvrelBaseProWidget::sendProControlHeightChanged);
        player()->clearCalls();
        choose(panel->scaleBox(), -1);
        EXPECT_EQ(readConfig().value("useScale").toInt(), -1);
        ASSERT_TRUE(runToEnd(panel->customAnimation()));
        EXPECT_TRUE(panel->isCustomMode());
        // The entry itself previews: with auto start it starts the inference (no "AI Inference is
        // required" prompt), as a typed size does.
        const QString chosen = autoStart ? "playerTryRefresh(true)" : "playerTryRefresh(false)";
        EXPECT_EQ(player()->calls().filter("playerTryRefresh").value(0), chosen)
            << player()->calls().join(", ").toStdString();
        EXPECT_EQ(panel->customRow()->height(), static_cast<int>(34 * scale));
        EXPECT_EQ(panel->getProHeight(), 282);
        EXPECT_EQ(panel->height(), static_cast<int>(282 * scale));
        EXPECT_GE(heights.count(), 1);

        // No image and no stored size: the spins show -1.
        EXPECT_EQ(panel->widthSpin()->getValue(), -1);
        player()->clearCalls();
        typeInto(panel->widthSpin(), "1001");
        typeInto(panel->heightSpin(), "70000");
        EXPECT_EQ(readConfig().value("customScaleW").toInt(), 1002);
        EXPECT_EQ(readConfig().value("customScaleH").toInt(), 65500);  // the longest side written
        EXPECT_TRUE(player()->calls().contains("updateScalingPipeline"));
        EXPECT_TRUE(player()->calls().contains(autoStart ? "playerTryRefresh(true)" : "playerTryRefresh(false)"))
            << player()->calls().join(", ").toStdString();

        // Another entry closes the row again.
        choose(panel->scaleBox(), 2);
        ASSERT_TRUE(runToEnd(panel->customAnimation()));
        EXPECT_FALSE(panel->isCustomMode());
        EXPECT_TRUE(panel->customRow()->isHidden());
        EXPECT_EQ(panel->getProHeight(), 248);
        app()->setCustomScale(-1, -1);
    }
    CGlobal::getInstance()->viewSettings().setNextImageAutoRand(true);
}

// The custom fields stopped at 4096: a user typing 30000 x 4236 for a 17000 x 2400 panorama got a
// smaller picture. The fields take it, the settings keep it, and the export's target from them
// plans the whole 30000 pixels on the host; the fields name their limits.
TEST_F(AiPanelTest, ACustomWidthBeyondTheTextureSideIsTakenForAPanorama) {
    auto panel = makePanel();
    choose(panel->scaleBox(), -1);
    ASSERT_TRUE(runToEnd(panel->customAnimation()));
    typeInto(panel->widthSpin(), "30000");
    typeInto(panel->heightSpin(), "4236");
    EXPECT_EQ(panel->widthSpin()->getValue(), 30000);
    EXPECT_EQ(panel->heightSpin()->getValue(), 4236);
    EXPECT_EQ(readConfig().value("customScaleW").toInt(), 30000);
    EXPECT_EQ(readConfig().value("customScaleH").toInt(), 4236);
    EXPECT_TRUE(panel->widthSpin()->toolTip().contains("65500"))
        << panel->widthSpin()->toolTip().toStdString();
    EXPECT_TRUE(panel->widthSpin()->toolTip().contains("200 megapixels"));

    int w = -1, h = -1;
    app()->getCustomScale(w, h);
    auto plan = SRScalingPipeline::Create();
    ASSERT_TRUE(
        plan->Init(PairF(17000, 2400), "moreDetail-v3", CExpProcessWidget::targetScaleFor(-1, w, h), ""));
    EXPECT_NEAR(plan->GetOutputSize().x.value, 30000, 0.5);
    EXPECT_NEAR(plan->GetOutputSize().y.value, 2400 * 30000 / 17000.0, 1.0);
    rootShot(panel.get(), "ai_panel_custom_30000");

    choose(panel->scaleBox(), 2);
    ASSERT_TRUE(runToEnd(panel->customAnimation()));
    app()->setCustomScale(-1, -1);
}

TEST_F(AiPanelTest, SpinsShowTheSelectedImageWithoutStoringIt) {
    app()->setUpScale(-1);
    auto panel = makePanel();
    EXPECT_EQ(panel->widthSpin()->getValue(), -1);
    EXPECT_EQ(panel->heightSpin()->getValue(), -1);
    player()->setCurrentImage(std::make_shared<LocalResourceFolder>(0, "img"), {}, PairF(640, 480));
    emit app()->sendPlayerSelectResChanged(nullptr);
    EXPECT_EQ(panel->widthSpin()->getValue(), 640);
    EXPECT_EQ(panel->heightSpin()->getValue(), 480);
    EXPECT_EQ(readConfig().value("customScaleW").toInt(), -1);
    EXPECT_EQ(readConfig().value("customScaleH").toInt(), -1);
    player()->setCurrentImage({}, {}, PairF());
}

TEST_F(AiPanelTest, SelectedImageGivesTheResolutionHints) {
    ASSERT_TRUE(ensureResourceList());
    resourceList()->Clear();
    QTemporaryDir dir;
    const QString file = dir.filePath("wide.png");
    QImage picture(1000, 800, QImage::Format_RGB32);
    picture.fill(QColor(120, 60, 30));
    ASSERT_TRUE(picture.save(file));
    app()->loadFiles({file}, nullptr, false);
    ASSERT_TRUE(waitImportIdle());
    const auto cells = resourceList()->GetRootFolder()->GetCells();
    ASSERT_EQ(cells.size(), 1u);

    auto panel = makePanel();
    emit app()->sendPlayerSelectResChanged(cells.front());
    CSuperAiItem* fourK = panel->scaleBox()->itemWidget(rowOf(panel->scaleBox(), 3000));
    ASSERT_NE(fourK, nullptr);
    auto plan = SRScalingPipeline::Create();
    ASSERT_TRUE(plan->Init(PairF(1000, 800), "moreDetail-v3", SRSScale::FromResolution(3), ""));
    const PairF out = plan->GetOutputSize();
    EXPECT_EQ(fourK->hint(),
              QString("%1 X %2").arg(static_cast<int>(out.x.value)).arg(static_cast<int>(out.y.value)));
    // Deselecting clears every hint.
    emit app()->sendPlayerSelectResChanged(nullptr);
    EXPECT_TRUE(fourK->hint().isEmpty());
    resourceList()->Clear();
}

TEST_F(AiPanelTest, FirstModelChangeShowsTheInformationDialogOnce) {
    ConfigWin::getInstance()->saveBool("FirChangModel", false);
    auto panel = makePanel();
    int shown = 0;
    auto answer = [&shown] {
        QWidget* dialog = visibleTopLevel("SuperInfoDialog");
        if (!dialog) return false;
        ++shown;
        static_cast<CNuvrelDialog*>(dialog)->done(0);
        return true;
    };
    pollWhile(answer);
    choose(panel->modelBox(), QString("photo-v3"));
    EXPECT_TRUE(waitFor([&shown] { return shown == 1; }));
    EXPECT_TRUE(readConfig().value("FirChangModel").toBool());
    // Watches for a second dialog until the test ends, so that it answers no later test's dialog.
    auto over = std::make_shared<bool>(false);
    pollWhile([answer, over] { return *over || answer(); });
    choose(panel->modelBox(), QString("smooth-v3"));
    choose(panel->scaleBox(), 4);
    *over = true;
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(readConfig().value("useModel1").toString(), "smooth-v3");
    // The description follows the style: two lines.
    int used = 0;
    for (CTextLabel* label : panel->descriptionLabels()) used += label->isVisible() ? 1 : 0;
    EXPECT_EQ(used, 2);
}

// On a fresh profile a change of upscale shows no model information and starts its preview at
// once; the first change of model shows it, while its preview has already been asked for.
TEST_F(AiPanelTest, ModelInformationNeverHoldsThePreviewBack) {
    ConfigWin::getInstance()->saveBool("FirChangModel", false);
    auto panel = makePanel();
    struct Seen {
        int dialogs = 0;
        bool refreshAskedWhileShown = false;
    };
    auto seen = std::make_shared<Seen>();
    auto over = std::make_shared<bool>(false);
    // Answers every information dialog until the test ends (also inside a modal loop).
    pollWhile([seen, over] {
        if (*over) return true;
        auto* dialog = qobject_cast<CNuvrelDialog*>(visibleTopLevel("SuperInfoDialog"));
        if (!dialog) return false;
        ++seen->dialogs;
        seen->refreshAskedWhileShown = player()->calls().contains("playerTryRefresh(true)");
        dialog->done(0);
        return false;
    });
    for (const int scale : {4, 2}) {
        player()->clearCalls();
        choose(panel->scaleBox(), scale);
        EXPECT_TRUE(player()->calls().contains("playerTryRefresh(true)")) << "x" << scale << ": no preview";
        QTest::qWait(200);  // a dialog would be answered by now
        EXPECT_EQ(seen->dialogs, 0) << "x" << scale << ": the model information showed";
    }
    EXPECT_FALSE(readConfig().value("FirChangModel").toBool());

    player()->clearCalls();
    choose(panel->modelBox(), QString("photo-v3"));
    EXPECT_TRUE(waitFor([&] { return seen->dialogs == 1; })) << "the first model change showed nothing";
    EXPECT_TRUE(seen->refreshAskedWhileShown) << "the preview waited for the dialog";
    *over = true;
}

TEST_F(AiPanelTest, FailingDeviceSwitchRestoresTheBoxAndOffersTheDownload) {
    // The adapter would take TensorRT models, whose catalogue this installation lacks: the
    // switch cannot take and the device stays.
    InferenceEnvironment& environment = app()->getInferenceEnvironment();
    environment.tensorRtSupported = true;
    environment.tensorRtDevices = {TensorRtDevice{"NVIDIA Missing Adapter", "tensorrt861-7.5"}};
    auto panel = makePanel();
    ASSERT_EQ(panel->deviceBox()->count(), 2);
    ASSERT_EQ(panel->deviceBox()->currentText(), "CPU");
    desktop()->clear();
    bool messageSeen = false;
    // The busy dialog closes by itself; the message is answered with Download.
    pollWhile([&messageSeen] {
        auto* box = qobject_cast<CMessageBox*>(visibleTopLevel("CMessageBox"));
        if (!box) return false;
        messageSeen = true;
        EXPECT_EQ(box->getButtons().size(), 1);
        box->getButtons().first()->clicked();
        return true;
    });
    panel->deviceBox()->setCurrentText("NVIDIA Missing Adapter");
    EXPECT_TRUE(messageSeen);
    EXPECT_EQ(app()->getHardwareName(), "CPU");
    EXPECT_EQ(panel->deviceBox()->currentText(), "CPU");
    bool linkOpened = false;
    for (const auto& call : desktop()->calls())
        if (call.kind == "openUrl" && !call.args.isEmpty() && call.args.first().contains("pixelmend"))
            linkOpened = true;
    EXPECT_TRUE(linkOpened);
    environment.tensorRtSupported = false;
    environment.tensorRtDevices.clear();
}

TEST_F(AiPanelTest, ScreenshotsAtScalesOneAndTwo) {
    for (double scale : {1.0, 2.0}) {
        auto panel = makePanel(scale);
        panel->setStyleSheet("NuvrelSuperAiControl{background:rgb(41,42,43);}");
        const QImage shot = screenshot(panel.get(), QString("ai_panel_x%1").arg(scale));
        EXPECT_GT(colourCount(shot), 8);
        // The current model's amber badge sits in the model box.
        const QRect model = panel->modelBox()->geometry().translated(panel->getBackground()->pos());
        EXPECT_TRUE(hasColourNear(shot, model, QColor(255, 189, 0), 8));
    }
}

namespace {

// The shipped super-resolution catalogue, as the program reads it.
QByteArray shippedCatalogue() {
    QFile file(PM_SHIPPED_CATALOGUE_DIR "/super_resolution.json");
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Puts the test catalogue back however the test ends.
struct TestCatalogueBack {
    ~TestCatalogueBack() { EXPECT_TRUE(useTestCatalogue()); }
};

// Clicks the panel's info button and reads the names of the dialog's blocks from what it shows.
QStringList infoDialogNames(NuvrelSuperAiControl& panel, const QString& shot, QString* upscale = nullptr) {
    QStringList names;
    bool answered = false;
    QElapsedTimer shown;
    pollWhile([&] {
        auto* dialog = qobject_cast<SuperInfoDialog*>(visibleTopLevel("SuperInfoDialog"));
        if (!dialog) return false;
        // The X server shows the dialog some time after Qt does: grab until it is there (the
        // dialog is closed either way, or its modal loop would never end).
        if (!shown.isValid()) shown.start();
        const QImage image = rootShot(dialog, shot);
        if (colourCount(image) <= 8 && shown.elapsed() < 20000) return false;
        EXPECT_GT(colourCount(image), 8) << "the dialog is not on the screen";
        for (SuperStyleInfo* entry : dialog->entries()) names << entry->nameBadge()->getText();
        if (upscale) *upscale = dialog->upscaleBadge() + ": " + dialog->upscaleTitle();
        dialog->done(0);
        answered = true;
        return true;
    });
    QTest::mouseClick(panel.infoButton(), Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return answered; }));
    return names;
}

}  // namespace

TEST_F(AiPanelTest, TwoPassCannotBeTickedWhileItHasNoModel) {
    TestCatalogueBack back;
    // The shipped catalogue has no second-pass style.
    ASSERT_TRUE(useCatalogue(shippedCatalogue()));
    app()->setUseTwoPass(false);
    auto panel = makePanel();
    EXPECT_EQ(panel->twoPassBox()->count(), 0);
    EXPECT_FALSE(panel->twoPassCheck()->isEnabled());
    QTest::mouseClick(panel->twoPassCheck(), Qt::LeftButton);
    EXPECT_FALSE(panel->twoPassCheck()->isChecked());
    EXPECT_FALSE(app()->getUseTwoPass());
    EXPECT_FALSE(readConfig().value("useTwoPass").toBool());
    panel->setStyleSheet("NuvrelSuperAiControl{background:rgb(41,42,43);}");
    rootShot(panel.get(), "ai_panel_without_two_pass");

    // A catalogue with second-pass styles offers the option again.
    ASSERT_TRUE(useTestCatalogue());
    panel->onProAiModelChanged();
    EXPECT_EQ(panel->twoPassBox()->count(), 2);
    EXPECT_TRUE(panel->twoPassCheck()->isEnabled());
    QTest::mouseClick(panel->twoPassCheck(), Qt::LeftButton);
    EXPECT_TRUE(panel->twoPassCheck()->isChecked());
    EXPECT_TRUE(app()->getUseTwoPass());
    EXPECT_TRUE(panel->twoPassBox()->isEnabled());
    app()->setUseTwoPass(false);
}

TEST_F(AiPanelTest, TheInformationDialogExplainsOnlyTheStylesThatCanRun) {
    TestCatalogueBack back;
    {
        // The table's styles, as the model box offers them, with the dialog's own texts for those
        // it knows and the panel's for the rest.
        auto panel = makePanel();
        QString upscale;
        EXPECT_EQ(infoDialogNames(*panel, "ai_model_info_test_catalogue", &upscale),
                  (QStringList{"Finegrain GAN v3", "Verisim v3", "Plushline v3", "Crisp"}));
        EXPECT_EQ(upscale, "x1: Instructions for using x1 scaling");
        // With "Custom Resolution" chosen the same styles are explained, and the custom size
        // instead of x1.
        choose(panel->scaleBox(), -1);
        ASSERT_TRUE(runToEnd(panel->customAnimation()));
        EXPECT_EQ(infoDialogNames(*panel, "ai_model_info_custom", &upscale),
                  (QStringList{"Finegrain GAN v3", "Verisim v3", "Plushline v3", "Crisp"}));
        EXPECT_EQ(upscale, "Custom: Instructions for using Custom Resolution");
        app()->setUpScale(2);
    }
    {
        // The shipped catalogue: "photo" and "smooth" have their networks here; "moreDetail" has a
        // title and catalogue entries but no package on this machine, so it is not offered, at x2
        // or at x4 (never with another style's network under its name).
        ASSERT_TRUE(useCatalogue(shippedCatalogue()));
        for (int upscale : {2, 4, 3000, -1}) {
            app()->setUpScale(upscale);
            auto panel = makePanel();
            EXPECT_EQ(texts(panel->modelBox()->items()), (QStringList{"Verisim", "Plushline"})) << upscale;
            EXPECT_EQ(infoDialogNames(*panel, "ai_model_info_shipped"),
                      (QStringList{"Verisim", "Plushline"}));
        }
        // A stored style without networks here falls back to the catalogue's default, and says so.
        app()->setCurrentStyle("moreDetail");
        auto panel = makePanel();
        EXPECT_EQ(readConfig().value("useModel1").toString(), "photo");
    }
    {
        // With the v2 styles shown the light "photo-v2" is offered with its badge; "smooth-v2" only
        // once the build packs its networks for degraded sources (the program's packages are the
        // data folder's), never with "smooth"'s under its name.
        ASSERT_TRUE(useCatalogue(shippedCatalogue()));
        CGlobal::getInstance()->modelSettings().setShowV2Model(true);
        const bool smoothLight = QFile::exists(PM_SHIPPED_CATALOGUE_DIR "/../sr_x2_jpeg_light.onnx") &&
                                 QFile::exists(PM_SHIPPED_CATALOGUE_DIR "/../sr_x4_jpeg_light.onnx");
        QStringList shown{"Verisim", "Plushline", "Verisim  v2"};
        if (smoothLight) shown << "Plushline  v2";
        for (int upscale : {2, 4, -1}) {
            app()->setUpScale(upscale);
            auto panel = makePanel();
            EXPECT_EQ(texts(panel->modelBox()->items()), shown) << upscale;
            for (const SuperAIData& d : panel->modelBox()->items())
                EXPECT_EQ(d.light, d.value.toString().endsWith("-v2")) << d.value.toString().toStdString();
            QStringList explained;
            for (const QString& name : shown) explained << name.simplified();
            EXPECT_EQ(infoDialogNames(*panel, "ai_model_info_shipped_light"), explained);
        }
        // The default a stored style falls back to is the measured table's for the processor: the
        // light style where the full networks are over the budget (AVX2 here), else the catalogue's.
        // A stored style that is offered is kept on every processor.
        struct Case {
            const char* processor;
            ModelPrecision::Instructions instructions;
            const char* stored;
            const char* kept;
        };
        for (const Case& c : {Case{"AVX2", {false, false, false}, "moreDetail", "photo-v2"},
                              Case{"AVX-512 VNNI", {true, true, true}, "moreDetail", "photo"},
                              Case{"AVX2", {false, false, false}, "photo", "photo"},
                              Case{"AVX-512 VNNI", {true, true, true}, "photo-v2", "photo-v2"}}) {
            SCOPED_TRACE(std::string(c.processor) + " " + c.stored);
            dynamic_cast<ImageAI&>(ImageAI::Instance()).SetProcessorInstructions(c.instructions);
            app()->setCurrentStyle(c.stored);
            auto panel = makePanel();
            EXPECT_EQ(readConfig().value("useModel1").toString(), c.kept);
        }
        dynamic_cast<ImageAI&>(ImageAI::Instance()).SetProcessorInstructions(ModelPrecision::ThisProcessor());
        CGlobal::getInstance()->modelSettings().setShowV2Model(false);
        app()->setUpScale(2);
    }
}

// The processor, as the start-up lists it (its name read by the system facts), is named the same
// in the AI panel, in the hardware dialog and in the export dialog.
TEST_F(AiPanelTest, TheDeviceHasOneNameInThePanelTheHardwareDialogAndTheExportDialog) {
    InferenceEnvironment& environment = app()->getInferenceEnvironment();
    const std::vector<HardwareDevice> devices = environment.hardwareDevices;
    const QString processor = QString::fromStdString(SystemFacts::processorName()).trimmed();
    for (HardwareDevice& device : environment.hardwareDevices)
        if (device.name == "CPU") device.description = processor.toStdString();
    struct Restore {
        InferenceEnvironment& environment;
        std::vector<HardwareDevice> devices;
        ~Restore() { environment.hardwareDevices = devices; }
    } restore{environment, devices};
    ASSERT_EQ(app()->getHardwareName(), "CPU");

    auto panel = makePanel();
    const QString inPanel = panel->deviceBox()->currentText();
    panel->setStyleSheet("NuvrelSuperAiControl{background:rgb(41,42,43);}");
    rootShot(panel.get(), "ai_panel_device");
    EXPECT_EQ(inPanel, processor);

    CExpProcessWidget exportDialog{CNuvrelApp::instance()->services(), std::vector<CellPtr>{}, false};
    exportDialog.releaseExporter();
    EXPECT_EQ(exportDialog.hardwareText(), inPanel);
    exportDialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&exportDialog));
    rootShot(&exportDialog, "export_dialog_device");
    exportDialog.hide();

    // The hardware dialog of the real collection: its processor line, name then clock.
    QString inHardwareDialog;
    auto enabledAt = std::make_shared<QElapsedTimer>();
    pollWhile([&inHardwareDialog, enabledAt] {
        auto* dialog = qobject_cast<HardwareCheckWidget*>(visibleTopLevel("HardwareCheckWidget"));
        if (!dialog || !dialog->closeButton()->isEnabled()) return false;
        // The last panel slides in for half a second after Close is usable.
        if (!enabledAt->isValid()) enabledAt->start();
        if (enabledAt->elapsed() < 700) return false;
        if (auto* base = qobject_cast<BaseInfoWidget*>(dialog->panels().value(0)))
            inHardwareDialog = base->cpuText();
        rootShot(dialog, "hardware_dialog_device");
        QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        return true;
    });
    app()->runHardwareCheck(false);
    EXPECT_EQ(inHardwareDialog.section(" ~", 0, 0), inPanel) << inHardwareDialog.toStdString();
}
