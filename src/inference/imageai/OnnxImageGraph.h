#pragma once
// What the program needs to know of a user's ONNX image model before it runs it: its graph inputs
// (initializers left out) and outputs with element types and shapes, the default operator set and
// the metadata, read from the bytes with a small bounds-checked protocol-buffer reader (the bytes are
// hostile: every length is checked, nothing recurses). `Wrap` gives the same model behind the
// convention every engine runs: one float input {1, 3, H, W} of RGB values 0..1 and one output of that
// form; what a model takes otherwise (NHWC, float16, BGR, values 0..255, one fixed input size) is
// converted by nodes added around its graph, whose own nodes and fields are copied verbatim.

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

class OnnxImageGraph {
public:
    // The bytes are no ONNX model, or one cut short; `truncated` tells which.
    class ReadError : public std::runtime_error {
    public:
        ReadError(const std::string& what, bool truncated) : std::runtime_error(what), truncated(truncated) {}
        const bool truncated;
    };

    // ONNX TensorProto.DataType values the program takes.
    static constexpr int kFloat = 1;
    static constexpr int kFloat16 = 10;

    struct Value {
        std::string name;
        int elementType = 0;  // 0 when the value declares no tensor type
        bool hasShape = false;
        std::vector<int64_t> dims;  // -1 for a named or open dimension
    };

    // How a model takes and gives pixels.
    struct Conventions {
        bool channelsLast = false;  // NHWC instead of NCHW
        int inputType = kFloat;
        int outputType = kFloat;
        bool range255 = false;  // values 0..255 instead of 0..1
        bool bgr = false;
        // A fixed input size (both above 0): the wrapped model takes any size up to it, padded at
        // its right and bottom edges with zeros, and its output is cut back to `scale`
        // times the size given. Needs operator set 11 or later.
        int fixedWidth = 0;
        int fixedHeight = 0;
        int scale = 1;
    };

    // Throws ReadError.
    explicit OnnxImageGraph(std::string bytes);

    const std::vector<Value>& Inputs() const { return inputs; }
    const std::vector<Value>& Outputs() const { return outputs; }
    const std::map<std::string, std::string>& Metadata() const { return metadata; }
    // The version of the default ("" or "ai.onnx") operator set; 0 when none is imported.
    int64_t OperatorSet() const { return operatorSet; }

    // The model behind the engines' convention (see the header comment); the bytes unchanged when
    // the model already takes it. Needs exactly one input and one output. Throws std::runtime_error
    // when the conversion needs operators the model's operator set lacks.
    std::string Wrap(const Conventions& conventions) const;

private:
    std::string bytes;
    std::vector<Value> inputs;
    std::vector<Value> outputs;
    std::map<std::string, std::string> metadata;
    int64_t operatorSet = 0;
    // The graph field's content within `bytes`.
    size_t graphBegin = 0;
    size_t graphEnd = 0;
};
