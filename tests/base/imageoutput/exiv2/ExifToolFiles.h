#pragma once
// Pictures made by our own writers (no metadata) and their EXIF as exiftool, a reader and writer
// independent of Exiv2, sees and sets it; for the tests of the EXIF module, which link no Exiv2.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace exiftest {

// A JPEG or PNG (by the extension) of a gradient, written by JpegOutput or PngOutput.
void WritePicture(const std::string& path, int width, int height);
// Sets tags with exiftool, in place ("-Orientation#=6"); false when exiftool fails.
bool ExifToolWrite(const std::string& path, const std::vector<std::string>& arguments);
// Every EXIF tag exiftool reads in the file, values as numbers where they are ("IFD0:Orientation"
// -> "6"); empty when it finds none.
std::map<std::string, std::string> ExifTags(const std::string& path);
std::vector<uint8_t> ReadBytes(const std::string& path);

// A fresh folder under the test's temporary folder, removed with the object.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    std::string Path(const std::string& name) const { return (folder / name).string(); }

private:
    std::filesystem::path folder;
};

}  // namespace exiftest
