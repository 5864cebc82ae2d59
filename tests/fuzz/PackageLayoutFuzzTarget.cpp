// Structured fuzz entry of the resource package reader: the input describes a package before it is
// enciphered, so mutations reach the file list and the unpacking writers instead of failing at the
// cipher. Layout of an input:
//   byte 0      flags: 1 plant a link "out/a" to a file outside, 2 plant a link "out/d" to a folder
//               outside, 4 also unpack into memory, 8 the output folder is itself a link,
//               16 the size field is off by byte 1 (signed)
//   byte 1      size field offset
//   bytes 2-3   length n of the file list text (little-endian)
//   n bytes     the file list text (JSON: [{"path": ..., "size": ...}, ...])
//   the rest    the files' bytes, one after the other
// The package is made as the packer makes it (xz stream enciphered under a fixed key and IV wrapped
// with the default pair), then unpacked and checked (PackageUnpackCheck).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "PackageUnpackCheck.h"
#include "src/platform/lzma/PackageCipher.h"
#include "src/platform/lzma/PackageWrapKey.h"
#include "src/platform/lzma/ResourcePackage.h"
#include "src/platform/lzma/lzmahelper.h"

namespace fs = std::filesystem;

namespace {

enum Flags : uint8_t {
    kFileLink = 1,
    kFolderLink = 2,
    kMemory = 4,
    kOutputLink = 8,
    kSizeOffset = 16,
};

std::vector<uint8_t> MakePackage(const uint8_t* plain, size_t plainSize, uint64_t fileinfoSize) {
    std::vector<uint8_t> payload = LzmaHelper::CompressM2M(plain, plainSize);
    // A fixed key and IV keep every run of one input the same.
    ResourcePackage::Key key{}, iv{};
    for (size_t i = 0; i < key.size(); ++i) {
        key[i] = static_cast<uint8_t>(i * 7 + 1);
        iv[i] = static_cast<uint8_t>(i * 13 + 5);
    }
    PackageCipher(PackageCipher::Direction::Encrypt, key.data(), iv.data()).Process(payload.data(), payload.size());
    const auto header = ResourcePackage::MakeHeader(fileinfoSize, key, iv, PackageWrapKey::Default());
    std::vector<uint8_t> package(header.begin(), header.end());
    package.insert(package.end(), payload.begin(), payload.end());
    return package;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::QuietLog();
    if (size < 4) return 0;
    const uint8_t flags = data[0];
    const auto offset = static_cast<int8_t>(data[1]);
    const size_t listSize = std::min<size_t>(static_cast<size_t>(data[2]) | static_cast<size_t>(data[3]) << 8,
                                             size - 4);
    uint64_t fileinfoSize = listSize;
    if (flags & kSizeOffset) fileinfoSize = static_cast<uint64_t>(static_cast<int64_t>(listSize) + offset);
    const std::vector<uint8_t> package = MakePackage(data + 4, size - 4, fileinfoSize);

    fuzzsupport::ScratchFolder scratch("pm-fuzz-package-layouts");
    const fs::path& root = scratch.Path();
    const fs::path packagePath = root / "input.brp";
    fuzzsupport::WriteFile(packagePath, package.data(), package.size());
    // What a planted link would lead to: the job must neither write there nor replace the link.
    fs::create_directory(root / "victim");
    const std::string victimText = "outside the output folder";
    fuzzsupport::WriteFile(root / "victim" / "a", reinterpret_cast<const uint8_t*>(victimText.data()),
                           victimText.size());
    fs::path output = root / "out";
    if (flags & kOutputLink) {
        fs::create_directory(root / "real-out");
        fs::create_directory_symlink("real-out", output);
    } else {
        fs::create_directory(output);
    }
    if (flags & kFileLink) fs::create_symlink("../victim/a", output / "a");
    if (flags & kFolderLink) fs::create_directory_symlink("../victim", output / "d");
    fuzzsupport::UnpackAndCheck("fuzz_package_layouts", root, packagePath, output, (flags & kMemory) != 0);
    return 0;
}
