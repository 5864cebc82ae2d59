// The pixel budget every still-image decoder applies, and what a file's first bytes announce.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Decoder/ImageContent.h"
#include "Decoder/PictureRefusal.h"
#include "Decoder/PixelBudget.h"

TEST(PixelBudget, FitsUpToTheBudgetAndRefusesAboveItWithTheSize) {
    // 20000 x 10000 is exactly 200,000,000 pixels and still fits; one more row makes 200,020,000
    // and is refused.
    EXPECT_TRUE(PixelBudget::Fits(20000, 10000));
    EXPECT_TRUE(PixelBudget::Fits(1, PixelBudget::kMaxPixels));
    EXPECT_FALSE(PixelBudget::Fits(20000, 10001));
    EXPECT_FALSE(PixelBudget::Fits(2, PixelBudget::kMaxPixels));
    // An empty side does not fit, yet Check below lets 0 x 0 through without throwing, so the two
    // differ on empty sizes.
    EXPECT_FALSE(PixelBudget::Fits(0, 10));
    // Sides whose product would not fit 64 bits.
    EXPECT_FALSE(PixelBudget::Fits(int64_t{1} << 40, int64_t{1} << 40));
    // 199,999,488 pixels, 512 short of the limit; another row of 16384 would exceed it.
    EXPECT_NO_THROW(PixelBudget::Check(16384, 12207, "a.png"));
    EXPECT_NO_THROW(PixelBudget::Check(0, 0, "a.png"));
    try {
        PixelBudget::Check(16384, 16384, "/x/a.png");
        // Reached only if Check returns; without it a missing refusal would pass unnoticed.
        ADD_FAILURE() << "no refusal";
    } catch (const PictureRefusal& e) {
        EXPECT_EQ(e.GetKind(), PictureRefusal::TooLarge);
        EXPECT_EQ(e.Path(), "/x/a.png");
        EXPECT_EQ(e.Width(), 16384);
        EXPECT_EQ(e.Height(), 16384);
        EXPECT_STREQ(e.what(), "16384 x 16384 (limit 200 megapixels)");
    }
    EXPECT_STREQ(PictureRefusal::Damage("p", "").what(), "its data cannot be read");
}

TEST(ImageContent, NamesTheFormatByItsFirstBytes) {
    struct Case {
        std::string bytes;
        ImageContent::Format format;
        const char* extension;
    };
    // The length of 8 keeps the leading zero bytes, where a plain C string would end at once. The
    // literal is split because the f of ftyp is a hex digit and would join the \x18 escape.
    const std::string ftyp = std::string(
        "\0\0\0\x18"
        "ftyp",
        8);
    // The ftyp box alone is not enough: with isom and avc1 as its brands the format stays Unknown.
    const Case cases[] = {
        {"\xFF\xD8\xFF\xE0", ImageContent::Jpeg, "jpg"},
        {"\x89PNG\r\n\x1A\n", ImageContent::Png, "png"},
        {std::string("II*\0", 4), ImageContent::Tiff, "tif"},
        {std::string("MM\0+", 4), ImageContent::Tiff, "tif"},
        {"BM....", ImageContent::Bmp, "bmp"},
        {std::string("RIFF\x10\0\0\0WEBPVP8L", 16), ImageContent::Webp, "webp"},
        {std::string("\0\0\0\x0CjP  \r\n\x87\n", 12), ImageContent::Jpeg2000, "jp2"},
        {"P6\n3 2\n255\n", ImageContent::Netpbm, "pnm"},
        // The major brand, or a compatible one after the minor version.
        {ftyp + "heic" + std::string(4, '\0') + "mif1heic", ImageContent::Heif, "heic"},
        {ftyp + "mif1" + std::string(4, '\0') + "mif1avif", ImageContent::Avif, "avif"},
        {ftyp + "isom" + std::string(4, '\0') + "isomavc1", ImageContent::Unknown, ""},
        {"GIF89a", ImageContent::Unknown, ""},
        {"", ImageContent::Unknown, ""},
    };
    for (const Case& c : cases) {
        // Copied by iterators, so embedded zero bytes survive.
        const std::vector<uint8_t> bytes(c.bytes.begin(), c.bytes.end());
        EXPECT_EQ(ImageContent::Sniff(bytes), c.format) << c.extension;
        EXPECT_EQ(ImageContent::Extension(c.format), c.extension);
    }
    // A file that cannot be opened yields Unknown, not an exception.
    EXPECT_EQ(ImageContent::SniffFile("/no/such/file"), ImageContent::Unknown);
}
