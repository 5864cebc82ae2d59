/*
 * Chooses the adapter source by a fixed order: a non-empty environment variable wins, then Vulkan
 * if an instance can be made, then the empty source.
 */
#include <cstdlib>

#include "src/platform/adapters/IAdapterSource.h"
#include "src/platform/adapters/JsonAdapterSource.h"
#include "src/platform/adapters/NoAdapterSource.h"
#include "src/platform/adapters/VulkanAdapterSource.h"
#include "src/foundation/utils/Logging.h"

std::shared_ptr<IAdapterSource> IAdapterSource::Create(const std::string& cacheFile) {
    const char* json = std::getenv("PIXELMEND_ADAPTERS_JSON");
    // A variable set to an empty string counts as unset and falls through to Vulkan.
    if (json && *json) return std::make_shared<JsonAdapterSource>(json);
    // One listing answers both whether Vulkan is there and, later, which adapters it has.
    auto vulkan = std::make_shared<VulkanAdapterSource>("/sys/class/drm", cacheFile);
    if (vulkan->hasLoader()) return vulkan;
    LOG_INFO("No Vulkan loader or driver answers: no graphics adapters are listed");
    return std::make_shared<NoAdapterSource>();
}
