#pragma once
// The effect plug-in of one text style item: it makes the item's text resource and names the
// item's group.

#include <string>

#include "src/base/text/IEffectPlugin.h"

class TextResItem;

class TextPlugin : public IEffectPlugin {
public:
    TextPlugin(std::string name, TextResItem* item);
    ~TextPlugin() override;

    // The item's resource (uuid "Text@", "Sticker@" or "Shape@" + item uuid); null without an item.
    std::shared_ptr<VideoEffectResource> CreateResource(const std::string& id) override;
    std::vector<std::string> GetResourceIds() override { return {name}; }
    // The item's group name, the group's title into `title`; empty without an item or group.
    std::vector<std::string> GetGroupNames(std::string* title) override;
    void ReleaseResource(std::shared_ptr<VideoEffectResource>& resource) override { resource.reset(); }

    const std::string& Name() const { return name; }
    TextResItem* Item() const { return item; }

private:
    std::string name;
    TextResItem* item;
};
