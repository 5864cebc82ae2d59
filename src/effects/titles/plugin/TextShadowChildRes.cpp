#include "src/effects/titles/plugin/TextShadowChildRes.h"

#include "src/effects/titles/TextShadow/TextShadowEffect.h"

TextShadowChildRes::~TextShadowChildRes() = default;

std::shared_ptr<Effect> TextShadowChildRes::CreateEffect(std::shared_ptr<BlockDuration>) {
    // Throws std::bad_weak_ptr for a resource no shared pointer owns.
    auto self = std::static_pointer_cast<TextShadowChildRes>(shared_from_this());
    return std::make_shared<TextShadowEffect>(self, static_cast<Effect*>(nullptr));
}
