#pragma once
// Turns each FFmpeg stream of an open file into a stream description while the media resource
// probes the file. Each answers whether the stream is usable; the resource drops the others.

struct AVFormatContext;
struct AVStream;
class ColorParameter;
class FFmpegAudioStream;
class FFmpegTextStream;
class FFmpegVideoStream;

// Still-or-moving, display size (non-square pixels corrected for moving pictures), rotation,
// frame rate, field order, colour and HDR, ICC primaries, codec identity, language and alpha.
bool InitVideoStream(AVFormatContext* context, AVStream* stream, FFmpegVideoStream& description);
// Codec and container names, rate, channels and layout; a stream without any duration fails.
bool InitAudioStream(AVFormatContext* context, AVStream* stream, FFmpegAudioStream& description);
// Reads every packet of the stream (moving the context's read position) into sections in
// milliseconds, and detects the text encoding.
bool InitTextStream(AVFormatContext* context, AVStream* stream, FFmpegTextStream& description);
// The primaries and white point of an ICC profile embedded in the file, when there is one.
void ReadIccProfile(const char* url, ColorParameter& color);
// Whether an FFmpeg pixel format carries alpha.
bool PixelFormatHasAlpha(int format);
