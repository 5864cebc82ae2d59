/*
 * Turns compressed audio packets into frame objects that carry a pts and a time base.
 * CreateCodecContext opens the codec for the stream of the attached file handle; after that
 * SendPacket feeds it and receiveDecodedFrame takes blocks out, both reporting FFmpeg's result as
 * one of the base's k codes. nextPts links successive blocks: a received block leaves the pts its
 * successor would have, and FlushCodec forgets it, so a first block without a pts after a flush
 * falls back to startPts.
 */
#include "src/decoders/ffmpeg/Audio/AudioDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include "src/decoders/ffmpeg/AVFramePool.h"
#include "src/decoders/ffmpeg/Audio/FFmpegAudioFrame.h"
#include "src/decoders/ffmpeg/FileHandleAccess.h"
#include "src/model/effectmodel/FileHandle.h"
#include "src/model/effectmodel/Stream.h"
#include "src/foundation/utils/Logging.h"

namespace {

std::string ErrorText(int code) {
    char text[64] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}

}  // namespace

AudioDecoder::AudioDecoder() = default;

AudioDecoder::~AudioDecoder() {
    Shutdown();
}

AVCodecContext* AudioDecoder::CreateCodecContext() {
    AVStream* stream = GetFormatStream(fileHandle);
    if (!stream || !stream->codecpar) return nullptr;
    const AVCodecParameters* parameters = stream->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (!codec) {
        LOG_WARN("audio Fount none decoder %d", static_cast<int>(parameters->codec_id));
        return nullptr;
    }
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (!context) {
        LOG_WARN("audio Codec context open faild for codec: %s", codec->name);
        return nullptr;
    }
    const int copied = avcodec_parameters_to_context(context, parameters);
    if (copied < 0) {
        LOG_WARN("audio Copy codec parameters failed: %s", ErrorText(copied).c_str());
        avcodec_free_context(&context);
        return nullptr;
    }
    if (context->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || context->ch_layout.nb_channels == 0) {
        // The count is read before av_channel_layout_uninit clears it. A layout with a count but
        // no order gets FFmpeg's default for that count, so 6 unspecified channels become 5.1; a
        // count of 0 becomes stereo.
        const int channels = context->ch_layout.nb_channels;
        av_channel_layout_uninit(&context->ch_layout);
        if (channels > 0) {
            av_channel_layout_default(&context->ch_layout, channels);
        } else {
            av_channel_layout_default(&context->ch_layout, 2);
            LOG_WARN("audio Codec context channels  = 0");
        }
    }
    context->pkt_timebase = stream->time_base;
    if (avcodec_open2(context, codec, nullptr) < 0) {
        avcodec_free_context(&context);
        return nullptr;
    }
    return context;
}

void AudioDecoder::CloseCodec() {
    avcodec_free_context(&codecContext);
    FreeFrame(&receiveFrame);
}

void AudioDecoder::FlushCodec() {
    nextPts = -1;
    AVDecoder::FlushCodec();
}

// kReceiveFirst means the packet was not taken: the codec's output must be drained and the same
// packet sent again. Other errors end in kAgain, so one damaged packet is not reported as
// kFailure.
int AudioDecoder::SendPacket(AVPacket* packet) {
    if (!codecContext) return kFailure;
    const int result = avcodec_send_packet(codecContext, packet);
    if (result == 0) return kDone;
    if (result == AVERROR_EOF) return kEnd;
    if (result == AVERROR(EAGAIN)) return kReceiveFirst;
    LOG_WARN("Audio Send packet faild: %s: ", ErrorText(result).c_str());
    return kAgain;
}

int AudioDecoder::receiveDecodedFrame(std::shared_ptr<MediaFrame>& frame) {
    if (!codecContext || !fileHandle) return kFailure;
    EnsureFrame(&receiveFrame, "AudioDecoder::receiveDecodedFrame");
    const int result = avcodec_receive_frame(codecContext, receiveFrame);
    if (result == 0) {
        if (!HasTimestamp(receiveFrame->pts)) receiveFrame->pts = nextPts >= 0 ? nextPts : startPts;
        Rational base{};
        if (std::shared_ptr<Stream> stream = fileHandle->GetStream()) base = stream->GetTimebase();
        if (receiveFrame->sample_rate > 0 && base.num > 0 && base.den > 0) {
            // A block of 1024 samples at 48000 Hz in a 1/90000 base lasts 1920 units, so pts 9000
            // sets nextPts to 10920.
            nextPts = receiveFrame->pts + av_rescale_q(receiveFrame->nb_samples,
                                                       AVRational{1, receiveFrame->sample_rate},
                                                       AVRational{base.num, base.den});
        }
        std::shared_ptr<FFmpegAudioFrame> made = MakeFFmpegAudioFrame(receiveFrame);
        made->SetPts(receiveFrame->pts);
        made->SetTimebase(base);
        // The frame object owns the AVFrame now; keeping the pointer would let CloseCodec free it
        // a second time.
        receiveFrame = nullptr;
        frame = std::move(made);
        return kDone;
    }
    if (result == AVERROR(EAGAIN)) return kAgain;
    if (result == AVERROR_EOF) return kEnd;
    LOG_WARN("Audio Decode faild: %s: ", ErrorText(result).c_str());
    return kFailure;
}
