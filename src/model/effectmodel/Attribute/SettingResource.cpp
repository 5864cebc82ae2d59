/*
 * Writes a resource reference to JSON and reads it back, asking the host to turn the uuid into a
 * live resource. While a resource is attached, its own full path is written in place of the stored
 * one. Reading converts the members and queries the host before it assigns a field, so a failure
 * on the way leaves the object as it was.
 */
#include "src/model/effectmodel/Attribute/SettingResource.h"

#include "src/model/effectmodel/Resource.h"
#include "src/model/effectmodel/Attribute/SettingValueJson.h"
#include "src/foundation/utils/HostServices.h"

SettingResource::~SettingResource() = default;

rapidjson::Value SettingResource::ToJson(rapidjson::Document& document) const {
    rapidjson::Document::AllocatorType& allocator = document.GetAllocator();
    rapidjson::Value object(rapidjson::kObjectType);
    object.AddMember("decode", decode, allocator);
    object.AddMember(
        "uuid", settingjson::MakeString(resource ? resource->GetUuid() : std::string(), document), allocator);
    object.AddMember("path", settingjson::MakeString(resource ? resource->GetFullPath() : path, document),
                     allocator);
    object.AddMember("type", type, allocator);
    rapidjson::Value codes(rapidjson::kArrayType);
    for (int32_t code : supported) codes.PushBack(code, allocator);
    object.AddMember("supported", codes, allocator);
    return object;
}

bool SettingResource::Unserialize(const rapidjson::Value& value) {
    static constexpr const char* kFunction = "SettingResource::Unserialize";
    // A value of the wrong shape or a missing member gives false, but a member that is present
    // with the wrong kind throws from the converters below.
    if (!value.IsObject()) return false;
    const rapidjson::Value* decodeMember = settingjson::Find(value, "decode");
    const rapidjson::Value* uuidMember = settingjson::Find(value, "uuid");
    const rapidjson::Value* pathMember = settingjson::Find(value, "path");
    const rapidjson::Value* typeMember = settingjson::Find(value, "type");
    if (!decodeMember || !uuidMember || !pathMember || !typeMember) return false;

    const std::string uuid = settingjson::ToString(*uuidMember, "uuid", kFunction);
    std::string newPath = settingjson::ToString(*pathMember, "path", kFunction);
    const int32_t newType = settingjson::ToInt(*typeMember, "type", kFunction);
    // Starts from the present codes: a missing "supported" keeps them, an empty array clears them.
    std::vector<int32_t> newSupported = supported;
    if (const rapidjson::Value* m = settingjson::Find(value, "supported")) {
        settingjson::RequireArray(*m, "supported", kFunction);
        newSupported.clear();
        for (const rapidjson::Value& code : m->GetArray()) {
            newSupported.push_back(settingjson::ToInt(code, "supported", kFunction));
        }
    }

    // The answer code is not looked at: only a stored resource counts.
    StaticEffectResourceQuery query;
    // The query only borrows these characters, so `uuid` must outlive the host call.
    query.uuid = uuid.c_str();
    QueryHost("GetStaticEffectResource", &query);
    std::shared_ptr<Resource> found;
    if (query.resource != nullptr) {
        // Joins the ownership the resource already has; a new shared_ptr made from the raw pointer
        // would delete it a second time.
        found = query.resource->shared_from_this();
        newPath = found->GetFullPath();
    }

    decode = settingjson::ToBool(*decodeMember);
    type = newType;
    path = std::move(newPath);
    if (found) resource = std::move(found);
    supported = std::move(newSupported);
    return true;
}
