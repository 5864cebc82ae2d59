/*
 * Keeps one text per name part and joins the parts a caller lists, in the caller's order, into a
 * file name. The setters turn style keys, scales and blend modes into short tokens, and a style
 * key or blend mode that gives no token leaves the earlier text standing. GenerateExportName reads
 * those texts, skips the empty ones and masks the separators in the rest. GenerateFileName puts a
 * fallback around it, so its caller gets a name even when no part has text. The generating calls
 * change nothing in the object, so the setters have to run first.
 */
#include "src/base/imageoutput/ExportNameInfo.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>

#include "src/foundation/utils/DirectroyOperations.h"
#include "src/foundation/utils/Logging.h"
#include "src/foundation/utils/StringHelper.h"

namespace {

// Truncated toward zero; non-finite or out-of-range sizes give 0 rather than undefined behaviour.
int ToInt(double value) {
    // NaN fails both comparisons below and would reach the cast, so it is caught here. An infinity
    // gives 0 as well, while a finite size past the range is clamped: 1e12 becomes 2147483647.
    if (!std::isfinite(value)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

}  // namespace

std::string ExportNameInfo::SafeNamePart(std::string part) {
    for (char& c : part) {
        // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would count as below
        // 0x20. Compared as unsigned it is kept, so multi-byte letters stay whole.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F) c = '_';
    }
    return part;
}

ExportNameInfo::ExportNameInfo()
    : mStyleNames{{"moreDetail-v2", "MoreDetail-v2"},
                  {"moreDetail-v3", "MoreDetail-v3"},
                  {"smooth-v2", "Smooth-v2"},
                  {"smooth-v3", "Tavenor-v3"},
                  {"photo-v3", "Dostrin-v3"}} {}

std::string ExportNameInfo::styleToken(const std::string& styleKey) const {
    if (styleKey.empty()) return {};
    auto it = mStyleNames.find(styleKey);
    if (it != mStyleNames.end()) return it->second;
    // The catalogue's own styles ("smooth", "moreDetail") are named after their key, first letter
    // up, as the older tokens are ("Smooth-v2"): every style a catalogue offers has a part.
    std::string token = styleKey;
    // Only an ASCII small letter changes; a key that starts with a digit or a capital is used as
    // it is. Reading token[0] relies on the empty key having returned above.
    if (token[0] >= 'a' && token[0] <= 'z') token[0] = static_cast<char>(token[0] - 'a' + 'A');
    return token;
}

void ExportNameInfo::setNameStyle(const std::string& styleKey) {
    const std::string token = styleToken(styleKey);
    if (token.empty()) {
        LOG_WARN("ExportNameInfo::setNameStyle fail %s", styleKey.c_str());
        return;
    }
    mStyle = token;
}

void ExportNameInfo::setName2pass(const std::string& styleKey) {
    const std::string token = styleToken(styleKey);
    if (token.empty()) {
        LOG_WARN("ExportNameInfo::setName2pass fail %s", styleKey.c_str());
        return;
    }
    mTwoPassStyle = "2pass_" + token;
}

void ExportNameInfo::setNameScaleParts(bool hasCustomSize, bool usesResolution, int resolution, int ratio) {
    // Clearing, rather than keeping an older scale, is what makes GenerateExportName show the
    // pixel size in the Upscale place.
    if (hasCustomSize) {
        mScale.clear();
        return;
    }
    if (usesResolution) {
        static const char* const kClasses[] = {"1K", "2K", "4K", "8K"};
        // Classes count from 1, so 3 reads kClasses[2], "4K". A number outside 1 to 4 falls
        // through to the ratio text, such as "x2".
        if (resolution >= 1 && resolution <= 4) {
            mScale = kClasses[resolution - 1];
            return;
        }
    }
    mScale = FormatString("x%d", ratio);
}

void ExportNameInfo::setNameResolutionValues(double width, double height) {
    mResolution = std::to_string(ToInt(width)) + "x" + std::to_string(ToInt(height));
}

void ExportNameInfo::setNameFaceEnhance(const int& blendMode) {
    switch (blendMode) {
        case 0:
            mFaceEnhance = "routine";
            break;
        case 1:
            mFaceEnhance = "gradient";
            break;
        case 2:
            break;
        default:
            LOG_WARN("ExportNameInfo::setNameFaceEnhance fail");
            break;
    }
}

std::string ExportNameInfo::GenerateExportName(std::vector<ExportNameType> types) const {
    if (types.empty()) {
        LOG_WARN("GenerateExportName() faile.");
        return {};
    }
    std::string result;
    // Each part brings its own leading "_", so an empty part leaves no doubled separator and the
    // result starts with one "_" too many, which the final substr(1) drops: "cat", "" and "x4"
    // give "_cat_x4", then "cat_x4".
    auto append = [&result](const std::string& part) {
        if (part.empty()) return;
        result += '_';
        result += SafeNamePart(part);
    };
    // Looked up over the whole list beforehand, because Resolution may stand after Upscale. With a
    // custom size of 800x600, Upscale alone gives "800x600", and Upscale with Resolution still
    // shows it once.
    const bool listsResolution = std::find(types.begin(), types.end(), Resolution) != types.end();
    for (const ExportNameType type : types) {
        switch (type) {
            case OriginalName:
                append(mOriginalName);
                break;
            case CustomText:
                append(mCustomText);
                break;
            case AIModel:
                append(mStyle);
                break;
            case Upscale:
                // A custom size has no scale text: show the size unless it is listed on its own.
                if (!mScale.empty()) {
                    append(mScale);
                } else if (!listsResolution) {
                    append(mResolution);
                }
                break;
            case Resolution:
                append(mResolution);
                break;
            case TwoPassAIModel:
                append(mTwoPassStyle);
                break;
            case FaceRestoration:
                append(mFaceEnhance);
                break;
            case Date: {
                const std::time_t now = std::time(nullptr);
                // localtime_r fills this local struct, where localtime would share one buffer
                // between threads. The text is "D" and 14 digits, so names made within the same
                // second get the same date part.
                std::tm local{};
                localtime_r(&now, &local);
                char text[32] = {};
                std::strftime(text, sizeof(text), "D%Y%m%d%H%M%S", &local);
                append(text);
                break;
            }
            default:
                LOG_WARN("GenerateExportName() nameType faile%d.", static_cast<int>(type));
                break;
        }
    }
    if (result.empty()) {
        LOG_WARN("GenerateExportName() faile.");
        return {};
    }
    return result.substr(1);
}

std::string ExportNameInfo::GenerateFileName(const std::vector<ExportNameType>& types) const {
    std::string name = GenerateExportName(types);
    // The cleaning runs on a copy and only its verdict counts here; the name returned is the
    // uncleaned one.
    std::string cleaned = name;
    if (name.empty() || !FileOperations::SanitizeFileName(cleaned)) {
        name = mOriginalName;
        if (name.empty()) name = "image";
    }
    // The original name has not been through the masking in GenerateExportName, so it is masked
    // here. A composed name passes unchanged, since masking twice gives the same text.
    return SafeNamePart(name);
}
