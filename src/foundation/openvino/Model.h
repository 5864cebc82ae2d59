#pragma once
// A model read by the inference runtime layer: its bytes and the names and shapes of its inputs
// and outputs. Shapes may have open dimensions until the model is reshaped.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "src/foundation/openvino/Tensor.h"

namespace ov {

// A dimension that is either a fixed length or open (-1).
class Dimension {
public:
    Dimension() = default;
    Dimension(int64_t length) : m_length(length < 0 ? -1 : length) {}  // NOLINT: implicit like the runtime's
    bool is_static() const { return m_length >= 0; }
    int64_t get_length() const { return m_length; }

private:
    int64_t m_length = -1;
};

class PartialShape : public std::vector<Dimension> {
public:
    using std::vector<Dimension>::vector;
    bool is_static() const;
    // Throws ov::Exception when a dimension is open.
    Shape to_shape() const;
    std::string to_string() const;
};

class Node;

// What the runtime knows of one model input or output.
struct PortInfo {
    std::string name;
    PartialShape shape;
    // The model's own names of its dimensions ("height"), empty where a dimension has none.
    std::vector<std::string> dimensionNames;
};

template <class NodeType>
class Output;

// One input or output of a model.
template <>
class Output<Node> {
public:
    explicit Output(const PortInfo& port) : m_port(port) {}
    // Throws ov::Exception when the port has no name.
    const std::string& get_any_name() const;
    const PartialShape& get_partial_shape() const { return m_port.shape; }
    // Throws ov::Exception when the shape has open dimensions.
    Shape get_shape() const;

private:
    PortInfo m_port;
};

class Model {
public:
    Model(std::string bytes, std::vector<PortInfo> inputs, std::vector<PortInfo> outputs);

    std::vector<Output<Node>> inputs() const;
    std::vector<Output<Node>> outputs() const;
    Output<Node> input() const;
    Output<Node> output() const;

    // Gives the model's only input a new shape of the same rank. Fixed dimensions must keep their
    // length; open ones take the new one. The output shapes are derived again when they can be.
    void reshape(const PartialShape& shape);

    // For the runtime layer itself.
    const std::string& Bytes() const { return m_bytes; }
    const std::vector<PortInfo>& InputPorts() const { return m_inputs; }
    const std::vector<PortInfo>& OutputPorts() const { return m_outputs; }

private:
    std::string m_bytes;
    std::vector<PortInfo> m_inputs;
    std::vector<PortInfo> m_outputs;
};

}  // namespace ov
