/*
 * Serves the entries of an unpacked model by index or name, as pointers into buffers that `data`
 * owns, so callers must keep the model alive while reading. Until data is installed, lookups give
 * empty results.
 */
#include "src/inference/modelmanager/RealModelFile.h"

#include "src/platform/lzma/LzmaData.h"
#include "src/platform/lzma/LzmaThread.h"

RealModelFile::RealModelFile(const std::string& key, QObject* parent) : QObject(parent), ModelFile(key) {}

RealModelFile::~RealModelFile() {
    data.reset();
}

int RealModelFile::getFileCount() {
    return data ? static_cast<int>(data->files.size()) : 0;
}

std::vector<std::string> RealModelFile::getFileNames() {
    std::vector<std::string> names;
    if (!data) return names;
    // A null entry still takes a slot, so a name's position here is the index getFileDataAt
    // expects.
    for (const auto& file : data->files) names.push_back(file ? file->name : std::string());
    return names;
}

ModelFileData RealModelFile::getFileDataAt(int index) {
    if (!data || index < 0 || index >= static_cast<int>(data->files.size()) || !data->files[index]) return {};
    const auto& file = data->files[index];
    return {file->data.empty() ? nullptr : file->data.data(), file->size};
}

ModelFileData RealModelFile::getFileData(const std::string& fileName) {
    if (!data) return {};
    // Searched from the back: if entries 0 and 2 share a name, entry 2 is returned.
    for (auto it = data->files.rbegin(); it != data->files.rend(); ++it) {
        if (*it && (*it)->name == fileName) return {(*it)->data.empty() ? nullptr : (*it)->data.data(), (*it)->size};
    }
    return {};
}

void RealModelFile::cancelLoad() {
    // Set before taking the lock: if no job is installed yet, setUnpacker sees the flag and
    // cancels the job itself.
    cancelled = true;
    std::lock_guard<std::mutex> lock(unpackerMutex);
    if (unpacker) unpacker->Cancel();
}

uint64_t RealModelFile::byteSize() {
    uint64_t total = 0;
    if (data)
        for (const auto& file : data->files)
            if (file) total += file->size;
    return total;
}

void RealModelFile::setUnpacker(LzmaThread* job) {
    std::lock_guard<std::mutex> lock(unpackerMutex);
    unpacker = job;
    // A cancel that came before the job was installed still stops it.
    if (job && cancelled) job->Cancel();
}
