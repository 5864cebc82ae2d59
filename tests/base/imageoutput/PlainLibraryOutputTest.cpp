// Our writers' files against what libpng and libjpeg-turbo write, in a plain loop, from the same
// pixels with the same settings: the same bytes through every way of opening a writer (a path, an
// export's descriptor with write-behind), and pixels, sizes and settings as PIL and exiftool read
// them. The pictures are larger than the writers' stream buffer, so the file goes out in several
// blocks.

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "src/base/imageoutput/JpegOutput.h"
#include "src/base/imageoutput/OutputStream.h"
#include "src/base/imageoutput/PictureOutputThread.h"
#include "src/base/imageoutput/PngOutput.h"
#include "TestImages.h"

using namespace testimg;

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 400;

// Opaque RGBA, as rendered: smooth gradients with fine deterministic grain (so the PNG file is
// larger than the stream buffer and JPEG stays close to the input).
std::vector<uint8_t> RenderedRgba(int width, int height) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    uint32_t state = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            const int grain = static_cast<int>((state >> 24) & 7) - 3;
            uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = static_cast<uint8_t>(std::clamp(x * 255 / (width - 1) + grain, 0, 255));
            p[1] = static_cast<uint8_t>(std::clamp(y * 255 / (height - 1) - grain, 0, 255));
            p[2] = static_cast<uint8_t>(std::clamp(128 + (x - y) / 5 + grain, 0, 255));
            p[3] = 255;
        }
    }
    return pixels;
}

// The rows in a file's own layout: RGB drops the fourth byte; 16 bits repeat each byte (v * 257,
// big-endian).
std::vector<uint8_t> FileRows(const std::vector<uint8_t>& rgba, int channels, int bitDepth) {
    std::vector<uint8_t> rows;
    rows.reserve(rgba.size() / 4 * channels * (bitDepth / 8));
    for (size_t i = 0; i < rgba.size(); i += 4) {
        for (int c = 0; c < channels; ++c) {
            rows.push_back(rgba[i + c]);
            if (bitDepth == 16) rows.push_back(rgba[i + c]);
        }
    }
    return rows;
}

// libpng in a plain loop with the settings the export uses (level, memory level 8, default
// strategy, window 15, 8 KB buffer, libpng's default filters), into a stdio file.
void WritePlainPng(const std::string& path, const std::vector<uint8_t>& rows, int width, int height,
                   int colorType, int channels, int bitDepth, int level) {
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        FAIL() << "libpng failed on " << path;
    }
    png_init_io(png, file);
    png_set_compression_level(png, level);
    png_set_compression_mem_level(png, 8);
    png_set_compression_strategy(png, 0);
    png_set_compression_window_bits(png, 15);
    png_set_compression_method(png, 8);
    png_set_compression_buffer_size(png, 8192);
    png_set_IHDR(png, info, width, height, bitDepth, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t stride = static_cast<size_t>(width) * channels * (bitDepth / 8);
    for (int y = 0; y < height; ++y) png_write_row(png, const_cast<png_bytep>(&rows[y * stride]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    ASSERT_EQ(std::fclose(file), 0);
}

// libjpeg-turbo in a plain loop: RGBA in, the given colour space out, baseline quality tables.
void WritePlainJpeg(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height, int quality,
                    J_COLOR_SPACE space) {
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    jpeg_compress_struct cinfo;
    jpeg_error_mgr error;
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_RGBA;
    jpeg_set_defaults(&cinfo);
    jpeg_set_colorspace(&cinfo, space);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(&rgba[static_cast<size_t>(cinfo.next_scanline) * width * 4]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    ASSERT_EQ(std::fclose(file), 0);
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void SaveBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string RunCommand(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return output;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    ::pclose(pipe);
    return output;
}

// What PIL reads from a file, as "key=value" lines: format, mode, size, the decoder's raw mode
// (bit depth and layout), dpi, JPEG sampling and quantisation, and the largest and mean difference
// from the expected 8-bit samples stored raw in `expected`.
std::map<std::string, std::string> ReadWithPil(const TempDir& dir, const std::string& path,
                                               const std::string& expected) {
    static const char* const kScript = R"PY(
import sys
import numpy as np
from PIL import Image, JpegImagePlugin
im = Image.open(sys.argv[1])
print("format=%s" % im.format)
print("mode=%s" % im.mode)
print("size=%dx%d" % im.size)
print("rawmode=%s" % im.tile[0][3][0] if isinstance(im.tile[0][3], tuple) else "rawmode=%s" % im.tile[0][3])
if "dpi" in im.info:
    print("dpi=%.0fx%.0f" % tuple(im.info["dpi"]))
if im.format == "JPEG":
    print("sampling=%d" % JpegImagePlugin.get_sampling(im))
    print("progressive=%d" % (1 if im.info.get("progressive") else 0))
    print("jfif_unit=%s" % im.info.get("jfif_unit"))
    print("quant_max=%d" % max(max(t) for t in im.quantization.values()))
    print("quant_tables=%d" % len(im.quantization))
im.load()
got = np.asarray(im, dtype=np.int32)
want = np.frombuffer(open(sys.argv[2], "rb").read(), dtype=np.uint8).astype(np.int32)
if got.size == want.size:
    diff = np.abs(got.reshape(-1) - want)
    print("max_diff=%d" % diff.max())
    print("mean_diff=%.3f" % diff.mean())
else:
    print("max_diff=size %d against %d" % (got.size, want.size))
)PY";
    const std::string script = dir.Path("read.py");
    if (!std::filesystem::exists(script)) {
        std::ofstream out(script);
        out << kScript;
    }
    std::map<std::string, std::string> values;
    std::istringstream lines(RunCommand("/usr/bin/python3 '" + script + "' '" + path + "' '" + expected + "' 2>&1"));
    std::string line;
    while (std::getline(lines, line)) {
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            values["(output)"] += line + "\n";
        else
            values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return values;
}

std::map<std::string, std::string> ExifToolTags(const std::string& path) {
    std::map<std::string, std::string> tags;
    std::istringstream lines(RunCommand("exiftool -args -n -EXIF:all -PNG:all '" + path + "' 2>&1"));
    std::string text;
    while (std::getline(lines, text)) {
        const size_t equals = text.find('=');
        if (text.size() > 1 && text[0] == '-' && equals != std::string::npos)
            tags[text.substr(1, equals - 1)] = text.substr(equals + 1);
    }
    return tags;
}

// How a writer is opened: on a path, or on an export's descriptor (with write-behind).
enum class Opening { Path, Descriptor };

bool OpenWriter(ImageOutput& writer, Opening opening, const std::string& path) {
    if (opening == Opening::Path) return writer.open(path);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    return fd >= 0 && writer.openDescriptor(fd);
}

const char* Name(Opening opening) {
    return opening == Opening::Path ? "path" : "descriptor";
}

}  // namespace

TEST(PlainLibraryOutputTest, PngFilesAreWhatLibpngWritesFromTheSamePixels) {
    TempDir dir("plainpng");
    const auto rgba = RenderedRgba(kWidth, kHeight);
    struct Case {
        int pixelFormat;  // the source's, which picks the file's layout
        int bitDepth;
        int level;
        int colorType;
        int channels;
        const char* pilMode;
        const char* rawMode;
    };
    const Case cases[] = {
        {26, 8, 3, PNG_COLOR_TYPE_RGB_ALPHA, 4, "RGBA", "RGBA"},
        {2, 8, 3, PNG_COLOR_TYPE_RGB, 3, "RGB", "RGB"},  // the rendered alpha dropped
        {0, 16, 3, PNG_COLOR_TYPE_RGB_ALPHA, 4, "RGBA", "RGBA;16B"},
        {2, 16, 6, PNG_COLOR_TYPE_RGB, 3, "RGB", "RGB;16B"},
        {2, 8, 0, PNG_COLOR_TYPE_RGB, 3, "RGB", "RGB"},
    };
    for (const Case& c : cases) {
        const std::string tag = std::to_string(c.pixelFormat) + "-" + std::to_string(c.bitDepth) + "-" +
                                std::to_string(c.level);
        const std::string plain = dir.Path("plain-" + tag + ".png");
        WritePlainPng(plain, FileRows(rgba, c.channels, c.bitDepth), kWidth, kHeight, c.colorType, c.channels,
                      c.bitDepth, c.level);
        const std::string reference = Slurp(plain);
        ASSERT_GT(reference.size(), OutputStream::kBufferSize) << tag << ": the file should take several blocks";
        // PIL gives 16-bit colour samples as their high byte: the input's own values either way.
        const std::string expected = dir.Path("expected-" + tag + ".raw");
        SaveBytes(expected, FileRows(rgba, c.channels, 8));
        for (Opening opening : {Opening::Path, Opening::Descriptor}) {
            SCOPED_TRACE(tag + " through a " + Name(opening));
            const std::string path = dir.Path(std::string("ours-") + Name(opening) + "-" + tag + ".png");
            PngOutput writer;
            ASSERT_TRUE(OpenWriter(writer, opening, path));
            writer.setCompressLevel(c.level);
            writer.setBitDepth(c.bitDepth);
            writer.AVPixelFormatToPngPixelFormat(c.pixelFormat);
            ASSERT_TRUE(writer.cvColorCon(rgba.data(), kWidth, kHeight, true));
            ASSERT_TRUE(writer.close());
            EXPECT_TRUE(Slurp(path) == reference) << "the file differs from libpng's";

            auto pil = ReadWithPil(dir, path, expected);
            EXPECT_EQ(pil["format"], "PNG") << pil["(output)"];
            EXPECT_EQ(pil["mode"], c.pilMode);
            EXPECT_EQ(pil["rawmode"], c.rawMode);
            EXPECT_EQ(pil["size"], "640x400");
            EXPECT_EQ(pil["max_diff"], "0");
            EXPECT_EQ(pil.count("dpi"), 0u);
        }
    }
}

TEST(PlainLibraryOutputTest, JpegFilesAreWhatLibjpegWritesFromTheSamePixels) {
    TempDir dir("plainjpeg");
    const auto rgba = RenderedRgba(kWidth, kHeight);
    struct Case {
        int pixelFormat;
        int quality;
        J_COLOR_SPACE space;
        const char* pilMode;
        int channels;
        int maxQuant;     // the largest quantisation step; 0: not checked
        double meanDiff;  // at most, against the input
    };
    const Case cases[] = {
        {0, 100, JCS_YCbCr, "RGB", 3, 1, 2.5},  // the grain's colour halved by 4:2:0
        {26, 85, JCS_YCbCr, "RGB", 3, 0, 4.0},
        {8, 100, JCS_GRAYSCALE, "L", 1, 1, -1},  // grey: no input to compare with
    };
    for (const Case& c : cases) {
        const std::string tag = std::to_string(c.pixelFormat) + "-" + std::to_string(c.quality);
        const std::string plain = dir.Path("plain-" + tag + ".jpeg");
        WritePlainJpeg(plain, rgba, kWidth, kHeight, c.quality, c.space);
        const std::string reference = Slurp(plain);
        const std::string expected = dir.Path("expected-" + tag + ".raw");
        SaveBytes(expected, FileRows(rgba, c.channels, 8));
        for (Opening opening : {Opening::Path, Opening::Descriptor}) {
            SCOPED_TRACE(tag + " through a " + Name(opening));
            const std::string path = dir.Path(std::string("ours-") + Name(opening) + "-" + tag + ".jpeg");
            JpegOutput writer;
            ASSERT_TRUE(OpenWriter(writer, opening, path));
            writer.setQuality(c.quality);
            writer.AVPixelFormatToJpegPixelFormat(c.pixelFormat);
            ASSERT_TRUE(writer.cvColorCon(rgba.data(), kWidth, kHeight, true));
            ASSERT_TRUE(writer.close());
            EXPECT_TRUE(Slurp(path) == reference) << "the file differs from libjpeg's";

            auto pil = ReadWithPil(dir, path, expected);
            EXPECT_EQ(pil["format"], "JPEG") << pil["(output)"];
            EXPECT_EQ(pil["mode"], c.pilMode);
            EXPECT_EQ(pil["size"], "640x400");
            EXPECT_EQ(pil["progressive"], "0");
            EXPECT_EQ(pil["jfif_unit"], "0");
            if (c.maxQuant > 0) {
                EXPECT_EQ(pil["quant_max"], std::to_string(c.maxQuant));
            }
            if (c.channels == 3) {
                EXPECT_EQ(pil["sampling"], "2");  // libjpeg's default 4:2:0
                EXPECT_EQ(pil["quant_tables"], "2");
                ASSERT_TRUE(pil.count("mean_diff")) << pil["max_diff"];
                EXPECT_LE(std::stod(pil["mean_diff"]), c.meanDiff) << "largest " << pil["max_diff"];
            }
        }
    }
}

// A device that is always full: the write fails, as on a full disk, through either opening, and the
// writer says so instead of reporting a file.
TEST(PlainLibraryOutputTest, AFullDiskFailsTheWrite) {
    const auto rgba = RenderedRgba(kWidth, kHeight);
    for (Opening opening : {Opening::Path, Opening::Descriptor}) {
        SCOPED_TRACE(Name(opening));
        {
            PngOutput png;
            if (opening == Opening::Path)
                ASSERT_TRUE(png.open("/dev/full"));
            else
                ASSERT_TRUE(png.openDescriptor(::open("/dev/full", O_WRONLY | O_CLOEXEC)));
            png.AVPixelFormatToPngPixelFormat(26);
            png.setCompressLevel(0);
            const bool written = png.cvColorCon(rgba.data(), kWidth, kHeight, true);
            const bool closed = png.close();
            EXPECT_FALSE(written && closed);
        }
        {
            JpegOutput jpeg;
            if (opening == Opening::Path)
                ASSERT_TRUE(jpeg.open("/dev/full"));
            else
                ASSERT_TRUE(jpeg.openDescriptor(::open("/dev/full", O_WRONLY | O_CLOEXEC)));
            jpeg.AVPixelFormatToJpegPixelFormat(0);
            const bool written = jpeg.cvColorCon(rgba.data(), kWidth, kHeight, true);
            const bool closed = jpeg.close();
            EXPECT_FALSE(written && closed);
        }
    }
}

// A descriptor not open for writing is refused when the writer is opened, as a stdio stream over it
// was, and the writer closes it.
TEST(PlainLibraryOutputTest, AReadOnlyDescriptorIsRefusedAtOpen) {
    TempDir dir("readonly");
    const std::string path = dir.Path("r.bin");
    { std::ofstream(path) << "x"; }
    LogCapture log;
    PngOutput png;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(png.openDescriptor(fd));
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1) << "the descriptor was left open";
    EXPECT_TRUE(log.Contains("PngOutput::open can't open descriptor"));
    JpegOutput jpeg;
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(jpeg.openDescriptor(fd));
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1) << "the descriptor was left open";
    EXPECT_TRUE(log.Contains("JpegOutput::open can't open descriptor"));
    EXPECT_FALSE(jpeg.close());
}

// The export road: the rendered picture handed over as it is (no copy), written with the source's
// EXIF block under a temporary name and then named. The image data is libpng's, the pixels and
// the density are what PIL and exiftool read, and the writer lets the picture go once written.
TEST(PlainLibraryOutputTest, TheExportWriterWritesTheRenderedPictureItself) {
    TempDir dir("plainexport");
    const std::string source = dir.Path("IMG_100.jpg");
    WriteJpeg(source, 32, 24, true, 1, 300, 300);
    AddFixtureExif(source, 6, "charset=Ascii Hello");
    const std::string out = dir.Path("out");
    std::filesystem::create_directories(out);
    auto rendered = std::make_shared<std::vector<uint8_t>>(RenderedRgba(kWidth, kHeight));
    std::weak_ptr<std::vector<uint8_t>> watch = rendered;

    std::mutex mutex;
    std::condition_variable condition;
    std::vector<int> finishes;
    PictureOutputThread writer;
    writer.setFinishCallback([&](const PictureOutputError& code) {
        std::lock_guard<std::mutex> lock(mutex);
        finishes.push_back(code);
        condition.notify_all();
    });
    writer.setOutputPath(out);
    writer.setFormat(1);
    writer.setCompressLevel(3);
    writer.setBitDepth(8);
    writer.setTotal(1);
    ASSERT_TRUE(writer.start());
    auto data = std::make_shared<PictureOutputThread::Data>();
    data->sourcePath = source;
    data->hasAlpha = true;
    data->pixelFormat = 2;  // an RGB source: an RGB file
    data->width = kWidth;
    data->height = kHeight;
    data->frame = std::shared_ptr<const uint8_t>(rendered, rendered->data());
    rendered.reset();
    ASSERT_TRUE(writer.pushData(std::move(data)));
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(condition.wait_for(lock, std::chrono::minutes(2), [&] { return !finishes.empty(); }));
    }
    writer.stop();
    EXPECT_EQ(finishes, std::vector<int>{NoError});
    EXPECT_TRUE(watch.expired()) << "the writer still holds the rendered picture";

    const std::string path = out + "/IMG_100.png";
    const auto pixels = RenderedRgba(kWidth, kHeight);
    const std::string plain = dir.Path("plain.png");
    WritePlainPng(plain, FileRows(pixels, 3, 8), kWidth, kHeight, PNG_COLOR_TYPE_RGB, 3, 8, 3);
    const PngInfo ours = ReadPng(path);
    ASSERT_TRUE(ours.ok);
    EXPECT_EQ(ours.colorType, PNG_COLOR_TYPE_RGB);
    // The image data, chunk by chunk, is libpng's own; only the density and EXIF chunks are added.
    auto imageData = [](const std::string& bytes) {
        std::string data;
        size_t at = 8;
        while (at + 12 <= bytes.size()) {
            const uint32_t length = (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24) |
                                    (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 16) |
                                    (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 8) |
                                    static_cast<uint8_t>(bytes[at + 3]);
            const std::string type = bytes.substr(at + 4, 4);
            if (type == "IHDR" || type == "IDAT") data += bytes.substr(at, 12 + length);
            at += 12 + length;
        }
        return data;
    };
    EXPECT_TRUE(imageData(Slurp(path)) == imageData(Slurp(plain)));

    const std::string expected = dir.Path("expected.raw");
    SaveBytes(expected, FileRows(pixels, 3, 8));
    auto pil = ReadWithPil(dir, path, expected);
    EXPECT_EQ(pil["mode"], "RGB") << pil["(output)"];
    EXPECT_EQ(pil["size"], "640x400");
    EXPECT_EQ(pil["max_diff"], "0");
    EXPECT_EQ(pil["dpi"], "300x300");
    const auto tags = ExifToolTags(path);
    ASSERT_TRUE(tags.count("XResolution")) << "exiftool read no EXIF resolution";
    EXPECT_EQ(tags.at("XResolution"), "300");
    EXPECT_EQ(tags.at("ResolutionUnit"), "2");
    EXPECT_EQ(tags.at("Orientation"), "1");
    EXPECT_EQ(tags.at("PixelsPerUnitX"), "11811");
    // Nothing but the named file is left in the folder.
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(out)) names.push_back(item.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"IMG_100.png"});
}
