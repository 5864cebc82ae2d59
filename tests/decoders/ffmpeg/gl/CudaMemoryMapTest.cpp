// The CUDA video decoder in memory-map mode on a driver faked here: a CUVID parser that calls back
// with sequence, decode and display records for each packet of a real clip, "device memory" in host
// memory that the fake copy writes into the registered GL textures, and the output textures made on
// Mesa (EGL) and read back with GL.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <future>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "../PipelineTestSupport.h"
#include "src/decoders/ffmpeg/FFmpegDecoderSettings.h"
#include "src/decoders/ffmpeg/MediaDecoder.h"
#include "src/decoders/ffmpeg/Video/CuDecoder.h"
#include "src/decoders/ffmpeg/Video/FFmpegVideoFrame.h"
#include "src/decoders/ffmpeg/Video/VideoDecoderCUDA.h"
#include "src/model/effectmodel/SourceFrameQueue.h"
#include "src/platform/egl/GLApi.h"
#include "src/gl/opengl/GlobalOpenGL.h"
#include "src/gl/opengl/Texture2D.h"
#include "tests/gl/opengl/GLTestSupport.h"

using namespace std::chrono_literals;

namespace {

// The clip every test decodes: 320x240 H.264 at 25 frames per second, a key frame every 25.
constexpr unsigned kWidth = 320;
constexpr unsigned kHeight = 240;
constexpr unsigned kPitch = 384;
constexpr int kGop = 25;

// What the fake driver does and what it saw. Its functions are plain C entry points, so the state
// is the test program's.
struct FakeDriver {
    // Behaviour.
    int progressive = 1;
    int repeatFirstField = 0;
    int failDecodeAt = -1;       // decode call number (from 0) that fails, and every later one
    int failMapAt = -1;          // map call number (from 0) that fails
    int displayIndexOffset = 0;  // display a picture index the decode callback never saw
    int depthMinus8 = 0;         // bit depth (less 8) the sequence announces
    unsigned pitch = kPitch;
    std::vector<uint8_t> surface;

    // Parser.
    CUVIDPARSERPARAMS parser{};
    bool parserAlive = false;
    bool sequenceSent = false;
    int pictures = 0;

    // Records.
    int decoders = 0;
    cudaVideoSurfaceFormat lastOutputFormat = cudaVideoSurfaceFormat_NV12;
    int reconfigurations = 0;
    std::vector<uint8_t> discontinuityBytes;  // payload of the last discontinuity packet
    int maps = 0;
    int unmaps = 0;
    int registrations = 0;
    int unregistrations = 0;
    std::vector<CUVIDPROCPARAMS> processing;
    std::map<uintptr_t, GLuint> textureOf;  // registered resource / array -> GL texture
    std::map<uintptr_t, int> planeOf;       // registered resource / array -> plane
    uintptr_t nextHandle = 0x1000;
};

FakeDriver* g_driver = nullptr;

uintptr_t NewHandle() {
    return ++g_driver->nextHandle;
}

CUresult CUDAAPI CtxCreate(CUcontext* context, unsigned int, CUdevice) {
    *context = reinterpret_cast<CUcontext>(NewHandle());
    return CUDA_SUCCESS;
}
CUresult CUDAAPI CtxDestroy(CUcontext) {
    return CUDA_SUCCESS;
}
CUresult CUDAAPI CtxPush(CUcontext) {
    return CUDA_SUCCESS;
}
CUresult CUDAAPI CtxPop(CUcontext*) {
    return CUDA_SUCCESS;
}
CUresult CUDAAPI ErrorName(CUresult, const char** text) {
    *text = "CUDA_ERROR_FAKE";
    return CUDA_SUCCESS;
}
CUresult CUDAAPI ErrorString(CUresult, const char** text) {
    *text = "fake failure";
    return CUDA_SUCCESS;
}
CUresult CUDAAPI RegisterImage(CUgraphicsResource* resource, GLuint texture, GLenum, unsigned int) {
    const uintptr_t handle = NewHandle();
    *resource = reinterpret_cast<CUgraphicsResource>(handle);
    g_driver->textureOf[handle] = texture;
    // Planes are registered Y, U, V in turn.
    g_driver->planeOf[handle] = g_driver->registrations % 2;
    ++g_driver->registrations;
    return CUDA_SUCCESS;
}
CUresult CUDAAPI MapResources(unsigned int, CUgraphicsResource*, CUstream) {
    return CUDA_SUCCESS;
}
CUresult CUDAAPI UnmapResources(unsigned int, CUgraphicsResource*, CUstream) {
    return CUDA_SUCCESS;
}
CUresult CUDAAPI MappedArray(CUarray* array, CUgraphicsResource resource, unsigned int, unsigned int) {
    // The array is the resource itself.
    *array = reinterpret_cast<CUarray>(resource);
    return CUDA_SUCCESS;
}
CUresult CUDAAPI Unregister(CUgraphicsResource) {
    ++g_driver->unregistrations;
    return CUDA_SUCCESS;
}
// Writes the rows of "device memory" into the GL texture behind the array (the GL context of the
// decoder's device is current while it copies).
CUresult CUDAAPI Copy2D(const CUDA_MEMCPY2D* copy, CUstream) {
    const auto handle = reinterpret_cast<uintptr_t>(copy->dstArray);
    if (!g_driver->textureOf.count(handle)) return CUDA_ERROR_UNKNOWN;
    glBindTexture(GL_TEXTURE_2D, g_driver->textureOf[handle]);
    GLint internal = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal);
    const bool wide = internal == GL_R16 || internal == GL_RG16;
    const bool twoChannels = internal == GL_RG8 || internal == GL_RG || internal == GL_RG16;
    const size_t texel = (wide ? 2 : 1) * (twoChannels ? 2 : 1);
    const auto* source = reinterpret_cast<const uint8_t*>(copy->srcDevice) + copy->srcY * copy->srcPitch;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(copy->srcPitch / texel));
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(copy->WidthInBytes / texel),
                    static_cast<GLsizei>(copy->Height), twoChannels ? GL_RG : GL_RED,
                    wide ? GL_UNSIGNED_SHORT : GL_UNSIGNED_BYTE, source);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    return CUDA_SUCCESS;
}
CUresult CUDAAPI StreamCreate(CUstream* stream, unsigned int) {
    *stream = reinterpret_cast<CUstream>(NewHandle());
    return CUDA_SUCCESS;
}
CUresult CUDAAPI StreamDestroy(CUstream) {
    return CUDA_SUCCESS;
}
CUresult CUDAAPI StreamSynchronize(CUstream) {
    return CUDA_SUCCESS;
}

CUresult CUDAAPI DecoderCaps(CUVIDDECODECAPS* caps) {
    caps->bIsSupported = 1;
    caps->nMaxWidth = 4096;
    caps->nMaxHeight = 4096;
    caps->nMaxMBCount = 65536;
    return CUDA_SUCCESS;
}
CUresult CUDAAPI CreateDecoder(CUvideodecoder* decoder, CUVIDDECODECREATEINFO* info) {
    ++g_driver->decoders;
    g_driver->lastOutputFormat = info->OutputFormat;
    *decoder = reinterpret_cast<CUvideodecoder>(NewHandle());
    return CUDA_SUCCESS;
}
CUresult CUDAAPI ReconfigureDecoder(CUvideodecoder, CUVIDRECONFIGUREDECODERINFO*) {
    ++g_driver->reconfigurations;
    return CUDA_SUCCESS;
}
CUresult CUDAAPI DestroyDecoder(CUvideodecoder) {
    return CUDA_SUCCESS;
}
CUresult CUDAAPI DecodePicture(CUvideodecoder, CUVIDPICPARAMS*) {
    const int call = g_driver->pictures - 1;
    return g_driver->failDecodeAt >= 0 && call >= g_driver->failDecodeAt ? CUDA_ERROR_UNKNOWN : CUDA_SUCCESS;
}
CUresult CUDAAPI MapFrame(CUvideodecoder, int, unsigned long long* pointer, unsigned int* pitch,
                          CUVIDPROCPARAMS* params) {
    const int call = g_driver->maps++;
    g_driver->processing.push_back(*params);
    if (call == g_driver->failMapAt) return CUDA_ERROR_UNKNOWN;
    *pointer = reinterpret_cast<uintptr_t>(g_driver->surface.data());
    *pitch = g_driver->pitch;
    return CUDA_SUCCESS;
}
CUresult CUDAAPI UnmapFrame(CUvideodecoder, unsigned long long) {
    ++g_driver->unmaps;
    return CUDA_SUCCESS;
}
CUresult CUDAAPI LockCreate(CUvideoctxlock* lock, CUcontext) {
    *lock = reinterpret_cast<CUvideoctxlock>(NewHandle());
    return CUDA_SUCCESS;
}
CUresult CUDAAPI LockDestroy(CUvideoctxlock) {
    return CUDA_SUCCESS;
}
CUresult CUDAAPI Lock(CUvideoctxlock, unsigned int) {
    return CUDA_SUCCESS;
}
CUresult CUDAAPI Unlock(CUvideoctxlock, unsigned int) {
    return CUDA_SUCCESS;
}
CUresult CUDAAPI CreateParser(CUvideoparser* parser, CUVIDPARSERPARAMS* params) {
    g_driver->parser = *params;
    g_driver->parserAlive = true;
    g_driver->sequenceSent = false;
    *parser = reinterpret_cast<CUvideoparser>(NewHandle());
    return CUDA_SUCCESS;
}
CUresult CUDAAPI DestroyParser(CUvideoparser) {
    g_driver->parserAlive = false;
    return CUDA_SUCCESS;
}
// Every packet with a payload is one picture, displayed at once; the end of the stream is a display
// call without information.
CUresult CUDAAPI ParseData(CUvideoparser, CUVIDSOURCEDATAPACKET* packet) {
    FakeDriver& d = *g_driver;
    void* user = d.parser.pUserData;
    if (packet->flags & CUVID_PKT_ENDOFSTREAM) {
        d.parser.pfnDisplayPicture(user, nullptr);
        return CUDA_SUCCESS;
    }
    if (packet->flags & CUVID_PKT_DISCONTINUITY) {
        d.discontinuityBytes.assign(packet->payload, packet->payload + packet->payload_size);
        d.sequenceSent = false;
        return CUDA_SUCCESS;
    }
    if (packet->payload_size == 0) return CUDA_SUCCESS;
    if (!d.sequenceSent) {
        CUVIDEOFORMAT format{};
        format.codec = d.parser.CodecType;
        format.chroma_format = cudaVideoChromaFormat_420;
        format.coded_width = kWidth;
        format.coded_height = kHeight;
        format.display_area.right = kWidth;
        format.display_area.bottom = kHeight;
        format.min_num_decode_surfaces = 4;
        format.bit_depth_luma_minus8 = static_cast<unsigned char>(d.depthMinus8);
        format.bit_depth_chroma_minus8 = static_cast<unsigned char>(d.depthMinus8);
        d.parser.pfnSequenceCallback(user, &format);
        d.sequenceSent = true;
    }
    const int number = d.pictures++;
    CUVIDPICPARAMS picture{};
    picture.CurrPicIdx = number % 8;
    picture.intra_pic_flag = number % kGop == 0 ? 1 : 0;
    d.parser.pfnDecodePicture(user, &picture);
    CUVIDPARSERDISPINFO display{};
    display.picture_index = number % 8 + d.displayIndexOffset;
    display.progressive_frame = d.progressive;
    display.repeat_first_field = d.repeatFirstField;
    display.top_field_first = 1;
    display.timestamp = packet->timestamp;
    d.parser.pfnDisplayPicture(user, &display);
    return CUDA_SUCCESS;
}

// An NV12 surface of the clip's size with rows `kPitch` bytes apart (the padding is never copied).
std::vector<uint8_t> PatternSurface() {
    std::vector<uint8_t> surface(static_cast<size_t>(kPitch) * (kHeight + kHeight / 2), 0xEE);
    for (unsigned y = 0; y < kHeight; ++y) {
        for (unsigned x = 0; x < kWidth; ++x)
            surface[y * kPitch + x] = static_cast<uint8_t>((x * 3 + y * 7) & 0xFF);
    }
    for (unsigned y = 0; y < kHeight / 2; ++y) {
        for (unsigned x = 0; x < kWidth / 2; ++x) {
            surface[(kHeight + y) * kPitch + 2 * x] = static_cast<uint8_t>((x * 5 + y) & 0xFF);
            surface[(kHeight + y) * kPitch + 2 * x + 1] = static_cast<uint8_t>((y * 9 + x) & 0xFF);
        }
    }
    return surface;
}

// One colour over the whole surface (limited-range YCbCr).
std::vector<uint8_t> SolidSurface(uint8_t y, uint8_t u, uint8_t v) {
    std::vector<uint8_t> surface(static_cast<size_t>(kPitch) * (kHeight + kHeight / 2), y);
    for (unsigned row = kHeight; row < kHeight + kHeight / 2; ++row) {
        for (unsigned x = 0; x < kWidth / 2; ++x) {
            surface[row * kPitch + 2 * x] = u;
            surface[row * kPitch + 2 * x + 1] = v;
        }
    }
    return surface;
}

// Opens the protected parts the tests look into.
class TestCuda : public VideoDecoderCUDA {
public:
    explicit TestCuda(GLDevice* device) : VideoDecoderCUDA(device) {}
    using VideoDecoderCUDA::CreateDecoder;
    size_t UsedTextures() {
        std::lock_guard<std::mutex> lock(poolMutex);
        return usedTextures.size();
    }
    size_t FreeTextures() {
        std::lock_guard<std::mutex> lock(poolMutex);
        return freeTextures.size();
    }
    bool CurrentIsInterlaced() const { return currentDecoder && currentDecoder->interlaced; }
};

// What a frame looked like when it arrived. Frames are not kept (their textures come from the
// device's bounded pool), except those a test asks for.
struct Seen {
    int64_t pts = 0;
    bool afterSeek = false;
    bool converted = false;
    bool hasTexture = false;
    int width = 0;
    int height = 0;
};

struct Received {
    std::vector<Seen> frames;
    std::map<size_t, std::shared_ptr<MediaFrame>> kept;
    bool sawEnd = false;
};

class CudaMemoryMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        driver.surface = PatternSurface();
        g_driver = &driver;
        cuda.cuCtxCreate = CtxCreate;
        cuda.cuCtxDestroy = CtxDestroy;
        cuda.cuCtxPushCurrent = CtxPush;
        cuda.cuCtxPopCurrent = CtxPop;
        cuda.cuGetErrorName = ErrorName;
        cuda.cuGetErrorString = ErrorString;
        cuda.cuGraphicsGLRegisterImage = RegisterImage;
        cuda.cuGraphicsMapResources = MapResources;
        cuda.cuGraphicsUnmapResources = UnmapResources;
        cuda.cuGraphicsSubResourceGetMappedArray = MappedArray;
        cuda.cuGraphicsUnregisterResource = Unregister;
        cuda.cuMemcpy2DAsync = Copy2D;
        cuda.cuStreamCreate = StreamCreate;
        cuda.cuStreamDestroy = StreamDestroy;
        cuda.cuStreamSynchronize = StreamSynchronize;
        cuvid.cuvidGetDecoderCaps = DecoderCaps;
        cuvid.cuvidCreateDecoder = CreateDecoder;
        cuvid.cuvidReconfigureDecoder = ReconfigureDecoder;
        cuvid.cuvidDestroyDecoder = DestroyDecoder;
        cuvid.cuvidDecodePicture = DecodePicture;
        cuvid.cuvidMapVideoFrame = MapFrame;
        cuvid.cuvidUnmapVideoFrame = UnmapFrame;
        cuvid.cuvidCtxLockCreate = LockCreate;
        cuvid.cuvidCtxLockDestroy = LockDestroy;
        cuvid.cuvidCtxLock = Lock;
        cuvid.cuvidCtxUnlock = Unlock;
        cuvid.cuvidCreateVideoParser = CreateParser;
        cuvid.cuvidParseVideoData = ParseData;
        cuvid.cuvidDestroyVideoParser = DestroyParser;
        CudaApi::UseTables(&cuda, &cuvid, true, 0);
        // Not held by this thread while decoding: the decoder's threads take it.
        device = GlobalOpenGL::Instance().AcquireDevice("CudaMemoryMapTest", true);
        ASSERT_NE(device, nullptr);
    }
    void TearDown() override {
        CudaApi::UseTables(nullptr, nullptr, false, -1);
        if (device) device->Recycle();
        g_driver = nullptr;
    }

    std::shared_ptr<FFmpegDecoderSettings> MemoryMapSettings() {
        auto settings = std::make_shared<FFmpegDecoderSettings>();
        settings->hwDec = 0;
        settings->graphicsMMP = true;
        return settings;
    }

    // Opens the clip on a decoder of the device and receives every frame up to the end mark.
    Received DecodeClip(TestCuda& decoder, const std::shared_ptr<FFmpegDecoderSettings>& settings,
                        std::vector<size_t> keep = {}) {
        media = pipelinetest::OpenMedia("clip2s.mp4");
        EXPECT_TRUE(decoder.Open(settings, media.handle, media.demuxer.get(), 2));
        EXPECT_TRUE(decoder.UsesMemoryMap());
        EXPECT_TRUE(media.demuxer->SeekAndStart(TimeKey(0.0)));
        EXPECT_TRUE(decoder.Start(0));
        return pipelinetest::WithTimeout<Received>(
            [&decoder, keep] {
                Received result;
                while (result.frames.size() < 500) {
                    std::shared_ptr<MediaFrame> frame = decoder.ReceiveFrame();
                    if (!frame) {
                        result.sawEnd = true;
                        break;
                    }
                    Seen seen;
                    seen.pts = frame->GetPts();
                    if (auto* video = dynamic_cast<VideoFrame*>(frame.get())) {
                        seen.afterSeek = video->GetAfterSeek();
                        seen.converted = video->IsColorConverted();
                        seen.hasTexture = video->HasTexture();
                        seen.width = video->GetWidth();
                        seen.height = video->GetHeight();
                    }
                    if (std::find(keep.begin(), keep.end(), result.frames.size()) != keep.end()) {
                        result.kept[result.frames.size()] = frame;
                    }
                    result.frames.push_back(seen);
                }
                return result;
            },
            [&decoder] { decoder.Stop(false); });
    }

    Texture2D* TextureOf(const std::shared_ptr<MediaFrame>& frame) {
        auto* video = dynamic_cast<VideoFrame*>(frame.get());
        return video ? video->GetTexture() : nullptr;
    }

    FakeDriver driver;
    CudaFunctions cuda{};
    CuvidFunctions cuvid{};
    GLDevice* device = nullptr;
    pipelinetest::OpenedMedia media;
};

}  // namespace

TEST_F(CudaMemoryMapTest, PicturesArriveAsTexturesOfTheirOwnCopiedOnTheGpu) {
    LogCapture log;
    TestCuda decoder(device);
    Received got = DecodeClip(decoder, MemoryMapSettings(), {0, 49});
    EXPECT_TRUE(got.sawEnd);
    EXPECT_TRUE(log.Contains("CUDA(memmap) open success."));
    EXPECT_TRUE(decoder.IsHardware());
    ASSERT_EQ(got.frames.size(), 50u);
    EXPECT_EQ(driver.maps, 50);
    EXPECT_EQ(driver.unmaps, 50);

    // Time stamps of the packets, one frame duration (512 in the clip's 1/12800) apart; the decoded
    // intra pictures are the key marks.
    for (size_t i = 0; i < got.frames.size(); ++i) {
        SCOPED_TRACE(i);
        const Seen& seen = got.frames[i];
        EXPECT_EQ(seen.pts, static_cast<int64_t>(i) * 512);
        EXPECT_EQ(seen.afterSeek, i % kGop == 0);
        EXPECT_FALSE(seen.converted);
        EXPECT_TRUE(seen.hasTexture);
        EXPECT_EQ(seen.width, static_cast<int>(kWidth));
        EXPECT_EQ(seen.height, static_cast<int>(kHeight));
    }
    // The pooled textures went back and were used again: a handful for fifty pictures, each
    // registered once (two planes).
    EXPECT_EQ(decoder.UsedTextures(), 0u);
    EXPECT_GE(decoder.FreeTextures(), 1u);
    EXPECT_LE(decoder.FreeTextures(), 4u);
    EXPECT_EQ(driver.registrations, 2 * static_cast<int>(decoder.FreeTextures()));
    // The parser: one decode surface, a display delay of 4, the stream's header bytes.
    EXPECT_EQ(driver.parser.ulMaxNumDecodeSurfaces, 1u);
    EXPECT_EQ(driver.parser.ulMaxDisplayDelay, 4u);
    ASSERT_NE(driver.parser.pExtVideoInfo, nullptr);
    EXPECT_GT(driver.parser.pExtVideoInfo->format.seqhdr_data_length, 4u);
    // H.264 header bytes in Annex B form start with a start code.
    const unsigned char* header = driver.parser.pExtVideoInfo->raw_seqhdr_data;
    EXPECT_TRUE(header[0] == 0 && header[1] == 0 && (header[2] == 1 || (header[2] == 0 && header[3] == 1)));

    GLEnvironment env(device);
    FrameBufferObject fbo;
    for (const auto& [index, frame] : got.kept) {
        SCOPED_TRACE(index);
        Texture2D* texture = TextureOf(frame);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetFormat(), ImagePixelFormat::NV12);
        int w = 0, h = 0;
        texture->GetSize(w, h);
        EXPECT_EQ(w, static_cast<int>(kWidth));
        EXPECT_EQ(h, static_cast<int>(kHeight));
        const std::vector<uint8_t> luma = ReadPlane(fbo, texture, 0, kWidth * kHeight);
        const std::vector<uint8_t> chroma = ReadPlane(fbo, texture, 1, kWidth * kHeight / 2);
        int lumaMismatches = 0;
        int chromaMismatches = 0;
        for (unsigned y = 0; y < kHeight; ++y) {
            for (unsigned x = 0; x < kWidth; ++x) {
                if (luma[y * kWidth + x] != driver.surface[y * kPitch + x]) ++lumaMismatches;
            }
        }
        for (unsigned y = 0; y < kHeight / 2; ++y) {
            for (unsigned x = 0; x < kWidth; ++x) {
                if (chroma[y * kWidth + x] != driver.surface[(kHeight + y) * kPitch + x]) ++chromaMismatches;
            }
        }
        EXPECT_EQ(lumaMismatches, 0);
        EXPECT_EQ(chromaMismatches, 0);
    }
    got.kept.clear();

    // Closing releases the GPU objects of the pooled textures and the parser.
    decoder.Stop(true);
    EXPECT_EQ(driver.unregistrations, driver.registrations);
    EXPECT_FALSE(driver.parserAlive);
}

// Streams CUVID cannot take (a codec outside its table, an RGB picture) open without memory mapping,
// after the WARN line, with the mapping flag cleared; here that ends in software.
TEST_F(CudaMemoryMapTest, StreamsOutsideTheTablesOpenWithoutMemoryMapping) {
    struct Case {
        const char* file;
        int pixelFormat;  // -1: the stream's own
    };
    for (const Case& item : {Case{"one.png", -1}, Case{"clip2s.mp4", AV_PIX_FMT_RGB24}}) {
        SCOPED_TRACE(item.file);
        LogCapture log;
        pipelinetest::OpenedMedia opened = pipelinetest::OpenMedia(item.file);
        auto stream = std::dynamic_pointer_cast<FFmpegVideoStream>(opened.handle->GetStream());
        ASSERT_NE(stream, nullptr);
        if (item.pixelFormat >= 0) stream->PixelFormat = item.pixelFormat;
        auto settings = MemoryMapSettings();
        TestCuda decoder(device);
        ASSERT_TRUE(decoder.Open(settings, opened.handle, opened.demuxer.get(), 2));
        EXPECT_TRUE(log.Contains("Cuda memmap mode open failed."));
        EXPECT_FALSE(settings->graphicsMMP);
        EXPECT_FALSE(decoder.UsesMemoryMap());
        EXPECT_FALSE(decoder.IsHardware());
        EXPECT_FALSE(driver.parserAlive);
        EXPECT_EQ(driver.decoders, 0);
        decoder.Stop(true);
    }
}

// A seek flushes the parser: the end of the stream, then the stream's header bytes again; the next
// sequence configures the decoder anew and decoding goes on from the new position.
TEST_F(CudaMemoryMapTest, AfterASeekTheParserGetsTheHeaderAgainAndDecodingGoesOn) {
    TestCuda decoder(device);
    media = pipelinetest::OpenMedia("clip2s.mp4");
    ASSERT_TRUE(decoder.Open(MemoryMapSettings(), media.handle, media.demuxer.get(), 2));
    ASSERT_TRUE(media.demuxer->SeekAndStart(TimeKey(0.0)));
    ASSERT_TRUE(decoder.Start(0));
    for (int i = 0; i < 5; ++i) ASSERT_NE(decoder.ReceiveFrame(), nullptr);
    const int reconfigurationsBefore = driver.reconfigurations;
    driver.discontinuityBytes.clear();

    decoder.Flush();
    ASSERT_TRUE(media.demuxer->SeekAndStart(TimeKey(1000.0)));
    ASSERT_TRUE(decoder.Start(25 * 512));
    std::vector<int64_t> pts;
    const bool ended = pipelinetest::WithTimeout<bool>(
        [&] {
            while (true) {
                std::shared_ptr<MediaFrame> frame = decoder.ReceiveFrame();
                if (!frame) return true;
                pts.push_back(frame->GetPts());
            }
        },
        [&decoder] { decoder.Stop(false); });
    EXPECT_TRUE(ended);
    ASSERT_FALSE(pts.empty());
    EXPECT_EQ(pts.front(), 25 * 512);
    EXPECT_EQ(pts.back(), 49 * 512);
    ASSERT_NE(driver.parser.pExtVideoInfo, nullptr);
    const CUVIDEOFORMATEX& header = *driver.parser.pExtVideoInfo;
    ASSERT_EQ(driver.discontinuityBytes.size(), header.format.seqhdr_data_length);
    EXPECT_TRUE(std::equal(driver.discontinuityBytes.begin(), driver.discontinuityBytes.end(),
                           header.raw_seqhdr_data));
    EXPECT_GT(driver.reconfigurations, reconfigurationsBefore);
    decoder.Stop(true);
}

TEST_F(CudaMemoryMapTest, RepeatFirstFieldGivesThreeFramesAndTheDecoderIsNeverReused) {
    driver.progressive = 0;
    driver.repeatFirstField = 1;
    TestCuda decoder(device);
    Received got = DecodeClip(decoder, MemoryMapSettings());
    EXPECT_TRUE(got.sawEnd);
    ASSERT_EQ(got.frames.size(), 150u);
    for (size_t picture = 0; picture < 50; ++picture) {
        SCOPED_TRACE(picture);
        const int64_t ts = static_cast<int64_t>(picture) * 512;
        EXPECT_EQ(got.frames[3 * picture].pts, ts);
        EXPECT_EQ(got.frames[3 * picture + 1].pts, ts + 256);
        EXPECT_EQ(got.frames[3 * picture + 2].pts, ts + 256);
        EXPECT_TRUE(got.frames[3 * picture + 2].hasTexture);
    }
    // Fields: the second one of each picture is marked, none is unpaired.
    ASSERT_EQ(driver.processing.size(), 150u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(driver.processing[i].second_field, i == 1 ? 1 : 0);
        EXPECT_EQ(driver.processing[i].unpaired_field, 0);
        EXPECT_EQ(driver.processing[i].top_field_first, 1);
    }
    EXPECT_TRUE(decoder.CurrentIsInterlaced());
    // A later stream of the same codec and size that would fit gets a decoder of its own.
    const int before = driver.decoders;
    ASSERT_TRUE(decoder.CreateDecoder(cudaVideoCodec_H264, kWidth, kHeight, cudaVideoChromaFormat_420, 0, 5,
                                      -1, -1, false));
    EXPECT_EQ(driver.decoders, before + 1);
}

TEST_F(CudaMemoryMapTest, APictureAboveTheOutputLimitComesOutFittedAsColourConvertedRgba) {
    // Limited-range red.
    driver.surface = SolidSurface(81, 90, 240);
    auto settings = MemoryMapSettings();
    settings->maxWidth = 160;
    settings->maxHeight = 160;
    TestCuda decoder(device);
    Received got = DecodeClip(decoder, settings, {10});
    ASSERT_EQ(got.frames.size(), 50u);
    for (const Seen& seen : got.frames) {
        EXPECT_TRUE(seen.converted);
        EXPECT_EQ(seen.width, 160);
        EXPECT_EQ(seen.height, 120);
    }
    ASSERT_EQ(got.kept.count(10), 1u);
    Texture2D* texture = TextureOf(got.kept[10]);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetFormat(), ImagePixelFormat::RGBA);
    int w = 0, h = 0;
    texture->GetSize(w, h);
    EXPECT_EQ(w, 160);
    EXPECT_EQ(h, 120);

    GLEnvironment env(device);
    FrameBufferObject fbo;
    const std::vector<uint8_t> pixels = ReadPlane(fbo, texture, 0, 160 * 120 * 4);
    for (size_t at : {size_t{0}, size_t{60 * 160 + 80}, size_t{160 * 120 - 1}}) {
        SCOPED_TRACE(at);
        EXPECT_GT(pixels[at * 4 + 0], 200);
        EXPECT_LT(pixels[at * 4 + 1], 80);
        EXPECT_LT(pixels[at * 4 + 2], 80);
    }
    got.kept.clear();
}

// A 12-bit 4:2:0 sequence gets a decoder writing the interleaved 16-bit surface, and its pictures
// keep that layout in their textures.
TEST_F(CudaMemoryMapTest, DeepFourTwoZeroPicturesKeepTheInterleavedSixteenBitLayout) {
    driver.depthMinus8 = 4;
    driver.pitch = 2 * kPitch;
    driver.surface.assign(static_cast<size_t>(driver.pitch) * (kHeight + kHeight / 2), 0xEE);
    for (unsigned y = 0; y < kHeight + kHeight / 2; ++y) {
        for (unsigned x = 0; x < kWidth; ++x) {
            const uint16_t value = static_cast<uint16_t>(((x * 3 + y * 7) & 0xFFF) << 4);
            std::memcpy(&driver.surface[y * driver.pitch + 2 * x], &value, 2);
        }
    }
    TestCuda decoder(device);
    Received got = DecodeClip(decoder, MemoryMapSettings(), {0});
    ASSERT_EQ(got.frames.size(), 50u);
    EXPECT_EQ(driver.lastOutputFormat, cudaVideoSurfaceFormat_P016);
    ASSERT_EQ(got.kept.count(0), 1u);
    Texture2D* texture = TextureOf(got.kept[0]);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetFormat(), ImagePixelFormat::P010);

    GLEnvironment env(device);
    FrameBufferObject fbo;
    const std::vector<uint8_t> luma = ReadPlane(fbo, texture, 0, kWidth * kHeight * 2);
    const std::vector<uint8_t> chroma = ReadPlane(fbo, texture, 1, kWidth * kHeight);
    int mismatches = 0;
    for (unsigned y = 0; y < kHeight; ++y) {
        if (std::memcmp(&luma[y * kWidth * 2], &driver.surface[y * driver.pitch], kWidth * 2) != 0)
            ++mismatches;
    }
    for (unsigned y = 0; y < kHeight / 2; ++y) {
        if (std::memcmp(&chroma[y * kWidth * 2], &driver.surface[(kHeight + y) * driver.pitch], kWidth * 2) !=
            0)
            ++mismatches;
    }
    EXPECT_EQ(mismatches, 0);
    got.kept.clear();
}

TEST_F(CudaMemoryMapTest, APictureIndexTheDecoderNeverSawIsNoKeyFrame) {
    driver.displayIndexOffset = 100;
    TestCuda decoder(device);
    Received got = DecodeClip(decoder, MemoryMapSettings());
    ASSERT_EQ(got.frames.size(), 50u);
    for (const Seen& seen : got.frames) EXPECT_FALSE(seen.afterSeek);
}

TEST_F(CudaMemoryMapTest, AFailedMapDropsThatPictureAndTheStreamGoesOn) {
    driver.failMapAt = 3;
    LogCapture log;
    TestCuda decoder(device);
    Received got = DecodeClip(decoder, MemoryMapSettings());
    EXPECT_TRUE(got.sawEnd);
    ASSERT_EQ(got.frames.size(), 49u);
    std::vector<int64_t> pts;
    for (const Seen& seen : got.frames) {
        pts.push_back(seen.pts);
        EXPECT_TRUE(seen.hasTexture);
    }
    EXPECT_EQ(std::count(pts.begin(), pts.end(), 3 * 512), 0);
    EXPECT_EQ(pts.back(), 49 * 512);
    // Only successful maps are unmapped; the texture of the failed one went back to the pool.
    EXPECT_EQ(driver.unmaps, 49);
    EXPECT_EQ(decoder.UsedTextures(), 0u);
    bool warned = false;
    for (const CLogRecord& record : log.Records()) {
        if (record.message.find("cuvidMapVideoFrame64") != std::string::npos &&
            record.message.find("CUDA error ") == 0 &&
            record.message.find("CUDA_ERROR_FAKE - fake failure") != std::string::npos &&
            record.level == LOGLEVEL_WARN) {
            warned = true;
        }
    }
    EXPECT_TRUE(warned);
}

// A decode call that fails ends the hardware task without an end mark; the media decoder's
// software retry delivers the rest and the one end mark, and the file remembers that CUDA failed.
TEST_F(CudaMemoryMapTest, AFailingDecodeRestartsTheTaskInSoftware) {
    driver.failDecodeAt = 5;
    auto resource = std::make_shared<FFmpegResource>();
    ASSERT_TRUE(resource->Load(MediaFixture("clip2s.mp4")));
    std::shared_ptr<FileHandle> handle = resource->CreateFileHandle(resource->GetBestVideoStream()->index);
    auto sink = std::make_shared<SourceFrameQueue>(4);
    int owner = 0;
    std::vector<std::shared_ptr<MediaFrame>> frames;
    int endMarks = 0;
    {
        MediaDecoder decoder(device);
        DecodeFlags flags;
        flags.interrupt = true;
        ASSERT_TRUE(decoder.Decode(&owner, resource, handle, MemoryMapSettings(), sink,
                                   {{TimeKey(0.0), TimeKey(1960.0)}}, flags));
        auto collected = std::async(std::launch::async, [&] {
            while (true) {
                std::shared_ptr<MediaFrame> frame = sink->Pop(nullptr);
                if (!frame) return;
                if (frame->IsEndMarker()) {
                    ++endMarks;
                    return;
                }
                frames.push_back(std::move(frame));
            }
        });
        if (collected.wait_for(30s) != std::future_status::ready) {
            ADD_FAILURE() << "no end mark within the time-out";
            sink->SetRunning(false);
        }
        collected.get();
        EXPECT_FALSE(decoder.GetDecoderStage()->IsHardware());
        // Nothing else arrives once the decoder is idle: the failed task had no end mark of its own.
        const auto until = std::chrono::steady_clock::now() + 20s;
        while (!decoder.IsIdle() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(2ms);
        EXPECT_TRUE(decoder.IsIdle());
        EXPECT_EQ(sink->Size(), 0);
    }
    EXPECT_EQ(endMarks, 1);
    EXPECT_TRUE(handle->HasDecoderKind(0));
    ASSERT_FALSE(frames.empty());
    // The software frames carry their decoded picture; the range runs to its last frame.
    bool software = false;
    for (const auto& frame : frames) {
        auto* video = dynamic_cast<FFmpegVideoFrame*>(frame.get());
        if (video && video->HasNativeFrame()) software = true;
    }
    EXPECT_TRUE(software);
    EXPECT_EQ(frames.back()->GetPts(), 49 * 512);
    frames.clear();
}
