/*
 * Holds one file's way through decoding and lets other threads wait for the result. Claim and
 * SetState change the state under the mutex that WaitFinished checks it under, so no change slips
 * in between a waiter's check and its sleep. Pack and message have no lock of their own: they are
 * written before the final state and read after it.
 */
#include "src/host/resources/LoadTask.h"

#include <utility>

#include "src/host/resources/PackResource.h"
#include "src/foundation/utils/Logging.h"

namespace {

std::string NormalizePath(const std::string& path) {
    std::string result;
    result.reserve(path.size());
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] != '\\') {
            result.push_back(path[i]);
            continue;
        }
        size_t end = i;
        while (end + 1 < path.size() && path[end + 1] == '\\') ++end;
        // A run at the end of the path adds nothing: "a\\b\" becomes "a/b".
        if (end + 1 < path.size()) result.push_back('/');
        i = end;
    }
    return result;
}

}  // namespace

LoadTask::LoadTask(const std::string& filePath, std::string folder, std::string fileKey,
                   std::string fileTitle)
    : path(NormalizePath(filePath)),
      folderPath(std::move(folder)),
      key(std::move(fileKey)),
      title(std::move(fileTitle)) {
    LOG_DEBUG("add task - %s", path.c_str());
}

LoadTask::~LoadTask() {
    LOG_DEBUG("remove task - %s", path.c_str());
}

const char* LoadTask::StateName(int32_t value) {
    switch (value) {
        case NotStarted:
            return "NotStarted";
        case Locked:
            return "Locked";
        case Running:
            return "Running";
        case Succeed:
            return "Succeed";
        case Fail:
            return "Fail";
        case Loaded:
            return "Loaded";
        default:
            return "Unknown";
    }
}

void LoadTask::SetState(int32_t value) {
    std::lock_guard<std::mutex> guard(mutex);
    state = value;
    LOG_DEBUG("%s - %s", StateName(value), path.c_str());
    if (value == Succeed || value == Fail) condition.notify_all();
}

bool LoadTask::Claim() {
    int32_t expected = NotStarted;
    std::lock_guard<std::mutex> guard(mutex);
    // On failure the exchange overwrites `expected`, which is therefore a local of each call.
    if (!state.compare_exchange_strong(expected, Locked)) return false;
    LOG_DEBUG("%s - %s", StateName(Locked), path.c_str());
    return true;
}

bool LoadTask::IsFinished() const {
    const int32_t value = state.load();
    return value != NotStarted && value != Locked && value != Running;
}

bool LoadTask::WaitFinished(const std::function<bool()>& stop) {
    std::unique_lock<std::mutex> lock(mutex);
    condition.wait(lock, [&] { return IsFinished() || (stop && stop()); });
    // Asked again after the wait, so a task that finished just as the stop came still counts as
    // finished. An empty `stop` waits for the task alone.
    return IsFinished();
}

// Taking the mutex once makes sure that a waiter which has just seen its stop condition false is
// asleep before the notify; otherwise the wake could be lost.
void LoadTask::Wake() {
    { std::lock_guard<std::mutex> guard(mutex); }
    condition.notify_all();
}
