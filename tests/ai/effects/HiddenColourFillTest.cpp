// The colour under fully transparent pixels, filled from the visible colours: what the viewer sees
// never changes, the holes take the colour of the shapes near them, and pictures with nothing to
// fill (no hole, or nothing visible) are left as they are, not copied.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "src/ai/effects/HiddenColourFill.h"

namespace {

// Returns ints for both depths, so that the checks can share one type and differences between
// channels may be negative. Any depth other than 8 bits is read as 16 bits.
cv::Vec3i ColourAt(const cv::Mat& colour, int y, int x) {
    if (colour.depth() == CV_8U) return colour.at<cv::Vec3b>(y, x);
    return colour.at<cv::Vec3w>(y, x);
}

int AlphaAt(const cv::Mat& alpha, int y, int x) {
    return alpha.depth() == CV_8U ? alpha.at<uint8_t>(y, x) : alpha.at<uint16_t>(y, x);
}

// Calls `check(y, x)` for every pixel whose alpha is 0.
void ForEachHole(const cv::Mat& alpha, const std::function<void(int, int)>& check) {
    for (int y = 0; y < alpha.rows; ++y)
        for (int x = 0; x < alpha.cols; ++x)
            if (AlphaAt(alpha, y, x) == 0) check(y, x);
}

double Distance(const cv::Vec3i& a, const cv::Vec3i& b) {
    return cv::norm(cv::Vec3d(a[0] - b[0], a[1] - b[1], a[2] - b[2]));
}

// A colour picture and its separate alpha plane. Copying it copies two Mat headers that still
// share their pixels.
struct Picture {
    cv::Mat colour;
    cv::Mat alpha;
};

// `depth` samples of random colour everywhere (the left-overs real files keep under transparent
// pixels) and an alpha of 0.
Picture LeftOvers(int width, int height, int depth, unsigned seed) {
    cv::RNG rng(seed);
    Picture picture{cv::Mat(height, width, CV_MAKETYPE(depth, 3)),
                    cv::Mat::zeros(height, width, CV_MAKETYPE(depth, 1))};
    // The upper bound is exclusive, so 256 and 65536 cover the full range of each depth.
    rng.fill(picture.colour, cv::RNG::UNIFORM, 0, depth == CV_8U ? 256 : 65536);
    return picture;
}

// Every hole of the filled picture holds exactly `colour`.
std::function<void(const Picture&)> HolesAre(cv::Vec3i colour) {
    // `colour` is captured by value because the returned function outlives the parameter. A failed
    // ASSERT inside leaves only the inner lambda, so the remaining holes are still checked.
    return [colour](const Picture& filled) {
        ForEachHole(filled.alpha, [&](int y, int x) {
            ASSERT_EQ(ColourAt(filled.colour, y, x), colour) << "hole at " << x << "," << y;
        });
    };
}

TEST(HiddenColourFill, FillsTheHolesFromTheVisibleColoursAndNothingElse) {
    // `make` builds the picture only when its case runs. `fills` is the value that Fill() has to
    // return, and `holes` is called only when it is true, so the other cases can leave it null.
    struct Case {
        std::string name;
        std::function<Picture()> make;
        bool fills;
        // What the holes hold afterwards (filled pictures only).
        std::function<void(const Picture&)> holes;
    };
    const cv::Vec3i yellow(255, 200, 0);
    // The same yellow at 16 bits: 255 * 257 = 65535 and 200 * 257 = 51400.
    const cv::Vec3i wideYellow(65535, 51400, 0);
    const std::vector<Case> cases{
        {"a disc with a half-transparent rim on black, odd size",
         [] {
             Picture p{cv::Mat::zeros(37, 61, CV_8UC3), cv::Mat::zeros(37, 61, CV_8UC1)};
             // The colour disc has the same radius as the outer alpha disc, so every visible
             // pixel, rim included, is pure yellow. Each hole must then be exactly yellow as well,
             // and any share of the hidden black would show as a darker value.
             cv::circle(p.colour, {30, 18}, 14, cv::Scalar(255, 200, 0), cv::FILLED);
             cv::circle(p.alpha, {30, 18}, 14, cv::Scalar(128), cv::FILLED);
             cv::circle(p.alpha, {30, 18}, 12, cv::Scalar(255), cv::FILLED);
             return p;
         },
         true, HolesAre(yellow)},
        {"the same at 16 bits",
         [] {
             Picture p{cv::Mat::zeros(37, 61, CV_16UC3), cv::Mat::zeros(37, 61, CV_16UC1)};
             cv::circle(p.colour, {30, 18}, 14, cv::Scalar(65535, 51400, 0), cv::FILLED);
             // An alpha of 1 out of 65535 is the faintest visible pixel there is, and it still has
             // to pass its colour on without loss.
             cv::circle(p.alpha, {30, 18}, 14, cv::Scalar(1), cv::FILLED);
             return p;
         },
         true, HolesAre(wideYellow)},
        {"one barely visible pixel in the corner of 7 x 5 over left-overs",
         [] {
             Picture p = LeftOvers(7, 5, CV_8U, 1);
             // at() takes the row first, so (4, 6) is the bottom right pixel. The other 34 pixels
             // are holes, and all of them depend on this single one, up to the opposite corner.
             p.colour.at<cv::Vec3b>(4, 6) = cv::Vec3b(10, 20, 30);
             p.alpha.at<uint8_t>(4, 6) = 1;
             return p;
         },
         true, HolesAre({10, 20, 30})},
        {"a red and a blue shape with left-overs between them",
         [] {
             Picture p = LeftOvers(80, 40, CV_8U, 2);
             // The shapes cover columns 0 to 19 and 60 to 79, which leaves the holes in columns 20
             // to 59.
             p.colour(cv::Rect(0, 0, 20, 40)).setTo(cv::Scalar(200, 0, 0));
             p.colour(cv::Rect(60, 0, 20, 40)).setTo(cv::Scalar(0, 0, 200));
             p.alpha(cv::Rect(0, 0, 20, 40)).setTo(255);
             p.alpha(cv::Rect(60, 0, 20, 40)).setTo(255);
             return p;
         },
         true,
         [](const Picture& filled) {
             const cv::Vec3i red(200, 0, 0), blue(0, 0, 200);
             ForEachHole(filled.alpha, [&](int y, int x) {
                 const cv::Vec3i c = ColourAt(filled.colour, y, x);
                 // Mixtures of the two colours only, but for the rounding of each level: none of
                 // the left-overs' green is left.
                 ASSERT_EQ(c[1], 0) << x << "," << y;
                 // Red and blue are both 200 strong, so any mixture adds up to 200: three parts
                 // red and one part blue give 150 + 50. The tolerance of 4 is for rounding.
                 ASSERT_NEAR(c[0] + c[2], 200, 4) << x << "," << y;
                 // Only the four columns next to each shape, 20 to 23 and 56 to 59, must lean
                 // towards its colour. Nothing is demanded of the middle.
                 if (x < 24) {
                     ASSERT_LT(Distance(c, red), Distance(c, blue)) << x << "," << y;
                 }
                 if (x >= 56) {
                     ASSERT_LT(Distance(c, blue), Distance(c, red)) << x << "," << y;
                 }
             });
         }},
        {"random colours and alpha with holes at 16 bits, odd size",
         [] {
             Picture p = LeftOvers(33, 19, CV_16U, 3);
             cv::RNG rng(4);
             // uniform(0, 3) yields 0, 1 or 2, so about a third of the pixels become holes. The
             // others get an alpha from 1 to 65535.
             for (int y = 0; y < 19; ++y)
                 for (int x = 0; x < 33; ++x)
                     p.alpha.at<uint16_t>(y, x) = rng.uniform(0, 3) == 0 ? 0 : rng.uniform(1, 65536);
             return p;
         },
         true,
         [](const Picture& filled) {
             // Each hole is a mixture of the visible colours: within their range in every channel.
             cv::Vec3i low(65535, 65535, 65535), high(0, 0, 0);
             // The range can be read from the filled picture, because the visible pixels have been
             // compared with the original before this check is called.
             for (int y = 0; y < filled.alpha.rows; ++y)
                 for (int x = 0; x < filled.alpha.cols; ++x)
                     if (AlphaAt(filled.alpha, y, x) > 0)
                         for (int c = 0; c < 3; ++c) {
                             low[c] = std::min(low[c], ColourAt(filled.colour, y, x)[c]);
                             high[c] = std::max(high[c], ColourAt(filled.colour, y, x)[c]);
                         }
             ForEachHole(filled.alpha, [&](int y, int x) {
                 for (int c = 0; c < 3; ++c) {
                     ASSERT_GE(ColourAt(filled.colour, y, x)[c], low[c]);
                     ASSERT_LE(ColourAt(filled.colour, y, x)[c], high[c]);
                 }
             });
         }},
        {"no fully transparent pixel",
         [] {
             Picture p = LeftOvers(64, 48, CV_8U, 5);
             // The range starts at 1, so no pixel can become a hole by chance.
             cv::RNG(6).fill(p.alpha, cv::RNG::UNIFORM, 1, 256);
             return p;
         },
         false, nullptr},
        {"every pixel fully transparent", [] { return LeftOvers(64, 48, CV_8U, 7); }, false, nullptr},
        {"one visible pixel alone",
         [] {
             Picture p = LeftOvers(1, 1, CV_8U, 8);
             p.alpha.setTo(255);
             return p;
         },
         false, nullptr},
        {"one transparent pixel alone", [] { return LeftOvers(1, 1, CV_16U, 9); }, false, nullptr},
        {"an alpha of another size",
         [] {
             Picture p = LeftOvers(20, 10, CV_8U, 10);
             p.alpha = cv::Mat::zeros(10, 21, CV_8UC1);
             // With one visible pixel and holes everywhere else there would be something to fill,
             // so the extra column, 21 against 20, is the only reason to refuse.
             p.alpha.at<uint8_t>(0, 0) = 255;
             return p;
         },
         false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture picture = c.make();
        // A deep copy is needed: a plain assignment would share the pixels, and the picture would
        // be compared with itself.
        const cv::Mat before = picture.colour.clone();
        const uchar* data = picture.colour.data;
        ASSERT_EQ(HiddenColourFill::Fill(picture.colour, picture.alpha), c.fills);
        // An unchanged data pointer shows that the pixels were not moved to a new buffer, whether
        // the picture was filled or refused.
        ASSERT_EQ(picture.colour.data, data) << "filled somewhere else than in place";
        ASSERT_EQ(picture.colour.type(), before.type());
        if (!c.fills) {
            // The largest difference over all samples is 0, so a refused picture has not changed
            // in any channel, holes included.
            EXPECT_EQ(cv::norm(picture.colour, before, cv::NORM_INF), 0.0);
            continue;
        }
        // What the viewer sees, bit for bit.
        for (int y = 0; y < picture.alpha.rows; ++y) {
            for (int x = 0; x < picture.alpha.cols; ++x) {
                if (AlphaAt(picture.alpha, y, x) > 0) {
                    ASSERT_EQ(ColourAt(picture.colour, y, x), ColourAt(before, y, x)) << x << "," << y;
                }
            }
        }
        c.holes(picture);
    }
}

}  // namespace
