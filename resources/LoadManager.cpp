/*
 * Loads a queue of files on a small pool of threads by trying decoders on each. Tasks are added
 * first; Start then launches the threads, which walk the same queue and claim tasks one by one,
 * and Stop or the destructor ends them. A task is tried with the decoders of the file's extension
 * and then, if need be, with those of its content. The result reaches the waiter through the task:
 * pack or message first, final state last.
 */
#include "resources/LoadManager.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

#include "Decoder/ImageContent.h"
#include "Decoder/PictureRefusal.h"
#include "Decoder/Resource.h"
#include "Decoder/VideoStream.h"
#include "resources/LoadTask.h"
#include "resources/PackResource.h"
#include "utils/FileOperations.h"
#include "utils/Logging.h"
#include "utils/StringHelper.h"

namespace {

// Every thread after the first waits this long before its first task.
constexpr std::chrono::milliseconds kLaterThreadDelay(50);
// Resource type code of still images in the decoders' format lists.
constexpr int32_t kImageCategory = 2;

int CurrentThreadId() {
    return static_cast<int>(::syscall(SYS_gettid));
}

// "PROGRA~1" passes with its eight characters; a shorter name such as "A~1" does not.
bool IsShortName(const std::string& name) {
    return name.size() == 8 && name.find('~') != std::string::npos;
}

}  // namespace

LoadManager::LoadManager(DecoderLookup decoderLookup) : lookup(std::move(decoderLookup)) {}

LoadManager::~LoadManager() {
    // The threads walk the queue, so they have to be joined before it is cleared.
    if (!threads.empty()) Stop();
    WakeWaiters();
    queue.clear();
}

// The queue has no lock of its own, so add tasks only while no thread is running. The task behind
// the returned pointer stays owned by the queue and dies with it.
LoadTask* LoadManager::AddTask(std::unique_ptr<LoadTask> task) {
    queue.push_back(std::move(task));
    return queue.back().get();
}

// False means a pool is already there, even one whose threads have finished; Stop has to join them
// before another start.
bool LoadManager::Start() {
    // The thread list, not only the active count, tells a running pool: threads that have not yet
    // counted themselves are running too.
    if (active.load() != 0 || !threads.empty()) return false;
    const size_t count = queue.size();
    if (count == 0) return true;
    stop = false;
    const size_t wanted = count < static_cast<size_t>(kMaxThreads) ? count : static_cast<size_t>(kMaxThreads);
    try {
        for (size_t i = 0; i < wanted; ++i) threads.emplace_back([this] { ThreadBody(); });
    } catch (...) {
        // Threads already launched are joined here, since destroying a joinable std::thread ends
        // the program.
        Stop();
        throw;
    }
    return true;
}

// The flag is looked at between tasks only, so this blocks until the decodes in progress are done.
// It must not be called from a pool thread, which would join itself.
void LoadManager::Stop() {
    stop = true;
    WakeWaiters();
    for (std::thread& thread : threads) {
        if (thread.joinable()) thread.join();
    }
    threads.clear();
    std::unique_lock<std::mutex> lock(mutex);
    condition.wait(lock, [this] { return active.load() == 0; });
}

void LoadManager::WakeWaiters() {
    for (const std::unique_ptr<LoadTask>& task : queue) task->Wake();
}

void LoadManager::ThreadBody() {
    const int32_t running = ++active;
    LOG_DEBUG("start %d thread...................................", running);
    if (running != 1) std::this_thread::sleep_for(kLaterThreadDelay);
    for (const std::unique_ptr<LoadTask>& task : queue) {
        if (stop.load()) break;
        // The state test skips finished tasks, for instance after a second Start; Claim decides
        // which thread gets one that is still open.
        if (task->GetState() != LoadTask::NotStarted || !task->Claim()) continue;
        try {
            Decode(*task);
        } catch (...) {
            // Never leave a claimed task unfinished: its waiter would wait for ever.
            const int32_t state = task->GetState();
            if (state != LoadTask::Succeed && state != LoadTask::Fail) {
                task->SetPack(nullptr);
                task->SetMessage("unexpected failure while loading");
                task->SetState(LoadTask::Fail);
            }
        }
    }
    LOG_DEBUG("end %d thread...................................", active.load());
    // The count drops under the mutex so that Stop cannot miss the notification between testing
    // the count and going to sleep.
    std::lock_guard<std::mutex> guard(mutex);
    if (--active == 0) condition.notify_all();
}

void LoadManager::Decode(LoadTask& task) {
    task.SetState(LoadTask::Running);
    LOG_DEBUG("running %d load %s", CurrentThreadId(), task.GetPath().c_str());
    // The extension of the file name only: a dot in a folder name is no extension.
    const std::string extension = FileOperations::GetExtension(FileOperations::GetFileName(task.GetPath()));
    // Shared by both rounds, so no decoder gets the file twice.
    std::vector<IDecoderPlugin*> tried;
    std::shared_ptr<PackResource> pack;
    bool refused = false;
    if (lookup) pack = OpenWith(task, lookup(extension), extension, tried, refused);
    if (!pack && !refused && lookup) {
        // Every decoder of the extension refused the file: ask the ones of what its content is (a
        // HEIC photo named ".jpg").
        const std::string byContent = ImageContent::Extension(ImageContent::SniffFile(task.GetPath()));
        // The same extension would only bring back the decoders already tried.
        if (!byContent.empty() && ToLower(byContent) != ToLower(extension)) {
            LOG_INFO("%s holds %s content; trying its decoders", task.GetPath().c_str(), byContent.c_str());
            pack = OpenWith(task, lookup(byContent), byContent, tried, refused);
        }
    }
    // OpenWith has set the message and the failure step, so only the state is left.
    if (refused) {
        task.SetState(LoadTask::Fail);
        return;
    }
    if (!pack) {
        task.SetMessage(FormatString("unsupported file type %s", extension.c_str()));
        task.SetState(LoadTask::Fail);
        return;
    }
    task.SetPack(std::move(pack));
    task.SetState(LoadTask::Succeed);
}

std::shared_ptr<PackResource> LoadManager::OpenWith(LoadTask& task,
                                                    const std::vector<IDecoderPlugin*>& decoders,
                                                    const std::string& extension,
                                                    std::vector<IDecoderPlugin*>& tried, bool& refused) {
    for (IDecoderPlugin* decoder : decoders) {
        if (decoder == nullptr || std::find(tried.begin(), tried.end(), decoder) != tried.end()) continue;
        // Noted before the attempt, so one that throws or returns nothing is not asked again
        // either.
        tried.push_back(decoder);
        try {
            const std::vector<SupportedExtensionEntry>& formats = decoder->GetSupportedExtensions();
            if (formats.empty()) continue;
            if (!PassesExtensionTest(task.GetPath(), extension, formats)) continue;
            std::shared_ptr<Resource> resource = decoder->OpenResource(task.GetPath());
            if (!resource) continue;
            if (!task.GetTitle().empty()) resource->SetTitle(task.GetTitle());
            if (!task.GetKey().empty()) resource->SetUuid(task.GetKey());
            return std::make_shared<PackResource>(std::move(resource));
        } catch (const PictureRefusal& e) {
            // The decoder knows the file and will not deliver it: no other decoder is asked, and
            // the report says why.
            LOG_WARN("%s refused: %s", task.GetPath().c_str(), e.what());
            task.SetFailureStep(e.GetKind() == PictureRefusal::TooLarge
                                    ? LoadingResourceProgress::ResolutionExceeded
                                    : LoadingResourceProgress::Damaged);
            task.SetMessage(e.what());
            refused = true;
            return nullptr;
        } catch (const std::exception& e) {
            // Any other exception counts against this decoder only, and the next one is tried.
            LOG_WARN("%s", e.what());
        } catch (...) {
            LOG_WARN("unknown exception while opening %s", task.GetPath().c_str());
        }
    }
    return nullptr;
}

bool LoadManager::PassesExtensionTest(const std::string& path, const std::string& extension,
                                      const std::vector<SupportedExtensionEntry>& formats) {
    try {
        const std::vector<std::string>* extensions = nullptr;
        // Only the first group of the first image entry counts; a decoder without one fails the
        // test.
        for (const SupportedExtensionEntry& entry : formats) {
            if (entry.type != kImageCategory) continue;
            if (!entry.groups.empty()) extensions = &entry.groups.front().extensions;
            break;
        }
        if (extensions == nullptr) return false;
        // The candidates carry their dot, so "JPG" is compared as ".jpg".
        const std::string wanted = ToLower("." + extension);
        for (const std::string& candidate : *extensions) {
            if (ToLower(candidate) == wanted) return true;
        }
        // A path shortened to its 8.3 form keeps only three letters of ".jpeg" and ".webp".
        std::string folder = FileOperations::GetDirectory(path);
        // The nearest short folder name settles it: in /x/PHOTOS~1/a.jpe the extension passes
        // without being in the list.
        while (folder != ".") {
            if (IsShortName(FileOperations::GetFileName(folder))) {
                const std::string lower = ToLower(extension);
                return lower == "jpe" || lower == "web";
            }
            std::string parent = FileOperations::GetDirectory(folder);
            // A parent that is no shorter means the top is reached; without this test the loop
            // would not end there.
            if (parent.size() >= folder.size()) break;
            folder = std::move(parent);
        }
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

// The limits are inclusive and tied to their side: with 1920 and 1080, a 1920x1080 stream fits and
// a 1080x1920 one does not. Without a video stream the answer is false.
bool LoadManager::FitsLimits(const std::shared_ptr<PackResource>& pack, int32_t maxWidth, int32_t maxHeight) {
    if (!pack || !pack->GetResource()) return false;
    std::shared_ptr<VideoStream> stream = pack->GetResource()->GetVideoStream();
    if (!stream) return false;
    return maxWidth >= stream->width && maxHeight >= stream->height;
}
