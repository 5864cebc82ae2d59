/*
 * Defines the virtual destructor, so deleting through this base runs the derived one.
 */
#include "src/decoders/ffmpeg/FFmpegVideoData.h"

FFmpegVideoData::~FFmpegVideoData() = default;
