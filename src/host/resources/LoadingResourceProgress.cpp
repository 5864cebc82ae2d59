/*
 * Guards the last reported path and its step with one mutex each, so one thread can write while
 * another reads. They are set separately: a reader may see a new path with the previous step.
 */
#include "src/host/resources/LoadingResourceProgress.h"

#include <utility>

LoadingResourceProgress::LoadingResourceProgress(ProgressCallback callback, void* userValue)
    : ProgressBase(std::move(callback), userValue) {}

LoadingResourceProgress::~LoadingResourceProgress() = default;

std::string LoadingResourceProgress::GetFilePath() const {
    std::lock_guard<std::mutex> guard(filePathMutex);
    // Copied while the guard is held.
    return filePath;
}

void LoadingResourceProgress::SetFilePath(const std::string& path) {
    std::lock_guard<std::mutex> guard(filePathMutex);
    filePath = path;
}

int32_t LoadingResourceProgress::GetStep() const {
    std::lock_guard<std::mutex> guard(stepMutex);
    return step;
}

void LoadingResourceProgress::SetStep(int32_t value) {
    std::lock_guard<std::mutex> guard(stepMutex);
    step = value;
}
