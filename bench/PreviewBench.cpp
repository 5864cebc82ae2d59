// The preview of a painted 6000x4000 picture in a 1280x800 view with a stand-in 2x model (a bicubic
// doubling in place of the network, so the figures are the pipeline's own): the first refresh
// (decode, chain, mipmaps, first pass), a refresh answered from the store, a zoom step and a repaint.
// The zoom step is compared with OpenCV resizing the whole result to the view (INTER_AREA) plus one
// texture upload, what a preview without mipmaps and cut views would do per step. Needs a display
// (run under xvfb-run).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include <QApplication>
#include <QWidget>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "src/gl/frames/CVFrame.h"
#include "bench/BenchSupport.h"
#include "src/ai/effects/SRScalingPipeline.h"
#include "src/decoders/opencv/OpenCVResource.h"
#include "src/pipeline/player/PlayerZELQ.h"
#include "src/pipeline/player/ScreenRenderer.h"
#include "src/base/mediahost/MediaHostServices.h"
#include "src/gl/opengl/DeviceCreator.h"
#include "src/gl/opengl/GLDevice.h"
#include "src/gl/frames/GLEnvironment.h"
#include "src/gl/opengl/GlobalOpenGL.h"
#include "src/gl/opengl/Texture2D.h"
#include "src/foundation/utils/JsonConfigurations.h"
#include "src/foundation/utils/PluginHostInterface.h"

namespace {

using Clock = std::chrono::steady_clock;

// A 2x stand-in for the network: bicubic doubling of the whole picture.
class BicubicDoubling : public SRScalingPipeline {
public:
    explicit BicubicDoubling(PairF input) : SRScalingPipeline(nullptr, nullptr), input(input) {}
    bool filter(const std::shared_ptr<UniversalInfo>&, const std::shared_ptr<void>&,
                const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                const std::shared_ptr<VideoFrame>& output) override {
        // Fails when the input is not a CVFrame holding a Mat or the output is not a CVFrame; the
        // output is left untouched then.
        auto in = std::dynamic_pointer_cast<CVFrame>(inputs.at(0));
        auto out = std::dynamic_pointer_cast<CVFrame>(output);
        if (!in || !in->HasMat() || !out) return false;
        auto mat = std::make_shared<cv::Mat>();
        // The empty size makes OpenCV derive the result from the two factors. A new Mat is made on
        // each call, so a frame handed out earlier keeps its pixels.
        cv::resize(*in->GetMat(), *mat, cv::Size(), 2.0, 2.0, cv::INTER_CUBIC);
        out->SetMat(mat);
        return true;
    }
    bool IsModelsReady() override { return true; }
    void GetParameters(std::string& style, SRSScale& target, std::string& second) override {
        style = "bench";
        second.clear();
        // The assignment replaces the whole scale value, so the input size has to be set after it.
        target = SRSScale::FromRatio(2);
        target.SetInputSize(input);
    }
    PairF GetOutputSize() override { return PairF(input.x * ValueKey(2.0), input.y * ValueKey(2.0)); }
    rapidjson::Value Serialize(rapidjson::Document& document) override {
        rapidjson::Value json(rapidjson::kObjectType);
        // The object is the same for every instance and leaves out the input size.
        json.AddMember("bench", 2, document.GetAllocator());
        return json;
    }
    std::shared_ptr<Effect> Clone(Effect*) override { return nullptr; }

private:
    PairF input;
};

// Counts render callbacks for main to wait on. The counters are changed and tested under the
// mutex, since callbacks may come from another thread.
struct Results {
    std::mutex mutex;
    std::condition_variable condition;
    int finished = 0;
    int other = 0;
    // A static function with a user pointer, as SetRenderCallback is given the two separately. The
    // pointer has to be a live Results for as long as the player can call back.
    static void Callback(bool done, bool, std::string, void* user) {
        auto* self = static_cast<Results*>(user);
        std::lock_guard<std::mutex> lock(self->mutex);
        (done ? self->finished : self->other)++;
        self->condition.notify_all();
    }
    // The count is cumulative since the start, not per request: main waits for 1 and then for 2.
    // The predicate is tested before sleeping, so a callback that came earlier is not missed.
    // Calls with done false wake the waiter but do not satisfy it. Returns false after five
    // minutes.
    bool Wait(int count) {
        std::unique_lock<std::mutex> lock(mutex);
        return condition.wait_for(lock, std::chrono::minutes(5), [&] { return finished >= count; });
    }
};

// Waits for the screen's next pass after `before` and for it to go idle.
bool WaitPass(ScreenRenderer* screen, uint64_t before) {
    const auto deadline = Clock::now() + std::chrono::minutes(5);
    // The caller has to read `before` ahead of its request. Read afterwards, it could already
    // include the awaited pass, and the loop would run into the deadline. Polling adds roughly one
    // sleep of 200 microseconds at worst to a measured time, plus scheduling delay.
    while (screen->PassCount() <= before) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // Later passes that are still under way would otherwise be counted towards the next
    // measurement.
    screen->WaitUntilIdle();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "bench_preview needs a display: run it under xvfb-run\n");
        return 1;
    }
    QApplication app(argc, argv);
    DeviceCreator::Instance()->SetSpareStock(2, 1);
    const auto folder = std::filesystem::temp_directory_path() / "pm-bench-preview";
    // The folder name is fixed and the image cache lies inside it, so leftovers of an earlier run
    // are removed; they could otherwise shorten the first refresh.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);

    auto settings = CJsonConfigurations::Create();
    settings->Load((folder / "config.json").string());
    settings->SetString("STORAGED_IMAGE_PATH", (folder / "cache").string());
    // Static, so the address handed to SetMediaHostInterface stays valid until the program ends.
    static PluginHostInterface table;
    table.major = 1;
    table.host = settings.get();
    // The lambda captures nothing, so it can serve as a plain function pointer; the settings reach
    // it through the host argument. It knows one service name, for which it writes the host
    // pointer to where param points, and answers -1 to others.
    table.InvokeService = [](const char* name, void* param, void* host) -> int32_t {
        if (std::string(name) != "GetConfiguration") return -1;
        *static_cast<void**>(param) = host;
        return 0;
    };
    // The table is installed before the devices and the player are set up, so the settings can
    // already be looked up at that point.
    SetMediaHostInterface(&table);
    GLInfo info;
    if (!InitPlayerDevices(info)) {
        std::fprintf(stderr, "no usable OpenGL\n");
        return 1;
    }

    // A painted picture: gradients, rings and text, so nothing is uniform.
    constexpr int kWidth = 6000, kHeight = 4000;
    cv::Mat picture(kHeight, kWidth, CV_8UC3);
    // Blue rises with x and green with y, both from 0 to 254: at x = 5999 the integer division
    // gives 5999 * 255 / 6000 = 254. The exclusive or in red adds fine detail that changes from
    // pixel to pixel.
    for (int y = 0; y < kHeight; ++y) {
        auto* row = picture.ptr<cv::Vec3b>(y);
        for (int x = 0; x < kWidth; ++x)
            row[x] = cv::Vec3b(static_cast<uint8_t>(x * 255 / kWidth),
                               static_cast<uint8_t>(y * 255 / kHeight), static_cast<uint8_t>((x ^ y) & 255));
    }
    // Thirteen rings, with radii from 100 to 1900; the largest still fits in the half height of
    // 2000.
    for (int r = 100; r < 2000; r += 150) cv::circle(picture, {3000, 2000}, r, cv::Scalar(40, 200, 255), 12);
    cv::putText(picture, "Pixelmend", {600, 3400}, cv::FONT_HERSHEY_SIMPLEX, 20, cv::Scalar(255, 255, 255),
                40);
    const std::string path = (folder / "picture.jpg").string();
    cv::imwrite(path, picture, {cv::IMWRITE_JPEG_QUALITY, 92});
    auto resource = std::make_shared<OpenCVResource>();
    if (!resource->Load(path)) return 1;
    auto scaling = std::make_shared<BicubicDoubling>(PairF(kWidth, kHeight));

    // Declared before the player and so destroyed after it, because the player holds its address.
    Results results;
    std::unique_ptr<PlayerZELQ> player =
        std::make_unique<PlayerZELQ>(nullptr, nullptr, nullptr, nullptr, nullptr);
    player->SetRenderCallback(&Results::Callback, &results);
    // One 1280x800 view: the comparison screen alone (the side-by-side screens are disabled).
    player->SetScreenMode(1);
    ScreenRenderer* screen = player->GetPlayer().GetScreen(2);
    auto* widget = dynamic_cast<QWidget*>(screen->GetDevice());
    widget->resize(1280, 800);
    widget->show();
    // Delivers the pending show and resize events. Waiting for idle then keeps the passes they
    // cause out of the first measurement.
    QApplication::processEvents();
    screen->WaitUntilIdle();

    std::printf("picture %dx%d (result %dx%d), view 1280x800, %u hardware threads, renderer %s\n", kWidth,
                kHeight, kWidth * 2, kHeight * 2, std::thread::hardware_concurrency(), info.renderer.c_str());

    uint64_t passes = screen->PassCount();
    auto start = Clock::now();
    player->Refresh(resource, scaling, nullptr, nullptr, nullptr, nullptr);
    // Both are needed: the callback reports the finished result, and the pass shows that the
    // screen has been drawn since the request.
    if (!results.Wait(1) || !WaitPass(screen, passes)) return 1;
    std::printf("first refresh (decode, chain, mipmaps, first pass): %8.1f ms\n", bench::MsSince(start));

    passes = screen->PassCount();
    start = Clock::now();
    // The same resource and scaling objects as before, so the result can be taken from the store
    // instead of being computed again.
    player->TryRefresh(resource, scaling, nullptr, nullptr);
    if (!results.Wait(2) || !WaitPass(screen, passes)) return 1;
    std::printf("refresh answered from the store:                    %8.1f ms\n", bench::MsSince(start));

    double zoomBest = 1e30, repaintBest = 1e30;
    for (int i = 0; i < 8; ++i) {
        passes = screen->PassCount();
        start = Clock::now();
        // The factors cancel, 1.25 * 0.8 = 1, so the zoom swings between two levels instead of
        // drifting over the eight steps.
        player->GetPlayer().ZoomByAll(ValueKey(i % 2 == 0 ? 1.25 : 0.8), PairF(-1, -1));
        player->RefreshScreen();
        if (!WaitPass(screen, passes)) return 1;
        zoomBest = std::min(zoomBest, bench::MsSince(start));
        // The count is taken again, so the repaint at an unchanged zoom is timed apart from the
        // zoom step.
        passes = screen->PassCount();
        start = Clock::now();
        player->RefreshScreen();
        if (!WaitPass(screen, passes)) return 1;
        repaintBest = std::min(repaintBest, bench::MsSince(start));
    }
    std::printf("zoom step (best of 8):                              %8.1f ms\n", zoomBest);
    std::printf("repaint (best of 8):                                %8.1f ms\n", repaintBest);

    // The peer: the whole result resized to the view, then uploaded once.
    cv::Mat result;
    // The 12000x8000 result is prepared outside the timed loop; the peer pays only for shrinking
    // and uploading.
    cv::resize(picture, result, cv::Size(), 2.0, 2.0, cv::INTER_CUBIC);
    double peerBest = 1e30;
    {
        GLDevice* device = GlobalOpenGL::Instance().AcquireDevice("PreviewBench", true);
        GLEnvironment environment(device);
        for (int i = 0; i < 8; ++i) {
            start = Clock::now();
            cv::Mat view;
            // The smaller factor keeps the whole picture in view: 1280 / 12000 is about 0.107 and
            // 800 / 8000 is 0.1, so the view becomes 1200x800.
            const double fit = std::min(1280.0 / result.cols, 800.0 / result.rows);
            cv::resize(result, view, cv::Size(), fit, fit, cv::INTER_AREA);
            // Copying a cv::Mat copies only its header, so the pixels are shared and no extra copy
            // is timed.
            auto frame = CVFrame::Create(std::make_shared<cv::Mat>(view));
            frame->SyncTexture(device);
            peerBest = std::min(peerBest, bench::MsSince(start));
        }
        device->Recycle();
    }
    std::printf("peer: INTER_AREA of the result to the view + upload: %7.1f ms\n", peerBest);
    // Below 1 the zoom step is faster than the peer.
    std::printf("ratio zoom step / peer: %.2f\n", zoomBest / peerBest);

    // The player goes before its cache folder is deleted and before the results and settings leave
    // scope.
    player.reset();
    std::filesystem::remove_all(folder);
    return 0;
}
