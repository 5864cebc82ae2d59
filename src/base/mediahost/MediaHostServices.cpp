/*
 * Keeps two process-wide values in atomics, where null and 0 mean unset. Each setter swaps its
 * value in only from that unset state, so of several racing first calls exactly one wins. Unusable
 * arguments return early and leave the slot open for a later call.
 */
#include "src/base/mediahost/MediaHostServices.h"

#include <atomic>
#include <exception>

#include "src/foundation/utils/Logging.h"
#include "src/foundation/utils/PluginHostInterface.h"

namespace {

constexpr int32_t kDefaultMaxTextureSize = 8192;

// Only the address is kept, so the table must stay alive while services can be invoked.
std::atomic<const PluginHostInterface*> gMediaHost{nullptr};
std::atomic<int32_t> gMaxTextureSize{0};

}  // namespace

void SetMediaHostInterface(const PluginHostInterface* host) {
    if (host == nullptr) return;
    const PluginHostInterface* expected = nullptr;
    gMediaHost.compare_exchange_strong(expected, host);
}

int32_t InvokeMediaHostService(const char* name, void* param) {
    const PluginHostInterface* host = gMediaHost.load();
    if (host == nullptr || host->InvokeService == nullptr) return -1;
    try {
        return host->InvokeService(name, param, host->host);
    } catch (const std::exception& e) {
        LOG_WARN("media host service %s threw: %s", name ? name : "(null)", e.what());
    } catch (...) {
        LOG_WARN("media host service %s threw", name ? name : "(null)");
    }
    return -1;
}

void SetMaxTextureSize(int32_t size) {
    if (size <= 0) return;
    int32_t expected = 0;
    gMaxTextureSize.compare_exchange_strong(expected, size);
}

int32_t GetMaxTextureSize() {
    const int32_t size = gMaxTextureSize.load();
    return size > 0 ? size : kDefaultMaxTextureSize;
}

void ClearMediaHostServices() {
    gMediaHost.store(nullptr);
    gMaxTextureSize.store(0);
}
