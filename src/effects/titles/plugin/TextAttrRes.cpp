#include "src/effects/titles/plugin/TextAttrRes.h"

#include "src/effects/titles/TextBaseInfo/TextBaseInfoEffect.h"

TextAttrRes::~TextAttrRes() = default;

std::shared_ptr<Effect> TextAttrRes::CreateEffect(std::shared_ptr<BlockDuration>) {
    // Throws std::bad_weak_ptr for a resource no shared pointer owns.
    auto self = std::static_pointer_cast<TextAttrRes>(shared_from_this());
    return std::make_shared<TextBaseInfoEffect>(self, static_cast<Effect*>(nullptr));
}
