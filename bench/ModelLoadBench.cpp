// Unpacking a 100 MB model package into memory (ModelManager::LoadModelFile) against `xz -dc` of
// the same 100 MB compressed by xz, both in MB/s of unpacked bytes; best of three runs each.

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/BenchSupport.h"
#include "src/inference/modelmanager/ModelManager.h"
#include "src/inference/modelmanager/RealModelFile.h"
#include "src/foundation/log/CLog.h"
#include "src/platform/lzma/LzmaTask.h"
#include "src/platform/lzma/LzmaThread.h"

namespace {

}  // namespace

int main() {
    // An empty log sink keeps CLog records from the packing and loading code out of the printed
    // figures.
    CLogSetLogFunc([](const CLogRecord&) {});
    namespace fs = std::filesystem;
    // The process id in the name keeps runs started side by side out of each other's files.
    const fs::path folder = fs::temp_directory_path() / ("pm-bench-model-" + std::to_string(::getpid()));
    fs::create_directories(folder / "pack");
    const fs::path source = folder / "model.bin";
    const size_t size = 100u << 20;
    {
        // Weights-like content: runs of small values with noise, so both coders have work to do.
        std::string bytes(size, '\0');
        // The fixed seed gives the same bytes on each run. Bits 16 and up are taken because the
        // low bits of such a generator repeat after short cycles. Of each 1024 bytes the first 512
        // keep four bits (0 to 15) and the rest keep eight: i = 511 is masked with 0x0f, i = 512
        // with 0xff.
        uint32_t x = 12345;
        for (size_t i = 0; i < size; ++i) {
            x = x * 1103515245u + 12345u;
            bytes[i] = static_cast<char>((x >> 16) & ((i & 0x3ff) < 512 ? 0x0f : 0xff));
        }
        // The stream is a temporary, so it is flushed and closed at the semicolon, before the
        // packer opens the file.
        std::ofstream(source, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    auto task = std::make_shared<LzmaTask>(source.string(), (folder / "pack").string(), 0);
    LzmaThread job;
    std::atomic<uint64_t> counter{0};
    job.Run(task, &counter, nullptr);
    // The error text and the package name are read only after the job has ended.
    job.Join();
    if (!job.Error().empty()) {
        std::fprintf(stderr, "packing failed: %s\n", job.Error().c_str());
        return 1;
    }
    const std::string package = (folder / "pack" / (task->packageName + ".brp")).string();
    const std::string command = "xz -T0 -6 -kf '" + source.string() + "'";
    if (std::system(command.c_str()) != 0) return 1;

    double best = 1e9, bestXz = 1e9;
    for (int run = 0; run < 3; ++run) {
        RealModelFile file("bench");
        auto start = std::chrono::steady_clock::now();
        if (!ModelManager::LoadModelFile(file, package)) return 1;
        best = std::min(best, bench::SecondsSince(start));
        start = std::chrono::steady_clock::now();
        const std::string xz = "xz -dc '" + source.string() + ".xz' > /dev/null";
        if (std::system(xz.c_str()) != 0) return 1;
        bestXz = std::min(bestXz, bench::SecondsSince(start));
    }
    const double mb = static_cast<double>(size) / 1e6;
    std::printf("package %.1f MB, xz file %.1f MB\n", static_cast<double>(fs::file_size(package)) / 1e6,
                static_cast<double>(fs::file_size(source.string() + ".xz")) / 1e6);
    // A ratio above 1 means LoadModelFile is faster: 0.5 s against 1.0 s prints 2.00. The xz time
    // includes starting a shell and a process.
    std::printf("LoadModelFile: %.0f MB/s\nxz -dc: %.0f MB/s\nratio (LoadModelFile / xz -dc): %.2f\n", mb / best,
                mb / bestXz, bestXz / best);
    std::error_code ec;
    fs::remove_all(folder, ec);
    return 0;
}
