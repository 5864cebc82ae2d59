#pragma once
// Which of a model package's entries the inference host loads. A package may carry, next to its
// float model "X.onnx", an int8 version "X_int8.onnx" (QDQ form: the same graph with its
// convolutions on 8-bit integers). The int8 entry runs only where the processor has 8-bit dot
// product instructions (AVX-512 VNNI or AVX-VNNI), which make it faster; elsewhere ONNX Runtime
// emulates them and the float entry is the faster one. The settings key "INFERENCE_FORCE_FP32"
// (0 by default) keeps the float entry everywhere.

#include <string>
#include <vector>

class ModelPrecision {
public:
    // The two instruction sets the int8 entry wants; either is enough.
    struct Instructions {
        bool avx512Vnni = false;
        bool avxVnni = false;
    };

    // The running processor's answer (CPUID leaf 7: ECX bit 11, and sub-leaf 1: EAX bit 4).
    static Instructions ThisProcessor();

    // The choice for a processor and the setting; int8 is still used only where a package has it.
    ModelPrecision(Instructions processor, bool forceFloat);

    bool PrefersInt8() const { return preferInt8; }
    // The entry to load from a package's entry names: the int8 entry of the float model when
    // preferred and present, otherwise the float model (the first entry not named "*_int8.onnx",
    // or the first entry when all are). Empty for a package without entries.
    std::string EntryName(const std::vector<std::string>& names) const;
    // One line for the log: the precision chosen and why.
    std::string Describe() const;

    // "X_int8.onnx" for "X.onnx"; empty for a name not ending in ".onnx".
    static std::string Int8NameOf(const std::string& floatName);

private:
    Instructions processor;
    bool forceFloat = false;
    bool preferInt8 = false;
};
