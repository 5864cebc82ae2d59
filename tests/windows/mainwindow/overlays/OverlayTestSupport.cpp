#include "tests/windows/mainwindow/overlays/OverlayTestSupport.h"

#include <memory>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include "src/app/app/CNuvrelApp.h"
#include "src/app/settings/ConfigWin.h"
#include "src/host/plugins/CNuvrelData.h"
#include "src/windows/mainwindow/MainWindow.h"
#include "src/windows/mainwindow/NuvrelPlayerWidget.h"
#include "src/ui/kit/UIStyle.h"

namespace overlaytest {

namespace {
std::shared_ptr<CNuvrelData> sData;
}

void InitApplication() {
    if (sData) return;
    static QTemporaryDir dataDir;
    QFile config(dataDir.filePath("config.json"));
    config.open(QIODevice::WriteOnly);
    // A second run of the program checks the Japanese interface (the language is fixed per run).
    const QByteArray language = qgetenv("PM_TEST_LANGUAGE");
    config.write(language.isEmpty() ? QByteArray("{}") : "{\"lang\": \"" + language + "\"}");
    config.close();
    sData = std::make_shared<CNuvrelData>();
    sData->Init(dataDir.path().toStdString());
    ConfigWin::getInstance()->setStoreSource([] { return sData->GetConfigurations().lock(); });
    UIStyle::getInstance()->setUiStyle("Dark", "en");
}

MainWindow* Window() {
    static MainWindow* window = [] {
        auto* w = new MainWindow(CNuvrelApp::instance()->services());
        w->resize(800, 600);
        w->show();
        CNuvrelApp::instance()->setMainWindow(w);
        // The shown window makes its preview player from a queued call, and the player makes GL
        // contexts on this thread: seconds on a busy software renderer. A test that starts before
        // that would have its own waits (a pop-up's click delay) stand behind it.
        if (!WaitFor([w] { return w->playerPanel()->getPlayer() != nullptr; }, 120000))
            ADD_FAILURE() << "the main window's preview player was not made";
        return w;
    }();
    return window;
}

QImage Screenshot(QWidget* widget, const QString& name) {
    QDir().mkpath(PM_OVERLAY_OUTPUT_DIR);
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    image.save(QStringLiteral(PM_OVERLAY_OUTPUT_DIR "/%1.png").arg(name));
    return image;
}

bool HasContent(const QImage& image) {
    if (image.isNull()) return false;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != first) return true;
    return false;
}

int CountNear(const QImage& image, const QColor& colour, int tolerance) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) <= tolerance &&
                std::abs(c.green() - colour.green()) <= tolerance &&
                std::abs(c.blue() - colour.blue()) <= tolerance)
                ++count;
        }
    }
    return count;
}

bool WaitFor(const std::function<bool()>& condition, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qSleep(5);
    }
    return true;
}

}  // namespace overlaytest
