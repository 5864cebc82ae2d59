// That the host image frees the malloc'd pixel memory it was handed, observed through the C
// library's count of mapped allocation bytes.

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>

#include "src/model/effectmodel/HostImage.h"

namespace {

// AddressSanitizer's allocator replaces glibc's malloc, so mallinfo2 counts nothing it hands out; the
// sanitizer checks the freeing itself (leaks) in such builds.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMallinfoCountsAllocations = false;
#else
constexpr bool kMallinfoCountsAllocations = true;
#endif

constexpr size_t kBlock = 8 * 1024 * 1024;

// Bytes the allocator holds in mapped blocks. Large blocks are always mapped once the threshold is
// fixed, which also stops glibc from raising it after the first free.
size_t MappedBytes() {
    return mallinfo2().hblkhd;
}

uint8_t* NewMappedPixels() {
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    auto* pixels = static_cast<uint8_t*>(std::malloc(kBlock));
    std::memset(pixels, 1, kBlock);
    return pixels;
}

}  // namespace

TEST(HostImageMemoryTest, ResetWithFreeingFreesThePixels) {
    if (!kMallinfoCountsAllocations) GTEST_SKIP() << "the sanitizer allocator does not feed mallinfo2";
    auto image = HostImage::Create(nullptr, "");
    uint8_t* pixels = NewMappedPixels();
    const size_t held = MappedBytes();
    image->SetPixelsReady(pixels, 1024, 2048, 4096, 0);
    image->Reset(true);
    EXPECT_LE(MappedBytes() + kBlock, held);
}

TEST(HostImageMemoryTest, SetFileAndDestructionFreeThePixels) {
    if (!kMallinfoCountsAllocations) GTEST_SKIP() << "the sanitizer allocator does not feed mallinfo2";
    auto image = HostImage::Create(nullptr, "");
    const size_t before = MappedBytes();
    image->SetPixelsReady(NewMappedPixels(), 1024, 2048, 4096, 0);
    EXPECT_GE(MappedBytes(), before + kBlock);
    image->SetFile(1, "/a.png", 1, 1, 4, 0);
    EXPECT_LE(MappedBytes(), before);

    image->SetPixelsReady(NewMappedPixels(), 1024, 2048, 4096, 0);
    EXPECT_GE(MappedBytes(), before + kBlock);
    image.reset();
    EXPECT_LE(MappedBytes(), before);
}
