/*
 * Checks the package header, the hex form of a wrapping key and the payload cipher on bytes in
 * memory, without making a whole package. Keys are random in most cases, so the tests compare
 * relations instead of fixed output: wrapping against unwrapping, a header field against the same
 * block wrapped separately, and one pass over the data against many small ones.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "tests/platform/lzma/PackageTestSupport.h"
#include "src/platform/lzma/PackageCipher.h"
#include "src/platform/lzma/PackageWrapKey.h"
#include "src/platform/lzma/ResourcePackage.h"

using packagetest::RandomBytes;

TEST(ResourcePackageTest, HeaderLayout) {
    ResourcePackage::Key key, iv;
    ResourcePackage::MakeRandomKeyAndIv(key, iv);
    const auto wrap = PackageWrapKey::Default();
    const auto header = ResourcePackage::MakeHeader(0x0102030405060708ull, key, iv, wrap);
    // 44 bytes are 4 for the marker, 8 for the file list size, 16 for the wrapped key and 16 for
    // the wrapped IV, so the wrapped pair starts at offset 12.
    ASSERT_EQ(header.size(), 44u);
    EXPECT_EQ(0, std::memcmp(header.data(), "BREV", 4));
    // The size is stored lowest byte first: 0x0102030405060708 puts 8 at offset 4 and 1 at offset
    // 11.
    const uint8_t sizeBytes[8] = {8, 7, 6, 5, 4, 3, 2, 1};
    EXPECT_EQ(0, std::memcmp(header.data() + 4, sizeBytes, 8));
    EXPECT_EQ(ResourcePackage::ReadFileinfoSize(header.data() + 4), 0x0102030405060708ull);
    EXPECT_TRUE(ResourcePackage::IsFourCC(header.data(), 4));
    // Three bytes are too few for the marker, even though they match its start.
    EXPECT_FALSE(ResourcePackage::IsFourCC(header.data(), 3));

    // The key and IV are stored wrapped, each as one CBC block under the same wrapping IV.
    EXPECT_NE(0, std::memcmp(header.data() + 12, key.data(), 16));
    ResourcePackage::Key key2, iv2;
    ResourcePackage::UnwrapKeyAndIv(header.data() + 12, wrap, key2, iv2);
    EXPECT_EQ(key2, key);
    EXPECT_EQ(iv2, iv);
    uint8_t block[16];
    std::memcpy(block, key.data(), 16);
    wrap.Wrap(block);
    EXPECT_EQ(0, std::memcmp(header.data() + 12, block, 16));

    // Under another wrapping pair the key does not come back.
    ResourcePackage::Key otherBytes{};
    otherBytes[0] = 1;
    PackageWrapKey other(otherBytes, otherBytes);
    ResourcePackage::UnwrapKeyAndIv(header.data() + 12, other, key2, iv2);
    EXPECT_NE(key2, key);
}

TEST(ResourcePackageTest, RandomKeysDifferEachTime) {
    ResourcePackage::Key k1, v1, k2, v2;
    ResourcePackage::MakeRandomKeyAndIv(k1, v1);
    ResourcePackage::MakeRandomKeyAndIv(k2, v2);
    EXPECT_NE(k1, k2);
    EXPECT_NE(v1, v2);
    // The key and the IV from one call must differ from each other too.
    EXPECT_NE(k1, v1);
}

TEST(PackageWrapKeyTest, HexForm) {
    std::array<uint8_t, 16> bytes{};
    // Multiples of 17 have two equal hex digits, such as 10 * 17 = 170 = AA, and the last, 15 * 17
    // = 255, still fits in a byte.
    for (size_t i = 0; i < 16; ++i) bytes[i] = static_cast<uint8_t>(i * 17);
    const std::string hex = PackageWrapKey::ToHex(bytes);
    EXPECT_EQ(hex, "00112233445566778899AABBCCDDEEFF");
    std::array<uint8_t, 16> back{};
    // Lower case digits are read as well, although ToHex writes upper case.
    ASSERT_TRUE(PackageWrapKey::FromHex("00112233445566778899aabbccddeeff", back));
    EXPECT_EQ(back, bytes);
    // The rejected texts are empty, too short, one digit short (31), of the right length with a G
    // at the end, and one byte too long (34 digits).
    for (const char* bad : {"", "0011", "00112233445566778899AABBCCDDEEF", "00112233445566778899AABBCCDDEEFG",
                            "00112233445566778899AABBCCDDEEFF00"})
        EXPECT_FALSE(PackageWrapKey::FromHex(bad, back)) << bad;
}

// CFB-128 is one continuous stream: any split of the data gives the same bytes, and deciphering
// undoes enciphering whatever the piece sizes on either side.
TEST(PackageCipherTest, ChunkSizeDoesNotMatter) {
    ResourcePackage::Key key, iv;
    ResourcePackage::MakeRandomKeyAndIv(key, iv);
    const auto plain = RandomBytes(20000, 5);

    auto whole = plain;
    PackageCipher(PackageCipher::Direction::Encrypt, key.data(), iv.data())
        .Process(whole.data(), whole.size());
    EXPECT_NE(whole, plain);

    // Sizes below, at and just above the 16-byte block make calls end inside a block, so the
    // cipher has to carry its place in the block over to the next call.
    for (size_t chunk :
         {size_t(1), size_t(7), size_t(15), size_t(16), size_t(17), size_t(4096), size_t(5000)}) {
        auto pieces = plain;
        PackageCipher enc(PackageCipher::Direction::Encrypt, key.data(), iv.data());
        for (size_t at = 0; at < pieces.size(); at += chunk)
            enc.Process(pieces.data() + at, std::min(chunk, pieces.size() - at));
        EXPECT_EQ(pieces, whole) << chunk;

        PackageCipher dec(PackageCipher::Direction::Decrypt, key.data(), iv.data());
        size_t at = 0, step = chunk;
        while (at < pieces.size()) {
            const size_t n = std::min(step, pieces.size() - at);
            dec.Process(pieces.data() + at, n);
            at += n;
            // The step changes on each round, so these pieces do not line up with the enciphering
            // ones: 16 is followed by 19 and 22, and 4096 by 4099 and then 3. It is never below 3
            // after the first round, so the loop always moves on.
            step = step % 4099 + 3;
        }
        EXPECT_EQ(pieces, plain) << chunk;
    }
}
