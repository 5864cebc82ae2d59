/*
 * Writes plain test pictures, then hands them to the exiftool command line to set or list their
 * EXIF. Each exiftool call is built as one shell command with its arguments quoted, and goes
 * through a helper that collects the output and the exit status. Writing judges success by that
 * status, while listing parses the output text into a map. Pictures and edits normally live in a
 * scratch folder that its owner removes on destruction.
 */
#include "tests/base/imageoutput/exiv2/ExifToolFiles.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "src/base/imageoutput/JpegOutput.h"
#include "src/base/imageoutput/PngOutput.h"

namespace exiftest {

namespace {

// A single quote can't be escaped inside single quotes, so each one closes the string, adds an
// escaped quote and reopens it: it's becomes 'it'\''s'.
std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The command's standard output; `status` its exit status.
std::string Run(const std::string& command, int& status) {
    // The pointer closes the pipe if reading throws.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) throw std::runtime_error("popen failed: " + command);
    std::string output;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) output.append(buffer, n);
    // Releasing first means the pipe is closed exactly once, here, where its status is needed.
    status = pclose(pipe.release());
    return output;
}

}  // namespace

void WritePicture(const std::string& path, int width, int height) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7 % 251);
    const bool png = path.size() > 4 && path.substr(path.size() - 4) == ".png";
    std::unique_ptr<ImageOutput> writer;
    if (png)
        writer = std::make_unique<PngOutput>();
    else
        writer = std::make_unique<JpegOutput>();
    if (!writer->open(path) || !writer->cvColorCon(pixels.data(), width, height, false) || !writer->close())
        throw std::runtime_error("cannot write " + path);
}

bool ExifToolWrite(const std::string& path, const std::vector<std::string>& arguments) {
    std::string command = "exiftool -q -q -overwrite_original";
    for (const std::string& argument : arguments) command += " " + Quoted(argument);
    // Error text joins the output that the caller drops, so only the exit status tells of a
    // failure.
    command += " " + Quoted(path) + " 2>&1";
    int status = 0;
    Run(command, status);
    return status == 0;
}

std::map<std::string, std::string> ExifTags(const std::string& path) {
    int status = 0;
    // The status goes unused: a failed run gives an empty map, just like a file without EXIF.
    const std::string output =
        Run("exiftool -n -args -G1 -EXIF:All " + Quoted(path) + " 2>/dev/null", status);
    std::map<std::string, std::string> tags;
    size_t start = 0;
    for (size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = output.substr(start, end - start);
        const size_t equals = line.find('=');
        if (line.size() < 2 || line[0] != '-' || equals == std::string::npos) continue;
        // "-IFD0:Orientation=6" gives key "IFD0:Orientation" and value "6"; only the first equals
        // sign splits, so a value may contain more.
        tags[line.substr(1, equals - 1)] = line.substr(equals + 1);
    }
    return tags;
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    // A file that can't be opened gives an empty vector, not an exception.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

ScratchFolder::ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "exif-XXXXXX").string();
    // mkdtemp replaces the six X's in the string itself, so the pattern must be writable and holds
    // the real name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder = pattern;
}

ScratchFolder::~ScratchFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

}  // namespace exiftest
