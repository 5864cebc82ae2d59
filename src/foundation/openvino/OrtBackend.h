#pragma once
// The ONNX Runtime side of the inference runtime layer: session creation from model bytes with
// open dimensions fixed by name, and the translation of runtime failures into ov::Exception.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <onnxruntime_cxx_api.h>

#include "src/foundation/openvino/Model.h"

namespace ov::ort {

// The process's ONNX Runtime environment, made on first use.
std::shared_ptr<Ort::Env> Environment();

// A CPU session over `bytes`; each named open dimension in `fixed` is given that length. It runs on
// `threads` threads (0 or less: every CPU the process may use), which sleep between runs.
// Throws ov::Exception with the runtime's text on failure.
std::shared_ptr<Ort::Session> CreateSession(const std::string& bytes,
                                            const std::map<std::string, int64_t>& fixed, bool optimiseAll,
                                            int threads = 0);

// The CPUs this process may run on (its affinity mask), at least 1.
int AvailableCpuCount();

// Names and shapes of the session's inputs and outputs.
std::vector<PortInfo> ReadPorts(Ort::Session& session, bool inputs);

}  // namespace ov::ort
