// The prompt information and face restoration panels, clicked through QTest; their settings are
// read back from config.json itself.
#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonObject>
#include <QSignalSpy>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QHelpEvent>
#include <QToolTip>

#include "PanelTestSupport.h"
#include "src/app/app/CNuvrelApp.h"
#include "src/decoders/opencv/OpenCVResource.h"
#include "src/app/settings/CGlobal.h"
#include "src/app/settings/CLanguage.h"
#include "src/app/settings/ExportSettings.h"
#include "src/platform/component/CCheckBox.h"
#include "src/platform/component/CComBox.h"
#include "src/platform/component/CTextButton.h"
#include "src/host/resources/LocalResourceFolder.h"
#include "src/windows/mainwindow/NuvrelEixfControl.h"
#include "src/windows/mainwindow/NuvrelFaceEnControl.h"
#include "src/windows/mainwindow/NuvrelPlayerWidget.h"
#include "src/windows/mainwindow/NuvrelProInfo.h"
#include "src/app/settingwindow/CExifInfoDialog.h"

using namespace paneltest;

namespace {

// Puts the two panels on the application's shared services, drives them with mouse clicks and
// application signals, and checks what follows in the widgets, in config.json and in the calls the
// player recorded. The settings and the player outlive each test, so tests set the values they
// rely on before building a panel and clear the recorded calls just before the action they
// measure. Each test also constructs Registered before its panel, under the same ids that the
// panels receive in ProEffectData. Picture and selection changes arrive as application signals,
// and the tests that send them finish by sending the empty or disabled state.
void click(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier,
                      QPoint(widget->width() / 2, widget->height() / 2));
}

// The work is done in the constructor and there is no destructor, so the entries stay in the
// singleton after the test ends and the next test adds the same ids again.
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
    // The box must start unchecked, so that the first click stores true and the second stores
    // false.
    CGlobal::getInstance()->exportSettings().setExpExif(false);
    NuvrelEixfControl panel{CNuvrelApp::instance()->services(), ProEffectData{{}, {}, {}, "ImageExif"}};
    panel.setProSize(310, 72);
    panel.show();
    EXPECT_EQ(panel.getProHeight(), 72);
    EXPECT_FALSE(panel.getKeepBox()->isChecked());
    // Drops whatever building and showing the panel recorded, so the empty list expected below
    // speaks for the two clicks alone.
    player()->clearCalls();
    const QJsonObject before = readConfig();

    click(panel.getKeepBox());
    EXPECT_TRUE(readConfig().value("ExpExif").toBool());
    click(panel.getKeepBox());
    const QJsonObject after = readConfig();
    EXPECT_FALSE(after.value("ExpExif").toBool());
    // No re-processing, and nothing but ExpExif changed.
    EXPECT_TRUE(player()->calls().isEmpty());
    // Walking the keys of the later snapshot also catches a key the clicks added: its earlier
    // value is undefined and compares unequal.
    for (const QString& key : after.keys()) {
        if (key != "ExpExif") {
            EXPECT_EQ(after.value(key), before.value(key)) << key.toStdString();
        }
    }
}

namespace {

// Export settings of the panel's own, in memory: the store keeps its own value meanwhile.
class MemoryExportSettings : public ExportSettings {
public:
    bool getExpExif() override { return exif; }
    void setExpExif(bool value) override { exif = value; }
    // Starts as true while the test sets the stored value to false, so the box's first state tells
    // which of the two the panel read.
    bool exif = true;
};

}  // namespace

// The panel reads and writes the settings it was given, not the process's settings object.
TEST(PromptPanelTest, TheKeepBoxFollowsTheSettingsThePanelWasGiven) {
    Registered registered;
    CLanguage::getInstance()->getSavedLanguage();
    CGlobal::getInstance()->exportSettings().setExpExif(false);
    const QJsonObject before = readConfig();
    // Declared before the panel and therefore destroyed after it; the panel's clicks write into
    // this very object.
    MemoryExportSettings exports;
    const AppServices app = CNuvrelApp::instance()->services();
    // The initialisers are positional: only the first slot is replaced, and the others pass on the
    // application's own settings.
    const AppSettings settings{
        exports,           app.settings.models,    app.settings.network, app.settings.storage,
        app.settings.view, app.settings.promotion, app.settings.fonts};
    const AppServices given{app.models, app.choices, app.devices, app.images, app.exports, app.dialogs,
                            app.window, app.player,  app.updates, app.events, settings};
    NuvrelEixfControl panel{given, ProEffectData{{}, {}, {}, "ImageExif"}};
    panel.setProSize(310, 72);
    panel.show();
    EXPECT_TRUE(panel.getKeepBox()->isChecked());
    click(panel.getKeepBox());
    EXPECT_FALSE(exports.exif);
    click(panel.getKeepBox());
    EXPECT_TRUE(exports.exif);
    // Comparing the whole file shows that neither click reached the store, under ExpExif or any
    // other key.
    EXPECT_EQ(readConfig(), before);
}

namespace {

// A JPEG in `folder`, with `prompt` as its EXIF user comment when given (written by exiftool).
std::shared_ptr<Resource> PromptPicture(const QTemporaryDir& folder, const QString& name, const QString& prompt) {
    const QString path = folder.filePath(name);
    // The file has to exist before exiftool runs, because exiftool edits it in place. Only the
    // metadata matters to the callers, not the pixels.
    QImage(32, 24, QImage::Format_RGB32).save(path, "JPEG");
    if (!prompt.isEmpty()) {
        QProcess exiftool;
        // The arguments go as a list without a shell, so a prompt with spaces needs no quoting.
        // The overwrite option keeps exiftool from leaving a backup copy in the folder.
        exiftool.start("exiftool", {"-q", "-overwrite_original", "-UserComment=" + prompt, path});
        // Also false when exiftool could not be started, so a machine without it fails here and
        // not later with a missing View button.
        EXPECT_TRUE(exiftool.waitForFinished(20000));
        EXPECT_EQ(exiftool.exitCode(), 0) << exiftool.readAllStandardError().toStdString();
    }
    auto resource = std::make_shared<OpenCVResource>();
    resource->SetPath(path.toStdString());
    return resource;
}

}  // namespace

// View shows only for a picture that has a prompt: it would open "No prompt information" otherwise.
TEST(PromptPanelTest, ViewShowsOnlyWhileThePictureHasAPrompt) {
    Registered registered;
    QTemporaryDir folder;
    NuvrelEixfControl panel{CNuvrelApp::instance()->services(), ProEffectData{{}, {}, {}, "ImageExif"}};
    panel.setProSize(310, 72);
    panel.show();
    emit app()->sendDelResEnabeld(true);
    // The plain picture sits between two with prompts, so View has to appear, vanish and appear
    // again; the third row cannot pass on what the first one left visible.
    const struct {
        const char* name;
        const char* prompt;
    } rows[] = {{"prompt.jpg", "a lighthouse at dusk"}, {"plain.jpg", ""}, {"second.jpg", "red kite"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto picture = PromptPicture(folder, row.name, row.prompt);
        emit app()->sendPlayerRefrushFinish(picture);
        // Tests the first character: an empty prompt begins with the terminating zero and takes
        // the other branch.
        if (*row.prompt) {
            EXPECT_TRUE(waitFor([&] { return panel.getViewButton()->isVisible(); })) << "no View for a prompt";
        } else {
            QTest::qWait(300);  // the file is read by then
            EXPECT_FALSE(panel.getViewButton()->isVisible()) << "View for a picture without a prompt";
        }
    }
    // A null picture hides View at once, so this is checked without waiting.
    emit app()->sendPlayerRefrushFinish(nullptr);
    EXPECT_FALSE(panel.getViewButton()->isVisible());
    emit app()->sendDelResEnabeld(false);
}

TEST(PromptPanelTest, ViewFollowsTheSelectionAndNeedsAnImage) {
    Registered registered;
    QTemporaryDir folder;
    NuvrelEixfControl panel{CNuvrelApp::instance()->services(), ProEffectData{{}, {}, {}, "ImageExif"}};
    panel.setProSize(310, 72);
    panel.show();
    // The picture alone makes View visible; it stays disabled until the selection signal below, so
    // the two states are checked separately.
    emit app()->sendPlayerRefrushFinish(PromptPicture(folder, "prompt.jpg", "a quiet harbour"));
    ASSERT_TRUE(waitFor([&] { return panel.getViewButton()->isVisible(); }));
    // The count is never reset: it stays 0 through the disabled click and the click without an
    // image, then becomes 1.
    QSignalSpy spy(&panel, &NuvrelEixfControl::sendViewPromptRequested);
    EXPECT_FALSE(panel.getViewButton()->isEnabled());
    click(panel.getViewButton());
    EXPECT_EQ(spy.count(), 0);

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
    // Polls while events are processed, for up to 20 seconds. Visibility is checked too, because
    // the top-level list also holds hidden widgets.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<CExifInfoDialog*>(widget);
            if (dialog && dialog->isVisible()) shown = dialog;
        }
        return shown != nullptr;
    }, 20000));
    shown->close();
    player()->setCurrentImage({}, {}, PairF());

    emit app()->sendDelResEnabeld(false);
    EXPECT_FALSE(panel.getViewButton()->isEnabled());
    emit app()->sendPlayerRefrushFinish(nullptr);
    // Both controls sit on one line.
    EXPECT_EQ(panel.getViewButton()->y(), panel.getKeepBox()->y());
    EXPECT_GT(panel.getViewButton()->x(), panel.getKeepBox()->x() + panel.getKeepBox()->width());
}

TEST(FacePanelTest, SwitchAndBlendAreStoredAndReprocessThePreview) {
    Registered registered;
    // Both values are stored before the panel is built, since it takes its first checked state and
    // blend index from them.
    app()->setFaceEnhanEnabled(true);
    app()->setFaceEnhanBlend(1);
    NuvrelFaceEnControl panel{CNuvrelApp::instance()->services(), ProEffectData{{}, {}, {}, "faceEnhancer"}};
    panel.setProSize(310, 100);
    panel.show();
    EXPECT_EQ(panel.getProHeight(), 100);
    EXPECT_TRUE(panel.getEnableBox()->isChecked());
    EXPECT_EQ(panel.getBlendBox()->currentIndex(), 1);
    EXPECT_TRUE(panel.getBlendBox()->isEnabled());
    player()->clearCalls();

    // Unchecking disables the blend box at once and re-processes; the blend stays stored.
    click(panel.getEnableBox());
    EXPECT_FALSE(panel.getBlendBox()->isEnabled());
    // The fallback is true, so a missing key fails here: false must really have been written.
    EXPECT_FALSE(readConfig().value("FaceEnhanEnabled").toBool(true));
    EXPECT_EQ(readConfig().value("FaceEnhanBlend").toInt(), 1);
    EXPECT_EQ(player()->calls(), QStringList{"playerTryRefresh(true)"});

    click(panel.getEnableBox());
    EXPECT_TRUE(panel.getBlendBox()->isEnabled());
    // Checking the box again is only preparation; clearing afterwards leaves the blend change as
    // the sole source of the call expected below.
    player()->clearCalls();
    panel.getBlendBox()->setCurrentIndex(0);
    // The expected value is 0, which is also what toInt gives by default for a missing key; the
    // fallback of -1 keeps the two apart.
    EXPECT_EQ(readConfig().value("FaceEnhanBlend").toInt(-1), 0);
    EXPECT_EQ(app()->getFaceEnhanBlend(), 0);
    EXPECT_EQ(player()->calls(), QStringList{"playerTryRefresh(true)"});
    // Choosing the entry that is already current reports nothing.
    panel.getBlendBox()->setCurrentIndex(0);
    // Still the one call from the change to index 0.
    EXPECT_EQ(player()->calls().size(), 1);

    // The blend box sits on the next line, 8 design pixels right of the value column.
    EXPECT_EQ(panel.getBlendBox()->x(), panel.getValueX() + 8);
    EXPECT_GT(panel.getBlendBox()->y(), panel.getEnableBox()->y() + panel.getEnableBox()->height());
}

// Each way of putting a restored face back is explained where it is chosen: a tooltip on each
// entry, and the box's own tooltip (shown on hover) explains the current one.
TEST(FacePanelTest, EachBlendSaysWhatItDoes) {
    Registered registered;
    app()->setFaceEnhanEnabled(true);
    app()->setFaceEnhanBlend(1);
    NuvrelFaceEnControl panel{CNuvrelApp::instance()->services(), ProEffectData{{}, {}, {}, "faceEnhancer"}};
    panel.setProSize(310, 100);
    panel.show();
    CComBox* box = panel.getBlendBox();
    ASSERT_EQ(box->count(), 2);
    // Index 1 is already current, so the first pass checks the tooltip the panel set up at the
    // start and the second checks that it follows a change.
    for (int index : {1, 0}) {
        SCOPED_TRACE(index);
        box->setCurrentIndex(index);
        const QString tip = box->itemData(index, Qt::ToolTipRole).toString();
        EXPECT_TRUE(tip.startsWith(box->itemText(index) + ":")) << tip.toStdString();
        // Requires more than 20 characters beyond the label: a 6-character label needs a tip of at
        // least 27.
        EXPECT_GT(tip.size(), box->itemText(index).size() + 20) << "no explanation";
        // Sending the help event directly shows the tooltip without moving the pointer or waiting
        // out the hover delay.
        QHelpEvent hover(QEvent::ToolTip, box->rect().center(), box->mapToGlobal(box->rect().center()));
        QCoreApplication::sendEvent(box, &hover);
        EXPECT_TRUE(waitFor([&] { return QToolTip::isVisible() && QToolTip::text() == tip; }))
            << QToolTip::text().toStdString();
        QToolTip::hideText();
    }
    // Catches one explanation being used for both entries, which the checks inside the loop would
    // accept if the labels were equal.
    EXPECT_NE(box->itemData(0, Qt::ToolTipRole), box->itemData(1, Qt::ToolTipRole));
}

TEST(SmallPanelsScreenshotTest, BothPanelsAtScalesOneAndTwo) {
    Registered registered;
    // New panels are built for each scale, so scale 2 is never applied on top of a panel already
    // laid out at 1.
    for (double scale : {1.0, 2.0}) {
        NuvrelEixfControl prompt{CNuvrelApp::instance()->services(), ProEffectData{{}, {}, {}, "ImageExif"}};
        NuvrelFaceEnControl face(CNuvrelApp::instance()->services(),
                                 ProEffectData{{}, {}, {}, "faceEnhancer"});
        // The casts give both list elements one pointer type, which the braced list needs.
        for (NuvrelBaseProWidget* panel :
             {static_cast<NuvrelBaseProWidget*>(&prompt), static_cast<NuvrelBaseProWidget*>(&face)}) {
            // This colour differs from the panel background checked below by ten in each channel,
            // so the strip shows which of them was painted.
            panel->setStyleSheet("background:rgb(41,42,43);");
            panel->updateUI(scale);
            // The size is scaled by hand along with updateUI: at scale 2 the width is 660.
            panel->setProSize(static_cast<int>(330 * scale), static_cast<int>(panel->getProHeight() * scale));
            panel->show();
            QCoreApplication::processEvents();
        }
        const QImage promptShot = screenshot(&prompt, QString("prompt_panel_x%1").arg(scale));
        const QImage faceShot = screenshot(&face, QString("face_panel_x%1").arg(scale));
        EXPECT_GT(colourCount(promptShot), 4);
        EXPECT_GT(colourCount(faceShot), 4);
        // The panel background (51,52,53) fills the area under the title row.
        const int titleBottom = static_cast<int>(34 * scale);
        // At scale 2 the title row ends at 68, so the strip covers rows 70 to 73 over the full
        // width; the 2 pixel gap keeps it off the title's edge.
        EXPECT_TRUE(
            hasColourNear(faceShot, QRect(0, titleBottom + 2, faceShot.width(), 4), QColor(51, 52, 53), 2));
    }
}
