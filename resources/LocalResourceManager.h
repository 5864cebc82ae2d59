#pragma once
// The owner of the image list's files. So far only its construction: it keeps the progress
// callback and user value for its own loading reports.

#include "plugins/ProgressBase.h"

class LocalResourceManager {
public:
    LocalResourceManager(ProgressCallback callback, void* userValue);
    LocalResourceManager(const LocalResourceManager&) = delete;
    LocalResourceManager& operator=(const LocalResourceManager&) = delete;
    virtual ~LocalResourceManager();

private:
    ProgressCallback progressCallback;
    void* progressUserValue = nullptr;
};
