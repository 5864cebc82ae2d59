// How the title control ends a drag when the effect gives no command back: the start geometry is
// written again, and a release at the last move point does not apply the drag once more.

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ControllerTestSupport.h"
#include "EditingTestSupport.h"
#include "src/effects/titles/controls/TextTransformCtrl.h"
#include "src/effects/titles/TextEffectBase/TextEffectBase.h"
#include "src/effects/titles/TextEffectBase/TextGeometry.h"

using namespace edittest;

namespace {

// A text effect that keeps its geometry, records every write and has no continuous edit.
class RecordingText : public TextEffectBase {
public:
    RecordingText() : TextEffectBase(nullptr, nullptr) {
        geometry.x = geometry.anchorX = 0.5f;
        geometry.y = geometry.anchorY = 0.5f;
        geometry.width = 0.3f;
        geometry.height = 0.2f;
    }
    std::shared_ptr<Effect> Clone(Effect*) override { return nullptr; }
    bool filter(const std::shared_ptr<UniversalInfo>&, const std::shared_ptr<void>&,
                const std::vector<std::shared_ptr<VideoFrame>>&,
                const std::shared_ptr<VideoFrame>&) override {
        return true;
    }
    std::string GetCtrlName() override { return "TextTransformCtrl"; }
    GLCtrlBase* CreateCtrl(const std::string&) override { return new TextTransformCtrl(); }
    void BeginControl() override { ++begins; }
    std::shared_ptr<EffectCopyCmd> EndControl(bool keep) override {
        ends.push_back(keep);
        return nullptr;
    }
    void GetTransform(TextGeometry& out, const TimeKey&) override { out = geometry; }
    void SetTransform(const TextGeometry& in, const TimeKey&) override {
        geometry = in;
        writes.push_back(in);
    }

    TextGeometry geometry;
    std::vector<TextGeometry> writes;
    std::vector<bool> ends;
    int begins = 0;
};

struct Scene {
    Scene() {
        block = std::make_shared<ctltest::FakeBlock>();
        attribute = std::make_shared<ctltest::EffectsAttribute>(MediaAttribute::EffectList{});
        attribute->SetOwnerBlock(block.get());
        attribute->AddEffect(text);
        block->attributes["VideoAttribute"] = attribute;
        rec.block = block;
        rec.host.SetActiveEffect(text, rec.target);
        control = dynamic_cast<TextTransformCtrl*>(rec.host.GetActiveControl());
    }
    RecordingHost rec;
    std::shared_ptr<RecordingText> text = std::make_shared<RecordingText>();
    std::shared_ptr<ctltest::FakeBlock> block;
    std::shared_ptr<ctltest::EffectsAttribute> attribute;
    TextTransformCtrl* control = nullptr;
};

}  // namespace

TEST(TextTransformCommit, WithoutACommandTheStartComesBackAndTheLastPointIsNotAppliedTwice) {
    Scene s;
    ASSERT_NE(s.control, nullptr);
    ASSERT_TRUE(s.rec.host.mousePress(P(0.5, 0.5), 1, 0).shape == 7);
    EXPECT_EQ(s.text->begins, 1);
    s.rec.host.mouseMove(P(0.6, 0.4), 1, 0);
    ASSERT_EQ(s.text->writes.size(), 1u);
    EXPECT_NEAR(s.text->writes[0].x, 0.6f, 1e-5);
    s.rec.host.mouseRelease(P(0.6, 0.4), 1, 0);
    // The release only writes the start back: it does not apply the move again.
    ASSERT_EQ(s.text->writes.size(), 2u);
    EXPECT_FLOAT_EQ(s.text->writes[1].x, 0.5f);
    EXPECT_FLOAT_EQ(s.text->writes[1].y, 0.5f);
    EXPECT_EQ(s.text->ends, std::vector<bool>{true});
    EXPECT_TRUE(s.rec.history.empty());

    // A release away from the last move applies that point first, then restores.
    s.rec.host.mousePress(P(0.5, 0.5), 1, 0);
    s.rec.host.mouseMove(P(0.55, 0.4), 1, 0);
    s.rec.host.mouseRelease(P(0.6, 0.4), 1, 0);
    ASSERT_EQ(s.text->writes.size(), 5u);
    EXPECT_NEAR(s.text->writes[3].x, 0.6f, 1e-5);
    EXPECT_FLOAT_EQ(s.text->writes[4].x, 0.5f);

    // A click that moves nothing keeps no edit and writes nothing.
    s.rec.host.mousePress(P(0.5, 0.5), 1, 0);
    s.rec.host.mouseRelease(P(0.5, 0.5), 1, 0);
    EXPECT_EQ(s.text->writes.size(), 5u);
    EXPECT_EQ(s.text->ends.back(), false);
}
