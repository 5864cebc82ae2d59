#pragma once
// A named group of items inside one tab of a plug-in item set; owns the listings placed in it.

#include <memory>
#include <string>
#include <vector>

class PluginItem;
class PluginItemTab;

class PluginItemGroup {
public:
    PluginItemGroup(std::string name, PluginItemTab* tab);

    std::string name;
    std::vector<std::shared_ptr<PluginItem>> items;
    PluginItemTab* tab = nullptr;  // the owning tab
};
