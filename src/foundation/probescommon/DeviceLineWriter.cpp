/*
 * Turns probe records into lines of text and sends text to standard output. The two line builders
 * return strings and print nothing, so a line appears once it is passed to Write.
 */
#include "src/foundation/probescommon/DeviceLineWriter.h"

#include <cstdio>

std::string DeviceLineWriter::OpenVinoDeviceLine(const OpenVinoDeviceRecord& record) {
    return "driver:openvino\tDevId:" + record.id + "\tDevLuid:" + record.luid + "\tDevName:" + record.name +
           "\tDevType:" + record.type + "\tPrecision:" + record.precision +
           "\tGPUMem:" + std::to_string(record.gpuMem) + "\tExecUnits:" + std::to_string(record.execUnits) +
           "\tVer:" + record.ver + kLineEnd;
}

// Major 8 and minor 6 become "ComputeCapability:8.6". The driver version is a separate argument
// because the record does not hold it.
std::string DeviceLineWriter::CudaDeviceLine(const CudaDeviceRecord& record, int driverVersion) {
    return "DevName:" + record.name + "\tCUDADriverVer:" + std::to_string(driverVersion) +
           "\tComputeCapability:" + std::to_string(record.major) + "." + std::to_string(record.minor) +
           "\tTotalGPUMemory:" + std::to_string(record.totalMem) +
           "\tFreeGPUMemory:" + std::to_string(record.freeMem) + "\t" + kLineEnd;
}

void DeviceLineWriter::Write(const std::string& text) {
    // stdio on this platform never translates line ends, so CR LF reaches the reader as written.
    std::fwrite(text.data(), 1, text.size(), stdout);
    // Output to a pipe is normally held in a buffer, so without the flush a waiting reader could
    // see the line late.
    std::fflush(stdout);
}
