/*
 * Lays out four sample texts once on the main thread and keeps a signature of each result, then
 * lays out the same texts again from two threads at once and counts the results that differ. The
 * threads share the fonts, the texts and the expected signatures, which they only read, and each
 * writes a counter of its own. The counters are checked after both joins, so that reading them
 * cannot race with the threads.
 */
#include <gtest/gtest.h>

#include <thread>

#include "tests/base/text/layout/LayoutTestSupport.h"
#include "src/base/text/TextDirection.h"
#include "src/base/text/TextLayout.h"

using namespace brevanti;
using namespace texttest;

namespace {

// Everything a renderer reads of a layout, as one comparable record.
struct Signature {
    std::vector<uint32_t> glyphIds;
    std::vector<float> numbers;
    // Floats are compared exactly, with no tolerance, so a shift in the last bit of one coordinate
    // already counts as a mismatch.
    bool operator==(const Signature&) const = default;
};

Signature Sign(const TextLayoutBase& layout) {
    Signature signature;
    signature.numbers = {layout.Size().x, layout.Size().y};
    for (const GlyphItem* glyph : layout.Glyphs()) {
        signature.glyphIds.push_back(glyph->glyphId);
        signature.numbers.insert(signature.numbers.end(),
                                 {glyph->position.x, glyph->position.y, glyph->box.x, glyph->box.y,
                                  glyph->box.w, glyph->box.h, static_cast<float>(glyph->commands.size())});
        for (const auto& command : glyph->commands) {
            // Commands that carry no points are passed over here, but they still count in the
            // command total pushed above.
            if (const auto* points = dynamic_cast<const CmdWithPoints*>(command.get())) {
                signature.numbers.push_back(points->points[0].x);
                signature.numbers.push_back(points->points[0].y);
            }
        }
    }
    return signature;
}

}  // namespace

// The preview and the export lay out text at the same time, on the shared font list and FreeType
// library.
TEST(TextLayoutThreads, ConcurrentLayoutsMatchASingleThreadedRun) {
    ICharFont* sans = LayoutFont("DejaVuSans.ttf");
    ICharFont* cjk = LayoutFont("NotoSansCJK-Regular.ttc");
    const std::vector<std::pair<StyledText, int>> texts = {
        {Styled(U"AVATAR Wave \u6F22\u5B57\U0001F600", sans, 48), DirectionAuto},
        {Styled(U"\u0645\u0631\u062D\u0628\u0627 \u05E9\u05DC\u05D5\u05DD", sans, 40), DirectionAuto},
        {Styled(U"\u6F22\u5B57\u3068\u304B\u306A\nAB", cjk, 36), DirectionT2B},
        {Styled(U"Sideways text", sans, 30), DirectionT2BSideways},
    };
    std::vector<Signature> expected;
    for (const auto& [text, direction] : texts) {
        expected.push_back(Sign(*CreateTextLayout(text, direction, AlignCentre, 2, 4)));
    }
    const auto work = [&](size_t first, int& mismatches) {
        for (int round = 0; round < 100; ++round) {
            // The threads start one text apart: in round 0 one takes text 0 and the other text 1.
            // Over 100 rounds each thread lays out each of the four texts 25 times.
            const size_t k = (first + static_cast<size_t>(round)) % texts.size();
            const auto layout = CreateTextLayout(texts[k].first, texts[k].second, AlignCentre, 2, 4);
            mismatches += !(Sign(*layout) == expected[k]);
        }
    };
    int mismatchesA = 0, mismatchesB = 0;
    std::thread a(work, 0, std::ref(mismatchesA));
    std::thread b(work, 1, std::ref(mismatchesB));
    a.join();
    b.join();
    EXPECT_EQ(mismatchesA, 0);
    EXPECT_EQ(mismatchesB, 0);
}
