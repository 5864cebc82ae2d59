// The tip over a preview that needs inference, against the application's real model management
// (the shipped catalogue with a model folder the test keeps or empties), and the information
// list with its slider, wrapping and scrolling.

#include <filesystem>

#include <gtest/gtest.h>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "src/app/app/CNuvrelApp.h"
#include "src/app/services/AppModelServices.h"
#include "src/app/settings/CGlobal.h"
#include "src/app/settings/CLanguage.h"
#include "src/app/settings/ConfigWin.h"
#include "src/inference/modelmanager/AIModelManager.h"
#include "src/platform/component/CCheckBox.h"
#include "src/platform/component/CSvgWidget.h"
#include "src/platform/component/CTextButton.h"
#include "src/platform/component/CTextLabel.h"
#include "src/platform/component/PSlider.h"
#include "tests/windows/mainwindow/overlays/OverlayTestSupport.h"
#include "src/ui/kit/CMessageBox.h"
#include "src/windows/mainwindow/NuvrelInfoWidget.h"
#include "src/windows/mainwindow/NuvrelSuperInfoWidget.h"
#include "src/windows/mainwindow/NuvrelSuperTipWidget.h"
#include "src/foundation/utils/JsonConfigurations.h"

using overlaytest::WaitFor;

namespace {

// The tests share this one application object, so state set through it stays in place for the
// tests that run later.
CNuvrelApp* app() {
    return CNuvrelApp::instance();
}

// A program folder holding a small test catalogue, and the model folder of this run.
QTemporaryDir& testFolders() {
    // Created on the first call and kept until the process ends, because the catalogue is written
    // once and must outlive the test that first needs it. The folder is removed on destruction.
    static QTemporaryDir folders;
    return folders;
}
std::string programFolder() {
    return testFolders().filePath("program").toStdString();
}
// A sibling of the program folder, so emptying the models leaves the catalogue untouched.
std::string modelFolder() {
    return testFolders().filePath("model").toStdString();
}

// Creates missing parent folders and replaces an existing file. ASSERT_TRUE needs a void function
// and leaves only this one, so after a failed open the caller carries on with the test already
// marked as failed.
void writeText(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.data(), static_cast<qint64>(text.size()));
}

// A category needs both files: config.json maps an option combination to a file name and a code,
// and updateinfo.json maps the same key to that code and a size.
void writeCatalogue(const std::string& folder, const std::string& config, const std::string& records) {
    writeText(programFolder() + "/model/" + folder + "/config.json", config);
    writeText(programFolder() + "/model/" + folder + "/updateinfo.json", records);
}

// The model files the catalogue lists, of the sizes its records give.
void keepLocalModels() {
    // The sizes in the records are hexadecimal: "10" is 16 bytes and "20" is 32. The file names sa
    // and ya come from config.json, and the folders here carry no version suffix, unlike those of
    // the catalogue.
    writeText(modelFolder() + "/super_resolution/onnx/sa.brp", std::string(16, 'a'));
    writeText(modelFolder() + "/yolo/ya.brp", std::string(32, 'b'));
}

// Empties the model folder: the local models no longer suffice.
void removeLocalModels() {
    // Deleting a folder that does not exist is not an error, so this can be called in any state.
    std::filesystem::remove_all(modelFolder());
}

// Model management as start-up loads it, over the test catalogue.
AIModelManager* models() {
    // The initializer of the static runs once per process, so later calls skip the setup and only
    // fetch the manager. Inside it the catalogue, the model path and the hardware are in place
    // before the managers are loaded.
    static bool loaded = [] {
        writeCatalogue("super_resolution_v3/onnx",
                       R"({"arguments": {"options": ["style", "scale"], "style": ["smooth"], "scale": ["x2"]},
                           "models": {"smooth_x2": ["sa", "C1"]}})",
                       R"({"smooth_x2": ["C1", "10"]})");
        writeCatalogue("yolo_v2", R"({"arguments": {"options": []}, "models": {"det": ["ya", "C2"]}})",
                       R"({"det": ["C2", "20"]})");
        // A category without models: it adds to the number of managers but requires no file, so
        // the two files of keepLocalModels are enough.
        writeCatalogue("faceenhance", R"({"arguments": {"options": []}, "models": {}})", "{}");
        auto store = ConfigWin::getInstance()->currentStore();
        store->SetString("MODEL_PATH", modelFolder());
        // Names the CPU as the hardware, matching the "CPU" passed to createModelManagers below,
        // instead of relying on what the machine has.
        app()->getInferenceEnvironment().onnxCpuSupported = true;
        app()->getInferenceEnvironment().setHardwareName("CPU");
        app()->getModelServices()->installModelApplication(programFolder());
        app()->getModelServices()->loadModelManagers();
        // The categories the device's configuration names, as the configuration fetch sets them up.
        if (AIModelManager* manager = app()->getAIModelManager())
            manager->createModelManagers("CPU", {"super_resolution", "faceenhancer", "yolo"});
        // Reached even when there is no manager; callers notice that from the null pointer
        // returned below.
        return true;
    }();
    (void)loaded;
    return app()->getAIModelManager();
}

// Answers the next message box with its first button; records its texts.
struct MessageAnswerer {
    // Polls with a timer because a modal box runs its own event loop inside the call that opened
    // it. The timer still fires there and can close the box, which lets that call return.
    MessageAnswerer() {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<CMessageBox*>(widget);
                // Top-level widgets include other windows and boxes already closed but not yet
                // deleted; without the visibility check such a box would be answered again on the
                // next tick.
                if (!box || !box->isVisible()) continue;
                // Read before done(), since the box may be gone once it is closed.
                text = box->getTextLabel() ? box->getTextLabel()->getText() : QString();
                box->done(0);
                ++answered;
            }
        });
        timer.start(20);
    }
    QTimer timer;
    QString text;
    int answered = 0;
};

}  // namespace

// Walks one tip through three situations: files present, files removed while the tip is visible,
// and files missing when it is shown again. The setting, the box and the change signal are
// compared at each stage.
TEST(TipOverlay, LocalModelsSwitchWithAndWithoutTheFiles) {
    AIModelManager* manager = models();
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->getModelManagers().size(), 3u);
    // Adding and removing files alone must change the answer, without loading the managers again;
    // the rest of the test depends on that.
    removeLocalModels();
    ASSERT_FALSE(manager->hasAllLocalModels());
    keepLocalModels();
    ASSERT_TRUE(manager->hasAllLocalModels());
    // From here on the name models means the settings object and hides the function models(),
    // which is why the manager was fetched first. The settings are global, so the test sets its
    // own starting value.
    ModelSettings& models = CGlobal::getInstance()->modelSettings();
    models.setUseLocalModelOnly(false);

    NuvrelSuperTipWidget tip{CNuvrelApp::instance()->services()};
    tip.initSize(300, 188);
    QSignalSpy changed(&tip, &NuvrelSuperTipWidget::sendUseLocalModelOnlyChanged);
    tip.showTip();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tip));

    // The files are there: on is taken and reported; off is always reported.
    QTest::mouseClick(tip.localModelsBox(), Qt::LeftButton);
    EXPECT_TRUE(tip.localModelsBox()->isChecked());
    EXPECT_TRUE(models.getUseLocalModelOnly());
    // The spy was in place before showTip, so a count of 1 also proves that showing the tip with
    // the setting off reports nothing.
    EXPECT_EQ(changed.count(), 1);
    QTest::mouseClick(tip.localModelsBox(), Qt::LeftButton);
    EXPECT_FALSE(models.getUseLocalModelOnly());
    EXPECT_EQ(changed.count(), 2);

    // Showing the tip with the setting on and the files present keeps it on.
    models.setUseLocalModelOnly(true);
    tip.showTip();
    EXPECT_TRUE(models.getUseLocalModelOnly());
    EXPECT_TRUE(tip.localModelsBox()->isChecked());
    models.setUseLocalModelOnly(false);
    // Only the setting was changed, so the box is still checked. The first call finds the two
    // apart, aligns them and returns true; the second finds nothing to do and returns false.
    EXPECT_TRUE(tip.syncUseLocalModelOnly());
    EXPECT_FALSE(tip.syncUseLocalModelOnly());
    EXPECT_FALSE(tip.localModelsBox()->isChecked());

    removeLocalModels();
    ASSERT_FALSE(manager->hasAllLocalModels());
    changed.clear();
    {
        // Turning it on now: the application's message, the box unchecks, the setting stays off.
        MessageAnswerer answer;
        QTest::mouseClick(tip.localModelsBox(), Qt::LeftButton);
        EXPECT_EQ(answer.answered, 1);
        EXPECT_EQ(answer.text, "Use local model failed!");
    }
    EXPECT_FALSE(tip.localModelsBox()->isChecked());
    EXPECT_FALSE(models.getUseLocalModelOnly());
    // A refused change is not reported.
    EXPECT_EQ(changed.count(), 0);

    // Showing the tip turns the setting off before the box shows it.
    tip.hide();
    // Puts setting and box on although the files are gone, the state left when models are deleted
    // between two showings.
    models.setUseLocalModelOnly(true);
    tip.localModelsBox()->setChecked(true);
    tip.showTip();
    EXPECT_FALSE(models.getUseLocalModelOnly());
    EXPECT_FALSE(tip.localModelsBox()->isChecked());
}

TEST(TipOverlay, StartHidesReportsAndStartsLoading) {
    NuvrelSuperTipWidget tip{CNuvrelApp::instance()->services()};
    tip.initSize(300, 188);
    QSignalSpy shown(app(), &CNuvrelApp::sendPlayerTipShow);
    tip.showTip();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tip));
    // Showing may report more than once, so only the last value is checked. The Start click below
    // must report exactly once.
    ASSERT_GE(shown.count(), 1);
    EXPECT_TRUE(shown.last().at(0).toBool());

    // Connected after the tip is shown, so only the hiding is recorded.
    QSignalSpy visible(&tip, &NuvrelSuperTipWidget::sendSuperVisibel);
    shown.clear();
    QTest::mouseClick(tip.startButton(), Qt::LeftButton);
    EXPECT_FALSE(tip.isVisible());
    ASSERT_EQ(visible.count(), 1);
    EXPECT_FALSE(visible.at(0).at(0).toBool());
    ASSERT_EQ(shown.count(), 1);
    EXPECT_FALSE(shown.at(0).at(0).toBool());
}

TEST(TipOverlay, LayoutAndLookAtTwoScales) {
    for (double s : {1.0, 2.0}) {
        QWidget host;
        host.setStyleSheet("background: rgb(90, 90, 90)");
        host.resize(700, 500);
        // The host owns the tip, so each pass of the loop destroys both and starts from a fresh
        // layout.
        auto* tip = new NuvrelSuperTipWidget(CNuvrelApp::instance()->services(), &host);
        tip->initSize(300, 188);
        tip->updateUI(s);
        // Applied after updateUI so that this look is the one in the screenshot; the radius grows
        // with the scale, 4px and then 8px.
        tip->setStyleSheet(
            QString("NuvrelSuperTipWidget {background:rgba(16,16,16,230); border-radius:%1px;}")
                .arg(QString::number(4 * s, 'g')));
        host.show();
        tip->showTip();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        const int k = static_cast<int>(s);
        EXPECT_EQ(tip->size(), QSize(300 * k, 188 * k));
        EXPECT_EQ(tip->title()->y(), 12 * k);
        EXPECT_EQ(tip->localModelsBox()->y(), 104 * k);
        // The button's bottom edge keeps a margin of 12 per scale unit: 188 - 12 = 176 at scale 1
        // and 376 - 24 = 352 at scale 2.
        EXPECT_EQ(tip->startButton()->y() + tip->startButton()->height(), 188 * k - 12 * k);
        EXPECT_EQ(tip->startButton()->x(), (300 * k - tip->startButton()->width()) / 2);
        // Icon and title centred as one group with a gap of 3s.
        const int left = tip->icon()->x();
        const int right = tip->title()->x() + tip->title()->width();
        // Compares the free space on both sides of the group. One pixel of difference is allowed,
        // because an odd remainder cannot be halved evenly.
        EXPECT_LE(std::abs(left - (300 * k - right)), 1);
        const QImage shot = overlaytest::Screenshot(tip, QString("tip_overlay_scale%1").arg(k));
        EXPECT_TRUE(overlaytest::HasContent(shot));
        // The Start button's blue.
        EXPECT_GT(overlaytest::CountNear(shot, QColor(5, 116, 232), 20) +
                      overlaytest::CountNear(shot, QColor(9, 157, 239), 20),
                  60 * 16 * k * k);
    }
}

TEST(InfoOverlay, SliderRangeFollowsTheRows) {
    NuvrelSuperInfoWidget info{CGlobal::getInstance()->exportSettings()};
    info.resize(400, 240);
    QList<QPair<QString, QString>> rows;
    for (int i = 0; i < 5; ++i) rows.append({QString("Name %1").arg(i), QString("Value %1").arg(i)});
    info.setRows(rows);
    // isHidden() works before the window is shown, whereas isVisible() would be false for every
    // child at this point and prove nothing.
    EXPECT_TRUE(info.slider()->isHidden());
    EXPECT_EQ(info.slider()->getMaximum(), 0);

    for (int i = 5; i < 8; ++i) rows.append({QString("Name %1").arg(i), QString("Value %1").arg(i)});
    info.setRows(rows);
    EXPECT_FALSE(info.slider()->isHidden());
    EXPECT_EQ(info.slider()->getMinimum(), 0);
    // Five rows gave a maximum of 0; three more give 3 * 32 = 96, where 32 is the distance of one
    // wheel step below.
    EXPECT_EQ(info.slider()->getMaximum(), 96);
    // List and slider share the width without overlapping: 394 + 6 = 400.
    EXPECT_EQ(info.list()->geometry(), QRect(0, 1, 394, 240));
    EXPECT_EQ(info.slider()->geometry(), QRect(394, 1, 6, 240));
    // 240 - 96 = 144 is more than 40: the handle takes it.
    EXPECT_EQ(info.slider()->getSliderHandHeight(), 144);

    // A wheel step down scrolls one row, clamped at the maximum; up goes back.
    info.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&info));
    // Sends the event to the outer widget, not to the list, so the test also covers passing the
    // scroll on to the list.
    auto wheel = [&](int delta) {
        QWheelEvent event(QPointF(50, 50), info.mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&info, &event);
    };
    wheel(-120);
    EXPECT_EQ(info.list()->scrollOffset, 32);
    // Unclamped, five more steps would reach 32 + 5 * 32 = 192. The step up then lands on 64,
    // which shows that the surplus steps were dropped and not stored.
    for (int i = 0; i < 5; ++i) wheel(-120);
    EXPECT_EQ(info.list()->scrollOffset, 96);
    wheel(120);
    EXPECT_EQ(info.list()->scrollOffset, 64);

    // These fields are written directly, without a setter such as setRows, so the dirty flag is
    // raised by hand.
    info.list()->sideRows = {{"Width", "1920"}, {"Height", "1080"}};
    info.list()->firstHighlighted = 1;
    info.list()->dirty = true;
    const QImage shot = overlaytest::Screenshot(&info, "information_overlay_scale1");
    EXPECT_TRUE(overlaytest::HasContent(shot));
    info.updateUI(2.0);
    info.resize(800, 480);
    const QImage large = overlaytest::Screenshot(&info, "information_overlay_scale2");
    EXPECT_TRUE(overlaytest::HasContent(large));
    // Scale and window size both doubled, so the scroll range doubles too, from 96 to 192.
    EXPECT_EQ(info.slider()->getMaximum(), 192);

    // Losing the keyboard focus asks its owner to hide it.
    QSignalSpy hide(&info, &NuvrelSuperInfoWidget::sendInfoWidgetHide);
    // Sent by hand, so the result does not depend on how the window system moves the focus.
    QFocusEvent focusOut(QEvent::FocusOut);
    QApplication::sendEvent(&info, &focusOut);
    EXPECT_EQ(hide.count(), 1);

    EXPECT_EQ(NuvrelSuperInfoWidget::exifFields().size(), 9u);
    EXPECT_EQ(NuvrelSuperInfoWidget::exifFields().at("Exif.Image.XPSubject"), "Subject");
    EXPECT_EQ(NuvrelSuperInfoWidget::exifFields().at("Exif.Photo.UserComment"), "UserComment");
}

TEST(InfoOverlay, ScrollOffsetSkipsRows) {
    NuvrelInfoWidget list(true);
    list.resize(400, 240);
    for (int i = 0; i < 9; ++i) list.rows.append({QString("Name %1").arg(i), QString("Value %1").arg(i)});
    // With rows of 32, an offset of 40 skips one whole row and 8 pixels of the next, so drawing
    // starts with row 1 at y = 32 - 40 = -8.
    list.scrollOffset = 40;
    list.dirty = true;
    // grab() paints the widget although it was never shown; the first drawn row and its position
    // are read only after that.
    list.grab();
    EXPECT_EQ(list.firstDrawnRow(), 1);
    EXPECT_EQ(list.firstDrawnY(), -8);
    list.scrollOffset = 0;
    list.dirty = true;
    list.grab();
    EXPECT_EQ(list.firstDrawnRow(), 0);
    EXPECT_EQ(list.firstDrawnY(), 0);
}

TEST(InfoOverlay, EnglishWrapsBetweenWords) {
    // The wrapping rule depends on the language of the run, so this test and the Japanese one
    // below each skip themselves under another language.
    if (CLanguage::getInstance()->getLang() != "en") GTEST_SKIP() << "the English run checks this";
    NuvrelInfoWidget list(true);
    const QString value = "A long comment about the picture that does not fit on one line of the list";
    // Measured with the list's own font, so the widths checked here match those the wrapping works
    // with.
    const QFontMetrics metrics(list.listFont());
    const int width = 150;
    const QStringList lines = list.wrapLines(metrics, width, value);
    ASSERT_GT(lines.size(), 1);
    for (const QString& line : lines) {
        // Whole words only: every line ends with the space after a word.
        EXPECT_TRUE(line.endsWith(' ')) << line.toStdString();
        // The trailing space is part of the measured width, and even so the line must stay below
        // the limit.
        EXPECT_LT(metrics.horizontalAdvance(line), width);
        for (const QString& word : line.split(' ', Qt::SkipEmptyParts))
            EXPECT_TRUE(value.split(' ').contains(word)) << word.toStdString();
    }
    // The lines already carry their spaces, so they are joined with nothing between them.
    // simplified() removes the space after the last word, which the original value lacks.
    EXPECT_EQ(lines.join(QString()).simplified(), value);
    // A short value stays one line.
    EXPECT_EQ(list.wrapLines(metrics, width, "short"), QStringList{"short"});
}

TEST(InfoOverlayJapanese, WrapsBetweenCharacters) {
    if (CLanguage::getInstance()->getLang() != "ja") GTEST_SKIP() << "the Japanese run checks this";
    NuvrelInfoWidget list(true);
    const QString value = "A long comment about the picture that does not fit on one line of the list";
    const QFontMetrics metrics(list.listFont());
    const QStringList lines = list.wrapLines(metrics, 150, value);
    // Without at least two lines there would be no break to examine below.
    ASSERT_GT(lines.size(), 1);
    // Between characters: the lines put together give the text back, and some line breaks a word.
    EXPECT_EQ(lines.join(QString()), value);
    bool brokeAWord = false;
    // A letter on both sides of a break means a word was split, since words in the value are
    // separated by spaces. The loop ends one line early because it looks at the next line as well.
    for (int i = 0; i + 1 < lines.size(); ++i)
        brokeAWord |= lines[i].back().isLetter() && lines[i + 1].front().isLetter();
    EXPECT_TRUE(brokeAWord);
}
