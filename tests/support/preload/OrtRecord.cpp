// Preloaded (LD_PRELOAD) into a program, stands in front of ONNX Runtime's one entry point and
// writes a line to the file $PM_ORT_RECORD for every session the program makes, with the intra-op
// thread count its options asked for (-1: the runtime's default), every session it releases, and
// every run: how many runs of the process were in flight at its end, and how many of the
// process's threads were on a processor for at least a quarter of the run's time (read from
// /proc/self/task/*/schedstat), the threads that computed it. The program's own code is not
// involved: it reaches the runtime through the API table this library hands out.
//   session <id> intra_op_threads <n>
//   release <id>
//   run <id> in_flight <k> busy_threads <t> wall_ms <m>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include <onnxruntime_c_api.h>

namespace {

std::mutex gMutex;
std::map<const OrtSessionOptions*, int> gThreadsAsked;
std::map<const OrtSession*, int> gSessionIds;
int gNextSession = 0;
std::atomic<int> gInFlight{0};
OrtApi gApi;
const OrtApi* gRealApi = nullptr;
OrtApiBase gBase;
const OrtApiBase* gRealBase = nullptr;

void Write(const std::string& line) {
    const char* path = std::getenv("PM_ORT_RECORD");
    if (path == nullptr || *path == '\0') return;
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const std::string text = line + "\n";
    if (::write(fd, text.data(), text.size()) < 0) {
        // Nothing to report to: the record file is the only output.
    }
    ::close(fd);
}

// Nanoseconds each thread of the process has spent on a processor.
std::map<long, long long> ThreadTimes() {
    std::map<long, long long> times;
    DIR* folder = ::opendir("/proc/self/task");
    if (folder == nullptr) return times;
    while (dirent* entry = ::readdir(folder)) {
        if (entry->d_name[0] == '.') continue;
        const std::string path = std::string("/proc/self/task/") + entry->d_name + "/schedstat";
        if (FILE* file = std::fopen(path.c_str(), "r")) {
            long long onCpu = 0;
            if (std::fscanf(file, "%lld", &onCpu) == 1) times[std::atol(entry->d_name)] = onCpu;
            std::fclose(file);
        }
    }
    ::closedir(folder);
    return times;
}

int SessionId(const OrtSession* session) {
    std::lock_guard<std::mutex> lock(gMutex);
    const auto found = gSessionIds.find(session);
    return found == gSessionIds.end() ? -1 : found->second;
}

void Made(const OrtSessionOptions* options, OrtSession* session) {
    int threads = -1;
    int id = 0;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        const auto asked = gThreadsAsked.find(options);
        if (asked != gThreadsAsked.end()) threads = asked->second;
        id = ++gNextSession;
        gSessionIds[session] = id;
    }
    Write("session " + std::to_string(id) + " intra_op_threads " + std::to_string(threads));
}

OrtStatus* ORT_API_CALL SetIntraOpNumThreads(OrtSessionOptions* options, int threads) noexcept {
    {
        std::lock_guard<std::mutex> lock(gMutex);
        gThreadsAsked[options] = threads;
    }
    return gRealApi->SetIntraOpNumThreads(options, threads);
}

void ORT_API_CALL ReleaseSessionOptions(OrtSessionOptions* options) noexcept {
    {
        std::lock_guard<std::mutex> lock(gMutex);
        gThreadsAsked.erase(options);
    }
    gRealApi->ReleaseSessionOptions(options);
}

OrtStatus* ORT_API_CALL CreateSession(const OrtEnv* env, const ORTCHAR_T* path,
                                      const OrtSessionOptions* options, OrtSession** out) noexcept {
    OrtStatus* status = gRealApi->CreateSession(env, path, options, out);
    if (status == nullptr && out != nullptr) Made(options, *out);
    return status;
}

OrtStatus* ORT_API_CALL CreateSessionFromArray(const OrtEnv* env, const void* data, size_t size,
                                               const OrtSessionOptions* options, OrtSession** out) noexcept {
    OrtStatus* status = gRealApi->CreateSessionFromArray(env, data, size, options, out);
    if (status == nullptr && out != nullptr) Made(options, *out);
    return status;
}

void ORT_API_CALL ReleaseSession(OrtSession* session) noexcept {
    const int id = SessionId(session);
    {
        std::lock_guard<std::mutex> lock(gMutex);
        gSessionIds.erase(session);
    }
    gRealApi->ReleaseSession(session);
    if (id >= 0) Write("release " + std::to_string(id));
}

OrtStatus* ORT_API_CALL Run(OrtSession* session, const OrtRunOptions* runOptions,
                            const char* const* inputNames, const OrtValue* const* inputs, size_t inputCount,
                            const char* const* outputNames, size_t outputCount, OrtValue** outputs) noexcept {
    const std::map<long, long long> before = ThreadTimes();
    const auto start = std::chrono::steady_clock::now();
    ++gInFlight;
    OrtStatus* status =
        gRealApi->Run(session, runOptions, inputNames, inputs, inputCount, outputNames, outputCount, outputs);
    const int inFlight = gInFlight.load();
    --gInFlight;
    const long long wall =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
            .count();
    int busy = 0;
    for (const auto& [thread, onCpu] : ThreadTimes()) {
        const auto earlier = before.find(thread);
        const long long spent = onCpu - (earlier == before.end() ? 0 : earlier->second);
        if (wall > 0 && spent * 4 >= wall) ++busy;
    }
    Write("run " + std::to_string(SessionId(session)) + " in_flight " + std::to_string(inFlight) +
          " busy_threads " + std::to_string(busy) + " wall_ms " + std::to_string(wall / 1000000));
    return status;
}

const OrtApi* ORT_API_CALL GetApi(uint32_t version) noexcept {
    const OrtApi* real = gRealBase->GetApi(version);
    if (real == nullptr) return nullptr;
    std::lock_guard<std::mutex> lock(gMutex);
    if (gRealApi == nullptr) {
        // The runtime hands out one table for every version it offers; its size is this header's.
        gRealApi = real;
        std::memcpy(&gApi, real, sizeof gApi);
        gApi.SetIntraOpNumThreads = SetIntraOpNumThreads;
        gApi.ReleaseSessionOptions = ReleaseSessionOptions;
        gApi.CreateSession = CreateSession;
        gApi.CreateSessionFromArray = CreateSessionFromArray;
        gApi.ReleaseSession = ReleaseSession;
        gApi.Run = Run;
    }
    return &gApi;
}

}  // namespace

extern "C" const OrtApiBase* ORT_API_CALL OrtGetApiBase(void) noexcept {
    static std::once_flag once;
    std::call_once(once, [] {
        using Entry = const OrtApiBase* (*)();
        auto real = reinterpret_cast<Entry>(::dlsym(RTLD_NEXT, "OrtGetApiBase"));
        // A runtime that came with a plug-in opened RTLD_LOCAL is not in the global scope: it is
        // loaded already (the caller links it), and found by its name.
        if (real == nullptr) {
            if (void* runtime = ::dlopen("libonnxruntime.so.1", RTLD_NOW | RTLD_NOLOAD))
                real = reinterpret_cast<Entry>(::dlsym(runtime, "OrtGetApiBase"));
        }
        gRealBase = real != nullptr ? real() : nullptr;
        if (gRealBase != nullptr) {
            gBase.GetApi = GetApi;
            gBase.GetVersionString = gRealBase->GetVersionString;
        }
    });
    return gRealBase != nullptr ? &gBase : nullptr;
}
