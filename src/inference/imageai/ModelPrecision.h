#pragma once
// Which of a model package's entries the inference host loads. A package may carry, next to its
// float model "X.onnx", an int8 version "X_int8.onnx" (QDQ form: the same graph with its
// convolutions on 8-bit integers). Which one is faster depends on the processor's kernels, not on
// one flag (int8 was slower than float on a real AVX2 processor, faster on AVX-512 VNNI), so the
// choice reads SpeedTable's measured row of the network for the processor's class: the int8 entry
// where its figure is the lower one, the float entry where the table has no int8 figure or no row.
// The settings key "INFERENCE_FORCE_FP32" (0 by default) keeps the float entry everywhere.

#include <string>
#include <vector>

#include "src/inference/imageai/SpeedTable.h"

class ModelPrecision {
public:
    // The instruction sets that tell SpeedTable's classes apart.
    struct Instructions {
        bool avx512Vnni = false;
        bool avxVnni = false;
        bool avx512f = false;
    };

    // The running processor's answer (CPUID leaf 7: ECX bit 11, sub-leaf 1: EAX bit 4, EBX bit 16).
    static Instructions ThisProcessor();

    // The choice for a processor and the setting; int8 is still used only where a package has it.
    ModelPrecision(Instructions processor, bool forceFloat);

    SpeedTable::Class ProcessorClass() const { return processorClass; }
    bool ForcesFloat() const { return forceFloat; }
    // Whether the table puts the int8 file of `network` (a file name without ".onnx") ahead of
    // its float file on this processor.
    bool PrefersInt8(const std::string& network) const;
    // The entry to load from a package's entry names: the int8 entry of the float model when the
    // table prefers it and the package has it, otherwise the float model (the first entry neither
    // named "*_int8.onnx" nor a companion, or the first entry when all are). Empty for a package
    // without entries. With a `part`, the same choice for the companion network "X_<part>.onnx" of
    // the float model "X.onnx" (its own int8 entry "X_<part>_int8.onnx"); empty when the package
    // has no such network.
    std::string EntryName(const std::vector<std::string>& names, const std::string& part = std::string()) const;
    // One line for the log: the entry chosen among `names` and why (the table row).
    std::string Describe(const std::vector<std::string>& names, const std::string& part = std::string()) const;
    // Whether the package has the companion network `part` of its model.
    static bool HasPart(const std::vector<std::string>& names, const std::string& part);

    // "X_int8.onnx" for "X.onnx"; empty for a name not ending in ".onnx".
    static std::string Int8NameOf(const std::string& floatName);

private:
    // A package may carry, beside its model "X.onnx", companion networks "X_<part>.onnx" that only
    // a caller asking for the part loads (the face restorer's second network).
    static std::string FloatEntry(const std::vector<std::string>& names);
    static bool IsCompanion(const std::vector<std::string>& names, const std::string& name);
    // The float entry of `part` (the model's own for an empty part); empty when there is none.
    static std::string PartEntry(const std::vector<std::string>& names, const std::string& part);

    Instructions processor;
    SpeedTable::Class processorClass = SpeedTable::Class::Avx2;
    bool forceFloat = false;
};
