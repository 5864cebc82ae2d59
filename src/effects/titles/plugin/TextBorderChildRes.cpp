#include "src/effects/titles/plugin/TextBorderChildRes.h"

#include "src/effects/titles/TextBorder/TextBorderEffect.h"

TextBorderChildRes::~TextBorderChildRes() = default;

std::shared_ptr<Effect> TextBorderChildRes::CreateEffect(std::shared_ptr<BlockDuration>) {
    // Throws std::bad_weak_ptr for a resource no shared pointer owns.
    auto self = std::static_pointer_cast<TextBorderChildRes>(shared_from_this());
    return std::make_shared<TextBorderEffect>(self, static_cast<Effect*>(nullptr));
}
