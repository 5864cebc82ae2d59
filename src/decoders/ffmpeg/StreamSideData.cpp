/*
 * Translates FFmpeg's metadata entries and side-data structures into plain rotation, mirror and
 * colour values. ReadRotation tries its sources in a fixed order and returns at the first that
 * applies, using RotationFromDisplayMatrix for the last of them. The two Apply functions copy into
 * a caller's ColorParameter, and nothing is kept between calls.
 */
#include "src/decoders/ffmpeg/StreamSideData.h"

#include <cstdlib>
#include <cstring>

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/dict.h>
#include <libavutil/display.h>
#include <libavutil/mastering_display_metadata.h>
#include <libavutil/pixfmt.h>
}

#include "src/model/effectmodel/ColorParameter.h"

// FFmpeg's angle is counterclockwise from -180 to 180, and the result is clockwise: -90 gives 90,
// 90 gives 270 and 0 gives 360. Fractions are cut off towards zero first.
int32_t RotationFromDisplayMatrix(const int32_t* matrix) {
    const double angle = av_display_rotation_get(matrix);
    if (angle != angle) return 360;  // a degenerate matrix has no angle
    const int32_t a = static_cast<int32_t>(angle);
    return a < 0 ? -a : 360 - a;
}

bool ReadRotation(const AVDictionary* metadata, const AVPacketSideData* sideData, int sideDataCount,
                  int32_t& rotation, bool* mirrored) {
    if (metadata) {
        if (const AVDictionaryEntry* entry = av_dict_get(metadata, "rotate", nullptr, AV_DICT_MATCH_CASE)) {
            int32_t value = std::atoi(entry->value);
            // Brings a counterclockwise entry into the clockwise range: -90 becomes 270.
            if (value < 0) value += 360;
            rotation = value;
            if (mirrored) *mirrored = false;
            return true;
        }
        if (const AVDictionaryEntry* entry = av_dict_get(metadata, "Orientation", nullptr, AV_DICT_IGNORE_SUFFIX)) {
            const int orientation = std::atoi(entry->value);
            // The mirrored values are a left-right mirror followed by the turn of the table below.
            if (mirrored && orientation >= 1 && orientation <= 8) {
                *mirrored = orientation == 2 || orientation == 4 || orientation == 5 || orientation == 7;
            }
            switch (orientation) {
                case 1:
                case 2: rotation = 0; break;
                case 3:
                case 4: rotation = 180; break;
                case 5:
                case 8: rotation = 270; break;
                case 6:
                case 7: rotation = 90; break;
                // An unknown orientation leaves rotation and mirror as the caller set them, yet
                // the result is still true and the display matrix isn't consulted.
                default: break;
            }
            return true;
        }
    }
    for (int i = 0; sideData && i < sideDataCount; ++i) {
        if (sideData[i].type != AV_PKT_DATA_DISPLAYMATRIX) continue;
        // A matrix needs nine 4-byte values, 36 bytes; a shorter or empty entry is passed over and
        // the search goes on.
        if (!sideData[i].data || sideData[i].size < 9 * static_cast<int>(sizeof(int32_t))) continue;
        rotation = RotationFromDisplayMatrix(reinterpret_cast<const int32_t*>(sideData[i].data));
        if (mirrored) *mirrored = false;
        return true;
    }
    return false;
}

void ApplyMasteringDisplay(const AVMasteringDisplayMetadata& metadata, ColorParameter& color) {
    // Primaries and luminance have separate flags, and a group that is absent leaves the values in
    // `color` untouched.
    if (metadata.has_primaries) {
        for (int i = 0; i < 3; ++i) {
            // The x and y pairs are laid out flat: primary 1 goes to slots 2 and 3.
            color.displayPrimaries[2 * i].num = metadata.display_primaries[i][0].num;
            color.displayPrimaries[2 * i].den = metadata.display_primaries[i][0].den;
            color.displayPrimaries[2 * i + 1].num = metadata.display_primaries[i][1].num;
            color.displayPrimaries[2 * i + 1].den = metadata.display_primaries[i][1].den;
        }
        color.whitePoint[0].num = metadata.white_point[0].num;
        color.whitePoint[0].den = metadata.white_point[0].den;
        color.whitePoint[1].num = metadata.white_point[1].num;
        color.whitePoint[1].den = metadata.white_point[1].den;
        color.hasPrimaries = true;
    }
    if (metadata.has_luminance) {
        color.minLuminance.num = metadata.min_luminance.num;
        color.minLuminance.den = metadata.min_luminance.den;
        color.maxLuminance.num = metadata.max_luminance.num;
        color.maxLuminance.den = metadata.max_luminance.den;
        color.hasLuminance = true;
    }
}

// Unlike the mastering data these two values have no presence flag, so they overwrite the old ones
// even when they are 0.
void ApplyContentLight(const AVContentLightMetadata& metadata, ColorParameter& color) {
    color.maxCll = metadata.MaxCLL;
    color.maxFall = metadata.MaxFALL;
}

bool IsHdrTransfer(int32_t transfer) {
    return transfer == AVCOL_TRC_SMPTE2084 || transfer == AVCOL_TRC_ARIB_STD_B67;
}
