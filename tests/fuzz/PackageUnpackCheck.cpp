#include "PackageUnpackCheck.h"

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "src/platform/lzma/LzmaData.h"
#include "src/platform/lzma/LzmaTask.h"
#include "src/platform/lzma/LzmaThread.h"

namespace fs = std::filesystem;

namespace fuzzsupport {

namespace {

// Small limits: a fuzzed size field must not have the job write gigabytes.
LzmaThread::Limits FuzzLimits() {
    LzmaThread::Limits limits;
    limits.fileinfoSize = 64 << 10;
    limits.fileSize = 1 << 20;
    limits.totalSize = 4 << 20;
    limits.memoryFileSize = 1 << 20;
    limits.memoryTotalSize = 4 << 20;
    limits.decoderMemory = 64 << 20;
    return limits;
}

// Every entry of the folder with what it is: a link's target, a file's bytes, or a folder mark.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    for (const std::string& name : ListTree(folder)) {
        const fs::path path = folder / name;
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(path, ec);
        if (fs::is_symlink(status)) {
            entries[name] = "link:" + fs::read_symlink(path, ec).string();
        } else if (fs::is_directory(status)) {
            entries[name] = "folder";
        } else {
            const std::vector<uint8_t> bytes = ReadFile(path);
            entries[name] = "file:" + std::string(bytes.begin(), bytes.end());
        }
    }
    return entries;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

void UnpackAndCheck(const char* entry, const fs::path& scratch, const fs::path& package, const fs::path& output,
                    bool memory) {
    std::error_code ec;
    // The output folder as the job resolves it, relative to the scratch folder.
    const fs::path realOutput = fs::canonical(output, ec);
    Require(!ec, entry, "the output folder exists");
    const std::string outputName =
        fs::relative(realOutput, fs::canonical(scratch, ec), ec).generic_string() + "/";
    const auto before = Snapshot(scratch);

    auto task = std::make_shared<LzmaTask>(package.string(), "", 1);
    task->SetOutputDirectory(output.string());
    std::string error;
    {
        LzmaThread job;
        job.SetLimits(FuzzLimits());
        std::atomic<uint64_t> counter{0};
        const int threads = 1;
        job.Run(task, &counter, &threads);
        job.Join();
        error = job.Error();
    }
    const auto after = Snapshot(scratch);
    for (const auto& [name, what] : before) {
        const auto it = after.find(name);
        if (StartsWith(name, outputName) && what != "folder" && !StartsWith(what, "link:")) continue;
        // Outside the output folder nothing changes; inside it, the planted links stay links to where
        // they pointed (a job may neither follow nor replace them).
        Require(it != after.end() && it->second == what, entry, "what the job did not make is unchanged");
    }
    for (const auto& [name, what] : after) {
        if (before.count(name)) continue;
        Require(StartsWith(name, outputName), entry, "nothing is written outside the output folder");
        Require(error.empty(), entry, "a failed job leaves nothing behind");
        Require(!StartsWith(what, "link:"), entry, "the job makes no links");
    }

    if (!memory) return;
    std::shared_ptr<LzmaData> holder;
    auto memoryTask = std::make_shared<LzmaTask>(package.string(), "", 1);
    LzmaThread job;
    job.SetLimits(FuzzLimits());
    const int threads = 1;
    job.RunDecompressTo(memoryTask, nullptr, &holder, &threads);
    job.Join();
    Require(job.Error().empty() || holder == nullptr, entry, "a failed memory job hands over no records");
}

}  // namespace fuzzsupport
