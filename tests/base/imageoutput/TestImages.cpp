/*
 * Encodes small computed pictures to disk with libjpeg and libpng, and decodes files back into
 * plain structs of facts that a test can compare. The functions hand data to each other through
 * file paths and share no state. Both writers take their samples from MakePixels. AddFixtureExif
 * edits an image that already exists, so a writer has to run first; for a thumbnail it calls
 * WriteJpeg and ReadFile itself. WriteJpeg and WritePng throw when the file cannot be created,
 * while ReadJpeg and ReadPng report failure through ok, which turns true only as their last step.
 */
#include "TestImages.h"

#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include <jpeglib.h>
#include <png.h>
#include <exiv2/exiv2.hpp>

#include "src/base/imageoutput/JpegOutput.h"
#include "src/foundation/log/CLog.h"

namespace testimg {

std::vector<uint8_t> MakePixels(int width, int height, int channels) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * channels);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * channels];
            // Dividing by width - 1 makes the ramp end exactly at 255: at width 61, x = 30 gives
            // 127 and x = 60 gives 255. A width of 1 divides by 1 instead of 0 and gives 0.
            p[0] = static_cast<uint8_t>(x * 255 / std::max(1, width - 1));
            p[1] = static_cast<uint8_t>(y * 255 / std::max(1, height - 1));
            p[2] = static_cast<uint8_t>((x + y) % 256);
            // Alpha falls by one per column, so a width of 61 holds 255 down to 195; it first
            // reaches 0 at column 255.
            if (channels == 4) p[3] = static_cast<uint8_t>(255 - (x % 256));
        }
    }
    return pixels;
}

void WriteJpeg(const std::string& path, int width, int height, bool writeJfif, int densityUnit, int xDensity,
               int yDensity) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) throw std::runtime_error("cannot write " + path);
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set before. They also overwrite the JFIF
    // flag, the density and the quality, so those are set after.
    jpeg_set_defaults(&cinfo);
    cinfo.write_JFIF_header = writeJfif ? TRUE : FALSE;
    cinfo.density_unit = static_cast<UINT8>(densityUnit);
    cinfo.X_density = static_cast<UINT16>(xDensity);
    cinfo.Y_density = static_cast<UINT16>(yDensity);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    const auto pixels = MakePixels(width, height, 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(&pixels[cinfo.next_scanline * width * 3]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    // Finishing flushes the rest of libjpeg's output buffer, so it has to come before fclose.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(file);
}

void WritePng(const std::string& path, int width, int height, int ppm, bool perMetre) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) throw std::runtime_error("cannot write " + path);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // With no error callbacks given, libpng reports an error by jumping back here, where its
    // structs and the file are released before the exception is thrown.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        throw std::runtime_error("libpng failed on " + path);
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The chunk goes out together with the header chunks, so it has to be set before
    // png_write_info.
    if (ppm > 0) png_set_pHYs(png, info, ppm, ppm, perMetre ? PNG_RESOLUTION_METER : PNG_RESOLUTION_UNKNOWN);
    png_write_info(png, info);
    const auto pixels = MakePixels(width, height, 3);
    for (int y = 0; y < height; ++y) png_write_row(png, const_cast<png_bytep>(&pixels[y * width * 3]));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

namespace {
// Extends libjpeg's error manager with a jump target. pub has to stay the first member, because
// ReadErrorExit casts the jpeg_error_mgr pointer back to the whole struct.
struct ReadError {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};
// libjpeg expects error_exit not to return, and its default ends the process; the jump lets
// ReadJpeg report a broken file as ok = false.
void ReadErrorExit(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<ReadError*>(cinfo->err)->jump, 1);
}
}  // namespace

JpegInfo ReadJpeg(const std::string& path) {
    JpegInfo info;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return info;
    jpeg_decompress_struct cinfo;
    ReadError err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = &ReadErrorExit;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        std::fclose(file);
        info.ok = false;
        return info;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    info.width = cinfo.image_width;
    info.height = cinfo.image_height;
    info.components = cinfo.num_components;
    info.jfif = cinfo.saw_JFIF_marker;
    info.densityUnit = cinfo.density_unit;
    info.xDensity = cinfo.X_density;
    info.yDensity = cinfo.Y_density;
    for (int t = 0; t < NUM_QUANT_TBLS; ++t) {
        // Empty slots are skipped, so an index into quantTables is the slot number only when no
        // lower slot is empty: tables in slots 0 and 2 land at 0 and 1.
        if (!cinfo.quant_tbl_ptrs[t]) continue;
        info.quantTables.emplace_back(cinfo.quant_tbl_ptrs[t]->quantval,
                                      cinfo.quant_tbl_ptrs[t]->quantval + DCTSIZE2);
    }
    jpeg_start_decompress(&cinfo);
    info.firstRow.resize(static_cast<size_t>(cinfo.output_width) * cinfo.output_components);
    JSAMPROW row = info.firstRow.data();
    jpeg_read_scanlines(&cinfo, &row, 1);
    // jpeg_finish_decompress raises an error while rows are left unread, so after a single row the
    // decoding is aborted.
    jpeg_abort_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(file);
    info.ok = true;
    return info;
}

PngInfo ReadPng(const std::string& path) {
    PngInfo out;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return out;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        out.ok = false;
        return out;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    out.width = png_get_image_width(png, info);
    out.height = png_get_image_height(png, info);
    out.colorType = png_get_color_type(png, info);
    out.bitDepth = png_get_bit_depth(png, info);
    out.channels = png_get_channels(png, info);
    png_uint_32 x = 0, y = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &x, &y, &unit)) {
        out.hasPhys = true;
        out.physX = x;
        out.physY = y;
        out.physUnit = unit;
    }
    // No transformations are requested, so this is the stored row size: 8-bit RGB of width 20
    // takes 60 bytes.
    out.firstRow.resize(png_get_rowbytes(png, info));
    png_read_row(png, out.firstRow.data(), nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    out.ok = true;
    return out;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    // A file that cannot be opened gives an empty vector, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void AddFixtureExif(const std::string& path, int orientation, const std::string& comment, bool bigEndian,
                    bool thumbnail) {
    auto image = Exiv2::ImageFactory::open(path);
    // Loading the existing metadata first keeps the entries that are not overwritten below when
    // the file is written back.
    image->readMetadata();
    Exiv2::ExifData& exif = image->exifData();
    exif["Exif.Image.Orientation"] = static_cast<uint16_t>(orientation);
    exif["Exif.Image.Model"] = "Fixture Camera";
    exif["Exif.Photo.DateTimeOriginal"] = "2024:01:31 23:59:59";
    // Fixed values, independent of the picture's real size; an 8 x 8 file also gets 32 x 24 here.
    exif["Exif.Photo.PixelXDimension"] = static_cast<uint32_t>(32);
    exif["Exif.Photo.PixelYDimension"] = static_cast<uint32_t>(24);
    exif["Exif.GPSInfo.GPSVersionID"] = "2 2 0 0";
    exif["Exif.GPSInfo.GPSLatitudeRef"] = "N";
    // Degrees, minutes and seconds as fractions: 2400/100 is 24 seconds, which makes about 48.8567
    // degrees north.
    exif["Exif.GPSInfo.GPSLatitude"] = "48/1 51/1 2400/100";
    exif["Exif.GPSInfo.GPSLongitudeRef"] = "E";
    exif["Exif.GPSInfo.GPSLongitude"] = "2/1 21/1 300/100";
    if (!comment.empty()) exif["Exif.Photo.UserComment"] = comment;
    if (thumbnail) {
        char dir[] = "/tmp/pm-thumb-XXXXXX";
        if (!::mkdtemp(dir)) throw std::runtime_error("mkdtemp");
        const std::string thumbPath = std::string(dir) + "/thumb.jpg";
        WriteJpeg(thumbPath, 16, 12);
        const auto bytes = ReadFile(thumbPath);
        // The JPEG is in memory by now, so the scratch folder can go before the thumbnail is set.
        std::filesystem::remove_all(dir);
        Exiv2::ExifThumb thumb(exif);
        thumb.setJpegThumbnail(bytes.data(), static_cast<long>(bytes.size()));
    }
    if (bigEndian) image->setByteOrder(Exiv2::bigEndian);
    image->writeMetadata();
}

TempDir::TempDir(const std::string& tag) {
    std::string pattern = (std::filesystem::temp_directory_path() / ("pm-" + tag + "-XXXXXX")).string();
    // mkdtemp replaces the X characters in place, so pattern holds the real folder name
    // afterwards.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    dir = pattern;
}

TempDir::~TempDir() {
    // The error_code overload reports a failed removal without throwing, which a destructor must
    // not do.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace testimg
