/*
 * Lists the thumbnail LibRaw exposes, turns a list into an order of indexes to try, and unpacks by
 * such an index.
 */
#include "src/decoders/raw/RawThumbnailList.h"

#include <map>

#include <libraw/libraw.h>

std::vector<RawThumbnailInfo> ListRawThumbnails(const LibRaw& raw) {
    const libraw_thumbnail_t& thumbnail = raw.imgdata.thumbnail;
    // The format is known only after unpacking; the length is known once the file is open.
    if (thumbnail.tlength == 0) return {};
    return {RawThumbnailInfo{thumbnail.twidth, 0}};
}

// The map sorts by width, and emplace ignores a width it already has: {100, 0}, {300, 1}, {100, 2}
// gives 1, 0 widest first and 0, 1 narrowest first.
std::vector<int> RawThumbnailOrder(const std::vector<RawThumbnailInfo>& thumbnails, bool widestFirst) {
    std::map<int, int> byWidth;
    for (const RawThumbnailInfo& info : thumbnails) byWidth.emplace(info.width, info.index);
    std::vector<int> order;
    if (widestFirst) {
        for (auto it = byWidth.rbegin(); it != byWidth.rend(); ++it) order.push_back(it->second);
    } else {
        for (const auto& [width, index] : byWidth) order.push_back(index);
    }
    return order;
}

int UnpackRawThumbnail(LibRaw& raw, int index) {
    if (index != 0) return LIBRAW_REQUEST_FOR_NONEXISTENT_IMAGE;
    return raw.unpack_thumb();
}
