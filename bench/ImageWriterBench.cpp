// The export writers against the plain libraries on the same rendered picture: libpng with the
// same level, strategy, buffer and (default) filters, and libjpeg-turbo with the same quality,
// each in a plain row loop into a stdio file. Ours, per format:
//   writer   PngOutput / JpegOutput: open, cvColorCon, close (no EXIF);
//   export   PictureOutputThread: the hand-over, the source's EXIF block, the temporary file, the
//            encoder, fsync and the final name, until the finish callback.
// The export road starts with the picture in the exporter's hands, so the hand-over to the writer
// thread counts. Runs alternate (plain, writer, export, durable, then the other way round); the
// table gives the median times and the medians of each round's ratios to the plain loop, of wall
// time and of the process's CPU time ("cpu w", "cpu e"), which a busy machine disturbs less.
// The export road also flushes its file and its folder to the disk before it names the file done
// (a crash never leaves a partial file under a final name), which the plain loop does not: a second
// peer, "durable", is the plain loop followed by fsync of the file, a rename to the final name and
// fsync of the folder, and "exp/dur" is the export road's ratio to it.
// Before timing, every road's file is checked against the plain one: the same PNG image data
// (IHDR and IDAT bytes) or the same JPEG bytes once our EXIF segment is taken out.
//
//   bench_image_writers [--runs N] [--size WxH]... [--case NAME]... [--level L] [--quality Q]
//                       [--keep DIR] [--only plain|durable|writer|export]
//   cases: png-rgba (a JPEG source: RGBA file), png-rgb (an RGB source: alpha dropped),
//          png16 (16-bit RGBA), jpeg (YCbCr)

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "src/base/imageoutput/ExifMetaData.h"
#include "src/base/imageoutput/JpegOutput.h"
#include "src/base/imageoutput/PictureOutputThread.h"
#include "src/base/imageoutput/PngOutput.h"
#include "bench/BenchSupport.h"
#include "bench/ProcessMeasures.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Case {
    std::string name;
    bool png = true;
    int pixelFormat = 0;  // the source's FFmpeg format, which picks the file's layout
    int bitDepth = 8;
};

const Case kCases[] = {
    {"png-rgba", true, 0, 8},
    {"png-rgb", true, 2, 8},
    {"png16", true, 0, 16},
    {"jpeg", false, 0, 8},
};

// A picture like an enlarged photograph: blurred noise and shapes at a quarter of the size, enlarged
// by bicubic interpolation, with a little fine grain as a model adds; opaque RGBA, as rendered.
std::vector<uint8_t> RenderedPicture(int width, int height) {
    cv::RNG rng(1234);
    cv::Mat small(std::max(1, height / 4), std::max(1, width / 4), CV_8UC3);
    rng.fill(small, cv::RNG::UNIFORM, 0, 256);
    cv::GaussianBlur(small, small, cv::Size(0, 0), 2.5);
    for (int i = 0; i < 40; ++i) {
        const cv::Point centre(rng.uniform(0, small.cols), rng.uniform(0, small.rows));
        const cv::Scalar colour(rng.uniform(0, 256), rng.uniform(0, 256), rng.uniform(0, 256));
        cv::circle(small, centre, rng.uniform(4, std::max(5, small.rows / 6)), colour, cv::FILLED,
                   cv::LINE_AA);
    }
    cv::Mat large;
    cv::resize(small, large, cv::Size(width, height), 0, 0, cv::INTER_CUBIC);
    cv::Mat grain(height, width, CV_8UC3);
    rng.fill(grain, cv::RNG::UNIFORM, 0, 4);
    cv::add(large, grain, large);
    cv::Mat rgba;
    cv::cvtColor(large, rgba, cv::COLOR_RGB2RGBA);
    return std::vector<uint8_t>(rgba.data, rgba.data + rgba.total() * 4);
}

// ---- the plain libraries --------------------------------------------------------------------------------

struct PlainPng {
    FILE* file;
    const uint8_t* rows;  // RGBA, or big-endian 16-bit RGBA
    int width;
    int height;
    int colorType;
    int bitDepth;
    int level;
};

bool WritePlainPng(const PlainPng& job) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, job.file);
    png_set_compression_level(png, job.level);
    png_set_compression_mem_level(png, 8);
    png_set_compression_strategy(png, 0);
    png_set_compression_window_bits(png, 15);
    png_set_compression_method(png, 8);
    png_set_compression_buffer_size(png, 8192);
    png_set_IHDR(png, info, static_cast<png_uint_32>(job.width), static_cast<png_uint_32>(job.height),
                 job.bitDepth, job.colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // An RGB file from RGBA rows: libpng drops the fourth byte itself.
    if (job.colorType == PNG_COLOR_TYPE_RGB) png_set_filler(png, 0, PNG_FILLER_AFTER);
    const size_t stride = static_cast<size_t>(job.width) * 4 * (job.bitDepth / 8);
    for (int y = 0; y < job.height; ++y)
        png_write_row(png, const_cast<png_bytep>(job.rows + static_cast<size_t>(y) * stride));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool WritePlainJpeg(FILE* file, const uint8_t* rgba, int width, int height, int quality) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr error;
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_RGBA;
    jpeg_set_defaults(&cinfo);
    jpeg_set_colorspace(&cinfo, JCS_YCbCr);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    const size_t stride = static_cast<size_t>(width) * 4;
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgba + static_cast<size_t>(cinfo.next_scanline) * stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

// ---- comparing files ----------------------------------------------------------------------------------

std::string ReadAll(const std::string& path) {
    return bench::ReadBytes(path);
}

uint32_t Big32(const std::string& bytes, size_t at) {
    return (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 8) |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3]));
}

// IHDR's content and the concatenated IDAT data: what decides the pixels, whatever else is written.
std::string PngImageData(const std::string& bytes) {
    std::string data;
    size_t at = 8;
    while (at + 12 <= bytes.size()) {
        const uint32_t length = Big32(bytes, at);
        const std::string type = bytes.substr(at + 4, 4);
        if (at + 12 + length > bytes.size()) return {};
        if (type == "IHDR" || type == "IDAT") data += bytes.substr(at + 8, length);
        at += 12 + length;
    }
    return data;
}

// The file without its APP1 segments (our EXIF block).
std::string JpegWithoutApp1(const std::string& bytes) {
    if (bytes.size() < 4) return {};
    std::string kept = bytes.substr(0, 2);
    size_t at = 2;
    while (at + 4 <= bytes.size() && static_cast<uint8_t>(bytes[at]) == 0xFF) {
        const uint8_t marker = static_cast<uint8_t>(bytes[at + 1]);
        if (marker == 0xDA) break;  // the scan: the rest is entropy-coded data
        const size_t length = (static_cast<size_t>(static_cast<uint8_t>(bytes[at + 2])) << 8) |
                              static_cast<uint8_t>(bytes[at + 3]);
        if (marker != 0xE1) kept += bytes.substr(at, 2 + length);
        at += 2 + length;
    }
    kept += bytes.substr(at);
    return kept;
}

bool SameImage(bool png, const std::string& ours, const std::string& plain) {
    const std::string a = ReadAll(ours), b = ReadAll(plain);
    if (png) return !PngImageData(a).empty() && PngImageData(a) == PngImageData(b);
    return !a.empty() && JpegWithoutApp1(a) == b;
}

// ---- the roads ----------------------------------------------------------------------------------------

struct Settings {
    int level = 3;
    int quality = 100;
};

// The CPU time of the whole process: during a road only that road works, on one thread or the
// other, so wall minus CPU is what it waited for (the disk, or a core on a busy machine).
double ProcessCpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct Start {
    Clock::time_point wall = Clock::now();
    double cpu = ProcessCpuSeconds();
};

class Roads {
public:
    Roads(const Case& c, const Settings& settings, const std::vector<uint8_t>& rgba, int width, int height,
          std::string folder, std::string source)
        : c(c),
          settings(settings),
          rgba(rgba),
          width(width),
          height(height),
          folder(std::move(folder)),
          source(std::move(source)) {
        if (c.bitDepth == 16) {
            wide.resize(rgba.size() * 2);
            for (size_t i = 0; i < rgba.size(); ++i) wide[2 * i] = wide[2 * i + 1] = rgba[i];
        }
    }

    std::string PlainPath() const { return folder + "/plain" + Extension(); }
    std::string DurablePath() const { return folder + "/durable" + Extension(); }
    std::string WriterPath() const { return folder + "/writer" + Extension(); }
    // What the writer thread names the file: the source's name.
    std::string ExportPath() const {
        return folder + "/export/" + fs::path(source).stem().string() + Extension();
    }

    // The plain loop; `durable`: into a temporary name, then flushed, renamed and the folder flushed.
    double Plain(bool durable = false) {
        const std::string path = durable ? DurablePath() + ".tmp" : PlainPath();
        fs::remove(path);
        if (durable) fs::remove(DurablePath());
        const Start start;
        FILE* file = std::fopen(path.c_str(), "wb");
        bool ok = file != nullptr;
        if (ok && c.png) {
            const int colorType = c.pixelFormat == 2 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA;
            ok = WritePlainPng({file, c.bitDepth == 16 ? wide.data() : rgba.data(), width, height, colorType,
                                c.bitDepth, settings.level});
        } else if (ok) {
            ok = WritePlainJpeg(file, rgba.data(), width, height, settings.quality);
        }
        if (ok && durable && (std::fflush(file) != 0 || ::fsync(::fileno(file)) != 0)) ok = false;
        if (file && std::fclose(file) != 0) ok = false;
        if (ok && durable) {
            ok = std::rename(path.c_str(), DurablePath().c_str()) == 0;
            const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ok = ok && dir >= 0 && ::fsync(dir) == 0;
            if (dir >= 0) ::close(dir);
        }
        return Took(start, ok);
    }

    double Writer() {
        const std::string path = WriterPath();
        fs::remove(path);
        const Start start;
        bool ok = false;
        if (c.png) {
            PngOutput png;
            ok = png.open(path);
            png.setCompressLevel(settings.level);
            png.setBitDepth(c.bitDepth);
            png.AVPixelFormatToPngPixelFormat(c.pixelFormat == 2 ? 2 : 26);
            ok = ok && png.cvColorCon(rgba.data(), width, height, true);
            ok = png.close() && ok;
        } else {
            JpegOutput jpeg;
            ok = jpeg.open(path);
            jpeg.setQuality(settings.quality);
            jpeg.AVPixelFormatToJpegPixelFormat(c.pixelFormat);
            ok = ok && jpeg.cvColorCon(rgba.data(), width, height, true);
            ok = jpeg.close() && ok;
        }
        return Took(start, ok);
    }

    double Export() {
        const std::string out = folder + "/export";
        fs::remove_all(out);
        fs::create_directories(out);
        PictureOutputThread writer;
        std::mutex mutex;
        std::condition_variable condition;
        bool finished = false;
        PictureOutputError code = NoError;
        writer.setFinishCallback([&](const PictureOutputError& result) {
            std::lock_guard<std::mutex> lock(mutex);
            finished = true;
            code = result;
            condition.notify_all();
        });
        writer.setOutputPath(out);
        writer.setFormat(c.png ? 1 : 0);
        writer.setCompressLevel(settings.level);
        writer.setQuality(settings.quality);
        writer.setBitDepth(c.bitDepth);
        writer.setTotal(1);
        writer.start();
        // From the rendered picture in the exporter's hands: the hand-over is part of the write.
        const Start start;
        auto data = std::make_shared<PictureOutputThread::Data>();
        data->hasAlpha = true;
        data->sourcePath = source;
        data->pixelFormat = c.pixelFormat;
        data->width = width;
        data->height = height;
        // The rendered picture itself, as the exporter hands it over.
        data->frame = std::shared_ptr<const uint8_t>(rgba.data(), [](const uint8_t*) {});
        bool ok = writer.pushData(std::move(data));
        if (ok) {
            std::unique_lock<std::mutex> lock(mutex);
            condition.wait(lock, [&] { return finished; });
        }
        const double seconds = Took(start, ok && code == NoError && fs::exists(ExportPath()));
        writer.stop();
        return seconds;
    }

    std::string Extension() const { return c.png ? ".png" : ".jpeg"; }
    // The CPU seconds of the last road run.
    double LastCpu() const { return lastCpu; }

private:
    double Took(const Start& start, bool ok) {
        const double seconds = std::chrono::duration<double>(Clock::now() - start.wall).count();
        lastCpu = ProcessCpuSeconds() - start.cpu;
        return ok ? seconds : -1.0;
    }

    double lastCpu = 0;
    const Case& c;
    Settings settings;
    const std::vector<uint8_t>& rgba;
    std::vector<uint8_t> wide;  // big-endian 16-bit samples for the plain 16-bit loop
    int width;
    int height;
    std::string folder;
    std::string source;
};

using bench::Median;

// A small JPEG source with the EXIF block a camera leaves (resolution, orientation, a comment), which
// the export road reads and edits as it does for every picture.
bool MakeSource(const std::string& path) {
    const std::vector<uint8_t> pixels = RenderedPicture(64, 48);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    WritePlainJpeg(file, pixels.data(), 64, 48, 90);
    std::fclose(file);
    ExifMetaData exif;
    exif.setResolution(300, 2);
    exif.setUserComment("a bench source");
    exif.setPixelDimensions(64, 48);
    return ExifMetaData::writeExifMetaData(path, exif);
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 5;
    Settings settings;
    std::vector<std::pair<int, int>> sizes;
    std::vector<std::string> wanted;
    std::string keep, only;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i], value = argv[i + 1];
        if (option == "--runs") {
            runs = std::max(1, std::atoi(value.c_str()));
        } else if (option == "--size") {
            int w = 0, h = 0;
            if (std::sscanf(value.c_str(), "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0) {
                std::fprintf(stderr, "bad size %s\n", value.c_str());
                return 2;
            }
            sizes.emplace_back(w, h);
        } else if (option == "--case") {
            wanted.push_back(value);
        } else if (option == "--level") {
            settings.level = std::atoi(value.c_str());
        } else if (option == "--quality") {
            settings.quality = std::atoi(value.c_str());
        } else if (option == "--keep") {
            keep = value;
        } else if (option == "--only") {
            // One road alone, for a profiler.
            only = value;
        } else {
            std::fprintf(stderr, "unknown option %s\n", option.c_str());
            return 2;
        }
    }
    if (sizes.empty()) sizes = {{7680, 4320}, {2560, 1440}};

    const fs::path work = keep.empty()
                              ? fs::temp_directory_path() / ("pm_bench_writers_" + std::to_string(::getpid()))
                              : fs::path(keep);
    fs::create_directories(work);
    const std::string source = (work / "IMG_0001.jpg").string();
    if (!MakeSource(source)) {
        std::fprintf(stderr, "could not make the source %s\n", source.c_str());
        return 1;
    }
    std::printf(
        "bench_image_writers: PNG level %d, JPEG quality %d, %d alternating runs, medians; "
        "files in %s\n",
        settings.level, settings.quality, runs, work.c_str());
    std::printf("load average before: %s\n", bench::LoadAverage().c_str());
    std::printf("%-9s %-10s %9s %9s %9s %9s %8s %8s %8s %8s %8s %7s\n", "case", "size", "plain s", "writer s",
                "export s", "durable s", "writer", "export", "exp/dur", "cpu w", "cpu e", "MB");
    int status = 0;
    for (const auto& [width, height] : sizes) {
        const std::vector<uint8_t> rgba = RenderedPicture(width, height);
        for (const Case& c : kCases) {
            if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), c.name) == wanted.end()) continue;
            Roads roads(c, settings, rgba, width, height, work.string(), source);
            // One untimed round, which also checks that every road writes the plain library's image.
            if (roads.Plain() < 0 || roads.Writer() < 0 || roads.Export() < 0) {
                std::fprintf(stderr, "%s: a write failed\n", c.name.c_str());
                return 1;
            }
            const bool same = SameImage(c.png, roads.WriterPath(), roads.PlainPath()) &&
                              SameImage(c.png, roads.ExportPath(), roads.PlainPath());
            if (!same) {
                std::fprintf(stderr, "%s %dx%d: our file's image differs from the plain library's\n",
                             c.name.c_str(), width, height);
                status = 1;
            }
            const double megabytes = static_cast<double>(fs::file_size(roads.PlainPath())) / 1e6;
            std::vector<double> plain, writer, exported, durable, plainCpu, writerCpu, exportCpu;
            if (!only.empty()) {
                std::vector<double> times;
                for (int r = 0; r < runs; ++r)
                    times.push_back(only == "plain"     ? roads.Plain()
                                    : only == "durable" ? roads.Plain(true)
                                    : only == "writer"  ? roads.Writer()
                                                        : roads.Export());
                std::printf("%-9s %5dx%-4d %s only: median %.3f s\n", c.name.c_str(), width, height,
                            only.c_str(), Median(times));
                continue;
            }
            for (int r = 0; r < runs; ++r) {
                // Alternating order, so a drift of the machine's load falls on every road alike.
                const std::function<void()> steps[4] = {[&] {
                                                            plain.push_back(roads.Plain());
                                                            plainCpu.push_back(roads.LastCpu());
                                                        },
                                                        [&] {
                                                            writer.push_back(roads.Writer());
                                                            writerCpu.push_back(roads.LastCpu());
                                                        },
                                                        [&] {
                                                            exported.push_back(roads.Export());
                                                            exportCpu.push_back(roads.LastCpu());
                                                        },
                                                        [&] { durable.push_back(roads.Plain(true)); }};
                if (r % 2 == 0)
                    for (int s = 0; s < 4; ++s) steps[s]();
                else
                    for (int s = 3; s >= 0; --s) steps[s]();
            }
            for (const auto* list : {&plain, &writer, &exported, &durable}) {
                if (std::any_of(list->begin(), list->end(), [](double t) { return t < 0; })) {
                    std::fprintf(stderr, "%s: a timed write failed\n", c.name.c_str());
                    return 1;
                }
            }
            // Each ratio pairs the runs of one round, so a load that changes between rounds cancels out.
            auto ratio = [](const std::vector<double>& ours, const std::vector<double>& peer) {
                std::vector<double> ratios;
                for (size_t i = 0; i < ours.size(); ++i) ratios.push_back(ours[i] / peer[i]);
                return Median(ratios);
            };
            std::printf("%-9s %5dx%-4d %9.3f %9.3f %9.3f %9.3f %8.2f %8.2f %8.2f %8.2f %8.2f %7.1f%s\n",
                        c.name.c_str(), width, height, Median(plain), Median(writer), Median(exported),
                        Median(durable), ratio(writer, plain), ratio(exported, plain),
                        ratio(exported, durable), ratio(writerCpu, plainCpu), ratio(exportCpu, plainCpu),
                        megabytes, same ? "" : "  IMAGE DIFFERS");
            std::fflush(stdout);
        }
    }
    std::printf("load average after: %s\n", bench::LoadAverage().c_str());
    if (keep.empty()) fs::remove_all(work);
    return status;
}
