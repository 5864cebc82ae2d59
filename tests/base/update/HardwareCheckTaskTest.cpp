// The hardware check with shell-script probes in a temporary folder.

#include <gtest/gtest.h>

#include <chrono>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "src/base/update/HardwareCheckTask.h"

namespace {

// One device line and whether the parser must accept it; the line doubles as the failure message.
struct DeviceCase {
    const char* line;
    bool reported;
};

TEST(HardwareCheckTask, DeviceLines) {
    // Each refused row departs from the accepted first row in one field: capability 8.0, driver
    // 11000 or 11009, an empty name, or 1048575 bytes, one short of a MiB. The other accepted row
    // pairs driver 11010 with capability 6.1.
    const DeviceCase cases[] = {
        {"DevName:RTX\tCUDADriverVer:12020\tComputeCapability:8.6\tTotalGPUMemory:8589934592", true},
        {"DevName:RTX\tCUDADriverVer:12020\tComputeCapability:8.0\tTotalGPUMemory:8589934592", false},
        {"DevName:RTX\tCUDADriverVer:11000\tComputeCapability:8.6\tTotalGPUMemory:8589934592", false},
        {"DevName:RTX\tCUDADriverVer:11009\tComputeCapability:8.6\tTotalGPUMemory:8589934592", false},
        {"DevName:RTX\tCUDADriverVer:11010\tComputeCapability:6.1\tTotalGPUMemory:8589934592", true},
        {"DevName:RTX\tCUDADriverVer:12020\tComputeCapability:8.6\tTotalGPUMemory:1048575", false},
        {"DevName:\tCUDADriverVer:12020\tComputeCapability:8.6\tTotalGPUMemory:8589934592", false},
    };
    for (const DeviceCase& c : cases) {
        TensorRTInfo info;
        EXPECT_EQ(HardwareCheckTask::ParseDeviceLine(c.line, &info), c.reported) << c.line;
    }
    TensorRTInfo info;
    ASSERT_TRUE(HardwareCheckTask::ParseDeviceLine(cases[0].line, &info));
    EXPECT_EQ(info.devName, "RTX");
    EXPECT_EQ(info.driverVersion, 12020u);
    EXPECT_FLOAT_EQ(info.computeCapability, 8.6F);
    // Memory arrives in bytes and is kept in MiB: 8589934592 / 1048576 = 8192.
    EXPECT_EQ(info.totalMemory, 8192u);
    // Neither this version nor the next appears in the line; the parser supplies both.
    EXPECT_EQ(info.cudaVersion, 11080u);
    EXPECT_EQ(info.trtVersion, "8.6.1.6");

    CPUInfo cpu;
    EXPECT_FALSE(HardwareCheckTask::ParseCpuLine("CPU:Core\tCPUSpeed:3600", &cpu));
    EXPECT_TRUE(HardwareCheckTask::ParseCpuLine("CPU:Core\tCPUSpeed:3600\tMemrySize:16384", &cpu));
    EXPECT_EQ(cpu.memorySize, 16384u);
}

class ProbeRun : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }
    QString Probe(const QString& name, const QByteArray& script) {
        const QString path = folder.path() + "/" + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + script);
        // Closing flushes the script and drops the write handle; Linux refuses to execute a file
        // still open for writing.
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    QTemporaryDir folder;
};

// Four probes run against one task, and only two.sh may deliver records: the others exit with 1,
// lie outside the allowed folder, or never end.
TEST_F(ProbeRun, RecordsFromAllowedProbesOnly) {
    QTemporaryDir elsewhere;
    const QString outsidePath = elsewhere.path() + "/outside.sh";
    {
        QFile file(outsidePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The script leaves a marker beside itself, which tells a probe that never started from
        // one whose output was merely dropped.
        file.write("#!/bin/sh\ntouch \"$0.ran\"\necho 'CPU:Evil\tCPUSpeed:1\tMemrySize:1'\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    HardwareCheckTask task("checkhardware", "next", 0, false);
    task.mAllowedFolder = folder.path();
    task.mPauseMs = 0;
    // Long enough for a shell to start and answer on a loaded machine, far below the hung probe.
    task.mProbeTimeoutMs = 5000;
    // The failing and the hung probe print well-formed CPU lines first, so a count of one shows
    // that their output is discarded. With exec, sleep replaces the shell, so ending the probe's
    // process ends the sleep too.
    task.mModules = {
        Probe("two.sh", "printf 'CPU:Core\\tCPUSpeed:3600\\tMemrySize:16384\\nGPUName:GPU\\tGPUMemory:4096\\tGPUSharedMemory:8192\\n'\n")
            .toUtf8(),
        Probe("failed.sh", "echo 'CPU:Core\tCPUSpeed:3600\tMemrySize:16384'\nexit 1\n").toUtf8(),
        outsidePath.toUtf8(),
        Probe("hung.sh", "echo 'CPU:Late\tCPUSpeed:1\tMemrySize:1'\nexec sleep 600\n").toUtf8(),
    };
    QSignalSpy cpus(&task, &UpdateTask::sig_get_cpuinfo);
    QSignalSpy gpus(&task, &UpdateTask::sig_get_gpuinfo);
    QSignalSpy success(&task, &UpdateTask::sig_task_success);
    task.Start();
    // The hung probe sleeps ten minutes: success within the wait means it was ended at its time-out.
    ASSERT_TRUE(success.wait(120000));
    // Fatal, because first() below needs an entry.
    ASSERT_EQ(cpus.count(), 1);
    EXPECT_EQ(cpus.first().first().value<CPUInfo>().cpuName, "Core");
    EXPECT_EQ(gpus.count(), 1);
    EXPECT_FALSE(QFile::exists(outsidePath + ".ran"));
}

TEST_F(ProbeRun, EmptyListSucceedsAtOnce) {
    HardwareCheckTask task("checkhardware", "next", 0, false);
    QSignalSpy success(&task, &UpdateTask::sig_task_success);
    task.Start();
    // wait() counts only signals that arrive after it is called, so success must come through the
    // event loop, not from inside Start().
    ASSERT_TRUE(success.wait(30000));
    // The signal hands back the constructor's second argument.
    EXPECT_EQ(success.first().first().toString(), "next");
}

}  // namespace
