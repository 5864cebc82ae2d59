/*
 * Decodes video on an NVIDIA GPU, either through the CUVID parser and decoder straight into OpenGL
 * textures or through FFmpeg's CUDA device, with the base class as the last resort. On the direct
 * path, receiveDecodedFrame feeds queued packets to the parser, whose callbacks set up the
 * decoder, submit pictures and copy the shown ones into pooled textures; mapToTex later copies
 * such a texture into the output texture of the frame. createInfo, cuvid and currentDecoder
 * describe the decoder in use and have to change together. The pool is guarded by poolMutex, and a
 * lease number per hand-out tells a current holder from a stale one. CUDA work is bracketed by
 * PushContext and PopContext, and the parser has to go before the decoders, and those before the
 * context.
 */
#include "src/decoders/ffmpeg/Video/VideoDecoderCUDA.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavcodec/packet.h>
#include <libavutil/hwcontext.h>
#include <libavutil/pixfmt.h>
}

#include "src/model/effectmodel/ColorParameter.h"
#include "src/decoders/ffmpeg/AVFramePool.h"
#include "src/decoders/ffmpeg/FFmpegDecoderSettings.h"
#include "src/decoders/ffmpeg/FFmpegVideoStream.h"
#include "src/decoders/ffmpeg/FitSizeIntoBox.h"
#include "src/decoders/ffmpeg/Video/CudaTexture.h"
#include "src/decoders/ffmpeg/Video/CudaVideoData.h"
#include "src/decoders/ffmpeg/Video/FFmpegVideoFrame.h"
#include "src/model/effectmodel/FileHandle.h"
#include "src/model/effectmodel/VideoStream.h"
#include "src/platform/egl/GLApi.h"
#include "src/gl/opengl/FrameBufferObject.h"
#include "src/gl/opengl/GLDevice.h"
#include "src/gl/frames/GLEnvironment.h"
#include "src/gl/opengl/GLPainter.h"
#include "src/gl/opengl/ImagePixelFormat.h"
#include "src/gl/opengl/Texture2D.h"
#include "src/foundation/utils/Logging.h"

// A driver call whose failure is logged with the call's text; true on success.
#define PM_CUDA_OK(call, text) CudaApi::Check((call), (text), __FILE_NAME__, __LINE__)

namespace {

// Chroma format and bit depth (less 8) of a texture format id, as the CUVID decoder needs them.
void ChromaOfTextureFormat(int id, cudaVideoChromaFormat& chroma, int& depthMinus8) {
    // Ids that are not listed count as 4:2:0 here and as 8 bits in the second switch. Id 8 is thus
    // 4:2:0 with depth 2 (10 bits), id 11 is 4:4:4 with depth 0, and id 28 is 4:4:4 with depth 8
    // (16 bits).
    switch (id) {
        case 11:
        case 12:
        case 15:
        case 16:
        case 19:
        case 20:
        case 23:
        case 24:
        case 27:
        case 28:
            chroma = cudaVideoChromaFormat_444;
            break;
        case 10:
        case 14:
        case 18:
        case 22:
        case 26:
            chroma = cudaVideoChromaFormat_422;
            break;
        default:
            chroma = cudaVideoChromaFormat_420;
    }
    switch (id) {
        case 6:
        case 8:
        case 13:
        case 14:
        case 15:
        case 16:
        case 26:
        case 27:
            depthMinus8 = 2;
            break;
        case 17:
        case 18:
        case 19:
        case 20:
            depthMinus8 = 4;
            break;
        case 21:
        case 22:
        case 23:
        case 24:
        case 28:
            depthMinus8 = 8;
            break;
        default:
            depthMinus8 = 0;
    }
}

}  // namespace

// Leaves either a context together with its lock or no context at all, which lets the other
// methods test cuctx alone before they push it. If the lock cannot be made, the context just
// created is destroyed again.
VideoDecoderCUDA::VideoDecoderCUDA(GLDevice* device) : CudaApi(device), VideoDecoder(device) {
    if (!CudaApi::IsCudaUsable()) return;
    if (!PM_CUDA_OK(cuCtxCreate(&cuctx, 4u, static_cast<CUdevice>(CudaApi::GraphicsDeviceId())),
                    "cuCtxCreate(&cuctx, 4, s_grahphics_device_id)")) {
        cuctx = nullptr;
    }
    if (!cuctx) return;
    // The new context must not stay current on the constructing thread.
    PM_CUDA_OK(cuCtxPopCurrent(&cuctx), "cuCtxPopCurrent(&cuctx)");
    // The lock serialises use of the context between threads; it is also handed to each decoder
    // through createInfo.vidLock.
    if (!PM_CUDA_OK(cuvidCtxLockCreate(&vidlock, cuctx), "cuvidCtxLockCreate(&vidlock, cuctx)"))
        vidlock = nullptr;
    if (!vidlock) {
        PM_CUDA_OK(cuCtxDestroy(cuctx), "cuCtxDestroy(cuctx)");
        cuctx = nullptr;
    }
}

// Tears down in order of dependence: threads, parser, pooled textures, decoders, context lock,
// context. The parser goes before the decoders because its callbacks use them, and the context
// goes last because the other objects live in it.
VideoDecoderCUDA::~VideoDecoderCUDA() {
    // The decoder thread and the mapper go first: they use the context and the pool.
    Shutdown();
    if (parser || !usedTextures.empty() || !freeTextures.empty()) {
        std::unique_ptr<GLEnvironment> environment;
        if (glDevice) environment = std::make_unique<GLEnvironment>(glDevice);
        PushContext();
        if (parser) PM_CUDA_OK(cuvidDestroyVideoParser(parser), "cuvidDestroyVideoParser(parser)");
        parser = nullptr;
        ReleaseTextures();
        PopContext();
    }
    {
        // Frames that still hold a texture find no owner to give it back to.
        std::lock_guard<std::mutex> lock(poolMutex);
        for (const auto& texture : usedTextures) texture->ownerDecoder = nullptr;
        for (const auto& texture : freeTextures) texture->ownerDecoder = nullptr;
        usedTextures.clear();
        freeTextures.clear();
    }
    PushContext();
    DestroyDecoders();
    PopContext();
    // Pushed directly and not through PushContext, which would take the very lock that the next
    // line destroys.
    if (cuctx) PM_CUDA_OK(cuCtxPushCurrent(cuctx), "cuCtxPushCurrent(cuctx)");
    if (vidlock) PM_CUDA_OK(cuvidCtxLockDestroy(vidlock), "cuvidCtxLockDestroy(vidlock)");
    vidlock = nullptr;
    if (cuctx) {
        PM_CUDA_OK(cuCtxPopCurrent(&cuctx), "cuCtxPopCurrent(&cuctx)");
        PM_CUDA_OK(cuCtxDestroy(cuctx), "cuCtxDestroy(cuctx)");
    }
    cuctx = nullptr;
    keyFrames.clear();
}

// Also true on a machine where CUDA cannot be used, since OpenCodec still has other ways to open
// the stream. False means that CUDA is there but this object failed to get its context or lock.
bool VideoDecoderCUDA::IsUsable() const {
    return (cuctx && vidlock) || !CudaApi::IsCudaUsable();
}

// Open, send, receive and map each ask this anew, so the answer must not change while a codec is
// open: packets would go into one path and frames be awaited from the other.
bool VideoDecoderCUDA::UsesMemoryMap() {
    return VideoDecoder::UsesMemoryMap() && CudaApi::IsCudaUsable() && cuctx && vidlock;
}

int VideoDecoderCUDA::GetHwPixelFormat() {
    return AV_PIX_FMT_CUDA;
}

// Takes the lock before the context becomes current; PopContext undoes the two in reverse. Without
// a context both do nothing, so callers need no test of their own.
void VideoDecoderCUDA::PushContext() {
    if (!cuctx) return;
    if (vidlock) cuvidCtxLock(vidlock, 0u);
    cuCtxPushCurrent(cuctx);
}

void VideoDecoderCUDA::PopContext() {
    if (!cuctx) return;
    // The call writes the popped handle back into cuctx. Each pop therefore has to match a push of
    // this context, or cuctx would end up holding some other context.
    cuCtxPopCurrent(&cuctx);
    if (vidlock) cuvidCtxUnlock(vidlock, 0u);
}

// The user pointer is the `this` that CreateParser stored in pUserData. A null format returns 0,
// which the parser takes as a failure.
int CUDAAPI VideoDecoderCUDA::SequenceCallback(void* user, CUVIDEOFORMAT* format) {
    return format ? static_cast<VideoDecoderCUDA*>(user)->HandleVideoSequence(*format) : 0;
}

int CUDAAPI VideoDecoderCUDA::DecodeCallback(void* user, CUVIDPICPARAMS* picture) {
    return picture ? static_cast<VideoDecoderCUDA*>(user)->HandlePictureDecode(*picture) : 0;
}

// Unlike the other two callbacks this one passes null on, because a null display record has a
// meaning of its own: the end of the stream.
int CUDAAPI VideoDecoderCUDA::DisplayCallback(void* user, CUVIDPARSERDISPINFO* display) {
    return static_cast<VideoDecoderCUDA*>(user)->HandlePictureDisplay(display);
}

// Builds the direct path in steps: codec and pixel format check, capability query, parser,
// decoder. A false result makes OpenCodec go on to FFmpeg's CUDA decoder.
bool VideoDecoderCUDA::OpenMemoryMap() {
    if (!cuctx) return false;
    // The pictures go into GL textures: without a device there is nowhere to put them.
    if (!glDevice) return false;
    std::shared_ptr<FFmpegVideoStream> stream = GetFFmpegVideoStream();
    if (!stream) return false;
    const cudaVideoCodec codec = CuvidCodec(stream->GetCodecId());
    // cudaVideoCodec_NumCodecs is CuvidCodec's answer for a codec it has no match for.
    if (codec == cudaVideoCodec_NumCodecs) return false;
    if (!InitBitstreamFilter(stream->GetCodecId())) {
        CloseCodec();
        return false;
    }
    ImagePixelFormat textureFormat = ImagePixelFormat::RGBA;
    if (!TryTextureFormatFromPixelFormat(static_cast<AVPixelFormat>(stream->GetPixelFormat()),
                                         textureFormat)) {
        textureFormat = ImagePixelFormat::RGBA;
    }
    const int formatId = static_cast<int>(textureFormat);
    if (formatId <= 6) return false;
    cudaVideoChromaFormat chroma = cudaVideoChromaFormat_420;
    int depthMinus8 = 0;
    ChromaOfTextureFormat(formatId, chroma, depthMinus8);
    // The codec's own size is preferred, as it can include padding the visible size lacks; a zero
    // or negative value falls back to the stream's size.
    const int32_t codedWidth = stream->codecWidth > 0 ? stream->codecWidth : stream->width;
    const int32_t codedHeight = stream->codecHeight > 0 ? stream->codecHeight : stream->height;

    CUVIDDECODECAPS caps{};
    caps.eCodecType = codec;
    caps.eChromaFormat = chroma;
    caps.nBitDepthMinus8 = static_cast<unsigned>(depthMinus8);
    // A failed query does not refuse the stream; creating the decoder then settles it. The
    // macroblock count rounds each side down: 1920x1080 gives 1080 / 16 = 67 rows of 1920 / 16 =
    // 120, so 8040.
    if (cuvidGetDecoderCaps(&caps) == CUDA_SUCCESS) {
        const int64_t macroblocks = static_cast<int64_t>(codedHeight / 16) * (codedWidth / 16);
        if (!caps.bIsSupported || static_cast<int64_t>(caps.nMaxWidth) < codedWidth ||
            static_cast<int64_t>(caps.nMaxHeight) < codedHeight ||
            static_cast<int64_t>(caps.nMaxMBCount) < macroblocks) {
            CloseCodec();
            return false;
        }
    }
    // One decode surface is just a starting value. The real number is known once the parser has
    // read a sequence header, and HandleVideoSequence returns it to the parser.
    if (!CreateParser(codec, 1)) {
        CloseCodec();
        return false;
    }
    // Made from the container's figures to find out early whether the driver can do it.
    // CreateParser has set forceReconfigure, so the first sequence header adjusts or replaces this
    // decoder with the true sizes and surface count. The two -1 values make the target size equal
    // to the coded size.
    if (!CreateDecoder(codec, static_cast<unsigned>(std::max(codedWidth, 0)),
                       static_cast<unsigned>(std::max(codedHeight, 0)), chroma, depthMinus8, 1, -1, -1,
                       false)) {
        CloseCodec();
        return false;
    }
    packetQueue.SetRunning(true);
    LOG_INFO("CUDA(memmap) open success.");
    return true;
}

// Replaces a parser that already exists, and hands the new one the codec's header bytes if there
// are any, so it knows the stream before the first packet arrives.
bool VideoDecoderCUDA::CreateParser(cudaVideoCodec codec, unsigned decodeSurfaces) {
    PushContext();
    if (parser) PM_CUDA_OK(cuvidDestroyVideoParser(parser), "cuvidDestroyVideoParser(parser)");
    parser = nullptr;
    CUVIDPARSERPARAMS params{};
    params.CodecType = codec;
    params.ulMaxNumDecodeSurfaces = decodeSurfaces;
    // The parser may hold back up to four pictures before it calls the display callback, so a
    // packet need not yield a frame at once.
    params.ulMaxDisplayDelay = 4;
    params.pUserData = static_cast<void*>(this);
    params.pfnSequenceCallback = &VideoDecoderCUDA::SequenceCallback;
    params.pfnDecodePicture = &VideoDecoderCUDA::DecodeCallback;
    params.pfnDisplayPicture = &VideoDecoderCUDA::DisplayCallback;

    // Kept as a member because FlushCodec sends the same bytes again after a seek.
    sequenceHeader.reset();
    const uint8_t* header = nullptr;
    int headerSize = 0;
    if (GetStreamHeader(header, headerSize) && headerSize > 0) {
        // The header bytes may run past the record's own array: the block grows to hold them.
        const size_t offset = offsetof(CUVIDEOFORMATEX, raw_seqhdr_data);
        const size_t bytes = std::max(sizeof(CUVIDEOFORMATEX), offset + static_cast<size_t>(headerSize));
        sequenceHeader = std::make_unique<uint8_t[]>(bytes);
        std::memset(sequenceHeader.get(), 0, bytes);
        std::memcpy(sequenceHeader.get() + offset, header, static_cast<size_t>(headerSize));
        auto* extended = reinterpret_cast<CUVIDEOFORMATEX*>(sequenceHeader.get());
        extended->format.seqhdr_data_length = static_cast<unsigned>(headerSize);
        params.pExtVideoInfo = extended;
    }
    bool created =
        PM_CUDA_OK(cuvidCreateVideoParser(&parser, &params), "cuvidCreateVideoParser(&parser, &params)");
    if (created && !parser) created = false;
    if (created) {
        // A new parser has to bring the decoder in line even when the first sequence matches
        // createInfo, since the surface count is not part of that comparison.
        forceReconfigure = true;
    } else {
        parser = nullptr;
    }
    PopContext();
    return created;
}

// Tries three ways in turn: the direct CUVID path, FFmpeg on a CUDA device, then the base class's
// own opening.
bool VideoDecoderCUDA::OpenCodec() {
    decodeFailed = false;
    eosSent = false;
    std::shared_ptr<VideoStream> stream = fileHandle ? fileHandle->GetVideoStream() : nullptr;
    if (stream) {
        const double rate = static_cast<double>(RationalToValueKey(stream->framerate));
        Rational base;
        // Length of one frame in the stream's pts units; at 25 frames per second the time
        // converted is 1000 / 25 = 40. A missing or zero rate gives 0, and then the fields of an
        // interlaced picture share one pts.
        frameDuration = rate > 0.0 ? stream->TimeToPts(TimeKey(1000.0 / rate), base) : 0;
    }
    hardware = true;
    if (UsesMemoryMap()) {
        if (OpenMemoryMap()) return true;
        LOG_WARN("Cuda memmap mode open failed.");
        // The request for direct output is withdrawn because SendPacket, receiveDecodedFrame and
        // mapToTex ask UsesMemoryMap again and have to agree with the FFmpeg codec that is opened
        // next.
        if (settings) settings->graphicsMMP = false;
    }
    codecContext = OpenDecoder(AV_HWDEVICE_TYPE_CUDA);
    if (codecContext) return true;
    return VideoDecoder::OpenCodec();
}

int VideoDecoderCUDA::SendPacket(AVPacket* packet) {
    if (UsesMemoryMap()) return sendToBSF(packet);
    const int status = AVDecoder::SendPacket(packet);
    // Only a hardware decoder's failures ask for a software restart.
    if (hardware && (status == kFailure || status == kHardwareFailure)) {
        // Remembered so that receiveDecodedFrame reports the failure too. On this path CloseCodec
        // or OpenCodec clears it; FlushCodec does so just when there is a parser.
        decodeFailed = true;
        return kHardwareFailure;
    }
    return status;
}

// The parser runs its callbacks inside this call, on the calling thread. When it returns, new
// frames are already queued for mapping and decodeFailed is up to date, so callers can test both
// directly.
void VideoDecoderCUDA::ParseVideoData(CUVIDSOURCEDATAPACKET& packet) {
    PM_CUDA_OK(cuvidParseVideoData(parser, &packet), "cuvidParseVideoData(parser, cuvidPkt)");
}

// Looks for a finished frame first, then feeds at most one packet, and drains the parser once the
// queue is finished. kAgain means that no frame is ready yet and the caller should come back.
int VideoDecoderCUDA::receiveDecodedFrame(std::shared_ptr<MediaFrame>& frame) {
    if (!UsesMemoryMap()) {
        if (decodeFailed) return kHardwareFailure;
        return VideoDecoder::receiveDecodedFrame(frame);
    }
    // A null frame from the mapper is the end mark queued below.
    if (TakeMappedFrame(frame, false)) return frame ? kDone : kEnd;
    if (!packetQueue.Empty()) {
        // Only this thread takes packets: a queued one is there for the taking (none when stopped).
        AVPacket* packet = packetQueue.Pop();
        RememberPts(packet);
        CUVIDSOURCEDATAPACKET source{};
        if (packet) {
            // Marks the timestamp field as valid, so the parser carries the packet's pts through
            // to the display record.
            source.flags = CUVID_PKT_TIMESTAMP;
            std::shared_ptr<FFmpegVideoStream> stream = GetFFmpegVideoStream();
            // A JPEG packet holds a whole picture. The flag tells the parser so, and it need not
            // wait for the next packet to find where this one ends.
            if (stream && CuvidCodec(stream->GetCodecId()) == cudaVideoCodec_JPEG)
                source.flags |= CUVID_PKT_ENDOFPICTURE;
            source.payload = packet->data;
            source.payload_size = static_cast<unsigned long>(std::max(packet->size, 0));
            source.timestamp = packet->pts;
        } else {
            // A null packet is the end mark that sendToBSF put into the queue.
            source.flags = CUVID_PKT_ENDOFSTREAM;
        }
        ParseVideoData(source);
        // Freed after the parse and not before, because source.payload points into the packet.
        FreePacket(&packet);
        if (decodeFailed) return kHardwareFailure;
        if (TakeMappedFrame(frame, false)) return frame ? kDone : kEnd;
        return kAgain;
    }
    // An empty queue alone is not the end: the demuxer may just be slower than the decoder.
    if (!packetQueue.IsFinished()) return kAgain;
    // Done once per stream. The end-of-stream packet makes the parser release the pictures it held
    // back, and the null queued after them reaches the mapper behind the last real frame.
    if (!eosSent) {
        CUVIDSOURCEDATAPACKET source{};
        source.flags = CUVID_PKT_ENDOFSTREAM;
        ParseVideoData(source);
        eosSent = true;
        QueueForMapping(nullptr);
    }
    return TakeMappedFrame(frame, true) ? kDone : kEnd;
}

// Turns one displayed picture into one or more frames and queues them for mapToTex. It returns 1
// even when the picture is dropped, so the parser carries on.
int VideoDecoderCUDA::HandlePictureDisplay(CUVIDPARSERDISPINFO* display) {
    if (!display) {
        // The parser's end of stream.
        decodeFailed = true;
        return 1;
    }
    std::vector<std::shared_ptr<CudaTexture>> textures = MapDisplayedPicture(*display);
    int64_t pts = display->timestamp;
    // pts starts as the parser's timestamp and TakeSmallestPts may change it. Without a usable pts
    // the textures just filled go straight back to the pool, as no frame will be made to return
    // them.
    if (!TakeSmallestPts(pts)) {
        for (const auto& texture : textures) texture->Recycle();
        return 1;
    }
    std::shared_ptr<Stream> stream = fileHandle ? fileHandle->GetStream() : nullptr;
    // HandlePictureDecode stored this flag under the same surface index when the picture was
    // submitted.
    const bool key = keyFrames[display->picture_index];
    for (size_t i = 0; i < textures.size(); ++i) {
        // The lease travels with the frame's data, so CopyToOutputTexture can tell whether the
        // texture still holds this picture.
        uint64_t lease = 0;
        {
            std::lock_guard<std::mutex> lock(poolMutex);
            lease = textures[i]->lease;
        }
        auto made = std::make_shared<FFmpegVideoFrame>();
        // An interlaced picture yields several textures; those after the first are shown half a
        // frame later. With a pts of 1000 and a frameDuration of 40 they get 1000 and 1020.
        made->SetPts(i == 0 ? pts : pts + frameDuration / 2);
        if (stream) {
            const Rational base = stream->GetTimebase();
            made->SetTimebase(Rational{base.num, base.den, ValueKey(-1.0)});
        }
        made->SetVideoData(std::make_shared<CudaVideoData>(textures[i], lease));
        made->SetAfterSeek(key);
        made->SetSize(static_cast<int>(createInfo.ulTargetWidth),
                      static_cast<int>(createInfo.ulTargetHeight));
        QueueForMapping(std::move(made));
    }
    return 1;
}

// Reuses a free texture or makes a new one, so the pool grows to the largest number in use at
// once. The caller owns the hand-out and has to give it back or pass it on in a frame.
std::shared_ptr<CudaTexture> VideoDecoderCUDA::TakeCudaTexture(uint64_t& lease) {
    std::lock_guard<std::mutex> lock(poolMutex);
    std::shared_ptr<CudaTexture> texture;
    if (!freeTextures.empty()) {
        texture = *freeTextures.begin();
        freeTextures.erase(freeTextures.begin());
    } else {
        texture = std::make_shared<CudaTexture>(this);
    }
    // Each hand-out gets a new number. If a frame holds lease 3 and the texture is taken back and
    // handed out again as 4, a late return with 3 is ignored and cannot free the new holder's
    // picture.
    lease = ++texture->lease;
    usedTextures.insert(texture);
    return texture;
}

// Lease 0 skips the check and takes the texture back whoever holds it, as ReleaseTextures needs.
// Any other value has to be the current lease.
void VideoDecoderCUDA::GiveBackTexture(const std::shared_ptr<CudaTexture>& texture, uint64_t lease) {
    std::lock_guard<std::mutex> lock(poolMutex);
    if (lease != 0 && lease != texture->lease) return;
    // A texture the close already took back stays in the free set once.
    if (usedTextures.erase(texture) == 0) return;
    freeTextures.insert(texture);
}

// Maps the decoded surface once for each output picture and copies its planes into a pooled
// texture's CUDA arrays. A field that cannot be mapped is left out, so the result may be shorter
// than the count or empty.
std::vector<std::shared_ptr<CudaTexture>> VideoDecoderCUDA::MapDisplayedPicture(
    const CUVIDPARSERDISPINFO& display) {
    std::vector<std::shared_ptr<CudaTexture>> textures;
    // A progressive picture gives one output. An interlaced one gives two fields plus
    // repeat_first_field: 0 makes 2, 1 makes 3, and -1, an unpaired field, makes 1.
    const int count = display.progressive_frame ? 1 : display.repeat_first_field + 2;
    // ReconfigureDecoder and the cache search in CreateDecoder pass over a decoder with this mark,
    // so the next change of format builds a new one.
    if (count > 1 && currentDecoder) currentDecoder->interlaced = true;
    if (count < 1 || !glDevice) return textures;
    const unsigned w = static_cast<unsigned>(createInfo.ulTargetWidth);
    const unsigned h = static_cast<unsigned>(createInfo.ulTargetHeight);
    for (int i = 0; i < count; ++i) {
        CUVIDPROCPARAMS processing{};
        processing.progressive_frame = display.progressive_frame;
        processing.second_field = i == 1 ? 1 : 0;
        processing.top_field_first = display.top_field_first;
        processing.unpaired_field = display.progressive_frame == 1 ? 1 : 0;
        uint64_t lease = 0;
        std::shared_ptr<CudaTexture> texture = TakeCudaTexture(lease);
        // The OpenGL context has to be current before the CUDA calls below register the texture's
        // planes.
        GLEnvironment environment(glDevice);
        PushContext();
        if (!texture->cmdStream) cuStreamCreate(&texture->cmdStream, 0u);
        CUdeviceptr picture = 0;
        unsigned pitch = 0;
        if (!PM_CUDA_OK(cuvidMapVideoFrame64(cuvid, display.picture_index, &picture, &pitch, &processing),
                        "cuvidMapVideoFrame64(cuvid, picIdx, &devPtr, &pitch, &procParams)")) {
            // Nothing was mapped: no picture to copy, and a frame of stale content is worse than none.
            PopContext();
            texture->Recycle(lease);
            continue;
        }
        int planes = 2;
        int formatId =
            CuvidTextureFormat(createInfo.ChromaFormat, static_cast<int>(createInfo.bitDepthMinus8), planes);
        // For 12 bits (depth 4) the table says id 17 with three planes, which this replaces. 10
        // bits (depth 2) already comes out as id 8 with two planes and needs no change.
        if (createInfo.ChromaFormat == cudaVideoChromaFormat_420 && createInfo.bitDepthMinus8 > 2) {
            // The decoder writes these as the interleaved 16-bit surface: its texture is laid out
            // the same way (values stay MSB-aligned), not in the three planes of the format table.
            formatId = static_cast<int>(ImagePixelFormat::P010);
            planes = 2;
        }
        const auto format = static_cast<ImagePixelFormat>(formatId);
        int texWidth = 0;
        int texHeight = 0;
        if (texture->sharedTex) texture->sharedTex->GetSize(texWidth, texHeight);
        // Registering with CUDA is costly, so a pooled texture keeps its GPU objects while format
        // and size stay the same; a change of either rebuilds them all, command stream included.
        if (!texture->sharedTex || texture->sharedTex->GetFormat() != format ||
            texWidth != static_cast<int>(w) || texHeight != static_cast<int>(h)) {
            texture->Release();
            cuStreamCreate(&texture->cmdStream, 0u);
            texture->sharedTex = glDevice->AcquireTexture(PairF(ValueKey(0), ValueKey(0)), "");
            texture->sharedTex->SetName("VideoDecoderCUDA: SharedTexture");
            texture->sharedTex->Resize(static_cast<int>(w), static_cast<int>(h), format);
            struct Plane {
                CUgraphicsResource* resource;
                CUarray* array;
                const char* registerText;
                const char* mapText;
                const char* arrayText;
            };
            const Plane planeList[3] = {
                {&texture->cudaYResource, &texture->cuArrayY,
                 "cuGraphicsGLRegisterImage(&tex->cudaYResource, tex->sharedTex->id(TEXTURE_ID0), 0x0DE1, "
                 "CU_GRAPHICS_REGISTER_FLAGS_WRITE_DISCARD)",
                 "cuGraphicsMapResources(1, &tex->cudaYResource, tex->cmdStream)",
                 "cuGraphicsSubResourceGetMappedArray(&tex->cuArrayY, tex->cudaYResource, 0, 0)"},
                {&texture->cudaUResource, &texture->cuArrayU,
                 "cuGraphicsGLRegisterImage(&tex->cudaUResource, tex->sharedTex->id(TEXTURE_ID1), 0x0DE1, "
                 "CU_GRAPHICS_REGISTER_FLAGS_WRITE_DISCARD)",
                 "cuGraphicsMapResources(1, &tex->cudaUResource, tex->cmdStream)",
                 "cuGraphicsSubResourceGetMappedArray(&tex->cuArrayU, tex->cudaUResource, 0, 0)"},
                {&texture->cudaVResource, &texture->cuArrayV,
                 "cuGraphicsGLRegisterImage(&tex->cudaVResource, tex->sharedTex->id(TEXTURE_ID2), 0x0DE1, "
                 "CU_GRAPHICS_REGISTER_FLAGS_WRITE_DISCARD)",
                 "cuGraphicsMapResources(1, &tex->cudaVResource, tex->cmdStream)",
                 "cuGraphicsSubResourceGetMappedArray(&tex->cuArrayV, tex->cudaVResource, 0, 0)"},
            };
            // The order is fixed: register the GL texture, map the resource, then ask for its
            // array. The planes are not unmapped after a picture, which is why the arrays still
            // serve when the texture is reused.
            for (int p = 0; p < planes && p < 3; ++p) {
                const Plane& plane = planeList[p];
                PM_CUDA_OK(cuGraphicsGLRegisterImage(plane.resource, texture->sharedTex->GetTextureId(p),
                                                     GL_TEXTURE_2D, CU_GRAPHICS_REGISTER_FLAGS_WRITE_DISCARD),
                           plane.registerText);
                PM_CUDA_OK(cuGraphicsMapResources(1u, plane.resource, texture->cmdStream), plane.mapText);
                PM_CUDA_OK(cuGraphicsSubResourceGetMappedArray(plane.array, *plane.resource, 0u, 0u),
                           plane.arrayText);
            }
        }

        const size_t bytes = createInfo.bitDepthMinus8 > 0 ? 2 : 1;
        // Half the luma size, rounded up so that an odd last column or row keeps its chroma: a
        // width of 1919 gives 960. 4:4:4 keeps the full size.
        size_t chromaWidth = (w + 1) / 2;
        size_t chromaHeight = (h + 1) / 2;
        if (createInfo.ChromaFormat == cudaVideoChromaFormat_444) {
            chromaWidth = w;
            chromaHeight = h;
        } else if (createInfo.ChromaFormat == cudaVideoChromaFormat_422) {
            CLogLog1(LOGLEVEL_FAIL, __FILE_NAME__, __LINE__, "cuvid: wrong chroma format(422)");
        }
        // Copies one plane out of the mapped surface, where the planes lie below each other with
        // the same pitch; row is the line on which the plane starts. The copy is merely queued on
        // the texture's stream, and CopyToOutputTexture waits for it.
        const auto copy = [&](size_t row, size_t widthInBytes, size_t rows, CUarray target) {
            CUDA_MEMCPY2D region{};
            region.srcMemoryType = CU_MEMORYTYPE_DEVICE;
            region.srcDevice = picture;
            region.srcPitch = pitch;
            region.srcY = row;
            region.dstMemoryType = CU_MEMORYTYPE_ARRAY;
            region.dstArray = target;
            region.WidthInBytes = widthInBytes;
            region.Height = rows;
            PM_CUDA_OK(cuMemcpy2DAsync(&region, texture->cmdStream),
                       "cuMemcpy2DAsync(&cu2d, tex->cmdStream)");
        };
        copy(0, w * bytes, h, texture->cuArrayY);
        // Two planes means interleaved chroma, so a row holds both samples. NV12 at 1920x1080
        // copies 1080 rows of 1920 bytes, then from row 1080 another 540 rows of 960 * 2 = 1920
        // bytes. With 16-bit samples the byte widths double to 3840.
        if (planes == 2) {
            copy(h, chromaWidth * 2 * bytes, chromaHeight, texture->cuArrayU);
        } else {
            copy(h, chromaWidth * bytes, chromaHeight, texture->cuArrayU);
            // The third plane starts after luma and the second plane: for 4:4:4 at 1080 lines, row
            // 1080 + 1080 = 2160.
            copy(h + chromaHeight, chromaWidth * bytes, chromaHeight, texture->cuArrayV);
        }
        // The decoder has one or two output surfaces, so each has to be returned before the next
        // field is mapped.
        cuvidUnmapVideoFrame64(cuvid, picture);
        PopContext();
        textures.push_back(std::move(texture));
    }
    return textures;
}

// Replaces the pooled texture in a frame by an output texture of its own, so the pool gets its
// texture back without waiting for the frame to be shown.
void VideoDecoderCUDA::mapToTex(std::shared_ptr<MediaFrame>& frame) {
    if (!UsesMemoryMap()) {
        VideoDecoder::mapToTex(frame);
        return;
    }
    // The null end mark also ends here: the cast of a null pointer gives null, and the mark passes
    // through unchanged.
    auto* video = dynamic_cast<FFmpegVideoFrame*>(frame.get());
    if (!video) return;
    std::shared_ptr<FFmpegVideoData> data = video->TakeVideoData();
    auto* cudaData = dynamic_cast<CudaVideoData*>(data.get());
    if (!cudaData) return;
    int w = video->GetWidth();
    int h = video->GetHeight();
    bool converted = false;
    Texture2D* out = CopyToOutputTexture(*cudaData, converted);
    // The output may have been shrunk to fit the settings, so the frame takes its size from the
    // texture. Without an output the frame keeps its size and gets a null texture.
    if (out) out->GetSize(w, h);
    video->SetTexture(out);
    video->SetSize(w, h);
    if (converted) video->SetColorConverted();
    // The pooled texture goes back with the data.
    data.reset();
}

// Copies the pooled texture either scaled and colour-converted, when it exceeds the size limits in
// the settings, or plane by plane in its own format. converted tells the caller which of the two
// it was.
Texture2D* VideoDecoderCUDA::CopyToOutputTexture(const CudaVideoData& data, bool& converted) {
    converted = false;
    const std::shared_ptr<CudaTexture>& texture = data.GetTexture();
    if (!texture || !glDevice) return nullptr;
    {
        // A texture the close took back (or handed out again since) no longer holds this picture.
        std::lock_guard<std::mutex> lock(poolMutex);
        if (texture->lease != data.GetLease() || usedTextures.count(texture) == 0) return nullptr;
    }
    Texture2D* shared = texture->sharedTex;
    if (!shared) return nullptr;
    int w = 0;
    int h = 0;
    shared->GetSize(w, h);
    GLEnvironment environment(glDevice);
    PushContext();
    // MapDisplayedPicture queued its copies without waiting. Without this wait OpenGL could read
    // planes that are only partly written.
    PM_CUDA_OK(cuStreamSynchronize(texture->cmdStream), "cuStreamSynchronize(cudaTex->cmdStream)");
    PopContext();

    int32_t fittedWidth = w;
    int32_t fittedHeight = h;
    const bool changed =
        settings && FitSizeIntoBox(settings->maxWidth, settings->maxHeight, fittedWidth, fittedHeight);
    GLPainter* painter = glDevice->GetPainter();
    FrameBufferObject* fbo = painter ? painter->GetFrameBuffer() : nullptr;
    Texture2D* out = glDevice->AcquireTexture(PairF(ValueKey(0), ValueKey(0)), "");
    if (!out) return nullptr;
    // Scaling draws through the painter, which merges the planes and applies the colour
    // description; the other branch leaves both for later.
    if (changed) {
        out->ResizeMultisample(fittedWidth, fittedHeight, 0);
        if (fbo && fbo->Bind(out)) {
            std::shared_ptr<ColorParameter> colour = GetColorParameter();
            painter->InputTransformDefault(shared, nullptr, colour.get());
            fbo->Unbind(true);
        }
        converted = true;
    } else {
        out->Resize(w, h, shared->GetFormat());
        const int planes =
            (shared->GetFormat() == ImagePixelFormat::NV12 || shared->GetFormat() == ImagePixelFormat::P010)
                ? 2
                : 3;
        for (int p = 0; p < planes && fbo; ++p) {
            int planeWidth = 0;
            int planeHeight = 0;
            out->GetPlaneSize(p, planeWidth, planeHeight);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo->GetFramebuffer());
            // Each source plane becomes the read framebuffer's colour attachment in turn, and
            // glCopyTexSubImage2D copies from it into the matching plane of the output. The plane
            // size is taken anew each time, as chroma can be smaller than luma.
            glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                   shared->GetTextureId(p), 0);
            glViewport(0, 0, planeWidth, planeHeight);
            glBindTexture(GL_TEXTURE_2D, out->GetTextureId(p));
            glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, planeWidth, planeHeight);
            glBindTexture(GL_TEXTURE_2D, 0);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        }
    }
    out->SetContentValid(true);
    out->InsertFence();
    // Waits until the GPU has done the copy, because mapToTex gives the pooled texture back right
    // afterwards and the next picture may overwrite it.
    glFinish();
    out->SetName("VideoDecoderCUDA: Output");
    return out;
}

// Empties the parser for a seek but keeps parser and decoder. The queue is stopped meanwhile, and
// the base's flush comes last, since the end-of-stream packet can still queue frames for mapping.
void VideoDecoderCUDA::FlushCodec() {
    packetQueue.SetRunning(false);
    if (parser) {
        CUVIDSOURCEDATAPACKET end{};
        end.flags = CUVID_PKT_ENDOFSTREAM;
        ParseVideoData(end);
        if (sequenceHeader) {
            const auto* extended = reinterpret_cast<const CUVIDEOFORMATEX*>(sequenceHeader.get());
            if (extended->format.seqhdr_data_length > 0) {
                // The header again, so the parser knows the stream after the jump.
                CUVIDSOURCEDATAPACKET header{};
                header.flags = CUVID_PKT_DISCONTINUITY;
                header.payload = extended->raw_seqhdr_data;
                header.payload_size = extended->format.seqhdr_data_length;
                header.timestamp = 0;
                cuvidParseVideoData(parser, &header);
            }
        }
        // Read after both packets, because the end-of-stream one can set decodeFailed itself
        // through HandlePictureDisplay. If it was set, the next sequence header goes through
        // ReconfigureDecoder even with an unchanged format.
        if (decodeFailed) forceReconfigure = true;
        decodeFailed = false;
    }
    packetQueue.SetRunning(true);
    eosSent = false;
    VideoDecoder::FlushCodec();
}

// Copies each set under the lock and works on the copy without it: GiveBackTexture takes the same
// non-recursive mutex and would deadlock. It also changes usedTextures, which would upset a loop
// over the set itself.
void VideoDecoderCUDA::ReleaseTextures() {
    std::vector<std::shared_ptr<CudaTexture>> used;
    {
        std::lock_guard<std::mutex> lock(poolMutex);
        used.assign(usedTextures.begin(), usedTextures.end());
    }
    // Frames still waiting for the mapper keep a matching lease, but their texture is no longer in
    // usedTextures, so CopyToOutputTexture turns them down.
    for (const auto& texture : used) GiveBackTexture(texture, 0);
    std::vector<std::shared_ptr<CudaTexture>> free;
    {
        std::lock_guard<std::mutex> lock(poolMutex);
        free.assign(freeTextures.begin(), freeTextures.end());
    }
    // They stay pooled, empty: the next picture makes their GPU objects anew.
    for (const auto& texture : free) texture->Release();
}

// Closes the stream but not the decoders, so the object can be opened again. The parser goes
// first, and after it no callback can ask for a texture.
void VideoDecoderCUDA::CloseCodec() {
    {
        std::unique_ptr<GLEnvironment> environment;
        if (glDevice) environment = std::make_unique<GLEnvironment>(glDevice);
        PushContext();
        if (parser) {
            PM_CUDA_OK(cuvidDestroyVideoParser(parser), "cuvidDestroyVideoParser(parser)");
            parser = nullptr;
            sequenceHeader.reset();
        }
        // Just the working copy of the handle is dropped. The decoder stays in decoderCache, where
        // CreateDecoder can find it for the next stream; TrimDecoderCache or the destructor
        // destroys it.
        cuvid = nullptr;
        ReleaseTextures();
        if (environment) glFinish();
        keyFrames.clear();
        decodeFailed = false;
        PopContext();
    }
    // Called after the block above has ended, so the GL environment is left and the CUDA lock
    // released before the base closes its part.
    VideoDecoder::CloseCodec();
    packetQueue.SetRunning(false);
}

cudaVideoCodec VideoDecoderCUDA::CuvidCodec(int codecId) {
    switch (codecId) {
        case AV_CODEC_ID_MPEG1VIDEO:
            return cudaVideoCodec_MPEG1;
        case AV_CODEC_ID_MPEG2VIDEO:
            return cudaVideoCodec_MPEG2;
        case AV_CODEC_ID_MPEG4:
            return cudaVideoCodec_MPEG4;
        case AV_CODEC_ID_VC1:
            return cudaVideoCodec_VC1;
        case AV_CODEC_ID_H264:
            return cudaVideoCodec_H264;
        case AV_CODEC_ID_HEVC:
            return cudaVideoCodec_HEVC;
        case AV_CODEC_ID_VP8:
            return cudaVideoCodec_VP8;
        case AV_CODEC_ID_VP9:
            return cudaVideoCodec_VP9;
        case AV_CODEC_ID_AV1:
            return cudaVideoCodec_AV1;
        case AV_CODEC_ID_MJPEG:
            return cudaVideoCodec_JPEG;
        default:
            return cudaVideoCodec_NumCodecs;
    }
}

// Returns a texture format id and its number of planes. 4:2:0 gives 7 for 8 bits and 8 for 10
// bits, with two planes, then 17 for 12 bits and 21 for other depths, with three. 4:4:4 gives 11
// for 8 bits and 23 for anything deeper, matching the 16-bit surface CreateDecoder asks for.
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

// Runs when the parser meets a sequence header. If nothing that matters to the decoder has changed
// it returns 1, which leaves the parser's surface count as it is.
int VideoDecoderCUDA::HandleVideoSequence(const CUVIDEOFORMAT& format) {
    if (!forceReconfigure && format.codec == createInfo.CodecType &&
        format.chroma_format == createInfo.ChromaFormat &&
        static_cast<unsigned long>(format.bit_depth_chroma_minus8) == createInfo.bitDepthMinus8 &&
        format.coded_width == createInfo.ulWidth && format.coded_height == createInfo.ulHeight) {
        return 1;
    }
    forceReconfigure = false;
    // One surface more than the stream needs at least, so a minimum of 8 gives 9. JPEG pictures do
    // not refer to each other, and one is enough.
    const unsigned surfaces = format.codec == cudaVideoCodec_JPEG ? 1u : format.min_num_decode_surfaces + 1u;
    // The coded size drives the decoder and the right and bottom edges of the display area set the
    // output: a stream coded as 1920x1088 with a bottom edge of 1080 is put out with 1080 lines.
    ReconfigureDecoder(format.codec, format.coded_width, format.coded_height, format.chroma_format,
                       format.bit_depth_chroma_minus8, surfaces,
                       static_cast<unsigned>(format.display_area.right),
                       static_cast<unsigned>(format.display_area.bottom));
    // A value above 1 tells the parser to use this many decode surfaces in place of the number
    // given when it was created.
    return static_cast<int>(surfaces);
}

int VideoDecoderCUDA::HandlePictureDecode(CUVIDPICPARAMS& picture) {
    keyFrames[picture.CurrPicIdx] = picture.intra_pic_flag != 0;
    // A failure is just noted and the parser goes on; receiveDecodedFrame sees the flag once the
    // parse call returns.
    if (!PM_CUDA_OK(cuvidDecodePicture(cuvid, &picture), "cuvidDecodePicture ")) decodeFailed = true;
    return 1;
}

// Adjusts the current decoder in place if codec, chroma and depth are the same and the new size
// fits the maximum it was created with; else, or when the driver refuses, it destroys that decoder
// and asks CreateDecoder for another.
bool VideoDecoderCUDA::ReconfigureDecoder(cudaVideoCodec codec, unsigned width, unsigned height,
                                          cudaVideoChromaFormat chroma, int depthMinus8, unsigned surfaces,
                                          unsigned displayWidth, unsigned displayHeight) {
    if (cuvid && currentDecoder && !currentDecoder->interlaced) {
        const CUVIDDECODECREATEINFO& made = currentDecoder->createInfo;
        if (made.CodecType == codec && made.ChromaFormat == chroma &&
            made.bitDepthMinus8 == static_cast<unsigned long>(depthMinus8) && made.ulMaxWidth >= width &&
            made.ulMaxHeight >= height) {
            // Clears the lowest bit to make the height even, as 4:2:0 chroma has half the lines:
            // 1081 becomes 1080.
            const unsigned h = displayHeight & ~1u;
            CUVIDRECONFIGUREDECODERINFO record{};
            record.ulWidth = width;
            record.ulHeight = height;
            record.ulTargetWidth = displayWidth;
            record.ulTargetHeight = h;
            record.ulNumDecodeSurfaces = surfaces;
            record.display_area = {0, 0, static_cast<short>(displayWidth), static_cast<short>(h)};
            record.target_rect = {0, 0, static_cast<short>(displayWidth), static_cast<short>(h)};
            // createInfo follows the new sizes because HandleVideoSequence compares against it and
            // MapDisplayedPicture takes the picture size from it. The decoder's own record stays
            // as created. If the driver then refuses, CreateDecoder fills createInfo anew.
            createInfo.ulWidth = width;
            createInfo.ulHeight = height;
            createInfo.ulNumDecodeSurfaces = surfaces;
            createInfo.ulTargetWidth = displayWidth;
            createInfo.ulTargetHeight = h;
            createInfo.display_area = {0, 0, static_cast<short>(displayWidth), static_cast<short>(h)};
            createInfo.target_rect = {0, 0, static_cast<short>(displayWidth), static_cast<short>(h)};
            keyFrames.clear();
            if (PM_CUDA_OK(cuvidReconfigureDecoder(cuvid, &record), "cuvidReconfigureDecoder ")) return true;
        }
    }
    if (cuvid) {
        PM_CUDA_OK(cuvidDestroyDecoder(cuvid), "cuvidDestroyDecoder(cuvid)");
        // Removes the decoder just destroyed. This relies on the one in use being last in the
        // cache, which CreateDecoder ensures by appending both new and reused decoders.
        if (!decoderCache.empty()) decoderCache.pop_back();
        currentDecoder.reset();
        cuvid = nullptr;
    }
    return CreateDecoder(codec, width, height, chroma, depthMinus8, surfaces, static_cast<int>(displayWidth),
                         static_cast<int>(displayHeight), false);
}

// Makes a decoder current, from the cache unless exact is set, else newly created. On success
// cuvid, createInfo and currentDecoder all belong to the last cache entry. A negative target size
// stands for the coded size.
bool VideoDecoderCUDA::CreateDecoder(cudaVideoCodec codec, unsigned width, unsigned height,
                                     cudaVideoChromaFormat chroma, int depthMinus8, unsigned surfaces,
                                     int targetWidth, int targetHeight, bool exact) {
    if (targetWidth < 0) targetWidth = static_cast<int>(width);
    if (targetHeight < 0) targetHeight = static_cast<int>(height);
    // The flags are stored by surface index, and those indexes mean nothing for another decoder.
    keyFrames.clear();
    if (!exact) {
        for (auto it = decoderCache.begin(); it != decoderCache.end(); ++it) {
            const CUVIDDECODECREATEINFO& made = (*it)->createInfo;
            if (made.CodecType == codec && made.ChromaFormat == chroma &&
                made.bitDepthMinus8 == static_cast<unsigned long>(depthMinus8) && made.ulMaxWidth >= width &&
                made.ulMaxHeight >= height && !(*it)->interlaced) {
                // Holds its own reference before the erase, which destroys the cache's pointer and
                // makes the iterator invalid. Moving the entry to the back marks it as the most
                // recently used.
                std::shared_ptr<CuDecoder> found = *it;
                createInfo = found->createInfo;
                cuvid = found->cuvid;
                decoderCache.erase(it);
                decoderCache.push_back(found);
                currentDecoder = found;
                return true;
            }
        }
    }
    // Makes room before creating, so the number of open decoders does not pass the limit even for
    // a moment.
    TrimDecoderCache();
    // The output surface follows chroma and depth: 8 bits use one byte per sample, anything deeper
    // a 16-bit surface. Other chroma formats, 4:2:2 among them, are refused.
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
        // The decoder is created larger than the stream so that a later change of size can be
        // handled by ReconfigureDecoder without a new one. The first bucket that holds both sides
        // wins. If none does, a side beyond 1280x720 is rounded up to even: a width of 8193 gives
        // (8193 + 1) & ~1 = 8194.
        unsigned maxWidth = 1280;
        unsigned maxHeight = 720;
        for (const auto& bucket : kBuckets) {
            if (bucket[0] >= width && bucket[1] >= height) {
                maxWidth = bucket[0];
                maxHeight = bucket[1];
                break;
            }
        }
        if (maxWidth < width) maxWidth = (width + 1) & ~1u;
        if (maxHeight < height) maxHeight = (height + 1) & ~1u;
        createInfo.ulWidth = createInfo.ulMaxWidth = maxWidth;
        createInfo.ulHeight = createInfo.ulMaxHeight = maxHeight;
    }
    if (!PM_CUDA_OK(cuvidCreateDecoder(&cuvid, &createInfo), "cuvidCreateDecoder(&cuvid, &createInfo)")) {
        cuvid = nullptr;
        return false;
    }
    // The cache entry is what later gets destroyed; cuvid is a plain copy of its handle.
    auto made = std::make_shared<CuDecoder>();
    made->createInfo = createInfo;
    made->cuvid = cuvid;
    decoderCache.push_back(made);
    currentDecoder = made;
    return true;
}

// Drops decoders from the front, the least recently used, until one more fits. The limit is
// trackVidCount held between 1 and 5, or 2 without settings: a value of 9 becomes 5 and leaves at
// most 4, a value of 1 empties the cache.
void VideoDecoderCUDA::TrimDecoderCache() {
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
        PM_CUDA_OK(cuvidDestroyDecoder(oldest->cuvid), "cuvidDestroyDecoder(cudec->cuvid)");
    }
}

// Needs the context pushed by the caller. cuvid is only cleared, because its handle is one of the
// cached ones and would otherwise be destroyed twice.
void VideoDecoderCUDA::DestroyDecoders() {
    for (const std::shared_ptr<CuDecoder>& cached : decoderCache) {
        if (cached->cuvid)
            PM_CUDA_OK(cuvidDestroyDecoder(cached->cuvid), "cuvidDestroyDecoder(cudec->cuvid)");
    }
    decoderCache.clear();
    currentDecoder.reset();
    cuvid = nullptr;
}
