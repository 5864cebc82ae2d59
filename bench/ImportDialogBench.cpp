// Times an import as the user meets it: N test-made images through CNuvrelApp::loadFiles with the
// loading dialog up (one line per file, the 2 ms throttle of the progress callback, the dialog's
// modal loop), against decoding the same files one after another with OpenCV's imread. Prints
// images per second of both and the ratio. Needs a display (run under xvfb-run).
//
//   bench_import_dialog [--count N] [--size WxH]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "src/app/app/CNuvrelApp.h"
#include "src/program/windows/ProgramWiring.h"
#include "src/app/settings/ConfigWin.h"
#include "src/host/plugins/CNuvrelData.h"
#include "src/host/resources/LocalResourceManager.h"
#include "src/app/loadprocess/CLoadProcessWidget.h"
#include "src/app/loadprocess/LoadProcessManager.h"

int main(int argc, char** argv) {
    int count = 1000;
    int width = 96;
    int height = 64;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--count") && i + 1 < argc)
            count = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--size") && i + 1 < argc)
            std::sscanf(argv[++i], "%dx%d", &width, &height);
    }
    WireProgram();
    CNuvrelApp app(argc, argv);
    QTemporaryDir dir;
    QFile config(dir.filePath("config.json"));
    config.open(QIODevice::WriteOnly);
    config.write("{}");
    config.close();
    app.setDataFolder(dir.path());
    auto data = std::make_shared<CNuvrelData>();
    data->Init(dir.path().toStdString());
    data->initPluginEnvironment(nullptr, nullptr);
    data->WaitLoadingFinished(std::chrono::seconds(60));
    CNuvrelData::SetInstance(data);
    ConfigWin::getInstance()->setStoreSource([data] { return data->GetConfigurations().lock(); });

    QDir().mkpath(dir.filePath("images"));
    cv::RNG rng(7);
    QStringList files;
    for (int i = 0; i < count; ++i) {
        cv::Mat pixels(height, width, CV_8UC3);
        rng.fill(pixels, cv::RNG::UNIFORM, 0, 255);
        const QString path = dir.filePath(QString("images/img%1.jpg").arg(i, 5, 10, QChar('0')));
        cv::imwrite(path.toStdString(), pixels);
        files << path;
    }

    QElapsedTimer timer;
    timer.start();
    for (const QString& path : files) {
        const cv::Mat decoded = cv::imread(path.toStdString());
        if (decoded.empty()) std::fprintf(stderr, "imread failed: %s\n", qPrintable(path));
    }
    const double imreadSeconds = timer.nsecsElapsed() / 1e9;

    // The application's manager as start-up makes it.
    auto* manager = new LoadProcessManager();
    app.setLoadProcessManager(manager);
    app.setMaxImageSize(16384, 16384);
    auto resources = data->GetLocalResourceManager();
    timer.restart();
    app.loadFiles(files, nullptr, false);
    while (resources->IsLoading() || manager->getLoadWidget() || app.isResourceLoading()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    const double dialogSeconds = timer.nsecsElapsed() / 1e9;
    const int loaded = app.countImages();

    std::printf("images: %d of %dx%d, loaded %d\n", count, width, height, loaded);
    std::printf("loadFiles with the dialog: %.2f s = %.0f images/s\n", dialogSeconds, count / dialogSeconds);
    std::printf("OpenCV imread, one thread: %.2f s = %.0f images/s\n", imreadSeconds, count / imreadSeconds);
    std::printf("ratio (dialog import / imread) images per second: %.2f\n", imreadSeconds / dialogSeconds);
    return 0;
}
