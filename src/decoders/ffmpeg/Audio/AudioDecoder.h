#pragma once
// The audio decoder: decodes a stream's packets into blocks of samples in the codec's own format and
// gives every block a continuous pts (blocks without one continue from the previous block, or from
// the start pts after a seek).

#include <cstdint>

#include "src/decoders/ffmpeg/AVDecoder.h"

class AudioDecoder : public AVDecoder {
public:
    AudioDecoder();
    ~AudioDecoder() override;

protected:
    void CloseCodec() override;
    void FlushCodec() override;
    int SendPacket(AVPacket* packet) override;
    int receiveDecodedFrame(std::shared_ptr<MediaFrame>& frame) override;
    AVCodecContext* CreateCodecContext() override;

    int64_t nextPts = -1;
};
