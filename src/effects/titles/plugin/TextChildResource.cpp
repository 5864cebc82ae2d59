/*
 * Gives child resources a load that succeeds for any path.
 */
#include "src/effects/titles/plugin/TextChildResource.h"

TextChildResource::TextChildResource() = default;
TextChildResource::~TextChildResource() = default;
bool TextChildResource::Load(const std::string&) {
    return true;
}
