#include "src/effects/titles/plugin/TextCharChildRes.h"

#include "src/effects/titles/TextChar/TextCharEffect.h"

TextCharChildRes::~TextCharChildRes() = default;

std::shared_ptr<Effect> TextCharChildRes::CreateEffect(std::shared_ptr<BlockDuration>) {
    // Throws std::bad_weak_ptr for a resource no shared pointer owns.
    auto self = std::static_pointer_cast<TextCharChildRes>(shared_from_this());
    return std::make_shared<TextCharEffect>(self, static_cast<Effect*>(nullptr));
}
