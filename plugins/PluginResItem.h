#pragma once
// A resource item (text style and the like): a plug-in item with a localised description. Its
// option descriptors are read by the resource item loader.

#include <string>

#include "plugins/PluginItem.h"

class PluginResItem : public PluginItem {
public:
    PluginResItem() = default;
    ~PluginResItem() override;

    std::string description;
};
