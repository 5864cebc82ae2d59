#include "src/inference/imageai/ModelPrecision.h"

#include <algorithm>

#include <cpuid.h>

namespace {
const std::string kOnnx = ".onnx";
const std::string kInt8Onnx = "_int8.onnx";

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}
}  // namespace

ModelPrecision::Instructions ModelPrecision::ThisProcessor() {
    Instructions found;
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid_max(0, nullptr) < 7) return found;
    // The instructions count only where the system saves their registers (XCR0): the YMM state for
    // AVX-VNNI, the YMM and ZMM states for AVX-512 VNNI, as the kernel's cpuinfo flags say.
    __cpuid(1, a, b, c, d);
    if (!((c >> 27) & 1)) return found;  // no OSXSAVE
    unsigned low = 0, high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    const bool ymm = (low & 0x6u) == 0x6u;
    const bool zmm = ymm && (low & 0xE0u) == 0xE0u;
    __cpuid_count(7, 0, a, b, c, d);
    const unsigned subLeaves = a;
    found.avx512Vnni = zmm && ((c >> 11) & 1);
    if (subLeaves >= 1) {
        __cpuid_count(7, 1, a, b, c, d);
        found.avxVnni = ymm && ((a >> 4) & 1);
    }
    return found;
}

ModelPrecision::ModelPrecision(Instructions processor, bool forceFloat)
    : processor(processor),
      forceFloat(forceFloat),
      preferInt8(!forceFloat && (processor.avx512Vnni || processor.avxVnni)) {}

std::string ModelPrecision::Int8NameOf(const std::string& floatName) {
    if (!EndsWith(floatName, kOnnx) || EndsWith(floatName, kInt8Onnx)) return std::string();
    return floatName.substr(0, floatName.size() - kOnnx.size()) + kInt8Onnx;
}

std::string ModelPrecision::EntryName(const std::vector<std::string>& names) const {
    if (names.empty()) return std::string();
    auto floatEntry = std::find_if(names.begin(), names.end(),
                                   [](const std::string& name) { return !EndsWith(name, kInt8Onnx); });
    const std::string floatName = floatEntry == names.end() ? names.front() : *floatEntry;
    if (preferInt8) {
        const std::string int8Name = Int8NameOf(floatName);
        if (!int8Name.empty() && std::find(names.begin(), names.end(), int8Name) != names.end()) return int8Name;
    }
    return floatName;
}

std::string ModelPrecision::Describe() const {
    std::string why;
    if (forceFloat)
        why = "INFERENCE_FORCE_FP32 is set";
    else if (processor.avx512Vnni && processor.avxVnni)
        why = "the processor has AVX-512 VNNI and AVX-VNNI";
    else if (processor.avx512Vnni)
        why = "the processor has AVX-512 VNNI";
    else if (processor.avxVnni)
        why = "the processor has AVX-VNNI";
    else
        why = "the processor has neither AVX-512 VNNI nor AVX-VNNI";
    return std::string(preferInt8 ? "int8 models where a package has one" : "float models") + " (" + why + ")";
}
