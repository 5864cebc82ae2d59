/*
 * Supplies the tests with models held in memory and a catalogue parsed from JSON text. A requested
 * key is looked up in the catalogue, its ONNX file is read from the test model folder, and the
 * bytes are wrapped in a model file object.
 */
#include "tests/inference/imageai/ImageAITestSupport.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace imageaitest {

MemoryModelFile::MemoryModelFile(std::string key, std::vector<std::pair<std::string, std::string>> files)
    : ModelFile(std::move(key)), entries(std::move(files)) {}

int MemoryModelFile::getFileCount() {
    return static_cast<int>(entries.size());
}

std::vector<std::string> MemoryModelFile::getFileNames() {
    std::vector<std::string> names;
    for (const auto& entry : entries) names.push_back(entry.first);
    return names;
}

// An index out of range gives an empty result. The pointer refers to bytes owned by this object,
// so it must not outlive it.
ModelFileData MemoryModelFile::getFileDataAt(int index) {
    if (index < 0 || index >= getFileCount()) return {};
    const std::string& bytes = entries[static_cast<size_t>(index)].second;
    return {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
}

// The search does not stop at a match, so the last of several equal names wins.
ModelFileData MemoryModelFile::getFileData(const std::string& fileName) {
    ModelFileData found;
    for (const auto& [name, bytes] : entries) {
        if (name == fileName) found = {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
    }
    return found;
}

TestCatalogue::TestCatalogue(const std::string& json) {
    Parse(json);
}

// An unknown key gives null, but a listed key whose file cannot be read throws from ReadFileBytes.
std::shared_ptr<ModelFile> TestCatalogue::requestModel(const std::string& key) {
    auto entry = models.find(key);
    if (entry == models.end()) return nullptr;
    const std::string file = entry->second.fileName + ".onnx";
    return std::make_shared<MemoryModelFile>(
        key, std::vector<std::pair<std::string, std::string>>{{file, ReadFileBytes(ModelPath(file))}});
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream) throw std::runtime_error("cannot read " + path);
    std::ostringstream bytes;
    bytes << stream.rdbuf();
    return bytes.str();
}

std::string ModelPath(const std::string& name) {
    std::string path = PM_TEST_MODEL_DIR "/";
    path += name;
    return path;
}

}  // namespace imageaitest
