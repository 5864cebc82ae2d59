#pragma once
// ICC profiles for the export tests, made here byte by byte (version 2, as cameras and phones
// embed them), source files that carry them (written by PIL, which embeds any bytes as given),
// and exiftool's reading of the profile a written file carries.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace iccfixture {

// A display profile of RGB samples: Display P3 colorants (adapted to D50) and a 2.2 gamma.
std::vector<uint8_t> DisplayP3();
// A display profile of grey samples: a 2.2 gamma.
std::vector<uint8_t> GreyGamma22();
// The header and description of a CMYK print profile, as a JPEG made for print carries one.
std::vector<uint8_t> CmykPrint();

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// A small picture file in PIL's `mode` ("RGB", "L", "CMYK") and the format of the path's extension
// (JPEG, PNG, TIFF), with `profile` embedded unless it is empty. False (and PIL's words in `output`)
// when PIL could not write it.
bool WritePictureWithProfile(const std::string& path, const std::string& mode,
                             const std::vector<uint8_t>& profile, std::string* output = nullptr);

// The profile exiftool finds in the file (its "-ICC_Profile" bytes); empty when it finds none, and
// both one after the other when the file holds two (one in the EXIF block, say).
std::vector<uint8_t> ExifToolProfile(const std::string& path);

// The same for several files in one run of exiftool (whose start is most of a reading), by path;
// `scratch` is a folder it may make and remove.
std::map<std::string, std::vector<uint8_t>> ExifToolProfiles(const std::vector<std::string>& paths,
                                                             const std::string& scratch);

}  // namespace iccfixture
