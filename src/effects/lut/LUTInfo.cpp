/*
 * Holds the lookup table resource chosen in a setting and tells the host when a use of it begins
 * and ends. Constructors that take a value, assignment and the destructor all go through
 * SetResource, which keeps those reports in pairs. Saving writes the resource's type and uuid, and
 * loading asks the host for the resource with that pair.
 */
#include "src/effects/lut/LUTInfo.h"

#include "src/effects/lut/LUTResource.h"
#include "src/foundation/utils/HostServices.h"
#include "src/foundation/utils/SerializationException.h"

namespace {

void ReportUse(const std::shared_ptr<LUTResource>& resource, bool taken) {
    // Null and resources of other types are not reported, so callers need not check first.
    if (!resource || resource->GetType() != kResourceBlockLut) return;
    ResourceCountModifyRecord record{resource.get(), taken};
    QueryHost("ResourceCountModify", &record);
}

}  // namespace

LUTInfo::LUTInfo() = default;

LUTInfo::LUTInfo(const std::shared_ptr<Resource>& resource) {
    SetResource(resource);
}

// A plain member copy would skip the report of the new use, yet the destructor would still report
// its end.
LUTInfo::LUTInfo(const LUTInfo& other) : CustomSettingData(other) {
    SetResource(other.mResource);
}

LUTInfo& LUTInfo::operator=(const LUTInfo& other) {
    if (this != &other) SetResource(other.mResource);
    return *this;
}

LUTInfo::~LUTInfo() {
    SetResource(nullptr);
}

void LUTInfo::SetResource(const std::shared_ptr<Resource>& resource) {
    // The old use is reported while mResource still owns the object, so the raw pointer in the
    // record is valid. Setting the same resource again reports one end and one start.
    ReportUse(mResource, false);
    // A resource of another class casts to null and leaves this object empty.
    mResource = std::dynamic_pointer_cast<LUTResource>(resource);
    ReportUse(mResource, true);
}

void LUTInfo::FindResource(int type, const std::string& uuid) {
    const std::string typeName = ResourceTypeName(type);
    // The query borrows both strings as raw pointers, so typeName has to be a named variable that
    // outlives the call.
    StaticResourceQuery query{typeName.c_str(), uuid.c_str(), nullptr};
    std::shared_ptr<Resource> found;
    if (QueryHost("GetStaticResource", &query) >= 0 && query.result != nullptr) {
        // A resource whose last owner is gone gives no value rather than an exception on a render thread.
        found = query.result->weak_from_this().lock();
    }
    // A failed lookup arrives here as null and clears the resource held before.
    SetResource(found);
}

std::string LUTInfo::GetUuid() const {
    return mResource ? mResource->GetUuid() : std::string();
}

std::string LUTInfo::GetPath() const {
    return mResource ? mResource->GetFullPath() : std::string();
}

bool LUTInfo::operator==(const LUTInfo& other) const {
    // Two empty values are equal; an empty one differs from one with a resource.
    if (!mResource || !other.mResource) return !mResource && !other.mResource;
    return mResource->GetType() == other.mResource->GetType() &&
           mResource->GetUuid() == other.mResource->GetUuid();
}

rapidjson::Value LUTInfo::ToJson(rapidjson::Document& document) const {
    auto& allocator = document.GetAllocator();
    rapidjson::Value object(rapidjson::kObjectType);
    const std::string type = mResource ? ResourceTypeName(mResource->GetType()) : std::string();
    // The allocator overload copies the text, which the document needs because these strings are
    // gone after the call. Without a resource both members are empty strings.
    object.AddMember("type", rapidjson::Value(type.c_str(), allocator), allocator);
    object.AddMember("uuid", rapidjson::Value(GetUuid().c_str(), allocator), allocator);
    return object;
}

bool LUTInfo::Unserialize(const rapidjson::Value& value) {
    if (!value.IsObject())
        throw SerializationException("lut value is not object", BV_ORIGIN("LUTInfo::Unserialize"));
    // An object without both strings keeps the current resource and still counts as success; a
    // value that is not an object throws.
    if (!value.HasMember("type") || !value.HasMember("uuid") || !value["type"].IsString() ||
        !value["uuid"].IsString())
        return true;
    FindResource(ResourceTypeFromName(value["type"].GetString()), value["uuid"].GetString());
    return true;
}
