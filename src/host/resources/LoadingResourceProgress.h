#pragma once
// The progress record of a load into the resource list: besides the status and counts, the path
// of the entry or task last reported and a step code saying what happened to it.

#include <cstdint>
#include <mutex>
#include <string>

#include "src/model/pluginitems/ProgressBase.h"

class LoadingResourceProgress : public ProgressBase {
public:
    enum Step : int32_t {
        None = 0,
        // Status START: the load list is ready; PROGRESSING: an image was added to its folder.
        Added = 1,
        FolderCreated = 3,
        // No decoder made a resource (message set), or the resource is not an image (no message).
        Unsupported = 4,
        // Above the texture side limit or the decoders' pixel budget; the message gives the size.
        ResolutionExceeded = 5,
        Existing = 6,
        EmptyFolder = 7,
        PathTooLong = 8,
        FileMissing = 9,
        // A decoder recognised the file but its data is cut short or broken; the message says what
        // the decoder found.
        Damaged = 10,
        // An image was added with a reservation the message states (an animation of which only the
        // first frame is used).
        AddedWithNote = 11,
    };

    LoadingResourceProgress(ProgressCallback callback, void* userValue);
    ~LoadingResourceProgress() override;

    std::string GetFilePath() const;
    void SetFilePath(const std::string& path);
    int32_t GetStep() const;
    void SetStep(int32_t step);

private:
    mutable std::mutex filePathMutex;
    std::string filePath;
    mutable std::mutex stepMutex;
    int32_t step = None;
};
