#pragma once
// An unpacked model package held in memory: its entries by index or by name. Shared between the
// model manager, its cache and the inference host; the bytes live as long as the object.

#include <cstdint>
#include <string>
#include <vector>

// The bytes and size of one entry; {nullptr, 0} when there is no such entry.
struct ModelFileData {
    const uint8_t* data = nullptr;
    uint64_t size = 0;
};

class ModelFile {
public:
    explicit ModelFile(std::string name) : name(std::move(name)) {}
    ModelFile(const ModelFile&) = delete;
    ModelFile& operator=(const ModelFile&) = delete;
    virtual ~ModelFile();

    // Number of unpacked entries; 0 when nothing is unpacked.
    virtual int getFileCount() = 0;
    virtual std::vector<std::string> getFileNames() = 0;
    // {nullptr, 0} when nothing is unpacked or the index is not below the count.
    virtual ModelFileData getFileDataAt(int index) = 0;
    // The last entry whose name equals `fileName` byte for byte; {nullptr, 0} when none.
    virtual ModelFileData getFileData(const std::string& fileName) = 0;

    // The model key the file was requested for.
    const std::string& getName() const { return name; }

protected:
    std::string name;
};
