// The media resource's block and attribute factories: the default effect chain from the registered
// effect-resource makers (fakes here), the blocks' lengths and time modes, and the text block of a
// subtitle file.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "src/model/effectmodel/EffectResourceMakers.h"
#include "src/decoders/ffmpeg/FFmpegResource.h"
#include "src/decoders/ffmpeg/FFmpegTextStream.h"
#include "src/decoders/ffmpeg/FFmpegVideoStream.h"
#include "src/model/effectmodel/TextAttribute.h"
#include "src/model/effectmodel/VideoAttribute.h"
#include "src/gl/frames/VideoBlockEffect.h"
#include "src/model/effectmodel/VideoEffectResource.h"
#include "MediaTestSupport.h"
#include "PipelineTestSupport.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockAttribute.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockDuration.h"
#include "src/host/plugins/BuiltinEffectMakers.h"

namespace {

// An effect without rendering: filter() ignores its frames and reports success, and Clone() yields
// null. The tests therefore read only an effect's resource, its name and its place in the groups.
class FakeEffect : public VideoBlockEffect {
public:
    using VideoBlockEffect::VideoBlockEffect;
    std::shared_ptr<Effect> Clone(Effect*) override { return nullptr; }
    bool filter(const std::shared_ptr<UniversalInfo>&, const std::shared_ptr<void>&,
                const std::vector<std::shared_ptr<VideoFrame>>&, const std::shared_ptr<VideoFrame>&) override {
        return true;
    }
};

// Carries the name it was registered under as its uuid, which is what lets Names() turn a list of
// effects back into maker names.
class FakeEffectResource : public VideoEffectResource {
public:
    explicit FakeEffectResource(std::string name) { uuid = std::move(name); }
    std::shared_ptr<Effect> CreateEffect(std::shared_ptr<BlockDuration>) override {
        // shared_from_this() needs the resource to be owned by a shared_ptr already, so these
        // objects are built with make_shared, as the makers below do.
        return std::make_shared<FakeEffect>(shared_from_this(), static_cast<Effect*>(nullptr));
    }
};

// Names to register, sixteen in all. The tests expect the first three in group 0, the next nine in
// group 1 and the last four in group 5, and they spell out those lists themselves, so the expected
// order does not come from this array.
const std::vector<std::string> kChain = {
    "VideoSettingsResource", "FFmpegImageRendererResource", "MemcAIResource", "ScalerResource",
    "StabilizationResource", "LensCorrectionResource", "CropperResource", "LUTResource",
    "MultiColorResource", "VignetterResource", "DenoiseAIResource", "SharpenResource",
    "MaskMainRes", "TransformerResource", "BlockBGPResource", "BlenderResource"};

// The arguments of one call to the subtitle maker. The shared pointer keeps the media resource
// alive until the record is cleared or the fixture goes.
struct SubtitleCall {
    std::shared_ptr<Resource> media;
    TimeKey length;
};

class MediaFactoriesTest : public ::testing::Test {
protected:
    // Runs before each test, so the whole set of fakes is registered again even after a test has
    // put a null or a different maker under one of these names.
    void SetUp() override {
        for (const std::string& name : kChain) {
            // The name is captured by value because the maker is called long after the loop
            // variable is gone.
            EffectResourceMakers::Register(name, [name] { return std::make_shared<FakeEffectResource>(name); });
        }
        EffectResourceMakers::RegisterSubtitle([this](std::shared_ptr<Resource> media, const TimeKey& length) {
            calls.push_back({media, length});
            auto effect = std::make_shared<FakeEffect>(std::make_shared<FakeEffectResource>("SubtitleEffect"),
                                                       static_cast<Effect*>(nullptr));
            // A recognisable name, so that the text block test can tell whether the factory keeps
            // it or clears it.
            effect->SetName("made by the maker");
            return effect;
        });
    }
    // The subtitle maker captures this fixture and writes to its calls, so it must be dropped
    // before the fixture is destroyed. The makers of the chain hold only their own strings and may
    // stay registered.
    void TearDown() override { EffectResourceMakers::RegisterSubtitle(nullptr); }

    // A failed load is recorded as a test failure but does not stop the test: the resource is
    // returned either way.
    static std::shared_ptr<FFmpegResource> Load(const std::string& name) {
        auto resource = std::make_shared<FFmpegResource>();
        EXPECT_TRUE(resource->Load(MediaFixture(name))) << name;
        return resource;
    }

    static std::vector<std::string> Names(const MediaAttribute::EffectList& effects) {
        std::vector<std::string> names;
        for (const auto& effect : effects) names.push_back(effect->GetResource()->GetUuid());
        return names;
    }

    std::vector<SubtitleCall> calls;
};

}  // namespace

TEST_F(MediaFactoriesTest, VideoAttributeHoldsTheDefaultChainInOrder) {
    struct Case {
        const char* file;
        std::vector<size_t> sizes;  // groups 0, 1, 3, 5
    };
    // The still has two effects fewer than the clip in group 0 (1 against 3) and one fewer in
    // group 1 (8 against 9); groups 3 and 5 have the same sizes for both.
    for (const Case& item : {Case{"one.png", {1, 8, 0, 4}}, Case{"clip2s.mp4", {3, 9, 0, 4}}}) {
        SCOPED_TRACE(item.file);
        auto resource = Load(item.file);
        auto attribute = resource->CreateVideoAttribute(BlockDuration::Create(TimeKey(5000.0), false, nullptr));
        ASSERT_NE(attribute, nullptr);
        MediaAttribute::EffectGroups groups = attribute->GetEffectGroups();
        // Four groups, yet the highest index used is 5: the index is a group number, not a
        // position.
        ASSERT_EQ(groups.size(), 4u);
        EXPECT_EQ(groups[0].size(), item.sizes[0]);
        EXPECT_EQ(groups[1].size(), item.sizes[1]);
        EXPECT_EQ(groups[3].size(), item.sizes[2]);
        EXPECT_EQ(groups[5].size(), item.sizes[3]);
        EXPECT_EQ(Names(groups[5]),
                  (std::vector<std::string>{"MaskMainRes", "TransformerResource", "BlockBGPResource", "BlenderResource"}));
    }
    auto clip = Load("clip2s.mp4");
    auto groups = clip->CreateVideoAttribute(BlockDuration::Create(TimeKey(2000.0), true, nullptr))->GetEffectGroups();
    EXPECT_EQ(Names(groups[0]),
              (std::vector<std::string>{"VideoSettingsResource", "FFmpegImageRendererResource", "MemcAIResource"}));
    EXPECT_EQ(Names(groups[1]),
              (std::vector<std::string>{"ScalerResource", "StabilizationResource", "LensCorrectionResource",
                                        "CropperResource", "LUTResource", "MultiColorResource", "VignetterResource",
                                        "DenoiseAIResource", "SharpenResource"}));
}

TEST_F(MediaFactoriesTest, AMissingMakerLeavesItsEffectOutWithAWarning) {
    // A null maker stands for an effect that is not available.
    EffectResourceMakers::Register("SharpenResource", nullptr);
    // Set up before the attribute is created, so that the warning is written while the log is
    // being watched.
    pipelinetest::LogLines log;
    auto clip = Load("clip2s.mp4");
    auto groups = clip->CreateVideoAttribute(BlockDuration::Create(TimeKey(2000.0), true, nullptr))->GetEffectGroups();
    // Nine effects less the missing one. Sharpen is the last of its group, so its neighbour
    // DenoiseAI moves to the end.
    EXPECT_EQ(groups[1].size(), 8u);
    EXPECT_EQ(Names(groups[1]).back(), "DenoiseAIResource");
    EXPECT_TRUE(log.Contains("SharpenResource"));
}

TEST_F(MediaFactoriesTest, BlocksTakeTheirLengthAndTimeMode) {
    auto clip = Load("clip2s.mp4");
    auto video = clip->CreateDefaultVideoBlock(nullptr);
    ASSERT_NE(video, nullptr);
    // The default block of a moving clip has curve speed and the file's own duration; the still
    // further down has no curve speed and takes the resource's default duration instead.
    EXPECT_TRUE(video->GetBlockDuration()->HasCurveSpeed());
    EXPECT_EQ(video->GetBlockDuration()->GetDefaultDuration(), clip->GetDuration());
    ASSERT_EQ(video->GetMediaAttributes().size(), 1u);
    EXPECT_NE(std::dynamic_pointer_cast<VideoAttribute>(video->GetMediaAttributes()[0]), nullptr);

    auto image = Load("one.png");
    auto still = image->CreateDefaultVideoBlock(nullptr);
    ASSERT_NE(still, nullptr);
    EXPECT_FALSE(still->GetBlockDuration()->HasCurveSpeed());
    EXPECT_EQ(still->GetBlockDuration()->GetDefaultDuration(), image->GetDefaultDuration());

    // The first form: the given length and mode, the video attribute only (no audio attribute exists).
    auto given = clip->CreateVideoBlock(TimeKey(3000.0), true, false);
    ASSERT_NE(given, nullptr);
    // The requested 3000 ms is kept as it is, not replaced by the clip's own length.
    EXPECT_EQ(given->GetBlockDuration()->GetDefaultDuration(), TimeKey(3000.0));
    EXPECT_EQ(given->GetMediaAttributes().size(), 1u);

    // No content of the kind: no block.
    auto sound = Load("audio_only.mp4");
    EXPECT_EQ(sound->CreateDefaultVideoBlock(nullptr), nullptr);
    EXPECT_EQ(clip->CreateDefaultTextBlock(nullptr), nullptr);
    EXPECT_EQ(sound->CreateAudioAttribute(BlockDuration::Create(TimeKey(1000.0), false, nullptr)), nullptr);
    // Unlike the video and text cases above, a missing attribute does not prevent the block: the
    // audio block is created with an empty attribute list.
    auto audio = sound->CreateDefaultAudioBlock(nullptr);
    ASSERT_NE(audio, nullptr);
    EXPECT_TRUE(audio->GetMediaAttributes().empty());
}

TEST_F(MediaFactoriesTest, SubtitleFileGetsATenSecondTextBlockWithAnUnnamedTitle) {
    auto subtitles = Load("subs.lrc");
    ASSERT_TRUE(subtitles->HasText());
    const TimeKey own = subtitles->GetDefaultDuration();
    // A length above zero makes sure that the first block takes the file's own length and not the
    // fallback tested later.
    ASSERT_GT(own, TimeKey(0.0));
    auto timed = subtitles->CreateDefaultTextBlock(nullptr);
    ASSERT_NE(timed, nullptr);
    EXPECT_EQ(timed->GetBlockDuration()->GetDefaultDuration(), own);
    // Creating the first block has already called the maker; clearing here lets the count of one
    // below refer to the second block alone.
    calls.clear();
    // A subtitle file without a length.
    subtitles->SetDuration(TimeKey(0.0));
    auto block = subtitles->CreateDefaultTextBlock(nullptr);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->GetBlockDuration()->GetDefaultDuration(), TimeKey(10000.0));
    ASSERT_EQ(block->GetMediaAttributes().size(), 1u);
    auto text = std::dynamic_pointer_cast<TextAttribute>(block->GetMediaAttributes()[0]);
    ASSERT_NE(text, nullptr);
    MediaAttribute::EffectGroups groups = text->GetEffectGroups();
    ASSERT_EQ(groups[1].size(), 1u);
    // The maker named this effect, so an empty name shows that the factory resets it afterwards.
    EXPECT_EQ(groups[1][0]->GetName(), "");
    EXPECT_EQ(Names(groups[5]), std::vector<std::string>{"BlenderResource"});
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].media, subtitles);
    // The maker receives the block's play duration, so the ten-second fallback has to be settled
    // before the maker is called.
    EXPECT_EQ(calls[0].length, block->GetBlockDuration()->GetPlayDuration());
}

TEST_F(MediaFactoriesTest, BuiltinMakersCoverTheEffectsCompiledIn) {
    // SetUp has already run, so this registration comes on top of the fakes; the next test's SetUp
    // registers the fakes again.
    RegisterBuiltinEffectMakers();
    for (const char* name : {"FFmpegImageRendererResource", "ScalerResource", "StabilizationResource",
                             "LensCorrectionResource", "CropperResource", "TransformerResource", "MultiColorResource"}) {
        EXPECT_TRUE(EffectResourceMakers::Has(name)) << name;
        EXPECT_NE(EffectResourceMakers::Make(name), nullptr) << name;
    }
}
