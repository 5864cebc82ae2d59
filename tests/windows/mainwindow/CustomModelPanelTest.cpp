// The user's own models through the window: "Add model…" of the settings window checks a model made
// here with python3-onnx and lists it, the AI panel offers it under its name as a style (for x2 and,
// chained, x4), a refused model shows its reason, and "Remove" takes it out of both.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

#include "PanelTestSupport.h"
#include "src/app/app/CNuvrelApp.h"
#include "src/app/services/AppModelServices.h"
#include "src/app/settings/CGlobal.h"
#include "src/app/settings/ConfigWin.h"
#include "src/platform/component/CTextButton.h"
#include "src/platform/component/CTextLabel.h"
#include "src/ui/kit/CScrollArea.h"
#include "src/windows/mainwindow/CSuperAiCombox.h"
#include "src/windows/mainwindow/NuvrelProInfo.h"
#include "src/windows/mainwindow/NuvrelSuperAiControl.h"
#include "src/app/settingwindow/NuvrelSetWidget.h"
#include "src/app/settingwindow/SetCustomModelsWidget.h"

using namespace paneltest;

namespace {

QStringList texts(const QList<SuperAIData>& list) {
    QStringList out;
    for (const SuperAIData& d : list) out << d.text;
    return out;
}

class CustomModelPanel : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        const std::string command = std::string(PM_PYTHON3) + " " + PM_CUSTOM_MODEL_SCRIPT + " '" +
                                    folder.path().toStdString() + "' nchw_rgb_01_x2 two_inputs";
        ASSERT_EQ(std::system(command.c_str()), 0);
        // The list lies in the data folder's common model folder, as the program's start-up names it.
        AppModelServices* services = app()->getModelServices();
        services->setCommonModelFolder((dataFolder() + "/CommomModel").toStdString());
        services->installModelApplication();
        ASSERT_TRUE(loadTestCatalogue());
        ASSERT_TRUE(useTestCatalogue());
        services->onResourceSelected();
        NuvrelProInfo::getInstance()->addEffectUi(QByteArray("SuperResolutionAIZELQ_1"),
                                                  QStringLiteral("Finegrain AI"));
        CGlobal::getInstance()->modelSettings().setShowV2Model(false);
        app()->setCurrentStyle("moreDetail-v3");
        app()->setUpScale(2);
        app()->setCustomScale(-1, -1);
    }
    void TearDown() override {
        for (const CustomModelEntry& entry : app()->getModelServices()->customModels())
            app()->getModelServices()->removeCustomModel(CustomModelEntry::StyleOf(entry.name));
    }

    std::unique_ptr<NuvrelSuperAiControl> makePanel() {
        auto panel = std::make_unique<NuvrelSuperAiControl>(
            CNuvrelApp::instance()->services(), ProEffectData{{}, {}, {}, "SuperResolutionAIZELQ_1"});
        panel->updateUI(1.0);
        panel->setProSize(330, panel->getProHeight());
        panel->show();
        QCoreApplication::processEvents();
        return panel;
    }

    QTemporaryDir folder;
};

TEST_F(CustomModelPanel, AModelAddedInTheSettingsIsAStyleOfTheAiPanel) {
    auto settings = std::make_unique<NuvrelSetWidget>(CGlobal::getInstance()->settings());
    settings->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(settings.get()));
    SetCustomModelsWidget* page = settings->customModelsPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->addButton()->getText(), QStringLiteral("Add model…"));
    auto panel = makePanel();
    EXPECT_FALSE(texts(panel->modelBox()->items()).contains("Tiny Net"));

    // A refused model: its reason, nothing listed.
    EXPECT_FALSE(page->addModelFile(folder.filePath("two_inputs.onnx"), "Broken"));
    EXPECT_TRUE(page->messageLabel()->getText().contains("2 inputs"))
        << page->messageLabel()->getText().toStdString();

    ASSERT_TRUE(page->addModelFile(folder.filePath("nchw_rgb_01_x2.onnx"), "Tiny Net"))
        << page->messageLabel()->getText().toStdString();
    ASSERT_EQ(page->list()->count(), 1);
    EXPECT_TRUE(page->list()->item(0)->text().startsWith("Tiny Net (x2"))
        << page->list()->item(0)->text().toStdString();
    EXPECT_TRUE(page->messageLabel()->getText().contains("offered as a style"));
    // The list file is written: a new settings window lists it too.
    EXPECT_TRUE(QFile::exists(dataFolder() + "/CommomModel/super_resolution/custom/onnx.config"));

    // The panel heard of it and offers it under its name, at x2 and (x2 twice) at x4.
    ASSERT_TRUE(waitFor([&] { return texts(panel->modelBox()->items()).contains("Tiny Net"); }))
        << texts(panel->modelBox()->items()).join(", ").toStdString();
    app()->setUpScale(4);
    panel->onProAiModelChanged();
    EXPECT_TRUE(texts(panel->modelBox()->items()).contains("Tiny Net"));
    app()->setUpScale(2);
    panel->onProAiModelChanged();

    // Chosen, it is the stored style.
    const QList<SuperAIData> items = panel->modelBox()->items();
    int row = -1;
    for (int i = 0; i < items.size(); ++i)
        if (items.at(i).value == QVariant(QString("Tiny-Net"))) row = i;
    ASSERT_GE(row, 0);
    emit panel->modelBox()->activated(row);
    QCoreApplication::processEvents();
    EXPECT_EQ(app()->getCurrentStyle(), QByteArray("Tiny-Net"));

    settings->scrollArea()->ensureWidgetVisible(page);
    QCoreApplication::processEvents();
    // What the X server shows of both windows, side by side.
    panel->move(settings->frameGeometry().right() + 20, 0);
    rootShot(settings.get(), "custom_models_settings");
    rootShot(panel.get(), "custom_models_panel");

    page->list()->setCurrentRow(0);
    QTest::mouseClick(page->removeButton(), Qt::LeftButton);
    EXPECT_TRUE(page->messageLabel()->getText().contains("removed"));
    EXPECT_TRUE(waitFor([&] { return !texts(panel->modelBox()->items()).contains("Tiny Net"); }));
    EXPECT_TRUE(app()->getModelServices()->customModels().empty());
}

}  // namespace
