/*
 * Derives both item folders once, at construction, so the getters only hand out stored strings.
 */
#include "Decoder/AttributePresetLoader.h"

#include <utility>

// The folders are declared before the key member, so they are built from the parameter before it
// is moved away.
AttributePresetLoader::AttributePresetLoader(std::string text, const std::string& rootFolderA,
                                             const std::string& rootFolderB, std::string key)
    : text(std::move(text)),
      folderA(ItemFolder(rootFolderA, key)),
      folderB(ItemFolder(rootFolderB, key)),
      key(std::move(key)) {}

AttributePresetLoader::~AttributePresetLoader() = default;

std::string AttributePresetLoader::ItemFolder(const std::string& root, const std::string& key) {
    // Without this an empty root would yield "/" plus the key, a path at the file system root.
    if (root.empty()) return {};
    return root + "/" + key;
}
