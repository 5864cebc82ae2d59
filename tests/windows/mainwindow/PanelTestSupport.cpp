#include "PanelTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>
#include "src/app/app/CNuvrelApp.h"
#include "src/program/windows/ProgramWiring.h"
#include "src/app/services/AppModelServices.h"
#include "src/app/settings/CGlobal.h"
#include "src/app/settings/ConfigWin.h"
#include "src/base/text/FontList.h"
#include "src/inference/modelmanager/AIModelManager.h"
#include "src/inference/modelmanager/ModelManager.h"
#include "src/platform/desktop/DesktopServices.h"
#include "src/platform/desktop/RecordingDesktopServices.h"
#include "src/host/plugins/CNuvrelData.h"
#include "src/host/resources/LocalResourceManager.h"
#include "src/app/loadprocess/LoadProcessManager.h"
#include "src/windows/mainwindow/NuvrelPlayerWidget.h"
#include "src/ui/kit/UIStyle.h"

namespace paneltest {

namespace {

std::shared_ptr<CNuvrelData> sData;
QTemporaryDir* sDir = nullptr;
RecordingDesktopServices* sDesktop = nullptr;
QPointer<NuvrelPlayerWidget> sPlayer;
CNuvrelApp* sApp = nullptr;

CNuvrelApp* makeApp() {
    static int argc = 1;
    static char name[] = "test_mainwindow_panels";
    static char* argv[] = {name, nullptr};
    sDir = new QTemporaryDir();
    qputenv("PIXELMEND_DATA_DIR", sDir->path().toUtf8());
    WireProgram();
    auto* instance = new CNuvrelApp(argc, argv);
    instance->setDataFolder(sDir->path());
    QFile config(sDir->filePath("config.json"));
    config.open(QIODevice::WriteOnly);
    // A run of its own may preset the interface language (it is fixed for a process).
    const QByteArray language = qgetenv("PM_TEST_LANGUAGE");
    config.write(R"({"loadPreResTip": false, "AI_DEVICE_NAME": "CPU", "FirChangModel": true)" +
                 (language.isEmpty() ? QByteArray() : QByteArray(R"(, "lang": ")") + language + '"') + "}");
    config.close();
    sData = std::make_shared<CNuvrelData>();
    sData->Init(sDir->path().toStdString());
    CNuvrelData::SetInstance(sData);
    ConfigWin::getInstance()->setStoreSource([] { return sData->GetConfigurations().lock(); });
    if (!language.isEmpty()) instance->loadTranslator();
    UIStyle::getInstance()->setUiStyle("Dark", "en");
    CGlobal::getInstance()->initOptionTables();
    auto recording = std::make_shared<RecordingDesktopServices>();
    sDesktop = recording.get();
    DesktopServices::Install(recording);
    sPlayer = new NuvrelPlayerWidget(instance->services());
    instance->setPlayerWidget(sPlayer);
    // The player is made now rather than in the first turn of some test's event loop: on a loaded
    // machine its GL set-up holds the GUI thread for many seconds, which a test waiting with a
    // time-out for something else would count against itself.
    if (!qEnvironmentVariableIsSet("PIXELMEND_HOLD_PLAYER_INIT")) sPlayer->initPlayer();
    return instance;
}

}  // namespace

CNuvrelApp* app() {
    if (!sApp) sApp = makeApp();
    return sApp;
}

void closeApp() {
    if (!sApp) return;
    // The player's render threads go first: left running, they would draw on through the static
    // destruction at exit (the logger, the GL context and Mesa's compiler are gone by then).
    delete sPlayer.data();
    delete sApp;
    sApp = nullptr;
    ConfigWin::getInstance()->setStoreSource(nullptr);
    DesktopServices::Install(nullptr);
    sDesktop = nullptr;
    sData.reset();
    delete sDir;
    sDir = nullptr;
}

QString dataFolder() {
    app();
    return sDir->path();
}

NuvrelPlayerWidget* player() {
    app();
    return sPlayer;
}

RecordingDesktopServices* desktop() {
    app();
    return sDesktop;
}

QJsonObject readConfig() {
    QFile file(QDir(dataFolder()).filePath("config.json"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

namespace {

const char* const kTestCatalogue = R"({
  "arguments": {"options": ["style", "scale"],
                "style": ["moreDetail-v3", "moreDetail-v2", "photo-v3", "smooth-v3", "smooth-v2", "crisp-v3", "plain-v3"],
                "scale": ["x1", "x2", "x4"]},
  "models": {"moreDetail-v3_x1": ["sr_x1", "1"], "moreDetail-v3_x2": ["sr_x2", "2"], "moreDetail-v3_x4": ["sr_x4", "3"],
             "moreDetail-v2_x2": ["sr_x2", "2"], "moreDetail-v2_x4": ["sr_x4", "3"],
             "photo-v3_x2": ["sr_x2", "2"], "photo-v3_x4": ["sr_x4", "3"],
             "smooth-v3_x1": ["sr_x1", "1"], "smooth-v3_x2": ["sr_x2", "2"], "smooth-v3_x4": ["sr_x4", "3"],
             "smooth-v2_x1": ["sr_x1", "1"], "smooth-v2_x2": ["sr_x2", "2"],
             "crisp-v3_x2": ["sr_x2", "2"], "plain-v3_x2": ["sr_x2", "2"]},
  "titles": {"style_crisp-v3": {"en": ["Crisp", "Sharp lines.\nClean edges.\nFor drawings."]}}
})";

// Writes the super-resolution catalogue into the model folder and loads the managers and the
// inference host from it, as the start-up does.
bool writeAndLoadCatalogue(const QByteArray& json) {
    CNuvrelApp* application = app();
    const QString folder = CGlobal::getInstance()->modelSettings().getModelPath() + "/" +
                           AIModelManager::modelSubFolder(1, true);
    QDir().mkpath(folder);
    QFile catalogue(folder + "/config.json");
    if (!catalogue.open(QIODevice::WriteOnly)) return false;
    catalogue.write(json);
    catalogue.close();
    // The packages the test catalogues name are on this machine (the panel offers only styles
    // whose networks are); their bytes are never read here.
    const QString packages = CGlobal::getInstance()->modelSettings().getModelPath() + "/" +
                             AIModelManager::modelSubFolder(1, false);
    QDir().mkpath(packages);
    // The light networks for degraded sources are left out, as the packing leaves them out until
    // they are trained: "smooth-v2" of the shipped catalogue is then not offered.
    for (const char* name : {"sr_x1", "sr_x2", "sr_x4", "sr_x2_jpeg", "sr_x4_jpeg", "sr_x2_light", "sr_x4_light"}) {
        QFile package(packages + "/" + name + ".brp");
        if (!package.exists() && package.open(QIODevice::WriteOnly)) package.close();
    }
    application->getModelServices()->loadModelManagers();
    // The inference host plans with the catalogue too (the output-size hints).
    if (application->getAIModelManager()) application->getAIModelManager()->initModelManagers("CPU", true);
    const bool hostModels = application->getModelServices()->initHostModels();
    if (!hostModels) fprintf(stderr, "the inference host refused the catalogue\n");
    return hostModels;
}

}  // namespace

bool loadTestCatalogue() {
    static const bool loaded = [] {
        CNuvrelApp* application = app();
        const QString modelPath = dataFolder() + "/models";
        CGlobal::getInstance()->modelSettings().setModelPath(modelPath);
        CGlobal::getInstance()->modelSettings().setShowV2Model(false);
        InferenceEnvironment& environment = application->getInferenceEnvironment();
        environment.onnxCpuSupported = true;
        environment.setHardwareName("CPU");
        HardwareDevice cpu;
        cpu.name = "CPU";
        cpu.description = "CPU";
        HardwareDevice missing;
        missing.name = "NVIDIA Missing Adapter";
        missing.description = "NVIDIA Missing Adapter";
        missing.deviceIndex = 0;
        missing.hardware = true;
        environment.hardwareDevices = {cpu, missing};
        application->getModelServices()->installModelApplication();
        writeAndLoadCatalogue(kTestCatalogue);
        AIModelManager* models = application->getAIModelManager();
        auto manager = models ? models->getModelManager("super_resolution") : nullptr;
        if (!manager || manager->getOptionValues("style").size() != 5) {
            fprintf(stderr,
                    "test catalogue not read: essential files %d, managers %p, manager %p, styles %d, folder "
                    "%s\n",
                    application->getModelServices()->hasEssentialFiles() ? 1 : 0, static_cast<void*>(models),
                    static_cast<void*>(manager.get()),
                    manager ? static_cast<int>(manager->getOptionValues("style").size()) : -1,
                    modelPath.toUtf8().constData());
            return false;
        }
        return true;
    }();
    return loaded;
}

bool useCatalogue(const QByteArray& json) {
    return loadTestCatalogue() && writeAndLoadCatalogue(json);
}

bool useTestCatalogue() {
    return useCatalogue(kTestCatalogue);
}

bool ensureResourceList() {
    static const bool ready = [] {
        CNuvrelApp* application = app();
        sData->initPluginEnvironment(nullptr, nullptr);
        while (!sData->WaitLoadingFinished(std::chrono::seconds(10))) {
        }
        // Tests change the process environment (qputenv), and the start-up's font scan, which goes
        // on after the loading, reads it for every face: glibc's getenv may then walk the array a
        // setenv has freed. The tests go on once the scan has ended.
        brevanti::FontList::Instance().Fonts();
        application->setLoadProcessManager(new LoadProcessManager());
        application->setMaxImageSize(16384, 16384);
        return sData->GetLocalResourceManager() != nullptr;
    }();
    return ready;
}

std::shared_ptr<LocalResourceManager> resourceList() {
    app();
    return sData->GetLocalResourceManager();
}

bool waitImportIdle() {
    return waitFor(
        [] {
            CNuvrelApp* application = app();
            auto manager = sData->GetLocalResourceManager();
            LoadProcessManager* load = application->getLoadProcessManager();
            return manager && !manager->IsLoading() && !(load && load->getLoadWidget()) &&
                   !application->isResourceLoading();
        },
        20000);
}

bool waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer timer;
    timer.start();
    // The answer that ended the wait: a check that grabs the screen may answer otherwise when asked
    // again.
    while (!done()) {
        if (timer.elapsed() >= ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qSleep(5);
    }
    return true;
}

bool finishAnimation(QAbstractAnimation* animation) {
    if (animation->state() == QAbstractAnimation::Stopped) return true;
    const int end = animation->totalDuration();
    if (animation->currentTime() < end / 2) animation->setCurrentTime(end / 2);
    if (animation->state() == QAbstractAnimation::Paused) animation->resume();
    animation->setCurrentTime(end);
    return animation->state() == QAbstractAnimation::Stopped;
}

void moveAnimationToMiddle(QAbstractAnimation* animation) {
    animation->setCurrentTime(animation->totalDuration() / 2);
}

void pollWhile(const std::function<bool()>& step) {
    // A child of the application: a poll still running when the test ends goes with it.
    auto* timer = new QTimer(QCoreApplication::instance());
    QElapsedTimer started;
    started.start();
    QObject::connect(timer, &QTimer::timeout, [timer, started, step] {
        if (step() || started.elapsed() > 60000) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(20);
}

QWidget* visibleTopLevel(const char* className) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->inherits(className)) return widget;
    }
    return nullptr;
}

QImage screenshot(QWidget* widget, const QString& name) {
    const QImage image = widget->grab().toImage();
    const QString folder = QCoreApplication::applicationDirPath() + "/screenshots/panels";
    QDir().mkpath(folder);
    image.save(folder + "/" + name + ".png");
    return image;
}

QImage rootShot(QWidget* window, const QString& name) {
    QCoreApplication::processEvents();
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QRect frame = window->frameGeometry();
    // Window 0 is the root: what the X server shows there, not what the widget would paint.
    const QImage image = screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage();
    const QString folder = QCoreApplication::applicationDirPath() + "/screenshots/panels";
    QDir().mkpath(folder);
    image.save(folder + "/" + name + ".png");
    return image;
}

int colourCount(const QImage& image, int bound) {
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            colours.insert(image.pixel(x, y));
            if (colours.size() >= bound) return bound;
        }
    }
    return colours.size();
}

bool hasColourNear(const QImage& image, const QRect& area, const QColor& colour, int tolerance) {
    const QRect box = area.intersected(image.rect());
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) <= tolerance &&
                std::abs(c.green() - colour.green()) <= tolerance &&
                std::abs(c.blue() - colour.blue()) <= tolerance)
                return true;
        }
    }
    return false;
}

}  // namespace paneltest
