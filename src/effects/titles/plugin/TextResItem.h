#pragma once
// A text style item: a resource item with the name of its style file, its category (0 text,
// 1 sticker, 2 shape) and its animation flag.

#include <cstdint>
#include <string>

#include "src/model/pluginoptions/PluginResItem.h"

class TextResItem : public PluginResItem {
public:
    ~TextResItem() override;

    std::string styleFile;
    int32_t category = 0;
    int32_t animated = 0;
};
