#pragma once
// The EXIF block of one image file: read from a source (with the file's ICC profile, in the same
// read), edited for export (prompt, orientation, thumbnail, resolution, pixel size) and written into
// a finished output file. This class is the
// only one that reaches Exiv2, through the EXIF module loaded on first use (ExifModule); no operation
// throws. Without the module every block reads empty (with a warning) and nothing is written.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One EXIF entry as text, for logging and inspection.
struct ExifEntry {
    std::string key;       // "Exif.Image.Orientation"
    std::string typeName;  // "Short"
    std::string value;     // Exiv2's text form of the value
};

class ExifMetaData {
public:
    // An empty block (no entries, invalid byte order).
    ExifMetaData();
    // Reads the file's EXIF block and, in the same read, its ICC profile; an unreadable file gives an
    // empty block, no profile and a warning.
    explicit ExifMetaData(const std::string& path);
    ExifMetaData(const ExifMetaData& other);
    ExifMetaData& operator=(const ExifMetaData& other);
    ExifMetaData(ExifMetaData&&) noexcept;
    ExifMetaData& operator=(ExifMetaData&&) noexcept;
    ~ExifMetaData();

    // The ICC profile of the file the block was read from, as stored (a TIFF's InterColorProfile
    // among them, which eraseIccProfile leaves here), or for a PNG stating its colour space with
    // gAMA and cHRM alone the profile made of them (PngColourChunks); empty when it has none, the
    // read failed or the block was not read from a file.
    const std::vector<uint8_t>& iccProfile() const { return mIccProfile; }

    // The ICC profile embedded in an image file held in memory (`path` names it in messages); empty
    // when there is none or Exiv2 cannot read the bytes (logged at WARN).
    static std::vector<uint8_t> readIccProfile(const uint8_t* data, size_t size, const std::string& path);

    // Replaces the EXIF block of an existing image file by this one's entries.
    static bool writeExifMetaData(const std::string& path, const ExifMetaData& exif);
    // The same for an image file held in memory (`file` is replaced by the file with the entries);
    // false (logged, `file` unchanged) when Exiv2 cannot write them there.
    bool writeInto(std::vector<uint8_t>& file) const;
    // The entries as one TIFF-structured EXIF block in the source's byte order (little-endian
    // when there was none), as a PNG eXIf chunk holds it. Empty when there are no entries or
    // Exiv2 cannot encode them (with a warning).
    std::vector<uint8_t> encodeBlock() const;

    // The user comment (the prompt of generated images) as UTF-8; empty when there is none or its
    // character code is undefined.
    std::string getExifUserCommentString() const;
    // Rotation in degrees from the orientation tag: 6 -> 90, 3 -> 180, 8 -> 270, else 0.
    int getOrientation() const;
    // The orientation value as stored (1 to 8, mirrored ones included); 0 when there is none.
    int getOrientationTag() const;
    std::vector<ExifEntry> getExifData() const;
    bool empty() const;

    void resetOrientation();
    void eraseThumbnail();
    // Removes the profile a TIFF keeps among its tags (InterColorProfile): an export's writers put
    // the source's profile in the format's own place, and only where it describes the file's samples.
    void eraseIccProfile();
    // X/Y resolution and unit all present, a positive integer value and a unit of 1, 2 or 3.
    bool hasResolution() const;
    void getResolution(int& value, int& unit) const;
    // Value in a DpiUnit (2 inch, 3 centimetre, 4 metre: stored per inch when a whole number of dots
    // per inch gives the value back, else as the exact fraction per centimetre). Other units, and a
    // value of 0 or less, leave the tags as they are.
    void setResolution(const int& value, const int& unit);
    // A non-empty text is stored as Unicode; an empty one leaves an empty comment.
    void setUserComment(const std::string& text);
    // The pixel-dimension tags of the Exif directory.
    void setPixelDimensions(int width, int height);

    // How much of the source's EXIF an export carries: all of it (the window), all but the GPS
    // position, or none (the colour profile, read with the block, stays for the writers).
    enum class Carried { All, WithoutGps, None };
    // The edits every exported picture gets: the prompt emptied unless kept, orientation reset
    // (the pixels are already upright), no thumbnail (it shows the source), no ICC profile (see
    // eraseIccProfile), the output's size; then what `carried` leaves out.
    void prepareForExport(bool keepPrompt, int width, int height, Carried carried = Carried::All);

private:
    void readExifMetaData(const std::string& path);
    // The module's block, made on the first edit of an empty one; null without the module.
    void* editable();

    struct Block;  // the module's block: Exiv2's entry list and the byte order of the source's block
    std::unique_ptr<Block> mBlock;
    std::vector<uint8_t> mIccProfile;
};
