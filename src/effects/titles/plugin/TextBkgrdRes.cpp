#include "src/effects/titles/plugin/TextBkgrdRes.h"

#include "src/effects/titles/TextBkgrd/TextBkgrdEffect.h"

TextBkgrdRes::~TextBkgrdRes() = default;

std::shared_ptr<Effect> TextBkgrdRes::CreateEffect(std::shared_ptr<BlockDuration>) {
    // Throws std::bad_weak_ptr for a resource no shared pointer owns.
    auto self = std::static_pointer_cast<TextBkgrdRes>(shared_from_this());
    return std::make_shared<TextBkgrdEffect>(self, static_cast<Effect*>(nullptr));
}
