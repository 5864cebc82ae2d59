#pragma once
// The byte layout of a resource package (".brp"): "BREV", the 8-byte little-endian length of the
// file list, the package's AES key and IV wrapped under the wrapping pair, then the CFB-enciphered
// xz stream. Writing and reading the payload is the job of LzmaThread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

class PackageWrapKey;

class ResourcePackage {
public:
    static constexpr char kFourCC[4] = {'B', 'R', 'E', 'V'};
    static constexpr size_t kKeySize = 16;
    static constexpr size_t kFourCCSize = 4;
    static constexpr size_t kFileinfoSizeSize = 8;
    static constexpr size_t kHeaderSize = kFourCCSize + kFileinfoSizeSize + 2 * kKeySize;  // 44
    static constexpr const char* kExtension = ".brp";

    using Key = std::array<uint8_t, kKeySize>;
    using Header = std::array<uint8_t, kHeaderSize>;

    // A fresh key and IV for one package, from the operating system's secure random source.
    static void MakeRandomKeyAndIv(Key& key, Key& iv);

    // The 44 header bytes: the key and IV are wrapped here, the arguments stay as they are.
    static Header MakeHeader(uint64_t fileinfoSize, const Key& key, const Key& iv,
                             const PackageWrapKey& wrap);

    static bool IsFourCC(const uint8_t* bytes, size_t length);
    static uint64_t ReadFileinfoSize(const uint8_t bytes[kFileinfoSizeSize]);
    // Unwraps the 32 bytes that follow the file-list size into the package's key and IV.
    static void UnwrapKeyAndIv(const uint8_t wrapped[2 * kKeySize], const PackageWrapKey& wrap, Key& key,
                               Key& iv);
};
