#pragma once
// A choice among a list of items (a segmented control). Copies share one item list; a move hands
// the list over and leaves the source without one; reading JSON always makes a new list, so a
// shared list is never changed by reading.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "src/model/effectmodel/Attribute/CustomSettingData.h"

struct SegmentItem {
    std::string icon;
    std::string title;
    int32_t data = -1;
    bool enable = true;
    bool visibility = true;
};

class Segments : public CustomSettingData {
public:
    // Kind codes; the JSON carries their names "undef", "dir", "txtalign" and "".
    static constexpr int32_t kUndef = 0;
    static constexpr int32_t kDir = 1;
    static constexpr int32_t kTextAlign = 2;
    static constexpr int32_t kUnnamed = 3;

    Segments() = default;
    Segments(const Segments&) = default;
    Segments(Segments&&) = default;
    Segments& operator=(const Segments&) = default;
    Segments& operator=(Segments&&) = default;
    ~Segments() override;

    // {"select": integer, "list": [items], "ctype": kind name}; a value without a list writes an
    // empty array.
    rapidjson::Value ToJson(rapidjson::Document& document) const override;
    // Replaces the list with a new one and clamps `select` into it when it is not empty.
    bool Unserialize(const rapidjson::Value& value) override;

    // `select` and `ctype` equal, and the lists of the same length with equal titles and icons item
    // by item (an absent list counts as empty).
    bool operator==(const Segments& other) const;
    bool operator<(const Segments&) const { return false; }

    int32_t select = 0;
    int32_t ctype = kUndef;
    std::shared_ptr<std::vector<SegmentItem>> list;
};
