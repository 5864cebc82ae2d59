#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/platform/lzma/PackageTestSupport.h"
#include "src/platform/lzma/LzmaException.h"
#include "src/platform/lzma/lzmahelper.h"

namespace {

using packagetest::RandomBytes;

std::string MessageOf(const std::vector<uint8_t>& input) {
    try {
        LzmaHelper::DecompressM2MVector(input);
    } catch (const LzmaException& e) {
        return e.what();
    }
    return "(no exception)";
}

}  // namespace

TEST(LzmaStatusTextTest, NamesEveryStatusAndNothingElse) {
    EXPECT_EQ(LzmaStatusText(0), "Operation completed successfully");
    EXPECT_EQ(LzmaStatusText(7), "File format not recognized");
    EXPECT_EQ(LzmaStatusText(12), "Request to change the input file position");
    EXPECT_EQ(LzmaStatusText(13), "");
    EXPECT_EQ(LzmaStatusText(-1), "");
}

TEST(LzmaExceptionTest, StatusFormJoinsPrefixAndTextWithOneBlank) {
    LzmaException e("Decompression error: ", 9, "F", "f.cpp", 3);
    EXPECT_STREQ(e.what(), "Decompression error:  Data is corrupt");
    EXPECT_EQ(e.Function(), "F");
    LzmaException copy{BvException("m", "G", "g.cpp", 4)};
    EXPECT_EQ(copy.Message(), "m");
    EXPECT_EQ(copy.Line(), 4);
}

TEST(LzmaHelperTest, EmptyInputGivesEmptyOutputBothWays) {
    EXPECT_TRUE(LzmaHelper::CompressM2M(nullptr, 0).empty());
    EXPECT_TRUE(LzmaHelper::DecompressM2M(nullptr, 0).empty());
}

// Sizes around the 4096-byte piece and window boundaries, compressible and incompressible.
TEST(LzmaHelperTest, RoundTripsAtPieceBoundaries) {
    for (size_t size : {size_t(1), size_t(4095), size_t(4096), size_t(4097), size_t(8192), size_t(100000)}) {
        for (bool random : {false, true}) {
            std::vector<uint8_t> input = random ? RandomBytes(size, 7) : std::vector<uint8_t>(size, 'a');
            const auto packed = LzmaHelper::CompressM2M(input.data(), input.size());
            ASSERT_GE(packed.size(), 6u);
            EXPECT_EQ(0, std::memcmp(packed.data(),
                                     "\xFD"
                                     "7zXZ",
                                     6))
                << size;
            EXPECT_EQ(LzmaHelper::DecompressM2MVector(packed), input) << size << " random=" << random;
        }
    }
}

TEST(LzmaHelperTest, BadStreamsFailWithTheStatusText) {
    const std::vector<uint8_t> text(100, 'x');
    EXPECT_EQ(MessageOf(text), "Decompression error:  File format not recognized");

    const auto input = RandomBytes(20000, 3);
    const auto packed = LzmaHelper::CompressM2M(input.data(), input.size());

    // A cut stream is never returned as a shorter result.
    for (size_t keep : {size_t(12), packed.size() / 2, packed.size() - 1}) {
        std::vector<uint8_t> cut(packed.begin(), packed.begin() + keep);
        EXPECT_EQ(MessageOf(cut).rfind("Decompression error: ", 0), 0u) << keep;
    }
    // A flipped byte in the compressed data fails the integrity check or the decoder.
    auto flipped = packed;
    flipped[packed.size() / 2] ^= 0x55;
    EXPECT_EQ(MessageOf(flipped).rfind("Decompression error:  ", 0), 0u);
    // Bytes after the end of the stream are not silently ignored.
    auto trailing = packed;
    trailing.push_back(0);
    EXPECT_EQ(MessageOf(trailing), "Decompression error:  Data is corrupt");
}

// Every stream the program writes carries CRC-64; one without a check is refused, while the checks
// liblzma computes are accepted. The streams come from the xz program.
TEST(LzmaHelperTest, AStreamWithoutIntegrityCheckIsRefused) {
    const auto input = RandomBytes(20000, 5);
    for (const char* check : {"crc32", "crc64", "sha256"}) {
        const auto stream = packagetest::XzProgramStream(input, check);
        ASSERT_FALSE(stream.empty()) << check;
        EXPECT_EQ(LzmaHelper::DecompressM2MVector(stream), input) << check;
    }
    const auto unchecked = packagetest::XzProgramStream(input, "none");
    ASSERT_FALSE(unchecked.empty());
    EXPECT_EQ(MessageOf(unchecked), "Decompression error:  Input stream has no integrity check");
}

TEST(LzmaHelperTest, FileFormsRoundTripAndReplaceWhole) {
    const packagetest::ScratchFolder folder;  // of this process: other runs share the temporary folder
    const std::string path = folder / "lzmahelper_file.xz";
    const auto first = RandomBytes(30000, 12);
    LzmaHelper::CompressToFile(first.data(), first.size(), path);
    EXPECT_EQ(LzmaHelper::DecompressFile(path), first);
    const std::string text = "a small version list";
    LzmaHelper::CompressToFile(reinterpret_cast<const uint8_t*>(text.data()), text.size(), path);
    const auto back = LzmaHelper::DecompressFile(path);
    EXPECT_EQ(std::string(back.begin(), back.end()), text);
    std::remove(path.c_str());
    EXPECT_THROW(LzmaHelper::DecompressFile(path), BvException);
}

// A few hundred bytes of xz can stand for gigabytes: the decoders stop at the caller's limit.
TEST(LzmaHelperTest, DecodedSizeIsLimited) {
    const std::vector<uint8_t> zeros(1 << 20, 0);
    const auto packed = LzmaHelper::CompressM2M(zeros.data(), zeros.size());
    ASSERT_LT(packed.size(), 1000u);
    EXPECT_EQ(LzmaHelper::DecompressM2MVector(packed, zeros.size()), zeros);
    EXPECT_EQ(LzmaHelper::DecompressM2MVector(packed), zeros);  // below the stated maximum
    const std::string over = "the decoded data exceed the limit of 1048575 bytes";
    try {
        LzmaHelper::DecompressM2M(packed.data(), packed.size(), zeros.size() - 1);
        ADD_FAILURE() << "no exception";
    } catch (const LzmaException& e) {
        EXPECT_EQ(std::string(e.what()), over);
        EXPECT_EQ(e.Function(), "LzmaHelper::DecompressM2M");
    }
    EXPECT_THROW(LzmaHelper::DecompressM2MVector(packed, 0), LzmaException);

    const packagetest::ScratchFolder folder;  // of this process: other runs share the temporary folder
    const std::string path = folder / "lzmahelper_limit.xz";
    LzmaHelper::CompressToFile(zeros.data(), zeros.size(), path);
    EXPECT_THROW(LzmaHelper::DecompressFile(path, 4096), LzmaException);
    EXPECT_EQ(LzmaHelper::DecompressFile(path, zeros.size()).size(), zeros.size());
    std::remove(path.c_str());
    EXPECT_GE(LzmaHelper::kMaxOutputSize, 64ull << 20);
}
