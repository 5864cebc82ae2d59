// The general settings page over a real config.json: nothing stored by opening it, each row
// storing its key (and the application signal it raises), clearing the application's folders,
// moving the model folder, the version-2 sequence over the real model manager and the
// local-models check.

#include <gtest/gtest.h>

#include <filesystem>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include "src/app/app/AppSettingsServices.h"
#include "src/app/app/CNuvrelApp.h"
#include "src/app/settings/CGlobal.h"
#include "src/inference/modelmanager/ModelManager.h"
#include "src/platform/component/CCheckBox.h"
#include "src/platform/component/CComBox.h"
#include "src/platform/component/CSvgButton.h"
#include "src/platform/component/CTextButton.h"
#include "src/platform/component/CTextLabel.h"
#include "src/foundation/log/CLog.h"
#include "tests/inference/modelmanager/ModelTestSupport.h"
#include "tests/app/settingwindow/SettingTestSupport.h"
#include "src/ui/kit/ClearDialog.h"
#include "src/app/settingwindow/CPathControl.h"
#include "src/app/settingwindow/ClearThread.h"
#include "src/app/settingwindow/SetGenWidget.h"
#include "src/foundation/utils/JsonConfigurations.h"

using namespace settest;

namespace {

// Drives the settings page with clicks and signals and judges it by what the configuration file,
// the folders on disk, the signal spies and the message answerers show afterwards. The fixture
// writes the configuration first; a test then prepares its files or services, and only after that
// builds the page inside a host window. The host owns the page and has to go before the
// configuration whose store the page uses. Several actions finish inside the click or signal that
// starts them, so answerers and watchers must exist before that call.
void writeFile(const QString& path, const QByteArray& bytes = "x") {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// A config.json as start-up leaves it: the temporary folder is always stored by then.
QByteArray startupConfig(const QString& folder) {
    // One arg() call fills every %1, so a folder "/t" gives "/t/PixelmendImgTemp",
    // "/t/PixelmendLog", "/t/models" and "/t/out". The clearing tests rely on the first two folder
    // names.
    return QStringLiteral(R"({"STORAGED_IMAGE_PATH": "%1/PixelmendImgTemp", "saveLog": "%1/PixelmendLog",
                              "MODEL_PATH": "%1/models", "ExpPath": "%1/out", "lang": "en",
                              "showV2Model": true, "UseLocalModelOnly": false})")
        .arg(folder)
        .toUtf8();
}

// Calls back whenever the watched widget is shown.
class ShowWatcher : public QObject {
public:
    // The filter needs no removal: Qt drops it when this object is destroyed. Whatever the
    // callback captures must outlive the watcher, so declare the captured variables first.
    ShowWatcher(QWidget* widget, std::function<void()> shown) : mShown(std::move(shown)) {
        widget->installEventFilter(this);
    }
    // Runs before the widget handles its own show event, inside the call that shows it. Returning
    // false passes the event on, so the widget still appears.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) mShown();
        return false;
    }

private:
    std::function<void()> mShown;
};

// Gives each test its own temporary folder and configuration. Building the page is a separate
// step, so a test can still change the files, the configuration or the installed services that the
// page will find.
class GeneralPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        root = dir.path();
        config = std::make_unique<ConfigFile>(startupConfig(root));
    }

    // The host is the page's parent and deletes it, so the page pointer is valid only until the
    // host is reset.
    void makePage() {
        host = std::make_unique<QWidget>();
        host->resize(900, 800);
        page = new SetGenWidget(settings(), host.get(), QString());
        page->setGeometry(0, 0, 880, 756);
        ASSERT_TRUE(showAndWait(host.get()));
    }

    // The page goes while its configuration still exists. The temporary folder goes last, with the
    // fixture itself.
    void TearDown() override {
        host.reset();
        config.reset();
    }

    QTemporaryDir dir;
    QString root;
    std::unique_ptr<ConfigFile> config;
    std::unique_ptr<QWidget> host;
    SetGenWidget* page = nullptr;
};

}  // namespace

TEST_F(GeneralPageTest, OpeningThePageStoresNothing) {
    // Raw bytes are compared rather than parsed values, so even rewriting the same settings in
    // another layout fails the test.
    const QByteArray before = config->bytes();
    makePage();
    pump(100);
    // Destroying the page before the comparison also catches anything stored on closing.
    host.reset();
    EXPECT_EQ(config->bytes(), before);
}

TEST_F(GeneralPageTest, EachRowStoresItsKeyAtOnce) {
    makePage();
    CNuvrelApp* a = app();
    QSignalSpy dpi(a, &CNuvrelApp::sendSetOutDpiChanged);
    QSignalSpy rand(a, &CNuvrelApp::sendUpRandFlag);
    QSignalSpy scale(a, &CNuvrelApp::sendPlayerUpScale);
    QSignalSpy out(a, &CNuvrelApp::sendExpOutPathChanged);
    // The spies are never reset, so these are running totals. In the table below "auto" brings
    // rand to 1, "fast" leaves the totals as they were, and "zoom" adds one for scale only.
    auto counts = [&] {
        return std::vector<int>{int(dpi.count()), int(rand.count()), int(scale.count()), int(out.count())};
    };

    struct BoxCase {
        const char* name;
        CCheckBox* box;
        const char* key;
        std::vector<int> raised;  // dpi, rand, scale, out after the click
    };
    const BoxCase boxes[] = {
        {"load tip", page->loadPreResBox(), "loadPreResTip", {0, 0, 0, 0}},
        {"cache", page->saveCacheBox(), "SaveCache", {0, 0, 0, 0}},
        {"auto", page->autoRandBox(), "NextImageAutoRand", {0, 1, 0, 0}},
        {"fast", page->fastExportBox(), "FastExportImg", {0, 1, 0, 0}},
        {"zoom", page->keepScaleBox(), "DEFAULT_PREVIEW_KEEP_SCALE", {0, 1, 1, 0}},
    };
    for (const BoxCase& c : boxes) {
        // The starting state is read rather than assumed, so a box passes whatever its default is,
        // as long as one click stores the opposite.
        const bool before = c.box->isChecked();
        QTest::mouseClick(c.box, Qt::LeftButton);
        // A missing key would read as false and look right for a box that started checked, so its
        // presence is required first.
        ASSERT_TRUE(config->json().contains(c.key)) << c.name;
        EXPECT_EQ(config->json().value(c.key).toBool(), !before) << c.name;
        EXPECT_EQ(counts(), c.raised) << c.name;
    }

    page->dpiBox()->setCurrentIndex(2);
    EXPECT_EQ(config->json().value("outPixDpi").toString(), page->dpiBox()->itemText(2));
    EXPECT_EQ(dpi.count(), 1);
    page->tileBox()->setCurrentIndex(page->tileBox()->count() - 1);
    EXPECT_TRUE(config->json().contains("MAXIMUM_TILE_SIZE"));
    // The running settings must agree with the box as well, not only the file.
    EXPECT_EQ(CGlobal::getInstance()->modelSettings().getMaximumTileSize(), page->tileBox()->currentText());

    struct PathCase {
        const char* name;
        CPathControl* control;
        const char* key;
        QString stored;  // relative to the chosen folder
    };
    const QString chosen = root + "/chosen";
    QDir().mkpath(chosen);
    // The output row stores the chosen folder itself; the other two append their own folder name.
    // Choosing "/t/chosen" for the log stores "/t/chosen/PixelmendLog".
    const PathCase paths[] = {
        {"output", page->outputPath(), "ExpPath", chosen},
        {"log", page->logPath(), "saveLog", chosen + "/PixelmendLog"},
        {"temporary", page->tempPath(), "STORAGED_IMAGE_PATH", chosen + "/PixelmendImgTemp"},
    };
    for (const PathCase& c : paths) {
        // The answerer has to be in place before the click, because the click is answered before
        // it returns, as the next check shows.
        FolderAnswerer answer(chosen);
        QTest::mouseClick(c.control->selectButton(), Qt::LeftButton);
        ASSERT_EQ(answer.answered, 1) << c.name;
        EXPECT_EQ(QDir::fromNativeSeparators(config->json().value(c.key).toString()), c.stored) << c.name;
    }
    // The three path rows together raise the output signal once.
    EXPECT_EQ(out.count(), 1);

    // The language: stored, then the application offers a restart ("Restart Later" here).
    MessageAnswerer later(0);
    // findText gives -1 for an absent name, which would otherwise be set as the current index
    // below.
    const int german = page->languageBox()->findText("Deutsch");
    ASSERT_GE(german, 0);
    page->languageBox()->setCurrentIndex(german);
    EXPECT_EQ(config->json().value("lang").toString(), "de");
    ASSERT_EQ(later.shown.size(), 1u);
    EXPECT_EQ(later.shown[0].text, "Language changed");
}

TEST_F(GeneralPageTest, ClearEmptiesTheTemporaryFolderAndKeepsTheDialogUpForASecond) {
    const QString temp = root + "/PixelmendImgTemp";
    // One entry of each sort: a plain file, a hidden file, a file in a subfolder and a link to a
    // file outside. Clearing removes the top-level files and the link, and leaves the subfolder's
    // content.
    writeFile(temp + "/a.png");
    writeFile(temp + "/.hidden");
    writeFile(temp + "/sub/keep.png");
    writeFile(root + "/outside.txt");
    ASSERT_TRUE(QFile::link(root + "/outside.txt", temp + "/link.txt"));
    makePage();
    bool shown = false;
    bool elapsedWhileShown = false;
    QTimer watch;
    watch.setInterval(20);
    // The click below does not return until the dialog has ended, so only a timer running in the
    // meantime can see the dialog on screen.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (page->busyDialog() && page->busyDialog()->isVisible()) {
            shown = true;
            elapsedWhileShown = elapsedWhileShown || page->isTimerElapsed();
        }
    });
    watch.start();
    QTest::mouseClick(page->tempClearButton(), Qt::LeftButton);  // returns when the busy dialog ends
    watch.stop();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(page->isTimerElapsed());
    EXPECT_FALSE(page->busyDialog()->isVisible());
    EXPECT_FALSE(QFileInfo::exists(temp + "/a.png"));
    EXPECT_FALSE(QFileInfo::exists(temp + "/.hidden"));
    // isSymLink looks at the link itself, whereas exists would follow it to the target.
    EXPECT_FALSE(QFileInfo(temp + "/link.txt").isSymLink());
    EXPECT_TRUE(QFileInfo::exists(root + "/outside.txt"));  // a link's target stays
    EXPECT_TRUE(QFileInfo::exists(temp + "/sub/keep.png"));

    // The dialog is shown again for the next clearing, also of a missing folder.
    QDir(root).rename("PixelmendLog", "gone");
    QTest::mouseClick(page->logClearButton(), Qt::LeftButton);
    EXPECT_TRUE(page->isTimerElapsed());
}

TEST_F(GeneralPageTest, AForeignFolderIsNeverCleared) {
    config.reset();  // the old file's store goes first
    config = std::make_unique<ConfigFile>(
        QStringLiteral(R"({"STORAGED_IMAGE_PATH": "%1/Documents", "saveLog": "%1/Pictures"})")
            .arg(root)
            .toUtf8());
    // Neither folder carries the application's own folder name, unlike those of startupConfig, so
    // both clear buttons must refuse.
    writeFile(root + "/Documents/letter.txt");
    writeFile(root + "/Pictures/holiday.jpg");
    makePage();
    std::vector<std::string> warnings;
    // Only the refusal warnings are collected, so other log output cannot change the count: one
    // for each of the two clicks.
    CLogSetLogFunc([&](const CLogRecord& record) {
        if (record.level == LOGLEVEL_WARN && record.message.find("Refused to clear") != std::string::npos)
            warnings.push_back(record.message);
    });
    QTest::mouseClick(page->tempClearButton(), Qt::LeftButton);
    QTest::mouseClick(page->logClearButton(), Qt::LeftButton);
    // Gives a clearing that was started by mistake time to show itself before the files are
    // checked.
    pump(100);
    // The log function refers to the local list of warnings, so it must be taken out before the
    // test returns.
    CLogSetLogFunc(nullptr);
    EXPECT_FALSE(page->busyDialog()->isVisible());
    EXPECT_FALSE(page->clearThread()->isRunning());
    EXPECT_TRUE(QFileInfo::exists(root + "/Documents/letter.txt"));
    EXPECT_TRUE(QFileInfo::exists(root + "/Pictures/holiday.jpg"));
    EXPECT_EQ(warnings.size(), 2u) << (warnings.empty() ? std::string() : warnings.front());
}

TEST_F(GeneralPageTest, TheModelFolderMovesOnlyWhenEveryFileCopied) {
    const QString old = root + "/models";
    // Two visible files, one of them nested, should be copied; a hidden file and a file in a
    // hidden folder should not.
    writeFile(old + "/a.brp", "aaaa");
    writeFile(old + "/sr/b.brp", "bbbb");
    writeFile(old + "/.secret");
    writeFile(old + "/.cache/c.brp");
    makePage();
    // Reads the file anew at each call, so it also gives the value in the middle of a move.
    auto stored = [&] { return config->json().value("MODEL_PATH").toString(); };

    // Not writable (a path below a regular file), the same folder and a folder inside: no move.
    writeFile(root + "/plainfile");
    // Raising the control's signal directly skips the folder dialog and allows paths that a dialog
    // would not offer.
    emit page->modelPath()->pathChanged(root + "/plainfile/models");
    EXPECT_EQ(stored(), old);
    EXPECT_EQ(page->modelPath()->getPath(), old);
    // The trailing slash makes the text differ from the stored path although the folder is the
    // same.
    emit page->modelPath()->pathChanged(old + "/");
    EXPECT_EQ(stored(), old);
    {
        // A target inside the old folder is refused with one message. The braces end this answerer
        // before the successful move below.
        MessageAnswerer ok(0);
        emit page->modelPath()->pathChanged(old + "/inner");
        ASSERT_EQ(ok.shown.size(), 1u);
        EXPECT_EQ(stored(), old);
        EXPECT_FALSE(QFileInfo::exists(old + "/inner/a.brp"));
    }

    // A writable folder receives every non-hidden file before MODEL_PATH changes.
    const QString target = root + "/newmodels";
    QDir().mkpath(target);
    QString storedWhileCopying;
    QString busyText;
    // Samples the stored path at the moment the busy dialog appears; it must still be the old one,
    // which proves that the key is written after the copying has begun.
    ShowWatcher watcher(page->busyDialog(), [&] {
        storedWhileCopying = stored();
        busyText = page->busyDialog()->textLabel()->getText();
    });
    // The whole move happens inside this emit, so the results can be checked right after it. The
    // trailing slash is dropped: "/t/newmodels/" is stored as "/t/newmodels".
    emit page->modelPath()->pathChanged(target + "/");
    EXPECT_EQ(storedWhileCopying, old);
    EXPECT_EQ(busyText, "Copying...");
    EXPECT_EQ(stored(), target);
    EXPECT_EQ(CGlobal::getInstance()->modelSettings().getModelPath(), target);
    QFile copied(target + "/sr/b.brp");
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), "bbbb");
    EXPECT_TRUE(QFileInfo::exists(target + "/a.brp"));
    EXPECT_FALSE(QFileInfo::exists(target + "/.secret"));
    EXPECT_FALSE(QFileInfo::exists(target + "/.cache/c.brp"));
    // The old folder holds no test.txt, so finding one here would mean that the move itself left
    // it behind.
    EXPECT_FALSE(QFileInfo::exists(target + "/test.txt"));
    EXPECT_TRUE(QFileInfo::exists(old + "/a.brp"));  // the old files stay
}

TEST_F(GeneralPageTest, AFileThatCannotBeReadKeepsTheOldFolder) {
    const QString old = root + "/models";
    // One readable file stands beside the broken link, so the message's count of 1 shows that only
    // the failure is counted.
    writeFile(old + "/a.brp");
    // A link to nothing cannot be read, even by root.
    ASSERT_TRUE(QFile::link(root + "/missing.brp", old + "/b.brp"));
    makePage();
    const QString target = root + "/elsewhere";
    QDir().mkpath(target);
    MessageAnswerer ok(0);
    emit page->modelPath()->pathChanged(target);
    ASSERT_EQ(ok.shown.size(), 1u);
    EXPECT_EQ(ok.shown[0].text, "The model folder was not changed.");
    EXPECT_TRUE(ok.shown[0].info.startsWith("1 files could not be copied")) << ok.shown[0].info.toStdString();
    EXPECT_EQ(config->json().value("MODEL_PATH").toString(), old);
    EXPECT_EQ(page->modelPath()->getPath(), old);
}

namespace {

// The application's services with the super-resolution manager of a test-made model folder.
class ModelServices : public AppSettingsServices {
public:
    ModelServices() : AppSettingsServices(*app()) {}
    // Only super-resolution has a manager here; every other category gets null.
    std::shared_ptr<ModelManager> getModelManager(const std::string& category) override {
        return category == "super_resolution" ? manager : nullptr;
    }
    std::shared_ptr<ModelManager> manager;
};

}  // namespace

TEST_F(GeneralPageTest, TheV2SequenceAsksDeletesAndThenStoresTheKey) {
    mmtest::ModelEnv env;
    // Two models share a scale: style "smooth" in package sr_a and style "smoothv2" in sr_c. Only
    // the second counts as version 2, so sr_c is the one that may be deleted.
    env.WriteCatalogue("super_resolution_v3/onnx", R"({
          "arguments": {"options": ["style", "scale"], "style": ["smooth", "smoothv2"], "scale": ["x2"]},
          "models": {"smooth_x2": ["sr_a", "C1"], "smoothv2_x2": ["sr_c", "C3"]}})",
                       R"({"smooth_x2": ["C1", "5"], "smoothv2_x2": ["C3", "3"]})");
    const std::string folder = env.modelPath + "/super_resolution/onnx";
    mmtest::WriteText(folder + "/sr_a.brp", "12345");
    mmtest::WriteText(folder + "/sr_c.brp", "123");
    // From here the configuration checks read the file of the model environment's store, which
    // Save writes once so that it exists before the page opens.
    config->useStore(env.store, QString::fromStdString(env.modelPath + "/../config.json"));
    env.store->Save();
    // The replacement services are a local object, so the earlier ones are remembered and put back
    // before the test ends.
    SettingsServices* previous = &SettingsServices::current();
    ModelServices services;
    services.manager = std::make_shared<ModelManager>("super_resolution", true);
    ASSERT_TRUE(services.manager->isValid());
    SettingsServices::install(&services);
    RecordingPlayer player;
    app()->setPreviewPlayer(&player);
    makePage();
    QSignalSpy changed(app(), &CNuvrelApp::sendAiModelProChagned);
    // A missing key reads as true, so the expectations of false hold only if false was really
    // stored.
    auto storedShow = [&] { return config->json().value("showV2Model").toBool(true); };

    {
        // Button 0 declines the deletion: the file stays, yet the setting is still switched off.
        MessageAnswerer no(0);
        QTest::mouseClick(page->showV2Box(), Qt::LeftButton);
        ASSERT_EQ(no.shown.size(), 1u);
        EXPECT_EQ(no.shown[0].text, "Delete the local V2 model files at the same time?");
    }
    EXPECT_TRUE(std::filesystem::exists(folder + "/sr_c.brp"));
    EXPECT_FALSE(storedShow());
    EXPECT_EQ(changed.count(), 1);
    // The order matters here: the pipeline is updated before the preview is refreshed.
    EXPECT_EQ(player.calls, (std::vector<QString>{"updateScalingPipeline", "playerTryRefresh(true)"}));

    {
        MessageAnswerer none(1);
        QTest::mouseClick(page->showV2Box(), Qt::LeftButton);  // checking asks nothing
        EXPECT_TRUE(none.shown.empty());
    }
    EXPECT_TRUE(storedShow());
    {
        MessageAnswerer yes(1);
        QTest::mouseClick(page->showV2Box(), Qt::LeftButton);
        ASSERT_EQ(yes.shown.size(), 1u);
    }
    // The deletion chose its packages while version-2 models were still shown.
    EXPECT_FALSE(std::filesystem::exists(folder + "/sr_c.brp"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/sr_a.brp"));
    EXPECT_FALSE(storedShow());
    // Three changes so far: off, on and off again, whether or not files were deleted.
    EXPECT_EQ(changed.count(), 3);
    {
        // Nothing of version 2 is left: unchecking asks nothing.
        QTest::mouseClick(page->showV2Box(), Qt::LeftButton);
        // The click above switched the setting on again. With sr_c.brp gone, this second click
        // switches it off without a question.
        MessageAnswerer none(1);
        QTest::mouseClick(page->showV2Box(), Qt::LeftButton);
        EXPECT_TRUE(none.shown.empty());
    }
    // The page goes first, while the player and services it was built with still exist; then the
    // global references to these local objects are withdrawn.
    host.reset();
    app()->setPreviewPlayer(nullptr);
    SettingsServices::install(previous);
}

TEST_F(GeneralPageTest, LocalModelsOnlyWithoutAllModelsStaysOff) {
    makePage();
    QSignalSpy rand(app(), &CNuvrelApp::sendUpRandFlag);
    ASSERT_FALSE(page->localOnlyBox()->isChecked());
    // The test's model folder holds no models, so the box must spring back to unchecked after the
    // click.
    QTest::mouseClick(page->localOnlyBox(), Qt::LeftButton);
    EXPECT_FALSE(page->localOnlyBox()->isChecked());
    // The default of true makes a missing key fail, so the stored false must still be there.
    EXPECT_FALSE(config->json().value("UseLocalModelOnly").toBool(true));
    EXPECT_EQ(rand.count(), 0);
}
