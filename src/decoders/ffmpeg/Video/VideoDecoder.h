#pragma once
// The software video decoder and the base of the hardware ones: opens libavcodec on the CPU or on a
// device type a subclass names, repairs broken time stamps, sends every frame through the mapping
// thread (copying hardware frames to host memory there) and keeps what the CUDA decoder uses: the
// Annex B bitstream filter, a packet hand-over queue and the VP9 packet pts.

#include <cstdint>
#include <memory>
#include <set>

extern "C" {
#include <libavutil/hwcontext.h>
}

#include "src/decoders/ffmpeg/AVDecoder.h"
#include "src/decoders/ffmpeg/AVDemuxer.h"

struct AVBSFContext;
class FFmpegVideoStream;
class GLDevice;

class VideoDecoder : public AVDecoder {
public:
    explicit VideoDecoder(GLDevice* device);
    ~VideoDecoder() override;

    // Every frame the decoder delivers carries this colour description.
    void SetColorParameter(const ColorParameter& parameter);
    // The hardware pixel format of a subclass; none for software decoding.
    virtual int GetHwPixelFormat();
    // Whether frames go to the GL layer as they are (hardware frames, memory-map output asked, no
    // reverse, deinterlacing or output format): the processing then skips its video filter.
    virtual bool UsesMemoryMap();
    // A codec context for the video stream, in software (AV_HWDEVICE_TYPE_NONE) or on the device
    // type; null, with a WARN line, when it cannot be opened.
    virtual AVCodecContext* OpenDecoder(AVHWDeviceType deviceType);

    // The CUDA decoder's packet entry: without memory mapping the codec's own SendPacket; else the
    // (filtered) packets go into the hand-over queue, a null packet queues one end mark.
    int sendToBSF(AVPacket* packet);
    // The Annex B filter for H.264 and HEVC; true also when none is needed.
    bool InitBitstreamFilter(int codecId);
    // The codec's header bytes: the filter's output parameters when a filter exists, else the
    // handle's. False when there are none.
    bool GetStreamHeader(const uint8_t*& data, int& size);
    void RememberPts(const AVPacket* packet);
    bool TakeSmallestPts(int64_t& pts);
    bool IsPacketQueueEmpty() { return packetQueue.Empty(); }
    PacketQueue& GetPacketQueue() { return packetQueue; }
    std::shared_ptr<FFmpegVideoStream> GetFFmpegVideoStream() const;
    GLDevice* GetGLDevice() const { return glDevice; }
    bool HasBitstreamFilter() const { return bitstreamFilter != nullptr; }

protected:
    bool OpenCodec() override;
    void mapToTex(std::shared_ptr<MediaFrame>& frame) override;
    void CloseCodec() override;
    void FlushCodec() override;
    int receiveDecodedFrame(std::shared_ptr<MediaFrame>& frame) override;
    // Replaces pts that run backwards or past the stream's end by the last good anchor plus whole
    // frames, never equal to the previous pts.
    void FixPts(int64_t& pts) override;
    std::shared_ptr<ColorParameter> GetColorParameter() override;

    GLDevice* glDevice = nullptr;
    PacketQueue packetQueue{AVDemuxer::kQueueCapacity};
    AVBSFContext* bitstreamFilter = nullptr;
    bool drainSent = false;
    std::shared_ptr<ColorParameter> colorParameter;
    std::set<int64_t> ptsSet;
    int64_t lastPts = -1;
    int64_t anchorPts = -1;
    int64_t framesSinceAnchor = -1;
    double frameDuration = -1.0;

private:
    void FreeBitstreamFilter();
};
