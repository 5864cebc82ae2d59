// brptool: makes and opens resource packages (".brp") with the system's own package job.
//   brptool pack <file-or-folder> <target-folder>   writes the package, prints its path
//   brptool unpack <package> <target-folder>        restores the packed files
// Exit code 0 on success; otherwise 1 with the error on standard error (2 for a usage error).

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "src/foundation/utils/BvException.h"
#include "src/platform/lzma/LzmaTask.h"
#include "src/platform/lzma/LzmaThread.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: brptool pack <file-or-folder> <target-folder>\n"
                 "       brptool unpack <package> <target-folder>\n");
    return 2;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "brptool: %s\n", message.c_str());
    return 1;
}

int Pack(const std::string& source, const std::string& target) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::exists(source, ec)) return Fail(source + ": no such file or folder");
    if (!fs::is_directory(target, ec)) return Fail(target + ": not a folder");
    auto task = std::make_shared<LzmaTask>(source, target, 0);
    LzmaThread job;
    std::atomic<uint64_t> counter{0};
    job.Run(task, &counter, nullptr);
    job.Join();
    if (!job.Error().empty()) return Fail(job.Error());
    std::printf("%s\n", (fs::path(target) / (task->packageName + ".brp")).string().c_str());
    return 0;
}

int Unpack(const std::string& package, const std::string& target) {
    auto task = std::make_shared<LzmaTask>(package, "", 1);
    task->SetOutputDirectory(target);
    LzmaThread job;
    std::atomic<uint64_t> counter{0};
    const int threads = 8;
    job.Run(task, &counter, &threads);
    job.Join();
    if (!job.Error().empty()) return Fail(job.Error());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return Usage();
    try {
        if (std::strcmp(argv[1], "pack") == 0) return Pack(argv[2], argv[3]);
        if (std::strcmp(argv[1], "unpack") == 0) return Unpack(argv[2], argv[3]);
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
    return Usage();
}
