/*
 * Converts the list of entries to a JSON array and back, with one table of names and member
 * pointers serving both directions. Reading is tolerant per element but strict within one: an
 * entry counts only with its full set of members. The new list is gathered apart and takes the old
 * one's place at the end.
 */
#include "src/effects/color/ColorEditor/HSLColors.h"

#include <array>
#include <utility>

#include "src/model/effectmodel/Attribute/EffectDynamicSetting.h"
#include "src/model/effectmodel/Attribute/SettingValueJson.h"

namespace {

using Member = std::pair<const char*, int32_t HSLColor::*>;

// JSON order of the members.
const std::array<Member, 17> kMembers{{
    {"daultType", &HSLColor::daultType},
    {"hue", &HSLColor::hue},
    {"hueRange", &HSLColor::hueRange},
    {"hueLeftGradientRange", &HSLColor::hueLeftGradientRange},
    {"hueRightGradientRange", &HSLColor::hueRightGradientRange},
    {"sat", &HSLColor::sat},
    {"satRange", &HSLColor::satRange},
    {"satLeftGradientRange", &HSLColor::satLeftGradientRange},
    {"satRightGradientRange", &HSLColor::satRightGradientRange},
    {"lum", &HSLColor::lum},
    {"lumRange", &HSLColor::lumRange},
    {"lumLeftGradientRange", &HSLColor::lumLeftGradientRange},
    {"lumRightGradientRange", &HSLColor::lumRightGradientRange},
    {"hueOffset", &HSLColor::hueOffset},
    {"satOffset", &HSLColor::satOffset},
    {"lumOffset", &HSLColor::lumOffset},
    {"alphaOffset", &HSLColor::alphaOffset},
}};

}  // namespace

HSLColors::~HSLColors() = default;

rapidjson::Value HSLColors::ToJson(rapidjson::Document& document) const {
    auto& allocator = document.GetAllocator();
    rapidjson::Value list(rapidjson::kArrayType);
    for (const HSLColor& entry : entries) {
        rapidjson::Value object(rapidjson::kObjectType);
        // StringRef stores only a pointer to the name, which is enough because the names are
        // string literals that outlive every document.
        for (const auto& [name, field] : kMembers)
            object.AddMember(rapidjson::StringRef(name), rapidjson::Value(entry.*field), allocator);
        // PushBack moves the object into the list and leaves it null, so each entry starts a new
        // one.
        list.PushBack(object, allocator);
    }
    return list;
}

bool HSLColors::Unserialize(const rapidjson::Value& value) {
    if (!value.IsArray()) return false;
    // An array without a usable element, an empty one included, still succeeds and leaves the list
    // empty.
    std::vector<HSLColor> read;
    for (const auto& element : value.GetArray()) {
        if (!element.IsObject()) continue;
        HSLColor entry;
        bool complete = true;
        for (const auto& [name, field] : kMembers) {
            const rapidjson::Value* member = settingjson::Find(element, name);
            // One bad member drops its entry and later entries move up: of three elements with a
            // faulty second, the first and third remain, as entries 0 and 1.
            if (!member || !member->IsInt()) {
                complete = false;
                break;
            }
            entry.*field = member->GetInt();
        }
        if (complete) read.push_back(entry);
    }
    entries = std::move(read);
    return true;
}

template class EffectSetting<HSLColors>;
template class SimpleDynamicSetting<HSLColors>;
