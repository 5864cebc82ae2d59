#pragma once
// Helpers of the update-process tests: scratch folders, packages made with our packer, xz bodies
// made apart from VersionInfoList, and captured log lines.

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include "src/foundation/log/CLog.h"
#include "tests/support/LogCapture.h"
#include "src/platform/lzma/LzmaTask.h"
#include "src/platform/lzma/LzmaThread.h"
#include "src/platform/lzma/lzmahelper.h"

namespace updatetest {

namespace fs = std::filesystem;

inline void WriteText(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Packs a folder with the resource packer into `packagePath`; the error text, empty on success.
inline std::string MakePackage(const std::string& folder, const std::string& packagePath) {
    QTemporaryDir staging;
    auto task = std::make_shared<LzmaTask>(folder, staging.path().toStdString(), 0);
    LzmaThread job;
    std::atomic<uint64_t> counter{0};
    job.Run(task, &counter, nullptr);
    job.Join();
    if (!job.Error().empty()) return job.Error();
    fs::create_directories(fs::path(packagePath).parent_path());
    fs::rename(staging.path().toStdString() + "/" + task->packageName + ".brp", packagePath);
    return std::string();
}

// One xz stream of `text` (what a server's "updateinfo.json" holds).
inline QByteArray XzOf(const std::string& text) {
    const auto bytes = LzmaHelper::CompressM2M(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// Runs /usr/bin/python3 with a script and arguments; its standard output, or "ERROR: ..." on failure.
inline std::string RunPython(const QString& script, const QStringList& arguments) {
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + arguments);
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        return "ERROR: " + python.readAllStandardError().toStdString();
    return python.readAllStandardOutput().toStdString();
}

// Captured log lines (the shared form of the tests).
using LogCapture = testsupport::LogCapture;

}  // namespace updatetest
