/*
 * Keeps the latest progress value and its picture under a mutex of their own, apart from the queue
 * of finished pictures.
 */
#include "src/pipeline/player/OutputQueue.h"

#include <utility>

void OutputQueue::OnProgress(double value, const std::shared_ptr<ExportResource>& resource) {
    ProgressCallback copy;
    {
        std::lock_guard<std::mutex> lock(progressMutex);
        progress = value;
        current = resource;
        // The copy keeps the function alive for the call below even if SetProgressCallback
        // replaces it in between.
        copy = callback;
    }
    if (copy) copy(value, resource);
}

void OutputQueue::SetProgressCallback(ProgressCallback function) {
    std::lock_guard<std::mutex> lock(progressMutex);
    callback = std::move(function);
}

double OutputQueue::GetProgress() const {
    std::lock_guard<std::mutex> lock(progressMutex);
    return progress;
}

std::shared_ptr<ExportResource> OutputQueue::GetCurrent() const {
    std::lock_guard<std::mutex> lock(progressMutex);
    return current;
}
