/*
 * Decodes video through CUDA in one of two ways. OpenCodec tries the memory-map path, then
 * FFmpeg's CUDA decoder, then the base class's codec. On the memory-map side HandleVideoSequence
 * leads to ReconfigureDecoder and from there to CreateDecoder, which share createInfo, cuvid,
 * currentDecoder and decoderCache; HandlePictureDecode feeds the decoder they leave in cuvid.
 * Failures on either side meet in decodeFailed, which receiveDecodedFrame reports until the codec
 * is opened again.
 */
#include "Decoder/FFmpegDecoder/Video/VideoDecoderCUDA.h"

extern "C" {
#include <libavutil/hwcontext.h>
#include <libavutil/pixfmt.h>
}

#include "Decoder/FFmpegDecoder/FFmpegDecoderSettings.h"
#include "Decoder/FFmpegDecoder/FFmpegVideoStream.h"
#include "Decoder/FileHandle.h"
#include "Decoder/VideoStream.h"
#include "utils/Logging.h"

#include <algorithm>

extern "C" {
#include <libavcodec/codec_id.h>
}

// Ends with the context and its lock either both set or both null; the other methods rely on this
// pair. Failures are only logged, and IsUsable tells the caller about them.
VideoDecoderCUDA::VideoDecoderCUDA(GLDevice* device) : CudaApi(device), VideoDecoder(device) {
    if (!CudaApi::IsCudaUsable()) return;
    if (cuCtxCreate(&cuctx, 4u, static_cast<CUdevice>(CudaApi::GraphicsDeviceId())) != CUDA_SUCCESS) {
        LOG_WARN("CUDA call failed: %s", "cuCtxCreate(&cuctx, 4, s_grahphics_device_id)");
        cuctx = nullptr;
    }
    if (!cuctx) return;
    // Creating a context makes it current on this thread. Popping it leaves it unbound, so that
    // whichever thread decodes can take it through the lock.
    if (cuCtxPopCurrent(&cuctx) != CUDA_SUCCESS) LOG_WARN("CUDA call failed: %s", "cuCtxPopCurrent(&cuctx)");
    if (cuvidCtxLockCreate(&vidlock, cuctx) != CUDA_SUCCESS) {
        LOG_WARN("CUDA call failed: %s", "cuvidCtxLockCreate(&vidlock, cuctx)");
        vidlock = nullptr;
    }
    // A context without its lock is of no use here, so it is given up to keep the pair consistent.
    if (!vidlock) {
        if (cuCtxDestroy(cuctx) != CUDA_SUCCESS) LOG_WARN("CUDA call failed: %s", "cuCtxDestroy(cuctx)");
        cuctx = nullptr;
    }
}

VideoDecoderCUDA::~VideoDecoderCUDA() {
    // The decoder thread and the codec go first (they may still use the context).
    Shutdown();
    // Order matters: each decoder was created with vidlock, and the lock was created on cuctx, so
    // they go in the reverse order of their creation.
    DestroyDecoders();
    if (vidlock) cuvidCtxLockDestroy(vidlock);
    if (cuctx) cuCtxDestroy(cuctx);
}

bool VideoDecoderCUDA::IsUsable() const {
    // Without CUDA on the machine this is still true, since OpenCodec can fall back. It is false
    // only when CUDA is usable but this object failed to get its context or lock.
    return (cuctx && vidlock) || !CudaApi::IsCudaUsable();
}

bool VideoDecoderCUDA::UsesMemoryMap() {
    return VideoDecoder::UsesMemoryMap() && CudaApi::IsCudaUsable() && cuctx && vidlock;
}

int VideoDecoderCUDA::GetHwPixelFormat() {
    return AV_PIX_FMT_CUDA;
}

bool VideoDecoderCUDA::OpenMemoryMap() {
    // The CUVID parser path is not part of this build.
    return false;
}

bool VideoDecoderCUDA::OpenCodec() {
    // The only place that lifts a recorded failure, so a reopened decoder starts afresh.
    decodeFailed = false;
    std::shared_ptr<VideoStream> stream = fileHandle ? fileHandle->GetVideoStream() : nullptr;
    if (stream) {
        const double rate = static_cast<double>(RationalToValueKey(stream->framerate));
        // The length of one frame in stream time units: at 25 frames per second, 1000 / 25 = 40
        // goes into TimeToPts. A rate of zero gives 0 instead of a division by zero.
        Rational base;
        frameDuration = rate > 0.0 ? stream->TimeToPts(TimeKey(1000.0 / rate), base) : 0;
    }
    // Set before any attempt, because SendPacket turns failures into hardware failures only while
    // this flag holds.
    hardware = true;
    if (UsesMemoryMap()) {
        if (OpenMemoryMap()) return true;
        LOG_WARN("Cuda memmap mode open failed.");
        if (settings) settings->graphicsMMP = false;
    }
    codecContext = OpenDecoder(AV_HWDEVICE_TYPE_CUDA);
    if (codecContext) return true;
    return VideoDecoder::OpenCodec();
}

int VideoDecoderCUDA::SendPacket(AVPacket* packet) {
    // In memory-map mode packets go to the bitstream filter and skip the codec context and the
    // failure mapping below.
    if (UsesMemoryMap()) return sendToBSF(packet);
    const int status = AVDecoder::SendPacket(packet);
    // Only a hardware decoder's failures ask for a software restart.
    if (hardware && (status == kFailure || status == kHardwareFailure)) {
        // Remembered as well as returned, so receiveDecodedFrame also stops with kHardwareFailure
        // on later calls.
        decodeFailed = true;
        return kHardwareFailure;
    }
    return status;
}

int VideoDecoderCUDA::receiveDecodedFrame(std::shared_ptr<MediaFrame>& frame) {
    if (decodeFailed) return kHardwareFailure;
    return VideoDecoder::receiveDecodedFrame(frame);
}

// Leaves decodeFailed as it is: a flush, for example before a seek, does not revive a failed
// decoder.
void VideoDecoderCUDA::FlushCodec() {
    VideoDecoder::FlushCodec();
}

// FFmpeg and CUVID number their codecs differently, so a cast would select the wrong one. The
// default value is a marker for "no match", not a codec to create a decoder with.
cudaVideoCodec VideoDecoderCUDA::CuvidCodec(int codecId) {
    switch (codecId) {
    case AV_CODEC_ID_MPEG1VIDEO: return cudaVideoCodec_MPEG1;
    case AV_CODEC_ID_MPEG2VIDEO: return cudaVideoCodec_MPEG2;
    case AV_CODEC_ID_MPEG4: return cudaVideoCodec_MPEG4;
    case AV_CODEC_ID_VC1: return cudaVideoCodec_VC1;
    case AV_CODEC_ID_H264: return cudaVideoCodec_H264;
    case AV_CODEC_ID_HEVC: return cudaVideoCodec_HEVC;
    case AV_CODEC_ID_VP8: return cudaVideoCodec_VP8;
    case AV_CODEC_ID_VP9: return cudaVideoCodec_VP9;
    case AV_CODEC_ID_AV1: return cudaVideoCodec_AV1;
    case AV_CODEC_ID_MJPEG: return cudaVideoCodec_JPEG;
    default: return cudaVideoCodec_NumCodecs;
    }
}

// Depth is counted above 8 bits. For 4:2:0, 8-bit gives id 7 and 10-bit gives id 8, both with two
// planes; 12-bit (depthMinus8 = 4) gives 17 and other depths 21, with three planes. 4:2:2 is
// logged and gets the same result as 8-bit 4:2:0.
int VideoDecoderCUDA::CuvidTextureFormat(cudaVideoChromaFormat chroma, int depthMinus8, int& planes) {
    planes = 2;
    if (chroma == cudaVideoChromaFormat_420) {
        if (depthMinus8 <= 0) return 7;
        if (depthMinus8 == 2) return 8;
        planes = 3;
        return depthMinus8 == 4 ? 17 : 21;
    }
    if (chroma == cudaVideoChromaFormat_444) {
        planes = 3;
        return depthMinus8 > 0 ? 23 : 11;
    }
    if (chroma == cudaVideoChromaFormat_422) LOG_ERROR("Error chromaFmt for cuvid");
    return 7;
}

int VideoDecoderCUDA::HandleVideoSequence(const CUVIDEOFORMAT& format) {
    if (!forceReconfigure && format.codec == createInfo.CodecType && format.chroma_format == createInfo.ChromaFormat &&
        static_cast<unsigned long>(format.bit_depth_chroma_minus8) == createInfo.bitDepthMinus8 &&
        format.coded_width == createInfo.ulWidth && format.coded_height == createInfo.ulHeight) {
        // To the CUVID parser 1 means success with its surface count unchanged; a larger value
        // replaces that count.
        return 1;
    }
    // The flag forces one pass only; left set, it would rebuild the setup at every sequence
    // header.
    forceReconfigure = false;
    // One surface more than the stream's minimum: a minimum of 8 gives 9. JPEG pictures do not
    // refer to each other, so one is enough.
    const unsigned surfaces = format.codec == cudaVideoCodec_JPEG ? 1u : format.min_num_decode_surfaces + 1u;
    ReconfigureDecoder(format.codec, format.coded_width, format.coded_height, format.chroma_format,
                       format.bit_depth_chroma_minus8, surfaces, static_cast<unsigned>(format.display_area.right),
                       static_cast<unsigned>(format.display_area.bottom));
    return static_cast<int>(surfaces);
}

int VideoDecoderCUDA::HandlePictureDecode(CUVIDPICPARAMS& picture) {
    // Stored under the surface index, which later pictures use again, so each decode overwrites
    // the earlier entry.
    keyFrames[picture.CurrPicIdx] = picture.intra_pic_flag != 0;
    if (cuvidDecodePicture(cuvid, &picture) != CUDA_SUCCESS) {
        LOG_WARN("CUDA call failed: %s", "cuvidDecodePicture ");
        // The callback still returns 1, so parsing goes on; the failure reaches the caller through
        // receiveDecodedFrame.
        decodeFailed = true;
    }
    return 1;
}

// Tries the cheap way first: a decoder can change size in place up to the maximum it was created
// with. One made for 1920 x 1088 can take 1280 x 720 but not 2560 x 1440. Another codec, chroma
// format or bit depth, or a failed reconfiguration, leads to destroying it and calling
// CreateDecoder.
bool VideoDecoderCUDA::ReconfigureDecoder(cudaVideoCodec codec, unsigned width, unsigned height,
                                          cudaVideoChromaFormat chroma, int depthMinus8, unsigned surfaces,
                                          unsigned displayWidth, unsigned displayHeight) {
    if (cuvid && currentDecoder && !currentDecoder->interlaced) {
        // Refers to the cached record, which keeps the creation-time maximum; the updates below
        // change only the createInfo member.
        const CUVIDDECODECREATEINFO& made = currentDecoder->createInfo;
        if (made.CodecType == codec && made.ChromaFormat == chroma &&
            made.bitDepthMinus8 == static_cast<unsigned long>(depthMinus8) && made.ulMaxWidth >= width &&
            made.ulMaxHeight >= height) {
            // Rounds the target height down to an even number: 1081 becomes 1080.
            const unsigned h = displayHeight & ~1u;
            CUVIDRECONFIGUREDECODERINFO record{};
            record.ulWidth = width;
            record.ulHeight = height;
            record.ulTargetWidth = displayWidth;
            record.ulTargetHeight = h;
            record.ulNumDecodeSurfaces = surfaces;
            record.display_area = {0, 0, static_cast<short>(displayWidth), static_cast<short>(h)};
            record.target_rect = {0, 0, static_cast<short>(displayWidth), static_cast<short>(h)};
            createInfo.ulWidth = width;
            createInfo.ulHeight = height;
            createInfo.ulNumDecodeSurfaces = surfaces;
            createInfo.ulTargetWidth = displayWidth;
            createInfo.ulTargetHeight = h;
            createInfo.display_area = {0, 0, static_cast<short>(displayWidth), static_cast<short>(h)};
            createInfo.target_rect = {0, 0, static_cast<short>(displayWidth), static_cast<short>(h)};
            // The entries belong to surface indexes of the old sequence and would mislabel
            // pictures of the new one.
            keyFrames.clear();
            if (cuvidReconfigureDecoder(cuvid, &record) == CUDA_SUCCESS) return true;
            LOG_WARN("CUDA call failed: %s", "cuvidReconfigureDecoder(cuvid, &reconfigParams)");
        }
    }
    if (cuvid) {
        if (cuvidDestroyDecoder(cuvid) != CUDA_SUCCESS) LOG_WARN("CUDA call failed: %s", "cuvidDestroyDecoder(cuvid)");
        // The decoder in use is the last cache entry, because CreateDecoder appends it or moves it
        // there. Changing that order would make this remove a different entry and keep the
        // destroyed handle.
        if (!decoderCache.empty()) decoderCache.pop_back();
        currentDecoder.reset();
        cuvid = nullptr;
    }
    return CreateDecoder(codec, width, height, chroma, depthMinus8, surfaces, static_cast<int>(displayWidth),
                         static_cast<int>(displayHeight), false);
}

// Leaves the decoder to use in cuvid and currentDecoder, and at the back of the cache. With exact
// set it skips both the cache lookup and the size buckets.
bool VideoDecoderCUDA::CreateDecoder(cudaVideoCodec codec, unsigned width, unsigned height,
                                     cudaVideoChromaFormat chroma, int depthMinus8, unsigned surfaces,
                                     int targetWidth, int targetHeight, bool exact) {
    // A negative target size stands for the coded size, that is, no scaling.
    if (targetWidth < 0) targetWidth = static_cast<int>(width);
    if (targetHeight < 0) targetHeight = static_cast<int>(height);
    keyFrames.clear();
    if (!exact) {
        for (auto it = decoderCache.begin(); it != decoderCache.end(); ++it) {
            const CUVIDDECODECREATEINFO& made = (*it)->createInfo;
            if (made.CodecType == codec && made.ChromaFormat == chroma &&
                made.bitDepthMinus8 == static_cast<unsigned long>(depthMinus8) && made.ulMaxWidth >= width &&
                made.ulMaxHeight >= height && !(*it)->interlaced) {
                // Takes its own reference first, since erase drops the cache's one and invalidates
                // the iterator.
                std::shared_ptr<CuDecoder> found = *it;
                createInfo = found->createInfo;
                cuvid = found->cuvid;
                decoderCache.erase(it);
                // Moving a reused decoder to the back keeps the cache in order of use, so trimming
                // from the front removes the one unused for longest.
                decoderCache.push_back(found);
                currentDecoder = found;
                return true;
            }
        }
    }
    // Makes room before creating, so the number of live decoders does not exceed the limit even
    // for a moment.
    TrimDecoderCache();
    cudaVideoSurfaceFormat output;
    if (chroma == cudaVideoChromaFormat_420 && depthMinus8 == 0) {
        output = cudaVideoSurfaceFormat_NV12;
    } else if (chroma == cudaVideoChromaFormat_420 && depthMinus8 > 0) {
        output = cudaVideoSurfaceFormat_P016;
    } else if (chroma == cudaVideoChromaFormat_444 && depthMinus8 == 0) {
        output = cudaVideoSurfaceFormat_YUV444;
    } else if (chroma == cudaVideoChromaFormat_444 && depthMinus8 > 0) {
        output = cudaVideoSurfaceFormat_YUV444_16Bit;
    } else {
        if (chroma == cudaVideoChromaFormat_422) LOG_ERROR("Error chromaFmt for cuvid");
        // Only 4:2:0 and 4:4:4 have an output format here; others stop before createInfo is
        // overwritten.
        return false;
    }
    createInfo = CUVIDDECODECREATEINFO{};
    createInfo.CodecType = codec;
    createInfo.ChromaFormat = chroma;
    createInfo.bitDepthMinus8 = static_cast<unsigned long>(depthMinus8);
    createInfo.OutputFormat = output;
    createInfo.ulCreationFlags = cudaVideoCreate_Default;
    createInfo.DeinterlaceMode = cudaVideoDeinterlaceMode_Adaptive;
    createInfo.ulNumDecodeSurfaces = surfaces;
    createInfo.ulTargetWidth = static_cast<unsigned long>(targetWidth);
    createInfo.ulTargetHeight = static_cast<unsigned long>(targetHeight);
    createInfo.ulNumOutputSurfaces = codec == cudaVideoCodec_JPEG ? 1 : 2;
    createInfo.vidLock = vidlock;
    if (exact) {
        createInfo.ulWidth = createInfo.ulMaxWidth = width;
        createInfo.ulHeight = createInfo.ulMaxHeight = height;
        createInfo.display_area = {0, 0, static_cast<short>(targetWidth), static_cast<short>(targetHeight)};
    } else {
        unsigned maxWidth = 1280;
        unsigned maxHeight = 720;
        // Takes the first bucket that covers both sides: 1920 x 1080 gets 1920 x 1088, and an
        // upright 1080 x 1920 needs 4096 x 2160 for its height. The spare room lets later sizes be
        // handled by reconfiguring.
        for (const auto& bucket : kBuckets) {
            if (bucket[0] >= width && bucket[1] >= height) {
                maxWidth = bucket[0];
                maxHeight = bucket[1];
                break;
            }
        }
        // Needed when no bucket fits. Each side grows on its own from the 1280 x 720 default,
        // rounded up to even: 1000 x 3001 gives 1280 x 3002.
        if (maxWidth < width) maxWidth = (width + 1) & ~1u;
        if (maxHeight < height) maxHeight = (height + 1) & ~1u;
        createInfo.ulWidth = createInfo.ulMaxWidth = maxWidth;
        createInfo.ulHeight = createInfo.ulMaxHeight = maxHeight;
    }
    if (cuvidCreateDecoder(&cuvid, &createInfo) != CUDA_SUCCESS) {
        LOG_WARN("CUDA call failed: %s", "cuvidCreateDecoder(&cuvid, &createInfo)");
        // Keeps a failed creation from leaving a handle that the next reconfiguration would try to
        // destroy.
        cuvid = nullptr;
        return false;
    }
    auto made = std::make_shared<CuDecoder>();
    made->createInfo = createInfo;
    made->cuvid = cuvid;
    decoderCache.push_back(made);
    currentDecoder = made;
    return true;
}

void VideoDecoderCUDA::TrimDecoderCache() {
    // Without settings the limit is 2. A trackVidCount of 8 is cut to 5, so trimming stops at 4
    // entries; 0 is raised to 1, which empties the cache, the decoder in use included.
    const int32_t wanted = settings ? settings->trackVidCount : 2;
    const size_t limit = static_cast<size_t>(std::clamp(wanted, 1, 5));
    while (decoderCache.size() > limit - 1) {
        std::shared_ptr<CuDecoder> oldest = decoderCache.front();
        decoderCache.erase(decoderCache.begin());
        if (oldest == currentDecoder) {
            // The decoder in use goes too: none is current until one is created.
            currentDecoder.reset();
            cuvid = nullptr;
        }
        if (cuvidDestroyDecoder(oldest->cuvid) != CUDA_SUCCESS) {
            LOG_WARN("CUDA call failed: %s", "cuvidDestroyDecoder(cudec->cuvid)");
        }
    }
}

void VideoDecoderCUDA::DestroyDecoders() {
    for (const std::shared_ptr<CuDecoder>& cached : decoderCache) {
        if (cached->cuvid) cuvidDestroyDecoder(cached->cuvid);
    }
    decoderCache.clear();
    currentDecoder.reset();
    // Only cleared, not destroyed: cuvid is a copy of a handle that a cache entry owned and the
    // loop has already destroyed.
    cuvid = nullptr;
}
