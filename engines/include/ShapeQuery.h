#pragma once
// Answers a shape query of IImageAIInference from recorded shapes; shared by the engines.

#include <cstdint>
#include <vector>

// Writes dimension k through the k-th address when that address is set and the shape has more
// than k dimensions; an index without a recorded shape writes nothing and gives 0.
template <class Dim>
int32_t AnswerShapeQuery(const std::vector<std::vector<Dim>>& shapes, uint32_t index, int64_t* d0,
                         int64_t* d1, int64_t* d2, int64_t* d3, int64_t* d4) {
    if (index >= shapes.size()) return 0;
    const std::vector<Dim>& shape = shapes[index];
    int64_t* const targets[] = {d0, d1, d2, d3, d4};
    for (size_t k = 0; k < 5 && k < shape.size(); ++k) {
        if (targets[k] != nullptr) *targets[k] = static_cast<int64_t>(shape[k]);
    }
    return static_cast<int32_t>(shape.size());
}
