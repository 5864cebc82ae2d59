// Time from starting the program to its windows mapping on the X server (the MapNotify of each
// top-level window on the root): the splash, the first-start hardware dialog and the main window.
// Starts build/bin/Pixelmend with a data folder of its own, in two kinds of start, alternating:
// - first start: an empty data folder; the hardware dialog comes before the main window and is
//   closed with Escape (xdotool) as soon as it maps, as a user would close it at once;
// - later start: the same folder again, the adapters now recorded; the main window comes directly.
// The peers are a bare Qt program that shows one widget (this program with --bare-window) and the
// floor of a GL program, a Qt program that shows a QOpenGLWidget (bench_gl_window). Prints every
// run and the medians: the splash and the main window apart, the splash against the bare window and
// the later start's main window against the GL floor. Each program is ended with SIGTERM once its
// main window mapped; a later start runs on until its log says the preview player is ready, and its
// log gives the time from the main window's show to its first paint and to the player ready (the
// GUI thread's part of the window's first seconds), and, against the bench's own clock at the
// window's MapNotify, the time from its mapping to its first paint: how long the mapped window
// stands on the screen unpainted. Run under a display without a window manager
// (xvfb-run):
//   bench_startup [--runs N]
// Qt first: Xlib defines macros (Status, Bool) that Qt's headers refuse.
#include <QApplication>
#include <QWidget>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Of the starts where the window appeared (a window that did not is -1): a first start whose
// hardware dialog missed the Escape waits for the time limit and tells nothing about start-up.
double Median(std::vector<double> values) {
    values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return v < 0.0; }),
                 values.end());
    if (values.empty()) return -1.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// What one start showed, in seconds from the fork; negative when it did not appear.
struct Start {
    double splash = -1.0;
    double dialog = -1.0;
    double main = -1.0;
    // The main window's MapNotify as seconds of the day on the wall clock, as the log counts them.
    double mainOfDay = -1.0;
};

// Seconds of the day of the wall clock now, in the local time the program's log writes.
double NowOfDay() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    const double fraction =
        std::chrono::duration<double>(now - std::chrono::system_clock::from_time_t(seconds)).count();
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + fraction;
}

bool HasAtom(Display* display, Window window, const char* property, const char* value) {
    const Atom name = XInternAtom(display, property, False);
    const Atom wanted = XInternAtom(display, value, False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(display, window, name, 0, 32, False, XA_ATOM, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count; ++i) found = found || atoms[i] == wanted;
        XFree(data);
    }
    return found;
}

// Seconds of the day of a log line's time stamp ("2026-12-16 14:51:59.697 INFO ..."), or -1.
double LineTime(const std::string& line) {
    int hours = 0, minutes = 0;
    double seconds = 0.0;
    if (line.size() < 23 || std::sscanf(line.c_str() + 11, "%d:%d:%lf", &hours, &minutes, &seconds) != 3)
        return -1.0;
    return hours * 3600.0 + minutes * 60.0 + seconds;
}

// The newest log of a data folder.
fs::path NewestLog(const fs::path& data) {
    fs::path newest;
    fs::file_time_type newestTime{};
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(data / "PixelmendLog", error)) {
        if (entry.path().extension() != ".log") continue;
        const auto time = entry.last_write_time(error);
        if (newest.empty() || time > newestTime) {
            newest = entry.path();
            newestTime = time;
        }
    }
    return newest;
}

// What the later start's log says of the window's first seconds, from its show; -1 when missing.
// `paintOfDay` is the first paint's time of the day, for the time from the window's mapping.
struct AfterShow {
    double paint = -1.0;
    double player = -1.0;
    double paintOfDay = -1.0;
};

AfterShow ReadAfterShow(const fs::path& log) {
    AfterShow result;
    std::ifstream in(log);
    std::string line;
    double shown = -1.0;
    while (std::getline(in, line)) {
        if (shown < 0.0 && line.find("main window shown") != std::string::npos) shown = LineTime(line);
        if (shown < 0.0) continue;
        if (result.paint < 0.0 && line.find("main window painted first") != std::string::npos) {
            result.paintOfDay = LineTime(line);
            result.paint = result.paintOfDay - shown;
        }
        if (result.player < 0.0 && line.find("preview player ready") != std::string::npos)
            result.player = LineTime(line) - shown;
    }
    return result;
}

class Starter {
public:
    explicit Starter(Display* display) : display(display) {
        XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
        XFlush(display);
        const Screen* screen = DefaultScreenOfDisplay(display);
        screenWidth = screen->width;
    }

    // Runs `argv` with `env` added; returns when its main window mapped (or after `limit` seconds).
    // `untilEnd`, when given, is asked every 20 ms after the main window mapped; the program is
    // ended once it holds (or at `limit`).
    Start Run(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
              const std::string& folder, double limit, const std::function<bool()>& untilEnd = {}) {
        Drain();
        Start result;
        const auto start = Clock::now();
        const pid_t child = fork();
        if (child == 0) {
            for (const auto& [key, value] : env) setenv(key.c_str(), value.c_str(), 1);
            if (chdir(folder.c_str()) != 0) _exit(126);
            std::vector<char*> args;
            for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        while (result.main < 0.0 && Since(start) < limit) {
            if (!XPending(display)) {
                poll(&connection, 1, 20);
                continue;
            }
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != MapNotify || event.xmap.event != DefaultRootWindow(display)) continue;
            const double at = Since(start);
            const Window window = event.xmap.window;
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(display, window, &attributes)) continue;
            if (HasAtom(display, window, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DIALOG")) {
                if (result.dialog < 0.0) {
                    result.dialog = at;
                    // Closed at once, as with the dialog's own close button.
                    const std::string command =
                        "xdotool key --window " + std::to_string(window) + " Escape >/dev/null 2>&1 &";
                    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "xdotool failed\n");
                }
            } else if (attributes.width >= screenWidth / 2 && attributes.height >= 400) {
                result.main = at;
                result.mainOfDay = NowOfDay();
            } else if (result.splash < 0.0 && attributes.width >= 300) {
                result.splash = at;
            }
        }
        while (result.main >= 0.0 && untilEnd && !untilEnd() && Since(start) < limit) usleep(20000);
        kill(child, SIGTERM);
        int status = 0;
        const auto end = Clock::now();
        while (waitpid(child, &status, WNOHANG) == 0) {
            if (Since(end) > 20.0) {
                kill(child, SIGKILL);
                waitpid(child, &status, 0);
                break;
            }
            usleep(10000);
        }
        return result;
    }

private:
    void Drain() {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
        }
    }

    Display* display;
    int screenWidth = 0;
};

int BareWindow(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1280, 800);
    window.show();
    return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 5;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--bare-window")) return BareWindow(argc, argv);
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "bench_startup needs a display: run it under xvfb-run\n");
        return 1;
    }
    const fs::path self = fs::canonical("/proc/self/exe");
    const std::string program = (self.parent_path() / "Pixelmend").string();
    if (!fs::exists(program)) {
        std::fprintf(stderr, "no %s\n", program.c_str());
        return 1;
    }
    const fs::path work = fs::temp_directory_path() / ("pm-bench-startup-" + std::to_string(getpid()));
    fs::create_directories(work);

    double loadAtStart[3] = {0, 0, 0};
    if (getloadavg(loadAtStart, 3) < 0) loadAtStart[0] = -1;
    Starter starter(display);
    const std::string glFloor = (self.parent_path() / "bench_gl_window").string();
    if (!fs::exists(glFloor)) {
        std::fprintf(stderr, "no %s\n", glFloor.c_str());
        return 1;
    }
    std::vector<double> firstSplash, firstDialog, firstMain, laterSplash, laterMain, bare, gl, laterPaint,
        laterPlayer, laterMapPaint;
    std::printf("%-6s %-12s %8s %8s %8s %12s %12s %12s\n", "run", "start", "splash", "dialog", "main",
                "show>paint", "show>player", "map>paint");
    for (int run = 0; run < runs; ++run) {
        const fs::path folder = work / ("run" + std::to_string(run));
        fs::create_directories(folder / "data");
        const std::map<std::string, std::string> env = {
            {"PIXELMEND_DATA_DIR", (folder / "data").string()},
            {"XDG_CACHE_HOME", (folder / "cache").string()},
            {"HOME", folder.string()},
            {"PIXELMEND_UPGRADE_INFO_URL", "http://127.0.0.1:9/upgrade"}};
        const std::vector<std::string> args = {program};
        const Start first = starter.Run(args, env, self.parent_path().string(), 60.0);
        const fs::path data = folder / "data";
        const Start later = starter.Run(args, env, self.parent_path().string(), 60.0, [&data] {
            return ReadAfterShow(NewestLog(data)).player >= 0.0;
        });
        const AfterShow afterShow = ReadAfterShow(NewestLog(data));
        // The log's milliseconds against the bench's clock: a paint in the same millisecond as the
        // mapping may read a hair below zero.
        const double mapPaint = later.mainOfDay >= 0.0 && afterShow.paintOfDay >= 0.0
                                    ? std::max(0.0, afterShow.paintOfDay - later.mainOfDay)
                                    : -1.0;
        const Start peer = starter.Run({self.string(), "--bare-window"}, {}, folder.string(), 60.0);
        const Start glPeer = starter.Run({glFloor}, {}, folder.string(), 60.0);
        std::printf("%-6d %-12s %8.3f %8.3f %8.3f\n", run, "first", first.splash, first.dialog, first.main);
        std::printf("%-6d %-12s %8.3f %8s %8.3f %12.3f %12.3f %12.3f\n", run, "later", later.splash, "-",
                    later.main, afterShow.paint, afterShow.player, mapPaint);
        std::printf("%-6d %-12s %8s %8s %8.3f\n", run, "bare Qt", "-", "-", peer.main);
        std::printf("%-6d %-12s %8s %8s %8.3f\n", run, "Qt with GL", "-", "-", glPeer.main);
        std::fflush(stdout);
        firstSplash.push_back(first.splash);
        firstDialog.push_back(first.dialog);
        firstMain.push_back(first.main);
        laterSplash.push_back(later.splash);
        laterMain.push_back(later.main);
        laterPaint.push_back(afterShow.paint);
        laterPlayer.push_back(afterShow.player);
        laterMapPaint.push_back(mapPaint);
        bare.push_back(peer.main);
        gl.push_back(glPeer.main);
        fs::remove_all(folder);
    }
    fs::remove_all(work);
    XCloseDisplay(display);
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) < 0) load[0] = -1;
    const auto shown = std::count_if(firstMain.begin(), firstMain.end(), [](double v) { return v >= 0.0; });
    std::printf("medians of %d (s): first start: splash %.3f, hardware dialog %.3f, main window after it %.3f"
                " (%d of %d starts; the others' dialog missed the Escape)\n",
                runs, Median(firstSplash), Median(firstDialog), Median(firstMain), static_cast<int>(shown), runs);
    std::printf("                   later start: splash %.3f, main window %.3f; from its show (log): first "
                "paint %.3f, preview player ready %.3f; from its mapping to its first paint %.3f\n",
                Median(laterSplash), Median(laterMain), Median(laterPaint), Median(laterPlayer),
                Median(laterMapPaint));
    std::printf("                   floors: bare Qt window %.3f, Qt window with a QOpenGLWidget %.3f\n",
                Median(bare), Median(gl));
    std::printf(
        "ratios: later start's main window / Qt-with-GL window %.2f, first start's main window / "
        "Qt-with-GL window %.2f, splash (later start) / bare Qt window %.2f (load average %.1f at the start, "
        "%.1f at the end)\n",
        Median(laterMain) / Median(gl), Median(firstMain) / Median(gl), Median(laterSplash) / Median(bare),
        loadAtStart[0], load[0]);
    return 0;
}
