/*
 * Implements shape queries, port access and reshaping for a model held as bytes plus port
 * descriptions. The accessors wrap copies of those descriptions, so an Output obtained earlier
 * does not follow a later reshape(). reshape() checks the new shape against the current input,
 * then has a temporary session work out the output shapes.
 */
#include "src/foundation/openvino/Model.h"

#include <map>

#include "src/foundation/openvino/Exception.h"
#include "src/foundation/openvino/OrtBackend.h"

namespace ov {

// An empty shape counts as static, so to_shape() turns it into an empty Shape.
bool PartialShape::is_static() const {
    for (const Dimension& dimension : *this) {
        if (!dimension.is_static()) return false;
    }
    return true;
}

Shape PartialShape::to_shape() const {
    // This check must come first: an open dimension holds -1, which would become a huge size_t.
    if (!is_static()) throw Exception("to_shape was called on a dynamic shape " + to_string());
    Shape shape;
    for (const Dimension& dimension : *this) shape.push_back(static_cast<size_t>(dimension.get_length()));
    return shape;
}

// Open dimensions print as a question mark, for example [1,3,?,?].
std::string PartialShape::to_string() const {
    std::string text = "[";
    for (size_t i = 0; i < size(); ++i) {
        if (i != 0) text += ",";
        text += (*this)[i].is_static() ? std::to_string((*this)[i].get_length()) : "?";
    }
    return text + "]";
}

const std::string& Output<Node>::get_any_name() const {
    if (m_port.name.empty()) throw Exception("Attempt to get a name for a Tensor without names");
    return m_port.name;
}

Shape Output<Node>::get_shape() const {
    if (!m_port.shape.is_static()) {
        throw Exception("get_shape was called on a descriptor::Tensor with dynamic shape " +
                        m_port.shape.to_string());
    }
    return m_port.shape.to_shape();
}

Model::Model(std::string bytes, std::vector<PortInfo> inputs, std::vector<PortInfo> outputs)
    : m_bytes(std::move(bytes)), m_inputs(std::move(inputs)), m_outputs(std::move(outputs)) {}

std::vector<Output<Node>> Model::inputs() const {
    // The range constructor builds each Output directly from a PortInfo, which its explicit
    // constructor permits.
    return {m_inputs.begin(), m_inputs.end()};
}
std::vector<Output<Node>> Model::outputs() const {
    return {m_outputs.begin(), m_outputs.end()};
}

Output<Node> Model::input() const {
    if (m_inputs.size() != 1) throw Exception("input() must be called on a model with exactly one input");
    return Output<Node>(m_inputs.front());
}

Output<Node> Model::output() const {
    if (m_outputs.size() != 1) throw Exception("output() must be called on a model with exactly one output");
    return Output<Node>(m_outputs.front());
}

// The members change only after the checks and the session work have succeeded, so a throw leaves
// the model as it was.
void Model::reshape(const PartialShape& shape) {
    if (m_inputs.size() != 1)
        throw Exception("reshape(PartialShape) must be called on a model with exactly one input");
    PortInfo& input = m_inputs.front();
    if (input.shape.size() != shape.size()) {
        throw Exception("Cannot reshape input " + input.name + " of shape " + input.shape.to_string() +
                        " to " + shape.to_string() + ": the rank differs");
    }
    // Lengths for the runtime, keyed by dimension name. Input [?,3,?,?] with names "batch", "",
    // "height", "width" reshaped to [1,3,480,640] gives batch=1, height=480, width=640; the fixed
    // 3 is left out.
    std::map<std::string, int64_t> fixed;
    for (size_t i = 0; i < shape.size(); ++i) {
        const Dimension& now = input.shape[i];
        const Dimension& wanted = shape[i];
        if (now.is_static() && wanted.is_static() && now.get_length() != wanted.get_length()) {
            throw Exception("Cannot reshape input " + input.name + " of shape " + input.shape.to_string() +
                            " to " + shape.to_string());
        }
        // The runtime overrides dimensions by name, so an open dimension without one is not passed
        // on; its length is just recorded in the input shape.
        if (!now.is_static() && wanted.is_static() && i < input.dimensionNames.size() &&
            !input.dimensionNames[i].empty()) {
            fixed[input.dimensionNames[i]] = wanted.get_length();
        }
    }
    // The runtime derives the output shapes from the fixed input dimensions where the model lets it.
    std::shared_ptr<Ort::Session> session = ort::CreateSession(m_bytes, fixed, false);
    // The session serves only to read the output ports and is released on return.
    std::vector<PortInfo> outputs = ort::ReadPorts(*session, false);
    input.shape = shape;
    m_outputs = std::move(outputs);
}

}  // namespace ov
