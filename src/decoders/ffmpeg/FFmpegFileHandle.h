#pragma once
// A file handle whose native object is an open FFmpeg format context.

#include <memory>

#include "src/model/effectmodel/FileHandle.h"

struct AVFormatContext;

class FFmpegFileHandle : public FileHandle {
public:
    FFmpegFileHandle();
    ~FFmpegFileHandle() override;
    // Opens the context when there is none; true when one is present afterwards.
    bool Open() override;
    void Close() override;
    // The context's AVStream at the primary stream's index; null when closed or without one.
    void* GetNativeStream() override;
    std::shared_ptr<FileHandle> Clone() override;
    AVFormatContext* GetContext() const { return static_cast<AVFormatContext*>(GetNativeHandle()); }
};
