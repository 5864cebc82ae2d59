// Fuzz entry of the reader and wrapper of users' ONNX models: any bytes either read or are refused
// with a ReadError; a graph of one input and one output wraps (or is refused for its operator set),
// and what the wrapper writes reads again with the wrapper's one input and one output. Never a
// crash, a hang or a read past the input.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "src/inference/imageai/OnnxImageGraph.h"

namespace {

[[noreturn]] void Broken(const char* promise) {
    std::fprintf(stderr, "fuzz_onnx_graph: broken promise: %s\n", promise);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        OnnxImageGraph graph(bytes);
        if (graph.Inputs().size() != 1 || graph.Outputs().size() != 1) return 0;
        OnnxImageGraph::Conventions conventions;
        conventions.channelsLast = (size & 1) != 0;
        conventions.bgr = (size & 2) != 0;
        conventions.range255 = (size & 4) != 0;
        conventions.inputType = conventions.outputType =
            (size & 8) != 0 ? OnnxImageGraph::kFloat16 : OnnxImageGraph::kFloat;
        if ((size & 16) != 0) {
            conventions.fixedWidth = 32;
            conventions.fixedHeight = 24;
            conventions.scale = 2;
        }
        std::string wrapped;
        try {
            wrapped = graph.Wrap(conventions);
        } catch (const OnnxImageGraph::ReadError&) {
            Broken("a graph that read was refused as unreadable when wrapped");
        } catch (const std::runtime_error&) {
            return 0;  // an operator set too old for the conversions
        }
        try {
            OnnxImageGraph again(wrapped);
            if (again.Inputs().size() != 1 || again.Outputs().size() != 1)
                Broken("a wrapped graph of other than one input and output");
            // (Without any conversion the bytes are the model's own.)
            if ((size & 31) != 0 && again.Inputs().front().name != "pm_wrap_input")
                Broken("a wrapped graph without the wrapper's input");
        } catch (const OnnxImageGraph::ReadError&) {
            Broken("a wrapped graph that does not read");
        }
    } catch (const OnnxImageGraph::ReadError&) {
    }
    return 0;
}
