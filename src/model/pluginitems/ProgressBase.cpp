/*
 * Guards the status, counts and message with one mutex, taken separately by each setter and
 * getter, and hands the record to the callback on request. A new status or new counts empty the
 * message, so a text never outlives the step it described.
 */
#include "src/model/pluginitems/ProgressBase.h"

#include <utility>

ProgressBase::ProgressBase(ProgressCallback callback, void* userValue)
    : callback(std::move(callback)), userValue(userValue) {}

ProgressBase::~ProgressBase() = default;

void ProgressBase::SetStatus(int32_t value) {
    std::lock_guard<std::mutex> guard(lock);
    status = value;
    message.clear();
}

void ProgressBase::SetProgress(int32_t currentValue, int32_t totalValue) {
    std::lock_guard<std::mutex> guard(lock);
    current = currentValue;
    total = totalValue;
    message.clear();
}

void ProgressBase::SetMessage(const std::string& text) {
    std::lock_guard<std::mutex> guard(lock);
    message = text;
}

int32_t ProgressBase::GetStatus() const {
    std::lock_guard<std::mutex> guard(lock);
    return status;
}

void ProgressBase::GetProgress(int32_t* currentOut, int32_t* totalOut) const {
    std::lock_guard<std::mutex> guard(lock);
    if (currentOut) *currentOut = current;
    if (totalOut) *totalOut = total;
}

std::string ProgressBase::GetMessage() const {
    std::lock_guard<std::mutex> guard(lock);
    return message;
}

bool ProgressBase::HasMessage() const {
    std::lock_guard<std::mutex> guard(lock);
    return !message.empty();
}

// The mutex is not recursive: were it held here, a callback calling GetStatus or another getter
// would deadlock. The callback can be read without it because it is const.
bool ProgressBase::Notify() const {
    if (!callback) return true;
    return callback(this, userValue);
}
