/*
 * Lets tests inspect what the program logs and feeds it models held in memory. A LogCapture
 * installs a callback for its own lifetime; its queries filter a copy of the records, each
 * building on the one before. A TestCatalogue parses its JSON once, then answers a request by
 * reading the matching .onnx file into a MemoryModelFile, which hands out pointers into its own
 * strings.
 */
#include "tests/common/ImageAI/ImageAITestSupport.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace imageaitest {

LogCapture::LogCapture() {
    CLogSetLogFunc([this](const CLogRecord& record) {
        std::lock_guard<std::mutex> lock(mutex);
        records.push_back(record);
    });
}

LogCapture::~LogCapture() {
    // The callback holds this object's address, so it has to be removed before the records and the
    // mutex are destroyed.
    CLogSetLogFunc(nullptr);
}

// Returns a copy, so callers can loop over it without the lock while logging goes on.
std::vector<CLogRecord> LogCapture::Records() const {
    std::lock_guard<std::mutex> lock(mutex);
    return records;
}

std::vector<std::string> LogCapture::Messages(int level) const {
    std::vector<std::string> messages;
    for (const CLogRecord& record : Records()) {
        // A negative level accepts every record; otherwise the level must be equal, not merely at
        // least as severe.
        if (level < 0 || record.level == level) messages.push_back(record.message);
    }
    return messages;
}

bool LogCapture::Contains(const std::string& text, int level) const {
    return Count(text, level) > 0;
}

int LogCapture::Count(const std::string& text, int level) const {
    int count = 0;
    for (const std::string& message : Messages(level)) {
        // Counts messages, so a text found twice in one message adds 1.
        if (message.find(text) != std::string::npos) ++count;
    }
    return count;
}

void LogCapture::Clear() {
    std::lock_guard<std::mutex> lock(mutex);
    records.clear();
}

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

// The result borrows the entry's bytes and is valid only while this object lives. An index out of
// range gives empty data.
ModelFileData MemoryModelFile::getFileDataAt(int index) {
    if (index < 0 || index >= getFileCount()) return {};
    const std::string& bytes = entries[static_cast<size_t>(index)].second;
    return {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
}

ModelFileData MemoryModelFile::getFileData(const std::string& fileName) {
    ModelFileData found;
    for (const auto& [name, bytes] : entries) {
        // The loop runs on after a match, so of two files with the same name the last one is
        // returned.
        if (name == fileName) found = {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
    }
    return found;
}

TestCatalogue::TestCatalogue(const std::string& json) {
    Parse(json);
}

// An unknown key gives null, but a known key whose file cannot be read throws from ReadFileBytes.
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
