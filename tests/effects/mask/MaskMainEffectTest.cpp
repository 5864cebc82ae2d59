/*
 * Drives a mask effect through its whole life on a real GL context: layers go in as child
 * resources and child effects, filter() draws them, and the frame is read back as pixels. The
 * layers' shaders write numbers into the colour channels, so one pixel tells which layers ran, in
 * what order and how often. The fixture keeps the shader files in a folder of its own, and a
 * layer's file must be on disk before the mask draws it. The other tests draw nothing and follow
 * the state beside the layers: the selected index, the mask value, and what erasing, resetting,
 * cloning and reading JSON do to them.
 */
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <unistd.h>

#include "src/gl/frames/VideoFrame.h"
#include "src/platform/egl/GLApi.h"
#include "src/foundation/log/CLog.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockDuration.h"
#include "src/model/effectmodel/Attribute/EffectSetting.h"
#include "src/gl/opengl/ImagePixelFormat.h"
#include "src/gl/opengl/Texture2D.h"
#include "src/effects/geometry/EffectRenderInfo.h"
#include "src/effects/mask/MaskChildEffect.h"
#include "src/effects/mask/MaskChildRes.h"
#include "src/effects/mask/MaskMainEffect.h"
#include "src/effects/mask/MaskMainRes.h"
#include "tests/effects/EffectGLHarness.h"
#include "tests/effects/LogLines.h"

namespace fs = std::filesystem;

namespace {

// How a test layer's last two settings are set.
enum class Layout { kNone, kShown, kHidden, kSwitchedOff, kSingleHidden };

// A layer whose settings are fixed by its Layout, so that a test can pick each combination the
// mask looks at when it decides whether to draw a layer.
class TestLayer : public MaskChildEffect {
public:
    TestLayer(std::shared_ptr<Resource> resource, Effect* parent, Layout layout)
        : MaskChildEffect(std::move(resource), parent), layout(layout) {
        // Long enough to outlast the 4000 ms block of the fixture.
        const TimeKey duration(10000.0);
        if (layout == Layout::kNone) return;
        // The order matters: the hide flag goes in first and the enable flag last. True here means
        // hidden, while true in the second one means switched on.
        AddSetting(std::make_shared<EffectSetting<bool>>(1, duration,
                                                         layout == Layout::kHidden || layout == Layout::kSingleHidden));
        // Leaves the hide flag as the only setting, which is the case where the mask has no pair
        // of flags to read.
        if (layout == Layout::kSingleHidden) return;
        auto enable = std::make_shared<EffectSetting<bool>>(1, duration, layout != Layout::kSwitchedOff);
        enable->SetEffectEnableSetting(true);
        AddSetting(enable);
    }
    // Passing the layout on makes the constructor build the same settings in the copy before
    // CopyFrom runs. shared_from_this() needs this layer to be owned by a shared pointer.
    std::shared_ptr<Effect> Clone(Effect* parent) override {
        auto copy = std::make_shared<TestLayer>(GetResource(), parent, layout);
        copy->CopyFrom(shared_from_this());
        return copy;
    }
    Layout layout;
};

class TestLayerRes : public MaskChildRes {
public:
    // The name serves as the uuid too, so two layers in one mask need different names.
    TestLayerRes(const std::string& name, const std::string& path) : MaskChildRes(name) {
        SetType(kResourceEffect);
        SetUuid(name);
        SetTitle(name);
        SetPath(path);
    }
    // Gives a bare layer without parent or settings and ignores the duration; AddLayer builds its
    // layers directly because it needs both a parent and a layout.
    std::shared_ptr<Effect> CreateEffect(std::shared_ptr<BlockDuration>) override {
        return std::make_shared<TestLayer>(shared_from_this(), nullptr, Layout::kNone);
    }
};

// Each layer marks its pass: red is the first drawn layer's mark, green grows by 0.25 per pass
// (read from the previous pass), blue is the last drawn layer's mark.
std::string MarkingBody(float mark) {
    // With marks 0.3, 0.2 and 0.1 drawn in that order the pixel goes (0.3, 0.25, 0.3), (0.3, 0.5,
    // 0.2), (0.3, 0.75, 0.1). Green reaches 1.0 at the fourth pass, so a fifth could not be told
    // from it in an 8-bit picture.
    return "\nuniform int IsFirstTime;\nvoid mainImage( out vec4 fragColor, in vec2 fragCoord )\n{\n"
           "    vec4 prev = texture01(iTexCoord);\n"
           "    if (IsFirstTime == 1) fragColor = vec4(" + std::to_string(mark) + ", 0.25, " + std::to_string(mark) +
           ", 1.0);\n"
           "    else fragColor = vec4(prev.r, prev.g + 0.25, " + std::to_string(mark) + ", 1.0);\n}\n";
}

class MaskMainEffectTest : public EffectGLTest {
protected:
    void SetUp() override {
        EffectGLTest::SetUp();
        // Test name and process id together keep tests that run at the same time out of each
        // other's files.
        folder = fs::temp_directory_path() /
                 ("pm_mask_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        // The layers' shaders are looked up in this subfolder, not beside the path their resource
        // carries.
        fs::create_directories(folder / "multiple_shader");
        resource = std::make_shared<MaskMainRes>();
        duration = std::make_shared<BlockDuration>(TimeKey(4000.0), false, nullptr);
        mask = std::dynamic_pointer_cast<MaskMainEffect>(resource->CreateEffect(duration));
        // A fatal failure in SetUp makes the test framework skip the test body, so the tests use
        // the mask without checking it again.
        ASSERT_TRUE(mask);
    }
    void TearDown() override {
        // The mask is released before the base class takes its part down, not later with the other
        // members.
        mask.reset();
        fs::remove_all(folder);
        EffectGLTest::TearDown();
    }
    // A layer whose shader file (under "multiple_shader") is the given body.
    std::shared_ptr<TestLayer> AddLayer(const std::string& name, const std::string& body, Layout layout) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before anything can read it.
        std::ofstream(folder / "multiple_shader" / (name + ".layer"), std::ios::binary) << body;
        // This path leaves out the subfolder on purpose: "folder/a.layer" here stands for the file
        // "folder/multiple_shader/a.layer", as BuildShaderPath maps it.
        auto res = std::make_shared<TestLayerRes>(name + "_" + Suffix(), (folder / (name + ".layer")).string());
        mask->AddChildResource(res);
        auto layer = std::make_shared<TestLayer>(res, mask.get(), layout);
        // Index -1 appends, so layers lie in the order of the AddLayer calls. A fatal assertion
        // would not compile here, since the function returns a value.
        EXPECT_TRUE(mask->InsertChildEffect(layer, -1));
        return layer;
    }
    static std::string Suffix() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }
    RgbaPicture Render(bool* drawn) {
        RgbaPicture picture(16, 8);
        auto input = Upload(picture);
        // The output starts at 1 x 1, so a 16 x 8 result shows that filter() sized it after the
        // input.
        auto output = EmptyFrame(1, 1);
        *drawn = mask->filter(info, nullptr, {input}, output);
        return ReadBack(output);
    }
    uint64_t MaskValue() { return mask->GetSetting<uint64_t>(0)->GetValue(TimeKey(0.0)); }

    fs::path folder;
    std::shared_ptr<MaskMainRes> resource;
    std::shared_ptr<BlockDuration> duration;
    std::shared_ptr<MaskMainEffect> mask;
};

}  // namespace

TEST_F(MaskMainEffectTest, FreshEffectHasOneHiddenMaskSettingAndDrawsNothing) {
    // The flag given to the block duration decides both the time mode of the setting and whether
    // the effect uses file time.
    for (bool curve : {false, true}) {
        auto blockDuration = std::make_shared<BlockDuration>(TimeKey(4000.0), curve, nullptr);
        auto effect = std::dynamic_pointer_cast<MaskMainEffect>(resource->CreateEffect(blockDuration));
        ASSERT_TRUE(effect);
        const auto settings = effect->GetSettings();
        ASSERT_EQ(settings.size(), 1u);
        EXPECT_EQ(settings[0]->GetId(), MaskMainEffect::kMaskSettingId);
        EXPECT_EQ(settings[0]->GetName(), "Mask");
        EXPECT_EQ(settings[0]->GetDescribe(), "Mask");
        EXPECT_TRUE(settings[0]->GetUniformName().empty());
        EXPECT_FALSE(settings[0]->IsVisible());
        EXPECT_EQ(settings[0]->GetTimeMode(), curve ? 0 : 1);
        EXPECT_EQ(effect->UsesFileTime(), curve);
        EXPECT_EQ(effect->GetSetting<uint64_t>(0)->GetValue(TimeKey(0.0)), 1u);
        EXPECT_EQ(effect->GetSelectedIndex(), -1);
        EXPECT_EQ(effect->IsContainer(), 1);
        EXPECT_EQ(effect->GetCtrlName(), "MaskControl");
        EXPECT_TRUE(effect->GetChildResources().empty());
    }
    // The fixture's mask has no layers at this point, which is why filter() answers false.
    bool drawn = true;
    Render(&drawn);
    EXPECT_FALSE(drawn);
    EXPECT_EQ(resource->GetUuid(), "Mask");
    rapidjson::Document document;
    EXPECT_TRUE(resource->Serialize(document).IsNull());
}

// Layer "b" has no settings and still takes its turn, so the green channel must count three
// passes.
TEST_F(MaskMainEffectTest, LayersDrawLastFirstEachOverThePreviousPass) {
    AddLayer("a", MarkingBody(0.1f), Layout::kShown);
    AddLayer("b", MarkingBody(0.2f), Layout::kNone);
    AddLayer("c", MarkingBody(0.3f), Layout::kShown);
    bool drawn = false;
    RgbaPicture out = Render(&drawn);
    ASSERT_TRUE(drawn);
    ASSERT_EQ(out.width, 16);
    ASSERT_EQ(out.height, 8);
    SavePng(out, "mask_three_passes");
    const uint8_t* px = out.At(5, 3);
    EXPECT_NEAR(px[0], 0.3 * 255, 2);   // c drawn first
    EXPECT_NEAR(px[1], 0.75 * 255, 2);  // three passes, each reading the one before
    EXPECT_NEAR(px[2], 0.1 * 255, 2);   // a drawn last
}

// Going from the last layer to the first, "single" draws (0.2, 0.25, 0.2), "off" and "hidden" are
// passed over, and "shown" ends with (0.2, 0.5, 0.1). The lone hide flag of "single" is true and
// yet does not hide it.
TEST_F(MaskMainEffectTest, HiddenAndSwitchedOffLayersAreSkipped) {
    AddLayer("shown", MarkingBody(0.1f), Layout::kShown);
    AddLayer("hidden", MarkingBody(0.5f), Layout::kHidden);
    AddLayer("off", MarkingBody(0.6f), Layout::kSwitchedOff);
    AddLayer("single", MarkingBody(0.2f), Layout::kSingleHidden);
    bool drawn = false;
    RgbaPicture out = Render(&drawn);
    ASSERT_TRUE(drawn);
    const uint8_t* px = out.At(0, 0);
    EXPECT_NEAR(px[0], 0.2 * 255, 2);   // the one-setting layer is drawn first
    EXPECT_NEAR(px[1], 0.5 * 255, 2);   // two passes only
    EXPECT_NEAR(px[2], 0.1 * 255, 2);
}

TEST_F(MaskMainEffectTest, OutputFormatFollowsTheHdrDefault) {
    EXPECT_EQ(MaskMainEffect::OutputFormat(true), ImagePixelFormat::RGBA16F);
    EXPECT_EQ(MaskMainEffect::OutputFormat(false), ImagePixelFormat::RGBA);
    // One layer is needed, because a mask that draws nothing answers false.
    AddLayer("a", MarkingBody(0.1f), Layout::kNone);
    RgbaPicture picture(4, 4);
    auto input = Upload(picture);
    auto output = EmptyFrame(1, 1);
    ASSERT_TRUE(mask->filter(info, nullptr, {input}, output));
    EXPECT_EQ(output->GetTexture()->GetFormat(), MaskMainEffect::OutputFormat(DefaultTextureIsHalfFloat()));
}

TEST_F(MaskMainEffectTest, ErasingMovesTheSelection) {
    struct Case {
        int selected;
        int erased;
        int expectedIndex;
        const char* expectedChild;
    };
    // Read as selected, erased, new index, new child. Erasing below the selection shifts the index
    // down and keeps "b"; erasing the selected layer keeps the index, so "c" moves into it;
    // erasing above changes nothing; erasing a selected last layer steps back to the one before.
    const Case cases[] = {{1, 0, 0, "b"}, {1, 1, 1, "c"}, {1, 2, 1, "b"}, {2, 2, 1, "b"}};
    for (const Case& c : cases) {
        // Empties the mask for the next case but leaves the old index standing, so the selection
        // has to be set again below.
        mask->Reset(nullptr);
        // Braced initialisers run from left to right, which fixes the layer order as a, b, c. The
        // empty bodies do no harm, as nothing is drawn here.
        std::shared_ptr<TestLayer> layers[3] = {AddLayer("a", "", Layout::kNone), AddLayer("b", "", Layout::kNone),
                                                AddLayer("c", "", Layout::kNone)};
        const char* names[3] = {"a", "b", "c"};
        mask->SelectMask(c.selected);
        ASSERT_TRUE(mask->EraseChildEffect(layers[c.erased]));
        EXPECT_EQ(mask->GetSelectedIndex(), c.expectedIndex) << c.selected << " " << c.erased;
        auto selected = mask->GetSelectedMask();
        ASSERT_TRUE(selected);
        for (int i = 0; i < 3; ++i) {
            if (selected == layers[i]) {
                EXPECT_STREQ(names[i], c.expectedChild);
            }
        }
    }
}

TEST_F(MaskMainEffectTest, ErasingTheLastLayerResetsTheMaskAndStrangersAreRefused) {
    auto only = AddLayer("a", "", Layout::kNone);
    mask->SelectMask(0);
    // A value other than the default of 1, so that the later return to 1 can be seen.
    mask->GetSetting<uint64_t>(0)->SetValue(TimeKey(0.0), uint64_t{7});
    // Shares the resource of the inserted layer but was never inserted itself, so the refusal has
    // to rest on the layer and not on its resource.
    auto stranger = std::make_shared<TestLayer>(only->GetResource(), nullptr, Layout::kNone);
    EXPECT_FALSE(mask->EraseChildEffect(stranger));
    EXPECT_EQ(mask->GetSelectedIndex(), 0);
    EXPECT_EQ(MaskValue(), 7u);
    EXPECT_TRUE(mask->EraseChildEffect(only));
    EXPECT_EQ(mask->GetSelectedIndex(), -1);
    EXPECT_EQ(MaskValue(), 1u);
    // Once erased, the layer is a stranger too.
    EXPECT_FALSE(mask->EraseChildEffect(only));
    // With no layers there is nothing to clamp to, and the index stays at -1.
    mask->SelectMask(3);
    EXPECT_EQ(mask->GetSelectedIndex(), -1);
}

TEST_F(MaskMainEffectTest, ResetKeepsTheSelectionAndCloneCarriesIt) {
    AddLayer("a", "", Layout::kNone);
    AddLayer("b", "", Layout::kNone);
    // Past the end the index is clamped to the last layer: 5 becomes 1 with two layers.
    mask->SelectMask(5);
    EXPECT_EQ(mask->GetSelectedIndex(), 1);

    auto clone = std::dynamic_pointer_cast<MaskMainEffect>(mask->Clone(nullptr));
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->GetResource(), mask->GetResource());
    EXPECT_EQ(clone->UsesFileTime(), mask->UsesFileTime());
    EXPECT_EQ(clone->GetSelectedIndex(), 1);
    EXPECT_DOUBLE_EQ(clone->GetSettingAt(0)->GetDuration().value, mask->GetSettingAt(0)->GetDuration().value);

    // Reset must put this back to 1, while the index stays at 1 although no layer is left; the
    // selected mask is therefore null.
    mask->GetSetting<uint64_t>(0)->SetValue(TimeKey(0.0), uint64_t{3});
    mask->Reset(nullptr);
    EXPECT_TRUE(mask->GetChildEffects().empty());
    EXPECT_EQ(mask->GetSelectedIndex(), 1);
    EXPECT_EQ(mask->GetSelectedMask(), nullptr);
    EXPECT_EQ(MaskValue(), 1u);

    // A JSON read without layers leaves the selection as it was.
    rapidjson::Document document;
    rapidjson::Value json = mask->Serialize(document);
    EXPECT_TRUE(mask->Unserialize(json));
    EXPECT_EQ(mask->GetSelectedIndex(), 1);

    // A mask that no shared pointer owns cannot be cloned.
    MaskMainEffect loose(resource, nullptr, TimeKey(1000.0), false);
    EXPECT_THROW(loose.Clone(nullptr), std::bad_weak_ptr);
}

// The broken shader fails in both renders but warns in the first one only, so a preview that
// redraws all the time does not fill the log.
TEST_F(MaskMainEffectTest, FailingLayerProgramAnswersFalseAndIsLoggedOnce) {
    LogLines log;
    AddLayer("broken", "this is not a shader", Layout::kNone);
    bool drawn = true;
    Render(&drawn);
    EXPECT_FALSE(drawn);
    Render(&drawn);
    EXPECT_FALSE(drawn);
    EXPECT_EQ(log.Count(LOGLEVEL_WARN, "cannot be built"), 1);
    // A changed shader file is tried again.
    std::ofstream(folder / "multiple_shader" / "broken.layer", std::ios::binary) << MarkingBody(0.4f) << "\n// fixed\n";
    Render(&drawn);
    EXPECT_TRUE(drawn);
}

// Needs no GL context: the path is worked out from the text alone and the files named here need
// not exist.
TEST(MaskChildEffectTest, ShaderPathAndKinds) {
    EXPECT_EQ(MaskChildEffect::BuildShaderPath("/data/masks/round.mask"), "/data/masks/multiple_shader/round.mask");
    auto res = std::make_shared<TestLayerRes>("k", "/x/k.layer");
    TestLayer layer(res, nullptr, Layout::kNone);
    // Kinds 0, 1 and 3 each have a shape of their own; the other values tried, the out-of-range 9
    // among them, count as a quad.
    const struct {
        int kind;
        bool one, twin, cycle, quad;
    } cases[] = {{0, true, false, false, false}, {1, false, true, false, false}, {2, false, false, false, true},
                 {3, false, false, true, false}, {4, false, false, false, true}, {9, false, false, false, true}};
    for (const auto& c : cases) {
        layer.kind = c.kind;
        EXPECT_EQ(layer.IsOneLine(), c.one);
        EXPECT_EQ(layer.IsDoubleLine(), c.twin);
        EXPECT_EQ(layer.IsCycle(), c.cycle);
        EXPECT_EQ(layer.IsQuad(), c.quad);
    }
    // Outside a mask effect a layer always takes part.
    TestLayer off(res, nullptr, Layout::kSwitchedOff);
    EXPECT_TRUE(off.IsActiveAt(TimeKey(0.0)));
}
