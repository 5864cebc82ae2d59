#include "src/platform/lzma/PackageWrapKey.h"

#include <string.h>

#include "src/foundation/utils/Configurations.h"
#include "src/foundation/utils/StringHelper.h"
#include "src/platform/lzma/LzmaException.h"
#include "src/platform/lzma/PackageAesModule.h"

namespace {

// Clears secret bytes in a way the compiler may not drop as a dead store.
void Wipe(void* bytes, size_t size) {
    // An empty string's buffer may be null; the check also keeps GCC's -Wnonnull quiet where the
    // sanitizers' inlining loses sight of a member array's address.
    if (bytes == nullptr || size == 0) return;
    ::explicit_bzero(bytes, size);
}

void PutWords(const uint32_t (&words)[4], std::array<uint8_t, PackageWrapKey::kSize>& bytes) {
    for (size_t i = 0; i < 4; ++i)
        for (size_t b = 0; b < 4; ++b) bytes[i * 4 + b] = static_cast<uint8_t>(words[i] >> (8 * b));
}

}  // namespace

PackageWrapKey::PackageWrapKey(const std::array<uint8_t, kSize>& key, const std::array<uint8_t, kSize>& iv)
    : key(key), iv(iv) {}

PackageWrapKey::~PackageWrapKey() {
    Wipe(key.data(), key.size());
    Wipe(iv.data(), iv.size());
}

PackageWrapKey PackageWrapKey::Default() {
    // Packages written under one pair cannot be read under another: these values are part of the
    // format of every package made with the default setting.
    const uint32_t keyWords[4] = {0x6B1E93D4u, 0x2F8A57C0u, 0xD3496E15u, 0x90C27BA8u};
    const uint32_t ivWords[4] = {0x4E7D1F26u, 0xA5903BC7u, 0x1C68E4F2u, 0x87B25D09u};
    std::array<uint8_t, kSize> k{}, v{};
    PutWords(keyWords, k);
    PutWords(ivWords, v);
    PackageWrapKey result(k, v);
    Wipe(k.data(), k.size());
    Wipe(v.data(), v.size());
    return result;
}

void PackageWrapKey::Wrap(uint8_t block[kSize]) const {
    PackageAesModule::Get().CbcBlock(true, key.data(), iv.data(), block);
}

void PackageWrapKey::Unwrap(uint8_t block[kSize]) const {
    PackageAesModule::Get().CbcBlock(false, key.data(), iv.data(), block);
}

std::string PackageWrapKey::ToHex(const std::array<uint8_t, kSize>& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (uint8_t b : bytes) {
        text.push_back(digits[b >> 4]);
        text.push_back(digits[b & 15]);
    }
    return text;
}

bool PackageWrapKey::FromHex(const std::string& text, std::array<uint8_t, kSize>& bytes) {
    if (text.size() != kSize * 2) return false;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::array<uint8_t, kSize> parsed{};
    for (size_t i = 0; i < kSize; ++i) {
        const int high = nibble(text[2 * i]), low = nibble(text[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        parsed[i] = static_cast<uint8_t>(high << 4 | low);
    }
    bytes = parsed;
    Wipe(parsed.data(), parsed.size());
    return true;
}

PackageWrapKey PackageWrapKey::FromSettings(CConfigurations* store) {
    if (!store) return Default();
    std::array<uint8_t, kSize> key{}, iv{};
    {
        const PackageWrapKey fixed = Default();
        std::string defaultKey = ToHex(fixed.key), defaultIv = ToHex(fixed.iv);
        std::string keyText = store->GetString(kKeySetting, defaultKey);
        std::string ivText = store->GetString(kIvSetting, defaultIv);
        const bool valid = FromHex(keyText, key) && FromHex(ivText, iv);
        for (std::string* text : {&defaultKey, &defaultIv, &keyText, &ivText})
            Wipe(text->data(), text->size());
        // The values are secret: the message names the settings, never their content.
        if (!valid)
            throw LzmaException(FormatString("the settings %s and %s must each hold 32 hexadecimal digits",
                                             kKeySetting, kIvSetting),
                                BV_ORIGIN("PackageWrapKey::FromSettings"));
    }
    PackageWrapKey result(key, iv);
    Wipe(key.data(), key.size());
    Wipe(iv.data(), iv.size());
    return result;
}
