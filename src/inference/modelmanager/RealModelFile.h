#pragma once
// A model unpacked into memory from its package (or read whole from a plain model file). Used for
// one unpack only: a cancel is never cleared. The entries are installed once, by the loading
// thread, before the file is shared; cancelLoad may come from any thread.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include <QObject>

#include "src/inference/modelmanager/ModelFile.h"

class LzmaData;
class LzmaThread;

class RealModelFile : public QObject, public ModelFile {
public:
    explicit RealModelFile(const std::string& key, QObject* parent = nullptr);
    ~RealModelFile() override;

    int getFileCount() override;
    std::vector<std::string> getFileNames() override;
    ModelFileData getFileDataAt(int index) override;
    ModelFileData getFileData(const std::string& fileName) override;

    // Stops the unpack in progress; the unpack then fails.
    void cancelLoad();
    bool isCancelled() const { return cancelled.load(); }
    // Total bytes of the entries.
    uint64_t byteSize();

private:
    friend class ModelManager;
    // Installs or clears the running unpacker under the lock the cancel reads it with.
    void setUnpacker(LzmaThread* job);

    std::shared_ptr<LzmaData> data;
    std::mutex unpackerMutex;
    LzmaThread* unpacker = nullptr;
    std::atomic<bool> cancelled{false};
};
