#pragma once
// The AES-128 key and IV under which every package's own key and IV are wrapped (CBC, one block
// each). The pair comes from a setting whose default is a fixed pair; it is never logged, and the
// bytes are wiped when the object goes.

#include <array>
#include <cstdint>
#include <string>

class CConfigurations;

class PackageWrapKey {
public:
    static constexpr size_t kSize = 16;
    // Setting keys: 32 hexadecimal digits each.
    static constexpr const char* kKeySetting = "ResourcePackage/WrappingKey";
    static constexpr const char* kIvSetting = "ResourcePackage/WrappingIv";

    PackageWrapKey(const std::array<uint8_t, kSize>& key, const std::array<uint8_t, kSize>& iv);
    PackageWrapKey(const PackageWrapKey& other) = default;
    PackageWrapKey& operator=(const PackageWrapKey& other) = default;
    ~PackageWrapKey();

    // The fixed pair, assembled from constants on the caller's stack.
    static PackageWrapKey Default();
    // The pair of the settings store (the fixed pair written there when missing); the fixed pair
    // when there is no store. A setting that is not 32 hexadecimal digits is an LzmaException.
    static PackageWrapKey FromSettings(CConfigurations* settings);

    // Enciphers (or deciphers) one 16-byte block in place with a fresh CBC cipher, in the package
    // cipher module (PackageAesModule): an LzmaException when it cannot be loaded.
    void Wrap(uint8_t block[kSize]) const;
    void Unwrap(uint8_t block[kSize]) const;

    // 32 upper-case hexadecimal digits, for the settings store only.
    static std::string ToHex(const std::array<uint8_t, kSize>& bytes);
    // False (and `bytes` untouched) unless `text` is exactly 32 hexadecimal digits.
    static bool FromHex(const std::string& text, std::array<uint8_t, kSize>& bytes);

private:
    std::array<uint8_t, kSize> key;
    std::array<uint8_t, kSize> iv;
};
