/*
 * Passes construction and copying on to Cell, adding no state.
 */
#include "src/host/resources/ResourceFolder.h"

ResourceFolder::ResourceFolder(const std::string& uuid) : Cell(uuid) {}

ResourceFolder::ResourceFolder(const ResourceFolder& source) : Cell(source) {}

ResourceFolder::~ResourceFolder() = default;
