#pragma once
// The quality a JPEG file was saved with, estimated from its luminance quantisation table: the
// upscalers trained on compressed photographs are chosen for sources whose blocks and ringing a
// clean upscaler would sharpen. Only the file's header is read (up to the first scan), by content
// and never by its name's extension; a truncated or malformed header gives no estimate.

#include <string>

class JpegQuality {
public:
    // Sources saved at a scale's limit or lower count as compressed for a first pass at that
    // scale. Above it the blocks are too faint for the compressed-photo upscaler to gain over the
    // clean one (tools/train/measure_choice.py on the held-out photographs, in models/README.md:
    // the network for degraded sources still leads by 0.09 dB at x2 quality 96 and by 0.07 dB at
    // x4 quality 94, where x4 quality 96 is a tie).
    static constexpr int kCompressedLimitX2 = 96;
    static constexpr int kCompressedLimitX4 = 94;

    // The IJG quality (1..100) whose scaled standard table is nearest the file's luminance table
    // (table 0, else the first one), or -1 for a file that is not a JPEG, cannot be read, or has no
    // quantisation table before its first scan.
    static int Estimate(const std::string& path);
    // The limit for a first model pass at this scale (x4 and above share the x4 one; x1 has none).
    static int CompressedLimit(int scale);
    // Whether an estimated quality (Estimate's result, -1 for none) is compressed at this scale.
    static bool IsCompressed(int quality, int scale);
};
