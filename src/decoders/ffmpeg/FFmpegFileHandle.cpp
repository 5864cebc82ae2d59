/*
 * Owns one libavformat context, kept in the base as an untyped native handle. Open, Close and
 * GetNativeStream hold the handle's mutex, so the context is not closed during a stream lookup;
 * the returned AVStream belongs to the context and must not be used after Close.
 */
#include "src/decoders/ffmpeg/FFmpegFileHandle.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include "src/decoders/ffmpeg/FormatContextOpener.h"

FFmpegFileHandle::FFmpegFileHandle() = default;

FFmpegFileHandle::~FFmpegFileHandle() {
    Close();
}

bool FFmpegFileHandle::Open() {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (!GetNativeHandle()) SetNativeHandle(OpenFormatContext(GetPath()));
    return GetNativeHandle() != nullptr;
}

void FFmpegFileHandle::Close() {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    AVFormatContext* context = GetContext();
    CloseFormatContext(&context);
    // CloseFormatContext only gets a local pointer, so the stored one is cleared here; Open would
    // otherwise keep the closed context.
    SetNativeHandle(nullptr);
}

void* FFmpegFileHandle::GetNativeStream() {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    AVFormatContext* context = GetContext();
    const int32_t index = GetStreamIndex();
    if (!context || index < 0 || static_cast<unsigned>(index) >= context->nb_streams) return nullptr;
    return context->streams[index];
}

std::shared_ptr<FileHandle> FFmpegFileHandle::Clone() {
    auto clone = std::make_shared<FFmpegFileHandle>();
    clone->CopyFrom(shared_from_this());
    return clone;
}
