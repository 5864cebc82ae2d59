// Times the still-image decoders on large files: per file the plug-in the loader would pick, the
// preview (OpenResource) and the full decode (DecodeImage), against OpenCV's cv::imread of the same
// file, or against the bare libheif or LibRaw decode for HEIC and RAW files, which imread cannot
// read or develop.
//
//   bench_still_decode [--repeat N] [--dump DIR] [FILE...]
//
// Without files it writes its own set (one large file per format) with tools/stillimages.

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

#include "Decoder/CVFrame.h"
#include "Decoder/Resource.h"
#include "common/ImageDecoder/HEICDecoder/HEICDecoderPlugin.h"
#include "common/ImageDecoder/HEICDecoder/HEICResource.h"
#include "common/ImageDecoder/OpenCVDecoder/OpenCVDecoderPlugin.h"
#include "common/ImageDecoder/OpenCVDecoder/OpenCVResource.h"
#include "common/ImageDecoder/RawImageDecoder/RawImageDecoderPlugin.h"
#include "common/ImageDecoder/RawImageDecoder/RawImageResource.h"
#include "platform/log/CLog.h"
#include "utils/StringHelper.h"

namespace fs = std::filesystem;

namespace {

struct Candidate {
    const char* name;
    IDecoderPlugin* plugin;
    std::function<std::shared_ptr<CVFrame>(const std::shared_ptr<Resource>&)> decode;
};

double Milliseconds(const std::function<bool()>& work, int repeat, bool& ok) {
    double best = 1e300;
    ok = true;
    for (int i = 0; i < repeat; ++i) {
        const auto start = std::chrono::steady_clock::now();
        ok = work() && ok;
        best = std::min(
            best,
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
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

int Usage(const char* program) {
    std::fprintf(stderr, "usage: %s [--repeat N] [--dump DIR] [FILE...]\n", program);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int repeat = 3;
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
        for (const char* name : {"large.jpg", "large.png", "large.tif", "large.webp", "large.bmp",
                                 "large.jp2", "large.heic", "large.dng"}) {
            files.push_back((folder / name).string());
        }
        if (fs::exists(PM_RAWTRAN_CR2)) files.push_back(PM_RAWTRAN_CR2);
    }
    if (!dump.empty()) fs::create_directories(dump);

    RawImageDecoderPlugin raw;
    OpenCVDecoderPlugin opencv;
    HEICDecoderPlugin heic;
    // The loader's order: RAW, OpenCV (then FFmpeg, not part of this program), HEIC.
    const Candidate candidates[] = {{"RawImageDecoder", &raw, &RawImageResource::DecodeImage},
                                    {"opencvdecoder", &opencv, &OpenCVResource::DecodeImage},
                                    {"HEICDecoder", &heic, &HEICResource::DecodeImage}};

    std::printf("%u hardware threads, best of %d runs\n", std::max(1u, std::thread::hardware_concurrency()),
                repeat);
    std::printf("%-16s %-16s %11s %10s %10s %10s %6s  %s\n", "file", "plug-in", "size", "preview", "decode",
                "peer", "ratio", "peer");
    for (const std::string& path : files) {
        const std::string extension = "." + ToLower(fs::path(path).extension().string().substr(1));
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
        const std::string name = fs::path(path).filename().string();
        if (chosen == nullptr) {
            std::printf("%-16s no still-image plug-in lists %s\n", name.c_str(), extension.c_str());
            continue;
        }
        std::shared_ptr<Resource> resource;
        bool ok = false;
        const double preview =
            Milliseconds([&] { return bool(resource = chosen->plugin->OpenResource(path)); }, repeat, ok);
        if (!ok) {
            std::printf("%-16s %-16s does not open\n", name.c_str(), chosen->name);
            continue;
        }
        std::shared_ptr<CVFrame> frame;
        const double decode =
            Milliseconds([&] { return bool(frame = chosen->decode(resource)); }, repeat, ok);
        if (!ok) {
            std::printf("%-16s %-16s does not decode\n", name.c_str(), chosen->name);
            continue;
        }
        const cv::Mat& picture = *frame->GetMat();

        // imread cannot read HEIC, and of a RAW file it reads at most an embedded TIFF picture, not
        // the developed one: those are compared with the bare library decode.
        const char* peerName = "cv::imread";
        bool peerOk = false;
        double peer = 0.0;
        if (chosen->plugin == &heic) {
            peerName = "libheif (imread cannot read HEIC)";
            peer = Milliseconds([&] { return BareHeif(path); }, repeat, peerOk);
        } else if (chosen->plugin == &raw) {
            peerName = "LibRaw (imread does not develop RAW)";
            peer = Milliseconds([&] { return BareLibRaw(path); }, repeat, peerOk);
        } else {
            peer =
                Milliseconds([&] { return !cv::imread(path, cv::IMREAD_UNCHANGED).empty(); }, repeat, peerOk);
        }
        const std::string size = std::to_string(picture.cols) + "x" + std::to_string(picture.rows);
        std::printf("%-16s %-16s %11s %8.1f ms %7.1f ms %7.1f ms %6.2f  %s\n", name.c_str(), chosen->name,
                    size.c_str(), preview, decode, peer, peerOk ? decode / peer : 0.0, peerName);

        if (!dump.empty()) {
            // Decoded pictures are R, G, B (A); the writer takes B, G, R (A).
            cv::Mat bgr;
            cv::cvtColor(picture, bgr, picture.channels() == 4 ? cv::COLOR_RGBA2BGRA : cv::COLOR_RGB2BGR);
            cv::imwrite((fs::path(dump) / (name + ".png")).string(), bgr);
        }
    }
    return 0;
}
