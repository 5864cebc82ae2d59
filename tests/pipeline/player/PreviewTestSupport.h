#pragma once
// Stand-ins for the preview's tests: a scaling effect that doubles its input (counted, optionally
// held at a gate that also opens when the AI run flag is cleared, failing or throwing on request),
// a recorder of results that tests wait on with a time-out, and pictures written as real files.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "src/gl/frames/CVFrame.h"
#include "src/ai/effects/SRScalingPipeline.h"
#include "src/decoders/opencv/OpenCVResource.h"
#include "src/base/mediahost/AIProcessingEnabled.h"
#include "src/foundation/utils/Logging.h"
#include "src/foundation/utils/SecureThread.h"

namespace previewtest {

using namespace std::chrono_literals;

// Waits on a predicate under a mutex with a time-out; every wait of these tests goes through it.
template <typename Predicate>
bool WaitFor(std::mutex& mutex, std::condition_variable& condition, Predicate predicate,
             std::chrono::milliseconds timeout = 20s) {
    std::unique_lock<std::mutex> lock(mutex);
    return condition.wait_for(lock, timeout, predicate);
}

// Polls a condition that no one signals (another thread's counter) until it holds or time runs out.
inline bool PollFor(const std::function<bool()>& predicate, std::chrono::milliseconds timeout = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// Waits for a worker thread to be idle, with a time-out (the thread's own wait has none).
inline bool Idle(SecureThread& thread, std::chrono::milliseconds timeout = 20s) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread([&thread, done] {
        thread.WaitUntilIdle();
        done->store(true);
    }).detach();
    return PollFor([&] { return done->load(); }, timeout);
}

class FakeScaling : public SRScalingPipeline {
public:
    explicit FakeScaling(std::string tag, PairF input = PairF(64, 48))
        : SRScalingPipeline(nullptr, nullptr), tag(std::move(tag)), input(input) {}

    std::atomic<int> runs{0};
    bool ready = true;
    bool fail = false;
    bool throwFatal = false;
    bool gated = false;
    std::string tag;
    PairF input;

    void Open() {
        std::lock_guard<std::mutex> lock(mutex);
        opened = true;
        condition.notify_all();
    }
    bool WaitStarted(int count) {
        return WaitFor(mutex, condition, [&] { return started >= count; });
    }

    bool filter(const std::shared_ptr<UniversalInfo>&, const std::shared_ptr<void>&,
                const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                const std::shared_ptr<VideoFrame>& output) override {
        ++runs;
        {
            std::unique_lock<std::mutex> lock(mutex);
            ++started;
            condition.notify_all();
            if (gated) {
                // Reads the run flag between short waits, as the real tiling does between tiles.
                while (!opened && AIProcessingEnabled.load()) condition.wait_for(lock, 5ms);
            }
        }
        if (!AIProcessingEnabled.load()) {
            mLastError = "canceled by user";
            return false;
        }
        CHECK_FATAL(!throwFatal, "fake scaling: fatal check");
        if (fail) {
            mLastError = "fake failure";
            return false;
        }
        auto in = std::dynamic_pointer_cast<CVFrame>(inputs.at(0));
        auto out = std::dynamic_pointer_cast<CVFrame>(output);
        if (!in || !in->HasMat() || !out) return false;
        auto mat = std::make_shared<cv::Mat>();
        cv::resize(*in->GetMat(), *mat, cv::Size(), 2.0, 2.0, cv::INTER_NEAREST);
        out->SetMat(mat);
        return true;
    }
    bool IsModelsReady() override { return ready; }
    void GetParameters(std::string& style, SRSScale& target, std::string& second) override {
        style = "fake";
        second.clear();
        target = SRSScale::FromRatio(2);
        target.SetInputSize(input);
    }
    PairF GetOutputSize() override { return PairF(input.x * ValueKey(2.0), input.y * ValueKey(2.0)); }
    rapidjson::Value Serialize(rapidjson::Document& document) override {
        rapidjson::Value json(rapidjson::kObjectType);
        json.AddMember("fake", rapidjson::Value(tag.c_str(), document.GetAllocator()),
                       document.GetAllocator());
        return json;
    }
    std::shared_ptr<Effect> Clone(Effect*) override { return nullptr; }

private:
    std::mutex mutex;
    std::condition_variable condition;
    int started = 0;
    bool opened = false;
};

struct Result {
    uint64_t seq = 0;
    bool finished = false;
    bool failed = false;
    std::string message;
};

// Collects results from the preview thread.
class Recorder {
public:
    void Add(Result result) {
        std::lock_guard<std::mutex> lock(mutex);
        results.push_back(std::move(result));
        condition.notify_all();
    }
    bool WaitCount(size_t count) {
        return WaitFor(mutex, condition, [&] { return results.size() >= count; });
    }
    std::vector<Result> Get() {
        std::lock_guard<std::mutex> lock(mutex);
        return results;
    }
    static void Callback(bool finished, bool failed, std::string message, void* user) {
        static_cast<Recorder*>(user)->Add({0, finished, failed, std::move(message)});
    }

private:
    std::mutex mutex;
    std::condition_variable condition;
    std::vector<Result> results;
};

// A picture of one colour (R, G, B) written as a PNG and loaded as a real resource.
inline std::shared_ptr<OpenCVResource> MakePicture(const std::string& path, int width, int height,
                                                   cv::Scalar rgb) {
    cv::Mat picture(height, width, CV_8UC3, cv::Scalar(rgb[2], rgb[1], rgb[0]));
    if (!cv::imwrite(path, picture)) return nullptr;
    auto resource = std::make_shared<OpenCVResource>();
    if (!resource->Load(path)) return nullptr;
    return resource;
}

}  // namespace previewtest
