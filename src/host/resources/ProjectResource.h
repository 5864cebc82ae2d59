#pragma once
// An imported image in the resource tree: a shortcut to a pack, titled after its resource. Saved
// as {"path", "owner"} (the resource's full path and the owning folder's path).

#include <functional>
#include <memory>
#include <string>

#include "src/host/resources/ResourceShortcut.h"
#include "src/foundation/utils/TimeKey.h"

class ProjectResource : public ResourceShortcut {
public:
    // Finds a pack by resource uuid for the uuid-keyed reading form.
    using ResourceLookup = std::function<std::shared_ptr<PackResource>(const std::string& resourceUuid)>;

    // Takes the resource's title (no event) when there is a pack.
    ProjectResource(std::shared_ptr<PackResource> pack, const std::string& uuid);
    ProjectResource(const ProjectResource& source);
    ~ProjectResource() override;

    std::string GetType() const override { return "LocalResource"; }
    // {"path", "owner"}; without a pack ResourceException "resource have been freed".
    rapidjson::Value Serialize(rapidjson::Document& document) override;
    // Reads {"resUUid", "fileUUid"} through the resource lookup; ResourceException on each gap.
    bool Unserialize(const rapidjson::Value& value) override;
    // A copy sharing the pack, with a new uuid, registered nowhere.
    CellPtr Clone(CellPtr& out) override;
    CellPtr CreateCell(const std::string& type, CellPtr& out) override;
    void SetVisible(bool visible, bool notify) override;
    std::shared_ptr<HostImage> GetHostImage() override;
    // The resource's default duration; without a pack the largest finite time.
    virtual TimeKey GetDuration();

    void SetResourceLookup(ResourceLookup lookup) { resourceLookup = std::move(lookup); }

private:
    ResourceLookup resourceLookup;
};
