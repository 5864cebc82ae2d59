/*
 * Resolves the CUDA driver's functions at run time, asks for the driver version, then visits each
 * device and prints those that answer every question. Driver-wide failures end the probe with an
 * error line and -1, while a device that fails a query is left out. Free and total memory are read
 * from the current context, so each device gets a context of its own before that call. The records
 * are formatted only after the loop, so device lines and error text are not mixed.
 */
#include "src/platform/probes/nvidia/NvidiaProbe.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "src/platform/probes/nvidia/LibraryCache.h"
#include "src/foundation/probescommon/CudaDeviceRecord.h"
#include "src/foundation/probescommon/DeviceLineWriter.h"
#include "src/foundation/probescommon/TablePrinter.h"

namespace {

using CuResult = int;
using CuDevice = int;
using CuContext = void*;

using CuInit = CuResult (*)(unsigned int);
using CuDriverGetVersion = CuResult (*)(int*);
using CuDeviceGetCount = CuResult (*)(int*);
using CuDeviceGet = CuResult (*)(CuDevice*, int);
using CuDeviceGetName = CuResult (*)(char*, int, CuDevice);
using CuDeviceGetAttribute = CuResult (*)(int*, int, CuDevice);
using CuCtxCreate = CuResult (*)(CuContext*, void*, int, unsigned int, CuDevice);
using CuCtxDestroy = CuResult (*)(CuContext);
using CuMemGetInfo = CuResult (*)(size_t*, size_t*);

constexpr int kComputeCapabilityMajor = 75;
constexpr int kComputeCapabilityMinor = 76;

// The driver library: its versioned name first, as every CUDA program finds it.
void* Driver() {
    // The cache remembers a failed name as well, so the repeated lookups below do not search the
    // disk again.
    void* handle = LoadCachedLibrary("libcuda.so.1");
    return handle != nullptr ? handle : LoadCachedLibrary("libcuda");
}

// Gives null both when the driver library is absent and when it lacks the symbol. Callers test the
// pointer before they call it.
template <class Function>
Function Lookup(const char* name) {
    void* driver = Driver();
    return driver != nullptr ? reinterpret_cast<Function>(dlsym(driver, name)) : nullptr;
}

int Fail(const std::string& text) {
    DeviceLineWriter::Write(text);
    return -1;
}

// Builds lines such as "Error:cuda cuInitFun failed: 100", with the driver's own result code at
// the end.
int Failed(const char* function, CuResult result) {
    return Fail(std::string("Error:cuda ") + function + " failed: " + std::to_string(result) +
                DeviceLineWriter::kLineEnd);
}

int NullEntry(const char* function) {
    return Fail(std::string("Error:cuda ") + function + " is nullptr");
}

}  // namespace

int NvidiaProbeMain(int argc) {
    // All entries are looked up first but tested only where they are needed. Without a driver
    // library every pointer is null, and the first test reports cuDriverGetVersionFun.
    const auto cuInit = Lookup<CuInit>("cuInit");
    const auto cuDriverGetVersion = Lookup<CuDriverGetVersion>("cuDriverGetVersion");
    const auto cuDeviceGetCount = Lookup<CuDeviceGetCount>("cuDeviceGetCount");
    const auto cuDeviceGet = Lookup<CuDeviceGet>("cuDeviceGet");
    const auto cuDeviceGetName = Lookup<CuDeviceGetName>("cuDeviceGetName");
    const auto cuDeviceGetAttribute = Lookup<CuDeviceGetAttribute>("cuDeviceGetAttribute");
    const auto cuCtxCreate = Lookup<CuCtxCreate>("cuCtxCreate_v3");
    const auto cuCtxDestroy = Lookup<CuCtxDestroy>("cuCtxDestroy");
    const auto cuMemGetInfo = Lookup<CuMemGetInfo>("cuMemGetInfo_v2");

    int driverVersion = 0;
    if (cuDriverGetVersion == nullptr) return NullEntry("cuDriverGetVersionFun");
    // The version can be asked for before cuInit, so a driver that then fails to initialise has
    // already passed this step. The value is the same for all devices and goes into every line.
    if (CuResult result = cuDriverGetVersion(&driverVersion); result != 0) {
        return Failed("cuDriverGetVersionFun", result);
    }
    if (cuInit == nullptr) return NullEntry("cuInitFun");
    if (CuResult result = cuInit(0); result != 0) return Failed("cuInitFun", result);
    int count = 0;
    if (cuDeviceGetCount == nullptr) return NullEntry("cuDeviceGetCountFun");
    if (CuResult result = cuDeviceGetCount(&count); result != 0) return Failed("cuDeviceGetCountFun", result);
    const std::string notFound = std::string("Error:cuda device not found") + DeviceLineWriter::kLineEnd;
    if (count < 1) return Fail(notFound);

    std::vector<CudaDeviceRecord> records;
    for (int ordinal = 0; ordinal < count; ++ordinal) {
        if (cuDeviceGet == nullptr) return NullEntry("cuDeviceGetFun");
        CuDevice device = 0;
        // One device that cannot be opened does not hide the others; the loop goes on with the
        // next ordinal.
        if (cuDeviceGet(&device, ordinal) != 0) continue;
        if (cuCtxCreate == nullptr) return NullEntry("cuCtxCreateFun");
        CuContext context = nullptr;
        // Creating the context also makes it current on this thread, which cuMemGetInfo below
        // depends on, as it takes no device argument.
        if (cuCtxCreate(&context, nullptr, 0, 0, device) != 0) continue;

        char name[256] = {};
        CudaDeviceRecord record;
        if (cuDeviceGetName == nullptr) return NullEntry("cuDeviceGetNameFun");
        // The result is not tested: if nothing was written, the zeroed buffer gives an empty name
        // and the device is dropped below. The last byte is set to 0 so that a name filling the
        // buffer still ends.
        cuDeviceGetName(name, sizeof name, device);
        name[sizeof name - 1] = '\0';
        record.name = name;
        bool usable = !record.name.empty();  // a device that cannot even name itself is of no use
        if (cuDeviceGetAttribute == nullptr) return NullEntry("cuDeviceGetAttributeFun");
        // The && chain stops at the first failure, so a device without a name is not asked for its
        // capability.
        usable = usable && cuDeviceGetAttribute(&record.major, kComputeCapabilityMajor, device) == 0 &&
                 cuDeviceGetAttribute(&record.minor, kComputeCapabilityMinor, device) == 0;
        if (usable) {
            if (cuMemGetInfo == nullptr) return NullEntry("cuMemGetInfoFun");
            size_t freeBytes = 0;
            size_t totalBytes = 0;
            usable = cuMemGetInfo(&freeBytes, &totalBytes) == 0;
            // Filled in even if the call failed, which does no harm because such a record is not
            // stored.
            record.freeMem = freeBytes;
            record.totalMem = totalBytes;
        }
        if (usable) {
            records.push_back(record);
            if (cuCtxDestroy == nullptr) return NullEntry("cuCtxDestroyFun");
        }
        // Reached by usable and unusable devices alike, so the context is released before the next
        // ordinal gets its own.
        if (cuCtxDestroy != nullptr) cuCtxDestroy(context);
    }
    // The driver counted at least one device, but none of them passed all the queries.
    if (records.empty()) return Fail(notFound);

    std::string text;
    if (argc <= 1) {
        for (const CudaDeviceRecord& record : records)
            text += DeviceLineWriter::CudaDeviceLine(record, driverVersion);
    } else {
        TablePrinter printer(
            {"DevName", "CUDADriverVer", "ComputeCapability", "TotalGPUMemory", "FreeGPUMemory"});
        for (const CudaDeviceRecord& r : records) {
            // Major 8 and minor 6 are shown as "8.6"; the cells follow the order of the headings.
            printer.AddRow({r.name, std::to_string(driverVersion),
                            std::to_string(r.major) + "." + std::to_string(r.minor),
                            std::to_string(r.totalMem), std::to_string(r.freeMem)});
        }
        text = printer.Render(TablePrinter::StdoutIsTerminal()) + DeviceLineWriter::kLineEnd +
               DeviceLineWriter::kLineEnd;
    }
    DeviceLineWriter::Write(text);
    return 0;
}
