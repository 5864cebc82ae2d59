/*
 * Loads an ONNX model from memory into an ONNX Runtime session and runs it on float images.
 * LoadModel builds the environment and options, LoadSession picks the provider settings from the
 * device index, and RecordPorts stores the port names that both DoInference overloads pass to Run.
 * The pointer overload hands out memory owned by the engine, while the buffer overload lets the
 * runtime write straight into the caller's array. m_loaded turns true only as the last step of a
 * load, and runs before that return false at once. Failures end in a stored last message, a
 * console line and a false result.
 */
#include "src/inference/engines/directml/DirectMlEngine.h"

#include "src/inference/engines/directml/DirectMlModule.h"

namespace {

// Stored by LoadSession when CreateDmlDevice returns without having set a device.
constexpr char kNoDevice[] = "Not found availabled Direct12 device.";
constexpr char kEmptyOutput[] = "output tensor is empty";

// Joins code name and runtime text with a comma, so a failure with code 2 reads
// "INVALID_ARGUMENT," followed by the runtime's own message.
std::string RuntimeMessage(const Ort::Exception& error) {
    return std::string(DirectMlEngine::GetErrorCodeName(error.GetOrtErrorCode())) + "," + error.what();
}

// The runtime only reads inputs; the value merely views the caller's {1, 3, height, width} image.
Ort::Value ViewInputImage(const Ort::MemoryInfo& memory, int32_t width, int32_t height, const float* input) {
    // Height comes before width in the shape. A 640 by 480 image gives {1, 3, 480, 640} and an
    // element count of 640 * 480 * 3 = 921600; the factors are widened to size_t first so that the
    // product is not formed in 32 bits.
    const int64_t inputShape[] = {1, 3, height, width};
    return Ort::Value::CreateTensor<float>(memory, const_cast<float*>(input),
                                           static_cast<size_t>(width) * static_cast<size_t>(height) * 3,
                                           inputShape, 4);
}

}  // namespace

// The position in the table is the status code, so the order of the names must not change. Code 2
// gives "INVALID_ARGUMENT" and 11, the last entry, "EP_FAIL"; -1 and 12 fall outside and take the
// fallback.
const char* DirectMlEngine::GetErrorCodeName(int code) {
    static const char* const names[] = {"OK",
                                        "FAIL",
                                        "INVALID_ARGUMENT",
                                        "NO_SUCHFILE",
                                        "NO_MODEL",
                                        "ENGINE_ERROR",
                                        "RUNTIME_EXCEPTION",
                                        "INVALID_PROTOBUF",
                                        "MODEL_LOADED",
                                        "NOT_IMPLEMENTED",
                                        "INVALID_GRAPH",
                                        "EP_FAIL"};
    if (code < 0 || code >= static_cast<int>(std::size(names))) return "Unknow";
    return names[code];
}

// m_loaded guards the call because only a completed load has ports and a session to give back;
// whatever else exists is freed by the members' own destructors.
DirectMlEngine::~DirectMlEngine() {
    if (m_loaded) ReleaseModel();
}

// Replaces any loaded model, so a failed load leaves the engine without one rather than with the
// old one. It writes m_lastMessage directly and swaps the session without a lock, so no run may be
// in progress on this engine meanwhile.
bool DirectMlEngine::LoadModel(const void* data, uint64_t size, int32_t device) {
    if (m_loaded) ReleaseModel();
    m_loaded = false;
    // This test has to precede the first Ort object: the C++ wrappers call through the API table,
    // which is set up only when the runtime offers it.
    if (OrtApiTable() == nullptr) {
        m_lastMessage = "ONNX Runtime does not offer API version 18.";
        Console("[OnnxInstance]Load model file error, msg: %s", m_lastMessage.c_str());
        return false;
    }

    // Failures of these runtime calls leave LoadModel as the runtime's exception.
    m_environment = std::make_shared<Ort::Env>(ORT_LOGGING_LEVEL_ERROR, "");
    m_environment->DisableTelemetryEvents();
    m_sessionOptions = std::make_shared<Ort::SessionOptions>();
    // This is the starting level. LoadSession raises it to ORT_ENABLE_ALL for the plain CPU
    // choice, and the other device choices keep it.
    m_sessionOptions->SetGraphOptimizationLevel(GraphOptimizationLevel::ORT_ENABLE_BASIC);
    // The runtime's own default comes to one thread on some machines; ask for every usable core.
    // Its workers sleep between runs so that the callers' conversions between runs get the cores.
    const int32_t threads = ThreadCount();
    m_sessionOptions->SetIntraOpNumThreads(threads);
    m_sessionOptions->AddConfigEntry("session.intra_op.allow_spinning", "0");

    // Ort::Exception derives from std::exception, so its handler must stand first or the status
    // code would be lost from the message.
    try {
        if (!LoadSession(data, size, device)) return false;
    } catch (const Ort::Exception& error) {
        m_lastMessage = RuntimeMessage(error);
        Console("[OnnxInstance]Load model file error, code: %s, %s",
                GetErrorCodeName(error.GetOrtErrorCode()), error.what());
        return false;
    } catch (const std::exception& error) {
        m_lastMessage = error.what();
        Console("[OnnxInstance]Load model file error, msg: %s", error.what());
        return false;
    } catch (...) {
        m_lastMessage = kOtherException;
        Console("[OnnxInstance]Load model file error ...");
        return false;
    }

    // Runs need the recorded names, hence the flag is set after them. RecordPorts appends to its
    // lists and relies on their being empty here, which ReleaseModel sees to when a model was
    // loaded before.
    RecordPorts();
    m_lastMessage.clear();
    m_loaded = true;
    return true;
}

// Expects the environment and options that LoadModel has just made. A false result means the
// message is already stored; other failures are thrown for LoadModel's handlers to record. Index 0
// and above ends in false or an exception here, -2 and -3 give a CPU session at the basic
// optimization level, and the rest, such as -1, a CPU session with all optimizations.
bool DirectMlEngine::LoadSession(const void* data, uint64_t size, int32_t device) {
    if (device >= 0) {
        // DirectML sessions work only with sequential execution and without memory patterns, so
        // both are set before any device is looked for.
        m_sessionOptions->SetExecutionMode(ExecutionMode::ORT_SEQUENTIAL);
        m_sessionOptions->DisableMemPattern();
        CreateDmlDevice(device);
        if (!m_dmlDevice) {
            m_lastMessage = kNoDevice;
            Console("[OnnxInstance]%s", kNoDevice);
            return false;
        }
        // The device layer of this platform never yields a device, and the runtime here carries no
        // DirectML provider to hand one to.
        throw std::runtime_error("The DirectML execution provider is not available.");
    } else if (device == -2 || device == -3) {
        m_sessionOptions->SetExecutionMode(ExecutionMode::ORT_SEQUENTIAL);
        m_sessionOptions->DisableMemPattern();
        // No DirectML here: say so rather than silently running somewhere else.
        Console("[OnnxInstance]DirectML is not available on this platform, device %d runs on the CPU.",
                device);
    } else {
        m_sessionOptions->SetGraphOptimizationLevel(GraphOptimizationLevel::ORT_ENABLE_ALL);
        // A memory pattern is one block per input shape, taken from the arena besides the blocks of
        // the first run, which the arena keeps: the tiled pass's resident memory came to twice one
        // run's. Without it each run takes its blocks again from the arena, no slower here.
        m_sessionOptions->DisableMemPattern();
    }
    m_session =
        std::make_shared<Ort::Session>(*m_environment, data, static_cast<size_t>(size), *m_sessionOptions);
    return true;
}

// Reports in two ways: a missing module, entry point, factory or adapter simply leaves m_dmlDevice
// null, which LoadSession turns into its own message, while an adapter that is found but fails
// during setup throws with the name of the failing step.
void DirectMlEngine::CreateDmlDevice(int32_t adapterIndex) {
    const DirectMlModules& modules = LoadedModules();
    if (modules.dxgi == nullptr || modules.d3d12 == nullptr || modules.directMl == nullptr) return;
    auto createFactory = reinterpret_cast<d3d12::CreateDXGIFactory1Func>(
        d3d12::GetModuleFunction(modules.dxgi, "CreateDXGIFactory1"));
    auto createDevice = reinterpret_cast<d3d12::D3D12CreateDeviceFunc>(
        d3d12::GetModuleFunction(modules.d3d12, "D3D12CreateDevice"));
    auto createDmlDevice = reinterpret_cast<d3d12::DMLCreateDevice1Func>(
        d3d12::GetModuleFunction(modules.directMl, "DMLCreateDevice1"));
    // The three entry points are needed together, so this is checked before anything is created.
    if (createFactory == nullptr || createDevice == nullptr || createDmlDevice == nullptr) return;

    std::shared_ptr<d3d12::Factory> factory;
    if (d3d12::Failed(createFactory(&factory)) || !factory) return;

    std::shared_ptr<d3d12::Adapter> adapter;
    // Walks the adapters until the requested index or the end of the list. With adapterIndex 1,
    // adapter 0 is skipped and adapter 1 is used; with adapterIndex 3 and two adapters, index 2
    // reports DXGI_ERROR_NOT_FOUND and no device is set.
    for (uint32_t index = 0; factory->EnumAdapters1(index, &adapter) != d3d12::DXGI_ERROR_NOT_FOUND;
         ++index) {
        // Widening the index keeps the comparison signed, since adapterIndex is a signed value.
        if (static_cast<int64_t>(index) < adapterIndex) continue;
        std::shared_ptr<d3d12::Device> device;
        if (d3d12::Failed(createDevice(adapter.get(), d3d12::FeatureLevel::D3D_12_0, &device)) || !device) {
            throw std::runtime_error("D3D12CreateDevice failed");
        }
        d3d12::CommandQueueDesc desc;
        desc.type = d3d12::CommandListType::Compute;
        desc.priority = d3d12::CommandQueuePriority::Normal;
        // Long inference work on this queue should not be cut off by the system's GPU timeout.
        desc.flags = d3d12::CommandQueueFlags::DisableGpuTimeout;
        desc.nodeMask = 0;
        std::shared_ptr<d3d12::CommandQueue> queue;
        if (d3d12::Failed(device->CreateCommandQueue(desc, &queue)) || !queue) {
            throw std::runtime_error("D3D12Device::CreateCommandQueue failed");
        }
        std::shared_ptr<d3d12::DmlDevice> dmlDevice;
        if (d3d12::Failed(createDmlDevice(device.get(), 0, d3d12::DmlFeatureLevel::DML_1_0, &dmlDevice)) ||
            !dmlDevice) {
            throw std::runtime_error("DMLCreateDevice1 failed");
        }
        // The members are filled only once all three objects exist, so a failure halfway leaves
        // none of the new ones behind.
        m_d3d12Device = std::move(device);
        m_commandQueue = std::move(queue);
        m_dmlDevice = std::move(dmlDevice);
        break;
    }
}

// Run wants plain char pointers, so each name is kept twice: the owning string and a pointer into
// it. Growth of the owning vector moves the smart pointers but not the characters, so pointers
// taken earlier stay valid.
void DirectMlEngine::RecordPorts() {
    Ort::AllocatorWithDefaultOptions allocator;
    const size_t inputCount = m_session->GetInputCount();
    for (size_t i = 0; i < inputCount; ++i) {
        m_inputNameStrings.push_back(m_session->GetInputNameAllocated(i, allocator));
        m_inputNames.push_back(m_inputNameStrings.back().get());
        // A dimension that the model leaves open is reported by the runtime as -1 and is stored
        // that way.
        m_inputShapes.push_back(m_session->GetInputTypeInfo(i).GetTensorTypeAndShapeInfo().GetShape());
    }
    const size_t outputCount = m_session->GetOutputCount();
    for (size_t i = 0; i < outputCount; ++i) {
        m_outputNameStrings.push_back(m_session->GetOutputNameAllocated(i, allocator));
        m_outputNames.push_back(m_outputNameStrings.back().get());
        m_outputShapes.push_back(m_session->GetOutputTypeInfo(i).GetTensorTypeAndShapeInfo().GetShape());
    }
}

// Empties the port lists together, so that the next RecordPorts starts at index 0 and no name
// pointer outlives its string. Clearing m_keptOutputs ends the life of the memory a detector run
// handed out. The session goes before the device objects, and the environment stays until the next
// load or destruction.
void DirectMlEngine::ReleaseModel() {
    m_loaded = false;
    m_inputNames.clear();
    m_outputNames.clear();
    m_inputNameStrings.clear();
    m_outputNameStrings.clear();
    m_inputShapes.clear();
    m_outputShapes.clear();
    m_keptOutputs.clear();
    m_sessionOptions.reset();
    m_session.reset();
    m_dmlDevice.reset();
    m_commandQueue.reset();
    m_d3d12Device.reset();
}

// Returns false in every case, so that a caller can record the reason and leave in one statement.
bool DirectMlEngine::RunFailed(const char* reason) {
    SetLastMessage(reason);
    Console("[OnnxInstance]DoInference error: %s", reason);
    return false;
}

// Besides the image it makes sure of one input and one output name, because the runs read at least
// the first of each. The buffer's length cannot be checked here: it must hold width * height * 3
// floats.
bool DirectMlEngine::CheckInputImage(int32_t width, int32_t height, const float* input) {
    if (width > 0 && height > 0 && input != nullptr && !m_inputNames.empty() && !m_outputNames.empty())
        return true;
    RunFailed("invalid input image");
    return false;
}

// Records and prints the exception a run ended with; called only from a catch block.
bool DirectMlEngine::ReportRunException() {
    // Rethrowing the current exception lets both runs share one set of handlers. Without an active
    // exception this statement would terminate the process.
    try {
        throw;
    } catch (const Ort::Exception& error) {
        SetLastMessage(RuntimeMessage(error));
        Console("[OnnxInstance]DoInference error, code: %s, %s", GetErrorCodeName(error.GetOrtErrorCode()),
                error.what());
    } catch (const std::exception& error) {
        SetLastMessage(error.what());
        Console("[OnnxInstance]DoInference std::exception error: %s", error.what());
    } catch (...) {
        SetLastMessage(kOtherException);
        Console("[OnnxInstance]DoInference another exception error.");
    }
    return false;
}

// On success *output points into m_keptOutputs, not into memory the caller owns; it lasts until a
// later detector run replaces the values or the model is released. That member has no lock, so
// detector runs on one engine must not overlap.
bool DirectMlEngine::DoInference(int32_t width, int32_t height, const float* input, float** output,
                                 uint64_t* count, uint64_t* dim1, uint64_t* dim2) {
    // Leaves the last message alone, so the reason of a failed load can still be read afterwards.
    if (!m_loaded) return false;
    if (!DetectorOutputValid(output, count, dim1, dim2)) return RunFailed("invalid output arguments");
    if (!CheckInputImage(width, height, input)) return false;
    try {
        Ort::MemoryInfo memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeCPU);
        Ort::Value inputValue = ViewInputImage(memory, width, height, input);
        // Every output of the model is requested and kept, but only the first is reported to the
        // caller.
        std::vector<Ort::Value> outputs =
            m_session->Run(Ort::RunOptions{nullptr}, m_inputNames.data(), &inputValue, 1,
                           m_outputNames.data(), m_outputNames.size());
        // The move comes before the checks, so a result rejected below has also replaced the
        // previous run's values.
        m_keptOutputs = std::move(outputs);
        if (m_keptOutputs.empty() || !m_keptOutputs[0] || !m_keptOutputs[0].IsTensor()) {
            return RunFailed(kEmptyOutput);
        }
        auto info = m_keptOutputs[0].GetTensorTypeAndShapeInfo();
        // The data is handed out as float without conversion, so another element type would be
        // misread.
        if (info.GetElementType() != ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT) {
            return RunFailed("output tensor is not 32-bit float");
        }
        const std::vector<int64_t> outputShape = info.GetShape();
        // The count is the product of all dimensions: an output of {1, 84, 8400} gives 705600.
        RecordRunShapes({1, 3, height, width}, outputShape);
        *output = m_keptOutputs[0].GetTensorMutableData<float>();
        *count = info.GetElementCount();
        ReportDetectorDims(outputShape, dim1, dim2);
        SetLastMessage(std::string());
        return true;
    } catch (...) {
        return ReportRunException();
    }
}

// Image runs may overlap (see ConcurrentImageRuns): the session's Run is safe for concurrent calls,
// each run has its own values over the caller's memory, and the message and shapes go through the
// guarded setters.
bool DirectMlEngine::DoInference(int32_t width, int32_t height, const float* input, const int64_t* shapes,
                                 int32_t outWidth, int32_t outHeight, float* output) {
    if (!m_loaded) return false;
    const int64_t channels = ImageRunChannels(shapes);
    if (!ImageRunOutputValid(output, outWidth, outHeight, channels))
        return RunFailed("invalid output arguments");
    if (!CheckInputImage(width, height, input)) return false;
    try {
        Ort::MemoryInfo memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeCPU);
        Ort::Value inputValue = ViewInputImage(memory, width, height, input);
        // channels is 64 bits wide and stands first, so the whole product is computed in 64 bits.
        // Three channels at 256 by 128 give 3 * 128 * 256 = 98304 floats, which the caller's
        // buffer must hold.
        const int64_t expectedCount = channels * outHeight * outWidth;
        const int64_t outputShape[] = {1, channels, outHeight, outWidth};
        // Wraps the caller's buffer, so the result needs no copy afterwards. The buffer must stay
        // alive until Run returns.
        Ort::Value outputValue = Ort::Value::CreateTensor<float>(
            memory, output, static_cast<size_t>(expectedCount), outputShape, 4);
        // The two counts of 1 mean that only the first recorded input and output take part.
        m_session->Run(Ort::RunOptions{nullptr}, m_inputNames.data(), &inputValue, 1, m_outputNames.data(),
                       &outputValue, 1);
        if (!outputValue || !outputValue.IsTensor()) return RunFailed(kEmptyOutput);

        auto info = outputValue.GetTensorTypeAndShapeInfo();
        std::vector<int64_t> shape = info.GetShape();
        // Padding to four entries keeps the indexes 1 to 3 below valid; a shape of {1, 3, 128}
        // would become {1, 3, 128, 0}.
        shape.resize(4, 0);
        RecordRunShapes({1, 3, height, width}, shape);
        const int64_t actualCount = static_cast<int64_t>(info.GetElementCount());
        // Stores only the short reason as last message; the two numbers go to the console. The
        // long long parameters match the %lld in the format.
        auto mismatch = [this](const char* what, long long expected, long long actual) {
            SetLastMessage(what);
            Console("[OnnxInstance]DoInference error, %s, %lld != %lld", what, expected, actual);
            return false;
        };
        // The count alone cannot tell swapped sides apart: {1, 3, 128, 256} and {1, 3, 256, 128}
        // both hold 98304 values. The single dimensions are therefore compared as well.
        if (actualCount != expectedCount)
            return mismatch("output tensor size verification failed", expectedCount, actualCount);
        if (shape[1] != channels)
            return mismatch("output tensor channel verification failed", channels, shape[1]);
        if (shape[2] != outHeight)
            return mismatch("output tensor height verification failed", outHeight, shape[2]);
        if (shape[3] != outWidth)
            return mismatch("output tensor width verification failed", outWidth, shape[3]);
        SetLastMessage(std::string());
        return true;
    } catch (...) {
        return ReportRunException();
    }
}
