// Selection to finished preview of a picture in the real window (CNuvrelApp::exec in this process,
// the shipped model on the CPU), split into the inference (the super-resolution passes, timed by
// their own log lines) and the tail from the end of the last pass to the screens showing the
// result; then the super-resolution filter alone on the same picture and model. Prints the times,
// the tail over the inference, the filter ratio and the process's peak resident memory up to the
// preview; and, as the preview shows its windows while the pass runs, the times from the selection
// to the first enhanced window on the result screen and to the part of the picture in view all
// enhanced, with the instruction set /proc/cpuinfo lists and the one the program's CPUID answers
// (they differ under tests/support/preload/Avx2Only.cpp). Run from build/bin under a display:
//   bench_mainwindow_preview [--scale 2|4] [--size WxH] [--fit] [--no-alone] [--trace] [--stall S]
//                            [--announce] [--picture FILE]
// --picture previews a PNG of the caller's instead of the generated picture of --size.
// --fit opens pictures fitted to the view (the screens draw from smaller levels) instead of at 1:1.
// --trace prints the log lines from the selection to the first pass and the first windows' lines
// (times from the selection), and from the last pass's end on (times from that end).
// Each wait has a deadline: a run that stalls says on stderr what it waited for and the last log
// line, and ends with code 4; SIGTERM and SIGINT end it with 128 + the signal (bench/StallGuard.h).
// --stall gives the waits for the picture (listed and selected, previewed, presented) a deadline of
// S seconds instead of 300, 1800 and 120. --announce says on stderr when each wait starts
// ("waiting for <what>"), so a test can stop the run in a known wait.
#include <algorithm>
#include <atomic>
#include <cpuid.h>
#include <sched.h>
#include <fstream>
#include <sstream>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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

#include "src/gl/frames/CVFrame.h"
#include "src/app/app/CNuvrelApp.h"
#include "src/program/windows/ProgramWiring.h"
#include "src/app/hardware/SystemFacts.h"
#include "bench/ProcessMeasures.h"
#include "bench/StallGuard.h"
#include "src/foundation/log/CLog.h"
#include "src/pipeline/player/PartialPicture.h"
#include "src/pipeline/player/PlayerZELQ.h"
#include "src/pipeline/player/ScreenRenderer.h"
#include "tests/ai/effects/ScalingTestSupport.h"
#include "src/windows/mainwindow/MainWindow.h"
#include "src/windows/mainwindow/NuvrelPlayerWidget.h"

namespace {

using Clock = std::chrono::steady_clock;

long long Now() {
    return Clock::now().time_since_epoch().count();
}

double Seconds(long long from, long long to) {
    return std::chrono::duration<double>(Clock::duration(to - from)).count();
}

template <typename T>
T onGui(std::function<T()> work) {
    auto* app = QCoreApplication::instance();
    if (!app) return T();
    T result{};
    QMetaObject::invokeMethod(
        app, [&] { result = work(); }, Qt::BlockingQueuedConnection);
    return result;
}

MainWindow* mainWindow() {
    auto* app = CNuvrelApp::instance();
    return app ? qobject_cast<MainWindow*>(app->getMainWindow()) : nullptr;
}

cv::Mat makePicture(int width, int height) {
    cv::Mat picture(height, width, CV_8UC3);
    cv::RNG rng(7);
    rng.fill(picture, cv::RNG::UNIFORM, 0, 255);
    cv::GaussianBlur(picture, picture, cv::Size(0, 0), 3.0);
    cv::circle(picture, cv::Point(width / 2, height / 2), height * 5 / 18, cv::Scalar(20, 200, 240), -1);
    return picture;
}

// The instruction set as the machine column of docs/performance.md names it, from /proc/cpuinfo's
// flags of the first processor.
std::string CpuinfoIsa() {
    std::ifstream info("/proc/cpuinfo");
    std::string line;
    while (std::getline(info, line)) {
        if (line.rfind("flags", 0) != 0) continue;
        std::istringstream words(line.substr(line.find(':') + 1));
        std::vector<std::string> flags;
        for (std::string word; words >> word;) flags.push_back(word);
        const auto has = [&](const char* flag) { return std::find(flags.begin(), flags.end(), flag) != flags.end(); };
        if (has("avx512f")) return has("avx512_vnni") ? "AVX-512+VNNI" : "AVX-512";
        return has("avx2") ? "AVX2" : "below AVX2";
    }
    return "unknown";
}

// The same from the CPUID instruction as this process runs it (what ONNX Runtime sees).
std::string CpuidIsa() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return "unknown";
    const bool avx2 = (b & (1u << 5)) != 0;
    const bool avx512 = (b & (1u << 16)) != 0;
    const bool vnni = (c & (1u << 11)) != 0;
    if (avx512) return vnni ? "AVX-512+VNNI" : "AVX-512";
    return avx2 ? "AVX2" : "below AVX2";
}

// How much of what the screen shows of a task's partial result is enhanced: 0 nothing, 1 some,
// 2 all of it.
int PartialShown(ScreenRenderer* screen, const std::shared_ptr<const ScreenRenderer::Task>& task) {
    if (!task || !task->partial || task->targetMipmaps) return 0;
    cv::Mat picture;
    std::vector<cv::Rect> parts;
    if (!task->partial->Get(picture, parts)) return 0;
    double x = 0, y = 0, w = 0, h = 0;
    if (!screen->VisibleFor(PairF(task->width, task->height), task->item.resource, x, y, w, h)) return 1;
    const int x0 = static_cast<int>(std::floor(x * picture.cols));
    const int y0 = static_cast<int>(std::floor(y * picture.rows));
    const int x1 = std::min(picture.cols, static_cast<int>(std::ceil((x + w) * picture.cols)));
    const int y1 = std::min(picture.rows, static_cast<int>(std::ceil((y + h) * picture.rows)));
    const cv::Rect seen(x0, y0, x1 - x0, y1 - y0);
    // The parts never overlap (each window writes seam to seam): their areas in view add up.
    long long covered = 0;
    for (const cv::Rect& part : parts) covered += (part & seen).area();
    return covered >= static_cast<long long>(seen.area()) ? 2 : 1;
}

// Whether a task's result levels hold a picture, for a set kept as a map or behind a pointer.
template <typename Levels>
bool HasPicture(const Levels& levels) {
    if constexpr (requires { levels.empty(); })
        return !levels.empty();
    else
        return levels && !levels->Empty();
}

// The super-resolution passes as their log lines time them, and every present of each screen with
// the task it showed.
struct Timeline {
    std::mutex mutex;
    long long firstPassStart = 0;
    long long passStart = 0;
    long long lastPassEnd = 0;
    double inference = 0.0;
    std::vector<std::pair<long long, std::string>> lines;
    std::vector<std::pair<long long, std::string>> firstLines;
    std::vector<std::pair<long long, std::string>> firstTiles;
    struct Present {
        std::shared_ptr<const ScreenRenderer::Task> task;
        long long at;
        int partial = 0;  // PartialShown
    };
    std::vector<Present> presents[3];

    void OnLog(const CLogRecord& record) {
        const long long now = Now();
        std::lock_guard<std::mutex> lock(mutex);
        if (firstPassStart == 0) firstLines.emplace_back(now, record.message);
        if ((record.message.find("inference tile (") != std::string::npos ||
             record.message.find("inference window over the view (") != std::string::npos) &&
            firstTiles.size() < 6)
            firstTiles.emplace_back(now, record.message);
        if (record.message == "Start Super Resolution Filtration.") {
            passStart = now;
            if (firstPassStart == 0) firstPassStart = now;
        } else if (record.message == "End Super Resolution Filtration." && passStart != 0) {
            inference += Seconds(passStart, now);
            lastPassEnd = now;
            lines.clear();
        }
        lines.emplace_back(now, record.message);
    }
    // The first present, after the last pass, of a task that holds a result: the result shown.
    // 0 while there is none.
    // The first present on the screen whose partial result shows at least `level` (PartialShown).
    long long PartialAt(int index, int level) {
        std::lock_guard<std::mutex> lock(mutex);
        for (const Present& present : presents[index])
            if (present.partial >= level) return present.at;
        return 0;
    }
    long long ShownAt(int index) {
        std::lock_guard<std::mutex> lock(mutex);
        if (lastPassEnd == 0) return 0;
        for (const Present& present : presents[index])
            if (present.at > lastPassEnd && present.task && HasPicture(present.task->targetMipmaps))
                return present.at;
        return 0;
    }
};

}  // namespace

int main(int argc, char** argv) {
    int scale = 2, width = 1920, height = 1080;
    bool alone = true;
    bool trace = false;
    bool fit = false;
    int stall = 0;
    bool announce = false;
    std::string given;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--scale") && i + 1 < argc) {
            scale = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--size") && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2) return 2;
        } else if (!std::strcmp(argv[i], "--no-alone")) {
            alone = false;
        } else if (!std::strcmp(argv[i], "--trace")) {
            trace = true;
        } else if (!std::strcmp(argv[i], "--fit")) {
            fit = true;
        } else if (!std::strcmp(argv[i], "--stall") && i + 1 < argc) {
            stall = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--announce")) {
            announce = true;
        } else if (!std::strcmp(argv[i], "--picture") && i + 1 < argc) {
            given = argv[++i];
        } else {
            std::fprintf(stderr,
                         "usage: %s [--scale 2|4] [--size WxH] [--fit] [--no-alone] [--trace] [--stall S] [--announce] [--picture FILE]\n",
                         argv[0]);
            return 2;
        }
    }
    const auto limit = [stall](int seconds) { return std::chrono::seconds(stall > 0 ? stall : seconds); };
    QTemporaryDir home;
    // First, before any thread: the signals it takes are blocked in every thread made after it.
    bench::StallGuard guard(home.path());
    if (announce) guard.announceWaits();
    const QString data = home.filePath("data");
    QDir().mkpath(data);
    const QString picturePath = home.filePath("bench.png");
    // Written and let go: the peak memory below is the application's alone.
    if (given.empty()) {
        cv::imwrite(picturePath.toStdString(), makePicture(width, height), {cv::IMWRITE_PNG_COMPRESSION, 1});
    } else if (!QFile::copy(QString::fromStdString(given), picturePath)) {
        std::fprintf(stderr, "cannot read %s\n", given.c_str());
        return 2;
    } else {
        const cv::Mat read = cv::imread(given);
        width = read.cols;
        height = read.rows;
    }
    bench::ResetPeak();
    QJsonObject config;
    config["loadPreResTip"] = false;
    config["AI_DEVICE_NAME"] = "CPU";
    config["useScale"] = scale;
    config["DEFAULT_PREVIEW_KEEP_SCALE"] = !fit;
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

    Timeline timeline;
    std::atomic<long long> selectedAt{0};
    std::atomic<long long> finishedAt{0};
    std::atomic<long long> shownAt{0};
    std::atomic<bool> failed{false};
    std::atomic<int> resultScreenIndex{0};
    std::thread driver([&] {
        // A stopped run (a stall or a signal) ends the program's loop with the guard's code.
        const auto end = [&guard](int code) {
            guard.clear();
            onGui<bool>([code = guard.stopped() ? guard.code() : code] {
                QCoreApplication::exit(code);
                return true;
            });
        };
        guard.expect("the main window to show", std::chrono::seconds(120));
        if (!guard.wait([] { return onGui<bool>([] { return mainWindow() && mainWindow()->isVisible(); }); })) {
            end(3);
            return;
        }
        PlayerZELQ* player = nullptr;
        onGui<bool>([&] {
            auto* app = CNuvrelApp::instance();
            player = dynamic_cast<PlayerZELQ*>(mainWindow()->playerPanel()->getPlayer());
            // The application's observer only turns FAIL lines into its error box: a failed run
            // shows here as an unfinished preview.
            CLogSetObserver([&](const CLogRecord& record) {
                if (record.level == LOGLEVEL_FAIL) failed = true;
                timeline.OnLog(record);
                guard.note(record.message);
            });
            for (int index = 0; player && index < 3; ++index) {
                ScreenRenderer* screen = player->GetPlayer().GetScreen(index);
                // Shown: after the picture's GL work finished and it was swapped to the screen.
                screen->SetShownHook([&timeline, screen, index](int, int) {
                    auto task = screen->LastTask();
                    const long long now = Now();
                    const int partial = PartialShown(screen, task);
                    std::lock_guard<std::mutex> lock(timeline.mutex);
                    timeline.presents[index].push_back({task, now, partial});
                });
            }
            QObject::connect(app, &CNuvrelApp::sendPlayerSelectResChanged, app, [&](CellPtr cell) {
                if (cell && selectedAt == 0) selectedAt = Now();
            });
            QObject::connect(mainWindow()->playerPanel(), &NuvrelPlayerWidget::sendRefreshEnded, app,
                             [&](bool finish, bool) {
                                 if (finish && selectedAt != 0 && finishedAt == 0) finishedAt = Now();
                             });
            app->loadFiles({picturePath}, nullptr, false);
            return true;
        });
        guard.expect("the picture to be listed and selected", limit(300));
        guard.wait([&] { return selectedAt != 0 || failed; });
        guard.expect("the preview of the selected picture to finish", limit(1800));
        guard.wait([&] { return finishedAt != 0 || failed; });
        // Shown once every enabled screen presented the result.
        if (player && finishedAt != 0) {
            guard.expect("every screen to present the result", limit(120));
            guard.wait(
                [&] {
                    long long latest = 0;
                    const int mode = player->GetScreenMode();
                    resultScreenIndex = mode != 0 ? 2 : 0;
                    for (int index : mode == 0 ? std::vector<int>{0, 1} : std::vector<int>{2}) {
                        const long long at = timeline.ShownAt(index);
                        if (at == 0) return false;
                        latest = std::max(latest, at);
                    }
                    shownAt = latest;
                    return true;
                });
        }
        if (player) {
            onGui<bool>([player] {
                for (int index = 0; index < 3; ++index) player->GetPlayer().GetScreen(index)->SetShownHook(nullptr);
                return true;
            });
        }
        CLogSetObserver(nullptr);
        // The loop ends with the window open: the application takes it down.
        end(0);
    });
    static char name[] = "bench_mainwindow_preview";
    static char quiet[] = "/q";
    static char* args[] = {name, quiet, nullptr};
    int count = 2;
    WireProgram();
    const int code = CNuvrelApp::exec(count, args);
    driver.join();
    if (guard.stopped()) return guard.code();
    const double peak = bench::StatusMB("VmHWM");
    if (code != 0 || finishedAt == 0 || selectedAt == 0 || shownAt == 0 || timeline.lastPassEnd == 0) {
        // Which of the waits came to nothing: the run's trace then says where to look.
        std::printf("the window did not finish the preview (exit %d; selected %s, finished %s, passes ended %s, "
                    "result shown %s, a FAIL line %s)\n",
                    code, selectedAt != 0 ? "yes" : "no", finishedAt != 0 ? "yes" : "no",
                    timeline.lastPassEnd != 0 ? "yes" : "no", shownAt != 0 ? "yes" : "no", failed ? "yes" : "no");
        return 1;
    }
    const double window = Seconds(selectedAt, shownAt);
    const double tail = Seconds(timeline.lastPassEnd, shownAt);
    const int resultScreen = resultScreenIndex.load();
    const long long firstWindow = timeline.PartialAt(resultScreen, 1);
    const long long inView = timeline.PartialAt(resultScreen, 2);
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const int usable = sched_getaffinity(0, sizeof(allowed), &allowed) == 0 ? CPU_COUNT(&allowed) : 0;
    std::printf("%dx%d, shipped x%d on the CPU (%u cores, %d of them this process's), opened %s\n", width, height,
                scale, std::thread::hardware_concurrency(), usable, fit ? "fitted to the view" : "at 1:1");
    std::printf("instruction set: /proc/cpuinfo %s, CPUID in this process %s\n", CpuinfoIsa().c_str(),
                CpuidIsa().c_str());
    const auto orWhole = [&](long long at) { return at != 0 ? Seconds(selectedAt, at) : window; };
    std::printf("selection to the first enhanced window:  %.3f s%s\n", orWhole(firstWindow),
                firstWindow != 0 ? "" : " (no partial result shown: the whole picture)");
    std::printf("selection to the view all enhanced:      %.3f s%s\n", orWhole(inView),
                inView != 0 ? "" : " (no partial result shown: the whole picture)");
    std::printf("window, selection to the result shown:  %.3f s\n", window);
    std::printf("selection to the first pass:            %.3f s\n", Seconds(selectedAt, timeline.firstPassStart));
    std::printf("inference (super-resolution passes):    %.3f s\n", timeline.inference);
    std::printf("last pass's end to the result shown:    %.3f s\n", tail);
    std::printf("ratio tail / inference:                 %.3f\n", tail / timeline.inference);
    std::printf("peak resident memory up to the preview: %.0f MB\n", peak);
    if (trace) {
        for (const auto& [at, text] : timeline.firstLines) {
            if (at < selectedAt - 3000000000LL) continue;
            std::printf("  %+8.3f s  %s\n", Seconds(selectedAt, at), text.c_str());
        }
        std::printf("  -- the first windows\n");
        for (const auto& [at, text] : timeline.firstTiles)
            std::printf("  %+8.3f s  %s\n", Seconds(selectedAt, at), text.c_str());
        std::printf("  --\n");
        for (const auto& [at, text] : timeline.lines) {
            if (at > shownAt) break;
            std::printf("  %+8.3f s  %s\n", Seconds(timeline.lastPassEnd, at), text.c_str());
        }
    }
    if (!alone) return 0;

    guard.expect("the super-resolution filter alone", std::chrono::seconds(1800));
    scaletest::ScalingHost shipped(scaletest::kShipped, true);
    auto pipeline = scaletest::MakePipeline(shipped.host);
    cv::Mat rgb;
    cv::cvtColor(cv::imread(picturePath.toStdString()), rgb, cv::COLOR_BGR2RGB);
    const PairF size(rgb.cols, rgb.rows);
    pipeline->Init(size, "moreDetail", SRSScale::FromRatio(scale), "");
    scaletest::Bind(*pipeline, shipped.host, size);
    const auto start = Clock::now();
    auto output = CVFrame::Create();
    const bool ok =
        pipeline->filter(nullptr, nullptr, {CVFrame::Create(std::make_shared<cv::Mat>(rgb.clone()))}, output);
    const double filterAlone = std::chrono::duration<double>(Clock::now() - start).count();
    guard.clear();
    if (guard.stopped()) return guard.code();
    if (!ok) {
        std::printf("the filter alone failed\n");
        return 1;
    }
    std::printf("super-resolution filter alone:          %.3f s\n", filterAlone);
    std::printf("ratio window / filter:                  %.2f\n", window / filterAlone);
    return 0;
}
