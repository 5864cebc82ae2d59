/*
 * Holds one process-wide pair of service function and host pointer and passes named queries on to
 * it. Setting, clearing and reading the pair share one mutex, so a query never combines the
 * function of one host with the pointer of another.
 */
#include "src/foundation/utils/HostServices.h"

#include <mutex>

namespace {

struct Channel {
    std::mutex mutex;
    PluginHostInterface::ServiceFunction invoke = nullptr;
    void* host = nullptr;
};

Channel& TheChannel() {
    static Channel channel;
    return channel;
}

}  // namespace

void SetHostCallbacks(const PluginHostInterface* host) {
    Channel& channel = TheChannel();
    std::lock_guard<std::mutex> lock(channel.mutex);
    channel.invoke = host ? host->InvokeService : nullptr;
    channel.host = host ? host->host : nullptr;
}

void ForgetHostCallbacks(const void* host) {
    if (host == nullptr) return;
    Channel& channel = TheChannel();
    std::lock_guard<std::mutex> lock(channel.mutex);
    // A host that was already replaced must not clear its successor's entry.
    if (channel.host != host) return;
    channel.invoke = nullptr;
    channel.host = nullptr;
}

int QueryHost(const char* service, void* param) {
    Channel& channel = TheChannel();
    PluginHostInterface::ServiceFunction invoke;
    void* host;
    {
        // Only the copy is made under the lock; the service runs outside it and may itself use the
        // channel.
        std::lock_guard<std::mutex> lock(channel.mutex);
        invoke = channel.invoke;
        host = channel.host;
    }
    if (invoke == nullptr) return -1;
    try {
        return invoke(service, param, host);
    } catch (...) {
        // A service must not carry an exception across the plug-in boundary.
        return -1;
    }
}
