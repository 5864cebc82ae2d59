/*
 * Appends each request to one list under a mutex and returns the preset answer, so calls from
 * several threads end up in a single order.
 */
#include "src/platform/desktop/RecordingDesktopServices.h"

bool RecordingDesktopServices::openUrl(const QUrl& url) {
    std::lock_guard<std::mutex> lock(mutex);
    // Recorded percent-encoded: a space in the path appears as %20.
    recorded.push_back({"openUrl", {url.toString(QUrl::FullyEncoded)}});
    return answer;
}

bool RecordingDesktopServices::showItems(const QStringList& files) {
    std::lock_guard<std::mutex> lock(mutex);
    recorded.push_back({"showItems", files});
    return answer;
}

bool RecordingDesktopServices::requestPowerOff() {
    std::lock_guard<std::mutex> lock(mutex);
    recorded.push_back({"requestPowerOff", {}});
    return answer;
}

// Hands out a copy, which later calls don't change.
std::vector<RecordingDesktopServices::Call> RecordingDesktopServices::calls() const {
    std::lock_guard<std::mutex> lock(mutex);
    return recorded;
}

void RecordingDesktopServices::clear() {
    std::lock_guard<std::mutex> lock(mutex);
    recorded.clear();
}
