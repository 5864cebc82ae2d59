/*
 * Reads a model from memory with OpenVINO, compiles it for the chosen device and runs float images
 * through a single infer request. LoadModel and RebuildModel both go through innerLoadModel, which
 * keeps its own copy of the model bytes and remembers address, size and device to recognize a
 * repeated load. A non-null m_request is the sign that a model is ready, and each run tests it
 * first. The request, the message and the kept output are shared without a lock, so calls on one
 * engine must come one after another.
 */
#include "src/inference/engines/intel/IntelEngine.h"

#include <cstring>
#include <stdexcept>

namespace {

// The runtime only reads the input; the tensor merely views the caller's image.
ov::Tensor ViewInputImage(int32_t width, int32_t height, const float* input) {
    // The casts turn a negative size into a huge one, so callers check for positive sizes first. A
    // 640 by 480 image becomes {1, 3, 480, 640}.
    return ov::Tensor(ov::element::f32, {1, 3, static_cast<size_t>(height), static_cast<size_t>(width)},
                      const_cast<float*>(input));
}

}  // namespace

// Works on an engine that never loaded anything too, since ReleaseModel only resets members. The
// core, declared first, is destroyed last, after the objects made from it.
IntelEngine::~IntelEngine() {
    ReleaseModel();
}

// The result only selects the properties to set. It does not tell -2 from -3, so innerLoadModel
// decides by the number itself when it compiles.
std::string IntelEngine::DeviceName(int32_t device) {
    if (device >= 0) return "GPU";
    if (device == -1) return "CPU";
    return "MULTI";
}

// An ordinary load keeps the model's own input shape; the four dimensions stay at their defaults
// and go unread.
bool IntelEngine::LoadModel(const void* data, uint64_t size, int32_t device) {
    return innerLoadModel(data, size, device, false);
}

// Builds the chain from bytes to read model, built model, compiled model and request. A repeated
// load reuses the copied bytes but still reads and compiles again. The dimensions count only when
// reshape is set. A false result leaves m_request null, so runs refuse until a later load
// succeeds.
bool IntelEngine::innerLoadModel(const void* data, uint64_t size, int32_t device, bool reshape, int64_t n,
                                 int64_t c, int64_t h, int64_t w) {
    try {
        // Same address, size and device normally means the same model; bytes that changed in place
        // are a new model all the same, and reading the stale copy would run the old one.
        const bool sameModel = data == m_modelData && size == m_modelSize && device == m_device &&
                               (m_modelBytes.empty() || size == 0 || data == nullptr ||
                                std::memcmp(m_modelBytes.data(), data, static_cast<size_t>(size)) == 0);
        // A reshape starts over even for the same model. RebuildModel passes the members' own
        // values, and these survive ReleaseModel because the parameters are copies.
        if (!sameModel || reshape) {
            ReleaseModel();
            // Must follow ReleaseModel, which sets these three fields back to their empty values.
            m_modelData = data;
            m_modelSize = size;
            m_device = device;
        }
        // From here a failure leaves no request: runs must not use the model this load replaces.
        m_detectorOutput = ov::Tensor();
        m_request.reset();
        m_outputBoundToCaller = false;
        const std::string deviceName = DeviceName(device);
        // The core is made once and kept across loads; ReleaseModel does not touch it.
        if (!m_core) m_core = std::make_shared<ov::Core>("");
        // Empty after a release or before the first load. Otherwise the bytes were compared above
        // and are still right.
        if (m_modelBytes.empty()) {
            if (data == nullptr && size != 0) throw std::invalid_argument("model data is null");
            m_modelBytes.assign(static_cast<const char*>(data), static_cast<size_t>(size));
        }
        // This tensor is not filled here, so the model bytes have to carry their weights
        // themselves.
        if (!m_weights) m_weights = std::make_shared<ov::Tensor>();

        m_readModel.reset();
        m_readModel = m_core->read_model(m_modelBytes, *m_weights);
        if (!m_readModel) {
            Console("[OpenVINOInstance]Failed to read model");
            return false;
        }
        if (reshape) {
            Console("[OpenVINOInstance]Need Reshape model");
            // The new shape has to be in place before the shapes are recorded and the model is
            // built; for a 640 by 480 image it is {1, 3, 480, 640}.
            m_readModel->reshape(ov::PartialShape{n, c, h, w});
        }
        ov::preprocess::PrePostProcessor ppp(m_readModel);
        RecordShapes();
        // Properties set on the core apply to models compiled afterwards, so this must come before
        // compile_model.
        ConfigureDeviceProperties(deviceName);

        m_builtModel = ppp.build();
        if (!m_builtModel) {
            Console("[OpenVINOInstance]Failed to build model, ppp.build()");
            return false;
        }
        m_compiledModel.reset();
        // Every index from 0 up compiles for the same "GPU" name. -2 offers MULTI the NPU alone,
        // while -3 and lower values offer the NPU first, then the GPU, then the CPU.
        if (device >= 0) {
            m_compiledModel = std::make_shared<ov::CompiledModel>(m_core->compile_model(m_builtModel, "GPU"));
        } else if (device == -1) {
            m_compiledModel = std::make_shared<ov::CompiledModel>(m_core->compile_model(m_builtModel, "CPU"));
        } else if (device == -2) {
            m_compiledModel = std::make_shared<ov::CompiledModel>(
                m_core->compile_model(m_builtModel, "MULTI", ov::device::priorities("NPU")));
        } else {
            m_compiledModel = std::make_shared<ov::CompiledModel>(
                m_core->compile_model(m_builtModel, "MULTI", ov::device::priorities("NPU", "GPU", "CPU")));
        }
        if (!m_compiledModel || !*m_compiledModel) {
            Console("[OpenVINOInstance]Failed to compile model, core->compile_model");
            return false;
        }
        m_request = std::make_shared<ov::InferRequest>(m_compiledModel->create_infer_request());
        if (!m_request || !*m_request) {
            // A request object that is present but empty would pass the null test at the start of
            // a run, so it is dropped.
            m_request.reset();
            Console(
                "[OpenVINOInstance]Failed to create infer request, compiled_model->create_infer_request()");
            return false;
        }
        return true;
    } catch (const ov::Exception& error) {
        m_lastMessage = error.what();
        Console("[OpenVINOInstance]Load model ov::Exception error: %s", error.what());
    } catch (const std::exception& error) {
        m_lastMessage = error.what();
        Console("[OpenVINOInstance]Load model std::exception error: %s", error.what());
    }
    // Reached only after an exception; the reset makes sure that runs see no half-made request.
    m_request.reset();
    return false;
}

// Runs after a possible reshape, so it then records the new fixed sizes. Both lists get one entry
// for each port, which keeps entry i belonging to port i even when a port is skipped.
void IntelEngine::RecordShapes() {
    const std::vector<ov::Output<ov::Node>> inputs = m_readModel->inputs();
    const std::vector<ov::Output<ov::Node>> outputs = m_readModel->outputs();
    m_inputShapes.clear();
    m_outputShapes.clear();
    m_inputShapes.resize(inputs.size());
    m_outputShapes.resize(outputs.size());
    // A port without a name or with open dimensions keeps what was stored for it (nothing).
    for (size_t i = 0; i < inputs.size(); ++i) {
        try {
            // Called for its exception only: a port without a name throws here, and its shape
            // stays empty.
            inputs[i].get_any_name();
            const ov::Shape shape = inputs[i].get_shape();
            m_inputShapes[i].assign(shape.begin(), shape.end());
        } catch (const ov::Exception&) {
        }
    }
    for (size_t i = 0; i < outputs.size(); ++i) {
        // The same rule as for inputs: an output with an open dimension makes get_shape throw and
        // keeps an empty entry, and the loop goes on with the next port.
        try {
            outputs[i].get_any_name();
            const ov::Shape shape = outputs[i].get_shape();
            m_outputShapes[i].assign(shape.begin(), shape.end());
        } catch (const ov::Exception&) {
        }
    }
}

// Only the names "CPU" and "GPU" get settings; for "MULTI" nothing is set. Asking for f32 keeps a
// device from choosing a lower precision by itself.
void IntelEngine::ConfigureDeviceProperties(const std::string& deviceName) {
    if (deviceName == "CPU") {
        m_core->set_property(deviceName, ov::hint::execution_mode(ov::hint::ExecutionMode::PERFORMANCE));
        m_core->set_property(deviceName, ov::hint::inference_precision(ov::element::f32));
        m_core->set_property(deviceName,
                             ov::hint::scheduling_core_type(ov::hint::SchedulingCoreType::ANY_CORE));
        m_core->set_property(deviceName, ov::hint::enable_cpu_pinning(true));
        m_core->set_property(deviceName, ov::inference_num_threads(ThreadCount()));
    } else if (deviceName == "GPU") {
        m_core->set_property(deviceName, ov::hint::execution_mode(ov::hint::ExecutionMode::PERFORMANCE));
        m_core->set_property(deviceName, ov::hint::inference_precision(ov::element::f32));
    }
}

// Takes the chain down from the request back to the read model. Dropping m_detectorOutput ends the
// life of the pointer a detector run handed out. The last message is cleared as well, so it must
// be read before a release.
void IntelEngine::ReleaseModel() {
    m_detectorOutput = ov::Tensor();
    m_request.reset();
    m_compiledModel.reset();
    m_builtModel.reset();
    m_readModel.reset();
    m_weights.reset();
    m_modelBytes.clear();
    m_lastMessage.clear();
    m_modelData = nullptr;
    m_modelSize = 0;
    m_device = -1;
    // No valid image has a side of -1, so the next image run on device -2 or -3 is bound to
    // rebuild.
    m_lastInputWidth = -1;
    m_lastInputHeight = -1;
    m_outputBoundToCaller = false;
}

// Fits the model to the image size, for devices -2 and -3 only. After a load, a 640 by 480 image
// compiles for {1, 3, 480, 640}, a second one of that size returns at once, and 320 by 240
// compiles again.
bool IntelEngine::RebuildModel(int32_t width, int32_t height) {
    if (m_device != -2 && m_device != -3) return true;
    if (width == m_lastInputWidth && height == m_lastInputHeight) return true;
    // The release inside empties the byte copy, so the model is read again from the address given
    // to LoadModel; that buffer must still hold it.
    if (!innerLoadModel(m_modelData, m_modelSize, m_device, true, 1, 3, height, width)) return false;
    // Stored after the load, because the release inside it sets both back to -1. A failed rebuild
    // leaves them at -1.
    m_lastInputWidth = width;
    m_lastInputHeight = height;
    return true;
}

// Returns false in every case, which lets the runs record a reason and leave in one statement.
bool IntelEngine::RunFailed(const char* reason) {
    m_lastMessage = reason;
    Console("[OpenVINOInstance]DoInference std::exception error: %s", reason);
    return false;
}

// Records and prints the exception a run ended with; called only from a catch block.
bool IntelEngine::ReportRunException() {
    // Rethrows the active exception to sort it by type. The handlers go from the narrowest type to
    // the widest, since ov::Busy is also an ov::Exception and would otherwise be reported as one.
    try {
        throw;
    } catch (const ov::Busy& error) {
        m_lastMessage = error.what();
        Console("[OpenVINOInstance]DoInference ov::Busy error: %s", error.what());
    } catch (const ov::Exception& error) {
        m_lastMessage = error.what();
        Console("[OpenVINOInstance]DoInference ov::Exception error: %s", error.what());
    } catch (const std::exception& error) {
        m_lastMessage = error.what();
        Console("[OpenVINOInstance]DoInference std::exception error: %s", error.what());
    } catch (...) {
        m_lastMessage = kOtherException;
        Console("[OpenVINOInstance]DoInference another exception error.");
    }
    return false;
}

// The result goes straight into the caller's buffer, which must hold channels * outHeight *
// outWidth floats: 98304 for 3 channels at 256 by 128.
bool IntelEngine::DoInference(int32_t width, int32_t height, const float* input, const int64_t* shapes,
                              int32_t outWidth, int32_t outHeight, float* output) {
    if (!m_request) return false;
    const int64_t channels = ImageRunChannels(shapes);
    if (width <= 0 || height <= 0 || input == nullptr) return RunFailed("invalid input image");
    if (!ImageRunOutputValid(output, outWidth, outHeight, channels))
        return RunFailed("invalid output arguments");
    try {
        // Has to come before the tensors are bound, since a rebuild replaces m_request and a
        // binding made earlier would be lost.
        if (!RebuildModel(width, height)) return false;
        // The pointer from an earlier detector run is no longer valid after this.
        m_detectorOutput = ov::Tensor();
        ov::Tensor inputTensor = ViewInputImage(width, height, input);
        ov::Tensor outputTensor(
            ov::element::f32,
            {1, static_cast<size_t>(channels), static_cast<size_t>(outHeight), static_cast<size_t>(outWidth)},
            output);
        m_request->set_input_tensor(inputTensor);
        m_request->set_output_tensor(outputTensor);
        // Set before the run starts, so that a run that throws still counts as having bound the
        // buffer.
        m_outputBoundToCaller = true;
        m_request->start_async();
        // Blocks until the result is written, so both buffers need to live only as long as this
        // call.
        m_request->wait();
        m_lastMessage.clear();
        return true;
    } catch (...) {
        return ReportRunException();
    }
}

// The caller gets a pointer into the request's own output, kept alive by m_detectorOutput until
// the next run, load or release. The model's input shape is not adapted here, as RebuildModel
// serves image runs only.
bool IntelEngine::DoInference(int32_t width, int32_t height, const float* input, float** output,
                              uint64_t* count, uint64_t* dim1, uint64_t* dim2) {
    if (!m_request) return false;
    if (width <= 0 || height <= 0 || input == nullptr) return RunFailed("invalid input image");
    if (!DetectorOutputValid(output, count, dim1, dim2)) return RunFailed("invalid output arguments");
    try {
        m_detectorOutput = ov::Tensor();
        if (m_outputBoundToCaller) {
            // A new request from the same compiled model has its own output memory again, and the
            // model need not be compiled a second time.
            m_request = std::make_shared<ov::InferRequest>(m_compiledModel->create_infer_request());
            m_outputBoundToCaller = false;
        }
        ov::Tensor inputTensor = ViewInputImage(width, height, input);
        m_request->set_input_tensor(inputTensor);
        m_request->start_async();
        m_request->wait();
        // Only output 0 is reported. Holding the tensor in the member keeps the data behind
        // *output alive after this call returns.
        m_detectorOutput = m_request->get_output_tensor(0);
        const ov::Shape& shape = m_detectorOutput.get_shape();
        *output = m_detectorOutput.data<float>();
        *count = m_detectorOutput.get_size();
        ReportDetectorDims(shape, dim1, dim2);
        // Makes room for entry 0 in case no output was recorded at load. The actual shape then
        // replaces the recorded one, which may be empty when the model leaves dimensions open.
        if (m_outputShapes.empty()) m_outputShapes.resize(1);
        m_outputShapes[0].assign(shape.begin(), shape.end());
        m_lastMessage.clear();
        return true;
    } catch (...) {
        return ReportRunException();
    }
}
