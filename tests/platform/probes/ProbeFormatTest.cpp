/*
 * Pins the exact text of the formatting helpers shared by the probes: device lines, cleaned
 * capability lists and tables. Values are passed in directly and no device or child process is
 * involved, so a failure here points to the formatting itself.
 */
#include <gtest/gtest.h>

#include "src/foundation/probescommon/CapabilityCleaner.h"
#include "src/foundation/probescommon/DeviceLineWriter.h"
#include "src/foundation/probescommon/TablePrinter.h"

TEST(DeviceLineWriterTest, OpenVinoLineHasNineTabSeparatedFieldsAndCrLf) {
    OpenVinoDeviceRecord record{"GPU.1",        "abcd", "Intel Arc A770", "discrete", "FP32 FP16",
                                17179869184ull, 512,    "12.55.8"};
    EXPECT_EQ(DeviceLineWriter::OpenVinoDeviceLine(record),
              "driver:openvino\tDevId:GPU.1\tDevLuid:abcd\tDevName:Intel Arc A770\tDevType:discrete\t"
              "Precision:FP32 FP16\tGPUMem:17179869184\tExecUnits:512\tVer:12.55.8\r\n");
    // Empty values keep their key; the largest numbers stay unsigned decimals.
    OpenVinoDeviceRecord empty;
    empty.gpuMem = UINT64_MAX;
    EXPECT_EQ(DeviceLineWriter::OpenVinoDeviceLine(empty),
              "driver:openvino\tDevId:\tDevLuid:\tDevName:\tDevType:\tPrecision:\t"
              "GPUMem:18446744073709551615\tExecUnits:0\tVer:\r\n");
}

TEST(DeviceLineWriterTest, CudaLineEndsWithTabThenCrLf) {
    // The record takes free memory before total memory, while the line prints the total first; the
    // two different values would expose a swap.
    CudaDeviceRecord record{"NVIDIA GeForce RTX 3060", 8, 6, 6000000000ull, 12884901888ull};
    EXPECT_EQ(DeviceLineWriter::CudaDeviceLine(record, 12020),
              "DevName:NVIDIA GeForce RTX 3060\tCUDADriverVer:12020\tComputeCapability:8.6\t"
              "TotalGPUMemory:12884901888\tFreeGPUMemory:6000000000\t\r\n");
}

TEST(CapabilityCleanerTest, DropsNonPrecisionEntriesAfterABlank) {
    // An entry is cut together with the blank before it: removing " BIN" from "FP32 BIN FP16"
    // leaves "FP32 FP16". Pairs of blanks then shrink to one without a second look, so four blanks
    // become two, not one.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"FP32 BIN FP16 EXPORT_IMPORT", "FP32 FP16"},
        {"FP32 FP16 INT8 BIN EXPORT_IMPORT GPU_HW_MATMUL WINOGRAD", "FP32 FP16 INT8"},
        {"BIN FP32", "BIN FP32"},  // at the very start there is no leading blank: kept
        {"EXPORT_IMPORT", "EXPORT_IMPORT"},
        {"FP32  FP16", "FP32 FP16"},
        {"FP32    FP16", "FP32  FP16"},  // one left-to-right pass
        {"FP32", "FP32"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(CapabilityCleaner::Clean(c.in), c.out) << c.in;
}

TEST(TablePrinterTest, CentresHeaderCellsAndColoursOnlyWhenAsked) {
    // Columns are as wide as their widest cell, here 7 and 5. "Id" has three blanks to spare and
    // gets one on the left and two on the right; row cells are left-aligned.
    TablePrinter printer({"DevName", "Id"});
    printer.AddRow({"A", "12345"});
    EXPECT_EQ(printer.Render(false),
              "+---------+-------+\r\n"
              "| DevName |  Id   |\r\n"
              "+---------+-------+\r\n"
              "| A       | 12345 |\r\n"
              "+---------+-------+\r\n");
    const std::string coloured = printer.Render(true);
    // The colour codes enclose just the text, not its padding, and row cells get none.
    EXPECT_NE(coloured.find("\033[1;34mDevName\033[0m"), std::string::npos);
    EXPECT_NE(coloured.find("\033[1;34mId\033[0m"), std::string::npos);
    EXPECT_EQ(coloured.find("\033[1;34m12345"), std::string::npos);
}
