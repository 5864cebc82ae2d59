#pragma once
// The abstract folder node of the resource tree: a cell whose children are entries and folders.

#include <string>

#include "src/host/resources/Cell.h"

class ResourceFolder : public Cell {
public:
    explicit ResourceFolder(const std::string& uuid);
    ResourceFolder(const ResourceFolder& source);
    ~ResourceFolder() override;

    std::string GetType() const override { return "ResourceFolder"; }
};
