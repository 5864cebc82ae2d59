#pragma once
// Pre- and post-processing around a model. This layer offers no processing steps: build() hands
// back the model it was made on, ready to compile.

#include <memory>

namespace ov {
class Model;

namespace preprocess {

class PrePostProcessor {
public:
    explicit PrePostProcessor(const std::shared_ptr<Model>& model);
    std::shared_ptr<Model> build();

private:
    std::shared_ptr<Model> m_model;
};

}  // namespace preprocess
}  // namespace ov
