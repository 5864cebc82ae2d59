// Selection to finished preview of a 1920 x 1080 picture in the real window (CNuvrelApp::exec in
// this process, the shipped x2 model on the CPU), against the super-resolution filter alone on the
// same picture and model. Prints both times and their ratio. Run from build/bin under a display.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "Decoder/CVFrame.h"
#include "app/CNuvrelApp.h"
#include "app/ProgramWiring.h"
#include "app/hardware/SystemFacts.h"
#include "tests/common/ImageAIEffects/ScalingTestSupport.h"
#include "ui/MainWindow/MainWindow.h"
#include "ui/MainWindow/NuvrelPlayerWidget.h"

namespace {

using Clock = std::chrono::steady_clock;

template <typename T>
T onGui(std::function<T()> work) {
    auto* app = QCoreApplication::instance();
    if (!app) return T();
    T result{};
    QMetaObject::invokeMethod(
        app, [&] { result = work(); }, Qt::BlockingQueuedConnection);
    return result;
}

bool waitUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

MainWindow* mainWindow() {
    auto* app = CNuvrelApp::instance();
    return app ? qobject_cast<MainWindow*>(app->getMainWindow()) : nullptr;
}

cv::Mat makePicture() {
    cv::Mat picture(1080, 1920, CV_8UC3);
    cv::RNG rng(7);
    rng.fill(picture, cv::RNG::UNIFORM, 0, 255);
    cv::GaussianBlur(picture, picture, cv::Size(0, 0), 3.0);
    cv::circle(picture, cv::Point(960, 540), 300, cv::Scalar(20, 200, 240), -1);
    return picture;
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    const QString data = home.filePath("data");
    QDir().mkpath(data);
    const QString picturePath = home.filePath("bench.png");
    const cv::Mat picture = makePicture();
    cv::imwrite(picturePath.toStdString(), picture);
    QJsonObject config;
    config["loadPreResTip"] = false;
    config["AI_DEVICE_NAME"] = "CPU";
    // The adapters as this machine's start-up detects them: no hardware dialog before the window.
    const std::string cpu = SystemFacts::processorName();
    config["HardwareList"] = cpu == "CPU" ? QJsonArray() : QJsonArray{QString::fromStdString(cpu).trimmed()};
    config["FetchDate"] = QDate::currentDate().toString("yyyy-MM-dd");
    config["LogUrls"] = QJsonArray{"http://127.0.0.1:9/"};
    config["NextImageAutoRand"] = true;
    QFile file(data + "/config.json");
    file.open(QIODevice::WriteOnly);
    file.write(QJsonDocument(config).toJson());
    file.close();
    qputenv("PIXELMEND_DATA_DIR", data.toUtf8());
    qputenv("XDG_CACHE_HOME", home.filePath("cache").toUtf8());
    qputenv("PIXELMEND_UPGRADE_INFO_URL", "http://127.0.0.1:9/upgrade");

    std::atomic<long long> selectedAt{0};
    std::atomic<long long> finishedAt{0};
    std::thread driver([&] {
        if (!waitUntil([] { return onGui<bool>([] { return mainWindow() && mainWindow()->isVisible(); }); },
                       std::chrono::seconds(120))) {
            onGui<bool>([] {
                QCoreApplication::exit(3);
                return true;
            });
            return;
        }
        onGui<bool>([&] {
            auto* app = CNuvrelApp::instance();
            QObject::connect(app, &CNuvrelApp::sendPlayerSelectResChanged, app, [&](CellPtr cell) {
                if (cell && selectedAt == 0) selectedAt = Clock::now().time_since_epoch().count();
            });
            QObject::connect(mainWindow()->playerPanel(), &NuvrelPlayerWidget::sendRefreshEnded, app,
                             [&](bool finish, bool) {
                                 if (finish && selectedAt != 0 && finishedAt == 0)
                                     finishedAt = Clock::now().time_since_epoch().count();
                             });
            app->loadFiles({picturePath}, nullptr, false);
            return true;
        });
        waitUntil([&] { return finishedAt != 0; }, std::chrono::seconds(600));
        // The loop ends with the window open: the application takes it down.
        onGui<bool>([] {
            QCoreApplication::exit(0);
            return true;
        });
    });
    static char name[] = "bench_mainwindow_preview";
    static char quiet[] = "/q";
    static char* args[] = {name, quiet, nullptr};
    int count = 2;
    WireProgram();
    const int code = CNuvrelApp::exec(count, args);
    driver.join();
    (void)argc;
    (void)argv;
    if (code != 0 || finishedAt == 0 || selectedAt == 0) {
        std::printf("the window did not finish the preview (exit %d)\n", code);
        return 1;
    }
    const double window = std::chrono::duration<double>(Clock::duration(finishedAt - selectedAt)).count();

    scaletest::ScalingHost shipped(scaletest::kShipped, true);
    auto pipeline = scaletest::MakePipeline(shipped.host);
    cv::Mat rgb;
    cv::cvtColor(picture, rgb, cv::COLOR_BGR2RGB);
    const PairF size(rgb.cols, rgb.rows);
    pipeline->Init(size, "moreDetail", SRSScale::FromRatio(2), "");
    scaletest::Bind(*pipeline, shipped.host, size);
    const auto start = Clock::now();
    auto output = CVFrame::Create();
    const bool ok =
        pipeline->filter(nullptr, nullptr, {CVFrame::Create(std::make_shared<cv::Mat>(rgb.clone()))}, output);
    const double alone = std::chrono::duration<double>(Clock::now() - start).count();
    if (!ok) {
        std::printf("the filter alone failed\n");
        return 1;
    }
    std::printf("1920x1080, shipped x2 on the CPU (%u cores)\n", std::thread::hardware_concurrency());
    std::printf("window, selection to finished preview: %.3f s\n", window);
    std::printf("super-resolution filter alone:         %.3f s\n", alone);
    std::printf("ratio window / filter:                 %.2f\n", window / alone);
    return 0;
}
