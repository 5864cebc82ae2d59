/*
 * Gives access to the state a compiled model shares with its requests; a default-constructed model
 * has none, so both calls throw instead of dereferencing null.
 */
#include "src/foundation/openvino/CompiledModel.h"

#include "src/foundation/openvino/Exception.h"
#include "src/foundation/openvino/InferRequest.h"

namespace ov {

InferRequest CompiledModel::create_infer_request() const {
    if (!m_state) throw Exception("create_infer_request: the compiled model is empty");
    return InferRequest(m_state);
}

const std::string& CompiledModel::Device() const {
    if (!m_state) throw Exception("Device: the compiled model is empty");
    return m_state->device;
}

}  // namespace ov
