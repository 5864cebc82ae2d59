/*
 * Exercises the face enhancer effect around its actual work: JSON form, models, copies, clones and
 * resource, with no picture filtered. Each test builds an EffectFixture and makes its effects on
 * the fixture's host and detectors. Once an effect is enabled, CurrentOperations lists the models
 * it wants, SetModels hands them over and IsModelsReady tells whether it has enough. The two
 * detectors belong to the fixture and are shared by its effects, so a model passed through one
 * effect can be seen in the detectors and by the other effects.
 */
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include "src/gl/frames/CVFrame.h"
#include "src/ai/face/FaceEnhancerResource.h"
#include "tests/inference/imageai/ImageAITestSupport.h"
#include "tests/ai/effects/Face/FaceTestSupport.h"
#include "src/foundation/utils/Serialization.h"
#include "src/foundation/utils/SerializationException.h"

namespace {

using facetest::FaceHost;
using yolov7_face::YoloDetector_v7_face;
using yolov8_oiv7::YoloDetector_v8_oiv7;

// Owns what an effect works with. The order of the members matters: both detectors are built from
// fixture.host, so FaceHost must come before them. Tests declare the fixture before the effect, so
// the effect goes first. With `withObjectModel` false no object model is listed, and the effect
// asks for two models instead of three.
struct EffectFixture {
    explicit EffectFixture(bool withObjectModel = true) : fixture(withObjectModel) {}
    std::shared_ptr<FaceEnhancer> Make() {
        return std::make_shared<FaceEnhancer>(FaceEnhancerResource::Shared(), nullptr, fixture.host, faces,
                                              objects);
    }
    FaceHost fixture;
    YoloDetector_v7_face faces{fixture.host};
    YoloDetector_v8_oiv7 objects{fixture.host};
};

std::string ToJson(FaceEnhancer& effect) {
    rapidjson::Document document;
    rapidjson::Value value = effect.Serialize(document);
    // Serialize returns a separate value; it is copied in as the document's own root, because
    // JsonToString is given the document.
    document.CopyFrom(value, document.GetAllocator());
    return JsonToString(document);
}

TEST(FaceEnhancerEffect, JsonFormAndItsReader) {
    EffectFixture f;
    auto effect = f.Make();
    EXPECT_EQ(ToJson(*effect), R"({"FaceEnhancer_enable":false,"FaceEnhancer_faceBlendPattern":1})");
    rapidjson::Document input;
    input.Parse(R"({"FaceEnhancer_enable": true, "FaceEnhancer_faceBlendPattern": 0})");
    ASSERT_TRUE(effect->Unserialize(input));
    EXPECT_TRUE(effect->GetEnable());
    EXPECT_EQ(effect->GetFaceBlendPattern(), 0);
    // The number 1 is not taken as true: the flag becomes false without an error. The pattern,
    // absent here, keeps its 0.
    input.Parse(R"({"FaceEnhancer_enable": 1})");
    ASSERT_TRUE(effect->Unserialize(input));
    EXPECT_FALSE(effect->GetEnable());
    EXPECT_EQ(effect->GetFaceBlendPattern(), 0);
    // A pattern that is no whole number changes nothing.
    effect->SetEnable(true);
    // The valid "enable" in the same input must not be applied either: reading is all or nothing,
    // so the flag stays true.
    input.Parse(R"({"FaceEnhancer_enable": false, "FaceEnhancer_faceBlendPattern": "2"})");
    EXPECT_THROW(effect->Unserialize(input), SerializationException);
    EXPECT_TRUE(effect->GetEnable());
    EXPECT_EQ(effect->GetFaceBlendPattern(), 0);
}

TEST(FaceEnhancerEffect, DisabledNeedsNothing) {
    EffectFixture f;
    auto effect = f.Make();
    EXPECT_TRUE(effect->CurrentOperations(-1, DeviceMemoryInfo(), PairF(640, 640)).empty());
    // An empty list is enough while the effect is disabled; the next test shows the same call
    // failing once it is enabled.
    EXPECT_TRUE(effect->SetModels({}));
    EXPECT_TRUE(effect->IsModelsReady());
    EXPECT_EQ(effect->GetCategory(), "faceenhancer");
    const auto info = effect->GetRefreshInformation(PairF(100, 100));
    EXPECT_TRUE(info.passes.empty());
    EXPECT_EQ(static_cast<double>(info.outputSize.x), 0.0);
}

TEST(FaceEnhancerEffect, ModelsReachTheEffectAndItsDetectors) {
    EffectFixture f;
    auto effect = f.Make();
    effect->SetEnable(true);
    auto operations = effect->CurrentOperations(-1, DeviceMemoryInfo(), PairF(640, 640));
    // The order is fixed: face detector, object detector, restorer.
    ASSERT_EQ(operations.size(), 3u);
    EXPECT_EQ(operations[0].key->name, "yolov7-tiny-face");
    EXPECT_EQ(operations[1].key->name, "yolov8-s-oiv7");
    EXPECT_EQ(operations[2].category, "faceenhancer");
    EXPECT_EQ(operations[2].key->name, "GFPGANv1.4");
    EXPECT_FALSE(effect->SetModels({}));

    // The last operation decides; the detectors still take their "yolo" models.
    EXPECT_FALSE(effect->SetModels({f.fixture.Restorer(), f.fixture.Faces("face_none")}));
    EXPECT_TRUE(f.faces.IsModelFilesReady());
    EXPECT_FALSE(effect->IsModelsReady());
    // Now the restorer is last. The face model is not passed again: the detector kept it from the
    // call before, and together the three make the effect ready.
    EXPECT_TRUE(effect->SetModels({f.fixture.Objects("yolo_v8_cases"), f.fixture.Restorer()}));
    EXPECT_TRUE(f.objects.IsModelFilesReady());
    EXPECT_TRUE(effect->IsModelsReady());
    operations = effect->CurrentOperations(-1, DeviceMemoryInfo(), PairF(640, 640));
    // The detectors have their models and drop out of the list, while the restorer's operation is
    // still listed.
    ASSERT_EQ(operations.size(), 1u);
    EXPECT_EQ(operations[0].category, "faceenhancer");
    EXPECT_EQ(operations[0].model, nullptr);

    effect->ReleaseModels();
    EXPECT_FALSE(effect->IsModelsReady());
}

TEST(FaceEnhancerEffect, WithoutAListedObjectModelTheFaceModelsSuffice) {
    EffectFixture f(false);
    auto effect = f.Make();
    effect->SetEnable(true);
    const auto operations = effect->CurrentOperations(-1, DeviceMemoryInfo(), PairF(640, 640));
    ASSERT_EQ(operations.size(), 2u);
    EXPECT_EQ(operations[0].key->name, "yolov7-tiny-face");
    EXPECT_TRUE(effect->SetModels({f.fixture.Faces("face_none"), f.fixture.Restorer()}));
    EXPECT_TRUE(effect->IsModelsReady());
}

TEST(FaceEnhancerEffect, CopiesClonesAndTheResource) {
    EffectFixture f;
    auto effect = f.Make();
    effect->SetEnable(true);
    effect->SetFaceBlendPattern(0);
    effect->SetAfterProcess(true);
    effect->SetTargetScale(ValueKey(4.0));
    ASSERT_TRUE(effect->SetModels(
        {f.fixture.Faces("face_none"), f.fixture.Objects("yolo_v8_cases"), f.fixture.Restorer()}));

    auto other = f.Make();
    EXPECT_TRUE(other->CopyFrom(effect));
    EXPECT_TRUE(other->GetEnable());
    EXPECT_EQ(other->GetFaceBlendPattern(), 0);

    // Another kind of effect with the least it must override, made to show that CopyFrom refuses a
    // source that is no FaceEnhancer.
    struct Other : public VideoAIEffect {
        Other() : VideoAIEffect(nullptr, static_cast<Effect*>(nullptr)) {}
        std::shared_ptr<Effect> Clone(Effect*) override { return nullptr; }
        bool filter(const std::shared_ptr<UniversalInfo>&, const std::shared_ptr<void>&,
                    const std::vector<std::shared_ptr<VideoFrame>>&,
                    const std::shared_ptr<VideoFrame>&) override {
            return false;
        }
        const std::string& GetCategory() override {
            static const std::string name = "other";
            return name;
        }
        RefreshInformation GetRefreshInformation(const PairF&) override { return {}; }
        std::vector<Operation> CurrentOperations(int, const DeviceMemoryInfo&, PairF) override { return {}; }
        bool SetModels(std::vector<Operation>) override { return false; }
        void ReleaseModels() override {}
        bool IsModelsReady() override { return false; }
    };
    auto fresh = f.Make();
    EXPECT_FALSE(fresh->CopyFrom(std::make_shared<Other>()));
    // The source's type is refused before anything is copied, so the new effect is still disabled.
    EXPECT_FALSE(fresh->GetEnable());

    auto clone = std::dynamic_pointer_cast<FaceEnhancer>(effect->Clone(nullptr));
    ASSERT_TRUE(clone);
    EXPECT_TRUE(clone->GetEnable());
    EXPECT_EQ(clone->GetResource(), effect->GetResource());
    EXPECT_TRUE(clone->IsModelsReady());  // the model source came along

    // Clone needs an effect owned by a shared_ptr; this one lives on the stack, so asking it for
    // its shared pointer throws.
    FaceEnhancer unowned(FaceEnhancerResource::Shared(), nullptr, f.fixture.host, f.faces, f.objects);
    EXPECT_THROW(unowned.Clone(nullptr), std::bad_weak_ptr);
    // Reset succeeds and also takes the models away, so they must be set again before the next
    // use.
    EXPECT_TRUE(effect->Reset(nullptr));
    EXPECT_FALSE(effect->IsModelsReady());

    auto resource = FaceEnhancerResource::Shared();
    // Shared hands out one and the same resource at each call.
    EXPECT_EQ(resource, FaceEnhancerResource::Shared());
    EXPECT_EQ(resource->GetUuid(), "FaceEnhancer");
    EXPECT_EQ(resource->GetTitle(), "FaceEnhancer");
    EXPECT_EQ(resource->GetType(), 4);
    EXPECT_TRUE(std::dynamic_pointer_cast<FaceEnhancer>(resource->CreateEffect(nullptr)));
    // The same ownership rule as for Clone: a resource on the stack cannot create effects, while
    // the shared one above can.
    FaceEnhancerResource loose;
    EXPECT_THROW(loose.CreateEffect(nullptr), std::bad_weak_ptr);
}

}  // namespace
