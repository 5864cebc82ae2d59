// Times the still-image decoders on large files: per file the plug-in the loader would pick, the
// preview (OpenResource) and the full decode (DecodeImage), against OpenCV's cv::imread of the same
// file, or against the bare libheif or LibRaw decode for HEIC and RAW files, which imread cannot
// read or develop. Each of N rounds runs the preview, the decode and the peer of one file in turn;
// the times are medians, the ratios (decode / peer, preview / decode) medians of each round's own,
// with the range of the preview's, so a machine shared with other work is compared fairly. The
// load average is printed before and after.
//
//   bench_still_decode [--repeat N] [--dump DIR] [FILE...]
//
// Without files it writes its own set (one large file per format) with tools/stillimages. Files
// may be named relative to the working folder; one that cannot be read is reported and skipped.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <libheif/heif.h>
#include <libraw/libraw.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "src/gl/frames/CVFrame.h"
#include "src/model/effectmodel/Resource.h"
#include "bench/BenchSupport.h"
#include "src/decoders/heic/HEICDecoderPlugin.h"
#include "src/decoders/heic/HEICResource.h"
#include "src/decoders/opencv/OpenCVDecoderPlugin.h"
#include "src/decoders/opencv/OpenCVResource.h"
#include "src/decoders/raw/RawImageDecoderPlugin.h"
#include "src/decoders/raw/RawImageResource.h"
#include "src/foundation/log/CLog.h"
#include "src/foundation/utils/StringHelper.h"

namespace fs = std::filesystem;

namespace {

struct Candidate {
    const char* name;
    IDecoderPlugin* plugin;
    std::function<std::shared_ptr<CVFrame>(const std::shared_ptr<Resource>&)> decode;
};

// One timed run in milliseconds; `ok` is cleared when the work reports a failure.
double TimeOnce(const std::function<bool()>& work, bool& ok) {
    const auto start = std::chrono::steady_clock::now();
    ok = work() && ok;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

bool BareHeif(const std::string& path) {
    heif_context* context = heif_context_alloc();
    heif_image_handle* handle = nullptr;
    heif_image* image = nullptr;
    bool ok =
        heif_context_read_from_file(context, path.c_str(), nullptr).code == heif_error_Ok &&
        heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok &&
        heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr).code ==
            heif_error_Ok;
    if (image) heif_image_release(image);
    if (handle) heif_image_handle_release(handle);
    heif_context_free(context);
    return ok;
}

bool BareLibRaw(const std::string& path) {
    auto raw = std::make_unique<LibRaw>(0);
    bool ok = raw->open_file(path.c_str()) == LIBRAW_SUCCESS && raw->unpack() == LIBRAW_SUCCESS;
    if (ok) {
        raw->imgdata.params.use_camera_wb = 1;
        raw->imgdata.params.use_camera_matrix = 1;
        ok = raw->dcraw_process() == LIBRAW_SUCCESS;
    }
    if (ok) {
        libraw_processed_image_t* image = raw->dcraw_make_mem_image();
        ok = image != nullptr;
        LibRaw::dcraw_clear_mem(image);
    }
    raw->recycle();
    return ok;
}

// Times one file with the plug-in the loader would pick and prints its line.
void Measure(const std::string& path, const std::string& name, const std::vector<Candidate>& candidates,
             int repeat, const std::string& dump, const IDecoderPlugin* heic, const IDecoderPlugin* raw) {
    // Lower case, with its dot.
    std::string extension = ToLower(fs::path(path).extension().string());
    const Candidate* chosen = nullptr;
    for (const Candidate& candidate : candidates) {
        for (const auto& entry : candidate.plugin->GetSupportedExtensions()) {
            for (const auto& group : entry.groups) {
                if (std::find(group.extensions.begin(), group.extensions.end(), extension) !=
                    group.extensions.end()) {
                    chosen = chosen ? chosen : &candidate;
                }
            }
        }
    }
    if (chosen == nullptr) {
        std::printf("%-16s no still-image plug-in lists %s\n", name.c_str(), extension.c_str());
        return;
    }
    // imread cannot read HEIC, and of a RAW file it reads at most an embedded TIFF picture, not
    // the developed one: those are compared with the bare library decode.
    const char* peerName = "cv::imread";
    std::function<bool()> peer = [&] { return !cv::imread(path, cv::IMREAD_UNCHANGED).empty(); };
    if (chosen->plugin == heic) {
        peerName = "libheif (imread cannot read HEIC)";
        peer = [&] { return BareHeif(path); };
    } else if (chosen->plugin == raw) {
        peerName = "LibRaw (imread does not develop RAW)";
        peer = [&] { return BareLibRaw(path); };
    }
    // Each round is the import's preview, then the full decode of the resource it made, then the
    // peer: the ratios are taken within a round, so a change of the machine's load between rounds
    // weighs on both sides of each.
    std::vector<double> previews, decodes, peers, previewRatios, peerRatios;
    std::shared_ptr<CVFrame> frame;
    bool ok = true;
    bool peerOk = true;
    for (int i = 0; i < repeat && ok; ++i) {
        std::shared_ptr<Resource> resource;
        previews.push_back(TimeOnce([&] { return bool(resource = chosen->plugin->OpenResource(path)); }, ok));
        if (!ok) {
            std::printf("%-16s %-16s does not open\n", name.c_str(), chosen->name);
            return;
        }
        decodes.push_back(TimeOnce([&] { return bool(frame = chosen->decode(resource)); }, ok));
        if (!ok) {
            std::printf("%-16s %-16s does not decode\n", name.c_str(), chosen->name);
            return;
        }
        peers.push_back(TimeOnce(peer, peerOk));
        previewRatios.push_back(previews.back() / decodes.back());
        peerRatios.push_back(decodes.back() / peers.back());
    }
    const cv::Mat& picture = *frame->GetMat();
    const double preview = bench::Median(previews);
    const double decode = bench::Median(decodes);
    const double theirs = bench::Median(peers);
    std::string size = std::to_string(picture.cols);
    size += "x";
    size += std::to_string(picture.rows);
    const auto [lowest, highest] = std::minmax_element(previewRatios.begin(), previewRatios.end());
    std::printf("%-16s %-16s %11s %7.1f ms %7.1f ms %7.1f ms %6.2f %8.2f %4.2f-%4.2f  %s\n", name.c_str(),
                chosen->name, size.c_str(), preview, decode, theirs, peerOk ? bench::Median(peerRatios) : 0.0,
                bench::Median(previewRatios), *lowest, *highest, peerName);

    if (!dump.empty()) {
        // Decoded pictures are R, G, B (A); the writer takes B, G, R (A).
        cv::Mat bgr;
        cv::cvtColor(picture, bgr, picture.channels() == 4 ? cv::COLOR_RGBA2BGRA : cv::COLOR_RGB2BGR);
        cv::imwrite((fs::path(dump) / (name + ".png")).string(), bgr);
    }
}

int Usage(const char* program) {
    std::fprintf(stderr, "usage: %s [--repeat N] [--dump DIR] [FILE...]\n", program);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int repeat = 7;
    std::string dump;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--repeat" && i + 1 < argc) {
            repeat = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--dump" && i + 1 < argc) {
            dump = argv[++i];
        } else if (!arg.empty() && arg[0] == '-') {
            return Usage(argv[0]);
        } else {
            files.push_back(arg);
        }
    }
    CLogSetLogFunc([](const CLogRecord&) {});

    if (files.empty()) {
        const fs::path folder = fs::temp_directory_path() / ("pm-bench-still-" + std::to_string(::getpid()));
        const std::string command = std::string("/usr/bin/python3 '") + PM_STILL_FIXTURE_SCRIPT + "' '" +
                                    folder.string() + "' --large";
        std::printf("writing the benchmark files into %s ...\n", folder.c_str());
        std::fflush(stdout);
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "could not write the benchmark files\n");
            return 1;
        }
        for (const char* name :
             {"large.jpg", "large_photo.jpg", "large.png", "large_photo.png", "large_adam7.png", "large.tif",
              "large_photo_deflate.tif", "large_layered.tif", "large.webp", "large_photo.webp",
              "large_lossless.webp", "large.bmp", "large.jp2", "large.heic", "large.dng"}) {
            files.push_back((folder / name).string());
        }
        if (fs::exists(PM_RAWTRAN_CR2)) files.push_back(PM_RAWTRAN_CR2);
    }
    if (!dump.empty()) fs::create_directories(dump);

    RawImageDecoderPlugin raw;
    OpenCVDecoderPlugin opencv;
    HEICDecoderPlugin heic;
    // The loader's order: RAW, OpenCV, HEIC (then FFmpeg, not part of this program).
    const std::vector<Candidate> candidates = {{"RawImageDecoder", &raw, &RawImageResource::DecodeImage},
                                               {"opencvdecoder", &opencv, &OpenCVResource::DecodeImage},
                                               {"HEICDecoder", &heic, &HEICResource::DecodeImage}};

    std::printf("%u hardware threads, medians of %d paired rounds; load average %s\n",
                std::max(1u, std::thread::hardware_concurrency()), repeat, bench::LoadAverage().c_str());
    std::printf("%-16s %-16s %11s %10s %10s %10s %6s %8s %9s  %s\n", "file", "plug-in", "size", "preview",
                "decode", "peer", "ratio", "prev/dec", "range", "peer");
    for (const std::string& given : files) {
        // The resources keep an absolute path: a relative one would be taken against their root.
        const std::string path = fs::absolute(given).lexically_normal().string();
        const std::string name = fs::path(path).filename().string();
        try {
            Measure(path, name, candidates, repeat, dump, &heic, &raw);
        } catch (const std::exception& e) {
            std::printf("%-16s cannot be read: %s\n", name.c_str(), e.what());
        }
    }
    std::printf("load average after: %s\n", bench::LoadAverage().c_str());
    return 0;
}
