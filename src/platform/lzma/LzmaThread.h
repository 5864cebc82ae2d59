#pragma once
// One package job on three threads joined by two ByteRings: packing (file reader -> xz encoder ->
// package writer) or unpacking (package reader -> xz decoder -> file or memory writer). The job
// keeps the first error it meets; a failed or canceled job leaves no package, no unpacked file and
// no folder it made behind, files it would have replaced stay as they were, and nothing is written
// outside the output folder (which may itself be a link: it is resolved once).

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "src/platform/lzma/ByteRing.h"
#include "src/platform/lzma/PackageWrapKey.h"

class CConfigurations;
class LzmaData;
class LzmaTask;

class LzmaThread {
public:
    // Limits on what an unpack job accepts from a package (a package is untrusted input).
    struct Limits {
        uint64_t fileinfoSize = 16ull << 20;    // the file list's JSON text
        uint64_t fileSize = 16ull << 30;        // one unpacked file on disk
        uint64_t totalSize = 64ull << 30;       // all unpacked files on disk
        uint64_t memoryFileSize = 2ull << 30;   // one file unpacked into memory
        uint64_t memoryTotalSize = 4ull << 30;  // all files unpacked into memory
        uint64_t decoderMemory = 1ull << 30;    // the xz decoder's hard memory limit
    };

    // The wrapping key and IV come from `settings` (PackageWrapKey); without a store the fixed
    // default pair is used.
    explicit LzmaThread(std::shared_ptr<CConfigurations> settings = nullptr);
    // Cancels and joins a job its owner left running.
    ~LzmaThread();
    LzmaThread(const LzmaThread&) = delete;
    LzmaThread& operator=(const LzmaThread&) = delete;

    // Packs a mode-0 task into its target folder with 8 requested coder threads, or unpacks any
    // other task into its output folder. Returns once the threads run (unpacking: once the file
    // list's size is known). `counter` (may be null) advances by the package bytes read;
    // `threadCount` (may be null: 8) is read at once.
    void Run(std::shared_ptr<LzmaTask> task, std::atomic<uint64_t>* counter, const int* threadCount);
    // Unpacks a mode-1 task into memory; `holder` receives the records once the job succeeds.
    // Any other mode starts nothing. The holder must live until Join.
    void RunDecompressTo(std::shared_ptr<LzmaTask> task, std::atomic<uint64_t>* counter,
                         std::shared_ptr<LzmaData>* holder, const int* threadCount);

    void Compress(int threadCount);
    bool Decompress(std::atomic<uint64_t>* counter, int threadCount);
    bool Decompress(std::atomic<uint64_t>* counter, std::shared_ptr<LzmaData>* holder, int threadCount);

    void WaitFileinfo();
    // Any thread: the job ends at its threads' next test and leaves nothing behind.
    void Cancel();
    // Joins the three threads; then Error() holds the outcome.
    void Join();

    // Empty while the job has not failed; a canceled job may hold an error, which callers ignore.
    std::string Error() const;
    bool IsCanceled() const { return canceled.load(); }
    uint64_t FileinfoSize() const { return fileinfoSize.load(); }
    void SetLimits(const Limits& value) { limits = value; }
    // A wrapping pair that takes the place of the settings store's (tools and tests).
    void SetWrapKey(const PackageWrapKey& pair) { wrapKey = pair; }

private:
    enum class Sink { Folder, Memory };

    void StartThread(std::thread& slot, const char* name, void (LzmaThread::*body)());
    void StartAndAwait(std::thread& slot, const char* name, void (LzmaThread::*body)());
    bool DecompressWith(std::atomic<uint64_t>* counter, int threadCount);
    void ReportRunning();
    void SetError(const std::string& message);
    void AnnounceFileinfo(uint64_t size);
    void EndJob();
    PackageWrapKey WrapKey() const;

    // Packing.
    void FileReaderThread();
    void EncoderThread();
    void PackageWriterThread();
    // Unpacking.
    void PackageReaderThread();
    void DecoderThread();
    void UnpackWriterThread();
    void UnpackToFolder();
    void UnpackToMemory();
    void ReadExactly(uint8_t* bytes, uint64_t size);
    void ExpectStreamEnd();

    std::shared_ptr<CConfigurations> settings;
    std::shared_ptr<LzmaTask> task;
    ByteRing readRing{"read"};
    ByteRing writeRing{"write"};
    std::atomic<uint64_t> fileinfoSize{0};
    std::thread readThread, writeThread, coderThread;
    std::atomic<bool> canceled{false};
    std::atomic<bool> stopped{false};

    std::mutex fileinfoMutex;
    std::condition_variable fileinfoChanged;
    std::atomic<bool> fileinfoReady{false};

    std::mutex startMutex;
    std::condition_variable startChanged;
    bool threadRunning = false;

    mutable std::mutex errorMutex;
    std::string error;

    // Job parameters, fixed before the threads start.
    Sink sink = Sink::Folder;
    int coderThreads = 8;
    std::atomic<uint64_t>* counter = nullptr;
    std::shared_ptr<LzmaData>* holder = nullptr;
    std::string fileinfoText;  // packing: the JSON file list written at the head of the stream
    Limits limits;
    std::optional<PackageWrapKey> wrapKey;
};
