// Times an import into the resource list: a folder of images loaded with LocalResourceManager's
// LoadFiles (a walk, natural order, file keys, up to five decoding threads and the in-order result
// phase), against one thread walking the same folder and calling the same decoder's OpenResource
// file by file. Prints files per second, the time to the first image event and the ratio.
//
//   bench_import [FOLDER] [--count N] [--size WxH] [--verbose]
//
// Without FOLDER the program writes N JPEGs (default 1000 of 96x64, random pixels from a fixed seed)
// into a temporary folder. The decoders are the program's built-in ones; while none is built
// in, a stand-in that decodes each file fully with OpenCV's imread takes their place.

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "src/model/effectmodel/Resource.h"
#include "src/model/effectmodel/VideoStream.h"
#include "bench/BenchSupport.h"
#include "src/decoders/image/IDecoderPlugin.h"
#include "src/foundation/log/CLog.h"
#include "src/host/plugins/BuiltinPluginLibraries.h"
#include "src/host/plugins/CNuvrelData.h"
#include "src/model/pluginitems/PluginRegistration.h"
#include "src/host/resources/LoadList.h"
#include "src/host/resources/LocalResourceFolder.h"
#include "src/host/resources/LocalResourceManager.h"
#include "src/host/resources/LocalResourceManagerEventParams.h"
#include "src/foundation/utils/DirectroyOperations.h"
#include "src/foundation/utils/EventManager.h"
#include "src/foundation/utils/FileOperations.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 3;

// Supplies just the one answer a still needs; the width and height that StillImage's constructor
// fills in are inherited from VideoStream.
class StillStream : public VideoStream {
public:
    bool IsDecoderStream() override { return false; }
};

// A still image decoded whole by OpenCV when opened.
class StillImage : public Resource {
public:
    // Copying a cv::Mat shares its pixel buffer by reference count, so no pixels are duplicated
    // here. The stream member has a default initializer, which runs before this body and makes the
    // writes through it valid.
    StillImage(const std::string& file, const cv::Mat& pixels) : image(pixels) {
        SetType(kResourceImage);
        SetPath(file);
        SetTitle(FileOperations::GetFileName(file));
        stream->width = pixels.cols;
        stream->height = pixels.rows;
    }
    // Nothing is left to load, since the pixels came in through the constructor.
    bool Load(const std::string&) override { return true; }
    bool IsCompatibleWith(const std::shared_ptr<Resource>&) override { return false; }
    bool HasVideo() override { return true; }
    bool HasAudio() override { return false; }
    bool HasText() override { return false; }
    bool IsLut() override { return false; }
    std::shared_ptr<VideoStream> GetVideoStream() override { return stream; }
    std::shared_ptr<AudioStream> GetAudioStream() override { return {}; }
    std::shared_ptr<BlockAttribute> CreateDefaultVideoBlock(std::shared_ptr<void>) override { return {}; }
    std::shared_ptr<BlockAttribute> CreateDefaultAudioBlock(std::shared_ptr<void>) override { return {}; }
    std::shared_ptr<BlockAttribute> CreateDefaultTextBlock(std::shared_ptr<void>) override { return {}; }
    std::shared_ptr<BlockAttribute> CreateDefaultEffectBlock(std::shared_ptr<void>) override { return {}; }
    std::shared_ptr<FileHandle> CreateFileHandle(int32_t) override { return {}; }
    std::shared_ptr<IDecoder> CreateDecoder() override { return {}; }
    // Hands back the image it was given, null included, so no new host image is made from the
    // pixels.
    std::shared_ptr<HostImage> CreateHostImage(std::shared_ptr<HostImage> current) override {
        return current;
    }
    void OnHostImageUpdated(const std::shared_ptr<HostImage>&) override {}

private:
    cv::Mat image;
    std::shared_ptr<StillStream> stream = std::make_shared<StillStream>();
};

// OpenResource touches no member, so calls from several decoding threads at once share no state in
// this class.
class ImreadDecoder : public IDecoderPlugin {
public:
    const std::vector<SupportedExtensionEntry>& GetSupportedExtensions() override { return formats; }
    std::shared_ptr<Resource> LoadResource(const rapidjson::Value&) override { return {}; }
    std::shared_ptr<Resource> OpenResource(std::string path) override {
        cv::Mat pixels = cv::imread(path, cv::IMREAD_COLOR);
        // imread reports an unreadable file by an empty Mat, not by an exception. It becomes a
        // null resource here, which the serial pass takes as a cue to try the next decoder.
        if (pixels.empty()) return {};
        return std::make_shared<StillImage>(path, pixels);
    }

private:
    // GetSupportedExtensions returns a reference to this vector, so the reference is valid only
    // while the decoder lives.
    std::vector<SupportedExtensionEntry> formats{SupportedExtensionEntry{
        2, {ExtensionGroup{"image", {".jpg", ".jpeg", ".png", ".bmp", ".tif", ".tiff"}}}}};
};

// The object leaves as void*, which drops its type. It is converted to IDecoderPlugin* first, so
// that a cast back to that base gets the right address.
void* CreateImread(const PluginCreateInfo*) {
    IDecoderPlugin* decoder = new ImreadDecoder();
    return decoder;
}

void* StandInInit(const PluginHostInterface* host) {
    PluginRegistration info;
    info.type = "decoder";
    info.name = "opencvdecoder";
    info.vendor = "bench";
    info.major = 1;
    info.minor = 0;
    info.create = CreateImread;
    host->RegisterPlugin("decoder", "opencvdecoder", &info, host->host);
    return nullptr;
}

// Returns the new folder, which the caller has to remove. The file numbers are not padded, so
// plain string order would put img10.jpg before img2.jpg, while natural order puts img2.jpg first.
std::string MakeImages(int count, int width, int height) {
    std::string pattern = (std::filesystem::temp_directory_path() / "pm-import-bench-XXXXXX").string();
    // mkdtemp overwrites the six X characters in place, so it needs the writable buffer of pattern
    // and not a constant string.
    const std::string folder = ::mkdtemp(pattern.data());
    cv::RNG random(1234);
    cv::Mat pixels(height, width, CV_8UC3);
    for (int i = 0; i < count; ++i) {
        // The upper bound is exclusive, so channel values run from 0 to 254. One Mat is refilled
        // for each file.
        random.fill(pixels, cv::RNG::UNIFORM, 0, 255);
        cv::imwrite(folder + "/img" + std::to_string(i) + ".jpg", pixels, {cv::IMWRITE_JPEG_QUALITY, 90});
    }
    return folder;
}

// Carries results from the manager's callbacks to the waiting thread. The mutex guards the fields
// that callbacks write; start is set before LoadFiles is called and only read afterwards.
struct LoadWatch {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    int status = 0;
    int added = 0;
    Clock::time_point start;
    // Negative until an image arrives; a load without images therefore prints -1000.0 ms.
    double firstImage = -1.0;

    // Static because the event sender takes a plain function and a user pointer, here the watch. A
    // null event or one of another class fails the dynamic_cast and is ignored, as are events
    // other than ResourceAdded.
    static void OnEvent(void* user, std::shared_ptr<EventParams> event) {
        auto* self = static_cast<LoadWatch*>(user);
        auto* params = dynamic_cast<LocalResourceManagerEventParams*>(event.get());
        if (!params || params->type != LocalResourceManagerEventParams::ResourceAdded) return;
        std::lock_guard<std::mutex> guard(self->mutex);
        // The post-increment lets only the first event, which finds added at 0, set the time;
        // later ones just count.
        if (self->added++ == 0) self->firstImage = bench::SecondsSince(self->start);
    }
};

}  // namespace

int main(int argc, char** argv) {
    std::string folder;
    int count = 1000;
    int width = 96;
    int height = 64;
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--count") == 0 && i + 1 < argc) {
            count = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
            // Both numbers must be read: 96x64 gives 2 and passes, while 96 alone gives 1 and ends
            // the program with code 2.
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0) {
                std::fprintf(stderr, "--size takes WxH\n");
                return 2;
            }
        } else if (std::strcmp(argv[i], "--verbose") == 0) {
            verbose = true;
        } else {
            folder = argv[i];
        }
    }
    // Drops log records before any plug-in work starts, so that writing them does not add to the
    // measured times.
    if (!verbose) CLogSetLogFunc([](const CLogRecord&) {});
    // Has to be noted before folder is filled in below, because it decides at the end whether the
    // folder is deleted. A folder named by the user stays.
    const bool generated = folder.empty();
    if (generated) folder = MakeImages(count, width, height);
    folder = diropt::AbsolutePath(folder);

    std::vector<StaticPluginLibrary> libraries = BuiltinPluginLibraries();
    const bool standIn = libraries.empty();
    if (standIn)
        libraries = {{"ImreadDecoderPlugin", "OpenCV imread", StaticPluginLibrary::Decoder, StandInInit}};
    auto data = std::make_shared<CNuvrelData>();
    // The libraries are handed over before the plug-in environment is initialised, and the
    // instance is published after the wait, ahead of the first decoder lookup in the rounds.
    data->SetStaticPluginLibraries(libraries);
    data->initPluginEnvironment(nullptr, nullptr);
    data->WaitLoadingFinished(std::chrono::seconds(60));
    CNuvrelData::SetInstance(data);

    // Result of one pass. The serial pass leaves ok at true, as it has no load status to report.
    struct Run {
        int images = 0;
        double seconds = 0.0;
        double first = -1.0;
        bool ok = true;
    };
    // One thread: walk, natural order, the first decoder's OpenResource file by file.
    size_t fileCount = 0;
    auto serial = [&] {
        Run run;
        // The clock starts before the walk, so listing and sorting count towards the serial time.
        const Clock::time_point start = Clock::now();
        std::vector<std::string> files;
        diropt::TraverseDirectory(
            folder, nullptr,
            [&](const std::string& file) {
                files.push_back(file);
                return true;
            },
            true, false);
        // std::sort needs a strict order, so equal names must give false; testing the three-way
        // result for < 0 does that.
        std::sort(files.begin(), files.end(),
                  [](const std::string& a, const std::string& b) { return NaturalCompare(a, b, false) < 0; });
        for (const std::string& file : files) {
            const std::string extension = FileOperations::GetExtension(FileOperations::GetFileName(file));
            for (IDecoderPlugin* decoder : GetDecodersForExtension(extension)) {
                // The returned resource is a temporary that dies with this condition, so releasing
                // it is part of the time. The break counts a file once even if several decoders
                // could open it.
                if (decoder->OpenResource(file)) {
                    if (run.images++ == 0) run.first = bench::SecondsSince(start);
                    break;
                }
            }
        }
        run.seconds = bench::SecondsSince(start);
        // Counts all files walked, so it can exceed the number of images when some could not be
        // opened.
        fileCount = files.size();
        return run;
    };
    auto load = [&] {
        // A new manager for each round, so that no round starts with the resources of an earlier
        // one. Its construction lies outside the measured time.
        LocalResourceManager manager(nullptr, nullptr, DataRootDecoderLookup());
        LoadWatch watch;
        manager.GetEventSender()->Add(&LoadWatch::OnEvent, &watch, "bench");
        watch.start = Clock::now();
        manager.LoadFiles(
            {folder}, 1 << 20, 1 << 20, nullptr, false,
            [&watch](const ProgressBase* progress, void*) {
                const int status = progress->GetStatus();
                // Other statuses are passed over. The flag is set under the mutex that the waiter
                // holds while testing it, so the wake-up cannot be lost.
                if (status == ProgressBase::DONE || status == ProgressBase::EXCEPTION) {
                    std::lock_guard<std::mutex> guard(watch.mutex);
                    watch.done = true;
                    watch.status = status;
                    watch.changed.notify_all();
                }
                return true;
            },
            nullptr);
        {
            std::unique_lock<std::mutex> lock(watch.mutex);
            // The predicate covers a load that ended before the wait began as well as spurious
            // wake-ups. After 30 minutes the wait gives up with done still false.
            watch.changed.wait_for(lock, std::chrono::minutes(30), [&] { return watch.done; });
        }
        Run run;
        // Taken before the idle wait below, which is thereby left out of the result.
        run.seconds = bench::SecondsSince(watch.start);
        manager.WaitWorkerIdle(std::chrono::minutes(1));
        // Locals die in reverse order, so watch goes before manager; without the removal a late
        // event would write into a dead object. The counters are read without the mutex, hence
        // after this step.
        manager.GetEventSender()->RemoveByUserData(&watch);
        run.images = watch.added;
        run.first = watch.firstImage;
        run.ok = watch.status == ProgressBase::DONE;
        return run;
    };
    // Best of three rounds each, alternating, so both meet the same page cache and load.
    Run bestSerial;
    Run bestLoad;
    for (int round = 0; round < kRounds; ++round) {
        const Run s = serial();
        // The first round is accepted outright, since the default time of 0.0 would beat any real
        // one. The whole Run is copied, so count and first-image time belong to the fastest round.
        if (round == 0 || s.seconds < bestSerial.seconds) bestSerial = s;
        const Run l = load();
        if (round == 0 || l.seconds < bestLoad.seconds) bestLoad = l;
    }

    std::printf("folder: %s (%zu files%s), best of %d rounds\n", folder.c_str(), fileCount,
                generated ? ", generated" : "", kRounds);
    std::printf("decoder: %s; %u hardware threads\n",
                standIn ? "stand-in (OpenCV imread, whole decode)" : "built-in plug-ins",
                std::thread::hardware_concurrency());
    std::printf("LoadFiles:       %6d images in %.3f s = %8.1f files/s, first image event after %.1f ms%s\n",
                bestLoad.images, bestLoad.seconds, bestLoad.images / bestLoad.seconds,
                bestLoad.first * 1000.0, bestLoad.ok ? "" : " (load failed)");
    std::printf("one thread:      %6d images in %.3f s = %8.1f files/s, first image after %.1f ms\n",
                bestSerial.images, bestSerial.seconds, bestSerial.images / bestSerial.seconds,
                bestSerial.first * 1000.0);
    // Above 1 LoadFiles is faster: 2.0 s serial against 0.5 s prints 4.00.
    std::printf("ratio (one thread time / LoadFiles time): %.2f\n", bestSerial.seconds / bestLoad.seconds);

    if (generated) {
        std::error_code ec;
        // The error_code overload does not throw for file system errors, so a failed removal
        // leaves the exit code alone.
        std::filesystem::remove_all(folder, ec);
    }
    return bestLoad.ok ? 0 : 1;
}
