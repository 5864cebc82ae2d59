/*
 * Lock and Unlock work on the same recursive mutex that GetLastError takes for itself, so a thread
 * already between the two can still fetch its copy of the text.
 */
#include "src/ai/effects/VideoAIEffect.h"

#include <utility>

VideoAIEffect::VideoAIEffect(std::shared_ptr<Resource> resource, Effect* parent)
    : VideoBlockEffect(std::move(resource), parent) {}

VideoAIEffect::~VideoAIEffect() = default;

void VideoAIEffect::Lock() {
    // std::recursive_mutex::lock reports a failure of the lock itself as std::system_error.
    mEffectMutex.lock();
}

void VideoAIEffect::Unlock() {
    mEffectMutex.unlock();
}

std::string VideoAIEffect::GetLastError() {
    std::lock_guard<std::recursive_mutex> lock(mEffectMutex);
    return mLastError;
}
