#pragma once
// The inference runtime layer under the OpenVINO runtime's names (namespace ov), for platforms
// without OpenVINO. It executes every model with ONNX Runtime's CPU provider.

#include "platform/openvino/CompiledModel.h"
#include "platform/openvino/Core.h"
#include "platform/openvino/Exception.h"
#include "platform/openvino/InferRequest.h"
#include "platform/openvino/Model.h"
#include "platform/openvino/PrePostProcessor.h"
#include "platform/openvino/Properties.h"
#include "platform/openvino/Tensor.h"
