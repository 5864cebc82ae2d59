// The CUDA video decoder's decoder cache with a CUVID table faked here: bucket sizes, reuse by
// reconfiguring, trimming to the track count, decode failures; and its fallback open on this machine
// (no driver: FFmpeg's CUDA device fails, software decodes).

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "../PipelineTestSupport.h"
#include "src/decoders/ffmpeg/FFmpegDecoderSettings.h"
#include "src/decoders/ffmpeg/MediaDecoder.h"
#include "src/decoders/ffmpeg/Video/CudaTexture.h"
#include "src/decoders/ffmpeg/Video/CudaVideoData.h"
#include "src/decoders/ffmpeg/Video/VideoDecoderCUDA.h"
#include "src/model/effectmodel/SourceFrameQueue.h"

namespace {

// cuvid entry points are plain C functions without a user pointer, so what the fakes see is kept
// at file scope. Each info struct is copied on arrival, because the caller may reuse or change its
// own after the call. SetUp clears these three lists before each test.
std::vector<CUVIDDECODECREATEINFO> g_created;
std::vector<CUVIDRECONFIGUREDECODERINFO> g_reconfigured;
std::vector<CUvideodecoder> g_destroyed;
// What FakeDecode answers. A test may change it to make decoding fail; SetUp puts it back to
// success so the failure does not leak into the next test.
CUresult g_decodeResult = CUDA_SUCCESS;
// Nothing resets this counter, so handles stay distinct across tests. It is incremented before
// use: the first handle is 1, not 0, which HasCurrent would take for no decoder.
uintptr_t g_nextHandle = 0;

// CUDAAPI has to stay on each fake, since the calling convention is part of the function pointer
// type in the tables.
CUresult CUDAAPI FakeCreate(CUvideodecoder* decoder, CUVIDDECODECREATEINFO* info) {
    g_created.push_back(*info);
    *decoder = reinterpret_cast<CUvideodecoder>(++g_nextHandle);
    return CUDA_SUCCESS;
}
CUresult CUDAAPI FakeReconfigure(CUvideodecoder, CUVIDRECONFIGUREDECODERINFO* info) {
    g_reconfigured.push_back(*info);
    return CUDA_SUCCESS;
}
CUresult CUDAAPI FakeDestroy(CUvideodecoder decoder) {
    g_destroyed.push_back(decoder);
    return CUDA_SUCCESS;
}
CUresult CUDAAPI FakeDecode(CUvideodecoder, CUVIDPICPARAMS*) {
    return g_decodeResult;
}

// Contexts created minus contexts destroyed, so a leaked context leaves it above zero and a double
// destroy takes it below. The fixture does not reset it; a test that counts contexts has to.
int g_contexts = 0;
CUresult CUDAAPI FakeCtxCreate(CUcontext* context, unsigned int, CUdevice) {
    ++g_contexts;
    *context = reinterpret_cast<CUcontext>(0x10);
    return CUDA_SUCCESS;
}
// The out pointer may be null when the caller does not want the popped context. Otherwise it gets
// the same handle value FakeCtxCreate gave out.
CUresult CUDAAPI FakeCtxPop(CUcontext* context) {
    if (context) *context = reinterpret_cast<CUcontext>(0x10);
    return CUDA_SUCCESS;
}
CUresult CUDAAPI FakeCtxDestroy(CUcontext) {
    --g_contexts;
    return CUDA_SUCCESS;
}
CUresult CUDAAPI FakeLockCreate(CUvideoctxlock* lock, CUcontext) {
    *lock = reinterpret_cast<CUvideoctxlock>(0x20);
    return CUDA_SUCCESS;
}
CUresult CUDAAPI FakeLockDestroy(CUvideoctxlock) {
    return CUDA_SUCCESS;
}

// Makes the decoder's inner steps callable from the tests and installs the settings itself, so the
// cache, the callbacks and the texture pool can be driven without opening a file.
class TestCuda : public VideoDecoderCUDA {
public:
    explicit TestCuda(int32_t trackVidCount) : VideoDecoderCUDA(nullptr) {
        settings = std::make_shared<FFmpegDecoderSettings>();
        settings->trackVidCount = trackVidCount;
    }
    using VideoDecoderCUDA::CreateDecoder;
    using VideoDecoderCUDA::HandlePictureDecode;
    using VideoDecoderCUDA::HandleVideoSequence;
    using VideoDecoderCUDA::receiveDecodedFrame;
    using VideoDecoderCUDA::TakeCudaTexture;
    using VideoDecoderCUDA::CloseCodec;
    const CUVIDDECODECREATEINFO& Info() const { return createInfo; }
    // Returns the used count first and the free count second. Both are read under one hold of the
    // pool lock, so a texture moving between the sets is not counted twice or missed.
    std::pair<size_t, size_t> UsedAndFree() {
        std::lock_guard<std::mutex> lock(poolMutex);
        return {usedTextures.size(), freeTextures.size()};
    }
    size_t Cached() const { return decoderCache.size(); }
    bool HasCurrent() const { return currentDecoder != nullptr && cuvid != nullptr; }
};

// Describes a stream whose display area covers the whole coded size. Fields not set here stay
// zero, which for the bit depth fields means 8 bits.
CUVIDEOFORMAT Format(cudaVideoCodec codec, unsigned width, unsigned height) {
    CUVIDEOFORMAT format{};
    format.codec = codec;
    format.chroma_format = cudaVideoChromaFormat_420;
    format.coded_width = width;
    format.coded_height = height;
    format.display_area.right = static_cast<int>(width);
    format.display_area.bottom = static_cast<int>(height);
    format.min_num_decode_surfaces = 4;
    return format;
}

// Points CudaApi at tables that are members of the fixture. They start zeroed, so an entry no test
// fills is a null pointer. Decoders local to a test body are destroyed before TearDown, while the
// fakes are still installed; TearDown then withdraws the tables before the members go away.
class CudaDecoderTest : public ::testing::Test {
protected:
    void SetUp() override {
        cuvid.cuvidCreateDecoder = FakeCreate;
        cuvid.cuvidReconfigureDecoder = FakeReconfigure;
        cuvid.cuvidDestroyDecoder = FakeDestroy;
        cuvid.cuvidDecodePicture = FakeDecode;
        CudaApi::UseTables(&cuda, &cuvid, false, -1);
        g_created.clear();
        g_reconfigured.clear();
        g_destroyed.clear();
        g_decodeResult = CUDA_SUCCESS;
    }
    void TearDown() override { CudaApi::UseTables(nullptr, nullptr, false, -1); }

    CudaFunctions cuda{};
    CuvidFunctions cuvid{};
};

}  // namespace

TEST_F(CudaDecoderTest, FullHdGetsTheBucketDecoderThatASmallerStreamReusesByReconfiguring) {
    TestCuda decoder(2);
    // For a cuvid sequence callback, 0 means failure, 1 means go on, and a larger value also sets
    // the parser's number of decode surfaces. Here the format asks for at least 4 and the answer
    // is 5.
    EXPECT_EQ(decoder.HandleVideoSequence(Format(cudaVideoCodec_H264, 1920, 1080)), 5);
    ASSERT_EQ(g_created.size(), 1u);
    // The maximum size comes from the bucket, 1920x1088, while the target size is the stream's own
    // 1920x1080.
    EXPECT_EQ(g_created[0].ulMaxWidth, 1920u);
    EXPECT_EQ(g_created[0].ulMaxHeight, 1088u);
    EXPECT_EQ(g_created[0].ulTargetWidth, 1920u);
    EXPECT_EQ(g_created[0].ulTargetHeight, 1080u);
    EXPECT_EQ(g_created[0].OutputFormat, cudaVideoSurfaceFormat_NV12);
    // The decoder was made at the bucket size: the same format again sets it to the stream's size,
    // and a third time there is nothing to do.
    EXPECT_EQ(decoder.HandleVideoSequence(Format(cudaVideoCodec_H264, 1920, 1080)), 5);
    EXPECT_EQ(decoder.HandleVideoSequence(Format(cudaVideoCodec_H264, 1920, 1080)), 1);
    // Three calls gave one reconfiguration: the first call created the decoder, the second
    // reconfigured it and the third did neither.
    ASSERT_EQ(g_reconfigured.size(), 1u);
    // 1280x720 fits inside the 1920x1088 maximum, so the existing decoder is reconfigured. Its
    // record is entry 1, after the one from the repeated Full HD format.
    decoder.HandleVideoSequence(Format(cudaVideoCodec_H264, 1280, 720));
    EXPECT_EQ(g_created.size(), 1u);
    ASSERT_EQ(g_reconfigured.size(), 2u);
    EXPECT_EQ(g_reconfigured[1].ulWidth, 1280u);
    EXPECT_EQ(g_reconfigured[1].ulTargetHeight, 720u);
    EXPECT_EQ(decoder.Info().ulTargetWidth, 1280u);
    // The maximum must survive a reconfiguration: cuvid fixes it at creation, and a decoder can be
    // reconfigured only up to it.
    EXPECT_EQ(decoder.Info().ulMaxWidth, 1920u);
}

TEST_F(CudaDecoderTest, SizesBeyondTheBucketsAreRoundedUpToEven) {
    struct Case {
        unsigned width, height, maxWidth, maxHeight;
    };
    // 3000x1700 lands in the 4096x2160 bucket and 640x480 in 1280x720. 5000x3001 exceeds the
    // buckets and keeps its own size, with the odd height raised to 3002.
    for (const Case& item : {Case{3000, 1700, 4096, 2160}, Case{5000, 3001, 5000, 3002}, Case{640, 480, 1280, 720}}) {
        SCOPED_TRACE(item.width);
        // Together with the new decoder below, which starts with an empty cache, this makes entry
        // 0 the creation of the current case.
        g_created.clear();
        TestCuda decoder(2);
        ASSERT_TRUE(decoder.CreateDecoder(cudaVideoCodec_HEVC, item.width, item.height, cudaVideoChromaFormat_420, 0,
                                          5, -1, -1, false));
        ASSERT_EQ(g_created.size(), 1u);
        EXPECT_EQ(g_created[0].ulMaxWidth, item.maxWidth);
        EXPECT_EQ(g_created[0].ulMaxHeight, item.maxHeight);
        // The coded size is also the bucket's, not the stream's, which is why a stream of another
        // size still needs a reconfiguration afterwards.
        EXPECT_EQ(g_created[0].ulWidth, item.maxWidth);
    }
}

TEST_F(CudaDecoderTest, TheCacheKeepsTheTrackCountClampedToFive) {
    const cudaVideoCodec codecs[] = {cudaVideoCodec_MPEG1, cudaVideoCodec_MPEG2, cudaVideoCodec_MPEG4,
                                     cudaVideoCodec_VC1,   cudaVideoCodec_H264,  cudaVideoCodec_HEVC};
    {
        // A track count of 7 is cut to 5. The six codecs below share one size, so each needs its
        // own decoder, and the sixth creation pushes one out: 6 created, 5 kept, 1 destroyed.
        TestCuda decoder(7);
        for (cudaVideoCodec codec : codecs) {
            ASSERT_TRUE(decoder.CreateDecoder(codec, 1920, 1080, cudaVideoChromaFormat_420, 0, 5, -1, -1, false));
            EXPECT_LE(decoder.Cached(), 5u);
        }
        EXPECT_EQ(g_destroyed.size(), 1u);
        // A cached decoder of the same codec is reused, not created again.
        const size_t created = g_created.size();
        ASSERT_TRUE(decoder.CreateDecoder(cudaVideoCodec_H264, 1280, 720, cudaVideoChromaFormat_420, 0, 5, -1, -1, false));
        EXPECT_EQ(g_created.size(), created);
    }
    // Drops what the first decoder destroyed, including at the end of its scope, so the count
    // below belongs to the second decoder alone.
    g_destroyed.clear();
    TestCuda single(1);
    ASSERT_TRUE(single.CreateDecoder(cudaVideoCodec_H264, 1920, 1080, cudaVideoChromaFormat_420, 0, 5, -1, -1, false));
    // With room for one, the HEVC decoder displaces the H.264 one that was current until then, and
    // has to become current itself.
    ASSERT_TRUE(single.CreateDecoder(cudaVideoCodec_HEVC, 1920, 1080, cudaVideoChromaFormat_420, 0, 5, -1, -1, false));
    EXPECT_EQ(g_destroyed.size(), 1u);
    EXPECT_EQ(single.Cached(), 1u);
    EXPECT_TRUE(single.HasCurrent());
}

TEST_F(CudaDecoderTest, ATrimmedCurrentDecoderIsNotCurrentWhenTheNextCreationFails) {
    TestCuda decoder(1);
    ASSERT_TRUE(decoder.CreateDecoder(cudaVideoCodec_H264, 1920, 1080, cudaVideoChromaFormat_420, 0, 5, -1, -1, false));
    // 4:2:2 makes no decoder, after the cache made room.
    pipelinetest::LogLines log;
    EXPECT_FALSE(decoder.CreateDecoder(cudaVideoCodec_HEVC, 1920, 1080, cudaVideoChromaFormat_422, 0, 5, -1, -1, false));
    EXPECT_TRUE(log.Contains("Error chromaFmt for cuvid"));
    // The trimmed handle is already destroyed. Left as current, it would be used by the next
    // decode call.
    EXPECT_FALSE(decoder.HasCurrent());
    EXPECT_EQ(decoder.Cached(), 0u);
}

TEST_F(CudaDecoderTest, AFailingDecodeCallMakesTheNextReceiveAHardwareFailure) {
    TestCuda decoder(2);
    // The sequence has to come first: it creates the decoder that the picture is then handed to.
    decoder.HandleVideoSequence(Format(cudaVideoCodec_H264, 1920, 1080));
    g_decodeResult = CUDA_ERROR_UNKNOWN;
    CUVIDPICPARAMS picture{};
    picture.CurrPicIdx = 3;
    picture.intra_pic_flag = 1;
    // The callback still reports success to its caller. The failure is kept in the decoder and
    // comes out at the next receive.
    EXPECT_EQ(decoder.HandlePictureDecode(picture), 1);
    std::shared_ptr<MediaFrame> frame;
    EXPECT_EQ(decoder.receiveDecodedFrame(frame), AVDecoder::kHardwareFailure);
}

// A frame still holding a pooled texture when the decoder closes: the close takes the texture back,
// and when the frame lets go after the texture was handed out again, the newer use keeps it.
TEST_F(CudaDecoderTest, ATextureTakenBackByTheCloseStaysWithItsNewerUse) {
    TestCuda decoder(2);
    uint64_t firstLease = 0;
    std::shared_ptr<CudaTexture> texture = decoder.TakeCudaTexture(firstLease);
    // The frame data remembers the lease it was given along with the texture, and the lease is
    // what tells its use from a later one.
    auto data = std::make_unique<CudaVideoData>(texture, firstLease);
    EXPECT_EQ(decoder.UsedAndFree(), std::make_pair(size_t{1}, size_t{0}));
    decoder.CloseCodec();
    EXPECT_EQ(decoder.UsedAndFree(), std::make_pair(size_t{0}, size_t{1}));

    uint64_t secondLease = 0;
    std::shared_ptr<CudaTexture> again = decoder.TakeCudaTexture(secondLease);
    EXPECT_EQ(again, texture);
    // The pool hands out the same object under a new lease number, so the first lease no longer
    // matches it.
    EXPECT_NE(secondLease, firstLease);
    // Destroying the data tries to return the texture under the outdated lease. The counts stay at
    // one used and none free.
    data.reset();
    EXPECT_EQ(decoder.UsedAndFree(), std::make_pair(size_t{1}, size_t{0}));
    again->Recycle();
    EXPECT_EQ(decoder.UsedAndFree(), std::make_pair(size_t{0}, size_t{1}));
    // Giving it back twice leaves it in the free set once.
    again->Recycle();
    EXPECT_EQ(decoder.UsedAndFree(), std::make_pair(size_t{0}, size_t{1}));
}

TEST_F(CudaDecoderTest, TablesAndFormats) {
    EXPECT_EQ(VideoDecoderCUDA::CuvidCodec(AV_CODEC_ID_H264), cudaVideoCodec_H264);
    EXPECT_EQ(VideoDecoderCUDA::CuvidCodec(AV_CODEC_ID_MJPEG), cudaVideoCodec_JPEG);
    // A codec without a cuvid counterpart gives the enum's end value, so callers must compare with
    // it before using the result.
    EXPECT_EQ(VideoDecoderCUDA::CuvidCodec(AV_CODEC_ID_PNG), cudaVideoCodec_NumCodecs);
    int planes = 0;
    EXPECT_EQ(VideoDecoderCUDA::CuvidTextureFormat(cudaVideoChromaFormat_420, 0, planes), 7);
    EXPECT_EQ(planes, 2);
    EXPECT_EQ(VideoDecoderCUDA::CuvidTextureFormat(cudaVideoChromaFormat_420, 4, planes), 17);
    EXPECT_EQ(planes, 3);
    EXPECT_EQ(VideoDecoderCUDA::CuvidTextureFormat(cudaVideoChromaFormat_444, 2, planes), 23);
}

TEST_F(CudaDecoderTest, WithoutTheDriverTheOpenFallsBackToSoftware) {
    // Takes away the fakes that SetUp installed, so this open does not run against them.
    CudaApi::UseTables(nullptr, nullptr, false, -1);
    pipelinetest::OpenedMedia media = pipelinetest::OpenMedia("clip2s.mp4");
    VideoDecoderCUDA decoder(nullptr);
    EXPECT_TRUE(decoder.IsUsable());
    auto settings = std::make_shared<FFmpegDecoderSettings>();
    settings->hwDec = 0;
    ASSERT_TRUE(decoder.Open(settings, media.handle, media.demuxer.get(), 2));
    EXPECT_FALSE(decoder.IsHardware());
    EXPECT_FALSE(decoder.UsesMemoryMap());
    // The pixel format names the kind of decoder, not its state: it stays CUDA after the fall back
    // to software.
    EXPECT_EQ(decoder.GetHwPixelFormat(), AV_PIX_FMT_CUDA);
}

// A driver that makes contexts but cannot map pictures: the open falls back and the media decoder
// records both the memory-map failure and the CUDA kind on the file.
TEST_F(CudaDecoderTest, MemoryMapFailureIsRecordedAndTheFramesComeInSoftware) {
    // Context and lock calls are enough for the open to get started. The picture mapping entries
    // stay null in the zeroed table, so memory-map mode cannot be completed.
    cuda.cuCtxCreate = FakeCtxCreate;
    cuda.cuCtxPopCurrent = FakeCtxPop;
    cuda.cuCtxDestroy = FakeCtxDestroy;
    cuvid.cuvidCtxLockCreate = FakeLockCreate;
    cuvid.cuvidCtxLockDestroy = FakeLockDestroy;
    CudaApi::UseTables(&cuda, &cuvid, true, 0);
    g_contexts = 0;
    auto resource = std::make_shared<FFmpegResource>();
    ASSERT_TRUE(resource->Load(MediaFixture("clip2s.mp4")));
    std::shared_ptr<FileHandle> handle = resource->CreateFileHandle(resource->GetBestVideoStream()->index);
    // Declared outside the block because the log is checked after the media decoder is gone.
    pipelinetest::LogLines log;
    {
        MediaDecoder decoder(nullptr);
        auto settings = std::make_shared<FFmpegDecoderSettings>();
        settings->hwDec = 0;
        settings->graphicsMMP = true;
        auto sink = std::make_shared<SourceFrameQueue>(4);
        int owner = 0;
        DecodeFlags flags;
        flags.interrupt = true;
        // The single range from 0.0 to 0.0 yields one picture followed by an end marker, which the
        // two pops below take in that order.
        ASSERT_TRUE(decoder.Decode(&owner, resource, handle, settings, sink, {{0.0, 0.0}}, flags));
        std::shared_ptr<MediaFrame> frame = sink->Pop(nullptr);
        ASSERT_NE(frame, nullptr);
        EXPECT_FALSE(frame->IsEndMarker());
        // The stage is still the CUDA class after the fallback; software decoding happens inside
        // the same object.
        auto* cudaDecoder = dynamic_cast<VideoDecoderCUDA*>(decoder.GetDecoderStage());
        ASSERT_NE(cudaDecoder, nullptr);
        EXPECT_TRUE(cudaDecoder->IsUsable());
        EXPECT_FALSE(cudaDecoder->IsHardware());
        // The context made for the failed attempt lives as long as the decoder, even though the
        // pictures now come from software.
        EXPECT_EQ(g_contexts, 1);
        std::shared_ptr<MediaFrame> end = sink->Pop(nullptr);
        ASSERT_NE(end, nullptr);
        EXPECT_TRUE(end->IsEndMarker());
    }
    EXPECT_TRUE(log.Contains("Cuda memmap mode open failed."));
    // The file itself did open, through software, so it must not be marked as unopenable. Kind 0
    // is the value given as hwDec above.
    EXPECT_FALSE(handle->IsNotOpened());
    EXPECT_TRUE(handle->HasDecoderKind(0));
    // The decoder's context went with it.
    EXPECT_EQ(g_contexts, 0);
}
