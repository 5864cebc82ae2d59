/*
 * Passes the callback to the base record and swaps the sub-record pointer under a mutex, which
 * covers the pointer alone and not the record it points to.
 */
#include "src/model/pluginitems/ApplicationInitProgress.h"

#include <utility>

ApplicationInitProgress::ApplicationInitProgress(ProgressCallback callback, void* userValue)
    : ProgressBase(std::move(callback), userValue) {}

ApplicationInitProgress::~ApplicationInitProgress() = default;

const ProgressBase* ApplicationInitProgress::GetSubProgress() const {
    std::lock_guard<std::mutex> guard(subLock);
    return subProgress;
}

void ApplicationInitProgress::SetSubProgress(const ProgressBase* sub) {
    std::lock_guard<std::mutex> guard(subLock);
    subProgress = sub;
}
