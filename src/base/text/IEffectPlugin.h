#pragma once
// The interface of an effect plug-in (the built-in text plug-in is one): it lists the identifiers of
// its items, makes the effect resource of an item, and names its item groups. The plug-in host's
// built-in effect registry owns the objects and destroys them through the virtual destructor.
// Slot order is fixed.

#include <memory>
#include <string>
#include <vector>

class VideoEffectResource;

class IEffectPlugin {
public:
    virtual ~IEffectPlugin() = default;
    // The resource of the item with the identifier, or null.
    virtual std::shared_ptr<VideoEffectResource> CreateResource(const std::string& id) = 0;
    // The identifiers of the plug-in's items.
    virtual std::vector<std::string> GetResourceIds() = 0;
    // The names of the item groups; `title`, when given, may receive the group's title text.
    virtual std::vector<std::string> GetGroupNames(std::string* title) = 0;
    // Releases a resource made by CreateResource: the caller's pointer is emptied.
    virtual void ReleaseResource(std::shared_ptr<VideoEffectResource>& resource) = 0;
};
