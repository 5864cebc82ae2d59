#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "src/model/effectmodel/MediaAttribute.h"
#include "src/gl/frames/VideoFrame.h"
#include "EffectGLHarness.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockAttribute.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockDuration.h"
#include "src/model/effectmodel/Attribute/EffectDynamicSetting.h"
#include "src/effects/geometry/EffectRenderInfo.h"
#include "src/effects/lut/LUTInfo.h"
#include "src/effects/lut/LUTResource.h"
#include "src/effects/lut/VideoLUT.h"
#include "src/foundation/utils/HostServices.h"
#include "src/foundation/utils/PluginHostInterface.h"
#include "src/foundation/utils/Serialization.h"
#include "src/foundation/utils/SerializationException.h"

namespace fs = std::filesystem;

namespace {

// Net uses per resource, as reported by CountingHost. The keys are plain pointers that keep
// nothing alive, and an address can be reused, so a test clears the map before it starts. A
// missing entry means never reported, which differs from an entry of 0.
std::map<Resource*, int> gUses;

// Handles use counting and rejects every other request with -1, so a lookup of a stored resource
// through this host finds nothing.
int32_t CountingHost(const char* name, void* param, void*) {
    if (std::strcmp(name, "ResourceCountModify") != 0 || param == nullptr) return -1;
    auto* record = static_cast<ResourceCountModifyRecord*>(param);
    // operator[] starts a new entry at 0, so the first report needs no special case.
    gUses[record->resource] += record->taken ? 1 : -1;
    return 0;
}

std::shared_ptr<LUTResource> Lut(int type, const std::string& uuid, const std::string& path = "") {
    return std::make_shared<LUTResource>(type, uuid, "title " + uuid, path, "");
}

// Creates an effect from one shared resource of the effect type, whose uuid argument has no
// influence. The cast gives null if the resource creates something else, so callers that care
// assert on the result.
std::shared_ptr<VideoLUT> ChainEffect(std::shared_ptr<BlockDuration> duration = nullptr) {
    static auto resource = Lut(kResourceEffect, "ignored");
    return std::dynamic_pointer_cast<VideoLUT>(resource->CreateEffect(std::move(duration)));
}

std::string WriteCube(const std::string& name, bool invert) {
    const fs::path folder = fs::temp_directory_path() / ("pm_videolut_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path path = folder / name;
    std::ofstream file(path);
    file << "LUT_3D_SIZE 2\n";
    for (int k = 0; k < 8; ++k) {
        // The bits of k are the grid indices, red lowest, which gives the red-fastest order of a
        // .cube file. k = 6 is red 0, green 1, blue 1, and the inverted table writes "1 0 0"
        // there.
        const int r = k & 1, g = (k >> 1) & 1, b = k >> 2;
        if (invert)
            file << 1 - r << " " << 1 - g << " " << 1 - b << "\n";
        else
            file << r << " " << g << " " << b << "\n";
    }
    return path.string();
}

}  // namespace

// A resource of the effect type replaces the given uuid and title with its own fixed name, while a
// block LUT keeps what it was given.
TEST(LUTResource, TypesAndTexts) {
    auto effect = Lut(kResourceEffect, "given", "");
    EXPECT_EQ(effect->GetUuid(), "VideoLUT");
    EXPECT_EQ(effect->GetTitle(), "VideoLUT");
    auto block = Lut(kResourceBlockLut, "b-1");
    EXPECT_EQ(block->GetUuid(), "b-1");
    EXPECT_EQ(block->GetTitle(), "title b-1");
    EXPECT_FALSE(Lut(kResourceBlockLut, "")->GetUuid().empty()) << "an empty uuid gets a new one";
}

// Chain and track effects share a class but differ in three ways checked here: which LUT type they
// accept, the LUT they start with and the range of their opacity.
TEST(VideoLUTSettings, ChainAndTrackEffects) {
    auto chain = ChainEffect();
    ASSERT_TRUE(chain);
    ASSERT_TRUE(chain->GetLUTSetting());
    EXPECT_TRUE(chain->GetLUTSetting()->GetValue(TimeKey(0.0)) == LUTInfo());
    EXPECT_FALSE(chain->GetLUTSetting()->IsVisible());
    EXPECT_TRUE(chain->GetEnabledSetting()->GetValue(TimeKey(0.0)));
    EXPECT_DOUBLE_EQ(chain->GetOpacitySetting()->GetValue(TimeKey(0.0)).value, 100.0);
    // The chain effect's default of 100 is therefore full strength. A track effect accepts up to
    // 200.
    EXPECT_FALSE(chain->GetOpacitySetting()->IsInRange(ValueKey(150.0)));
    EXPECT_FALSE(chain->IsTrackLUT());

    auto trackResource = Lut(kResourceTrackLut, "track-1");
    auto track = std::dynamic_pointer_cast<VideoLUT>(trackResource->CreateEffect(nullptr));
    ASSERT_TRUE(track);
    EXPECT_TRUE(track->IsTrackLUT());
    // A track effect takes its LUT from the resource that created it, without a call to SetLUT.
    EXPECT_EQ(track->GetLUTSetting()->GetValue(TimeKey(0.0)).GetUuid(), "track-1");
    EXPECT_TRUE(track->GetOpacitySetting()->IsInRange(ValueKey(200.0)));
    EXPECT_FALSE(track->SetLUT(TimeKey(0.0), Lut(kResourceBlockLut, "b")));

    auto block = Lut(kResourceBlockLut, "block-1");
    EXPECT_TRUE(chain->SetLUT(TimeKey(0.0), block));
    EXPECT_EQ(chain->GetLUTSetting()->GetValue(TimeKey(0.0)).GetUuid(), "block-1");
    // A LUT of the wrong type is refused and the previous value stays, as the next check confirms.
    EXPECT_FALSE(chain->SetLUT(TimeKey(0.0), trackResource));
    EXPECT_EQ(chain->GetLUTSetting()->GetValue(TimeKey(0.0)).GetUuid(), "block-1");
    // Null is a valid argument and clears the LUT, which is not the same as a refusal.
    EXPECT_TRUE(chain->SetLUT(TimeKey(0.0), nullptr));
    EXPECT_TRUE(chain->GetLUTSetting()->GetValue(TimeKey(0.0)) == LUTInfo());

    // The opacity's time mode follows from the duration passed at creation: 1 with none, 0 with
    // the one created below.
    EXPECT_EQ(chain->GetOpacitySetting()->GetTimeMode(), 1);
    auto curved = ChainEffect(BlockDuration::Create(TimeKey(3000.0), true, nullptr));
    EXPECT_EQ(curved->GetOpacitySetting()->GetTimeMode(), 0);

    // The LUT was cleared above, so it is set again to give the clone something to copy.
    chain->SetLUT(TimeKey(0.0), block);
    auto clone = std::dynamic_pointer_cast<VideoLUT>(chain->Clone(nullptr));
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->GetLUTSetting()->GetValue(TimeKey(0.0)).GetUuid(), "block-1");
    // The setting's value is carried over but loaded tables are not; the clone starts with an
    // empty cache.
    EXPECT_EQ(clone->CachedTableCount(), 0u);
}

// Checks three sides of the value type: equality, the counting of uses as values are copied and
// dropped, and the JSON form in both directions.
TEST(LUTInfoValue, EqualityJsonAndUseCount) {
    PluginHostInterface host;
    host.InvokeService = CountingHost;
    SetHostCallbacks(&host);
    gUses.clear();
    // Two separate objects with the same type and uuid, plus one that differs in type only. They
    // show that equality rests on type and uuid and not on the pointer.
    auto a = Lut(kResourceBlockLut, "same");
    auto b = Lut(kResourceBlockLut, "same");
    auto t = Lut(kResourceTrackLut, "same");
    EXPECT_TRUE(LUTInfo(a) == LUTInfo(b));
    EXPECT_FALSE(LUTInfo(a) == LUTInfo(t));
    EXPECT_FALSE(LUTInfo(std::make_shared<LUTResource>(kResourceEffect, "", "", "", "")) == LUTInfo(a));
    EXPECT_TRUE(LUTInfo(nullptr) == LUTInfo());
    {
        // The count follows the values: first and copy make 2, assigning another LUT to copy
        // releases one, and leaving the block releases the last.
        LUTInfo first(a);
        LUTInfo copy(first);
        EXPECT_EQ(gUses[a.get()], 2);
        copy = LUTInfo(t);
        EXPECT_EQ(gUses[a.get()], 1);
        // count is used because operator[] would insert the entry whose absence is being checked.
        EXPECT_EQ(gUses.count(t.get()), 0u) << "only block LUTs are counted";
    }
    EXPECT_EQ(gUses[a.get()], 0);

    // Written as type name and uuid; read back through a host that knows no resources: empty.
    auto chain = ChainEffect();
    chain->SetLUT(TimeKey(1000.0), a);
    // Keyframes are added through the concrete setting type, so the general pointer has to be cast
    // first.
    auto setting = std::dynamic_pointer_cast<SimpleDynamicSetting<LUTInfo>>(chain->GetLUTSetting());
    ASSERT_TRUE(setting);
    // The key is added before its value is set. The two keys hold a LUT and an empty value, so
    // both written forms appear in the text.
    setting->AddKeyframe(TimeKey(1000.0));
    setting->SetValue(TimeKey(1000.0), LUTInfo(a));
    setting->AddKeyframe(TimeKey(3000.0));
    setting->SetValue(TimeKey(3000.0), LUTInfo());
    rapidjson::Document document;
    document.SetObject();
    const std::string text = JsonToString(setting->Serialize(document));
    // Qt's parser reads the text as a second opinion, so its validity does not rest on rapidjson
    // alone.
    const QJsonDocument parsed = QJsonDocument::fromJson(QByteArray::fromStdString(text));
    ASSERT_TRUE(parsed.isObject()) << text;
    EXPECT_NE(text.find(R"({"type":"BLOCK_LUT","uuid":"same"})"), std::string::npos) << text;
    EXPECT_NE(text.find(R"({"type":"","uuid":""})"), std::string::npos) << text;

    // Starts with a LUT, so that a value left alone can be told from one that was emptied.
    LUTInfo read(a);
    rapidjson::Document noType;
    ParseJson(R"({"uuid":"x"})", noType);
    read.Unserialize(noType);
    EXPECT_EQ(read.GetUuid(), "same") << "a value without type is left as it was";
    rapidjson::Document full;
    ParseJson(R"({"type":"BLOCK_LUT","uuid":"same"})", full);
    // Type and uuid equal those already held, yet the value ends up empty: reading looks the
    // resource up through the host and does not keep the old pointer.
    read.Unserialize(full);
    EXPECT_TRUE(read == LUTInfo()) << "this host stores no resources";
    rapidjson::Document number;
    ParseJson("3", number);
    // JSON that is not an object is an error, unlike an object that merely lacks its type.
    EXPECT_THROW(read.Unserialize(number), SerializationException);
    // host is a local variable, so its registration must end before the function returns.
    SetHostCallbacks(nullptr);
}

class VideoLUTRender : public EffectGLTest {};

TEST_F(VideoLUTRender, IdentityAndInvertingTables) {
    RgbaPicture picture(24, 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 24; ++x) {
            uint8_t* p = picture.At(x, y);
            // At most 23 * 11 = 253, and green at most 11 * 21 = 231, so neither ramp wraps. Blue
            // does, through its modulo.
            p[0] = uint8_t(x * 11);
            p[1] = uint8_t(y * 21);
            p[2] = uint8_t((x * 7 + y * 5) % 256);
            p[3] = 255;
        }
    auto input = Upload(picture);
    for (bool invert : {false, true}) {
        // A new effect for each table, so that the cache count of 1 at the end refers to this
        // table alone.
        auto effect = ChainEffect();
        auto resource = Lut(kResourceBlockLut, invert ? "invert" : "identity",
                            WriteCube(invert ? "invert.cube" : "identity.cube", invert));
        ASSERT_TRUE(effect->SetLUT(TimeKey(0.0), resource));
        auto output = EmptyFrame(4, 4);
        ASSERT_TRUE(effect->filter(info, nullptr, {input}, output));
        RgbaPicture out = ReadBack(output);
        ASSERT_EQ(out.width, 24);
        int worst = 0;
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 24; ++x)
                for (int c = 0; c < 3; ++c) {
                    // Inverting works on whole levels: 253 becomes 2. One level of difference is
                    // left for rounding.
                    const int want = invert ? 255 - picture.At(x, y)[c] : picture.At(x, y)[c];
                    worst = std::max(worst, std::abs(int(out.At(x, y)[c]) - want));
                }
        EXPECT_LE(worst, 1) << (invert ? "inverted" : "identity");
        if (worst > 1) SavePng(out, invert ? "lut_invert" : "lut_identity");
        EXPECT_EQ(effect->CachedTableCount(), 1u);
    }
}

// Each refusal has a single cause: no LUT at all, a file that does not exist, and finally a usable
// LUT in a disabled effect.
TEST_F(VideoLUTRender, NoLutOrMissingFileDrawsNothing) {
    auto input = Upload(RgbaPicture(8, 8));
    auto effect = ChainEffect();
    EXPECT_FALSE(effect->filter(info, nullptr, {input}, EmptyFrame(4, 4)));
    effect->SetLUT(TimeKey(0.0), Lut(kResourceBlockLut, "gone", "/nonexistent/gone.cube"));
    EXPECT_FALSE(effect->filter(info, nullptr, {input}, EmptyFrame(4, 4)));
    // Same uuid, other path: one cached table.
    const std::string path = WriteCube("shared.cube", false);
    // Binds directly, without filter. The second call names a file that does not exist and still
    // gets a program, because the table is found by uuid.
    EXPECT_NE(effect->BindLutProgram(device, LUTInfo(Lut(kResourceBlockLut, "shared", path))), 0u);
    EXPECT_NE(effect->BindLutProgram(device, LUTInfo(Lut(kResourceBlockLut, "shared", "/elsewhere.cube"))),
              0u);
    // The missing file was refused before any table was looked up.
    EXPECT_EQ(effect->CachedTableCount(), 1u);
    effect->GetEnabledSetting()->SetValue(TimeKey(0.0), false);
    // A LUT that could be drawn is set here, so the disabled switch is the only reason left for
    // the refusal.
    effect->SetLUT(TimeKey(0.0), Lut(kResourceBlockLut, "shared", path));
    EXPECT_FALSE(effect->filter(info, nullptr, {input}, EmptyFrame(4, 4)));
}

TEST_F(VideoLUTRender, OpacityMixesWithThePicture) {
    RgbaPicture picture(16, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            uint8_t* p = picture.At(x, y);
            p[0] = 40;
            p[1] = 200;
            p[2] = uint8_t(x * 16);
            p[3] = 255;
        }
    auto input = Upload(picture);
    auto effect = ChainEffect();
    ASSERT_TRUE(
        effect->SetLUT(TimeKey(0.0), Lut(kResourceBlockLut, "invert-mix", WriteCube("mix.cube", true))));
    // A quarter of the chain's maximum of 100.
    effect->GetOpacitySetting()->SetValue(TimeKey(0.0), ValueKey(25.0));
    auto output = EmptyFrame(4, 4);
    ASSERT_TRUE(effect->filter(info, nullptr, {input}, output));
    RgbaPicture out = ReadBack(output);
    // Red and green are constant and blue changes only along x, so one row, sampled at both ends
    // and in the middle, stands for the picture.
    for (int x : {0, 7, 15})
        for (int c = 0; c < 3; ++c) {
            const double in = picture.At(x, 3)[c];
            // The picture is opaque, so compositing reduces to a plain mix. Red 40 gives 40 * 0.75
            // + 215 * 0.25 = 83.75.
            const double want = in * 0.75 + (255.0 - in) * 0.25;
            EXPECT_NEAR(out.At(x, 3)[c], want, 1.5) << x << " " << c;
        }
}

namespace {

// Reports a default duration of zero for track LUTs and rejects other requests.
int32_t DurationHost(const char* name, void* param, void*) {
    if (std::strcmp(name, "GetResourceDefaultDuration") != 0 || param == nullptr) return -1;
    static_cast<ResourceDefaultDurationQuery*>(param)->trackLut = 0.0;
    return 0;
}

}  // namespace

// Builds the same block with and without a host. With none registered a fixed default duration
// applies; a duration of zero from the host is taken as it is and not replaced by that default.
TEST(LUTResource, LutBlockShowsTheLutFromTimeZero) {
    auto lut = Lut(kResourceBlockLut, "block-lut");
    auto target = Lut(kResourceBlockLut, "target");
    SetHostCallbacks(nullptr);
    auto fallback = lut->CreateLUTBlock(target);
    ASSERT_TRUE(fallback);
    EXPECT_DOUBLE_EQ(fallback->GetBlockDuration()->GetPlayDuration().value, 5000000.0);

    PluginHostInterface host;
    host.InvokeService = DurationHost;
    SetHostCallbacks(&host);
    auto block = lut->CreateLUTBlock(target);
    // Removed straight after the call, so that a failing assertion below cannot return while the
    // local host is still registered.
    SetHostCallbacks(nullptr);
    ASSERT_TRUE(block);
    EXPECT_DOUBLE_EQ(block->GetBlockDuration()->GetPlayDuration().value, 0.0);
    auto attributes = block->GetAttachedAttributes();
    ASSERT_EQ(attributes.size(), 1u);
    auto effects = attributes.front()->GetRenderEffects();
    ASSERT_EQ(effects.size(), 1u);
    auto effect = std::dynamic_pointer_cast<VideoLUT>(effects.front());
    ASSERT_TRUE(effect);
    // The effect shows the LUT that created the block, not the target passed as the argument.
    EXPECT_EQ(effect->GetLUTSetting()->GetValue(TimeKey(0.0)).GetUuid(), "block-lut");
}
