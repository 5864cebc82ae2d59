/*
 * Builds resource items and their option descriptors from JSON. CreateItem lets the base loader
 * make the item, then adds the localised description and the options. Each option passes through
 * ParseOption, which maps the type name to a code, creates the matching class, fills the common
 * members and then those of that class. File-based options depend on `currentFolder`, which must
 * be set before parsing. Entries that cannot be recognised are dropped without failing the whole
 * item.
 */
#include "src/model/pluginoptions/PluginResItemLoader.h"

#include <strings.h>

#include "src/model/pluginoptions/PluginOptionMembers.h"
#include "src/model/pluginoptions/PluginOptionsAngle.h"
#include "src/model/pluginoptions/PluginOptionsAudio.h"
#include "src/model/pluginoptions/PluginOptionsBool.h"
#include "src/model/pluginoptions/PluginOptionsColor.h"
#include "src/model/pluginoptions/PluginOptionsFArray.h"
#include "src/model/pluginoptions/PluginOptionsFloat.h"
#include "src/model/pluginoptions/PluginOptionsIArray.h"
#include "src/model/pluginoptions/PluginOptionsInt.h"
#include "src/model/pluginoptions/PluginOptionsPicture.h"
#include "src/model/pluginoptions/PluginOptionsPos.h"
#include "src/model/pluginoptions/PluginOptionsRange.h"
#include "src/model/pluginoptions/PluginOptionsRect.h"
#include "src/model/pluginoptions/PluginOptionsSegments.h"
#include "src/model/pluginoptions/PluginOptionsSize.h"
#include "src/model/pluginoptions/PluginOptionsText.h"
#include "src/model/pluginoptions/PluginOptionsTime.h"
#include "src/model/pluginoptions/PluginOptionsTitle.h"
#include "src/model/pluginoptions/PluginOptionsTitleAttr.h"
#include "src/model/pluginoptions/PluginOptionsTitleBkgrd.h"
#include "src/model/pluginoptions/PluginOptionsTitleBorder.h"
#include "src/model/pluginoptions/PluginOptionsTitleColors.h"
#include "src/model/pluginoptions/PluginOptionsTitleShadow.h"
#include "src/model/pluginoptions/PluginResItem.h"

PluginResItemLoader::~PluginResItemLoader() = default;

// Calls the base version first and extends its result in place: `resItem` and `item` share one
// object, so returning `item` returns the additions too.
std::shared_ptr<PluginItem> PluginResItemLoader::CreateItem(const rapidjson::Value& json) {
    auto item = PluginItemLoader::CreateItem(json);
    auto resItem = std::dynamic_pointer_cast<PluginResItem>(item);
    // Covers both a null result from the base and an item of another class; either is handed back
    // unchanged.
    if (!resItem) return item;
    auto description = json.FindMember("description");
    if (description != json.MemberEnd()) resItem->description = PickLocalizedText(description->value);
    // A missing "options" or one that is not an array leaves the item with no options but still
    // valid.
    auto options = json.FindMember("options");
    if (options != json.MemberEnd() && options->value.IsArray())
        resItem->options = ParseOptions(options->value);
    return item;
}

// Supplies the class that the cast in CreateItem looks for; another class here would make
// CreateItem skip the description and options.
std::shared_ptr<PluginItem> PluginResItemLoader::NewItem() {
    return std::make_shared<PluginResItem>();
}

// Scans the table ignoring case, so "Float" gives 0 and "HHMMSS" gives 16. "color3" and "color4"
// share code 3, so the code alone does not tell them apart. These codes must agree with the cases
// in NewOption.
int PluginResItemLoader::GetOptionType(const std::string& typeName) {
    static const struct {
        const char* name;
        int code;
    } kTypes[] = {{"float", 0},     {"int", 1},        {"bool", 2},      {"color3", 3},    {"color4", 3},
                  {"text", 4},      {"title", 5},      {"titleattr", 6}, {"titlecols", 7}, {"titlebder", 8},
                  {"titlesdow", 9}, {"titlebkgd", 10}, {"pixpos", 11},   {"pixsize", 12},  {"pixrect", 13},
                  {"segment", 14},  {"range", 15},     {"hhmmss", 16},   {"farray", 17},   {"iarray", 18},
                  {"picture", 19},  {"audio", 20},     {"angle", 21}};
    for (const auto& type : kTypes) {
        if (strcasecmp(type.name, typeName.c_str()) == 0) return type.code;
    }
    return kNoOptionType;
}

namespace {

// Fills the four values of an option, choosing the reader at compile time from the type of
// `value`. Since `decltype(option.value)` is the declared member type and not a reference, the
// is_same_v tests match it directly.
template <typename Values>
void ReadValues(Values& option, const rapidjson::Value& object) {
    using T = decltype(option.value);
    // `names` and `fields` are paired by index, so both must keep the same order; swapping two
    // entries in one of them would store "max" in `min`.
    const char* names[] = {"default", "max", "min", "step"};
    T* fields[] = {&option.value, &option.max, &option.min, &option.step};
    for (int i = 0; i < 4; ++i) {
        if constexpr (std::is_same_v<T, float>) {
            *fields[i] = optionjson::ReadFloatMember(object, names[i]);
        } else if constexpr (std::is_same_v<T, int32_t>) {
            *fields[i] = optionjson::ReadIntMember(object, names[i]);
        } else if constexpr (std::is_same_v<T, bool>) {
            *fields[i] = optionjson::ReadBoolMember(object, names[i]);
        } else if constexpr (std::is_same_v<T, PluginHms>) {
            // Preset to zero, so a part that ReadInts does not set stays 0.
            int32_t hms[3] = {0, 0, 0};
            optionjson::ReadInts(optionjson::ReadStringMember(object, names[i]), hms, 3);
            *fields[i] = PluginHms{hms[0], hms[1], hms[2]};
        } else if constexpr (std::is_same_v<T, PluginRect>) {
            // Read as doubles and narrowed to float when stored, in the order of the text.
            double v[4] = {0.0, 0.0, 0.0, 0.0};
            optionjson::ReadDoubles(optionjson::ReadStringMember(object, names[i]), v, 4);
            *fields[i] = PluginRect{static_cast<float>(v[0]), static_cast<float>(v[1]),
                                    static_cast<float>(v[2]), static_cast<float>(v[3])};
        } else {
            // The fallback for types of two numbers. A value type of another shape needs its own
            // branch above.
            double xy[2] = {0.0, 0.0};
            optionjson::ReadDoubles(optionjson::ReadStringMember(object, names[i]), xy, 2);
            // PluginRange stores doubles and keeps full precision; the position and size types
            // take floats.
            if constexpr (std::is_same_v<T, PluginRange>)
                *fields[i] = PluginRange{xy[0], xy[1]};
            else
                *fields[i] = T{static_cast<float>(xy[0]), static_cast<float>(xy[1])};
        }
    }
}

}  // namespace

// Creates an empty option for a code from GetOptionType. A code with no case gives null, which
// makes ParseOption drop the entry, so a new type needs both a table row and a case.
std::shared_ptr<PluginOptions> PluginResItemLoader::NewOption(int code) {
    switch (code) {
        case 0:
            return std::make_shared<PluginOptionsFloat>();
        case 1:
            return std::make_shared<PluginOptionsInt>();
        case 2:
            return std::make_shared<PluginOptionsBool>();
        case 3:
            return std::make_shared<PluginOptionsColor>();
        case 4:
            return std::make_shared<PluginOptionsText>();
        case 5:
            return std::make_shared<PluginOptionsTitle>();
        case 6:
            return std::make_shared<PluginOptionsTitleAttr>();
        case 7:
            return std::make_shared<PluginOptionsTitleColors>();
        case 8:
            return std::make_shared<PluginOptionsTitleBorder>();
        case 9:
            return std::make_shared<PluginOptionsTitleShadow>();
        case 10:
            return std::make_shared<PluginOptionsTitleBkgrd>();
        case 11:
            return std::make_shared<PluginOptionsPos>();
        case 12:
            return std::make_shared<PluginOptionsSize>();
        case 13:
            return std::make_shared<PluginOptionsRect>();
        case 14:
            return std::make_shared<PluginOptionsSegments>();
        case 15:
            return std::make_shared<PluginOptionsRange>();
        case 16:
            return std::make_shared<PluginOptionsTime>();
        case 17:
            return std::make_shared<PluginOptionsFArray>();
        case 18:
            return std::make_shared<PluginOptionsIArray>();
        case 19:
            return std::make_shared<PluginOptionsPicture>();
        case 20:
            return std::make_shared<PluginOptionsAudio>();
        case 21:
            return std::make_shared<PluginOptionsAngle>();
        default:
            return nullptr;
    }
}

// Keeps the order of the array but skips rejected elements, so positions can shift: if the second
// of three is rejected, the third ends up at index 1.
std::vector<std::shared_ptr<PluginOptions>> PluginResItemLoader::ParseOptions(const rapidjson::Value& array) {
    std::vector<std::shared_ptr<PluginOptions>> result;
    if (!array.IsArray()) return result;
    for (const auto& element : array.GetArray()) {
        if (auto option = ParseOption(element)) result.push_back(std::move(option));
    }
    return result;
}

// Returns null for a non-object, for a "type" that is absent or not a string, and for a type
// without a class. Otherwise the common members are filled first and the class-specific ones
// after.
std::shared_ptr<PluginOptions> PluginResItemLoader::ParseOption(const rapidjson::Value& object) {
    if (!object.IsObject()) return nullptr;
    auto typeMember = object.FindMember("type");
    if (typeMember == object.MemberEnd() || !typeMember->value.IsString()) return nullptr;
    int code = GetOptionType(std::string(typeMember->value.GetString(), typeMember->value.GetStringLength()));
    auto option = NewOption(code);
    if (!option) return nullptr;
    // Stores the numeric code, not the name, so the original spelling of "type" is not kept.
    option->type = code;
    auto title = object.FindMember("title");
    if (title != object.MemberEnd()) option->title = PickLocalizedText(title->value);
    option->uuid = optionjson::ReadStringMember(object, "uuid");
    option->location = optionjson::ReadStringMember(object, "location");
    // Absence means editable; the separate lookup is needed to tell a missing member from an
    // explicit false.
    option->editable =
        object.FindMember("editable") == object.MemberEnd() || optionjson::ReadBoolMember(object, "editable");
    option->animate = optionjson::ReadBoolMember(object, "animate");
    option->affect = PluginOptions::AffectFromText(optionjson::ReadStringMember(object, "affect"));

    // The FromJson methods are not virtual and differ in their parameters, so the concrete class
    // is found by casting. The first match wins, which means a derived class must be tested before
    // its base.
    if (auto* f = dynamic_cast<PluginOptionsFloat*>(option.get())) {
        ReadValues(*f, object);
        // ReadValues covers the four numbers and FromJson just the subtype, so both calls are
        // needed.
        f->FromJson(object);
    } else if (auto* a = dynamic_cast<PluginOptionsAngle*>(option.get())) {
        ReadValues(*a, object);
    } else if (auto* i = dynamic_cast<PluginOptionsInt*>(option.get())) {
        ReadValues(*i, object);
    } else if (auto* b = dynamic_cast<PluginOptionsBool*>(option.get())) {
        ReadValues(*b, object);
    } else if (auto* p = dynamic_cast<PluginOptionsPos*>(option.get())) {
        ReadValues(*p, object);
    } else if (auto* c = dynamic_cast<PluginOptionsColor*>(option.get())) {
        c->FromJson(object);
    } else if (auto* s = dynamic_cast<PluginOptionsString*>(option.get())) {
        // Serves both text and title options: the virtual ValueMemberName gives "text" for one and
        // "content" for the other.
        s->value = optionjson::ReadStringMember(object, s->ValueMemberName());
    } else if (auto* g = dynamic_cast<PluginOptionsSegments*>(option.get())) {
        g->FromJson(object, currentFolder);
    } else if (auto* size = dynamic_cast<PluginOptionsSize*>(option.get())) {
        ReadValues(*size, object);
    } else if (auto* rect = dynamic_cast<PluginOptionsRect*>(option.get())) {
        ReadValues(*rect, object);
    } else if (auto* range = dynamic_cast<PluginOptionsRange*>(option.get())) {
        ReadValues(*range, object);
    } else if (auto* time = dynamic_cast<PluginOptionsTime*>(option.get())) {
        ReadValues(*time, object);
    } else if (auto* farray = dynamic_cast<PluginOptionsFArray*>(option.get())) {
        farray->FromJson(object);
    } else if (auto* iarray = dynamic_cast<PluginOptionsIArray*>(option.get())) {
        iarray->FromJson(object);
    } else if (auto* picture = dynamic_cast<PluginOptionsPicture*>(option.get())) {
        // Tested ahead of PluginOptionsFile, its base class; in the other order a picture would
        // take the base FromJson and lose its `ftype`.
        picture->FromJson(object, currentFolder);
    } else if (auto* file = dynamic_cast<PluginOptionsFile*>(option.get())) {
        // Reached by file options that are not pictures. A refused path does not reject the
        // option, which is returned with `path` empty.
        file->FromJson(object, currentFolder);
    } else if (auto* attr = dynamic_cast<PluginOptionsTitleAttr*>(option.get())) {
        attr->FromJson(object, currentFolder);
    } else if (auto* colors = dynamic_cast<PluginOptionsTitleColors*>(option.get())) {
        colors->FromJson(object, currentFolder);
    } else if (auto* border = dynamic_cast<PluginOptionsTitleBorder*>(option.get())) {
        border->FromJson(object, currentFolder);
    } else if (auto* shadow = dynamic_cast<PluginOptionsTitleShadow*>(option.get())) {
        shadow->FromJson(object, currentFolder);
    } else if (auto* bkgrd = dynamic_cast<PluginOptionsTitleBkgrd*>(option.get())) {
        bkgrd->FromJson(object, currentFolder);
    }
    // An option whose class matched no branch would still be returned, with just its common
    // members set.
    return option;
}
