#pragma once
// The parts of one exported picture's file name, and the name composed from the parts a user
// picked, in the user's order, joined by "_". No folder, no extension. Nothing throws.

#include <map>
#include <string>
#include <vector>

// The parts a name can be made of.
enum ExportNameType : int {
    OriginalName = 0,     // source file name without extension
    CustomText = 1,       // the user's text
    AIModel = 2,          // token of the super-resolution style
    Upscale = 3,          // scale ("x4") or resolution class ("4K")
    Resolution = 4,       // output size, "3840x2160"
    TwoPassAIModel = 5,   // "2pass_" and the second pass's style token
    FaceRestoration = 6,  // face blend mode
    Date = 7,             // local date and time of naming, "D20240131235959"
};

class ExportNameInfo {
public:
    ExportNameInfo();

    void setNameOriginal(const std::string& text) { mOriginalName = text; }
    void setNameCustomText(const std::string& text) { mCustomText = text; }
    void setNameFaceEnhanceText(const std::string& text) { mFaceEnhance = text; }
    // Style keys of the super-resolution models ("smooth-v2", "smooth"); an empty key leaves the part.
    void setNameStyle(const std::string& styleKey);
    void setName2pass(const std::string& styleKey);
    // Any scale record with HasCustomSize(), UsesResolution(), GetResolution() and GetRatio().
    template <class Scale>
    void setNameScale(const Scale& scale) {
        setNameScaleParts(scale.HasCustomSize(), scale.UsesResolution(), scale.GetResolution(),
                          scale.GetRatio());
    }
    // Any size record with x (width) and y (height) convertible to double.
    template <class Size>
    void setNameResolution(const Size& size) {
        setNameResolutionValues(static_cast<double>(size.x), static_cast<double>(size.y));
    }
    // 0 "routine", 1 "gradient", 2 leaves the part as it is.
    void setNameFaceEnhance(const int& blendMode);

    // A part's text as it may stand in a file name: "/", "\\" and control characters become "_",
    // so no part can name a folder or leave the export folder.
    static std::string SafeNamePart(std::string part);
    // The composed name, every part made safe; empty (with a warning) when no part gives any text.
    std::string GenerateExportName(std::vector<ExportNameType> types) const;
    // The file's name without its extension, as every export writes it: the composed name, or where
    // that is empty or nothing once cleaned (only dots or blanks: never a hidden ".png"), the
    // original name made safe, else "image".
    std::string GenerateFileName(const std::vector<ExportNameType>& types) const;

    void setNameScaleParts(bool hasCustomSize, bool usesResolution, int resolution, int ratio);
    void setNameResolutionValues(double width, double height);

    const std::string& originalName() const { return mOriginalName; }
    const std::string& scale() const { return mScale; }
    const std::string& resolution() const { return mResolution; }
    const std::string& faceEnhance() const { return mFaceEnhance; }

private:
    // The name part of a style key: the table's token for the older keys, else the key with its
    // first letter upper-cased; empty for an empty key.
    std::string styleToken(const std::string& styleKey) const;

    std::string mOriginalName;
    std::string mCustomText;
    std::string mStyle;
    std::string mScale;
    std::string mResolution;
    std::string mTwoPassStyle;
    std::string mFaceEnhance;
    std::map<std::string, std::string> mStyleNames;
};
