// The image list with many large pictures: 500 test-made 1920 x 1080 JPEG files loaded through the
// real resource manager into the real view. Prints the time until every visible tile shows its
// picture, the longest GUI-thread stall while loading and while scrolling the grid top to bottom
// by wheel steps, the mean frame time of that scroll, and the ratio of making all thumbnails to
// plain QImageReader scaled decodes of the same files on the same number of threads.
// PM_BENCH_IMAGES sets another count.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include <QDir>
#include <QElapsedTimer>
#include <QGraphicsView>
#include <QImageReader>
#include <QSlider>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QWheelEvent>
#include <opencv2/imgcodecs.hpp>

#include "src/app/app/AppWindowState.h"
#include "src/app/app/CNuvrelApp.h"
#include "src/program/windows/ProgramWiring.h"
#include "src/decoders/opencv/OpenCVDecoderPlugin.h"
#include "src/host/plugins/BuiltinPluginLibraries.h"
#include "src/host/plugins/CNuvrelData.h"
#include "src/host/resources/LocalResourceFolder.h"
#include "src/host/resources/LocalResourceManager.h"
#include "src/windows/imagelist/CFolderItem.h"
#include "src/windows/imagelist/CLocalResScene.h"
#include "src/windows/imagelist/CResShortcutItem.h"
#include "src/windows/imagelist/ResourceManageWidget.h"
#include "src/windows/imagelist/ResourceViewWidget.h"
#include "src/windows/imagelist/ThumbnailMaker.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Measures the longest gap between 2 ms ticks of a GUI-thread timer: the event loop's latency.
class StallProbe {
public:
    // The timer's slot runs only when the GUI thread returns to its event loop, so a blocked
    // thread shows up as a late tick. An idle loop therefore reports about 2 ms, not 0: the figure
    // is the whole gap between ticks, interval included.
    StallProbe() {
        QObject::connect(&mTimer, &QTimer::timeout, [this]() {
            const auto now = Clock::now();
            mMax = std::max(mMax, std::chrono::duration<double, std::milli>(now - mLast).count());
            mLast = now;
        });
        mTimer.setInterval(2);
    }
    // Resetting the last tick keeps the idle time between two measurements from counting as a
    // stall, so one probe can serve both loading and scrolling.
    void start() {
        mMax = 0;
        mLast = Clock::now();
        mTimer.start();
    }
    double stop() {
        mTimer.stop();
        return mMax;
    }

private:
    QTimer mTimer;
    Clock::time_point mLast;
    double mMax = 0;
};

// One processEvents call returns as soon as nothing is pending, so the loop repeats it until the
// whole time has passed.
void pump(int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

}  // namespace

int main(int argc, char** argv) {
    // Qt reads this while the application is being constructed, so it has to be set earlier. With
    // scaling off, sizes such as 1280 x 640 are plain pixels on any screen.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    const int count =
        qEnvironmentVariableIsSet("PM_BENCH_IMAGES") ? qEnvironmentVariableIntValue("PM_BENCH_IMAGES") : 500;
    // Declared before the application, so the folder is deleted only after the application has
    // been destroyed.
    QTemporaryDir data;
    qputenv("PIXELMEND_DATA_DIR", data.path().toUtf8());
    WireProgram();
    CNuvrelApp app(argc, argv);
    app.setDataFolder(data.path());
    auto root = std::make_shared<CNuvrelData>();
    root->SetStaticPluginLibraries(
        {{"OpenCVDecoderPlugin", "OpenCV Decoder", StaticPluginLibrary::Decoder, OpenCVDecoderPluginInit}});
    root->initPluginEnvironment(nullptr, nullptr);
    root->WaitLoadingFinished(std::chrono::seconds(30));
    CNuvrelData::SetInstance(root);

    QTemporaryDir dir;
    std::vector<std::string> files;
    std::printf("writing %d 1920x1080 JPEG files...\n", count);
    {
        std::vector<std::thread> writers;
        // Sized before any thread starts: each writer then fills its own element and the vector
        // never reallocates, so no lock is needed.
        files.resize(count);
        // hardware_concurrency may return 0 when the count is unknown; at least one writer must
        // exist.
        const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
        std::atomic<int> next{0};
        for (unsigned t = 0; t < threads; ++t) {
            writers.emplace_back([&]() {
                // The atomic increment hands each index to exactly one thread. A thread stops at
                // its first index past the end, so 8 threads and 500 files leave the counter at
                // 508.
                for (int i = next++; i < count; i = next++) {
                    cv::Mat image(1080, 1920, CV_8UC3);
                    // The picture number shifts the gradients, so neighbouring files differ: the
                    // top left pixel is (7, 13, 0) in picture 1 and (14, 26, 0) in picture 2.
                    for (int y = 0; y < 1080; ++y)
                        for (int x = 0; x < 1920; x += 1)
                            image.at<cv::Vec3b>(y, x) =
                                cv::Vec3b((x + i * 7) & 255, (y + i * 13) & 255, (x ^ y) & 255);
                    files[i] = dir.filePath(QString("b%1.jpg").arg(i, 3, 10, QChar('0'))).toStdString();
                    cv::imwrite(files[i], image, {cv::IMWRITE_JPEG_QUALITY, 90});
                }
            });
        }
        // The threads hold references to locals of this block and fill the paths used below, so
        // they must end here.
        for (auto& w : writers) w.join();
    }

    app.windowState().setListExpanded(true);
    auto manager = std::make_shared<LocalResourceManager>(nullptr, nullptr, DataRootDecoderLookup());
    ResourceManageWidget container{CNuvrelApp::instance()->services()};
    container.resize(1280, 640);
    container.show();
    CLocalResScene* scene = container.view()->scene();
    scene->setResourceManager(manager);
    scene->initRootFolder(manager->GetRootFolder());
    // Lets the show and layout events run first, so that their cost stays out of the loading
    // figures.
    pump(200);

    StallProbe probe;
    // Probe and clock start before the call, so work that LoadFiles does on this thread counts in
    // both.
    probe.start();
    const auto loadStart = Clock::now();
    manager->LoadFiles(files, 8000, 8000, nullptr, false, nullptr, nullptr);
    // Collected afresh on each call, because tiles appear while loading goes on; the cast leaves
    // out other kinds of children.
    auto tiles = [&]() {
        QList<CResShortcutItem*> list;
        for (CResItemBase* child : scene->rootFolder()->children())
            if (auto* tile = dynamic_cast<CResShortcutItem*>(child)) list << tile;
        return list;
    };
    // True also when there are no tiles yet, which is why the wait below tests the tile count
    // first.
    auto visibleDone = [&]() {
        const QRectF area = scene->sceneRect();
        for (CResShortcutItem* tile : tiles())
            if (area.intersects(tile->sceneBoundingRect()) && !tile->hasThumbnail()) return false;
        return true;
    };
    // Gives up after ten minutes, in which case the load time printed is that limit and not a
    // finished load.
    while ((tiles().size() < count || !visibleDone() || manager->IsLoading()) && msSince(loadStart) < 600000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double loadMs = msSince(loadStart);
    const double loadStall = probe.stop();

    // Scroll the grid top to bottom by wheel steps, one frame each.
    QGraphicsView* view = container.view()->graphicsView();
    QSlider* slider = scene->verSlider();
    probe.start();
    int frames = 0;
    double frameTotal = 0;
    const auto scrollStart = Clock::now();
    while (slider->value() < slider->maximum() && msSince(scrollStart) < 600000) {
        // An angle delta of -120 is one notch of a common wheel, turned downwards.
        QWheelEvent wheel(QPointF(300, 300), view->viewport()->mapToGlobal(QPointF(300, 300)), QPoint(),
                          QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view->viewport(), &wheel);
        // The frame time covers the painting alone; handling the wheel event shows only in the
        // stall figure. repaint() paints at once, where update() would merely queue it.
        const auto frameStart = Clock::now();
        view->viewport()->repaint();
        frameTotal += msSince(frameStart);
        ++frames;
        // Lets the probe tick after each step; otherwise the whole scroll would look like one long
        // gap.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const double scrollStall = probe.stop();

    // Thumbnail making against plain scaled decodes, same files, same threads.
    QThreadPool pool;
    const int threads = pool.maxThreadCount();
    const QSize box(56, 56);
    // Tasks refer to the job but own their path. Waiting for the pool before returning keeps the
    // job alive for them and makes the time cover the last decode.
    auto runAll = [&](auto job) {
        const auto start = Clock::now();
        for (const std::string& f : files)
            pool.start([&job, path = QString::fromStdString(f)]() { job(path); });
        pool.waitForDone();
        return msSince(start);
    };
    const double makeMs = runAll([&](const QString& path) { ThumbnailMaker::make({nullptr, path, box, 0}); });
    const double readerMs = runAll([&](const QString& path) {
        QImageReader reader(path);
        // The scaled size must be set before read(), so the decoder can reduce while decoding.
        // 1920 x 1080 fitted into 56 x 56 gives 56 x 31.
        reader.setScaledSize(reader.size().scaled(box, Qt::KeepAspectRatio));
        reader.read();
    });

    std::printf("images %d, threads %d, cores %u\n", count, threads, std::thread::hardware_concurrency());
    std::printf("load until every visible tile shows its picture: %.0f ms\n", loadMs);
    std::printf("longest GUI-thread stall while loading: %.1f ms\n", loadStall);
    std::printf("scroll: %d wheel steps, mean frame %.2f ms, longest stall %.1f ms\n", frames,
                frames ? frameTotal / frames : 0.0, scrollStall);
    // A ratio above 1 means the thumbnail maker is slower than the plain reader: 900 ms against
    // 600 ms prints 1.50.
    std::printf("all thumbnails: %.0f ms; QImageReader scaled decodes: %.0f ms; ratio %.2f\n", makeMs,
                readerMs, readerMs > 0 ? makeMs / readerMs : 0.0);
    return 0;
}
