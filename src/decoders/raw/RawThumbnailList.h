#pragma once
// The embedded thumbnails of a camera RAW file and the order in which they are tried. LibRaw 0.20
// exposes one thumbnail (unpack_thumb), so the list holds at most that one, at index 0; the order
// works on any number, so a LibRaw with a thumbnail list can feed it unchanged.

#include <vector>

class LibRaw;

struct RawThumbnailInfo {
    int width = 0;
    int index = 0;
};

// The thumbnails of an opened file, in index order; empty when it has none.
std::vector<RawThumbnailInfo> ListRawThumbnails(const LibRaw& raw);

// The indexes to try, first choice first: by width, widest first or narrowest first. Of several
// thumbnails of one width only the first (lowest index) is tried.
std::vector<int> RawThumbnailOrder(const std::vector<RawThumbnailInfo>& thumbnails, bool widestFirst);

// Unpacks the thumbnail at `index` (LibRaw's result code; a missing index is refused).
int UnpackRawThumbnail(LibRaw& raw, int index);
