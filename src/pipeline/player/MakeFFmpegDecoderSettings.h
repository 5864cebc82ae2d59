#pragma once
// The media decoder settings the per-image processing starts from (software decoding, no size
// limit, default threads); callers adjust single fields afterwards.

#include <memory>

#include "src/decoders/ffmpeg/FFmpegDecoderSettings.h"

std::shared_ptr<FFmpegDecoderSettings> MakeFFmpegDecoderSettings();
