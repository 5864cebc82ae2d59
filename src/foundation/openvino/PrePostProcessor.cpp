/*
 * Holds a shared model, refuses null on construction, and returns that same object from build(),
 * not a copy.
 */
#include "src/foundation/openvino/PrePostProcessor.h"

#include "src/foundation/openvino/Exception.h"
#include "src/foundation/openvino/Model.h"

namespace ov::preprocess {

PrePostProcessor::PrePostProcessor(const std::shared_ptr<Model>& model) : m_model(model) {
    if (!m_model) throw Exception("PrePostProcessor: model is null");
}

std::shared_ptr<Model> PrePostProcessor::build() {
    return m_model;
}

}  // namespace ov::preprocess
