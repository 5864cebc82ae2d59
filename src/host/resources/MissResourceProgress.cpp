/*
 * Keeps the path list of a missing-file check behind a mutex: the setter replaces the whole list,
 * and the getter returns a copy that later calls leave untouched.
 */
#include "src/host/resources/MissResourceProgress.h"

#include <utility>

MissResourceProgress::MissResourceProgress(ProgressCallback callback, void* userValue)
    : ProgressBase(std::move(callback), userValue) {}

MissResourceProgress::~MissResourceProgress() = default;

std::vector<std::string> MissResourceProgress::GetMissingPaths() const {
    std::lock_guard<std::mutex> guard(listMutex);
    return missingPaths;
}

void MissResourceProgress::SetMissingPaths(std::vector<std::string> paths) {
    std::lock_guard<std::mutex> guard(listMutex);
    missingPaths = std::move(paths);
}
