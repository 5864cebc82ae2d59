#pragma once
// The value of the LUT effect's "lutinfo" setting: the LUT resource it names, or none. Written as the
// resource's type name and uuid; read back through the host's "GetStaticResource". Every value that
// holds a block LUT counts as one use of it, reported through "ResourceCountModify".

#include <memory>
#include <string>

#include "src/model/effectmodel/Attribute/CustomSettingData.h"
#include "src/model/effectmodel/Attribute/SettingValueTraits.h"

class LUTResource;
class Resource;

// The record of the host service "ResourceCountModify".
struct ResourceCountModifyRecord {
    Resource* resource = nullptr;
    bool taken = false;
};

// The record of the host service "GetStaticResource".
struct StaticResourceQuery {
    const char* typeName = nullptr;
    const char* uuid = nullptr;
    Resource* result = nullptr;
};

class LUTInfo : public CustomSettingData {
public:
    LUTInfo();
    explicit LUTInfo(const std::shared_ptr<Resource>& resource);
    LUTInfo(const LUTInfo& other);
    LUTInfo& operator=(const LUTInfo& other);
    ~LUTInfo() override;

    // Keeps `resource` when it is a LUTResource, else none.
    void SetResource(const std::shared_ptr<Resource>& resource);
    // Asks the host for the resource of that type and uuid; none when it knows none.
    void FindResource(int type, const std::string& uuid);
    std::shared_ptr<LUTResource> GetResource() const { return mResource; }
    std::string GetUuid() const;
    std::string GetPath() const;

    // Equal when both are empty, or the resources have the same type and uuid.
    bool operator==(const LUTInfo& other) const;
    bool operator<(const LUTInfo&) const { return false; }

    // {"type": type name or "", "uuid": uuid or ""}
    rapidjson::Value ToJson(rapidjson::Document& document) const override;
    // Throws SerializationException for a non-object; without "type" or "uuid" nothing changes.
    bool Unserialize(const rapidjson::Value& value) override;

private:
    std::shared_ptr<LUTResource> mResource;
};

PM_SETTING_VALUE_TRAITS(LUTInfo, kOtherSettingValueType, "struct LUTInfo");
