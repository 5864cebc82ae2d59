/*
 * Turns a pack into a titled entry of the image tree and answers questions about its picture by
 * passing them on to the pack's resource. Each call first takes its own reference to the pack, so
 * the pack lives until the call ends even if the entry is given another meanwhile. Without a pack,
 * saving throws, while the image and duration calls return a fallback. Reading finds the pack
 * through the lookup, which has to be set beforehand.
 */
#include "src/host/resources/ProjectResource.h"

#include <utility>

#include "src/model/effectmodel/Resource.h"
#include "src/host/resources/PackResource.h"
#include "src/host/resources/ResourceException.h"
#include "src/foundation/utils/ValueKey.h"

namespace {

// Copies the text into the document's allocator, so a temporary string may be passed; the explicit
// length keeps embedded null characters.
rapidjson::Value Text(const std::string& text, rapidjson::Document& document) {
    return rapidjson::Value(text.c_str(), static_cast<rapidjson::SizeType>(text.size()),
                            document.GetAllocator());
}

[[noreturn]] void Fail(const char* message, const char* function, int line) {
    throw ResourceException(message, function, "ResourceList", line);
}

}  // namespace

ProjectResource::ProjectResource(std::shared_ptr<PackResource> pack, const std::string& uuid)
    : ResourceShortcut(std::move(pack), uuid) {
    if (std::shared_ptr<PackResource> held = GetPackResource())
        SetTitle(held->GetResource()->GetTitle(), false);
}

// The lookup function is not copied: a clone needs SetResourceLookup before it can be read with
// Unserialize.
ProjectResource::ProjectResource(const ProjectResource& source) : ResourceShortcut(source) {}

ProjectResource::~ProjectResource() = default;

rapidjson::Value ProjectResource::Serialize(rapidjson::Document& document) {
    std::shared_ptr<PackResource> pack = GetPackResource();
    if (!pack) Fail("resource have been freed", "ProjectResource::Serialize", __LINE__);
    CellPtr owner = GetOwner();
    rapidjson::Value object(rapidjson::kObjectType);
    object.AddMember("path", Text(pack->GetResource()->GetFullPath(), document), document.GetAllocator());
    // An entry without an owner is saved with an empty owner path.
    object.AddMember("owner", Text(owner ? owner->GetPath() : std::string(), document),
                     document.GetAllocator());
    return object;
}

// Both fields and the pack are checked before anything is stored, so an exception from these
// checks leaves the entry's uuid and pack as they were. The entry is not registered with the pack
// here; that takes a separate AddShortcut call.
bool ProjectResource::Unserialize(const rapidjson::Value& value) {
    const char* function = "ProjectResource::Unserialize";
    if (!value.IsObject()) Fail("the resource UUID field was not found", function, __LINE__);
    const auto resUuid = value.FindMember("resUUid");
    if (resUuid == value.MemberEnd() || !resUuid->value.IsString()) {
        Fail("the resource UUID field was not found", function, __LINE__);
    }
    if (!resourceLookup) Fail("the resource lookup interface is not initialized", function, __LINE__);
    std::shared_ptr<PackResource> found = resourceLookup(resUuid->value.GetString());
    if (!found) Fail("the specified resource was not found", function, __LINE__);
    const auto fileUuid = value.FindMember("fileUUid");
    if (fileUuid == value.MemberEnd() || !fileUuid->value.IsString()) {
        Fail("the file UUID field was not found", function, __LINE__);
    }
    SetUuid(fileUuid->value.GetString());
    SetPackResource(std::move(found));
    return true;
}

Cell::CellPtr ProjectResource::Clone(CellPtr& out) {
    out = std::make_shared<ProjectResource>(*this);
    return out;
}

// Creates nothing: the type is ignored and the caller's pointer comes back unchanged.
Cell::CellPtr ProjectResource::CreateCell(const std::string& /*type*/, CellPtr& out) {
    return out;
}

void ProjectResource::SetVisible(bool visible, bool notify) {
    Cell::SetVisible(visible, notify);
}

std::shared_ptr<HostImage> ProjectResource::GetHostImage() {
    std::shared_ptr<PackResource> pack = GetPackResource();
    if (!pack) return {};
    return pack->GetResource()->GetHostImage();
}

TimeKey ProjectResource::GetDuration() {
    std::shared_ptr<PackResource> pack = GetPackResource();
    if (!pack) return TimeKey(ValueKey::Max());
    return pack->GetResource()->GetDefaultDuration();
}
