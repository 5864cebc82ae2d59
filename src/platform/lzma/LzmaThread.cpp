/*
 * Packs files into an encrypted xz package, or unpacks one, with three threads joined by two byte
 * rings. When packing, file bytes pass through readRing to the encoder and through writeRing to
 * the writer, which encrypts them. When unpacking, the reader decrypts into readRing, the decoder
 * fills writeRing, and the writer cuts the plain stream into files or memory records. That stream
 * begins with the JSON file list, whose length travels in the package header. The first failure is
 * kept as the job's error, and finishing the rings releases blocked threads. A job's result is
 * final only after Join.
 */
#include "src/platform/lzma/LzmaThread.h"

#include <algorithm>
#include <cinttypes>
#include <filesystem>

#include <lzma.h>

#include "src/foundation/utils/DirectroyOperations.h"
#include "src/foundation/utils/FileOperations.h"
#include "src/foundation/utils/Logging.h"
#include "src/foundation/utils/SecureThread.h"
#include "src/foundation/utils/StagedFile.h"
#include "src/foundation/utils/StringHelper.h"
#include "src/platform/lzma/LzmaData.h"
#include "src/platform/lzma/LzmaException.h"
#include "src/platform/lzma/LzmaTask.h"
#include "src/platform/lzma/PackageCipher.h"
#include "src/platform/lzma/PackageWrapKey.h"
#include "src/platform/lzma/ResourcePackage.h"

namespace fs = std::filesystem;

namespace {

// Bytes moved per turn between file, cipher, coder and ring; a ring of the default 8192 bytes
// holds two such steps.
constexpr size_t kStep = 4096;
// The writer's error when the stream ends before the promised bytes; a decoder or reader error
// stored earlier takes precedence over it.
constexpr const char* kDataShort = "decompression failure";

// Limits the request to the processor count: 8 requested on 4 processors gives 4, and 1 when
// liblzma cannot tell the count.
uint32_t CoderThreads(int requested) {
    if (requested <= 0) return 0;  // liblzma refuses 0 threads: the job fails at set-up
    uint32_t cpus = lzma_cputhreads();
    if (cpus == 0) cpus = 1;
    return std::min(static_cast<uint32_t>(requested), cpus);
}

// File errors carry their path apart from their text; a job's error text is all its caller sees, so
// it names the file.
std::string MessageOf(const BvException& e) {
    // The cast sees the real type because the exception comes by reference; catching or passing it
    // by value would lose the path.
    if (const auto* file = dynamic_cast<const FileOperations::FileException*>(&e))
        return FormatString("%s: %s", file->Path().c_str(), e.what());
    return e.what();
}

// With an item size of 1 the result counts bytes, so callers detect a short read by comparing it
// with n.
size_t Read(FileOperations::File& file, uint8_t* bytes, size_t n) {
    size_t count = n;
    return file.ReadBuffer(bytes, 1, count);
}

// The output folder of an unpack job, made where missing (each folder made is noted in `created`,
// for removal when the job fails) and resolved once: the caller may give a link or a folder under a
// link (a home or data folder often is one); links met below it are refused.
fs::path PrepareOutputFolder(const std::string& folder, std::vector<fs::path>& created) {
    // The helpers report the thread method they work for as the origin of their errors.
    const char* const origin = "LzmaThread::UnpackWriterThread";
    if (folder.empty()) throw LzmaException("no output folder for the unpacked files", BV_ORIGIN(origin));
    std::error_code ec;
    const fs::path absolute = fs::absolute(folder, ec).lexically_normal();
    if (ec)
        throw LzmaException(FormatString("output folder %s: %s", folder.c_str(), ec.message().c_str()),
                            BV_ORIGIN(origin));
    // A link to a folder not made yet (a data folder on a disk being set up) leads to where the
    // folder is made.
    fs::path at = absolute;
    // exists() follows links, so a link whose target is missing counts as not existing while
    // is_symlink() still sees it. The limit of 40 hops ends a circle of links.
    for (int hops = 0; hops < 40 && !fs::exists(at, ec) && fs::is_symlink(at, ec); ++hops) {
        const fs::path target = fs::read_symlink(at, ec);
        if (ec) break;
        // A relative target counts from the folder that holds the link: /data/pack pointing to
        // ../disk/pack leads to /disk/pack.
        at = (target.is_absolute() ? target : at.parent_path() / target).lexically_normal();
    }
    // Kept because the walk below moves `at` up to the nearest existing folder.
    const fs::path start = at;
    std::vector<fs::path> missing;
    // Collected deepest first: for /a/b/c with only /a present, the list is /a/b/c, /a/b. The root
    // has no relative path, which ends the walk.
    while (!fs::exists(at, ec) && at.has_relative_path()) {
        missing.push_back(at);
        at = at.parent_path();
    }
    // Backwards, so that a parent exists before its child is made.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        // create_directory gives false without an error when the folder already exists. That
        // counts as a failure too, so `created` names only folders this job made and a later
        // removal cannot take another's.
        if (!fs::create_directory(*it, ec) || ec)
            throw LzmaException(FormatString("output folder %s cannot be created: %s", it->string().c_str(),
                                             ec ? ec.message().c_str() : "something else is in the way"),
                                BV_ORIGIN(origin));
        // Noted at once: if the next folder fails, the caller still knows about this one.
        created.push_back(*it);
    }
    // From here on the path holds no links, so a link met below it comes from the output folder's
    // own content.
    const fs::path resolved = fs::canonical(start, ec);
    if (ec || !fs::is_directory(resolved, ec))
        throw LzmaException(FormatString("output folder %s is not a folder", folder.c_str()),
                            BV_ORIGIN(origin));
    return resolved;
}

// The path under the resolved `output` for a package entry, its folders created on the way (and
// noted in `created`). A package is untrusted: the entry must be a plain relative path, no folder
// on the way may be a link (it could lead out of the output folder) or anything but a folder, and no
// folder may stand where the file goes.
std::string SafeOutputPath(const fs::path& output, const std::string& entry, std::vector<fs::path>* created) {
    const char* const origin = "LzmaThread::UnpackWriterThread";
    // After this test no name is empty, "." or "..", and names.back() below exists.
    if (!LzmaTask::IsSafeEntryPath(entry))
        throw LzmaException(FormatString("package entry path \"%s\" is not allowed", entry.c_str()),
                            BV_ORIGIN(origin));
    std::vector<std::string> names;
    SplitString(entry, "/", names);
    fs::path at = output;
    // Folders only, without the last name: "a/b/c.txt" visits a, then a/b.
    for (size_t i = 0; i + 1 < names.size(); ++i) {
        at /= names[i];
        std::error_code ec;
        // symlink_status looks at the entry itself, so a link to a folder is seen as a link and
        // refused; status() would follow it.
        const auto status = fs::symlink_status(at, ec);
        // A null `created` asks for a check without changes: a missing folder is then an error
        // rather than made.
        if (status.type() == fs::file_type::not_found && created) {
            if (!fs::create_directory(at, ec) || ec)
                throw LzmaException(FormatString("folder %s cannot be created: %s", at.string().c_str(),
                                                 ec ? ec.message().c_str() : "something else is in the way"),
                                    BV_ORIGIN(origin));
            created->push_back(at);
        } else if (status.type() != fs::file_type::directory) {
            // Reached for a link, a file or another kind of entry, for a status that could not be
            // read, and for a folder missing in a check-only call.
            throw LzmaException(
                FormatString("package entry path \"%s\" would leave the output folder", entry.c_str()),
                BV_ORIGIN(origin));
        }
    }
    at /= names.back();
    std::error_code ec;
    // An existing file or link may stand here, as the commit deals with what it replaces; only a
    // real folder is refused.
    if (fs::symlink_status(at, ec).type() == fs::file_type::directory)
        throw LzmaException(FormatString("package entry \"%s\" would replace a folder", entry.c_str()),
                            BV_ORIGIN(origin));
    return at.string();
}

// Removes the folders a failed job made, deepest first; a folder that is not empty stays.
void RemoveCreatedFolders(const std::vector<fs::path>& created) noexcept {
    // `created` lists parents before children, so the reverse order empties a folder before its
    // own turn. Errors go to `ec` and are ignored, which suits the noexcept.
    for (auto it = created.rbegin(); it != created.rend(); ++it) {
        std::error_code ec;
        fs::remove(*it, ec);
    }
}

}  // namespace

LzmaThread::LzmaThread(std::shared_ptr<CConfigurations> store) : settings(std::move(store)) {}

// Destroying a joinable std::thread ends the process, and the workers use this object. Cancel
// comes first, since Join alone could wait for a thread blocked on a ring.
LzmaThread::~LzmaThread() {
    if (readThread.joinable() || writeThread.joinable() || coderThread.joinable()) {
        Cancel();
        Join();
    }
}

// A key set on the object wins over the settings. The worker threads call this during the job, so
// both must stay unchanged while it runs.
PackageWrapKey LzmaThread::WrapKey() const {
    return wrapKey ? *wrapKey : PackageWrapKey::FromSettings(settings.get());
}

// Packing returns as soon as its threads are started; unpacking blocks until the file list's size
// is known or the job has failed. The thread count is read here, but byteCounter is updated by the
// reader thread and must live until Join.
void LzmaThread::Run(std::shared_ptr<LzmaTask> newTask, std::atomic<uint64_t>* byteCounter,
                     const int* threadCount) {
    task = std::move(newTask);
    const int threads = threadCount ? *threadCount : 8;
    if (task->mode != 0) {
        Decompress(byteCounter, threads);
    } else {
        Compress(8);
    }
}

// Any mode but 1 starts nothing and leaves the holder alone. The writer thread stores the result
// through dataHolder at the end, so the pointer must stay valid until Join.
void LzmaThread::RunDecompressTo(std::shared_ptr<LzmaTask> newTask, std::atomic<uint64_t>* byteCounter,
                                 std::shared_ptr<LzmaData>* dataHolder, const int* threadCount) {
    task = std::move(newTask);
    if (task->mode != 1) return;
    Decompress(byteCounter, dataHolder, threadCount ? *threadCount : 8);
}

// The thread keeps `this` and the name pointer, not copies: the object must outlive the thread,
// and the name must be a literal or live as long.
void LzmaThread::StartThread(std::thread& slot, const char* name, void (LzmaThread::*body)()) {
    slot = std::thread([this, name, body] {
        SetThreadName(name);
        (this->*body)();
    });
}

// Returns once the new thread has called ReportRunning, or when the job is canceled. A body that
// never reports would leave the caller waiting.
void LzmaThread::StartAndAwait(std::thread& slot, const char* name, void (LzmaThread::*body)()) {
    {
        std::lock_guard lock(startMutex);
        // Both awaited starts share this flag; without the reset the second would see the first
        // one's true and not wait.
        threadRunning = false;
    }
    StartThread(slot, name, body);
    std::unique_lock lock(startMutex);
    startChanged.wait(lock, [&] { return threadRunning || canceled.load(); });
}

// Called first in the two unpacking bodies that are started through StartAndAwait.
void LzmaThread::ReportRunning() {
    {
        std::lock_guard lock(startMutex);
        threadRunning = true;
    }
    startChanged.notify_all();
}

void LzmaThread::Compress(int threadCount) {
    coderThreads = threadCount;
    // Fixed before any thread starts: the reader sends this text into the stream while the writer
    // puts its length in the header, and the two must agree.
    fileinfoText = task->ToJsonString();
    StartThread(readThread, "brp-read", &LzmaThread::FileReaderThread);
    StartThread(writeThread, "brp-write", &LzmaThread::PackageWriterThread);
    StartThread(coderThread, "brp-xz", &LzmaThread::EncoderThread);
}

bool LzmaThread::Decompress(std::atomic<uint64_t>* byteCounter, int threadCount) {
    sink = Sink::Folder;
    return DecompressWith(byteCounter, threadCount);
}

bool LzmaThread::Decompress(std::atomic<uint64_t>* byteCounter, std::shared_ptr<LzmaData>* dataHolder,
                            int threadCount) {
    // Set, like the holder, before the threads start, so they read both without a lock.
    sink = Sink::Memory;
    holder = dataHolder;
    return DecompressWith(byteCounter, threadCount);
}

// Starts the consumers before the producer: the writer and the decoder are running when the first
// package bytes arrive. True means only that the header gave a list size; whether the unpacking
// succeeded is known from Error() after Join.
bool LzmaThread::DecompressWith(std::atomic<uint64_t>* byteCounter, int threadCount) {
    counter = byteCounter;
    coderThreads = threadCount;
    StartAndAwait(writeThread, "brp-write", &LzmaThread::UnpackWriterThread);
    StartAndAwait(coderThread, "brp-xz", &LzmaThread::DecoderThread);
    StartThread(readThread, "brp-read", &LzmaThread::PackageReaderThread);
    LOG_INFO("wait for the fileinfo data size to read");
    WaitFileinfo();
    // Zero when the reader failed before it had a valid size, or when Cancel came first. The
    // threads still have to be joined then.
    const uint64_t size = fileinfoSize.load();
    if (size != 0) {
        LOG_INFO("the fileinfo size is %" PRIu64, size);
        return true;
    }
    LOG_ERROR("decompressed file %s size 0", task->source.c_str());
    return false;
}

// The first test skips the lock once the size is known; the predicate covers a signal sent before
// the wait.
void LzmaThread::WaitFileinfo() {
    if (fileinfoReady.load()) return;
    std::unique_lock lock(fileinfoMutex);
    fileinfoChanged.wait(lock, [&] { return fileinfoReady.load(); });
}

void LzmaThread::AnnounceFileinfo(uint64_t size) {
    {
        std::lock_guard lock(fileinfoMutex);
        // The size is stored before the flag, so a thread that sees the flag without taking the
        // lock also sees the size.
        fileinfoSize = size;
        fileinfoReady = true;
    }
    fileinfoChanged.notify_all();
    LOG_INFO("get fileinfo size %" PRIu64, size);
}

// Only raises flags and wakes waiters; the threads end on their own and Join collects them. It
// stores no error text itself.
void LzmaThread::Cancel() {
    canceled = true;
    {
        std::lock_guard lock(fileinfoMutex);
        // The size stays as it was: if none was announced, the waiting Decompress reads 0 and
        // returns false.
        fileinfoReady = true;
    }
    fileinfoChanged.notify_all();
    startChanged.notify_all();
    // A finished ring makes Write return false and Read stop waiting, which frees workers blocked
    // on either side.
    readRing.Finish();
    writeRing.Finish();
}

void LzmaThread::Join() {
    struct Slot {
        std::thread& thread;
        const char* message;
    } workers[] = {
        {readThread, "read thread end"}, {writeThread, "write thread end"}, {coderThread, "lzma thread end"}};
    for (auto& slot : workers) {
        // A slot never started or already joined is passed over, so a second Join does nothing.
        if (!slot.thread.joinable()) continue;
        slot.thread.join();
        LOG_INFO("%s", slot.message);
    }
}

// Returns a copy made under the lock, so it can be asked while the job runs; empty then means no
// failure so far.
std::string LzmaThread::Error() const {
    std::lock_guard lock(errorMutex);
    return error;
}

// When the decoder stores "Data is corrupt" and the writer then runs out of bytes, its
// "decompression failure" is dropped.
void LzmaThread::SetError(const std::string& message) {
    std::lock_guard lock(errorMutex);
    if (error.empty()) error = message;  // the first failure is the cause; later ones follow from it
}

// Called by the writers when they end, in success as in failure. With nobody draining writeRing,
// the coder and then the reader would otherwise block on full rings. The flag is set before the
// rings finish, so a coder whose Write fails finds it in its loop test.
void LzmaThread::EndJob() {
    stopped = true;
    readRing.Finish();
    writeRing.Finish();
}

// ---------------------------------------------------------------------------------------------
// Packing

void LzmaThread::FileReaderThread() {
    try {
        LOG_DEBUG("start the file reading thread");
        // The list opens the same stream as the files' bytes: 250 bytes of text go in as 100, 100
        // and 50. The results are not tested here because a finished ring also refuses the first
        // file bytes below.
        for (size_t at = 0; at < fileinfoText.size(); at += 100)
            readRing.Write(reinterpret_cast<const uint8_t*>(fileinfoText.data()) + at,
                           std::min<size_t>(100, fileinfoText.size() - at));
        uint8_t buffer[kStep];
        for (const auto& entry : task->files) {
            if (canceled || stopped) break;
            // An empty file has its list entry and no bytes in the stream; the unpacker makes it
            // from the size 0 alone.
            if (entry.size == 0) continue;
            LOG_DEBUG("reading %s ...", entry.path.c_str());
            FileOperations::File file;
            file.Open(entry.path, "rb");
            bool taken = true;
            // Exactly the listed size: a file that changed since it was listed would shift every
            // later file's bytes.
            uint64_t left = entry.size;
            while (left > 0 && !canceled && !stopped) {
                // A file of 10000 bytes is read as 4096, 4096 and 1808.
                const size_t want = static_cast<size_t>(std::min<uint64_t>(left, kStep));
                size_t got = want;
                if (file.ReadBuffer(buffer, 1, got) != want) {
                    // Still long enough: the read itself failed.
                    if (file.Size() >= entry.size)
                        throw FileOperations::FileException(entry.path, "Failed to read file",
                                                            BV_ORIGIN("LzmaThread::FileReaderThread"));
                    // The file is now shorter than the size already sent in the list, so the
                    // promised bytes cannot be delivered.
                    throw LzmaException(
                        FormatString("file %s changed while it was packed", entry.path.c_str()),
                        BV_ORIGIN("LzmaThread::FileReaderThread"));
                }
                taken = readRing.Write(buffer, want);
                if (!taken) break;  // the encoder has ended
                left -= want;
            }
            if (!taken) break;
            LOG_DEBUG("read out %s", entry.path.c_str());
        }
    } catch (const BvException& e) {
        LOG_WARN("%s", MessageOf(e).c_str());
        SetError(MessageOf(e));
    } catch (const std::exception& e) {
        LOG_WARN("%s", e.what());
        SetError(FormatString("read file thread,%s", e.what()));
    }
    // Comes after SetError. The encoder takes this end for the normal one and completes a valid
    // stream even when files are missing; the stored error is what makes the package writer
    // discard it.
    readRing.Finish();
}

void LzmaThread::EncoderThread() {
    lzma_stream stream = LZMA_STREAM_INIT;
    // Tells the end of the method whether the encoder was set up and has something to release.
    bool initialized = false;
    try {
        lzma_mt options{};
        options.flags = 0;
        options.threads = CoderThreads(coderThreads);
        // 0 lets liblzma derive the block size from the preset. A timeout of 0 makes lzma_code
        // wait for progress without a time limit, and null filters make it use the preset.
        options.block_size = 0;
        options.timeout = 0;
        options.preset = 6;
        options.filters = nullptr;
        options.check = LZMA_CHECK_CRC64;
        const lzma_ret init = lzma_stream_encoder_mt(&stream, &options);
        if (init != LZMA_OK)
            throw LzmaException("Failed to initialize the encoder:", init,
                                BV_ORIGIN("LzmaThread::EncoderThread"));
        initialized = true;
        uint8_t input[kStep], output[kStep];
        while (!canceled && !stopped) {
            const size_t n = readRing.Read(input, kStep);
            // Read gives 0 only for a ring that is finished and empty, so no more input can follow
            // and the encoder may write its closing blocks and index.
            const lzma_action action = n == 0 ? LZMA_FINISH : LZMA_RUN;
            stream.next_in = input;
            stream.avail_in = n;
            lzma_ret ret = LZMA_OK;
            // Repeats while the output buffer came back full, input is left, or the finishing is
            // incomplete. One input block may thus give no output or several buffers, and the end
            // may need many turns without input.
            do {
                stream.next_out = output;
                stream.avail_out = kStep;
                ret = lzma_code(&stream, action);
                if (ret != LZMA_OK && ret != LZMA_STREAM_END)
                    throw LzmaException("Compression error: ", ret, BV_ORIGIN("LzmaThread::EncoderThread"));
                // Leaves only the inner loop; the outer one then ends by `canceled` or `stopped`,
                // which are set before this ring is finished from outside. A turn without output
                // writes 0 bytes and still learns whether the ring is finished.
                if (!writeRing.Write(output, kStep - stream.avail_out)) break;
            } while (!canceled && (stream.avail_out == 0 || stream.avail_in > 0 ||
                                   (action == LZMA_FINISH && ret != LZMA_STREAM_END)));
            if (action == LZMA_FINISH) break;
        }
    } catch (const BvException& e) {
        LOG_WARN("%s", MessageOf(e).c_str());
        SetError(MessageOf(e));
    } catch (const std::exception& e) {
        LOG_WARN("%s", e.what());
        SetError(FormatString("lzma thread,%s", e.what()));
    }
    // Releases the encoder's memory and its own threads, on the error path too.
    if (initialized) lzma_end(&stream);
    readRing.Finish();  // nobody reads the file data any more
    writeRing.Finish();
}

void LzmaThread::PackageWriterThread() {
    try {
        const std::string packagePath = task->target + "/" + task->packageName + ResourcePackage::kExtension;
        // The cipher and the header first: without the cipher module no file is even begun.
        ResourcePackage::Key key, iv;
        ResourcePackage::MakeRandomKeyAndIv(key, iv);
        PackageCipher cipher(PackageCipher::Direction::Encrypt, key.data(), iv.data());
        // The header carries the length of the list, so the unpacker knows where in the stream the
        // JSON ends and the first file begins.
        const auto header = ResourcePackage::MakeHeader(fileinfoText.size(), key, iv, WrapKey());
        // The cipher and the header have both taken what they need, so the plain key leaves this
        // thread's stack before the long part of the job.
        key.fill(0);
        iv.fill(0);

        LOG_INFO("create output file %s", diropt::AbsolutePath(packagePath).c_str());
        StagedFile staged(packagePath);
        // The header goes out unencrypted by the cipher: the unpacker needs it to set up its own.
        staged.Write(header.data(), header.size());

        uint8_t buffer[kStep];
        // Ends at the first read of 0 bytes, when the encoder has finished the ring and it is
        // drained.
        while (size_t n = writeRing.Read(buffer, kStep)) {
            // Encrypted in place and in stream order; the reader decrypts in the same order from
            // the first byte after the header.
            cipher.Process(buffer, n);
            staged.Write(buffer, n);
        }
        // The coder stores its error before it ends the stream, so a failed job is known here.
        if (canceled || !Error().empty()) {
            // The encoder may have completed its stream after a reader failure, so the end of the
            // ring alone does not prove a whole package.
            staged.Discard();
        } else {
            staged.Commit();
            LOG_INFO("package written %s", packagePath.c_str());
        }
    } catch (const BvException& e) {
        LOG_ERROR("%s", MessageOf(e).c_str());
        SetError(MessageOf(e));
    } catch (const std::exception& e) {
        SetError(FormatString("write thread,%s", e.what()));
    }
    // Also reached when the package could not be begun; the reader and the encoder are then
    // stopped here.
    EndJob();
}

// ---------------------------------------------------------------------------------------------
// Unpacking

void LzmaThread::PackageReaderThread() {
    if (canceled) {
        readRing.Finish();
        return;
    }
    // Declared outside the try so that the handlers can announce it: 0 before a valid header, the
    // real size after.
    uint64_t size = 0;
    try {
        const std::string& path = task->source;
        LOG_DEBUG("begins the compressed file reading thread");
        LOG_DEBUG("open compressed file %s", path.c_str());
        // Progress is added to the value found: a counter at 1000 shows 1000 plus this package's
        // bytes, so one counter can run on over several packages.
        const uint64_t start = counter ? counter->load() : 0;
        FileOperations::File file;
        file.Open(path, "rb");
        const uint64_t packageSize = file.Size();
        if (packageSize == 0)
            throw LzmaException(FormatString("Brevanti Resource Package Length is 0 (%s)", path.c_str()),
                                BV_ORIGIN("LzmaThread::PackageReaderThread"));
        // Bytes 0 to 3 hold the tag, 4 to 11 the list size and 12 to 43 the wrapped key and IV;
        // each part is read only after the one before it was accepted.
        uint8_t header[ResourcePackage::kHeaderSize];
        if (Read(file, header, 4) != 4 || !ResourcePackage::IsFourCC(header, 4))
            throw LzmaException(FormatString("Brevanti Resource Package FourCC Error (%s)", path.c_str()),
                                BV_ORIGIN("LzmaThread::PackageReaderThread"));
        // The size is taken only if all 8 bytes were read. The limit matters because the writer
        // allocates this many bytes in one go.
        if (Read(file, header + 4, 8) != 8 || (size = ResourcePackage::ReadFileinfoSize(header + 4)) == 0 ||
            size > limits.fileinfoSize) {
            // An over-limit size must not reach AnnounceFileinfo in the handler, where it would
            // let Decompress return true and the writer allocate it.
            size = 0;
            throw LzmaException(FormatString("Brevanti Resource Package Files Info Error (%s)", path.c_str()),
                                BV_ORIGIN("LzmaThread::PackageReaderThread"));
        }
        // Frees the caller and the writer before the key is read. A failure from here on no longer
        // changes what Decompress returns and shows only in Error().
        AnnounceFileinfo(size);
        if (Read(file, header + 12, 32) != 32)
            throw LzmaException(FormatString("Brevanti Resource Package Key Error (%s)", path.c_str()),
                                BV_ORIGIN("LzmaThread::PackageReaderThread"));
        ResourcePackage::Key key, iv;
        ResourcePackage::UnwrapKeyAndIv(header + 12, WrapKey(), key, iv);
        PackageCipher cipher(PackageCipher::Direction::Decrypt, key.data(), iv.data());
        key.fill(0);
        iv.fill(0);

        uint64_t consumed = ResourcePackage::kHeaderSize;
        if (counter) *counter = start + consumed;
        uint8_t buffer[kStep];
        while (!canceled) {
            // A short read marks the end. When the rest of the package is an exact multiple of
            // 4096 bytes, one more read gives 0 and ends the loop.
            const size_t n = Read(file, buffer, kStep);
            cipher.Process(buffer, n);
            if (n > 0 && !readRing.Write(buffer, n)) break;  // the decoder has ended
            // Counted after the ring has taken the bytes, so the counter does not run ahead of a
            // blocked decoder by the block in hand.
            consumed += n;
            if (counter) *counter = start + consumed;
            if (n < kStep) {
                // Short of the size it had when opened: the read failed rather than ended.
                if (consumed < packageSize)
                    throw FileOperations::FileException(path, "Failed to read file",
                                                        BV_ORIGIN("LzmaThread::PackageReaderThread"));
                break;
            }
        }
        readRing.Finish();
        LOG_INFO("the compressed file has been read");
    } catch (const BvException& e) {
        // The error is stored before the ring ends, so the decoder's complaint about a cut stream
        // cannot take its place.
        SetError(MessageOf(e));
        readRing.Finish();
        LOG_WARN("%s", MessageOf(e).c_str());
        // Releases a caller and a writer still waiting for the size; after an earlier announcement
        // it repeats the same value.
        AnnounceFileinfo(size);
    } catch (const std::exception& e) {
        SetError("read file thread,unknow error");
        readRing.Finish();
        LOG_WARN("%s", e.what());
        AnnounceFileinfo(size);
    }
}

void LzmaThread::DecoderThread() {
    // Lets DecompressWith go on to start the reader.
    ReportRunning();
    lzma_stream stream = LZMA_STREAM_INIT;
    bool initialized = false;
    try {
        if (sink == Sink::Folder) LOG_DEBUG("begins the compressed file decompress thread");
        lzma_mt options{};
        // The packer always writes CRC-64: a stream without a check (or with one liblzma cannot
        // compute) would let damaged bytes through unnoticed, so the decoder reports it and the
        // package is refused.
        options.flags = LZMA_TELL_NO_CHECK | LZMA_TELL_UNSUPPORTED_CHECK;
        options.threads = CoderThreads(coderThreads);
        options.timeout = 0;
        // The stop limit makes decoding fail when exceeded, while the threading limit only makes
        // liblzma use fewer threads. With 16 GiB of memory and 8 threads the latter is 2 GiB, or
        // decoderMemory if that is less. The test for 0 threads avoids a division by zero.
        const uint64_t physical = lzma_physmem();
        options.memlimit_stop = limits.decoderMemory;
        options.memlimit_threading =
            std::min<uint64_t>(limits.decoderMemory, options.threads ? physical / options.threads : physical);
        const lzma_ret init = lzma_stream_decoder_mt(&stream, &options);
        if (init != LZMA_OK)
            throw LzmaException("Failed to initialize the decoder: ", init,
                                BV_ORIGIN("LzmaThread::DecoderThread"));
        initialized = true;
        uint8_t input[kStep], output[kStep];
        // Kept outside the loop because the code after it must know whether the stream reached its
        // end.
        lzma_ret ret = LZMA_OK;
        while (!canceled && !stopped && ret != LZMA_STREAM_END) {
            const size_t n = readRing.Read(input, kStep);
            // At the end of the package the stream must end too: its index and integrity checks
            // are verified only by the finishing pass.
            const lzma_action action = n == 0 ? LZMA_FINISH : LZMA_RUN;
            stream.next_in = input;
            stream.avail_in = n;
            do {
                stream.next_out = output;
                stream.avail_out = kStep;
                ret = lzma_code(&stream, action);
                // The two flags set above make liblzma return LZMA_NO_CHECK or
                // LZMA_UNSUPPORTED_CHECK, and both end the job here.
                if (ret != LZMA_OK && ret != LZMA_STREAM_END)
                    throw LzmaException("Decompression error: ", ret, BV_ORIGIN("LzmaThread::DecoderThread"));
                const size_t produced = kStep - stream.avail_out;
                if (sink == Sink::Folder && produced > 0) LOG_DEBUG("decompressed data %zu", produced);
                // Data is handed on before the stream's final checks have run, so the writer must
                // treat it as provisional until ExpectStreamEnd.
                if (produced > 0 && !writeRing.Write(output, produced)) break;
            } while (!canceled && ret != LZMA_STREAM_END &&
                     (stream.avail_out == 0 || stream.avail_in > 0 || action == LZMA_FINISH));
            // Bytes after the stream's end in the same input block. Those that begin in a later
            // block are caught by the read after the loop.
            if (ret == LZMA_STREAM_END && stream.avail_in > 0)
                throw LzmaException("Decompression error: ", LZMA_DATA_ERROR,
                                    BV_ORIGIN("LzmaThread::DecoderThread"));
            if (action == LZMA_FINISH) break;
        }
        // That read waits until the reader has ended the ring, so the decoder finishes only after
        // the package was read to its end or the reader has stored its error.
        if (ret == LZMA_STREAM_END && !canceled && !stopped) {
            // Nothing may follow the stream in the package.
            if (readRing.Read(input, kStep) != 0)
                throw LzmaException("Decompression error: ", LZMA_DATA_ERROR,
                                    BV_ORIGIN("LzmaThread::DecoderThread"));
        }
        LOG_DEBUG("decompression completed");
    } catch (const BvException& e) {
        SetError(MessageOf(e));
        LOG_WARN("%s", e.what());
    } catch (const std::exception& e) {
        SetError("lzma thread,unknow error");
        LOG_WARN("%s", e.what());
    }
    // Done before the rings end, on the error path as well; it also stops liblzma's decoding
    // threads.
    if (initialized) lzma_end(&stream);
    readRing.Finish();  // nobody reads the package any more
    writeRing.Finish();
}

// Read may return fewer bytes than asked, whatever the ring holds at that moment, so the loop goes
// on until the size is met. A size of 0 returns at once, without waiting.
void LzmaThread::ReadExactly(uint8_t* bytes, uint64_t size) {
    while (size > 0) {
        // Tested before each read, so a canceled job gives this text rather than the one for
        // missing data.
        if (canceled)
            throw LzmaException("the job was canceled", BV_ORIGIN("LzmaThread::UnpackWriterThread"));
        const size_t n = writeRing.Read(bytes, static_cast<size_t>(std::min<uint64_t>(size, kStep)));
        if (n == 0) throw LzmaException(kDataShort, BV_ORIGIN("LzmaThread::UnpackWriterThread"));
        bytes += n;
        size -= n;
    }
}

void LzmaThread::ExpectStreamEnd() {
    // The decoder ends the buffer only after the stream's checks passed (or stores its error first).
    uint8_t extra[kStep];
    // Blocks until the decoder sends more or ends the ring. One byte beyond the listed sizes is
    // enough to refuse the package.
    if (writeRing.Read(extra, kStep) != 0)
        throw LzmaException("the package holds more data than its file list names",
                            BV_ORIGIN("LzmaThread::UnpackWriterThread"));
    // Catches a failure found after the last file byte arrived, such as a wrong check value.
    // SetError already holds this text; throwing is what keeps the caller from publishing the
    // files.
    const std::string failure = Error();
    if (!failure.empty()) throw LzmaException(failure, BV_ORIGIN("LzmaThread::UnpackWriterThread"));
    if (canceled) throw LzmaException("the job was canceled", BV_ORIGIN("LzmaThread::UnpackWriterThread"));
}

void LzmaThread::UnpackWriterThread() {
    ReportRunning();
    // The length of the list must be known before the stream can be divided.
    WaitFileinfo();
    if (!canceled) {
        try {
            LOG_DEBUG("begins the compressed file writeing thread");
            const uint64_t size = fileinfoSize.load();
            // Allocated whole in advance, which the reader's limit on the size keeps bounded.
            std::string text(static_cast<size_t>(size), '\0');
            uint64_t have = 0;
            while (have < size) {
                if (sink == Sink::Folder)
                    LOG_DEBUG("fileinfo reading progress %" PRIu64 "/%" PRIu64, have, size);
                const size_t n = writeRing.Read(reinterpret_cast<uint8_t*>(text.data()) + have,
                                                static_cast<size_t>(std::min<uint64_t>(size - have, kStep)));
                if (n == 0) throw LzmaException(kDataShort, BV_ORIGIN("LzmaThread::UnpackWriterThread"));
                have += n;
            }
            if (sink == Sink::Folder) LOG_DEBUG("========\n%s\n========", text.c_str());
            // Fills task->files from the package, replacing what was there; a malformed list
            // throws before any file is made.
            task->Parse(text);

            const bool memory = sink == Sink::Memory;
            // Memory and folder jobs have their own limits, and the whole list is tested before
            // the first file byte is taken.
            const uint64_t fileLimit = memory ? limits.memoryFileSize : limits.fileSize;
            const uint64_t totalLimit = memory ? limits.memoryTotalSize : limits.totalSize;
            uint64_t total = 0;
            for (const auto& entry : task->files) {
                // The comparison uses the room left because total + size could overflow. With a
                // limit of 100 and 70 used, an entry of 40 exceeds the remaining 30. Since total
                // never passes the limit, the subtraction cannot wrap.
                if (entry.size > fileLimit || entry.size > totalLimit - total)
                    throw LzmaException(FormatString("package entry %s is too large (%" PRIu64 " bytes)",
                                                     entry.path.c_str(), entry.size),
                                        BV_ORIGIN("LzmaThread::UnpackWriterThread"));
                total += entry.size;
            }
            if (memory)
                UnpackToMemory();
            else
                UnpackToFolder();
        } catch (const BvException& e) {
            SetError(MessageOf(e));
            LOG_WARN("%s", MessageOf(e).c_str());
        } catch (const std::exception& e) {
            SetError("write thread,unknow error");
            LOG_WARN("%s", e.what());
        }
    }
    // Stops a reader and a decoder still at work when the list or a file was refused.
    EndJob();
}

void LzmaThread::UnpackToMemory() {
    const auto entries = task->files;
    auto data = std::make_shared<LzmaData>();
    data->CreateFileData(static_cast<int32_t>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        auto& record = *data->files[i];
        const auto& entry = entries[i];
        const size_t slash = entry.path.find_last_of('/');
        // "a/b.txt" gives "b.txt". Files of one name from different folders are told apart only by
        // their place in the list.
        record.name = slash == std::string::npos ? entry.path : entry.path.substr(slash + 1);
        record.size = entry.size;
        // Grows with the data that really arrives, so a list that lies about sizes costs nothing.
        uint8_t buffer[kStep];
        uint64_t left = entry.size;
        while (left > 0) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(left, kStep));
            // The files follow one another in the stream without separators, so exactly the listed
            // size must be taken before the next record starts.
            ReadExactly(buffer, n);
            record.data.insert(record.data.end(), buffer, buffer + n);
            left -= n;
        }
    }
    // The holder is set only after this passes; a failed or canceled job leaves the caller's
    // pointer as it was.
    ExpectStreamEnd();
    *holder = std::move(data);
}

void LzmaThread::UnpackToFolder() {
    const auto entries = task->files;
    // Both lists live outside the try so that the handler can undo what was done up to the
    // failure.
    std::vector<fs::path> created;
    std::vector<std::unique_ptr<StagedFile>> staged;
    try {
        fs::path output;
        uint8_t buffer[kStep];
        for (const auto& entry : entries) {
            // Done at the first entry, so an empty list creates no folder and needs no output
            // path.
            if (output.empty()) {
                output = PrepareOutputFolder(task->outputDirectory, created);
                // A job killed while it wrote left its temporary files behind, of entries this
                // package may not have (one unpack at a time writes an output folder).
                StagedFile::RemoveStaleTemporariesBelow(output.string());
            }
            // Makes the entry's folders now, since the staged file needs them, and notes the new
            // ones for removal.
            const std::string path = SafeOutputPath(output, entry.path, &created);
            auto file = std::make_unique<StagedFile>(path);
            uint64_t left = entry.size;
            while (left > 0) {
                const size_t n = static_cast<size_t>(std::min<uint64_t>(left, kStep));
                ReadExactly(buffer, n);
                file->Write(buffer, n);
                left -= n;
            }
            // Closed now although it gets its name much later, so a package of many files does not
            // keep them all open.
            file->Close();
            staged.push_back(std::move(file));
        }
        // Until here no target has been replaced: a damaged package costs only temporary files and
        // new folders.
        ExpectStreamEnd();
        // Every file is whole and the stream verified. The output folder may have changed while
        // the job ran: every target is checked again before the first one takes its name.
        for (size_t i = 0; i < entries.size(); ++i) SafeOutputPath(output, entries[i].path, nullptr);
        // All or nothing: each commit keeps what it replaced until the last one has succeeded.
        size_t done = 0;
        // `done` is the index of the commit that failed. With five files and a failure at index 2,
        // the files at 1 and 0 are reverted, in that order, and the outer handler drops the
        // temporaries.
        try {
            for (; done < staged.size(); ++done) staged[done]->Commit(true);
        } catch (...) {
            while (done > 0) staged[--done]->Revert();
            throw;
        }
        // Reached only when each file has its name; from here the replaced files can no longer be
        // brought back.
        for (auto& file : staged) file->DropReplaced();
    } catch (...) {
        staged.clear();  // the temporary files go before the folders that hold them
        RemoveCreatedFolders(created);
        throw;
    }
}
