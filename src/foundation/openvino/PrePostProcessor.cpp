#include "platform/openvino/PrePostProcessor.h"

#include "platform/openvino/Exception.h"
#include "platform/openvino/Model.h"

namespace ov::preprocess {

PrePostProcessor::PrePostProcessor(const std::shared_ptr<Model>& model) : m_model(model) {
    if (!m_model) throw Exception("PrePostProcessor: model is null");
}

std::shared_ptr<Model> PrePostProcessor::build() {
    return m_model;
}

}  // namespace ov::preprocess
