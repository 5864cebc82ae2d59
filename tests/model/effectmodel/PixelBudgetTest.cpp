// The pixel budget every still-image decoder applies, and what a file's first bytes announce.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/model/effectmodel/ImageContent.h"
#include "src/model/effectmodel/PictureRefusal.h"
#include "src/model/effectmodel/PixelBudget.h"

// The limit itself still fits: 20000 x 10000 is exactly 200,000,000 pixels, and one pixel by
// kMaxPixels is the most extreme shape that passes.
TEST(PixelBudget, FitsUpToTheBudgetAndRefusesAboveItWithTheSize) {
    EXPECT_TRUE(PixelBudget::Fits(20000, 10000));
    EXPECT_TRUE(PixelBudget::Fits(1, PixelBudget::kMaxPixels));
    // One more row of 20000 gives 200,020,000 pixels.
    EXPECT_FALSE(PixelBudget::Fits(20000, 10001));
    EXPECT_FALSE(PixelBudget::Fits(2, PixelBudget::kMaxPixels));
    // A zero side is refused although its product, 0, lies under the budget.
    EXPECT_FALSE(PixelBudget::Fits(0, 10));
    // Sides whose product would not fit 64 bits.
    EXPECT_FALSE(PixelBudget::Fits(int64_t{1} << 40, int64_t{1} << 40));
    // 16384 x 12207 is 199,999,488 pixels, only 512 under the limit, so a single further row would
    // be refused.
    EXPECT_NO_THROW(PixelBudget::Check(16384, 12207, "a.png"));
    // Unlike Fits, Check lets a size of 0 x 0 pass, so it cannot be written as a plain negation of
    // Fits.
    EXPECT_NO_THROW(PixelBudget::Check(0, 0, "a.png"));
    try {
        PixelBudget::Check(16384, 16384, "/x/a.png");
        ADD_FAILURE() << "no refusal";
    } catch (const PictureRefusal& e) {
        EXPECT_EQ(e.GetKind(), PictureRefusal::TooLarge);
        EXPECT_EQ(e.Path(), "/x/a.png");
        EXPECT_EQ(e.Width(), 16384);
        EXPECT_EQ(e.Height(), 16384);
        // 16384 x 16384 is 268,435,456 pixels. The message carries the size and the limit but not
        // the path, which has its own accessor.
        EXPECT_STREQ(e.what(), "16384 x 16384 (limit 200 megapixels)");
    }
    // With no detail given, the refusal falls back to a general sentence.
    EXPECT_STREQ(PictureRefusal::Damage("p", "").what(), "its data cannot be read");
}

// What the host path takes (the budget and JPEG's longest side) and the largest enlargement within
// it: sides rounded up never cross either limit, and one pixel more on the longer side would.
TEST(PixelBudget, TheLargestEnlargementStaysWithinTheBudgetAndTheLongestSide) {
    EXPECT_TRUE(PixelBudget::FitsHost(17000, 2400));
    EXPECT_TRUE(PixelBudget::FitsHost(34000, 4800));
    // Both limits nearly meet here: 65500 x 3053 is 199,971,500 pixels, and a row more would pass
    // 200 million.
    EXPECT_TRUE(PixelBudget::FitsHost(65500, 3053));
    // Only 1,048,016 pixels, so it is the longest side alone that refuses this one and its upright
    // twin.
    EXPECT_FALSE(PixelBudget::FitsHost(65501, 16));
    EXPECT_FALSE(PixelBudget::FitsHost(16, 65501));
    EXPECT_FALSE(PixelBudget::FitsHost(20000, 10001));
    EXPECT_EQ(PixelBudget::LargestFactor(0, 100), 0.0);
    struct Case {
        int64_t width, height;
    };
    // Either limit may decide: 17000 x 2400 is stopped by the pixels at about 2.21, 30000 x 1000
    // by the side at 65500 / 30000, about 2.18.
    const Case cases[] = {{17000, 2400}, {2400, 17000}, {12000, 9000}, {30000, 1000},
                          {1, 1},         {65500, 100},  {20000, 10000}, {14001, 12497}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const double factor = PixelBudget::LargestFactor(c.width, c.height);
        // Rounding up matters to the factor: for 1 x 1 the square root of 200,000,000 is about
        // 14142.14, which would round up to 14143 x 14143, or 200,024,449 pixels. The factor has
        // to stay at or below 14142.
        const auto up = [](double side) { return static_cast<int64_t>(std::ceil(side)); };
        EXPECT_TRUE(PixelBudget::FitsHost(up(c.width * factor), up(c.height * factor)));
        const double longer = static_cast<double>(std::max(c.width, c.height));
        // Adding 1 / longer to the factor lengthens the scaled longer side by exactly one pixel,
        // up to floating-point rounding.
        const double more = factor + 1.0 / longer;
        EXPECT_FALSE(PixelBudget::FitsHost(up(c.width * more), up(c.height * more)));
    }
    // At a limit already: no room to grow.
    EXPECT_DOUBLE_EQ(PixelBudget::LargestFactor(65500, 100), 1.0);
    EXPECT_DOUBLE_EQ(PixelBudget::LargestFactor(20000, 10000), 1.0);
}

TEST(ImageContent, NamesTheFormatByItsFirstBytes) {
    struct Case {
        std::string bytes;
        ImageContent::Format format;
        const char* extension;
    };
    // The length is passed because the literal starts with zero bytes, where a plain C string
    // would end. It is split in two because the hex escape would otherwise swallow the f of ftyp
    // as another digit.
    const std::string ftyp = std::string(
        "\0\0\0\x18"
        "ftyp",
        8);
    // For the ftyp cases a general major brand such as mif1 does not settle the format: the
    // compatible brand avif does. A box with only unrelated brands stays Unknown, as does empty
    // input.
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
        // Copying by iterators keeps the embedded zero bytes.
        const std::vector<uint8_t> bytes(c.bytes.begin(), c.bytes.end());
        EXPECT_EQ(ImageContent::Sniff(bytes), c.format) << c.extension;
        EXPECT_EQ(ImageContent::Extension(c.format), c.extension);
    }
    // A file that cannot be opened gives Unknown, not an exception.
    EXPECT_EQ(ImageContent::SniffFile("/no/such/file"), ImageContent::Unknown);
}
