#include "src/effects/titles/plugin/TextBaseRes.h"

#include "src/effects/titles/TextBaseInfo/TextBaseInfoEffect.h"

TextBaseRes::~TextBaseRes() = default;

std::shared_ptr<Effect> TextBaseRes::CreateEffect(std::shared_ptr<BlockDuration>) {
    // Throws std::bad_weak_ptr for a resource no shared pointer owns.
    auto self = std::static_pointer_cast<TextBaseRes>(shared_from_this());
    return std::make_shared<TextBaseInfoEffect>(self, static_cast<Effect*>(nullptr));
}
