/*
 * Implements tensors that view host memory, allocate their own, or share an owner's, along with
 * their size and type checks.
 */
#include "src/foundation/openvino/Tensor.h"

#include <functional>
#include <numeric>

namespace ov {

std::string ShapeToString(const Shape& shape) {
    std::string text = "[";
    for (size_t i = 0; i < shape.size(); ++i) {
        if (i != 0) text += ",";
        text += std::to_string(shape[i]);
    }
    return text + "]";
}

Tensor::Tensor(const element::Type& type, const Shape& shape, void* hostPtr)
    : m_type(type), m_shape(shape), m_data(hostPtr) {
    // A null pointer is accepted when the tensor has no elements, as with shape [0,3].
    if (hostPtr == nullptr && get_size() != 0) throw Exception("Tensor: host pointer is null");
}

Tensor::Tensor(const element::Type& type, const Shape& shape) : m_type(type), m_shape(shape) {
    auto buffer = std::make_shared<std::vector<unsigned char>>(get_byte_size());
    // The pointer stays valid after the move below, since only the shared_ptr moves and not the
    // vector.
    m_data = buffer->data();
    m_owner = std::move(buffer);
}

Tensor::Tensor(const element::Type& type, const Shape& shape, void* data, std::shared_ptr<void> owner)
    : m_type(type), m_shape(shape), m_data(data), m_owner(std::move(owner)) {}

size_t Tensor::get_size() const {
    // A shape without dimensions is a scalar when there is data, and an empty tensor otherwise.
    if (m_shape.empty()) return m_data != nullptr ? 1 : 0;
    // Shape [2,3,4] gives 24, and a zero length gives 0; the size_t start value keeps the product
    // in size_t.
    return std::accumulate(m_shape.begin(), m_shape.end(), size_t{1}, std::multiplies<size_t>());
}

void Tensor::CheckType(const element::Type& wanted) const {
    if (!(wanted == m_type)) {
        throw Exception("Tensor data with element type " + m_type.get_type_name() +
                        " is not representable as " + wanted.get_type_name());
    }
}

}  // namespace ov
