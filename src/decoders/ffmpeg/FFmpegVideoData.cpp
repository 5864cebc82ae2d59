#include "Decoder/FFmpegDecoder/FFmpegVideoData.h"

FFmpegVideoData::~FFmpegVideoData() = default;
