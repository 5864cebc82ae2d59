#pragma once
// Checks a user's ONNX super-resolution model before it is listed, on an engine of the host's ONNX
// Runtime plug-in: one image input and one output of 3 channels (NCHW or NHWC), float32 or float16,
// open or fixed spatial sizes; the scale from probe runs (an integer 1 to 8, the same both ways);
// the value range and channel order from the model's metadata, else from a probe on a test picture
// (the hypothesis that enlarges it best); the reach for the tiled pass (ReachProbe); finite outputs;
// and the speed (slower than the limit per output megapixel is accepted with a warning). A model
// that cannot be used is refused with its reason, never a crash. Before each use the file's digest
// is compared with the one taken when it was added (PreparedBytes).

#include <memory>
#include <string>

#include "src/inference/imageai/OnnxImageGraph.h"
#include "src/inference/modelmanager/CustomModelEntry.h"

class ImageAI;
class IImageAIInference;

class CustomModelCheck {
public:
    enum class Refusal {
        None,
        Unreadable,
        NotOnnx,
        Truncated,
        Inputs,
        Outputs,
        NotImage,
        Channels,
        ElementType,
        OperatorSet,
        RuntimeRefused,
        RunFailed,
        ScaleNotInteger,
        ScaleUnequal,
        ScaleOutOfRange,
        NonFinite,
        Changed,
    };

    struct Outcome {
        Refusal refusal = Refusal::None;
        std::string reason;   // why it was refused, in the user's language
        std::string warning;  // accepted, but (the speed); empty otherwise
        CustomModelEntry entry;
        bool Usable() const { return refusal == Refusal::None; }
    };

    struct Limits {
        double slowSecondsPerMegapixel = 10.0;
        // The reach measured up to this many input pixels (pictures of 4 * limit + 1 a side).
        int reachLimit = 24;
    };

    // `host` must have the ONNX Runtime platform (0) loaded and keep it while the check runs.
    explicit CustomModelCheck(ImageAI& host);
    CustomModelCheck(ImageAI& host, Limits limits);

    // Checks the file and gives its entry, named `name`.
    Outcome Check(const std::string& path, const std::string& name);

    // The bytes the engines load for a listed entry: the file as it was added (its digest compared
    // again), behind the engines' convention. False with `reason` (Changed, Unreadable, ...) otherwise.
    static bool PreparedBytes(const CustomModelEntry& entry, std::string& bytes, std::string& reason);
    // The conversions an entry's model needs.
    static OnnxImageGraph::Conventions ConventionsOf(const CustomModelEntry& entry);
    // The lower-case hexadecimal SHA-256 of the bytes.
    static std::string Sha256(const std::string& bytes);
    // The whole file; false when it cannot be read.
    static bool ReadFile(const std::string& path, std::string& bytes);

private:
    ImageAI& host;
    Limits limits;
};
