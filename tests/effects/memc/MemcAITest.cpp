/*
 * Checks the frame interpolation effect from its settings to its rendered output, with a fake
 * binding in place of the network library. The effects share one installed fake and one model
 * state for the whole process, so a loading done by one test is still there for the next. The
 * render tests therefore call filter once to start the loading if needed, wait for status 2, and
 * empty the fake's call log before they count. Settings, recorded run times and size steps belong
 * to each effect, and the tests make a fresh one for these.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "src/gl/frames/VideoFrame.h"
#include "EffectGLHarness.h"
#include "FakeNcnnInstance.h"
#include "LogLines.h"
#include "src/model/effectmodel/Attribute/AIEnable.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockDuration.h"
#include "src/model/effectmodel/Attribute/Segments.h"
#include "src/gl/frames/NCNN/GlobalINcnnInstance.h"
#include "src/effects/geometry/EffectRenderInfo.h"
#include "src/effects/memc/MemcAI.h"
#include "src/effects/memc/MemcAIResource.h"
#include "src/effects/memc/MemcModelInstance.h"
#include "src/foundation/utils/Serialization.h"

using namespace std::chrono_literals;

namespace {

// Only the two fields that the device list and the loading are tested on are set; the others keep
// their defaults.
VkDeviceInfo Device(const char* name, bool supported) {
    VkDeviceInfo device;
    device.name = name;
    device.supported = supported;
    return device;
}

// The process's binding for this program: installed before the shared model state is first made.
std::shared_ptr<FakeNcnnInstance> Binding() {
    // The initialiser runs once, at the first call, so later calls neither install a second fake
    // nor reset the counters of the first.
    static std::shared_ptr<FakeNcnnInstance> fake = [] {
        auto made = std::make_shared<FakeNcnnInstance>();
        // The second device is unsupported on purpose: it must be listed but hidden in the
        // settings, and skipped when the model loads.
        made->devices = {Device("lavapipe", true), Device("old card", false)};
        SetGlobalINcnnInstance(made);
        return made;
    }();
    return fake;
}

std::shared_ptr<MemcAI> MakeEffect() {
    // The fake has to be installed before the effect is made, because the expected device list is
    // the fake's.
    Binding();
    static auto resource = std::make_shared<MemcAIResource>();
    // The block lasts 1000, so a block time of 500 lies halfway between the two inputs and one of
    // 250 at a quarter.
    return std::dynamic_pointer_cast<MemcAI>(
        resource->CreateEffect(BlockDuration::Create(TimeKey(1000.0), false, nullptr)));
}

// Polls the shared model until it reports 2 (loaded), for 30 seconds at most. A loading that ends
// in another status uses up the whole time and then answers false.
bool WaitLoaded() {
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (MemcModelInstance::Instance()->GetStatus() != 2 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(1ms);
    return MemcModelInstance::Instance()->GetStatus() == 2;
}

}  // namespace

TEST(MemcAISettings, IdsAndDeviceList) {
    auto effect = MakeEffect();
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->GetResourceUuid(), "MemcAI");
    EXPECT_EQ(effect->GetAIEnableSetting()->GetId(), "MemcAIEnabled");
    EXPECT_EQ(effect->GetModelLoadingStatusSetting()->GetId(), "MemcAIModelLoadingStatus");
    EXPECT_FALSE(effect->GetModelLoadingStatusSetting()->IsVisible());
    EXPECT_FLOAT_EQ(effect->GetSSIMThresholdSetting()->GetValue(TimeKey(0.0)), 0.7f);
    EXPECT_TRUE(effect->GetFasterPreviewSetting()->GetValue(TimeKey(0.0)));
    EXPECT_TRUE(effect->IsEnabled());
    const Segments devices = effect->GetChooseGPUSetting()->GetValue(TimeKey(0.0));
    ASSERT_TRUE(devices.list);
    // Two devices and the processor. The unsupported device keeps its place with visibility off,
    // so its position still equals its device index, while the processor comes last with -1.
    ASSERT_EQ(devices.list->size(), 3u);
    EXPECT_EQ((*devices.list)[0].title, "lavapipe");
    EXPECT_EQ((*devices.list)[1].data, 1);
    EXPECT_FALSE((*devices.list)[1].visibility);
    EXPECT_EQ((*devices.list)[2].title, "CPU(Software Compute)");
    EXPECT_EQ((*devices.list)[2].data, -1);
    EXPECT_EQ(devices.ctype, 3);
    EXPECT_TRUE(effect->GetChooseGPUSetting()->IsVisible());

    // A local fake is enough here: BuildDeviceList works on the binding it is handed, so the
    // shared one stays as it is.
    FakeNcnnInstance none;
    none.checkDevice = false;
    bool visible = true;
    const Segments unsupported = MemcAI::BuildDeviceList(&none, visible);
    ASSERT_EQ(unsupported.list->size(), 1u);
    EXPECT_EQ(unsupported.list->front().title, "UnSupport");
    EXPECT_FALSE(visible);

    LogLines log;
    FakeNcnnInstance empty;
    MemcAI::BuildDeviceList(&empty, visible);
    EXPECT_EQ(log.Count(LOGLEVEL_INFO, "no Vulkan device: frame interpolation computes on the processor"), 1);
    EXPECT_FALSE(visible) << "the processor alone is no choice";
}

TEST(MemcAISettings, AdaptiveSizeFollowsTheAverage) {
    auto effect = MakeEffect();
    bool resize = false;
    int64_t average = 0;
    effect->ChooseSize(1920, 1080, true, 0, 1920, 1080, resize, average);
    // 1920 and 1080 have 120 as their greatest common divisor, which matches the 120 sizes of the
    // same aspect. Index 119 is the full size, chosen while no run time has been recorded.
    ASSERT_EQ(effect->GetSizeSteps().size(), 120u);
    EXPECT_EQ(effect->GetSizeIndex(), 119);
    // The size reacts unevenly to the average time: runs of 70 take the index from 119 down to 107
    // at once, runs of 40 take it down by one to 106, and runs of 10 bring it back up by one to
    // 107.
    for (int i = 0; i < 7; ++i) effect->RecordTotal(70);
    effect->ChooseSize(1920, 1080, true, 0, 1920, 1080, resize, average);
    EXPECT_EQ(average, 70);
    EXPECT_EQ(effect->GetSizeIndex(), 107);
    EXPECT_TRUE(resize);
    for (int i = 0; i < 7; ++i) effect->RecordTotal(40);
    effect->ChooseSize(1920, 1080, true, 0, 1920, 1080, resize, average);
    EXPECT_EQ(effect->GetSizeIndex(), 106);
    for (int i = 0; i < 7; ++i) effect->RecordTotal(10);
    effect->ChooseSize(1920, 1080, true, 0, 1920, 1080, resize, average);
    EXPECT_EQ(effect->GetSizeIndex(), 107);
    for (int i = 0; i < 7; ++i) effect->RecordTotal(30);
    effect->ChooseSize(1920, 1080, true, 0, 1920, 1080, resize, average);
    EXPECT_EQ(effect->GetHistoryLimit(), 50);
    // With the third argument false the recorded times no longer count: the index returns to 119
    // and the width to 1920.
    const PairF full = effect->ChooseSize(1920, 1080, false, 0, 1920, 1080, resize, average);
    EXPECT_FALSE(resize);
    EXPECT_EQ(effect->GetSizeIndex(), 119);
    EXPECT_DOUBLE_EQ(full.x.value, 1920.0);

    // One aspect step only: a reduction can go to the render size alone.
    auto odd = MakeEffect();
    // 1000 and 999 share no divisor but 1, so there is no smaller size of the same aspect to step
    // down to.
    for (int i = 0; i < 7; ++i) odd->RecordTotal(200);
    const PairF reduced = odd->ChooseSize(1000, 999, true, -1, 500, 400, resize, average);
    EXPECT_TRUE(resize);
    EXPECT_DOUBLE_EQ(reduced.x.value, 500.0);
}

// A block stored on a machine with other graphics devices: its stored choice of device means nothing
// here, so reading it back lists this machine's devices (and keeps its other settings).
TEST(MemcAISettings, UnserialisingOnAnotherMachineReplacesTheDeviceList) {
    auto stored = MakeEffect();
    Segments elsewhere;
    elsewhere.ctype = 3;
    // A selection other than the first, in a list whose titles differ from the fake's, so that a
    // list left over from the stored block would show.
    elsewhere.select = 1;
    elsewhere.list = std::make_shared<std::vector<SegmentItem>>(
        std::vector<SegmentItem>{{"", "GeForce RTX 9090", 0, true, true},
                                 {"", "Radeon 9700", 1, true, true},
                                 {"", "CPU(Software Compute)", -1, true, true}});
    stored->GetChooseGPUSetting()->SetValue(TimeKey(0.0), elsewhere);
    // Stored as hidden, so the visible control seen after reading back must come from this
    // machine's devices.
    stored->GetChooseGPUSetting()->SetVisible(false);
    stored->GetAIEnableSetting()->SetValue(TimeKey(0.0), AIEnable(true, 1));
    stored->GetSSIMThresholdSetting()->SetValue(TimeKey(0.0), 0.5f);
    // The JSON value takes its memory from the document's allocator, so the document has to live
    // as long as `json` is used.
    rapidjson::Document document;
    const rapidjson::Value json = stored->Serialize(document);
    // Without this the test could pass on a block that never carried the foreign list.
    ASSERT_NE(JsonToString(json).find("Radeon 9700"), std::string::npos)
        << "the stored list is the other one";

    auto restored = MakeEffect();
    ASSERT_TRUE(restored->Unserialize(json));
    const Segments devices = restored->GetChooseGPUSetting()->GetValue(TimeKey(0.0));
    ASSERT_TRUE(devices.list);
    ASSERT_EQ(devices.list->size(), 3u);
    EXPECT_EQ((*devices.list)[0].title, "lavapipe");
    EXPECT_EQ((*devices.list)[1].title, "old card");
    EXPECT_EQ((*devices.list)[2].title, "CPU(Software Compute)");
    bool visible = false;
    // The selection is compared with that of a list freshly built from the same binding, not with
    // a fixed number, so the stored 1 has no say in it.
    EXPECT_EQ(devices.select, MemcAI::BuildDeviceList(Binding().get(), visible).select);
    EXPECT_TRUE(restored->GetChooseGPUSetting()->IsVisible());
    EXPECT_TRUE(restored->IsEnabled());
    EXPECT_EQ(restored->GetAIEnableSetting()->GetValue(TimeKey(0.0)), AIEnable(true, 1));
    EXPECT_FLOAT_EQ(restored->GetSSIMThresholdSetting()->GetValue(TimeKey(0.0)), 0.5f);
}

class MemcAIRender : public EffectGLTest {
protected:
    void SetUp() override {
        // The base comes first: `device` and `pool`, used on the next line, are its members.
        EffectGLTest::SetUp();
        render = std::make_shared<EffectRenderInfo>(device, pool);
        render->renderSize = {64, 32};
    }
    std::shared_ptr<EffectRenderInfo> render;
};

TEST_F(MemcAIRender, FailuresLoadingAndInterpolation) {
    LogLines log;
    auto fake = Binding();
    auto effect = MakeEffect();
    // `c` has the same height as the others and differs in width alone, which must be enough for a
    // refusal.
    auto a = Upload(RgbaPicture(64, 32)), b = Upload(RgbaPicture(64, 32)), c = Upload(RgbaPicture(32, 32));
    // Deliberately smaller than the inputs: the 64 x 32 found at the end shows that the effect
    // resizes its output.
    auto output = EmptyFrame(4, 4);
    render->BlockTime() = TimeKey(500.0);

    EXPECT_FALSE(effect->filter(render, nullptr, {a}, output));
    EXPECT_FALSE(effect->filter(render, nullptr, {a, b, a}, output));
    EXPECT_EQ(log.Count(LOGLEVEL_WARN, "[MemcAI]input.size() != 2 failed"), 2);
    EXPECT_FALSE(effect->filter(render, nullptr, {a, c}, output));
    EXPECT_EQ(log.Count(LOGLEVEL_WARN, "width0 != width1 || height0 != height1"), 1);

    // The fake is shared by the whole process, so the count is compared with its value just before
    // the call.
    const int clears = fake->cacheClears;
    EXPECT_FALSE(effect->filter(render, nullptr, {a, b}, output));
    EXPECT_EQ(fake->cacheClears, clears + 1) << "off: the library's cache is cleared";

    effect->GetAIEnableSetting()->SetValue(TimeKey(0.0), AIEnable(true, 1));
    // Keeps the processing at the input size, so that 64 x 32 can be expected below whatever the
    // run times are.
    effect->GetFasterPreviewSetting()->SetValue(TimeKey(0.0), false);
    // This needs a model that has not been loaded yet, and the empty call log below needs a fake
    // that has not interpolated: no other test that renders may run before this one in the same
    // process.
    EXPECT_FALSE(effect->filter(render, nullptr, {a, b}, output)) << "the first call starts the loading";
    ASSERT_TRUE(WaitLoaded());
    const auto loads = fake->LoadCalls();
    ASSERT_EQ(loads.size(), 2u) << "the processor and the first device; the old one skipped";
    EXPECT_EQ(fake->libraryLoads, 1);

    // 0.5 of 1000 is a position of 0.0005 and 999.5 one of 0.9995: so close to an input that the
    // effect declines and the library is not called.
    render->BlockTime() = TimeKey(0.5);
    EXPECT_FALSE(effect->filter(render, nullptr, {a, b}, output)) << "at the first input";
    render->BlockTime() = TimeKey(999.5);
    EXPECT_FALSE(effect->filter(render, nullptr, {a, b}, output)) << "at the second input";
    EXPECT_TRUE(fake->processCalls.empty());

    render->BlockTime() = TimeKey(500.0);
    ASSERT_TRUE(effect->filter(render, nullptr, {a, b}, output));
    ASSERT_EQ(fake->processCalls.size(), 1u);
    EXPECT_EQ(fake->processCalls[0].width, 64);
    EXPECT_EQ(fake->processCalls[0].height, 32);
    EXPECT_NEAR(fake->processCalls[0].t, 0.5f, 1e-6);
    EXPECT_EQ(fake->processCalls[0].device, 0) << "the library's default device is selected";
    EXPECT_EQ(effect->GetModelLoadingStatusSetting()->GetValue(TimeKey(0.0)), 2);
    int w = 0, h = 0;
    output->GetTexture()->GetSize(w, h);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 32);
}

TEST_F(MemcAIRender, PaddingToMultiplesOf32AndSelectOutOfRange) {
    auto fake = Binding();
    auto effect = MakeEffect();
    effect->GetAIEnableSetting()->SetValue(TimeKey(0.0), AIEnable(true, 1));
    effect->GetFasterPreviewSetting()->SetValue(TimeKey(0.0), false);
    auto a = Upload(RgbaPicture(72, 40)), b = Upload(RgbaPicture(72, 40));
    auto output = EmptyFrame(4, 4);
    render->BlockTime() = TimeKey(250.0);
    // The answer is ignored because it depends on whether an earlier test has already loaded the
    // model.
    effect->filter(render, nullptr, {a, b}, output);
    ASSERT_TRUE(WaitLoaded());
    fake->processCalls.clear();
    ASSERT_TRUE(effect->filter(render, nullptr, {a, b}, output));
    ASSERT_EQ(fake->processCalls.size(), 1u);
    // Each side goes up to the next multiple of 32: 72 becomes 96 and 40 becomes 64.
    EXPECT_EQ(fake->processCalls[0].width, 96);
    EXPECT_EQ(fake->processCalls[0].height, 64);
    EXPECT_NEAR(fake->processCalls[0].t, 0.25f, 1e-6);

    Segments choice = effect->GetChooseGPUSetting()->GetValue(TimeKey(0.0));
    // The list has three entries, so 17 points at none of them and the library's default device
    // must be used instead.
    choice.select = 17;
    effect->GetChooseGPUSetting()->SetValue(TimeKey(0.0), choice);
    fake->processCalls.clear();
    ASSERT_TRUE(effect->filter(render, nullptr, {a, b}, output));
    EXPECT_EQ(fake->processCalls.at(0).device, fake->QueryDevice());
    choice.select = 2;  // the processor
    effect->GetChooseGPUSetting()->SetValue(TimeKey(0.0), choice);
    fake->processCalls.clear();
    ASSERT_TRUE(effect->filter(render, nullptr, {a, b}, output));
    EXPECT_EQ(fake->processCalls.at(0).device, -1);
}

TEST_F(MemcAIRender, AnExportRenderIsNeverReducedForSpeed) {
    // "FasterPreview" is on (its default) and the recorded runs were slow, so a preview shrinks the
    // processing size; a render whose result is kept must not.
    auto fake = Binding();
    auto effect = MakeEffect();
    effect->GetAIEnableSetting()->SetValue(TimeKey(0.0), AIEnable(true, 1));
    ASSERT_TRUE(effect->GetFasterPreviewSetting()->GetValue(TimeKey(0.0)));
    auto a = Upload(RgbaPicture(64, 32)), b = Upload(RgbaPicture(64, 32));
    auto output = EmptyFrame(4, 4);
    // Half the input size, which leaves a preview something smaller to go down to.
    render->renderSize = {32, 16};
    render->BlockTime() = TimeKey(500.0);
    effect->filter(render, nullptr, {a, b}, output);
    ASSERT_TRUE(WaitLoaded());
    for (int quality : {0, 1}) {
        // Recorded anew in each round, so that both qualities are judged on the same slow runs and
        // differ in nothing but the quality.
        for (int i = 0; i < 7; ++i) effect->RecordTotal(100);
        fake->processCalls.clear();
        render->quality = quality;
        ASSERT_TRUE(effect->filter(render, nullptr, {a, b}, output)) << quality;
        ASSERT_EQ(fake->processCalls.size(), 1u);
        // The output has the processing size (the library's call may be padded to multiples of 32).
        int w = 0, h = 0;
        output->GetTexture()->GetSize(w, h);
        // One comparison covers both rounds: at quality 0 the output must differ from 64 x 32, at
        // quality 1 it must be exactly that.
        EXPECT_EQ(w == 64 && h == 32, quality != 0) << "quality " << quality << ": " << w << "x" << h;
    }
}
