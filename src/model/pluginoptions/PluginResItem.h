#pragma once
// A resource item (text style and the like): a plug-in item with a localised description and its
// option descriptors in the order of the file's "options" array.

#include <memory>
#include <string>
#include <vector>

#include "src/model/pluginitems/PluginItem.h"

class PluginOptions;

class PluginResItem : public PluginItem {
public:
    PluginResItem() = default;
    ~PluginResItem() override;

    std::string description;
    std::vector<std::shared_ptr<PluginOptions>> options;
};
