/*
 * Gives the export tests their inputs and reads their results back. One group installs model
 * catalogues in the host, which happens once per process, so a test picks its models before
 * anything else does. A second group paints or writes pictures whose pixels follow from the
 * arguments alone, and wraps loaded files into the nested resources that an export takes. The last
 * group measures exported files with Python or ExifTool run as child processes, so the answers
 * don't come from the code under test. Those readers parse the printed text, and text of another
 * shape marks the reading as failed.
 */
#include "tests/host/export/ExportTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "src/inference/imageai/ImageAI.h"
#include "src/decoders/opencv/OpenCVResource.h"
#include "src/host/resources/LocalResourceFolder.h"
#include "src/host/resources/PackResource.h"
#include "src/host/resources/ProjectResource.h"
#include "tests/inference/imageai/ImageAITestSupport.h"

namespace exporttest {

namespace {

// "smooth" and "photo" both run the clean networks here ("photo" as the program's catalogue has
// it, "smooth" as the export tests name them), each with its variant for degraded sources; the x1
// model of both is the generated identity model (a style runs only networks of its own). With
// `x2` set, every style's x2 key (the variants' too) names that model instead of a shipped one.
std::string SuperResolutionCatalogue(const std::string& x2 = std::string()) {
    // Yields one catalogue value, a file name without extension and a version: entry("sr_x4", "2")
    // gives ["sr_x4", "2"].
    const auto entry = [](const std::string& file, const char* version) {
        return "[\"" + file + "\", \"" + version + "\"]";
    };
    std::string models;
    // Each style adds five keys, ten in all: x1, x2 and x4, then x2 and x4 of its "-jpeg" variant.
    // The separator goes in before every style but the first, because JSON allows no trailing
    // comma.
    for (const std::string style : {"smooth", "photo"}) {
        if (!models.empty()) models += ", ";
        models += "\"" + style + "_x1\": " + entry("identity", "3") + ", ";
        models += "\"" + style + "_x2\": " + (x2.empty() ? entry("sr_x2", "1") : entry(x2, "6")) + ", ";
        models += "\"" + style + "_x4\": " + entry("sr_x4", "2") + ", ";
        models +=
            "\"" + style + "-jpeg_x2\": " + (x2.empty() ? entry("sr_x2_jpeg", "4") : entry(x2, "6")) + ", ";
        models += "\"" + style + "-jpeg_x4\": " + entry("sr_x4_jpeg", "5");
    }
    return R"({"arguments": {"options": ["style", "scale"],
                             "style": ["smooth", "moreDetail", "photo", "smooth-jpeg", "photo-jpeg"],
                             "scale": ["x1", "x2", "x4"]},
               "models": {)" +
           models + "}}";
}
// The face models are the shipped ones, as the program has them: the face detector and no object
// detector, and the face restorer.
const char* const kYolo = R"({
  "arguments": {"options": ["style"], "style": ["yolov7-tiny-face"]},
  "models": {"yolov7-tiny-face": ["face_detector", "2"]}
})";
const char* const kFaceEnhancer = R"({
  "arguments": {"options": ["style"], "style": ["GFPGANv1.4"]},
  "models": {"GFPGANv1.4": ["face_restorer", "1"]}
})";

// Model files straight from the repository's models/ folder.
class ShippedCatalogue : public imageaitest::TestCatalogue {
public:
    using TestCatalogue::TestCatalogue;
    // Turns a catalogue key such as "photo-jpeg_x4" into a file name through the parsed models,
    // then packs the file's bytes in memory. A key the catalogue doesn't list gives null.
    std::shared_ptr<ModelFile> requestModel(const std::string& key) override {
        auto entry = models.find(key);
        if (entry == models.end()) return nullptr;
        const std::string file = entry->second.fileName + ".onnx";
        std::string path = std::string(PM_MODELS_DIR) + "/" + file;
        // The models folder comes first; a file it lacks is taken from the test support's own
        // path, which is how a generated model can stand in the same catalogue as shipped ones.
        if (!std::filesystem::exists(path)) path = imageaitest::ModelPath(file);
        std::vector<std::pair<std::string, std::string>> entries{{file, imageaitest::ReadFileBytes(path)}};
        // As the build packs it: a model with an int8 version carries both, and the host picks one.
        const std::string int8 = entry->second.fileName + "_int8.onnx";
        // The int8 file is optional and looked for in the models folder alone. Where there is
        // none, the package holds just the first entry.
        const std::string int8Path = std::string(PM_MODELS_DIR) + "/" + int8;
        if (std::filesystem::exists(int8Path)) entries.emplace_back(int8, imageaitest::ReadFileBytes(int8Path));
        // The face restorer's package carries its second network beside it.
        if (entry->second.fileName == "face_restorer") {
            const std::string second = "face_restorer_compressed.onnx";
            entries.emplace_back(second, imageaitest::ReadFileBytes(std::string(PM_MODELS_DIR) + "/" + second));
        }
        return std::make_shared<imageaitest::MemoryModelFile>(key, entries);
    }
};

// Collects all that the command prints to standard output; a command that can't be started gives
// an empty string. The exit status isn't passed on, so callers judge success by parsing the text
// or by looking for the file the command should have made.
std::string RunCommand(const std::string& command) {
    std::string text;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return text;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
    pclose(pipe);
    return text;
}

// A Python script given on python3's command line ("-c"), so no script file is left in the
// temporary folder; `arguments` follow as sys.argv[1:], each quoted for the shell.
std::string PythonCommand(const char* script, const std::vector<std::string>& arguments) {
    // Inside single quotes the shell treats every character literally except the quote itself, so
    // each quote closes the string, adds an escaped one and opens it again: it's becomes
    // 'it'\''s'. An empty argument becomes '' and so keeps its place in sys.argv, which the
    // scripts with optional arguments rely on.
    const auto quoted = [](const std::string& text) {
        std::string result = "'";
        for (const char c : text) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return result + "'";
    };
    std::string command = "/usr/bin/python3 -c " + quoted(script);
    for (const std::string& argument : arguments) command += " " + quoted(argument);
    // Errors join the normal output, so a traceback ends up in the text that the caller can show
    // when a test fails.
    return command + " 2>&1";
}

// The catalogues go in once per process: the first call decides which super-resolution models the
// process's cases run.
void InstallCatalogues(const std::string& x2) {
    static std::once_flag once;
    static std::string installed;
    // Cases that start together wait here until the first has finished. If the cast or the loading
    // throws, the flag stays unset and the next call tries again.
    std::call_once(once, [&x2] {
        auto& host = dynamic_cast<ImageAI&>(ImageAI::Instance());
        // The test program sits in the program's folder, where the host looks for its engines.
        host.LoadInferenceLibraries({0});
        host.InitModels(
            {{"super_resolution",
              {"super_resolution", 0, std::make_shared<ShippedCatalogue>(SuperResolutionCatalogue(x2))}},
             {"yolo", {"yolo", 0, std::make_shared<ShippedCatalogue>(kYolo)}},
             {"faceenhancer", {"faceenhancer", 0, std::make_shared<ShippedCatalogue>(kFaceEnhancer)}}});
        // Set last, so it names a catalogue only after the installation has gone through.
        installed = x2;
    });
    // A later call with the same models passes quietly. With others it records a test failure but
    // doesn't stop the test, and the first models stay in place.
    if (installed != x2)
        ADD_FAILURE() << "the process runs the x2 models of \"" << installed << "\", not \"" << x2
                      << "\": a case of other models runs in a process of its own (as CTest runs them)";
}

}  // namespace

// The empty name keeps sr_x2 and sr_x2_jpeg on the x2 keys.
void UseShippedModels() { InstallCatalogues(std::string()); }

// Puts one model on all four x2 keys, the variants for degraded sources included; the x1 and x4
// keys stay as they are.
void UseBicubicX2() { InstallCatalogues("upscale2x_cubic"); }

// Reports 16 GiB in total with 4 GiB used, which leaves 12 GiB. The cast to 64 bits comes before
// the shift because 16 << 30 doesn't fit a 32-bit int. The other fields keep their defaults.
DeviceMemoryInfo RoomyMemory() {
    DeviceMemoryInfo memory;
    memory.hostTotal = int64_t(16) << 30;
    memory.hostUsed = int64_t(4) << 30;
    return memory;
}

// Paints smooth ramps with hard-edged shapes on top, all placed in proportion to the size: at 300
// x 200 the circle has its centre at (100, 100) and a radius of 40. The seed shifts just the red
// ramp, so pictures of different seeds share their layout. Red covers seed * 50 plus 0 to 99,
// modulo 256: seed 3 gives values from 150 up to 249, while seed 4 starts at 200 and wraps past
// 255.
cv::Mat PaintPicture(int width, int height, int channels, int seed) {
    cv::Mat bgr(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bgr.at<cv::Vec3b>(y, x) =
                cv::Vec3b(static_cast<uchar>(40 + 160 * x / width), static_cast<uchar>(30 + 180 * y / height),
                          static_cast<uchar>((seed * 50 + 100 * (x + y) / (width + height)) % 256));
    cv::circle(bgr, cv::Point(width / 3, height / 2), std::min(width, height) / 5, cv::Scalar(20, 60, 230),
               cv::FILLED, cv::LINE_AA);
    cv::rectangle(bgr, cv::Rect(width * 2 / 3, height / 5, width / 8, height * 3 / 5),
                  cv::Scalar(240, 240, 40), cv::FILLED);
    cv::rectangle(bgr, cv::Rect(width / 10, height / 10, width / 2, height / 12), cv::Scalar(10, 200, 30),
                  cv::FILLED);
    // Softens the shape edges. It runs before alpha is added, so the step in alpha further down
    // stays sharp.
    cv::GaussianBlur(bgr, bgr, cv::Size(5, 5), 1.2);
    if (channels == 3) return bgr;
    if (channels == 1) {
        cv::Mat grey;
        cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
        return grey;
    }
    // Any channel count other than 1 or 3 ends here with four channels: opaque on the left half,
    // alpha 128 on the right.
    cv::Mat bgra;
    cv::cvtColor(bgr, bgra, cv::COLOR_BGR2BGRA);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bgra.at<cv::Vec4b>(y, x)[3] = static_cast<uchar>(x < width / 2 ? 255 : 128);
    return bgra;
}

// Works in three passes over one file: encode, patch the density, add the Exif tags. The density
// patch relies on fixed offsets from the start of the file, so it comes before Exiv2 rewrites it.
void WriteJpegWithExif(const std::string& path, const cv::Mat& bgr, int orientation) {
    cv::imwrite(path, bgr, {cv::IMWRITE_JPEG_QUALITY, 97});
    // OpenCV's JFIF header says 1:1; the test wants 300 dots per inch in it.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    char head[18] = {};
    file.read(head, sizeof head);
    // After the two-byte start marker, FF E0 opens the JFIF segment, with its identifier at offset
    // 6. A file that begins otherwise keeps its bytes.
    if (static_cast<unsigned char>(head[2]) == 0xFF && static_cast<unsigned char>(head[3]) == 0xE0 &&
        std::string(head + 6, 4) == "JFIF") {
        // Unit 1 means dots per inch, followed by the horizontal and vertical density, high byte
        // first: 0x012C is 300. They fill offsets 13 to 17, the end of the 18 bytes read above.
        const char density[5] = {1, 0x01, 0x2C, 0x01, 0x2C};
        file.seekp(13);
        file.write(density, sizeof density);
    }
    // Closing flushes the patch, so Exiv2 opens the file with the new density in it.
    file.close();
    auto image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    Exiv2::ExifData& exif = image->exifData();
    // Exiv2 takes the stored type from the C++ type, and Orientation is an unsigned short in Exif,
    // hence the cast.
    exif["Exif.Image.Orientation"] = static_cast<uint16_t>(orientation);
    exif["Exif.Image.Model"] = "Fixture Camera";
    exif["Exif.Photo.DateTimeOriginal"] = "2024:01:31 23:59:59";
    exif["Exif.GPSInfo.GPSVersionID"] = "2 2 0 0";
    exif["Exif.GPSInfo.GPSLatitudeRef"] = "N";
    // Degrees, minutes and seconds as fractions: 48, 51 and 2400/100 = 24 seconds, about 48.8567
    // degrees. The longitude below is 2, 21 and 3 seconds, about 2.3508.
    exif["Exif.GPSInfo.GPSLatitude"] = "48/1 51/1 2400/100";
    exif["Exif.GPSInfo.GPSLongitudeRef"] = "E";
    exif["Exif.GPSInfo.GPSLongitude"] = "2/1 21/1 300/100";
    // The charset prefix tells Exiv2 how to encode the comment; the text after it is the comment
    // itself.
    exif["Exif.Photo.UserComment"] = "charset=Ascii a prompt";
    image->writeMetadata();
}

// Compares luma alone, within the box, which must lie inside both pictures. Higher is closer.
double BoxPsnr(const cv::Mat& bgr, const cv::Mat& reference, const cv::Rect& box) {
    cv::Mat a, b;
    bgr(box).convertTo(a, CV_64FC3);
    reference(box).convertTo(b, CV_64FC3);
    // The weights add up to 219 / 255, the video range of luma. Its usual offset of 16 is left out
    // because it cancels in the difference. A difference of 1 in all three channels thus counts as
    // 0.859, which gives about 49.4 dB.
    const cv::Matx13d y(24.966 / 255.0, 128.553 / 255.0, 65.481 / 255.0);  // BGR
    cv::transform(a, a, y);
    cv::transform(b, b, y);
    const cv::Mat d = a - b;
    // The floor on the mean squared error keeps equal boxes finite: they score about 148 dB
    // instead of dividing by zero.
    return 10.0 * std::log10(255.0 * 255.0 / std::max(d.dot(d) / box.area(), 1e-10));
}

bool WritePngWithDpi(const std::string& path, const cv::Mat& bgr, int dpi) {
    // OpenCV writes the pixels to a side file, then PIL saves them again with the density, and the
    // side file goes. PNG stores whole pixels per metre, so 300 dpi becomes 11811 and reads back
    // as slightly less than 300.
    const std::string plain = path + ".plain.png";
    if (!cv::imwrite(plain, bgr)) return false;
    RunCommand(
        "/usr/bin/python3 -c \"import sys; from PIL import Image; Image.open(sys.argv[1]).save(sys.argv[2], "
        "dpi=(int(sys.argv[3]), int(sys.argv[3])))\" '" +
        plain + "' '" + path + "' " + std::to_string(dpi) + " 2>&1");
    std::filesystem::remove(plain);
    return std::filesystem::exists(path);
}

// Null means the file didn't load, so callers check before they use the result.
std::shared_ptr<OpenCVResource> LoadPicture(const std::string& path) {
    auto resource = std::make_shared<OpenCVResource>();
    if (!resource->Load(path)) return nullptr;
    return resource;
}

// Nests the picture as an export expects it: resource in pack, pack in project entry.
std::shared_ptr<ProjectResource> MakeEntry(const std::shared_ptr<OpenCVResource>& resource) {
    auto pack = std::make_shared<PackResource>(resource);
    return std::make_shared<ProjectResource>(pack, "");
}

std::shared_ptr<LocalResourceFolder> MakeFolder(
    const std::string& title, const std::vector<std::shared_ptr<ProjectResource>>& entries) {
    auto folder = std::make_shared<LocalResourceFolder>(0, "");
    folder->SetTitle(title, false);
    // The folder receives the entries in the order of the vector.
    for (const auto& entry : entries) folder->Append(entry);
    return folder;
}

PilInfo ReadWithPil(const std::string& path, const std::string& referencePng) {
    // The mean error is in sample units over all channels. It stays -1 when no reference is given
    // or when mode or size differ, so a negative value means "not compared", not "equal".
    static const char* const kScript = R"PY(
import sys
from PIL import Image
import numpy as np
im = Image.open(sys.argv[1]); im.load()
err = -1.0
if len(sys.argv) > 2 and sys.argv[2]:
    ref = Image.open(sys.argv[2]); ref.load()
    if ref.mode == im.mode and ref.size == im.size:
        err = float(np.abs(np.asarray(im, dtype=np.float64) - np.asarray(ref, dtype=np.float64)).mean())
print(im.format, im.mode, im.size[0], im.size[1], err)
)PY";
    PilInfo info;
    info.output = RunCommand(PythonCommand(kScript, {path, referencePng}));
    std::istringstream words(info.output);
    // Success needs all five words with the right types. A traceback fails at the third:
    // "Traceback" and "(most" pass as format and mode, but "recent" is no width.
    info.ok =
        static_cast<bool>(words >> info.format >> info.mode >> info.width >> info.height >> info.meanError);
    return info;
}

std::vector<double> PilCropErrors(const std::string& path,
                                  const std::vector<std::pair<cv::Rect, std::string>>& crops,
                                  std::string* output) {
    // Takes five arguments per crop (x, y, width, height, reference file) and prints one error for
    // each, in order. The picture is decoded once for all crops. PIL's pixel limit is lifted so
    // that very large exports open without a warning, which would otherwise mix with the numbers.
    static const char* const kScript = R"PY(
import sys
from PIL import Image
import numpy as np
Image.MAX_IMAGE_PIXELS = None
im = Image.open(sys.argv[1]); im.load()
args = sys.argv[2:]
for i in range(0, len(args), 5):
    x, y, w, h = (int(v) for v in args[i:i + 4])
    ref = Image.open(args[i + 4]); ref.load()
    crop = im.crop((x, y, x + w, y + h))
    err = -1.0
    if ref.mode == crop.mode and ref.size == crop.size:
        err = float(np.abs(np.asarray(crop, dtype=np.float64) - np.asarray(ref, dtype=np.float64)).mean())
    print(err)
)PY";
    std::vector<std::string> arguments{path};
    for (const auto& [box, reference] : crops)
        arguments.insert(arguments.end(), {std::to_string(box.x), std::to_string(box.y),
                                           std::to_string(box.width), std::to_string(box.height), reference});
    const std::string text = RunCommand(PythonCommand(kScript, arguments));
    if (output) *output = text;
    std::vector<double> errors;
    std::istringstream words(text);
    double value = 0;
    while (words >> value) errors.push_back(value);
    // Reading stops at the first word that isn't a number, so a script that breaks off leaves too
    // few values. Returning none keeps callers from matching errors to the wrong crops.
    if (errors.size() != crops.size()) errors.clear();
    return errors;
}

WideInfo ReadWidePng(const std::string& path, const std::string& eightBitPng,
                     const std::string& sourceSamples) {
    // Decodes the PNG by hand to get at the full 16-bit samples. Each row starts with a filter
    // byte: types 0 and 2 need just the row above and run on whole arrays, the others need the
    // byte to the left in the same row and go one by one. Since 65535 / 255 = 257, an 8-bit value
    // widened to 16 bits is a multiple of 257; many multiples and few levels thus reveal a picture
    // that passed through 8 bits. The 8-bit comparison rounds, so 30000 / 257 = 116.7 must match
    // 117.
    static const char* const kScript = R"PY(
import struct, sys, zlib
import numpy as np
from PIL import Image
data = open(sys.argv[1], 'rb').read()
assert data[:8] == b'\x89PNG\r\n\x1a\n'
pos, idat = 8, b''
while pos < len(data):
    size, kind = struct.unpack('>I4s', data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + size]
    if kind == b'IHDR':
        width, height, depth, ctype = struct.unpack('>IIBB', body[:10])
    elif kind == b'IDAT':
        idat += body
    pos += 12 + size
channels = {0: 1, 2: 3, 4: 2, 6: 4}[ctype]
bpp = channels * depth // 8
stride = width * bpp
raw = zlib.decompress(idat)
rows = np.zeros((height, stride), dtype=np.uint8)
previous = np.zeros(stride, dtype=np.int32)
for y in range(height):
    kind = raw[y * (stride + 1)]
    line = np.frombuffer(raw, dtype=np.uint8, count=stride, offset=y * (stride + 1) + 1).astype(np.int32)
    out = np.zeros(stride, dtype=np.int32)
    if kind == 0:
        out = line
    elif kind == 2:
        out = (line + previous) & 255
    else:
        for i in range(stride):
            a = int(out[i - bpp]) if i >= bpp else 0
            b = int(previous[i])
            c = int(previous[i - bpp]) if i >= bpp else 0
            if kind == 1:
                p = a
            elif kind == 3:
                p = (a + b) // 2
            else:
                e = a + b - c
                pa, pb, pc = abs(e - a), abs(e - b), abs(e - c)
                p = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
            out[i] = (int(line[i]) + p) & 255
    rows[y] = out
    previous = out
if depth == 16:
    samples = rows.reshape(height, width * channels, 2)
    values = samples[:, :, 0].astype(np.int64) * 256 + samples[:, :, 1]
else:
    values = rows.astype(np.int64)
values = values.reshape(height, width, channels)
colour = values[:, :, :3] if channels >= 3 else values[:, :, :1]
levels = len(np.unique(colour))
multiples = int(np.count_nonzero(colour % 257 == 0))
disagreeing, worst = -1, -1
if len(sys.argv) > 2 and sys.argv[2]:
    ref = np.asarray(Image.open(sys.argv[2]), dtype=np.int64)
    ref = ref.reshape(ref.shape[0], ref.shape[1], -1)
    if ref.shape == values.shape:
        difference = np.abs(np.floor(values / 257.0 + 0.5) - ref)
        disagreeing, worst = int(np.count_nonzero(difference)), int(difference.max())
source_error = -1.0
if len(sys.argv) > 3 and sys.argv[3]:
    # The source's own 16-bit samples, enlarged to the file's size by PIL's bicubic on floats.
    raw = open(sys.argv[3], 'rb').read()
    sw, sh, sc = struct.unpack('<iii', raw[:12])
    src = np.frombuffer(raw, dtype='<u2', offset=12).reshape(sh, sw, sc).astype(np.float32)
    ref = np.dstack([np.asarray(Image.fromarray(np.ascontiguousarray(src[:, :, i]), 'F').resize(
        (width, height), Image.BICUBIC)) for i in range(colour.shape[2])])
    m = 8  # the edges, where the enlargements treat the border each their own way, aside
    source_error = float(np.abs(colour[m:-m, m:-m].astype(np.float64) - ref[m:-m, m:-m]).mean())
print(depth, channels, width, height, levels, multiples, colour.size, disagreeing, worst, source_error)
)PY";
    WideInfo info;
    info.output = RunCommand(PythonCommand(kScript, {path, eightBitPng, sourceSamples}));
    std::istringstream words(info.output);
    // The comparisons left out by empty paths still print -1, so the ten values are there whenever
    // the script ran to its end.
    info.ok = static_cast<bool>(words >> info.depth >> info.channels >> info.width >> info.height >>
                                info.levels >> info.multiples >> info.samples >> info.disagreeing >>
                                info.worst >> info.sourceError);
    return info;
}

// Writes the raw form that ReadWidePng's script reads: width, height and 3 as 32-bit integers,
// then interleaved RGB samples. The reader takes them as 16-bit, so the picture must be 16-bit
// with three or four channels; alpha is dropped. A 64 x 48 picture makes 12 + 64 * 48 * 3 * 2 =
// 18444 bytes.
void WriteSourceSamples(const std::string& path, const cv::Mat& picture) {
    cv::Mat rgb;
    cv::cvtColor(picture, rgb, picture.channels() == 4 ? cv::COLOR_BGRA2RGB : cv::COLOR_BGR2RGB);
    std::ofstream out(path, std::ios::binary);
    const int32_t header[3] = {rgb.cols, rgb.rows, 3};
    out.write(reinterpret_cast<const char*>(header), sizeof(header));
    // The conversion allocated this matrix in one piece without row padding, so a single write
    // covers all rows.
    out.write(reinterpret_cast<const char*>(rgb.data),
              static_cast<std::streamsize>(rgb.total() * rgb.elemSize()));
}

// Neighbouring pixels differ by less than 257, so the ramps hold values between the 8-bit levels,
// which a path through 8 bits would lose. The size must keep samples within 0 to 65535 or they
// wrap: green, the fastest to rise, needs 16 * x + 24 * y to be at most 35535.
cv::Mat SixteenBitGradient(int width, int height) {
    cv::Mat colour(height, width, CV_16UC3);
    // OpenCV may run this in parallel; each pixel depends on its own position alone, given as row,
    // then column.
    colour.forEach<cv::Vec3w>([](cv::Vec3w& pixel, const int* at) {
        const int y = at[0], x = at[1];
        pixel =
            cv::Vec3w(static_cast<uint16_t>(52000 - 12 * x - 8 * y),
                      static_cast<uint16_t>(30000 + 16 * x + 24 * y), static_cast<uint16_t>(2000 + 16 * x));
    });
    return colour;
}

std::map<std::string, std::string> ExifToolTags(const std::string& path) {
    std::map<std::string, std::string> tags;
    // The -args form prints one "-Tag=value" per line, and -n gives raw numbers, such as 6 for an
    // orientation instead of a phrase.
    std::istringstream lines(RunCommand("exiftool -a -args -n -EXIF:all '" + path + "' 2>&1"));
    std::string text;
    while (std::getline(lines, text)) {
        const size_t equals = text.find('=');
        // Splits at the first equals sign, so a value may hold others: "-Orientation=6" is stored
        // as "Orientation" with "6". A tag that appears twice keeps its last value. Warnings and
        // errors collect under "(output)", a key that exists just when there were some.
        if (text.size() > 1 && text[0] == '-' && equals != std::string::npos)
            tags[text.substr(1, equals - 1)] = text.substr(equals + 1);
        else
            tags["(output)"] += text;
    }
    return tags;
}

// Lists one level, subfolders included, by name without path. A folder that doesn't exist gives
// the same empty list as an empty one.
std::vector<std::string> ListFiles(const std::string& folder) {
    std::vector<std::string> names;
    if (!std::filesystem::is_directory(folder)) return names;
    for (const auto& item : std::filesystem::directory_iterator(folder))
        names.push_back(item.path().filename().string());
    // Directory iteration has no defined order, so sorting lets tests compare with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace exporttest
