/*
 * Builds and reads the fixed header fields of a package. MakeHeader stores the size and the
 * wrapped key and IV behind the magic; the reading functions undo this piece by piece and need the
 * same wrapping pair.
 */
#include "src/platform/lzma/ResourcePackage.h"

#include <cstring>

#include "src/foundation/utils/SecureRandom.h"
#include "src/platform/lzma/PackageWrapKey.h"

void ResourcePackage::MakeRandomKeyAndIv(Key& key, Key& iv) {
    SecureRandom::Fill(key.data(), key.size());
    SecureRandom::Fill(iv.data(), iv.size());
}

ResourcePackage::Header ResourcePackage::MakeHeader(uint64_t fileinfoSize, const Key& key, const Key& iv,
                                                    const PackageWrapKey& wrap) {
    Header header{};
    std::memcpy(header.data(), kFourCC, kFourCCSize);
    for (size_t i = 0; i < kFileinfoSizeSize; ++i)
        header[kFourCCSize + i] = static_cast<uint8_t>(fileinfoSize >> (8 * i));
    // The key lands at bytes 12 to 27 and the IV at 28 to 43.
    uint8_t* wrappedKey = header.data() + kFourCCSize + kFileinfoSizeSize;
    uint8_t* wrappedIv = wrappedKey + kKeySize;
    std::memcpy(wrappedKey, key.data(), kKeySize);
    std::memcpy(wrappedIv, iv.data(), kKeySize);
    wrap.Wrap(wrappedKey);
    wrap.Wrap(wrappedIv);
    return header;
}

bool ResourcePackage::IsFourCC(const uint8_t* bytes, size_t length) {
    return length >= kFourCCSize && std::memcmp(bytes, kFourCC, kFourCCSize) == 0;
}

uint64_t ResourcePackage::ReadFileinfoSize(const uint8_t bytes[kFileinfoSizeSize]) {
    uint64_t size = 0;
    // Widened before the shift, because a byte promoted to int could not be shifted by 32 or more.
    // Bytes 02 01 and six zeros give 0x0102, or 258.
    for (size_t i = 0; i < kFileinfoSizeSize; ++i) size |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    return size;
}

void ResourcePackage::UnwrapKeyAndIv(const uint8_t wrapped[2 * kKeySize], const PackageWrapKey& wrap,
                                     Key& key, Key& iv) {
    std::memcpy(key.data(), wrapped, kKeySize);
    std::memcpy(iv.data(), wrapped + kKeySize, kKeySize);
    wrap.Unwrap(key.data());
    wrap.Unwrap(iv.data());
}
