#pragma once
// Tensors of the inference runtime layer: element types, static shapes, and a tensor that either
// views the caller's memory or shares memory that the runtime allocated.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "src/foundation/openvino/Exception.h"

namespace ov {

using Shape = std::vector<size_t>;
std::string ShapeToString(const Shape& shape);

namespace element {

enum class Type_t { undefined, f32 };

class Type {
public:
    constexpr Type() = default;
    constexpr Type(Type_t type) : m_type(type) {}  // NOLINT: implicit like the runtime's own
    constexpr bool operator==(const Type& other) const = default;
    size_t size() const { return m_type == Type_t::f32 ? 4 : 0; }
    std::string get_type_name() const { return m_type == Type_t::f32 ? "f32" : "undefined"; }

private:
    Type_t m_type = Type_t::undefined;
};

inline constexpr Type f32{Type_t::f32};
inline constexpr Type undefined{Type_t::undefined};

}  // namespace element

// A typed view of memory with a shape. Copies share the memory. A tensor made over a host pointer
// never owns it; one made by the runtime keeps its memory alive for as long as any copy lives.
class Tensor {
public:
    Tensor() = default;
    Tensor(const element::Type& type, const Shape& shape, void* hostPtr);
    // Memory that this tensor allocates and owns (zero-filled).
    Tensor(const element::Type& type, const Shape& shape);
    // Memory kept alive by `owner` (runtime outputs).
    Tensor(const element::Type& type, const Shape& shape, void* data, std::shared_ptr<void> owner);

    explicit operator bool() const { return m_data != nullptr || !m_shape.empty(); }
    const element::Type& get_element_type() const { return m_type; }
    const Shape& get_shape() const { return m_shape; }
    size_t get_size() const;
    size_t get_byte_size() const { return get_size() * m_type.size(); }
    void* data() const { return m_data; }

    // Throws ov::Exception when T does not match the element type.
    template <class T>
    T* data() const {
        CheckType(TypeOf(static_cast<T*>(nullptr)));
        return static_cast<T*>(m_data);
    }

private:
    static element::Type TypeOf(float*) { return element::f32; }
    void CheckType(const element::Type& wanted) const;

    element::Type m_type;
    Shape m_shape;
    void* m_data = nullptr;
    std::shared_ptr<void> m_owner;
};

}  // namespace ov
