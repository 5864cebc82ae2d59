/*
 * Tests the Stabilization effect: its settings, the lookup of motions by time, what happens to
 * analysis data when a clip is cut, copied or loaded, and the pictures it draws. The data is a map
 * of motions and one of trim ratios keyed by microseconds, with a largest trim ratio and a
 * completed flag beside them. The drawing tests upload a smooth picture, run the filter at a
 * chosen frame time and read the result back. They compare it with an expectation computed on the
 * processor by mapping each output pixel back into the source.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "src/gl/frames/VideoFrame.h"
#include "src/model/effectmodel/VideoStream.h"
#include "EffectGLHarness.h"
#include "LogLines.h"
#include "src/gl/frames/VideoUniversalInfo.h"
#include "src/effects/geometry/Stabilization/Stabilization.h"
#include "src/effects/geometry/Stabilization/StabilizationResource.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
using Motion = StabMotions::Motion;

// Stands in for a video stream where only its size and rotation matter; the tests set those fields
// directly.
class PictureStream : public VideoStream {
public:
    bool IsDecoderStream() override { return false; }
};

// Values change slowly from pixel to pixel, so a small rounding difference in position costs few
// levels: red moves by at most about 7 per pixel (100 x 2 pi / 90). Red stays within 28 to 228 and
// blue within 38 to 218, so neither is clipped. The height must exceed 1 because green divides by
// h - 1.
RgbaPicture Smooth(int w, int h) {
    RgbaPicture p(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* px = p.At(x, y);
            px[0] = static_cast<uint8_t>(std::lround(128.0 + 100.0 * std::sin(2.0 * kPi * x / 90.0)));
            px[1] = static_cast<uint8_t>(std::lround(y * 255.0 / (h - 1)));
            px[2] =
                static_cast<uint8_t>(std::lround(128.0 + 90.0 * std::cos(2.0 * kPi * (x + 2.0 * y) / 120.0)));
            px[3] = 255;
        }
    }
    return p;
}

// Bilinear sample with pixel centres at i + 0.5; false outside the picture (drawn transparent).
bool Sample(const RgbaPicture& p, double x, double y, double out[4]) {
    // The border itself counts as inside: x equal to the width is still sampled.
    if (x < 0.0 || y < 0.0 || x > p.width || y > p.height) return false;
    // Moves from coordinates with centres at halves to pixel indices. A position of 10.5 gives
    // index 10 with weight 0 for its neighbour, so it reads pixel 10 exactly. A position of 0.2
    // gives index -1, which the clamp below turns into 0.
    const double fx = x - 0.5, fy = y - 0.5;
    const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    const double ax = fx - x0, ay = fy - y0;
    auto at = [&](int xi, int yi, int c) {
        // The source texture repeats mirrored, so a half pixel beyond the edge reads the edge.
        xi = std::clamp(xi, 0, p.width - 1);
        yi = std::clamp(yi, 0, p.height - 1);
        return static_cast<double>(p.At(xi, yi)[c]);
    };
    for (int c = 0; c < 4; ++c) {
        // Here top is the row with the higher index, y0 + 1, so it takes the weight ay.
        const double top = at(x0, y0 + 1, c) * (1 - ax) + at(x0 + 1, y0 + 1, c) * ax;
        const double bottom = at(x0, y0, c) * (1 - ax) + at(x0 + 1, y0, c) * ax;
        out[c] = bottom * (1 - ay) + top * ay;
    }
    return true;
}

// The output expected when each output pixel p shows the source at inverse(p): pixels whose source
// position lies within `margin` of the picture's border are not compared (their answer hinges on a
// rounding of the border test).
int WorstAgainst(const RgbaPicture& actual, const RgbaPicture& source, double margin,
                 const std::function<void(double, double, double&, double&)>& inverse,
                 RgbaPicture* expected) {
    int worst = 0;
    if (expected) *expected = RgbaPicture(actual.width, actual.height);
    for (int j = 0; j < actual.height; ++j) {
        for (int i = 0; i < actual.width; ++i) {
            double sx = 0, sy = 0;
            // The inverse is asked for the pixel's centre, hence the added half. It goes from
            // output to source: for a picture moved right by 10, the answer is x - 10.
            inverse(i + 0.5, j + 0.5, sx, sy);
            double px[4] = {0, 0, 0, 0};
            const bool inside = Sample(source, sx, sy, px);
            // The expected picture is filled in before the border checks, so a saved copy has no
            // holes where pixels were left out of the comparison.
            if (expected) {
                for (int c = 0; c < 4; ++c) expected->At(i, j)[c] = static_cast<uint8_t>(std::lround(px[c]));
            }
            const bool nearBorder =
                sx < margin || sy < margin || sx > source.width - margin || sy > source.height - margin;
            if (inside && nearBorder) continue;
            // A source position just outside the picture is skipped as well. Those farther out
            // than the margin are compared with the zeros in px, so uncovered pixels must be black
            // and fully transparent.
            if (!inside &&
                (sx > -margin && sy > -margin && sx < source.width + margin && sy < source.height + margin))
                continue;
            for (int c = 0; c < 4; ++c)
                worst = std::max(worst, std::abs(actual.At(i, j)[c] - static_cast<int>(std::lround(px[c]))));
        }
    }
    return worst;
}

// One resource in a static shared_ptr serves each call and lasts until the program ends, so it
// outlives the effects made from it.
std::shared_ptr<Stabilization> MakeEffect() {
    static auto resource = std::make_shared<StabilizationResource>();
    return std::dynamic_pointer_cast<Stabilization>(resource->CreateEffect(nullptr));
}

// The nine numbers are the rows of a 3 x 3 matrix, so the shift sits in the third and sixth
// places: x' = x + tx, y' = y + ty.
Motion Translation(float tx, float ty) {
    return Motion{1, 0, tx, 0, 1, ty, 0, 0, 1};
}

// A frame whose time recomputed from its pts is `ms` milliseconds.
void SetFrameTime(const std::shared_ptr<VideoFrame>& frame, int64_t ms, double midRatio = 0.0) {
    // With a time base of 1/1000 the pts counts milliseconds. The effect looks up its motions in
    // microseconds, so a pts of 33 meets the key 33000.
    frame->SetTimebase(Rational{1, 1000, ValueKey(-1.0)});
    frame->SetPts(ms);
    frame->SetMidRatio(midRatio);
}

TEST(StabilizationEffect, SettingsResourceAndPairs) {
    auto effect = MakeEffect();
    ASSERT_NE(effect, nullptr);
    EXPECT_TRUE(effect->IsBuiltIn());
    EXPECT_TRUE(effect->IsPresetSupported());
    EXPECT_EQ(effect->GetResourceUuid(), "Stabilization");
    // The order matters: the loop compares by index, and the first seven settings are the visible
    // ones. The last four hold the results of the analysis and are hidden.
    const char* ids[] = {"StabilizationEnabled",
                         "StabilizationStabilizerMode",
                         "StabilizationTrimRatioType",
                         "StabilizationTrimRatio",
                         "StabilizationGaussianRadius",
                         "StabilizationGaussianStandardDeviation",
                         "StabilizationIsAutoGaussianStandardDeviation",
                         "StabilizationIsAnalyzedCompleted",
                         "StabilizationMaxTrimRatio",
                         "StabilizationStabMotionsJson",
                         "StabilizationStabTrimRatiosJson"};
    const auto settings = effect->GetSettings();
    ASSERT_EQ(settings.size(), 11u);
    for (size_t i = 0; i < 11; ++i) {
        EXPECT_EQ(settings[i]->GetId(), ids[i]);
        EXPECT_EQ(settings[i]->GetTimeMode(), 1);
        EXPECT_EQ(settings[i]->IsVisible(), i < 7) << ids[i];
    }
    EXPECT_EQ(settings[0]->GetName(), "Enabled");
    EXPECT_FALSE(effect->GetEnabledSetting()->GetValue(TimeKey(0.0)));
    EXPECT_EQ(effect->GetStabilizerModeSetting()->GetValue(TimeKey(0.0)), 1);
    EXPECT_EQ(effect->GetTrimRatioTypeSetting()->GetValue(TimeKey(0.0)), 1);
    EXPECT_EQ(effect->GetTrimRatioSetting()->GetValue(TimeKey(0.0)), 0.05f);
    EXPECT_EQ(effect->GetGaussianRadiusSetting()->GetValue(TimeKey(0.0)), 50);
    EXPECT_EQ(effect->GetGaussianStandardDeviationSetting()->GetValue(TimeKey(0.0)), 9.0f);
    EXPECT_TRUE(effect->GetIsAutoGaussianStandardDeviationSetting()->GetValue(TimeKey(0.0)));
    EXPECT_EQ(effect->GetMaxTrimRatio(), 0.05f);
    EXPECT_FALSE(effect->IsAnalyzedCompleted());

    // Pair lookups over keys 0, 33 and 67.
    const std::map<int64_t, float> map{{0, 1.0f}, {33, 2.0f}, {67, 3.0f}};
    struct Case {
        int64_t key;
        int64_t k0, k1;
    };
    // A key before the first entry gets the first two entries. A key between entries gets its
    // neighbours, so 50 gives 33 and 67. An exact hit on 33 or 67 is paired with itself, but a hit
    // on the first key, 0, is paired with the next. Past the end, the last entry comes twice.
    const Case cases[] = {{-5, 0, 33},  {0, 0, 33},   {33, 33, 33}, {34, 33, 67},
                          {50, 33, 67}, {67, 67, 67}, {90, 67, 67}};
    for (const Case& c : cases) {
        const auto pair = Stabilization::FindPair(map, c.key, 0.0f);
        EXPECT_EQ(pair.first.key, c.k0) << c.key;
        EXPECT_EQ(pair.second.key, c.k1) << c.key;
    }
    // With a single entry both halves of the pair are that entry, even for a key before it.
    const auto single = Stabilization::FindPair(std::map<int64_t, float>{{10, 4.0f}}, 3, 0.0f);
    EXPECT_EQ(single.first.key, 10);
    EXPECT_EQ(single.second.key, 10);
    // An empty map gives key 0 with the fallback value passed as the third argument.
    const auto empty = Stabilization::FindPair(std::map<int64_t, float>{}, 3, -1.0f);
    EXPECT_EQ(empty.first.key, 0);
    EXPECT_EQ(empty.second.value, -1.0f);
}

TEST(StabilizationEffect, CutKeepsOrClearsTheData) {
    // Built directly instead of through the resource, so that the effect has a time span of 0 to
    // 20000 ms to be cut. The cast gives the null attribute a definite type.
    auto effect = std::make_shared<Stabilization>(TimeKey(0.0), TimeKey(20000.0), nullptr,
                                                  static_cast<MediaAttribute*>(nullptr));
    auto fill = [&] {
        Stabilization::MotionMap motions;
        Stabilization::TrimRatioMap ratios;
        for (int64_t key : {0LL, 5000000LL, 9967000LL}) {
            motions[key] = Translation(1, 2);
            ratios[key] = 0.1f;
        }
        effect->SetStabMotions(motions);
        effect->SetStabTrimRatios(ratios);
        effect->SetMaxTrimRatio(0.2f);
        effect->SetAnalyzedCompleted(true);
    };
    fill();
    LogLines log;
    // Target 1000..5000 ms lies inside the data 0..9967 ms (keys in microseconds): kept.
    CutInfo file{TimeKey(0.0), TimeKey(20000.0), TimeKey(1000.0), TimeKey(5000.0), false};
    // The data must cover the whole target span; the times in ms are turned into microseconds
    // before they are compared with the first and last key.
    effect->Cut(file, file);
    EXPECT_EQ(effect->GetStabMotions().size(), 3u);
    EXPECT_TRUE(effect->IsAnalyzedCompleted());
    EXPECT_EQ(log.Count(LOGLEVEL_DEBUG,
                        "[Stabilization]OriginalStart: 0, OriginalEnd: 20000000, TargetStart: 1000000, "
                        "TargetEnd: 5000000"),
              1);
    // Target end 12000 ms leaves it: everything is cleared.
    CutInfo beyond{TimeKey(0.0), TimeKey(20000.0), TimeKey(1000.0), TimeKey(12000.0), false};
    // One side out of range is enough: 12000000 lies past the last key 9967000, although the start
    // at 1000000 is covered.
    effect->Cut(beyond, beyond);
    EXPECT_EQ(log.Count(LOGLEVEL_DEBUG,
                        "[Stabilization]TargetStart(1000000) < DataStart(0) or TargetEnd(12000000) > "
                        "DataEnd(9967000), So clear all analyzed data."),
              1);
    EXPECT_TRUE(effect->GetStabMotions().empty());
    EXPECT_TRUE(effect->GetStabTrimRatios().empty());
    // Clearing sets the ratio to 0, not back to the 0.05 of a new effect.
    EXPECT_EQ(effect->GetMaxTrimRatio(), 0.0f);
    EXPECT_FALSE(effect->IsAnalyzedCompleted());
    rapidjson::Document document;
    // The clearing must also reach the setting that is saved, or a project stored after the cut
    // would bring the old motions back.
    rapidjson::Value json = effect->Serialize(document);
    EXPECT_TRUE(
        json["settings"]["StabilizationStabMotionsJson"]["constantValue"]["StabMotions"].ObjectEmpty());
}

TEST(StabilizationEffect, CopyFromAndLoadingFollowTheCompletedFlag) {
    auto analysed = MakeEffect();
    analysed->SetStabMotions({{33000, Translation(5, 6)}});
    analysed->SetStabTrimRatios({{33000, 0.07f}});
    analysed->SetMaxTrimRatio(0.09f);
    analysed->SetAnalyzedCompleted(true);

    auto copy = MakeEffect();
    EXPECT_TRUE(copy->CopyFrom(analysed));
    EXPECT_EQ(copy->GetStabMotions().at(33000), Translation(5, 6));
    EXPECT_EQ(copy->GetStabTrimRatios().at(33000), 0.07f);
    EXPECT_EQ(copy->GetMaxTrimRatio(), 0.09f);
    auto clone = std::dynamic_pointer_cast<Stabilization>(analysed->Clone(nullptr));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetStabMotions().size(), 1u);

    // A source whose analysis did not complete empties the data.
    auto unfinished = MakeEffect();
    // This source holds a motion, but its completed flag was never set. The copy must drop what it
    // took from the first source and must not take this motion either.
    unfinished->SetStabMotions({{1, Translation(1, 1)}});
    EXPECT_TRUE(copy->CopyFrom(unfinished));
    EXPECT_TRUE(copy->GetStabMotions().empty());
    EXPECT_TRUE(copy->GetStabTrimRatios().empty());
    EXPECT_EQ(copy->GetMaxTrimRatio(), 0.0f);
    EXPECT_FALSE(copy->IsAnalyzedCompleted());

    // Saved and loaded: data applies only with the completed flag.
    rapidjson::Document document;
    rapidjson::Value saved = analysed->Serialize(document);
    auto loaded = MakeEffect();
    ASSERT_TRUE(loaded->Unserialize(saved));
    EXPECT_EQ(loaded->GetStabMotions().at(33000), Translation(5, 6));
    EXPECT_EQ(loaded->GetStabTrimRatios().at(33000), 0.07f);
    // Only the flag changes here; the motions were set and completed before. The saved form is
    // then read without its data, which shows that the flag decides.
    analysed->SetAnalyzedCompleted(false);
    rapidjson::Value notCompleted = analysed->Serialize(document);
    auto ignored = MakeEffect();
    ASSERT_TRUE(ignored->Unserialize(notCompleted));
    EXPECT_TRUE(ignored->GetStabMotions().empty());
    EXPECT_TRUE(ignored->GetStabTrimRatios().empty());
}

// Shares one drawing step among the tests below: upload, set the frame time, filter, read back.
class StabilizationRender : public EffectGLTest {
protected:
    // Starts from a 4 x 4 output, so the width check shows that the filter gave it the source's
    // size. When the filter declines, the answer is an empty picture; callers assert the width
    // first so that they never read pixels from it.
    RgbaPicture Run(const std::shared_ptr<Stabilization>& effect, const RgbaPicture& source, int64_t ms = 0,
                    double mid = 0.0) {
        auto input = Upload(source);
        SetFrameTime(input, ms, mid);
        auto output = EmptyFrame(4, 4);
        if (!effect->filter(info, nullptr, {input}, output)) return {};
        EXPECT_EQ(output->GetWidth(), source.width);
        return ReadBack(output);
    }
};

TEST_F(StabilizationRender, DisabledOrWithoutDataLeavesTheFrame) {
    const RgbaPicture source = Smooth(96, 64);
    auto effect = MakeEffect();
    // There is a motion to apply, but a new effect is disabled, so the filter must answer false.
    effect->SetStabMotions({{0, Translation(10, 0)}});
    auto input = Upload(source);
    auto output = EmptyFrame(4, 4);
    EXPECT_FALSE(effect->filter(info, nullptr, {input}, output));
    EXPECT_EQ(ReadBack(output).width, 4);  // the output was not touched

    // Enabled but without motions or ratios, the filter does draw, and the picture must come out
    // as it went in, to within one level of rounding.
    auto plain = MakeEffect();
    plain->GetEnabledSetting()->SetValue(TimeKey(0.0), true);
    const RgbaPicture out = Run(plain, source);
    ASSERT_EQ(out.width, 96);
    int worst = 0;
    for (size_t i = 0; i < out.pixels.size(); ++i)
        worst = std::max(worst, std::abs(out.pixels[i] - source.pixels[i]));
    EXPECT_LE(worst, 1);
}

TEST_F(StabilizationRender, MaximumTrimRatioZoomsAboutTheCentre) {
    const RgbaPicture source = Smooth(96, 64);
    auto effect = MakeEffect();
    effect->GetEnabledSetting()->SetValue(TimeKey(0.0), true);
    // Type 0 takes the largest trim ratio as the zoom for every frame.
    effect->GetTrimRatioTypeSetting()->SetValue(TimeKey(0.0), 0);
    effect->SetMaxTrimRatio(0.05f);
    const RgbaPicture out = Run(effect, source);
    ASSERT_EQ(out.width, 96);
    // The ratio is cut from each side, hence the factor 2: 0.05 gives a zoom of 1.1. The output
    // edge at x = 96 then shows the source at 48 / 1.1 + 48, about 91.6.
    const double zoom = 1.0 + 2.0 * 0.05;
    RgbaPicture expected;
    const int worst = WorstAgainst(
        out, source, 1.0,
        [&](double x, double y, double& sx, double& sy) {
            sx = (x - 48.0) / zoom + 48.0;
            sy = (y - 32.0) / zoom + 32.0;
        },
        &expected);
    EXPECT_LE(worst, 2);
    if (worst > 2) {
        SavePng(out, "stab_zoom_actual");
        SavePng(expected, "stab_zoom_expected");
    }
    // Another trim type takes the TrimRatio setting.
    effect->GetTrimRatioTypeSetting()->SetValue(TimeKey(0.0), 2);
    // The largest ratio is still 0.05, so an unchanged picture proves that the TrimRatio setting
    // of 0 is the one in use.
    effect->GetTrimRatioSetting()->SetValue(TimeKey(0.0), 0.0f);
    const RgbaPicture same = Run(effect, source);
    int unchanged = 0;
    for (size_t i = 0; i < same.pixels.size(); ++i)
        unchanged = std::max(unchanged, std::abs(same.pixels[i] - source.pixels[i]));
    EXPECT_LE(unchanged, 1);
}

TEST_F(StabilizationRender, TranslationMovesThePictureAndMidRatiosBlend) {
    const RgbaPicture source = Smooth(96, 64);
    auto effect = MakeEffect();
    effect->GetEnabledSetting()->SetValue(TimeKey(0.0), true);
    effect->SetStabMotions(
        {{0, Translation(0, 0)}, {33000, Translation(10, 4)}, {67000, Translation(30, -8)}});
    struct Case {
        int64_t ms;
        double mid;
        double tx, ty;
        const char* pair;
    };
    // At 33 ms with a mid ratio of 0 the exact key is used alone. With 0.5 it is blended with the
    // next: halfway between (10, 4) and (30, -8) lies (20, -2). Before the first key, the first
    // motion applies.
    const Case cases[] = {
        {33, 0.0, 10, 4, "(33000, 33000), MidRatio: 0"},
        {33, 0.5, 20, -2, "(33000, 67000), MidRatio: 0.5"},
        {80, 0.0, 30, -8, "(67000, 67000)"},  // after the last key the last motion holds
        {-10, 0.0, 0, 0, "(0, 33000)"},
    };
    for (const Case& c : cases) {
        LogLines log;
        const RgbaPicture out = Run(effect, source, c.ms, c.mid);
        ASSERT_EQ(out.width, 96);
        const int worst = WorstAgainst(
            out, source, 1.0,
            [&](double x, double y, double& sx, double& sy) {
                // The motion carries the source forward by (tx, ty), so the source position is
                // found by subtracting it.
                sx = x - c.tx;
                sy = y - c.ty;
            },
            nullptr);
        EXPECT_LE(worst, 2) << c.ms << " " << c.mid;
        // The pair named in the log shows which keys were looked up, which the picture alone could
        // not tell where two routes give the same motion. Each run must log it once.
        EXPECT_EQ(log.Count(LOGLEVEL_DEBUG, std::string("Found AnalyzedMotion SourceTime: ") + c.pair), 1) << c.pair;
        EXPECT_EQ(log.Count(LOGLEVEL_DEBUG, "Stabilization filter() frame->time()="), 1);
        // Uncovered pixels are transparent.
        if (c.tx >= 10) {
            // The centre of column 2 maps to 2.5 - 10 or less, left of the source, so nothing is
            // drawn there.
            EXPECT_EQ(out.At(2, 30)[3], 0);
        }
    }
}

TEST_F(StabilizationRender, StreamMotionsAreRescaledToTheFrame) {
    const RgbaPicture source = Smooth(96, 64);
    auto effect = MakeEffect();
    effect->GetEnabledSetting()->SetValue(TimeKey(0.0), true);
    effect->SetStabMotions({{0, Translation(20, 8)}});
    // A stream twice the frame's size: the translation halves.
    auto stream = std::make_shared<PictureStream>();
    // Motions are measured in the stream's pixels. With 192 x 128 against a frame of 96 x 64, the
    // shift of (20, 8) becomes (10, 4).
    stream->width = 192;
    stream->height = 128;
    // The effect finds the stream through info, which Run hands to the filter, so changes to the
    // stream's fields below take effect on the next run.
    info->videoStream = stream;
    RgbaPicture out = Run(effect, source);
    ASSERT_EQ(out.width, 96);
    EXPECT_LE(WorstAgainst(
                  out, source, 1.0,
                  [](double x, double y, double& sx, double& sy) {
                      sx = x - 10;
                      sy = y - 4;
                  },
                  nullptr),
              2);
    // Turned a quarter, the stream's sides exchange: 128 x 192 against 96 x 64 scales x by 0.75.
    stream->rotate = 90;
    // The stored size of 85 x 128 is shown as 128 x 85 after the quarter turn.
    stream->width = 85;  // display 128 x 85: within a pixel of neither side
    stream->height = 128;
    out = Run(effect, source);
    EXPECT_LE(WorstAgainst(
                  out, source, 1.0,
                  [](double x, double y, double& sx, double& sy) {
                      // The shift becomes 15 across and about 6 up. Without exchanging the sides
                      // it would be about 22.6 and 4, far enough off to fail.
                      sx = x - 20 * 96.0 / 128.0;
                      sy = y - 8 * 64.0 / 85.0;
                  },
                  nullptr),
              2);
    // Without a stream the frame is the canvas.
    info->videoStream.reset();
    out = Run(effect, source);
    EXPECT_LE(WorstAgainst(
                  out, source, 1.0,
                  [](double x, double y, double& sx, double& sy) {
                      sx = x - 20;
                      sy = y - 8;
                  },
                  nullptr),
              2);
}

TEST_F(StabilizationRender, SingularMotionDrawsTheFrameUnchangedWithAWarning) {
    const RgbaPicture source = Smooth(64, 32);
    auto effect = MakeEffect();
    effect->GetEnabledSetting()->SetValue(TimeKey(0.0), true);
    // Two ways for a matrix to have no inverse: all zeros has determinant 0, while a NaN in the
    // shift spoils the arithmetic without the determinant being equal to 0. The keys 0 and 10000
    // are reached by the frame times 0 and 10 ms below.
    effect->SetStabMotions(
        {{0, Motion{0, 0, 0, 0, 0, 0, 0, 0, 0}}, {10000, Motion{1, 0, NAN, 0, 1, 0, 0, 0, 1}}});
    for (int64_t ms : {0, 10}) {
        LogLines log;
        const RgbaPicture out = Run(effect, source, ms);
        ASSERT_EQ(out.width, 64);
        int worst = 0;
        for (size_t i = 0; i < out.pixels.size(); ++i)
            worst = std::max(worst, std::abs(out.pixels[i] - source.pixels[i]));
        // A motion that cannot be used must not blank the frame; it is drawn as if there were no
        // motion.
        EXPECT_LE(worst, 1) << ms;
        // One warning for each drawn frame, for either matrix.
        EXPECT_EQ(log.Count(LOGLEVEL_WARN, "cannot be inverted"), 1) << ms;
    }
}

// A 1280 x 720 picture stabilised by a hand-written motion: a turn of 3 degrees about the centre and a
// shift, with the 5 % trim of the TrimRatio setting.
TEST_F(StabilizationRender, ReferencePictureThroughAHandWrittenMotion) {
    const int w = 1280, h = 720;
    const RgbaPicture source = Smooth(w, h);
    const double a = 3.0 * kPi / 180.0, tx = 25.0, ty = -14.0, q = 0.05;
    // Multiplied out, the turn about the centre leaves a constant part of centre - R x centre + t,
    // which goes into the third column of the matrix. For x that is 640 - 639.12 + 18.84 + 25,
    // about 44.7.
    const double c = std::cos(a), s = std::sin(a);
    // Turn about the centre, then shift: x' = R (x - centre) + centre + t.
    const Motion m{static_cast<float>(c),
                   static_cast<float>(-s),
                   static_cast<float>(w / 2.0 - c * w / 2.0 + s * h / 2.0 + tx),
                   static_cast<float>(s),
                   static_cast<float>(c),
                   static_cast<float>(h / 2.0 - s * w / 2.0 - c * h / 2.0 + ty),
                   0,
                   0,
                   1};
    auto effect = MakeEffect();
    effect->GetEnabledSetting()->SetValue(TimeKey(0.0), true);
    // Type 2 is used so that the zoom comes from the TrimRatio setting and not from analysed
    // ratios, of which there are none here.
    effect->GetTrimRatioTypeSetting()->SetValue(TimeKey(0.0), 2);
    effect->GetTrimRatioSetting()->SetValue(TimeKey(0.0), static_cast<float>(q));
    effect->SetStabMotions({{0, m}});
    const RgbaPicture out = Run(effect, source);
    ASSERT_EQ(out.width, w);
    RgbaPicture expected;
    // The ratio goes through float here as it does in the setting, so both sides work from the
    // same rounded number.
    const double zoom = 1.0 + 2.0 * static_cast<float>(q);
    const int worst = WorstAgainst(
        out, source, 1.0,
        [&](double x, double y, double& sx, double& sy) {
            // Undo the zoom about the centre, then the shift and the turn.
            const double zx = (x - w / 2.0) / zoom + w / 2.0 - tx - w / 2.0;
            // The position is left relative to the centre, because the turn back is made about it;
            // the centre is added again afterwards.
            const double zy = (y - h / 2.0) / zoom + h / 2.0 - ty - h / 2.0;
            // The inverse of a rotation is its transpose, so the signs of s are the reverse of
            // those in the motion.
            sx = c * zx + s * zy + w / 2.0;
            sy = -s * zx + c * zy + h / 2.0;
        },
        &expected);
    // The three pictures are saved on every run, before the check, so they can be looked at even
    // when the test passes.
    SavePng(source, "stab_reference_source");
    SavePng(out, "stab_reference_actual");
    SavePng(expected, "stab_reference_expected");
    EXPECT_LE(worst, 2);
}

}  // namespace
