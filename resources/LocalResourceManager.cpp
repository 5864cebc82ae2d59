/*
 * Stores the progress callback by move beside a user pointer that its destructor never frees.
 */
#include "resources/LocalResourceManager.h"

#include <utility>

LocalResourceManager::LocalResourceManager(ProgressCallback callback, void* userValue)
    : progressCallback(std::move(callback)), progressUserValue(userValue) {}

LocalResourceManager::~LocalResourceManager() = default;
