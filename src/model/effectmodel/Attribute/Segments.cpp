/*
 * Writes a segmented choice to JSON, reads it back and compares two of them. Reading gathers the
 * selection, the items and the kind in locals and assigns the fields only at the end, so a member
 * of the wrong kind throws with the object unchanged. The kind travels as a name, looked up in one
 * table that serves both directions.
 */
#include "src/model/effectmodel/Attribute/Segments.h"

#include <array>

#include "src/model/effectmodel/Attribute/SettingValueJson.h"
#include "src/foundation/utils/SerializationException.h"
#include "src/foundation/utils/StringHelper.h"

namespace {

// The index is the kind code, so the order must match the constants of the class. Names must stay
// lower case, since the reader lowers its input before comparing.
constexpr std::array<const char*, 4> kKindNames = {"undef", "dir", "txtalign", ""};

}  // namespace

Segments::~Segments() = default;

bool Segments::operator==(const Segments& other) const {
    if (select != other.select || ctype != other.ctype) return false;
    const size_t count = list ? list->size() : 0;
    const size_t otherCount = other.list ? other.list->size() : 0;
    if (count != otherCount) return false;
    for (size_t i = 0; i < count; ++i) {
        // A null list counted as 0 above, so once this loop runs both pointers are known to be
        // non-null.
        const SegmentItem& a = (*list)[i];
        const SegmentItem& b = (*other.list)[i];
        if (a.title != b.title || a.icon != b.icon) return false;
    }
    return true;
}

rapidjson::Value Segments::ToJson(rapidjson::Document& document) const {
    rapidjson::Document::AllocatorType& allocator = document.GetAllocator();
    rapidjson::Value object(rapidjson::kObjectType);
    object.AddMember("select", select, allocator);
    rapidjson::Value items(rapidjson::kArrayType);
    if (list) {
        for (const SegmentItem& item : *list) {
            rapidjson::Value entry(rapidjson::kObjectType);
            // An empty title or icon is left out; the reader gives a missing one the empty
            // default, so the item still reads back the same.
            if (!item.title.empty())
                entry.AddMember("title", settingjson::MakeString(item.title, document), allocator);
            if (!item.icon.empty())
                entry.AddMember("icon", settingjson::MakeString(item.icon, document), allocator);
            entry.AddMember("data", item.data, allocator);
            entry.AddMember("enable", item.enable, allocator);
            entry.AddMember("visibility", item.visibility, allocator);
            items.PushBack(entry, allocator);
        }
    }
    object.AddMember("list", items, allocator);
    // A code outside the table has no name; it is written as "undef", which reads back as 0.
    const char* name =
        ctype >= 0 && ctype < static_cast<int32_t>(kKindNames.size()) ? kKindNames[ctype] : "undef";
    // StringRef stores the pointer without copying, which works because the names are string
    // literals that outlive the document.
    object.AddMember("ctype", rapidjson::StringRef(name), allocator);
    return object;
}

bool Segments::Unserialize(const rapidjson::Value& value) {
    static constexpr const char* kFunction = "Segments::Unserialize";
    settingjson::RequireObject(value, kFunction);
    const rapidjson::Value* selectMember = settingjson::Find(value, "select");
    int32_t newSelect = selectMember ? settingjson::ToInt(*selectMember, "select", kFunction) : 0;

    auto newList = std::make_shared<std::vector<SegmentItem>>();
    if (const rapidjson::Value* listMember = settingjson::Find(value, "list")) {
        settingjson::RequireArray(*listMember, "list", kFunction);
        for (const rapidjson::Value& element : listMember->GetArray()) {
            if (!element.IsObject()) {
                throw SerializationException("list item is not object", BV_ORIGIN("Segments::Unserialize"));
            }
            // A fresh item per element: members the JSON leaves out keep the defaults, data -1 and
            // both flags true.
            SegmentItem item;
            if (const rapidjson::Value* m = settingjson::Find(element, "title")) {
                item.title = settingjson::ToString(*m, "title", kFunction);
            }
            if (const rapidjson::Value* m = settingjson::Find(element, "icon")) {
                item.icon = settingjson::ToString(*m, "icon", kFunction);
            }
            if (const rapidjson::Value* m = settingjson::Find(element, "data")) {
                item.data = settingjson::ToInt(*m, "data", kFunction);
            }
            if (const rapidjson::Value* m = settingjson::Find(element, "enable"))
                item.enable = settingjson::ToBool(*m);
            if (const rapidjson::Value* m = settingjson::Find(element, "visibility")) {
                item.visibility = settingjson::ToBool(*m);
            }
            newList->push_back(std::move(item));
        }
    }

    int32_t newKind = kUndef;
    if (const rapidjson::Value* kindMember = settingjson::Find(value, "ctype")) {
        // Case is folded, so "TxtAlign" gives 2. An unknown name leaves the kind at 0, while an
        // empty string matches the last entry and gives 3.
        const std::string name = ToLower(settingjson::ToString(*kindMember, "ctype", kFunction));
        for (size_t code = 0; code < kKindNames.size(); ++code) {
            if (name == kKindNames[code]) {
                newKind = static_cast<int32_t>(code);
                break;
            }
        }
    }

    // With three items a selection of 7 becomes 2 and -1 becomes 0. With no items there is no
    // valid index to clamp to, and the number is kept as read.
    if (!newList->empty()) {
        const auto count = static_cast<int64_t>(newList->size());
        if (newSelect < 0) newSelect = 0;
        if (newSelect >= count) newSelect = static_cast<int32_t>(count - 1);
    }
    select = newSelect;
    ctype = newKind;
    list = std::move(newList);
    return true;
}
