/*
 * Runs HardwareCheck against a machine made of files: a scripted NvidiaProbe, an os-release, a
 * cpuinfo and a JSON adapter list in a temporary folder. The first two tests call its static
 * parsers directly. The other two set its paths, start it and let QSignalSpy run the event loop
 * until done arrives, then compare what the signals carried. A missing source must not keep done
 * from coming.
 */
#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include "HardwareTestSupport.h"
#include "src/app/hardware/HardwareCheck.h"
#include "src/platform/adapters/JsonAdapterSource.h"

namespace {

// Qt allows one application object per process, so an existing one is reused. QCoreApplication
// keeps references to argc and argv, which is why these are static and outlive the call.
QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "test_app_hardware";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    return app ? *app : *QCoreApplication::instance();
}

}  // namespace

TEST(HardwareCheck, DriverDates) {
    // The input is month-day-year: 3-7-2024 becomes 2024-03-07, with both parts padded to two
    // digits. Text of another shape, the empty one included, comes back unchanged.
    EXPECT_EQ(HardwareCheck::isoDriverDate("3-7-2024"), "2024-03-07");
    EXPECT_EQ(HardwareCheck::isoDriverDate("12-31-2023"), "2023-12-31");
    EXPECT_EQ(HardwareCheck::isoDriverDate("2024/03/07"), "2024/03/07");
    EXPECT_EQ(HardwareCheck::isoDriverDate(""), "");
}

TEST(HardwareCheck, TensorRtRows) {
    // Only the first and last rows survive. The A100 row has the same driver and memory as the RTX
    // 3070 but capability 8.0. The last row ends in a bare line feed and must be read all the
    // same.
    const QByteArray two =
        "DevName:RTX 3070\tCUDADriverVer:12040\tComputeCapability:8.6\tTotalGPUMemory:8589934592\t\r\n"
        "DevName:A100\tCUDADriverVer:12040\tComputeCapability:8.0\tTotalGPUMemory:8589934592\t\r\n"
        "DevName:GTX 1080\tCUDADriverVer:11000\tComputeCapability:6.1\tTotalGPUMemory:8589934592\t\r\n"
        "DevName:RTX 4090\tCUDADriverVer:11010\tComputeCapability:8.9\tTotalGPUMemory:25769803776\t\n";
    const auto devices = HardwareCheck::parseTensorRtOutput(two);
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].devName, "RTX 3070");
    EXPECT_EQ(devices[0].driverVersion, 12040u);
    EXPECT_FLOAT_EQ(devices[0].computeCapability, 8.6F);
    // Memory is given in units of 1048576 bytes: 8589934592 / 1048576 = 8192.
    EXPECT_EQ(devices[0].totalMemory, 8192u);
    EXPECT_EQ(devices[0].cudaVersion, 11080u);
    EXPECT_EQ(devices[0].trtVersion, "8.6.1.6");
    EXPECT_EQ(devices[1].devName, "RTX 4090");
    // An error line or no output gives an empty list here, whereas parseIntelProbeOutput makes an
    // empty record of it.
    EXPECT_TRUE(HardwareCheck::parseTensorRtOutput("Error:cuda init failed\r\n").empty());
    EXPECT_TRUE(HardwareCheck::parseTensorRtOutput("").empty());
}

TEST(HardwareCheck, SignalsArriveOnTheMainThreadInOrder) {
    App();
    hwtest::TempFolder folder;
    folder.script(
        "NvidiaProbe",
        "printf 'DevName:RTX 3070\\tCUDADriverVer:12040\\tComputeCapability:8.6\\tTotalGPUMemory:8589934592"
        "\\tFreeGPUMemory:1\\t\\r\\n'");
    // Both NAME and PRETTY_NAME are present, and the longer PRETTY_NAME is the one expected in the
    // signal.
    folder.file("os-release",
                "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"
                "VERSION_ID=\"12\"\n");
    // The model name has blanks on both sides to be trimmed, and 2903.998 has to round to 2904;
    // cutting off the fraction would give 2903.
    folder.file("cpuinfo",
                "processor\t: 0\nmodel name\t:  Intel(R) Core(TM) i7-10700 CPU @ 2.90GHz \n"
                "cpu MHz\t\t: 2903.998\n");
    // The second adapter has shared memory but no dedicated memory, so it must be left out of the
    // GPU list.
    folder.file(
        "adapters.json",
        "{\"adapters\":[{\"name\":\"Intel UHD 630\",\"dedicated\":134217728,\"shared\":8589934592,"
        "\"provider\":\"Intel Corporation\",\"driverVersion\":\"31.0.101.2111\",\"driverDate\":\"3-7-2024\"},"
        "{\"name\":\"No memory\",\"dedicated\":0,\"shared\":8589934592}]}");

    HardwareCheck check;
    check.programFolder = folder.path;
    check.osReleasePath = folder.path + "/os-release";
    check.cpuinfoPath = folder.path + "/cpuinfo";
    check.adapters = std::make_shared<JsonAdapterSource>(folder.path + "/adapters.json");

    std::vector<std::string> order;
    QThread* mainThread = QThread::currentThread();
    bool allOnMain = true;
    // The functions below are connected without a receiver object, so each runs in the thread that
    // emits the signal; this records which thread that was.
    auto note = [&](const char* name) {
        order.push_back(name);
        if (QThread::currentThread() != mainThread) allOnMain = false;
    };
    QString osName, osVersion, cpuName;
    quint64 mhz = 0, processors = 0, memoryTotal = 0, memoryFree = 0;
    std::vector<GPUDeviceInfo> gpus;
    std::vector<TensorRTInfo> trt;
    bool canRun = false;
    AIPCInfo npu;
    // Starts as true so that the false expected at the end can only come from the signal.
    npu.present = true;
    QObject::connect(&check, &HardwareCheck::sig_get_osinfo, [&](QString n, QString v) {
        note("os");
        osName = n;
        osVersion = v;
    });
    QObject::connect(&check, &HardwareCheck::sig_get_cpuinfo, [&](QString n, quint64 s, quint64 c) {
        note("cpu");
        cpuName = n;
        mhz = s;
        processors = c;
    });
    QObject::connect(&check, &HardwareCheck::sig_get_memoryinfo, [&](quint64 t, quint64 f) {
        note("memory");
        memoryTotal = t;
        memoryFree = f;
    });
    QObject::connect(&check, &HardwareCheck::sig_get_gpuinfo, [&](std::vector<GPUDeviceInfo> list) {
        note("gpu");
        gpus = list;
    });
    QObject::connect(&check, &HardwareCheck::sig_get_trtdeviceinfo,
                     [&](bool can, std::vector<TensorRTInfo> list) {
                         note("trt");
                         canRun = can;
                         trt = list;
                     });
    QObject::connect(&check, &HardwareCheck::sig_get_aipcinfo, [&](AIPCInfo info) {
        note("npu");
        npu = info;
    });
    // Connected before start(), so an early done can't be missed. The wait also runs the event
    // loop that brings queued work to this thread.
    QSignalSpy done(&check, &HardwareCheck::done);
    QObject::connect(&check, &HardwareCheck::done, [&] { note("done"); });
    check.start();
    ASSERT_TRUE(done.wait(20000));
    // Lets the check finish its run before it and the folder it reads from are destroyed.
    check.wait();

    EXPECT_TRUE(allOnMain);
    // Comparing the whole list also catches a signal that is missing or sent twice.
    EXPECT_EQ(order, (std::vector<std::string>{"os", "cpu", "memory", "gpu", "trt", "npu", "done"}));
    EXPECT_EQ(osName, "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(osVersion, "12");
    EXPECT_EQ(cpuName, "Intel(R) Core(TM) i7-10700 CPU @ 2.90GHz");
    EXPECT_EQ(mhz, 2904u);
    EXPECT_GE(processors, 1u);
    // The test supplies no memory figures, so only bounds that hold on any machine are checked.
    EXPECT_GT(memoryTotal, 0u);
    EXPECT_LE(memoryFree, memoryTotal);
    ASSERT_EQ(gpus.size(), 1u);
    EXPECT_EQ(gpus[0].name, "Intel UHD 630");
    EXPECT_EQ(gpus[0].provider, "Intel Corporation");
    EXPECT_EQ(gpus[0].driverDate, "2024-03-07");
    EXPECT_EQ(gpus[0].sharedMemory, 8589934592u);
    EXPECT_TRUE(canRun);
    ASSERT_EQ(trt.size(), 1u);
    EXPECT_EQ(trt[0].devName, "RTX 3070");
    EXPECT_FALSE(npu.present);
    EXPECT_TRUE(npu.name.isEmpty());
}

TEST(HardwareCheck, MissingSourcesStillEndWithDone) {
    App();
    hwtest::TempFolder folder;
    folder.script("NvidiaProbe", "printf 'Error:cuda no driver\\r\\n'\nexit 255");
    HardwareCheck check;
    check.programFolder = folder.path;
    check.osReleasePath = folder.path + "/none";
    check.cpuinfoPath = folder.path + "/none";
    check.adapters = std::make_shared<JsonAdapterSource>(folder.path + "/none.json");
    QSignalSpy os(&check, &HardwareCheck::sig_get_osinfo);
    QSignalSpy cpu(&check, &HardwareCheck::sig_get_cpuinfo);
    QSignalSpy trt(&check, &HardwareCheck::sig_get_trtdeviceinfo);
    QSignalSpy done(&check, &HardwareCheck::done);
    check.start();
    ASSERT_TRUE(done.wait(20000));
    check.wait();
    // With no source to read, the system and processor signals are not sent at all, while the
    // TensorRT one still comes, once, with false.
    EXPECT_EQ(os.count(), 0);
    EXPECT_EQ(cpu.count(), 0);
    ASSERT_EQ(trt.count(), 1);
    // The first index picks the emission, the second its argument.
    EXPECT_FALSE(trt[0][0].toBool());
}
