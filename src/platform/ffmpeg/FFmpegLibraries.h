#pragma once
// FFmpeg's libraries (libavutil, libswscale, libavcodec, libavformat, libavfilter and what they
// bring, over a hundred libraries) loaded on their first use instead of with the program: their
// loading and relocation would otherwise come before the first window, which a still picture never
// needs. This library defines, under their own names and with FFmpeg's own declarations, the FFmpeg
// functions the product calls; the first call of any of them loads the libraries by the absolute
// paths found at configure time, and every call goes on to FFmpeg's function.
//
// When the libraries cannot be loaded, nothing crashes: the functions give FFmpeg's own kind of
// failure (a null pointer, AVERROR(ELIBACC), no effect) and the media decoder reports Error().
// Log settings made before the load (av_log_set_level, av_log_set_callback) do not load the
// libraries; they are kept and applied when the libraries load.

#include <string>

class FFmpegLibraries {
public:
    // Loads the libraries and finds every function, once per process (later calls only answer);
    // false when a library or a function is missing. The libraries stay loaded until the process
    // ends, as if linked.
    static bool Load();
    // Loads as Load does; why it failed ("the media libraries could not be loaded: ", the file and
    // the loader's text), or empty.
    static std::string Error();
    // Whether any of FFmpeg's libraries is in this process (loaded by Load or by anything else).
    static bool Loaded();
};
