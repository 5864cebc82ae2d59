// The transformer's controller, asked through the effect base as the GL controller host does (the
// controls' headers are kept apart from the rectangle geometry's).
#include <memory>

#include <gtest/gtest.h>

#include "src/gl/frames/VideoEffect.h"
#include "src/effects/controls/GLCtrlBase.h"
#include "src/effects/geometry/Transformer/TransformerResource.h"

std::shared_ptr<VideoEffect> MakeTemporaryTransformer();

namespace {

TEST(TransformerControl, NamesGLTransformerAndMakesTheTransformControl) {
    auto resource = std::make_shared<TransformerResource>();
    auto effect = std::dynamic_pointer_cast<VideoEffect>(resource->CreateEffect(nullptr));
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetCtrlName(), "GLTransformer");
    auto temporary = MakeTemporaryTransformer();
    EXPECT_EQ(temporary->GetCtrlName(), "GLTransformer");
    std::unique_ptr<GLCtrlBase> control(temporary->CreateCtrl("GLTransformer"));
    EXPECT_NE(control, nullptr);
}

}  // namespace
