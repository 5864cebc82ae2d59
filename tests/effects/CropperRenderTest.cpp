/*
 * Checks a crop effect by drawing real textures and reading them back as pixels. Helpers build
 * pictures whose colours reveal position, upload them as input frames, and compute the expected
 * result on the CPU. The fixture builds a crop over a stream of known size; a test then sets
 * margins, rotation or mode and calls filter, which draws into the output and leaves a stage
 * describing the crop. ApplyCropMode takes that stage to compose the final frame, so it must
 * follow a filter call that drew. Tolerances of one or two levels allow for sampling and rounding,
 * while tests that copy whole pixels demand exact equality.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <opencv2/core.hpp>

#include "src/model/effectmodel/VideoAttribute.h"
#include "src/gl/frames/VideoFrame.h"
#include "src/model/effectmodel/VideoStream.h"
#include "EffectGLHarness.h"
#include "LogLines.h"
#include "src/gl/frames/VideoUniversalInfo.h"
#include "src/gl/opengl/Texture2D.h"
#include "src/effects/geometry/Cropper/Cropper.h"
#include "src/effects/geometry/Cropper/CropperResource.h"
#include "src/effects/geometry/EffectRenderInfo.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// A stream that is not a decoder stream. The tests only give it a width and height, which Attach
// sets as the source size the crop measures its margins against.
class PictureStream : public VideoStream {
public:
    bool IsDecoderStream() override { return false; }
};

// Each column and row its own colour: red from x, green from y, blue a fixed mark.
RgbaPicture Columns(int w, int h) {
    // Both sides must be at least 2, because the ramps divide by w - 1 and h - 1. At 64 x 32
    // neighbouring columns differ by about 4 levels of red and rows by about 8 of green, so a
    // shift of one pixel exceeds the tolerances used below.
    RgbaPicture p(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* px = p.At(x, y);
            px[0] = static_cast<uint8_t>(x * 255 / (w - 1));
            px[1] = static_cast<uint8_t>(y * 255 / (h - 1));
            px[2] = 90;
            px[3] = 255;
        }
    }
    return p;
}

// A smooth test picture: waves and ramps that bilinear sampling reproduces within a level.
RgbaPicture Smooth(int w, int h) {
    RgbaPicture p(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* px = p.At(x, y);
            // Red stays within 28 to 228 and blue within 38 to 218, so neither wave clips. Red
            // changes by at most about 1.6 levels per pixel, which keeps the interpolation error
            // small.
            px[0] = static_cast<uint8_t>(std::lround(128.0 + 100.0 * std::sin(2.0 * kPi * x / 400.0)));
            px[1] = static_cast<uint8_t>(std::lround(y * 255.0 / (h - 1)));
            px[2] =
                static_cast<uint8_t>(std::lround(128.0 + 90.0 * std::cos(2.0 * kPi * (x + 2.0 * y) / 500.0)));
            px[3] = 255;
        }
    }
    return p;
}

// Bilinear sample at a continuous position whose pixel centres are at i + 0.5, clamped at the edges.
void Sample(const RgbaPicture& p, double x, double y, double out[4]) {
    // Subtracting 0.5 turns a position into pixel indices: x = 3.0 gives fx = 2.5, an equal blend
    // of columns 2 and 3.
    const double fx = x - 0.5, fy = y - 0.5;
    // floor, not a plain cast, keeps the weights within 0 to 1 left of the first centre: x = 0.2
    // gives fx = -0.3, x0 = -1 and ax = 0.7, and both clamped neighbours are then column 0.
    const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    const double ax = fx - x0, ay = fy - y0;
    auto at = [&](int xi, int yi, int c) {
        xi = std::clamp(xi, 0, p.width - 1);
        yi = std::clamp(yi, 0, p.height - 1);
        return static_cast<double>(p.At(xi, yi)[c]);
    };
    for (int c = 0; c < 4; ++c) {
        // Rows count upwards in these pictures, so y0 + 1 is the upper neighbour and takes the
        // weight ay.
        const double top = at(x0, y0 + 1, c) * (1 - ax) + at(x0 + 1, y0 + 1, c) * ax;
        const double bottom = at(x0, y0, c) * (1 - ax) + at(x0 + 1, y0, c) * ax;
        out[c] = bottom * (1 - ay) + top * ay;
    }
}

// Largest difference in any channel of any pixel. Pictures of different sizes give 256, which no
// pair of bytes can reach, so a size mismatch fails every tolerance.
int MaxDifference(const RgbaPicture& a, const RgbaPicture& b) {
    if (a.width != b.width || a.height != b.height) return 256;
    int worst = 0;
    // The bytes are promoted to int before the subtraction, so a negative difference does not
    // wrap.
    for (size_t i = 0; i < a.pixels.size(); ++i) worst = std::max(worst, std::abs(a.pixels[i] - b.pixels[i]));
    return worst;
}

// Fixture that keeps what a crop refers to alive for the length of a test: the resource, the
// stream and the attribute.
class CropperRender : public EffectGLTest {
protected:
    // Builds a crop lasting from 0 to 10 over a source of the given size. The crop receives a raw
    // pointer to the attribute, so the fixture holds the owner. A second call replaces stream and
    // attribute and drops the fixture's hold on the earlier ones, so finish with the first crop
    // before calling it again.
    std::shared_ptr<Cropper> Attach(int width, int height) {
        stream = std::make_shared<PictureStream>();
        stream->width = width;
        stream->height = height;
        attribute = std::make_shared<VideoAttribute>(nullptr, stream, MediaAttribute::EffectList{}, nullptr);
        return std::make_shared<Cropper>(TimeKey(0.0), TimeKey(10.0), resource, attribute.get());
    }
    // Margins are fractions of the source's width or height, each measured inwards from its own
    // side, in the order left, right, top, bottom. 0.25 on the left of 64 columns removes 16.
    void Margins(const std::shared_ptr<Cropper>& crop, double l, double r, double t, double b) {
        crop->GetLeftSetting()->SetValue(TimeKey(0.0), ValueKey(l));
        crop->GetRightSetting()->SetValue(TimeKey(0.0), ValueKey(r));
        crop->GetTopSetting()->SetValue(TimeKey(0.0), ValueKey(t));
        crop->GetBottomSetting()->SetValue(TimeKey(0.0), ValueKey(b));
    }

    std::shared_ptr<CropperResource> resource = std::make_shared<CropperResource>();
    std::shared_ptr<PictureStream> stream;
    std::shared_ptr<VideoAttribute> attribute;
};

TEST_F(CropperRender, DefaultsDrawNothingAndComposeNothing) {
    auto crop = Attach(64, 32);
    auto input = Upload(Columns(64, 32));
    // A small picture of one value serves as the output, so either a draw or a resize by filter
    // would show.
    RgbaPicture marker(4, 4);
    for (size_t i = 0; i < marker.pixels.size(); ++i) marker.pixels[i] = 200;
    auto output = Upload(marker);
    EXPECT_FALSE(crop->filter(info, nullptr, {input}, output));
    EXPECT_EQ(MaxDifference(ReadBack(output), marker), 0);
    EXPECT_EQ(output->GetWidth(), 4);
    std::shared_ptr<MediaFrame> frame = input;
    // Compares pointers: with nothing to compose, the very frame passed in comes back.
    EXPECT_EQ(crop->ApplyCropMode(info, frame), frame);

    // Switched off, margins do not matter.
    Margins(crop, 0.25, 0, 0, 0);
    crop->GetCropEnableSetting()->SetValue(TimeKey(0.0), false);
    EXPECT_FALSE(crop->filter(info, nullptr, {input}, output));
    EXPECT_EQ(crop->ApplyCropMode(info, frame), frame);
    // With the crop enabled again, the 0.25 margin would draw, so the three refusals that follow
    // come from the missing input, render info or output.
    crop->GetCropEnableSetting()->SetValue(TimeKey(0.0), true);
    EXPECT_FALSE(crop->filter(info, nullptr, {}, output));
    EXPECT_FALSE(crop->filter(nullptr, nullptr, {input}, output));
    EXPECT_FALSE(crop->filter(info, nullptr, {input}, nullptr));
    EXPECT_EQ(MaxDifference(ReadBack(output), marker), 0);
}

TEST_F(CropperRender, LeftMarginKeepsTheColumnsItNames) {
    const RgbaPicture source = Columns(64, 32);
    auto crop = Attach(64, 32);
    Margins(crop, 0.25, 0, 0, 0);
    auto input = Upload(source);
    auto output = EmptyFrame(4, 4);
    // The output starts at 4 x 4 and filter resizes it to the crop: 64 * (1 - 0.25) = 48 columns.
    ASSERT_TRUE(crop->filter(info, nullptr, {input}, output));
    EXPECT_EQ(output->GetWidth(), 48);
    EXPECT_EQ(output->GetHeight(), 32);
    const RgbaPicture out = ReadBack(output);
    ASSERT_EQ(out.width, 48);
    ASSERT_EQ(out.height, 32);
    int worst = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 48; ++x) {
            for (int c = 0; c < 4; ++c)
                worst = std::max(worst, std::abs(out.At(x, y)[c] - source.At(x + 16, y)[c]));
        }
    }
    // One level of slack is still well below the step of about 4 between columns, so a crop that
    // is one column off fails.
    EXPECT_LE(worst, 1);
    if (worst > 1) SavePng(out, "crop_left_actual");
    auto stage = crop->GetFilterStage();
    ASSERT_NE(stage, nullptr);
    EXPECT_TRUE(stage->active);
    // The stage describes the rectangle in fractions of the source: it spans 0.25 to 1, so its
    // centre is 1.25 / 2 = 0.625 and its size 0.75.
    EXPECT_NEAR(stage->centre.x.value, 0.625, 1e-12);
    EXPECT_NEAR(stage->size.x.value, 0.75, 1e-12);
}

TEST_F(CropperRender, KeyframedMarginsAreReadAtTheFramesBlockTime) {
    auto crop = Attach(64, 32);
    auto left = crop->GetLeftSetting();
    left->AddKeyframe(TimeKey(1.0));
    left->SetValue(TimeKey(1.0), ValueKey(0.0));
    left->AddKeyframe(TimeKey(3.0));
    left->SetValue(TimeKey(3.0), ValueKey(0.5));
    // A render info of its own, so the times set here leave the fixture's shared one unchanged.
    auto timed = std::make_shared<EffectRenderInfo>(device, pool);
    auto input = Upload(Columns(64, 32));
    struct Case {
        double blockTime;
        int width;
    };
    // The left margin runs from 0 at time 1 to 0.5 at time 3. Time 3 leaves 32 columns, time 2
    // lies halfway at 0.25 and leaves 48, and time 0.5 precedes the first key, where the margin is
    // 0 and filter draws nothing. A width of 0 marks that last case.
    for (const Case& c : {Case{3.0, 32}, Case{2.0, 48}, Case{0.5, 0}}) {
        timed->SourceBlockTime() = TimeKey(c.blockTime);
        // The file time is the same for all cases, so the differing widths can only come from the
        // block time.
        timed->FileTime() = TimeKey(9.0);  // the crop keys in block time: not read
        auto output = EmptyFrame(4, 4);
        EXPECT_EQ(crop->filter(timed, nullptr, {input}, output), c.width != 0) << c.blockTime;
        if (c.width != 0) {
            EXPECT_EQ(output->GetWidth(), c.width) << c.blockTime;
        }
    }
}

TEST_F(CropperRender, CollapsedWidthRendersOnePixel) {
    auto crop = Attach(100, 20);
    // The margins add up to 1.2 of the width, so the right edge would fall left of the left edge.
    // The left edge at 0.6 holds and the width becomes one pixel; the height is unaffected.
    Margins(crop, 0.6, 0.6, 0, 0);
    auto input = Upload(Columns(100, 20));
    auto output = EmptyFrame(4, 4);
    ASSERT_TRUE(crop->filter(info, nullptr, {input}, output));
    EXPECT_EQ(output->GetWidth(), 1);
    EXPECT_EQ(output->GetHeight(), 20);
    ASSERT_NE(crop->GetFilterStage(), nullptr);
    // One pixel of 100 columns is 0.01 of the width.
    EXPECT_NEAR(crop->GetFilterStage()->size.x.value, 0.01, 1e-12);
    const RgbaPicture out = ReadBack(output);
    ASSERT_EQ(out.width, 1);
    EXPECT_NEAR(out.At(0, 10)[0], 60 * 255 / 99, 2);  // the column at the collapsed edge, x = 0.6
}

TEST_F(CropperRender, QuarterTurnIsActiveAndDrawsTheTransparentBackground) {
    const RgbaPicture source = Columns(64, 32);
    auto crop = Attach(64, 32);
    // All margins are still zero; the rotation alone makes filter draw.
    crop->GetRotateSetting()->SetValue(TimeKey(0.0), Angle(90.0f));
    auto input = Upload(source);
    auto output = EmptyFrame(4, 4);
    ASSERT_TRUE(crop->filter(info, nullptr, {input}, output));
    // The output keeps the source's 64 x 32; a quarter turn does not swap the sides.
    EXPECT_EQ(output->GetWidth(), 64);
    EXPECT_EQ(output->GetHeight(), 32);
    auto stage = crop->GetFilterStage();
    ASSERT_NE(stage, nullptr);
    ASSERT_NE(stage->intermediate, nullptr);
    const RgbaPicture background = ReadBack(stage->intermediate);
    ASSERT_EQ(background.width, 64);
    // The background is the unturned source with alpha 0 but its colour kept, so the red channel
    // can still be compared.
    EXPECT_EQ(background.At(10, 10)[3], 0);
    EXPECT_NEAR(background.At(10, 10)[0], source.At(10, 10)[0], 1);

    // At 45 degrees in mode 0 without a drag there is no background to compose over.
    crop->GetRotateSetting()->SetValue(TimeKey(0.0), Angle(45.0f));
    ASSERT_TRUE(crop->filter(info, nullptr, {input}, output));
    EXPECT_EQ(crop->GetFilterStage()->intermediate, nullptr);
}

TEST_F(CropperRender, EditingDrawsTheDarkenedViewInEveryMode) {
    const RgbaPicture source = Columns(64, 32);
    auto crop = Attach(64, 32);
    Margins(crop, 0.25, 0, 0, 0);
    // Turns on the editing view: the stage's intermediate then holds the whole source darkened to
    // 0.7, whichever mode is set.
    crop->SetFilterStage(true);
    auto input = Upload(source);
    for (int mode : {0, 1, 2, 7}) {
        crop->GetModeSetting()->SetValue(TimeKey(0.0), mode);
        auto output = EmptyFrame(4, 4);
        ASSERT_TRUE(crop->filter(info, nullptr, {input}, output)) << mode;
        auto stage = crop->GetFilterStage();
        ASSERT_NE(stage->intermediate, nullptr) << mode;
        const RgbaPicture view = ReadBack(stage->intermediate);
        ASSERT_EQ(view.width, 64);
        // Column 3 lies in the 16 columns cut off and column 40 inside the crop; both are darkened
        // alike and stay opaque.
        for (int x : {3, 40}) {
            EXPECT_NEAR(view.At(x, 5)[0], source.At(x, 5)[0] * 0.7, 1.5) << mode;
            EXPECT_EQ(view.At(x, 5)[3], 255) << mode;
        }
        if (mode == 0) SavePng(view, "crop_editing_view");
    }
    // With editing off, mode 1 needs no background, so the new stage carries no intermediate.
    crop->SetFilterStage(false);
    crop->GetModeSetting()->SetValue(TimeKey(0.0), 1);
    auto output = EmptyFrame(4, 4);
    ASSERT_TRUE(crop->filter(info, nullptr, {input}, output));
    EXPECT_EQ(crop->GetFilterStage()->intermediate, nullptr);
}

TEST_F(CropperRender, ApplyCropModeComposesByMode) {
    const RgbaPicture source = Columns(64, 32);
    auto crop = Attach(64, 32);
    Margins(crop, 0.25, 0, 0, 0);
    auto input = Upload(source);

    // Mode 0: the crop where it lies, over the transparent copy of the source.
    {
        auto output = EmptyFrame(4, 4);
        ASSERT_TRUE(crop->filter(info, nullptr, {input}, output));
        // ApplyCropMode returns the base frame type, so the cast is needed to read the composed
        // texture.
        auto composed = std::dynamic_pointer_cast<VideoFrame>(crop->ApplyCropMode(info, output));
        ASSERT_NE(composed, nullptr);
        ASSERT_NE(composed, output);
        const RgbaPicture out = ReadBack(composed);
        ASSERT_EQ(out.width, 64);
        EXPECT_EQ(composed->GetWidth(), 64);
        // Column 5 lies left of the crop edge at 16, so only the transparent background shows
        // there. Column 40 lies inside the crop and keeps its source position.
        EXPECT_EQ(out.At(5, 10)[3], 0);
        EXPECT_NEAR(out.At(40, 10)[0], source.At(40, 10)[0], 2);
        EXPECT_EQ(out.At(40, 10)[3], 255);
        EXPECT_EQ(crop->GetFilterStage(), nullptr);  // taken
        // The first call consumed the stage, so a second one has nothing to compose and hands the
        // frame back.
        EXPECT_EQ(crop->ApplyCropMode(info, output), output);
    }
    // Mode 1: the crop over the whole target of its own size.
    {
        crop->GetModeSetting()->SetValue(TimeKey(0.0), 1);
        auto output = EmptyFrame(4, 4);
        ASSERT_TRUE(crop->filter(info, nullptr, {input}, output));
        const RgbaPicture cropped = ReadBack(output);
        auto composed = std::dynamic_pointer_cast<VideoFrame>(crop->ApplyCropMode(info, output));
        ASSERT_NE(composed, nullptr);
        ASSERT_NE(composed, output);
        // The composed frame is a new one with the size of the crop, so the picture must survive
        // the extra draw nearly unchanged.
        EXPECT_LE(MaxDifference(ReadBack(composed), cropped), 2);
    }
    // Mode 2: the crop fitted and centred into the source canvas.
    {
        crop->GetModeSetting()->SetValue(TimeKey(0.0), 2);
        auto output = EmptyFrame(4, 4);
        ASSERT_TRUE(crop->filter(info, nullptr, {input}, output));
        auto composed = std::dynamic_pointer_cast<VideoFrame>(crop->ApplyCropMode(info, output));
        ASSERT_NE(composed, nullptr);
        const RgbaPicture out = ReadBack(composed);
        ASSERT_EQ(out.width, 64);
        // 48 x 32 fits 64 x 32 as it is, centred from x = 8: column 8 + i shows source column 16 + i.
        for (int i : {2, 20, 44}) EXPECT_NEAR(out.At(8 + i, 16)[0], source.At(16 + i, 16)[0], 2) << i;
    }
    // Any other mode composes nothing; the stage is gone afterwards.
    {
        crop->GetModeSetting()->SetValue(TimeKey(0.0), 5);
        auto output = EmptyFrame(4, 4);
        ASSERT_TRUE(crop->filter(info, nullptr, {input}, output));
        EXPECT_EQ(crop->ApplyCropMode(info, output), output);
        EXPECT_EQ(crop->GetFilterStage(), nullptr);
    }
    // No stage at all, or a frame of another kind.
    EXPECT_EQ(crop->ApplyCropMode(info, input), input);
    auto plain = std::make_shared<MediaFrame>();
    EXPECT_EQ(crop->ApplyCropMode(info, plain), plain);
}

TEST_F(CropperRender, WithoutAStreamItLogsAndDrawsNothing) {
    auto crop = std::make_shared<Cropper>(TimeKey(0.0), TimeKey(10.0), resource,
                                          static_cast<MediaAttribute*>(nullptr));
    // A margin is needed to get as far as the source size: with the defaults, filter returns false
    // before anything has to be measured.
    Margins(crop, 0.25, 0, 0, 0);
    auto input = Upload(Columns(16, 8));
    auto output = EmptyFrame(4, 4);
    // Must exist before filter runs in order to catch its output. Exactly one error line is
    // expected.
    LogLines log;
    EXPECT_NO_THROW(EXPECT_FALSE(crop->filter(info, nullptr, {input}, output)));
    EXPECT_EQ(log.Count(LOGLEVEL_ERROR, "None Source Size"), 1);
}

// A turned crop equals the editing view (the source turned and scaled to cover the canvas) cut to
// the rectangle. The reference is computed here from the picture.
TEST_F(CropperRender, TurnedCropMatchesTheEditingViewCutToTheRectangle) {
    const int w = 1280, h = 720;
    const RgbaPicture source = Smooth(w, h);
    auto crop = Attach(w, h);
    Margins(crop, 0.1, 0.1, 0.1, 0.1);
    crop->GetRotateSetting()->SetValue(TimeKey(0.0), Angle(30.0f));
    auto input = Upload(source);
    auto output = EmptyFrame(4, 4);
    ASSERT_TRUE(crop->filter(info, nullptr, {input}, output));
    const RgbaPicture actual = ReadBack(output);
    // 1280 * 0.8 = 1024 and 720 * 0.8 = 576: the turn does not change the size of the cut
    // rectangle.
    ASSERT_EQ(actual.width, 1024);
    ASSERT_EQ(actual.height, 576);

    // The image turns by the negated setting (clockwise for a positive value), scaled by k about the
    // canvas centre so that it still covers the canvas.
    const double theta = -30.0 * kPi / 180.0;
    // The turned canvas must cover both sides, so the larger ratio wins. At 30 degrees the width
    // needs 0.866 + 0.281 = 1.147 and the height 0.889 + 0.866 = 1.755, so k is about 1.755. The
    // absolute values keep the negative angle from reducing the extents.
    const double k = std::max((w * std::fabs(std::cos(theta)) + h * std::fabs(std::sin(theta))) / w,
                              (w * std::fabs(std::sin(theta)) + h * std::fabs(std::cos(theta))) / h);
    RgbaPicture expected(1024, 576);
    for (int j = 0; j < 576; ++j) {
        for (int i = 0; i < 1024; ++i) {
            // Offset of the output pixel's centre from the canvas centre. The rectangle starts at
            // 0.1 * 1280 = 128 and 0.1 * 720 = 72; equal top and bottom margins make the row
            // offset the same counted from either end.
            const double dx = 128 + i + 0.5 - w / 2.0, dy = 72 + j + 0.5 - h / 2.0;
            // Works backwards from output to source: undo the turn with the inverse rotation, undo
            // the scale by dividing by k, then move back from the centre. Going this way gives
            // each output pixel exactly one source position.
            const double ux = (std::cos(theta) * dx + std::sin(theta) * dy) / k + w / 2.0;
            const double uy = (-std::sin(theta) * dx + std::cos(theta) * dy) / k + h / 2.0;
            double px[4];
            Sample(source, ux, uy, px);
            for (int c = 0; c < 4; ++c) expected.At(i, j)[c] = static_cast<uint8_t>(std::lround(px[c]));
        }
    }
    const int worst = MaxDifference(actual, expected);
    SavePng(source, "crop_reference_source");
    SavePng(actual, "crop_reference_turned30_actual");
    SavePng(expected, "crop_reference_turned30_expected");
    EXPECT_LE(worst, 2);

    // The editing view itself, for a person to compare with the crop.
    crop->SetFilterStage(true);
    // The crop must be drawn again, because the editing view is made by filter and not by
    // switching the flag.
    ASSERT_TRUE(crop->filter(info, nullptr, {input}, output));
    SavePng(ReadBack(crop->GetFilterStage()->intermediate), "crop_reference_editing_view");
}

// Noise: every pixel differs from its neighbours, so any blend of two of them shows.
cv::Mat Noise(int w, int h, uint64_t seed) {
    // cv::Mat takes rows before columns, so height comes first.
    cv::Mat picture(h, w, CV_8UC4);
    cv::RNG random(seed);
    // The upper bound is exclusive, so the values run from 0 to 255. A fixed seed gives the same
    // picture on each run.
    random.fill(picture, cv::RNG::UNIFORM, 0, 256);
    // Alpha is set after the fill, which randomises all four channels; the picture must be opaque
    // for its colours to be compared.
    picture.forEach<cv::Vec4b>([](cv::Vec4b& px, const int*) { px[3] = 255; });
    return picture;
}

// Rows of a cv::Mat run from the top, the harness's pictures (and textures) from the bottom.
RgbaPicture FromMat(const cv::Mat& m) {
    // Expects a CV_8UC4 matrix. Only the row order changes; the channels are copied in place, so
    // ToMat undoes this exactly.
    RgbaPicture p(m.cols, m.rows);
    for (int y = 0; y < m.rows; ++y)
        for (int x = 0; x < m.cols; ++x) {
            const cv::Vec4b& px = m.at<cv::Vec4b>(m.rows - 1 - y, x);
            for (int c = 0; c < 4; ++c) p.At(x, y)[c] = px[c];
        }
    return p;
}

// The inverse of FromMat, used to compare what was read back with a region cut from the matrix.
cv::Mat ToMat(const RgbaPicture& p) {
    cv::Mat m(p.height, p.width, CV_8UC4);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            for (int c = 0; c < 4; ++c) m.at<cv::Vec4b>(p.height - 1 - y, x)[c] = p.At(x, y)[c];
    return m;
}

// An unturned crop is a copy of whole source pixels: each edge lands on the pixel boundary nearest
// to it, and the output equals the source's region of interest bit for bit, whatever the margins.
TEST_F(CropperRender, UnturnedCropsEqualThePixelCopy) {
    // Each edge is rounded by itself and the size follows from the two. For 100 columns with a
    // third cut from each side, the edges 33.3 and 66.7 become 33 and 67, so 34 columns remain.
    struct Case {
        int w, h;
        double left, right, top, bottom;
        cv::Rect roi;  // in rows from the top
    };
    // In the last case the edges 20.13 and 20.46 both round to column 20, and the width is held at
    // one pixel. In the case that cuts less than half a pixel the whole picture remains, yet
    // filter still draws because the margins are not zero.
    const Case cases[] = {
        {64, 48, 0.25, 0.0, 0.0, 0.0, cv::Rect(16, 0, 48, 48)},
        {64, 48, 0.1, 0.2, 0.3, 0.05, cv::Rect(6, 14, 45, 32)},             // 6.4 .. 51.2, 14.4 .. 45.6
        {64, 48, 0.2371, 0.1234, 0.0417, 0.3333, cv::Rect(15, 2, 41, 30)},  // a drag's margins
        {100, 37, 1.0 / 3.0, 1.0 / 3.0, 0.27, 0.18, cv::Rect(33, 10, 34, 20)},
        {97, 61, 0.0049, 0.0049, 0.0081, 0.008, cv::Rect(0, 0, 97, 61)},  // less than half a pixel
        {97, 61, 0.0104, 0.9, 0.49, 0.0, cv::Rect(1, 30, 9, 31)},
        {33, 17, 0.61, 0.38, 0.2, 0.7, cv::Rect(20, 3, 1, 2)},  // an edge pair within a pixel
    };
    for (const Case& c : cases) {
        const cv::Mat source = Noise(c.w, c.h, 0x5eed + c.w * 131 + c.h);
        auto crop = Attach(c.w, c.h);
        Margins(crop, c.left, c.right, c.top, c.bottom);
        auto input = Upload(FromMat(source));
        auto output = EmptyFrame(4, 4);
        const std::string name = std::to_string(c.w) + "x" + std::to_string(c.h) + " " +
                                 std::to_string(c.left) + "," + std::to_string(c.right) + "," +
                                 std::to_string(c.top) + "," + std::to_string(c.bottom);
        ASSERT_TRUE(crop->filter(info, nullptr, {input}, output)) << name;
        const RgbaPicture actual = ReadBack(output);
        EXPECT_EQ(output->GetWidth(), c.roi.width) << name;
        EXPECT_EQ(output->GetHeight(), c.roi.height) << name;
        // The norm needs matrices of equal size. The mismatch is already reported above, so move
        // on to the next case.
        if (actual.width != c.roi.width || actual.height != c.roi.height) continue;
        const cv::Mat expected = source(c.roi);
        // The largest difference over all pixels and channels; 0 means a bit for bit copy.
        const double worst = cv::norm(ToMat(actual), expected, cv::NORM_INF);
        EXPECT_EQ(worst, 0.0) << name << ": channels differ by up to " << worst;
        if (worst != 0.0) {
            SavePng(actual, "crop_exact_actual_" + std::to_string(c.w) + "x" + std::to_string(c.h));
            SavePng(FromMat(expected.clone()),
                    "crop_exact_expected_" + std::to_string(c.w) + "x" + std::to_string(c.h));
        }
    }
}

// Margins out of their range in a project file are read into it: negative margins crop nothing
// instead of widening the picture with mirrored content.
TEST_F(CropperRender, OutOfRangeMarginsFromAProjectCropNothingOutsideThePicture) {
    const cv::Mat source = Noise(64, 48, 99);
    auto written = Attach(64, 48);
    Margins(written, 0.1, 0.1, 0.1, 0.1);
    rapidjson::Document document;
    {
        rapidjson::Value object = written->Serialize(document);
        // Makes a deep copy of the serialized object the document's root, so the settings can be
        // edited in place and read back by another crop.
        document.CopyFrom(object, document.GetAllocator());
    }
    for (const char* id : {"Crop_Left", "Crop_Right", "Crop_Top", "Crop_Bottom"}) {
        // Indexing a missing member trips an assertion in rapidjson, so a missing id is caught
        // here first.
        ASSERT_TRUE(document["settings"].HasMember(id)) << id;
        rapidjson::Value& constant = document["settings"][id]["EffectSetting"]["constantValue"];
        constant.SetDouble(-0.2);
    }
    // A fresh crop, so its margins can only come from the edited document and not from the 0.1 set
    // above.
    auto crop = Attach(64, 48);
    ASSERT_TRUE(crop->Unserialize(document));
    for (const auto& setting :
         {crop->GetLeftSetting(), crop->GetRightSetting(), crop->GetTopSetting(), crop->GetBottomSetting()})
        EXPECT_DOUBLE_EQ(setting->GetValue(TimeKey(0.0)).value, 0.0) << setting->GetId();
    // Half a turn keeps the crop active although its margins cut nothing.
    crop->GetRotateSetting()->SetValue(TimeKey(0.0), Angle(180.0f));
    auto input = Upload(FromMat(source));
    auto output = EmptyFrame(4, 4);
    ASSERT_TRUE(crop->filter(info, nullptr, {input}, output));
    // Left as written, -0.2 on both sides would ask for 1.4 times the width, about 90 columns
    // instead of 64.
    EXPECT_EQ(output->GetWidth(), 64);
    EXPECT_EQ(output->GetHeight(), 48);
    const RgbaPicture actual = ReadBack(output);
    ASSERT_EQ(actual.width, 64);
    ASSERT_EQ(actual.height, 48);
    // Half a turn of an unscaled picture is the picture flipped both ways.
    cv::Mat expected;
    // The flip code -1 mirrors both axes. Exact equality is possible because half a turn needs no
    // covering scale: pixel centres land on pixel centres and nothing is blended.
    cv::flip(source, expected, -1);
    EXPECT_EQ(cv::norm(ToMat(actual), expected, cv::NORM_INF), 0.0);
}

}  // namespace
