#pragma once
// Errors of the resource nodes and the local resource manager: the message, the operation
// ("LocalResourceManager::AddResource"), the source "ResourceList" and the line.

#include "src/foundation/utils/BvException.h"

class ResourceException : public BvException {
public:
    using BvException::BvException;
    ResourceException(const ResourceException&) = default;
    ~ResourceException() override;
};
