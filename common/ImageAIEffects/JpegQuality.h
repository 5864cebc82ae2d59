#pragma once
// The quality a JPEG file was saved with, estimated from its luminance quantisation table: the
// upscalers trained on compressed photographs are chosen for sources whose blocks and ringing a
// clean upscaler would sharpen. Only the file's header is read (up to the first scan), by content
// and never by its name's extension; a truncated or malformed header gives no estimate.

#include <string>

class JpegQuality {
public:
    // Sources saved at this quality or lower count as compressed. Above it the blocks are too faint
    // for the compressed-photo upscalers to gain over the clean ones (measured in models/README.md).
    static constexpr int kCompressedLimit = 90;

    // The IJG quality (1..100) whose scaled standard table is nearest the file's luminance table
    // (table 0, else the first one), or -1 for a file that is not a JPEG, cannot be read, or has no
    // quantisation table before its first scan.
    static int Estimate(const std::string& path);
    // A JPEG whose estimated quality is at most kCompressedLimit.
    static bool IsCompressed(const std::string& path);
};
