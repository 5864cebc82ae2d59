/*
 * Builds test packages and handles the scratch files around them. A package takes two stages: the
 * file list text and the content are joined and compressed into one stream, then that stream is
 * enciphered under a fresh random key and IV and put behind a header that carries the pair in
 * wrapped form. A test with a stream of its own can enter at the second stage.
 */
#include "PackageTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>

#include "src/platform/lzma/PackageCipher.h"
#include "src/platform/lzma/PackageWrapKey.h"
#include "src/platform/lzma/ResourcePackage.h"
#include "src/platform/lzma/lzmahelper.h"

namespace fs = std::filesystem;

namespace packagetest {

ScratchFolder::ScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "pm_lzma_XXXXXX").string();
    // mkdtemp creates the folder and replaces the X characters in the buffer it is given, so the
    // pattern has to be writable and the path is taken from it only afterwards.
    if (!mkdtemp(pattern.data())) std::abort();
    path = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ec;
    // With an error code a failed removal is dropped instead of being thrown out of the
    // destructor.
    fs::remove_all(path, ec);
}

std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> bytes(n);
    // Each byte is the low eight bits of one generator output, so a seed gives the same bytes on
    // every run.
    for (auto& b : bytes) b = static_cast<uint8_t>(rng());
    return bytes;
}

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteFile(const fs::path& path, const std::string& text) {
    WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> ListTree(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // A folder that cannot be opened gives an empty list, and an error on the way ends the walk
    // with the names found so far.
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        names.push_back(fs::relative(it->path(), folder).generic_string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<uint8_t> MakePackage(const std::string& fileinfo, const std::vector<uint8_t>& content,
                                 uint64_t fileinfoSize) {
    std::vector<uint8_t> plain(fileinfo.begin(), fileinfo.end());
    plain.insert(plain.end(), content.begin(), content.end());
    // Any size other than ~0 goes into the header as it is, so the header can disagree with the
    // real length of the list.
    return WrapPackage(LzmaHelper::CompressM2M(plain.data(), plain.size()),
                       fileinfoSize == ~0ull ? fileinfo.size() : fileinfoSize);
}

std::vector<uint8_t> WrapPackage(std::vector<uint8_t> payload, uint64_t fileinfoSize) {
    ResourcePackage::Key key, iv;
    ResourcePackage::MakeRandomKeyAndIv(key, iv);
    // The payload is enciphered in place, while the header stays outside the cipher because it
    // holds what is needed to decipher the rest.
    PackageCipher(PackageCipher::Direction::Encrypt, key.data(), iv.data())
        .Process(payload.data(), payload.size());
    const auto header = ResourcePackage::MakeHeader(fileinfoSize, key, iv, PackageWrapKey::Default());
    std::vector<uint8_t> package(header.size() + payload.size());
    std::copy(header.begin(), header.end(), package.begin());
    std::copy(payload.begin(), payload.end(), package.begin() + static_cast<long>(header.size()));
    return package;
}

std::vector<uint8_t> XzProgramStream(const std::vector<uint8_t>& plain, const std::string& check) {
    const ScratchFolder folder;
    const std::string input = folder / "plain";
    WriteFile(input, plain);
    const std::string command =
        "xz --format=xz --check=" + check + " --keep --stdout '" + input + "' > '" + input + ".xz'";
    if (std::system(command.c_str()) != 0) return {};
    // The output is read before the scratch folder goes out of scope and takes both files with it.
    return ReadFile(input + ".xz");
}

}  // namespace packagetest
