/*
 * Detects the processor's vector instruction sets and picks, by file name and measured speed,
 * which entry of a model package is loaded. EntryName first settles the float entry through
 * PartEntry, then swaps in its int8 twin if the package lists one and PrefersInt8 finds it faster.
 * Describe walks the same path to explain the choice as text. An empty string means "no such
 * entry" throughout, and nothing here changes after construction.
 */
#include "src/inference/imageai/ModelPrecision.h"

#include <algorithm>

#include <cpuid.h>

namespace {
// An int8 name also ends in ".onnx", so a test for a float name has to check both endings.
const std::string kOnnx = ".onnx";
const std::string kInt8Onnx = "_int8.onnx";

// The size test comes first because the subtraction would wrap for a text shorter than the tail.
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
    // XGETBV faults as an invalid instruction unless the system has enabled it, so this return
    // must precede it.
    if (!((c >> 27) & 1)) return found;  // no OSXSAVE
    unsigned low = 0, high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    const bool ymm = (low & 0x6u) == 0x6u;
    const bool zmm = ymm && (low & 0xE0u) == 0xE0u;
    __cpuid_count(7, 0, a, b, c, d);
    // Leaf 7 reports its highest sub-leaf in EAX; sub-leaf 1 is queried only when it exists.
    const unsigned subLeaves = a;
    found.avx512Vnni = zmm && ((c >> 11) & 1);
    found.avx512f = zmm && ((b >> 16) & 1);
    if (subLeaves >= 1) {
        __cpuid_count(7, 1, a, b, c, d);
        found.avxVnni = ymm && ((a >> 4) & 1);
    }
    return found;
}

ModelPrecision::ModelPrecision(Instructions processor, bool forceFloat)
    : processor(processor),
      processorClass(SpeedTable::ClassOf(processor.avx512f, processor.avx512Vnni, processor.avxVnni)),
      forceFloat(forceFloat) {}

// An int8 name gives empty too, so "X_int8.onnx" never becomes "X_int8_int8.onnx".
std::string ModelPrecision::Int8NameOf(const std::string& floatName) {
    if (!EndsWith(floatName, kOnnx) || EndsWith(floatName, kInt8Onnx)) return std::string();
    return floatName.substr(0, floatName.size() - kOnnx.size()) + kInt8Onnx;
}

bool ModelPrecision::PrefersInt8(const std::string& network) const {
    if (forceFloat) return false;
    const SpeedTable::Row* row = SpeedTable::Find(network, processorClass);
    // A figure of 0 counts as not measured, and a tie keeps the float entry.
    return row && row->int8Seconds > 0 && row->int8Seconds < row->floatSeconds;
}

// Order in the package does not matter while a main model exists: {"X_face.onnx", "X_int8.onnx",
// "X.onnx"} gives "X.onnx".
std::string ModelPrecision::FloatEntry(const std::vector<std::string>& names) {
    if (names.empty()) return std::string();
    auto floatEntry = std::find_if(names.begin(), names.end(), [&names](const std::string& name) {
        return !EndsWith(name, kInt8Onnx) && !IsCompanion(names, name);
    });
    return floatEntry == names.end() ? names.front() : *floatEntry;
}

// A float name is a companion when another float name plus "_" starts it: "X_face.onnx" beside
// "X.onnx", but not when it stands alone.
bool ModelPrecision::IsCompanion(const std::vector<std::string>& names, const std::string& name) {
    if (!EndsWith(name, kOnnx) || EndsWith(name, kInt8Onnx)) return false;
    return std::any_of(names.begin(), names.end(), [&name](const std::string& other) {
        if (other == name || !EndsWith(other, kOnnx) || EndsWith(other, kInt8Onnx)) return false;
        const std::string stem = other.substr(0, other.size() - kOnnx.size()) + "_";
        return name.compare(0, stem.size(), stem) == 0;
    });
}

std::string ModelPrecision::PartEntry(const std::vector<std::string>& names, const std::string& part) {
    const std::string main = FloatEntry(names);
    if (part.empty()) return main;
    // FloatEntry may have fallen back to an int8 or differently named first entry, from which no
    // part name can be built.
    if (!EndsWith(main, kOnnx) || EndsWith(main, kInt8Onnx)) return std::string();
    const std::string wanted = main.substr(0, main.size() - kOnnx.size()) + "_" + part + kOnnx;
    // The model's int8 entry is no part of its own.
    if (EndsWith(wanted, kInt8Onnx)) return std::string();
    return std::find(names.begin(), names.end(), wanted) == names.end() ? std::string() : wanted;
}

bool ModelPrecision::HasPart(const std::vector<std::string>& names, const std::string& part) {
    // An empty part is ruled out first, since PartEntry would answer it with the main model.
    return !part.empty() && !PartEntry(names, part).empty();
}

std::string ModelPrecision::EntryName(const std::vector<std::string>& names, const std::string& part) const {
    const std::string floatName = PartEntry(names, part);
    if (floatName.empty()) return floatName;
    const std::string int8Name = Int8NameOf(floatName);
    if (int8Name.empty() || std::find(names.begin(), names.end(), int8Name) == names.end()) return floatName;
    // The table is asked by the part's own name, "X_face" for "X_face.onnx"; with 0.4 s for int8
    // against 0.6 s for float, "X_face_int8.onnx" is returned.
    return PrefersInt8(floatName.substr(0, floatName.size() - kOnnx.size())) ? int8Name : floatName;
}

std::string ModelPrecision::Describe(const std::vector<std::string>& names, const std::string& part) const {
    const std::string floatName = PartEntry(names, part);
    const std::string entry = EntryName(names, part);
    const std::string int8Name = Int8NameOf(floatName);
    std::string why;
    // These cases follow the order of the tests in EntryName and PrefersInt8; a change there needs
    // the same change here, or the log gives a wrong reason.
    if (int8Name.empty() || std::find(names.begin(), names.end(), int8Name) == names.end()) {
        why = "the package has no int8 entry";
    } else if (forceFloat) {
        why = "INFERENCE_FORCE_FP32 is set";
    } else {
        const std::string network = floatName.substr(0, floatName.size() - kOnnx.size());
        const SpeedTable::Row* row = SpeedTable::Find(network, processorClass);
        if (!row)
            why = std::string("no table row for ") + network + " on " + SpeedTable::ClassName(processorClass);
        else if (row->int8Seconds <= 0)
            why = "table row " + SpeedTable::RowText(*row) + ": no int8 figure";
        else
            why = "table row " + SpeedTable::RowText(*row);
    }
    return (entry.empty() ? std::string("no entry") : entry) + " (" + why + ")";
}
