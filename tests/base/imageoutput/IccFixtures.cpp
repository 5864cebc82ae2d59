/*
 * Builds small ICC profiles in memory, puts them into pictures and reads embedded profiles back.
 * The tag helpers each return one tag's data with big-endian numbers, and Profile lays these out
 * behind a header and a tag table. Pictures are written by a Python script using Pillow and
 * profiles are read by exiftool, both started through RunCommand, whose captured text is the only
 * sign of success or failure. Helper files are created next to the picture or in a scratch folder
 * and removed afterwards.
 */
#include "tests/base/imageoutput/IccFixtures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <utility>

namespace iccfixture {

namespace {

// Most significant byte first, as ICC data requires: 0x02100000 is stored as 02 10 00 00. The four
// bytes must already exist, since nothing is grown here.
void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

void Append32(std::vector<uint8_t>& bytes, uint32_t value) {
    bytes.resize(bytes.size() + 4);
    Put32(bytes, bytes.size() - 4, value);
}

// The length is passed because the type texts contain zero bytes; strlen would stop after "desc"
// and lose the four reserved bytes.
void AppendText(std::vector<uint8_t>& bytes, const char* text, size_t length) {
    bytes.insert(bytes.end(), text, text + length);
}

// s15Fixed16Number.
uint32_t Fixed(double value) {
    // 1.0 becomes 0x00010000 and 0.9642 becomes 63190. Negative values go through int32_t to keep
    // their two's complement form: -0.0011 gives -72, stored as 0xFFFFFFB8.
    return static_cast<uint32_t>(static_cast<int32_t>(std::lround(value * 65536.0)));
}

std::vector<uint8_t> XyzTag(double x, double y, double z) {
    std::vector<uint8_t> tag;
    AppendText(tag, "XYZ \0\0\0\0", 8);
    Append32(tag, Fixed(x));
    Append32(tag, Fixed(y));
    Append32(tag, Fixed(z));
    return tag;
}

// textDescriptionType with an ASCII description only.
std::vector<uint8_t> DescriptionTag(const std::string& text) {
    std::vector<uint8_t> tag;
    AppendText(tag, "desc\0\0\0\0", 8);
    // The count includes the terminating zero: 19 for the 18 characters of "Fixture Display P3".
    Append32(tag, static_cast<uint32_t>(text.size() + 1));
    AppendText(tag, text.c_str(), text.size() + 1);
    tag.resize(tag.size() + 4 + 4 + 2 + 1 + 67, 0);  // no Unicode and no ScriptCode description
    return tag;
}

std::vector<uint8_t> TextTag(const std::string& text) {
    std::vector<uint8_t> tag;
    AppendText(tag, "text\0\0\0\0", 8);
    AppendText(tag, text.c_str(), text.size() + 1);
    return tag;
}

// A curve of one gamma value (u8Fixed8Number).
std::vector<uint8_t> GammaTag(double gamma) {
    // The count of 1 marks a single gamma value instead of a table of points. 2.2 * 256 is cut to
    // 563, 0x0233, so the bytes are 02 33 and the tag is 14 bytes long.
    std::vector<uint8_t> tag;
    AppendText(tag, "curv\0\0\0\0", 8);
    Append32(tag, 1);
    tag.push_back(static_cast<uint8_t>(static_cast<int>(gamma * 256) >> 8));
    tag.push_back(static_cast<uint8_t>(static_cast<int>(gamma * 256) & 0xff));
    return tag;
}

// A header, the tag table and the tags' data (each on four bytes); tags given the same data share it.
std::vector<uint8_t> Profile(const char* deviceClass, const char* colourSpace, const char* connection,
                             const std::vector<std::pair<const char*, std::vector<uint8_t>>>& tags) {
    // Header fields that are not set below stay zero.
    std::vector<uint8_t> profile(128, 0);
    Put32(profile, 8, 0x02100000);  // version 2.1
    // Exactly four characters are copied from each signature, which is why short ones such as "RGB
    // " carry a trailing space.
    std::copy(deviceClass, deviceClass + 4, profile.begin() + 12);
    std::copy(colourSpace, colourSpace + 4, profile.begin() + 16);
    std::copy(connection, connection + 4, profile.begin() + 20);
    // A fixed date keeps the profile's bytes the same in every run.
    const uint16_t date[6] = {2024, 1, 31, 12, 0, 0};
    for (int i = 0; i < 6; ++i) {
        profile[24 + 2 * i] = static_cast<uint8_t>(date[i] >> 8);
        profile[25 + 2 * i] = static_cast<uint8_t>(date[i] & 0xff);
    }
    std::copy_n("acsp", 4, profile.begin() + 36);
    // The connection space's illuminant, D50.
    Put32(profile, 68, Fixed(0.9642));
    Put32(profile, 72, Fixed(1.0));
    Put32(profile, 76, Fixed(0.8249));
    Append32(profile, static_cast<uint32_t>(tags.size()));
    // The table starts at byte 132, after the tag count. Its whole length is reserved before any
    // data is appended, so the offsets noted below are final.
    const size_t table = profile.size();
    profile.resize(table + 12 * tags.size(), 0);
    std::vector<std::pair<const std::vector<uint8_t>*, size_t>> placed;
    for (size_t i = 0; i < tags.size(); ++i) {
        const auto& [signature, data] = tags[i];
        // Zero can stand for "not placed yet" because data never starts before the end of the
        // table.
        size_t offset = 0;
        for (const auto& [other, at] : placed)
            if (*other == data) offset = at;
        if (offset == 0) {
            offset = profile.size();
            profile.insert(profile.end(), data.begin(), data.end());
            // Pads the data so that the next tag starts on a multiple of four; a 14-byte curve
            // takes 16. The table still records the unpadded 14.
            profile.resize((profile.size() + 3) / 4 * 4, 0);
            placed.emplace_back(&data, offset);
        }
        std::copy(signature, signature + 4, profile.begin() + static_cast<long>(table + 12 * i));
        Put32(profile, table + 12 * i + 4, static_cast<uint32_t>(offset));
        Put32(profile, table + 12 * i + 8, static_cast<uint32_t>(data.size()));
    }
    // The total size goes into the first field last, once all data and padding are in place.
    Put32(profile, 0, static_cast<uint32_t>(profile.size()));
    return profile;
}

// Returns what the command printed, zero bytes included. The exit status is dropped, and a pipe
// that can't be opened gives an empty string, so callers must judge by the text.
std::string RunCommand(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return output;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    ::pclose(pipe);
    return output;
}

}  // namespace

std::vector<uint8_t> DisplayP3() {
    // One curve for all three channels: Profile stores it once, and the three table entries point
    // at offset 468.
    const std::vector<uint8_t> gamma = GammaTag(2.2);
    return Profile("mntr", "RGB ", "XYZ ",
                   {{"desc", DescriptionTag("Fixture Display P3")},
                    {"cprt", TextTag("No copyright, test fixture")},
                    {"wtpt", XyzTag(0.9642, 1.0, 0.8249)},
                    {"rXYZ", XyzTag(0.5151, 0.2412, -0.0011)},
                    {"gXYZ", XyzTag(0.2920, 0.6922, 0.0419)},
                    {"bXYZ", XyzTag(0.1571, 0.0666, 0.7841)},
                    {"rTRC", gamma},
                    {"gTRC", gamma},
                    {"bTRC", gamma}});
}

std::vector<uint8_t> GreyGamma22() {
    return Profile("mntr", "GRAY", "XYZ ",
                   {{"desc", DescriptionTag("Fixture Grey Gamma 2.2")},
                    {"cprt", TextTag("No copyright, test fixture")},
                    {"wtpt", XyzTag(0.9642, 1.0, 0.8249)},
                    {"kTRC", GammaTag(2.2)}});
}

// Has no colour conversion tables, so it can be embedded and recognised as CMYK but not used to
// convert colours.
std::vector<uint8_t> CmykPrint() {
    return Profile("prtr", "CMYK", "Lab ",
                   {{"desc", DescriptionTag("Fixture CMYK Print")},
                    {"cprt", TextTag("No copyright, test fixture")},
                    {"wtpt", XyzTag(0.9642, 1.0, 0.8249)}});
}

// Replaces an existing file. The stream closes on return, so a command started next sees all the
// bytes.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool WritePictureWithProfile(const std::string& path, const std::string& mode,
                             const std::vector<uint8_t>& profile, std::string* output) {
    const std::string profilePath = path + ".icc";
    // An empty profile becomes an empty file, which the script treats as none: the picture is then
    // saved without a profile.
    WriteBytes(profilePath, profile);
    // A gradient, so that the JPEG is no single colour; the profile's bytes exactly as given.
    const std::string script =
        "import sys\n"
        "from PIL import Image\n"
        "path, mode, icc = sys.argv[1], sys.argv[2], open(sys.argv[3], 'rb').read()\n"
        "im = Image.linear_gradient('L').resize((40, 30)).convert(mode)\n"
        "options = {'icc_profile': icc} if icc else {}\n"
        "im.save(path, **options)\n"
        "print('written')\n";
    const std::string scriptPath = path + ".py";
    WriteBytes(scriptPath, std::vector<uint8_t>(script.begin(), script.end()));
    // Error output is merged in, so a Python traceback reaches the caller through output, and any
    // extra line makes the comparison with "written" fail.
    const std::string said = RunCommand("/usr/bin/python3 '" + scriptPath + "' '" + path + "' " + mode +
                                        " '" + profilePath + "' 2>&1");
    std::remove(scriptPath.c_str());
    std::remove(profilePath.c_str());
    if (output) *output = said;
    return said == "written\n";
}

std::vector<uint8_t> ExifToolProfile(const std::string& path) {
    const std::string bytes = RunCommand("exiftool -a -b -ICC_Profile '" + path + "' 2>/dev/null");
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

std::map<std::string, std::vector<uint8_t>> ExifToolProfiles(const std::vector<std::string>& paths,
                                                             const std::string& scratch) {
    namespace fs = std::filesystem;
    std::map<std::string, std::vector<uint8_t>> profiles;
    std::set<std::string> names;
    // Results are told apart by file name alone, so "a/x.jpg" and "b/x.jpg" leave one name for two
    // paths and take the slower way below.
    for (const std::string& path : paths) names.insert(fs::path(path).filename().string());
    if (paths.empty() || names.size() != paths.size()) {
        // Files of one name would share a profile file: one run each.
        for (const std::string& path : paths) profiles[path] = ExifToolProfile(path);
        return profiles;
    }
    // The scratch folder is emptied first, because a leftover "x.jpg.icc" could be taken for this
    // run's result. Whatever the caller kept there is lost.
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    // -w writes what each file would print to a file of its own, and nothing for a file without one.
    std::string command = "exiftool -q -a -b -ICC_Profile -w '" + scratch + "/%f.%e.icc'";
    for (const std::string& path : paths) command += " '" + path + "'";
    RunCommand(command + " 2>/dev/null");
    for (const std::string& path : paths) {
        // The name matches the -w pattern: "x.jpg" is read from "x.jpg.icc". If exiftool wrote no
        // such file, the stream yields nothing and the path still gets an entry, an empty one.
        std::ifstream in(scratch + "/" + fs::path(path).filename().string() + ".icc", std::ios::binary);
        profiles[path] =
            std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    fs::remove_all(scratch);
    return profiles;
}

}  // namespace iccfixture
