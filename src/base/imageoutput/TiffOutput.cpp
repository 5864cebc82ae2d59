/*
 * Encodes a whole RGB or RGBA picture as a deflated TIFF in memory and then writes it to the open
 * file in one piece. Both cvColorCon and cvColorConWide end in encode, which drives libtiff
 * through the Memory callbacks over a local MemoryFile. Resolution, bit depth, profile and EXIF
 * are read during that call, so they must be set before it. Nothing reaches the output file until
 * libtiff has finished, so a failed encode writes no bytes to it.
 */
#include "src/base/imageoutput/TiffOutput.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <tiffio.h>

#include "src/base/imageoutput/OutputIccProfile.h"
#include "src/foundation/utils/Logging.h"

namespace {

// A growing file in memory for libtiff's client I/O (it seeks back to write its directories).
struct MemoryFile {
    std::vector<uint8_t> bytes;
    toff_t position = 0;
};

// Returns a short count near the end and 0 at or past it. With 10 bytes held and position 8, a
// request for 4 copies 2.
tsize_t MemoryRead(thandle_t handle, tdata_t data, tsize_t size) {
    auto* file = static_cast<MemoryFile*>(handle);
    if (file->position >= file->bytes.size()) return 0;
    const tsize_t n = std::min<tsize_t>(size, static_cast<tsize_t>(file->bytes.size() - file->position));
    std::memcpy(data, file->bytes.data() + file->position, static_cast<size_t>(n));
    file->position += static_cast<toff_t>(n);
    return n;
}

// Grows the buffer only when the write passes its end, so going back to patch an offset overwrites
// in place. Bytes skipped by an earlier seek past the end become zeros through resize.
tsize_t MemoryWrite(thandle_t handle, tdata_t data, tsize_t size) {
    auto* file = static_cast<MemoryFile*>(handle);
    const size_t end = static_cast<size_t>(file->position) + static_cast<size_t>(size);
    try {
        if (end > file->bytes.size()) file->bytes.resize(end);
    } catch (const std::bad_alloc&) {
        // The exception must not travel through libtiff's C frames; -1 reports the failed write
        // instead.
        return -1;
    }
    std::memcpy(file->bytes.data() + file->position, data, static_cast<size_t>(size));
    file->position = end;
    return size;
}

toff_t MemorySeek(thandle_t handle, toff_t offset, int whence) {
    auto* file = static_cast<MemoryFile*>(handle);
    toff_t base = 0;
    if (whence == SEEK_CUR) base = file->position;
    if (whence == SEEK_END) base = file->bytes.size();
    file->position = base + offset;
    return file->position;
}

// Nothing to release: the MemoryFile belongs to encode, which still needs its bytes after
// TIFFClose.
int MemoryClose(thandle_t) {
    return 0;
}

toff_t MemorySize(thandle_t handle) {
    return static_cast<MemoryFile*>(handle)->bytes.size();
}

// Zero means no mapping is available, so libtiff uses the read callback.
int MemoryMap(thandle_t, tdata_t*, toff_t*) {
    return 0;
}

void MemoryUnmap(thandle_t, tdata_t, toff_t) {}

}  // namespace

void TiffOutput::setResolution(int value, int unit) {
    // Cleared first, so an unusable value or unit also drops an earlier resolution and encode
    // writes no resolution tags.
    mResolution = 0;
    if (value <= 0) return;
    if (unit == 2) {
        mResolution = static_cast<float>(value);
        mResolutionUnit = RESUNIT_INCH;
    } else if (unit == 3 || unit == 4) {
        // TIFF has no metre unit, so unit 4 is turned into centimetres: 11811 per metre becomes
        // 118.11.
        mResolution = unit == 3 ? static_cast<float>(value) : static_cast<float>(value) / 100.0f;
        mResolutionUnit = RESUNIT_CENTIMETER;
    }
}

bool TiffOutput::cvColorCon(const uint8_t* pixels, const int& width, const int& height, const bool& hasAlpha) {
    if (!pixels || width <= 0 || height <= 0) {
        LOG_WARN("TiffOutput: invalid picture %dx%d", width, height);
        return false;
    }
    if (mBitDepth == 8) return encode(pixels, width, height, hasAlpha, 8);
    if (mBitDepth != 16) {
        LOG_WARN("TiffOutput: a depth of %d bits is not written", mBitDepth);
        return false;
    }
    const size_t count = static_cast<size_t>(width) * height * (hasAlpha ? 4 : 3);
    std::vector<uint16_t> wide(count);
    // Multiplying by 257 spreads a byte over the full 16-bit range: 0 stays 0, 128 gives 32896 and
    // 255 gives 65535.
    for (size_t i = 0; i < count; ++i) wide[i] = static_cast<uint16_t>(pixels[i] * 257);
    return encode(wide.data(), width, height, hasAlpha, 16);
}

bool TiffOutput::cvColorConWide(const uint16_t* pixels, int width, int height, bool hasAlpha) {
    if (!pixels || width <= 0 || height <= 0 || mBitDepth != 16) {
        LOG_WARN("TiffOutput: 16-bit samples need a file of 16 bits and a picture (%dx%d)", width, height);
        return false;
    }
    return encode(pixels, width, height, hasAlpha, 16);
}

bool TiffOutput::encode(const void* pixels, int width, int height, bool hasAlpha, int sampleBits) {
    MemoryFile memory;
    // "w8": BigTIFF when the picture would pass 4 GB, which classic TIFF cannot address.
    const uint64_t bytes = static_cast<uint64_t>(width) * height * (hasAlpha ? 4 : 3) * (sampleBits / 8);
    // The limit is 3 GiB of raw samples, which leaves room below 4 GiB for tags and poorly
    // compressing data. A 30000x30000 RGBA picture at 8 bits has 3.6 billion bytes and takes "w8".
    const char* mode = bytes > (uint64_t{3} << 30) ? "w8" : "w";
    TIFF* tiff = TIFFClientOpen("export", mode, &memory, MemoryRead, MemoryWrite, MemorySeek, MemoryClose,
                                MemorySize, MemoryMap, MemoryUnmap);
    if (!tiff) {
        LOG_WARN("TiffOutput: libtiff could not start the file");
        return false;
    }
    const int channels = hasAlpha ? 4 : 3;
    // Order matters: the predictor tag exists only once the deflate codec is chosen, and the
    // default strip size is worked out from the width, channels and depth set before it. The first
    // failure skips the rest.
    bool ok = TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width)) &&
              TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height)) &&
              TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, channels) &&
              TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, sampleBits) &&
              TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) &&
              TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
              TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
              TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE) &&
              TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL) &&
              TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
    if (ok && hasAlpha) {
        // Declares the fourth sample as alpha that is not premultiplied into the colours.
        const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        ok = TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    if (ok && mResolution > 0) {
        ok = TIFFSetField(tiff, TIFFTAG_XRESOLUTION, mResolution) &&
             TIFFSetField(tiff, TIFFTAG_YRESOLUTION, mResolution) &&
             TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, mResolutionUnit);
    }
    if (ok && !mIccProfile.empty()) {
        // False because the file is RGB, never grey. A refused profile leaves ok true, so the
        // picture is still written.
        if (const char* refusal = OutputIccProfile::Refusal(mIccProfile, false)) {
            LOG_WARN("TiffOutput the ICC profile of %zu bytes is left out: %s", mIccProfile.size(), refusal);
        } else {
            ok = TIFFSetField(tiff, TIFFTAG_ICCPROFILE, static_cast<uint32_t>(mIccProfile.size()),
                              mIccProfile.data());
        }
    }
    const size_t rowBytes = static_cast<size_t>(width) * channels * (sampleBits / 8);
    // libtiff's predictor works on the row it is given: each row goes through a copy.
    std::vector<uint8_t> row(rowBytes);
    for (int y = 0; ok && y < height; ++y) {
        std::memcpy(row.data(), static_cast<const uint8_t*>(pixels) + rowBytes * static_cast<size_t>(y), rowBytes);
        ok = TIFFWriteScanline(tiff, row.data(), static_cast<uint32_t>(y), 0) == 1;
    }
    ok = ok && TIFFWriteDirectory(tiff);
    // Runs on failure too, to free the handle, and must come before memory.bytes is used, since
    // closing can still flush data into it.
    TIFFClose(tiff);
    if (!ok) {
        LOG_WARN("TiffOutput: libtiff could not write the %dx%d picture", width, height);
        return false;
    }
    // The block goes into the finished bytes, after libtiff has let go of them; failing here costs
    // only the EXIF, not the picture.
    if (mExif && !mExif->writeInto(memory.bytes))
        LOG_WARN("TiffOutput: the %dx%d picture is written without its EXIF block", width, height);
    return WriteBytes(memory.bytes.data(), memory.bytes.size());
}
