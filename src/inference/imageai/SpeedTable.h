#pragma once
// Measured seconds per output megapixel of the shipped networks through the tiled pass on 8 cores,
// per instruction-set class, in float and (where the network has an int8 file) int8. The program
// chooses by these figures at start: the faster entry of a package, and for the default style the
// family's light style when the full networks are over the 1.0 s budget on this processor's class.
// The figures and where they were measured are in docs/performance.md ("The choice table").

#include <functional>
#include <string>
#include <vector>

class SpeedTable {
public:
    // The processor classes the table tells apart: their kernels differ in ONNX Runtime.
    enum class Class {
        Avx2,    // AVX2 and FMA, without AVX-512
        Avx512,  // AVX-512 without VNNI
        Vnni,    // AVX-512 VNNI or AVX-VNNI
    };

    struct Row {
        const char* network;  // model file name without ".onnx" ("sr_x2")
        Class processor;
        double floatSeconds;  // per output megapixel
        double int8Seconds;   // 0: no int8 file, or not measured on this class
        const char* source;   // where the figures come from
    };

    // The budget the default style keeps to, in seconds per output megapixel.
    static constexpr double kBudget = 1.0;

    static Class ClassOf(bool avx512f, bool avx512Vnni, bool avxVnni);
    static const char* ClassName(Class processor);

    static const std::vector<Row>& Rows();
    // The row of a network on a class; nullptr for a network the table does not hold.
    static const Row* Find(const std::string& network, Class processor);
    // The row's figures as one piece of a log line: "float 1.48, int8 1.72 s per output MP on AVX2 ...".
    static std::string RowText(const Row& row);

    // The default style's choice: the style to run and the table rows that decided it.
    struct StyleChoice {
        std::string style;
        std::string because;
    };
    // For a family's default style ("photo" -> "photo-v2", "smooth" -> "smooth-v2"): the light style
    // when the full network of the family is over the budget at x2 or x4 on this class (at its faster
    // entry; float alone when `forceFloat`) and `packed(light style)` says every light network is
    // here. Any other style, or one the table does not put over the budget, is kept; `because` then
    // says why. A style the user chose is never given here.
    static StyleChoice ForDefaultStyle(const std::string& style, Class processor, bool forceFloat,
                                       const std::function<bool(const std::string& style)>& packed);
    // The light style of a family's style; empty for a style without one.
    static std::string LightStyleOf(const std::string& style);
};
