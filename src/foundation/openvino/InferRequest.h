#pragma once
// One inference request of a compiled model: caller tensors bound as input and (optionally)
// output, run, and the outputs it produced. Outputs that the caller did not bind live in memory
// that the request shares out through get_output_tensor until the next run.

#include <exception>
#include <memory>
#include <vector>

#include "src/foundation/openvino/Tensor.h"

namespace ov {

struct CompiledState;

class InferRequest {
public:
    InferRequest() = default;
    explicit InferRequest(std::shared_ptr<const CompiledState> compiled);

    explicit operator bool() const { return m_state != nullptr; }

    void set_input_tensor(const Tensor& tensor);
    void set_input_tensor(size_t index, const Tensor& tensor);
    void set_output_tensor(const Tensor& tensor);
    void set_output_tensor(size_t index, const Tensor& tensor);
    Tensor get_output_tensor(size_t index = 0) const;

    // Runs the request; its failure is reported by wait().
    void start_async();
    // Returns when the run is done; throws the run's failure as ov::Exception.
    void wait();
    // start_async() followed by wait().
    void infer();

private:
    struct State;
    void Run();
    std::shared_ptr<State> m_state;
};

}  // namespace ov
