/*
 * Wires a GLController to callbacks that read and write plain fields, so a test sets the canvas,
 * zoom, time or menu answer up front and afterwards looks at what the controller asked for. A seek
 * also moves the recorded time, which the time queries then return. PaintOverlay works apart from
 * the recorder: it uploads a generated picture, lets a control paint into that frame, then saves
 * the result and hands it back for pixel checks.
 */
#pragma once
// A recording host for the editing controllers (canvas 1920 x 1080, zoom, reference lines, the edit
// time and seeks, pushed commands, hints, menus with scripted answers, block choices) and the
// overlay pictures they paint, on the effect tests' GL fixture.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QImage>

#include "src/gl/frames/VideoFrame.h"
#include "src/gl/opengl/FrameBufferObject.h"
#include "src/effects/controls/GLController.h"
#include "src/gl/opengl/GLDevice.h"
#include "src/gl/opengl/GLPainter.h"
#include "src/gl/opengl/Texture2D.h"
#include "tests/effects/EffectGLHarness.h"
#include "src/foundation/utils/CBaseCommand.h"

namespace edittest {

inline PairF P(double x, double y) {
    return PairF(ValueKey(x), ValueKey(y));
}

// The callbacks given to the host capture `this`, so the recorder must stay at one address for as
// long as the host can call it. The fixtures hold it as a member or behind a unique_ptr.
struct RecordingHost {
    explicit RecordingHost(GLPainter* painter = nullptr, GLDevice* device = nullptr,
                           int flags = GLController::kRefLineControl)
        : host(
              device, painter, [this] { ++updates; }, flags) {
        host.SetScreenSize(1920, 1080);
        // One function answers both time queries whatever the target, and the third callback
        // returns its time unchanged, so all of them share one time scale.
        auto now = [this](const GLController::Target&, int) { return time; };
        host.SetQueryCallbacks(
            now, now, [](const GLController::Target&, const TimeKey& t) { return t; },
            [this] { return std::vector<GLController::HostEntry>{{target}}; },
            [this](const GLController::Target&) { return std::vector<GLController::Block>{block}; }, nullptr);
        host.SetGeometryCallbacks(
            [this] { return ++repaints; }, [this] { ++renders; }, nullptr,
            [this](const TimeKey& t) {
                seeks.push_back(t);
                // Makes the seek visible to the time queries above, as if playback had moved
                // there.
                time = t;
            },
            [this](const std::shared_ptr<CBaseCommand>& c, int) { history.push_back(c); }, nullptr, nullptr,
            nullptr, nullptr);
        // Fields are read at each call, so a test may replace `canvas` or `zoom` after
        // construction. Both size queries give the same canvas, which therefore fills the view.
        host.SetMappingCallbacks([this] { return canvas; }, [this] { return ValueKey(zoom); },
                                 [this] { return canvas; }, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr);
        host.SetAllControlsShown(true);
        host.SetHintCallback([this](const std::vector<ControllerHint>& h) { hints.push_back(h); });
        host.SetPopupQueryCallback([this](const PopupContent& menu) {
            menus.push_back(menu);
            return answer;
        });
    }

    GLController host;
    std::shared_ptr<int> target = std::make_shared<int>(1);
    // Null until a test sets it; the block query then still returns one entry, holding that null.
    std::shared_ptr<IBlockAttribute> block;
    PairF canvas = P(1920, 1080);
    double zoom = 1.0;
    TimeKey time{0.0};
    int updates = 0;
    int repaints = 0;
    int renders = 0;
    std::vector<TimeKey> seeks;
    std::vector<std::shared_ptr<CBaseCommand>> history;
    std::vector<std::vector<ControllerHint>> hints;
    std::vector<PopupContent> menus;
    std::vector<int> answer;
};

// Paints a control over a dark test-made gradient of the canvas size and writes the picture as
// `name`.png into the controllers' output folder; answers the picture (row 0 at the bottom).
inline RgbaPicture PaintOverlay(
    EffectGLTest& test, GLDevice* device, GLCtrlBase* control, int width, int height, const std::string& name,
    const std::function<std::shared_ptr<VideoFrame>(const RgbaPicture&)>& upload,
    const std::function<RgbaPicture(const std::shared_ptr<VideoFrame>&)>& readBack) {
    (void)test;
    RgbaPicture picture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = picture.At(x, y);
            // Integer steps: at x = 640 of 1280 the red is 40 + 20 = 60, and it ends at 79.
            // Staying this dark lets white and orange overlay pixels stand out.
            p[0] = static_cast<uint8_t>(40 + 40 * x / width);
            p[1] = static_cast<uint8_t>(50 + 40 * y / height);
            p[2] = 110;
            p[3] = 255;
        }
    std::shared_ptr<VideoFrame> frame = upload(picture);
    // A failed upload or bind ends in a default picture, and no file is written.
    if (!frame) return {};
    GLPainter* painter = device->GetPainter();
    if (!painter || !painter->GetFrameBuffer()->BindClear(frame->GetTexture(), false)) return {};
    control->Paint(TimeKey(0.0));
    painter->GetFrameBuffer()->Unbind(true);
    RgbaPicture result = readBack(frame);
    std::filesystem::create_directories(PM_CONTROLLER_OUTPUT_DIR);
    // QImage only wraps these pixels, so `result` has to outlive it. mirrored() returns a flipped
    // copy, which saves the picture upright and leaves `result` with row 0 at the bottom.
    QImage image(result.pixels.data(), result.width, result.height, result.width * 4,
                 QImage::Format_RGBA8888);
    image.mirrored(false, true)
        .save(QString::fromStdString(std::string(PM_CONTROLLER_OUTPUT_DIR) + "/" + name + ".png"));
    return result;
}

}  // namespace edittest
