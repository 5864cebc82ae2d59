/*
 * Decides from a fixed table of measured seconds whether a default style stays or gives way to its
 * family's light style. The style name leads to the family's two full networks; each is looked up
 * for the processor class, and the slower one is held against the budget. The answer carries the
 * style together with a sentence built from the deciding row. The caller supplies the processor
 * class and the check for packed networks.
 */
#include "src/inference/imageai/SpeedTable.h"

#include <algorithm>
#include <cstdio>

namespace {

// The AVX2 rows: bench_super_resolution on 8 cores of an AVX2-only AMD EPYC, the lower warm figure
// of two rounds taken under load (docs/performance.md, "The choice table"). The AVX-512 rows: the
// same on 8 cores of an AVX-512 VNNI AMD EPYC; its float kernels are AVX-512F's, so its float
// figures stand for AVX-512 without VNNI too, where no int8 figure exists.
const char* const kAvx2Source = "bench_super_resolution, AVX2 EPYC, 2026-12-28 11:57-12:21 UTC";
const char* const kVnniSource = "bench_super_resolution, AVX-512 VNNI EPYC, 2026-12-28 15:20-15:41 UTC";
const char* const kAvx512Source = "bench_super_resolution, AVX-512 VNNI EPYC's float figures, 2026-12-28 15:20-15:41 UTC";

struct Family {
    const char* style;
    const char* light;
    const char* networks[2];  // x2, x4
    // Index i is the same scale as networks[i]; ForDefaultStyle relies on this to find the light
    // counterpart of the slowest network.
    const char* lightNetworks[2];
};
// Network names must match the strings in Rows() exactly: on a mismatch Find returns null and
// ForDefaultStyle leaves that scale out of the comparison.
const Family kFamilies[] = {
    {"photo", "photo-v2", {"sr_x2", "sr_x4"}, {"sr_x2_light", "sr_x4_light"}},
    {"smooth", "smooth-v2", {"sr_x2_jpeg", "sr_x4_jpeg"}, {"sr_x2_jpeg_light", "sr_x4_jpeg_light"}},
};

// Matches full styles only, so a light name such as "photo-v2" gives null just as an unknown one
// does.
const Family* FamilyOf(const std::string& style) {
    for (const Family& family : kFamilies)
        if (style == family.style) return &family;
    return nullptr;
}

// An int8 figure of 0 means there is none; without the first test the minimum would be 0 and beat
// every real time. For sr_x2 on AVX2 the result is 1.34, or 2.01 with forceFloat.
double Best(const SpeedTable::Row& row, bool forceFloat) {
    if (forceFloat || row.int8Seconds <= 0) return row.floatSeconds;
    return std::min(row.floatSeconds, row.int8Seconds);
}

// Rounds for display only; the budget test uses the full figures, so 0.086 prints as 0.09.
std::string Seconds(double value) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.2f", value);
    return text;
}

}  // namespace

SpeedTable::Class SpeedTable::ClassOf(bool avx512f, bool avx512Vnni, bool avxVnni) {
    // Tested before avx512f, or a processor with both flags would land in the class without int8
    // figures. AVX-VNNI is enough without AVX-512.
    if (avx512Vnni || avxVnni) return Class::Vnni;
    return avx512f ? Class::Avx512 : Class::Avx2;
}

const char* SpeedTable::ClassName(Class processor) {
    switch (processor) {
        case Class::Avx2:
            return "AVX2 without AVX-512";
        case Class::Avx512:
            return "AVX-512 without VNNI";
        case Class::Vnni:
            return "AVX-512 VNNI / AVX-VNNI";
    }
    return "";
}

const std::vector<SpeedTable::Row>& SpeedTable::Rows() {
    // Built on the first call and kept until the program exits, so the row pointers Find hands out
    // stay valid.
    static const std::vector<Row> rows = {
        {"sr_x2", Class::Avx2, 2.01, 1.34, kAvx2Source},
        {"sr_x4", Class::Avx2, 1.24, 0.66, kAvx2Source},
        {"sr_x2_jpeg", Class::Avx2, 3.06, 0, kAvx2Source},
        {"sr_x4_jpeg", Class::Avx2, 1.24, 0, kAvx2Source},
        {"sr_x2_light", Class::Avx2, 0.95, 0, kAvx2Source},
        {"sr_x4_light", Class::Avx2, 0.54, 0, kAvx2Source},
        {"sr_x2_jpeg_light", Class::Avx2, 0.88, 0, kAvx2Source},
        {"sr_x4_jpeg_light", Class::Avx2, 0.74, 0, kAvx2Source},

        {"sr_x2", Class::Avx512, 0.57, 0, kAvx512Source},
        {"sr_x4", Class::Avx512, 0.22, 0, kAvx512Source},
        {"sr_x2_jpeg", Class::Avx512, 0.77, 0, kAvx512Source},
        {"sr_x4_jpeg", Class::Avx512, 0.17, 0, kAvx512Source},
        {"sr_x2_light", Class::Avx512, 0.19, 0, kAvx512Source},
        {"sr_x4_light", Class::Avx512, 0.11, 0, kAvx512Source},
        {"sr_x2_jpeg_light", Class::Avx512, 0.18, 0, kAvx512Source},
        {"sr_x4_jpeg_light", Class::Avx512, 0.085, 0, kAvx512Source},

        {"sr_x2", Class::Vnni, 0.57, 0.33, kVnniSource},
        {"sr_x4", Class::Vnni, 0.22, 0.086, kVnniSource},
        {"sr_x2_jpeg", Class::Vnni, 0.77, 0, kVnniSource},
        {"sr_x4_jpeg", Class::Vnni, 0.17, 0, kVnniSource},
        {"sr_x2_light", Class::Vnni, 0.19, 0, kVnniSource},
        {"sr_x4_light", Class::Vnni, 0.11, 0, kVnniSource},
        {"sr_x2_jpeg_light", Class::Vnni, 0.18, 0, kVnniSource},
        {"sr_x4_jpeg_light", Class::Vnni, 0.085, 0, kVnniSource},
    };
    return rows;
}

const SpeedTable::Row* SpeedTable::Find(const std::string& network, Class processor) {
    for (const Row& row : Rows())
        if (row.processor == processor && network == row.network) return &row;
    return nullptr;
}

std::string SpeedTable::RowText(const Row& row) {
    std::string text = std::string(row.network) + " float " + Seconds(row.floatSeconds);
    if (row.int8Seconds > 0) text += ", int8 " + Seconds(row.int8Seconds);
    return text + " s per output MP on " + ClassName(row.processor) + " (" + row.source + ")";
}

std::string SpeedTable::LightStyleOf(const std::string& style) {
    const Family* family = FamilyOf(style);
    return family ? family->light : std::string();
}

SpeedTable::StyleChoice SpeedTable::ForDefaultStyle(const std::string& style, Class processor,
                                                    bool forceFloat,
                                                    const std::function<bool(const std::string&)>& packed) {
    StyleChoice choice{style, std::string()};
    const Family* family = FamilyOf(style);
    if (!family) {
        choice.because = "the " + style + " style has no light variant";
        return choice;
    }
    // The slowest scale decides: the budget holds for x2 and x4 alike.
    const Row* slowest = nullptr;
    for (const char* network : family->networks) {
        const Row* row = Find(network, processor);
        // A network without a row is skipped, and on a tie the x2 row stays.
        if (row && (!slowest || Best(*row, forceFloat) > Best(*slowest, forceFloat))) slowest = row;
    }
    if (!slowest) {
        choice.because =
            std::string("the table has no row for the ") + style + " networks on " + ClassName(processor);
        return choice;
    }
    // Shows the int8 figure even when forceFloat lets the float one decide.
    const std::string measured = "table row " + RowText(*slowest);
    // A figure equal to the budget still fits. For "photo" on AVX2 the bests are 1.34 and 0.66, so
    // 1.34 decides and is over; on VNNI 0.33 decides and the style is kept.
    if (Best(*slowest, forceFloat) <= kBudget) {
        choice.because = measured + ": within the " + Seconds(kBudget) + " s budget";
        return choice;
    }
    // An empty callback counts as networks absent; calling it would throw.
    if (!packed || !packed(family->light)) {
        choice.because = measured + ": over the " + Seconds(kBudget) + " s budget, but the " + family->light +
                         " networks are not here";
        return choice;
    }
    choice.style = family->light;
    choice.because = measured + ": over the " + Seconds(kBudget) + " s budget, so the light " + family->light;
    // A std::string makes the comparison below go by characters, not by pointer. With sr_x2
    // slowest on AVX2, index 0 matches and " (sr_x2_light 0.95 s)" is appended; without a light
    // row the switch stands and only this note is missing.
    const std::string slow = slowest->network;
    for (size_t i = 0; i < 2; ++i)
        if (slow == family->networks[i])
            if (const Row* light = Find(family->lightNetworks[i], processor))
                choice.because +=
                    " (" + std::string(light->network) + " " + Seconds(light->floatSeconds) + " s)";
    return choice;
}
