#pragma once
// The inference runtime layer under the OpenVINO runtime's names (namespace ov), for platforms
// without OpenVINO. It executes every model with ONNX Runtime's CPU provider.

#include "src/foundation/openvino/CompiledModel.h"
#include "src/foundation/openvino/Core.h"
#include "src/foundation/openvino/Exception.h"
#include "src/foundation/openvino/InferRequest.h"
#include "src/foundation/openvino/Model.h"
#include "src/foundation/openvino/PrePostProcessor.h"
#include "src/foundation/openvino/Properties.h"
#include "src/foundation/openvino/Tensor.h"
