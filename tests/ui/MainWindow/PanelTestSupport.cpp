/*
 * Builds one application on first use and hands the tests its parts, then offers helpers for
 * waiting, finding windows and looking at pixels. Each accessor calls app() first, so a test may
 * start with whichever it needs and the statics are filled by then. The settings file is written
 * before the data object is initialised on the same folder, and readConfig later reads that file
 * from disk.
 */
#include "PanelTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/CNuvrelApp.h"
#include "interface/ConfigWin.h"
#include "platform/desktop/DesktopServices.h"
#include "platform/desktop/RecordingDesktopServices.h"
#include "plugins/CNuvrelData.h"
#include "ui/MainWindow/NuvrelPlayerWidget.h"
#include "ui/UIStyle.h"

namespace paneltest {

namespace {

std::shared_ptr<CNuvrelData> sData;
QTemporaryDir* sDir = nullptr;
RecordingDesktopServices* sDesktop = nullptr;
NuvrelPlayerWidget* sPlayer = nullptr;

CNuvrelApp* makeApp() {
    // Qt keeps a reference to argc and uses argv for as long as the application lives, so these
    // must outlast this function.
    static int argc = 1;
    static char name[] = "test_mainwindow_panels";
    static char* argv[] = {name, nullptr};
    sDir = new QTemporaryDir();
    qputenv("PIXELMEND_DATA_DIR", sDir->path().toUtf8());
    auto* instance = new CNuvrelApp(argc, argv);
    instance->setDataFolder(sDir->path());
    QFile config(sDir->filePath("config.json"));
    config.open(QIODevice::WriteOnly);
    config.write(R"({"loadPreResTip": false, "AI_DEVICE_NAME": "CPU", "FirChangModel": true})");
    // Closing flushes the text to disk before Init is given the folder.
    config.close();
    sData = std::make_shared<CNuvrelData>();
    sData->Init(sDir->path().toStdString());
    CNuvrelData::SetInstance(sData);
    ConfigWin::getInstance()->setStoreSource([] { return sData->GetConfigurations().lock(); });
    UIStyle::getInstance()->setUiStyle("Dark", "en");
    auto recording = std::make_shared<RecordingDesktopServices>();
    sDesktop = recording.get();
    DesktopServices::Install(recording);
    sPlayer = new NuvrelPlayerWidget();
    instance->setPlayerWidget(sPlayer);
    return instance;
}

}  // namespace

CNuvrelApp* app() {
    // The static runs makeApp once. makeApp must not call app() or an accessor that does, because
    // that would re-enter this initialisation; it uses its local instance instead.
    static CNuvrelApp* instance = makeApp();
    return instance;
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
    // A file that cannot be opened gives an empty object, as does text that is not a JSON object,
    // so callers then see their default values.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// done() runs at least once, even with ms at 0, and once more after the loop, so it must bear
// repeated calls. The short sleep keeps the wait from using a full core.
bool waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qSleep(5);
    }
    return done();
}

// Returns at once while the timer goes on, so whatever step captures by reference must live until
// the polling ends.
void pollWhile(const std::function<bool()>& step) {
    auto* timer = new QTimer();
    auto* started = new QElapsedTimer();
    started->start();
    QObject::connect(timer, &QTimer::timeout, [timer, started, step] {
        if (step() || started->elapsed() > 10000) {
            timer->stop();
            // The timer is still emitting its signal here, so it is deleted later from the event
            // loop and not on the spot.
            timer->deleteLater();
            delete started;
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

int colourCount(const QImage& image, int bound) {
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            colours.insert(image.pixel(x, y));
            // Stops early: with a bound of 16, an image of 300 colours gives 16. An empty image
            // gives 0.
            if (colours.size() >= bound) return bound;
        }
    }
    return colours.size();
}

// One matching pixel is enough, and each channel is compared by itself: red 51 with tolerance 2
// accepts 49 to 53. An area wholly outside the image gives false.
bool hasColourNear(const QImage& image, const QRect& area, const QColor& colour, int tolerance) {
    const QRect box = area.intersected(image.rect());
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) <= tolerance && std::abs(c.green() - colour.green()) <= tolerance &&
                std::abs(c.blue() - colour.blue()) <= tolerance)
                return true;
        }
    }
    return false;
}

}  // namespace paneltest
