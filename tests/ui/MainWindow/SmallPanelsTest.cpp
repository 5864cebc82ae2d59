// The prompt information and face restoration panels, clicked through QTest; their settings are
// read back from config.json itself.
#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include "PanelTestSupport.h"
#include "app/CNuvrelApp.h"
#include "interface/CGlobal.h"
#include "interface/CLanguage.h"
#include "platform/component/CCheckBox.h"
#include "platform/component/CComBox.h"
#include "platform/component/CTextButton.h"
#include "resources/LocalResourceFolder.h"
#include "ui/MainWindow/NuvrelEixfControl.h"
#include "ui/MainWindow/NuvrelFaceEnControl.h"
#include "ui/MainWindow/NuvrelPlayerWidget.h"
#include "ui/MainWindow/NuvrelProInfo.h"
#include "ui/SettingWidget/CExifInfoDialog.h"

using namespace paneltest;

namespace {

// Clicks the centre of the widget, worked out from its current size, so the panel must have its
// size before this is called.
void click(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier,
                      QPoint(widget->width() / 2, widget->height() / 2));
}

// Registers both effects under the same keys that the tests put into ProEffectData. Each test
// creates one before its panels, so it does not depend on another test having run first.
struct Registered {
    Registered() {
        NuvrelProInfo::getInstance()->addEffectUi(QByteArray("ImageExif"), QStringLiteral("Image Prompt"));
        NuvrelProInfo::getInstance()->addEffectUi(QByteArray("faceEnhancer"),
                                                  QStringLiteral("Face Restoration"));
    }
};

}  // namespace

TEST(PromptPanelTest, KeepThePromptWritesOnlyExpExif) {
    Registered registered;
    // A first read of the language stores its default; let that happen, and reach the file, before
    // the baseline is taken.
    CLanguage::getInstance()->getSavedLanguage();
    // Sets the starting state before the panel is built: the box must begin unchecked for the
    // first click to turn the setting on.
    CGlobal::getInstance()->setExpExif(false);
    NuvrelEixfControl panel(ProEffectData{{}, {}, {}, "ImageExif"});
    panel.setProSize(310, 72);
    panel.show();
    EXPECT_EQ(panel.getProHeight(), 72);
    EXPECT_FALSE(panel.getKeepBox()->isChecked());
    player()->clearCalls();
    // Taken after the panel is shown, so only what the two clicks write can differ from it.
    const QJsonObject before = readConfig();

    click(panel.getKeepBox());
    EXPECT_TRUE(readConfig().value("ExpExif").toBool());
    click(panel.getKeepBox());
    const QJsonObject after = readConfig();
    EXPECT_FALSE(after.value("ExpExif").toBool());
    // No re-processing, and nothing but ExpExif changed.
    EXPECT_TRUE(player()->calls().isEmpty());
    // Walks the keys of the later file, so a key that the clicks added is compared with an
    // undefined value and fails too.
    for (const QString& key : after.keys()) {
        if (key != "ExpExif") {
            EXPECT_EQ(after.value(key), before.value(key)) << key.toStdString();
        }
    }
}

// Goes through three states in order: button disabled, button enabled without an image, and button
// enabled with one. Only the last may emit the request, so the spy's count stays 0 until then.
TEST(PromptPanelTest, ViewFollowsTheSelectionAndNeedsAnImage) {
    Registered registered;
    NuvrelEixfControl panel(ProEffectData{{}, {}, {}, "ImageExif"});
    panel.setProSize(310, 72);
    panel.show();
    QSignalSpy spy(&panel, &NuvrelEixfControl::sendViewPromptRequested);
    EXPECT_FALSE(panel.getViewButton()->isEnabled());
    click(panel.getViewButton());
    EXPECT_EQ(spy.count(), 0);

    // Emitting the application's signal by hand stands in for a selection made in the image list.
    emit app()->sendDelResEnabeld(true);
    ASSERT_TRUE(panel.getViewButton()->isEnabled());
    // Enabled but no image in the preview: nothing.
    player()->setCurrentImage({}, {}, PairF());
    click(panel.getViewButton());
    EXPECT_EQ(spy.count(), 0);

    player()->setCurrentImage(std::make_shared<LocalResourceFolder>(0, "img"), {}, PairF(640, 480));
    click(panel.getViewButton());
    EXPECT_EQ(spy.count(), 1);
    // The prompt information dialog opens over the panel.
    CExifInfoDialog* shown = nullptr;
    // The wait must be fatal on failure, because shown is dereferenced right after it. The lambda
    // runs again and again while events are processed, and sets shown once a visible dialog turns
    // up.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<CExifInfoDialog*>(widget);
            if (dialog && dialog->isVisible()) shown = dialog;
        }
        return shown != nullptr;
    }, 20000));
    // The player is shared by all tests in this program, so the dialog is closed and the image
    // taken away again before going on.
    shown->close();
    player()->setCurrentImage({}, {}, PairF());

    emit app()->sendDelResEnabeld(false);
    EXPECT_FALSE(panel.getViewButton()->isEnabled());
    // Both controls sit on one line.
    EXPECT_EQ(panel.getViewButton()->y(), panel.getKeepBox()->y());
    EXPECT_GT(panel.getViewButton()->x(), panel.getKeepBox()->x() + panel.getKeepBox()->width());
}

TEST(FacePanelTest, SwitchAndBlendAreStoredAndReprocessThePreview) {
    Registered registered;
    // Both values are stored before the panel is built, and the checks below expect it to start
    // from them: box checked, blend index 1.
    app()->setFaceEnhanEnabled(true);
    app()->setFaceEnhanBlend(1);
    NuvrelFaceEnControl panel(ProEffectData{{}, {}, {}, "faceEnhancer"});
    panel.setProSize(310, 100);
    panel.show();
    EXPECT_EQ(panel.getProHeight(), 100);
    EXPECT_TRUE(panel.getEnableBox()->isChecked());
    EXPECT_EQ(panel.getBlendBox()->currentIndex(), 1);
    EXPECT_TRUE(panel.getBlendBox()->isEnabled());
    // Drops the calls recorded while the panel was set up, so the list below holds only what the
    // click caused.
    player()->clearCalls();

    // Unchecking disables the blend box at once and re-processes; the blend stays stored.
    click(panel.getEnableBox());
    EXPECT_FALSE(panel.getBlendBox()->isEnabled());
    // The default of true makes a missing key fail here; a plain toBool() would read it as false
    // and pass. The -1 given to toInt() further down does the same for a blend of 0.
    EXPECT_FALSE(readConfig().value("FaceEnhanEnabled").toBool(true));
    EXPECT_EQ(readConfig().value("FaceEnhanBlend").toInt(), 1);
    EXPECT_EQ(player()->calls(), QStringList{"playerTryRefresh(true)"});

    click(panel.getEnableBox());
    EXPECT_TRUE(panel.getBlendBox()->isEnabled());
    // Switching the box back on may record a refresh of its own, so the list is emptied before the
    // blend changes.
    player()->clearCalls();
    panel.getBlendBox()->setCurrentIndex(0);
    EXPECT_EQ(readConfig().value("FaceEnhanBlend").toInt(-1), 0);
    EXPECT_EQ(app()->getFaceEnhanBlend(), 0);
    EXPECT_EQ(player()->calls(), QStringList{"playerTryRefresh(true)"});
    // Choosing the entry that is already current reports nothing.
    panel.getBlendBox()->setCurrentIndex(0);
    // The list was not cleared after the change to index 0, so the one call is still that one and
    // a second would show up as 2.
    EXPECT_EQ(player()->calls().size(), 1);

    // The blend box sits on the next line, 8 design pixels right of the value column.
    EXPECT_EQ(panel.getBlendBox()->x(), panel.getValueX() + 8);
    EXPECT_GT(panel.getBlendBox()->y(), panel.getEnableBox()->y() + panel.getEnableBox()->height());
}

TEST(SmallPanelsScreenshotTest, BothPanelsAtScalesOneAndTwo) {
    Registered registered;
    for (double scale : {1.0, 2.0}) {
        NuvrelEixfControl prompt(ProEffectData{{}, {}, {}, "ImageExif"});
        NuvrelFaceEnControl face(ProEffectData{{}, {}, {}, "faceEnhancer"});
        // The casts give both entries the same pointer type, which a braced list in a range-for
        // needs.
        for (NuvrelBaseProWidget* panel :
             {static_cast<NuvrelBaseProWidget*>(&prompt), static_cast<NuvrelBaseProWidget*>(&face)}) {
            panel->setStyleSheet("background:rgb(41,42,43);");
            panel->updateUI(scale);
            // The size is given in scaled pixels: the width of 330 becomes 660 at scale 2.
            panel->setProSize(static_cast<int>(330 * scale), static_cast<int>(panel->getProHeight() * scale));
            panel->show();
            QCoreApplication::processEvents();
        }
        // The scale is part of the name, so the second pass does not overwrite the first:
        // prompt_panel_x1 and prompt_panel_x2.
        const QImage promptShot = screenshot(&prompt, QString("prompt_panel_x%1").arg(scale));
        const QImage faceShot = screenshot(&face, QString("face_panel_x%1").arg(scale));
        // A panel that drew nothing would give one flat colour; more than four means that text or
        // controls were painted.
        EXPECT_GT(colourCount(promptShot), 4);
        EXPECT_GT(colourCount(faceShot), 4);
        // The panel background (51,52,53) fills the area under the title row.
        const int titleBottom = static_cast<int>(34 * scale);
        EXPECT_TRUE(
            hasColourNear(faceShot, QRect(0, titleBottom + 2, faceShot.width(), 4), QColor(51, 52, 53), 2));
    }
}
