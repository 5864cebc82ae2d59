// The colour profile an exported picture carries, through the export's writer thread: the source's
// ICC profile, byte for byte, in JPEG, 8-bit and 16-bit PNG files when it describes the samples the
// file holds, with the prompt kept or not; no profile, and still a file, otherwise. The sources are
// written by PIL and the outputs read by exiftool.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "src/base/imageoutput/ExifMetaData.h"
#include "src/base/imageoutput/PictureOutputThread.h"
#include "src/base/imageoutput/PinnedSource.h"
#include "TestImages.h"
#include "tests/base/imageoutput/IccFixtures.h"
#include "tests/support/TracedOpens.h"

using namespace testimg;
namespace fs = std::filesystem;

namespace {

struct ProfileCase {
    const char* source;            // the source's file name; PIL writes the format of its extension
    const char* mode;              // the source's PIL mode
    std::vector<uint8_t> profile;  // embedded in the source as it is
    bool grey;                     // the exporter hands such a source on as grey (one channel out)
    bool intoJpeg;                 // the JPEG output carries the source's profile
    bool intoPng;                  // the PNG outputs carry it
};

std::vector<uint8_t> WithSizeField(std::vector<uint8_t> profile, uint32_t size) {
    for (int i = 0; i < 4; ++i) profile[i] = static_cast<uint8_t>(size >> (24 - 8 * i));
    return profile;
}

std::vector<ProfileCase> Cases() {
    const std::vector<uint8_t> p3 = iccfixture::DisplayP3();
    const auto size = static_cast<uint32_t>(p3.size());
    std::vector<uint8_t> intent = p3;
    intent[64] = intent[65] = intent[66] = intent[67] = 0xff;
    // The connection space's illuminant given as D65 (0.9505, 1.0, 1.089), as some tools write
    // Display P3 profiles; libpng refuses it, viewers read it.
    std::vector<uint8_t> d65 = p3;
    const uint8_t d65Bytes[12] = {0, 0, 0xf3, 0x51, 0, 1, 0, 0, 0, 1, 0x16, 0xcc};
    std::copy(std::begin(d65Bytes), std::end(d65Bytes), d65.begin() + 68);
    // The first tag's data said to start beyond the profile's end.
    std::vector<uint8_t> tagOutside = p3;
    tagOutside[136] = 0x7f;
    return {
        {"p3.jpg", "RGB", p3, false, true, true},
        {"p3-png.png", "RGB", p3, false, true, true},
        // A TIFF keeps its profile among its tags, which the EXIF block must not carry along: the
        // profile goes in once, in its own place, and a CMYK one not at all.
        {"p3-tif.tif", "RGB", p3, false, true, true},
        {"cmyk-tif.tif", "CMYK", iccfixture::CmykPrint(), false, false, false},
        {"grey.jpg", "L", iccfixture::GreyGamma22(), true, true, true},
        // The decoders hand CMYK on as RGB: a CMYK profile would misdescribe the file.
        {"cmyk.jpg", "CMYK", iccfixture::CmykPrint(), false, false, false},
        // A grey file is no RGB file.
        {"grey-rgb-profile.jpg", "L", p3, true, false, false},
        {"plain.jpg", "RGB", {}, false, false, false},
        // A header of 100 bytes, as the size field says (Exiv2 reads what the field gives).
        {"short.jpg", "RGB", WithSizeField(std::vector<uint8_t>(p3.begin(), p3.begin() + 100), 100), false,
         false, false},
        // Cut after 300 bytes: the size field still says the whole profile.
        {"cut.jpg", "RGB", std::vector<uint8_t>(p3.begin(), p3.begin() + 300), false, false, false},
        // A TIFF's profile as stored, whose size field claims four bytes more than there are.
        {"size.tif", "RGB", WithSizeField(p3, size + 4), false, false, false},
        // A rendering intent beyond the ICC's range and an illuminant other than D50, which libpng
        // refuses: every output carries the source's bytes as they are.
        {"intent.jpg", "RGB", intent, false, true, true},
        {"p3-d65.png", "RGB", d65, false, true, true},
        // A damaged tag table goes nowhere.
        {"tag-outside.jpg", "RGB", tagOutside, false, false, false},
    };
}

struct Output {
    const char* name;
    int format;  // 0 JPEG, 1 PNG
    int bitDepth;
};

// Runs one export of every case's source through the writer thread; the picture is a gradient.
int Export(const std::vector<ProfileCase>& cases, const std::string& folder, const std::string& out,
           const Output& output, bool keepPrompt) {
    PictureOutputThread writer;
    std::promise<int> finished;
    writer.setFinishCallback([&finished](const PictureOutputError& code) { finished.set_value(code); });
    writer.setOutputPath(out);
    writer.setFormat(output.format);
    writer.setBitDepth(output.bitDepth);
    writer.setKeepPrompt(keepPrompt);
    writer.setTotal(static_cast<int64_t>(cases.size()));
    writer.start();
    constexpr int kWidth = 24, kHeight = 16;
    for (const ProfileCase& c : cases) {
        auto data = std::make_shared<PictureOutputThread::Data>();
        data->sourcePath = folder + "/" + c.source;
        data->hasAlpha = false;
        // What ExportPictures::WriterPixelFormat gives for such a source.
        data->pixelFormat = c.grey ? 8 : (output.format == 1 ? 2 : 0);
        data->width = kWidth;
        data->height = kHeight;
        const auto pixels = MakePixels(kWidth, kHeight, 3);
        data->pixels.reset(static_cast<uint8_t*>(std::malloc(pixels.size())));
        std::memcpy(data->pixels.get(), pixels.data(), pixels.size());
        if (output.bitDepth == 16) {
            for (uint8_t v : pixels) data->wide.push_back(static_cast<uint16_t>(v * 257 + 100));
        }
        if (!writer.pushData(data)) return -1;
    }
    const int code = finished.get_future().get();
    writer.stop();
    return code;
}

// A camera's resolution tags, written by exiftool, so that no density is looked for beyond the
// EXIF block.
bool AddResolution(const std::string& path) {
    const std::string command =
        "exiftool -q -overwrite_original -Model='Fixture Camera' -XResolution=300 "
        "-YResolution=300 -ResolutionUnit=inches '" +
        path + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Pictures as a camera, a phone and a scanner leave them: a profile, and the density in the EXIF
// block (so that no density is looked for elsewhere in the file).
const char* const kPhotos[] = {"camera.jpg", "phone.png", "scan.tif"};

std::vector<ProfileCase> PhotoCases() {
    std::vector<ProfileCase> cases;
    for (const char* name : kPhotos)
        cases.push_back({name, "RGB", iccfixture::DisplayP3(), false, true, true});
    return cases;
}

// What AnExportReadsItsSourcesMetadataOnce runs under strace: "hold" holds each photo open and reads
// its EXIF block through the held descriptor, as an export does; "jpeg" and "png" export them all.
void TracedMetadataWork(const std::string& work, const std::string& folder, const std::string& out) {
    if (work == "hold") {
        for (const char* name : kPhotos) {
            const PinnedSource pinned(folder + "/" + name);
            ASSERT_TRUE(pinned.IsOpen()) << name;
            const ExifMetaData exif(pinned.Path());
            ASSERT_TRUE(exif.hasResolution()) << name;
        }
        return;
    }
    const Output output = work == "jpeg" ? Output{"JPEG", 0, 8} : Output{"PNG", 1, 8};
    ASSERT_EQ(Export(PhotoCases(), folder, out, output, false), NoError);
}

}  // namespace

// An export reads its source's EXIF block and colour profile in one read of the file: it opens the
// source as often as holding it and reading its EXIF block alone does, not once more for the
// profile (a batch of camera pictures on a network share pays for every open and parse). Counted by
// strace, which also sees the opens through the held descriptor's path. The profile still arrives,
// with the prompt dropped, in JPEG and PNG.
TEST(OutputIccProfile, AnExportReadsItsSourcesMetadataOnce) {
    if (const char* work = std::getenv("PM_TRACED_METADATA_WORK")) {
        TracedMetadataWork(work, std::getenv("PM_TRACED_METADATA_FOLDER"),
                           std::getenv("PM_TRACED_METADATA_OUT"));
        return;
    }
    TempDir dir("icc-opens");
    const std::string sources = dir.Path("sources");
    fs::create_directories(sources);
    for (const ProfileCase& c : PhotoCases()) {
        const std::string path = sources + "/" + c.source;
        std::string said;
        ASSERT_TRUE(iccfixture::WritePictureWithProfile(path, c.mode, c.profile, &said))
            << c.source << ": " << said;
        ASSERT_TRUE(AddResolution(path)) << c.source;
        ASSERT_EQ(iccfixture::ExifToolProfile(path), c.profile) << c.source;
    }
    const std::string folder = fs::canonical(sources).string();
    // The opens of each photo while this program, run again under strace, does `work`.
    const auto opensDuring = [&](const std::string& work, const std::string& out) {
        const std::string said = dir.Path(work + ".txt");
        const std::string command =
            "env PM_TRACED_METADATA_WORK=" + work + " PM_TRACED_METADATA_FOLDER='" + sources +
            "' PM_TRACED_METADATA_OUT='" + out + "' '" + testsupport::OwnProgram() +
            "' --gtest_filter=OutputIccProfile.AnExportReadsItsSourcesMetadataOnce >'" + said + "' 2>&1";
        std::vector<testsupport::TracedOpen> opens;
        std::string error;
        std::map<std::string, int> counts;
        EXPECT_TRUE(testsupport::TraceOpens(command, dir.Path("trace-" + work), opens, error))
            << error << "\n"
            << [&] {
                   const std::vector<uint8_t> text = ReadFile(said);
                   return std::string(text.begin(), text.end());
               }();
        for (const testsupport::TracedOpen& open : opens) {
            if (fs::path(open.file).parent_path() == folder)
                ++counts[fs::path(open.file).filename().string()];
        }
        return counts;
    };
    std::map<std::string, int> held = opensDuring("hold", "");
    for (const char* name : kPhotos) {
        // At least the open that holds it and one that reads it.
        ASSERT_GE(held[name], 2) << name;
    }
    for (const char* work : {"jpeg", "png"}) {
        SCOPED_TRACE(work);
        const std::string out = dir.Path(work);
        fs::create_directories(out);
        std::map<std::string, int> exported = opensDuring(work, out);
        for (const char* name : kPhotos) {
            EXPECT_EQ(exported[name], held[name])
                << name << " was opened " << exported[name]
                << " times, where holding it and reading its EXIF take " << held[name];
            const std::string path =
                out + "/" + fs::path(name).stem().string() + (std::string(work) == "jpeg" ? ".jpeg" : ".png");
            EXPECT_EQ(iccfixture::ExifToolProfile(path), iccfixture::DisplayP3()) << path;
        }
    }
}

TEST(OutputIccProfile, TheSourcesProfileIsCarriedWhereItDescribesTheFilesSamples) {
    TempDir dir("icc");
    const std::vector<ProfileCase> cases = Cases();
    for (const ProfileCase& c : cases) {
        std::string said;
        ASSERT_TRUE(iccfixture::WritePictureWithProfile(dir.Path(c.source), c.mode, c.profile, &said))
            << c.source << ": " << said;
    }
    // The fixtures hold what they say: exiftool finds each whole profile in its source.
    const std::vector<std::string> fixtures = {"p3.jpg",   "p3-png.png",   "p3-tif.tif", "grey.jpg",
                                               "cmyk.jpg", "cmyk-tif.tif", "intent.jpg", "p3-d65.png"};
    std::vector<std::string> fixturePaths;
    for (const std::string& source : fixtures) fixturePaths.push_back(dir.Path(source));
    const auto inFixtures = iccfixture::ExifToolProfiles(fixturePaths, dir.Path("fixture-profiles"));
    for (const std::string& source : fixtures) {
        for (const ProfileCase& c : cases) {
            if (c.source == source) {
                ASSERT_EQ(inFixtures.at(dir.Path(source)), c.profile) << source;
            }
        }
    }
    const Output outputs[] = {{"JPEG", 0, 8}, {"PNG", 1, 8}, {"16-bit PNG", 1, 16}};
    for (const bool keepPrompt : {false, true}) {
        for (const Output& output : outputs) {
            SCOPED_TRACE(std::string(output.name) + (keepPrompt ? ", prompt kept" : ", prompt not kept"));
            const std::string out = dir.Path(std::string(output.name) + (keepPrompt ? "-kept" : ""));
            fs::create_directories(out);
            LogCapture log;
            // A profile that does not fit never fails the picture.
            ASSERT_EQ(Export(cases, dir.Str(), out, output, keepPrompt), NoError) << log.All();
            const auto outputPath = [&](const ProfileCase& c) {
                return out + "/" + fs::path(c.source).stem().string() +
                       (output.format == 0 ? ".jpeg" : ".png");
            };
            std::vector<std::string> paths;
            for (const ProfileCase& c : cases) paths.push_back(outputPath(c));
            const auto carriedProfiles = iccfixture::ExifToolProfiles(paths, out + "-profiles");
            for (const ProfileCase& c : cases) {
                const std::string path = outputPath(c);
                if (output.format == 0) {
                    const JpegInfo info = ReadJpeg(path);
                    ASSERT_TRUE(info.ok) << path;
                    EXPECT_EQ(info.components, c.grey ? 1 : 3) << path;
                } else {
                    const PngInfo info = ReadPng(path);
                    ASSERT_TRUE(info.ok) << path;
                    EXPECT_EQ(info.bitDepth, output.bitDepth) << path;
                    EXPECT_EQ(info.channels, c.grey ? 1 : 3) << path;
                }
                const bool carried = output.format == 0 ? c.intoJpeg : c.intoPng;
                EXPECT_EQ(carriedProfiles.at(path), carried ? c.profile : std::vector<uint8_t>())
                    << path << (carried ? " lacks the source's profile" : " carries a profile");
            }
            if (output.format == 1) {
                EXPECT_TRUE(log.Contains("libpng refuses the ICC profile")) << log.All();
            }
        }
    }
}

namespace {

std::string RunColourScript(const std::string& folder, const std::string& name, const std::string& script,
                            const std::string& arguments) {
    const std::string path = folder + "/" + name;
    iccfixture::WriteBytes(path, std::vector<uint8_t>(script.begin(), script.end()));
    std::string said;
    if (FILE* pipe = popen(("/usr/bin/python3 '" + path + "' " + arguments + " 2>&1").c_str(), "r")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) said.append(buffer, n);
        pclose(pipe);
    }
    return said;
}

// A PNG by PIL with colour chunks put after its header: "gama=N" (file gamma x 100000), "chrm=8
// values x 100000 comma-separated", "srgb".
const char* const kChunkWriter = R"PY(
import struct, sys, zlib
from PIL import Image
path, mode, specs = sys.argv[1], sys.argv[2], sys.argv[3:]
im = Image.linear_gradient('L').resize((48, 32))
if mode == 'RGB':
    im = Image.merge('RGB', (im, im.rotate(90).resize((48, 32)), im.transpose(Image.FLIP_LEFT_RIGHT)))
im.save(path)
data = open(path, 'rb').read()
def chunk(kind, body):
    return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body) & 0xffffffff)
extra = b''
for spec in specs:
    key, _, value = spec.partition('=')
    if key == 'gama':
        extra += chunk(b'gAMA', struct.pack('>I', int(value)))
    elif key == 'chrm':
        extra += chunk(b'cHRM', struct.pack('>8I', *[int(v) for v in value.split(',')]))
    elif key == 'srgb':
        extra += chunk(b'sRGB', b'\x00')
open(path, 'wb').write(data[:33] + extra + data[33:])
print('written')
)PY";

// The output's own pixels converted to sRGB by LittleCMS (PIL's ImageCms) through the profile the
// file carries, against the same pixels converted by the chunks' definition (numpy): the largest
// difference in levels, or "none" when the file carries no profile.
const char* const kProfileChecker = R"PY(
import io, json, sys
import numpy as np
from PIL import Image, ImageCms
path, exponent, xy = sys.argv[1], float(sys.argv[2]), [float(v) for v in sys.argv[3].split(',')]
im = Image.open(path)
icc = im.info.get('icc_profile')
if not icc:
    print('none'); sys.exit()
source = ImageCms.ImageCmsProfile(io.BytesIO(icc))
# Not precalculated: LittleCMS's 8-bit lookup table is up to 10 levels off near black for a linear
# curve, which would hide the profile's own error.
transform = ImageCms.buildTransform(source, ImageCms.createProfile('sRGB'), im.mode, 'RGB',
                                    flags=ImageCms.FLAGS['NOTPRECALC'])
converted = ImageCms.applyTransform(im, transform)
def to_xyz(c):
    wx, wy, rx, ry, gx, gy, bx, by = c
    p = np.array([[x / y, 1.0, (1 - x - y) / y] for x, y in ((rx, ry), (gx, gy), (bx, by))]).T
    w = np.array([wx / wy, 1.0, (1 - wx - wy) / wy])
    return p * np.linalg.solve(p, w)
v = np.asarray(im.convert('RGB'), dtype=np.float64) / 255.0
linear = v ** exponent
if im.mode != 'L':
    srgb = to_xyz([0.3127, 0.3290, 0.64, 0.33, 0.30, 0.60, 0.15, 0.06])
    linear = np.clip(linear @ (np.linalg.inv(srgb) @ to_xyz(xy)).T, 0.0, 1.0)
encoded = np.where(linear <= 0.0031308, 12.92 * linear, 1.055 * linear ** (1 / 2.4) - 0.055)
expected = np.round(encoded * 255.0)
difference = np.abs(np.asarray(converted, dtype=np.float64) - expected)
print(json.dumps({'space': source.profile.xcolor_space.strip(), 'max': float(difference.max())}))
)PY";

}  // namespace

// A PNG may state its colour space with gAMA and cHRM instead of an ICC profile; no output format
// carries those chunks, so the export carries the profile they make. LittleCMS converting the
// output through it must agree with the chunks' own definition. sRGB's values and an sRGB chunk
// need no profile (untagged is sRGB), and values no space has give none.
TEST(OutputIccProfile, APngStatingItsColourWithGammaAndChromaticitiesGetsTheirProfile) {
    TempDir dir("gama");
    struct ChunkCase {
        const char* source;
        const char* mode;
        std::vector<std::string> chunks;
        double exponent;    // light = value ^ exponent
        const char* xy;     // white, red, green, blue
        const char* space;  // the profile's colour space, or null for none
    };
    const char* const kSrgbXy = "0.3127,0.3290,0.64,0.33,0.30,0.60,0.15,0.06";
    const char* const kAdobeXy = "0.3127,0.3290,0.64,0.33,0.21,0.71,0.15,0.06";
    const std::vector<ChunkCase> cases = {
        {"adobe.png", "RGB", {"gama=55556", "chrm=31270,32900,64000,33000,21000,71000,15000,6000"}, 1.8,
         kAdobeXy, "RGB"},
        // gAMA alone: sRGB's primaries, as viewers take it.
        {"linear.png", "RGB", {"gama=100000"}, 1.0, kSrgbXy, "RGB"},
        {"grey-linear.png", "L", {"gama=100000"}, 1.0, kSrgbXy, "GRAY"},
        {"srgb-values.png", "RGB", {"gama=45455", "chrm=31270,32900,64000,33000,30000,60000,15000,6000"}, 2.2,
         kSrgbXy, nullptr},
        {"srgb-chunk.png", "RGB", {"gama=55556", "srgb"}, 1.8, kSrgbXy, nullptr},
        {"zero-gamma.png", "RGB", {"gama=0"}, 1.0, kSrgbXy, nullptr},
        {"no-chunks.png", "RGB", {}, 2.2, kSrgbXy, nullptr},
    };
    std::vector<ProfileCase> exported;
    for (const ChunkCase& c : cases) {
        std::string arguments = "'" + dir.Path(c.source) + "' " + c.mode;
        for (const std::string& chunk : c.chunks) arguments += " " + chunk;
        ASSERT_EQ(RunColourScript(dir.Str(), "write.py", kChunkWriter, arguments), "written\n") << c.source;
        exported.push_back({c.source, c.mode, {}, std::string(c.mode) == "L", false, false});
    }
    const Output outputs[] = {{"JPEG", 0, 8}, {"PNG", 1, 8}};
    for (const Output& output : outputs) {
        SCOPED_TRACE(output.name);
        const std::string out = dir.Path(output.name);
        fs::create_directories(out);
        ASSERT_EQ(Export(exported, dir.Str(), out, output, false), NoError);
        for (const ChunkCase& c : cases) {
            SCOPED_TRACE(c.source);
            const std::string path =
                out + "/" + fs::path(c.source).stem().string() + (output.format == 0 ? ".jpeg" : ".png");
            const std::string said = RunColourScript(
                dir.Str(), "check.py", kProfileChecker, "'" + path + "' " + std::to_string(c.exponent) + " " + c.xy);
            if (c.space == nullptr) {
                EXPECT_EQ(said, "none\n");
                continue;
            }
            EXPECT_NE(said.find(std::string("\"space\": \"") + c.space + "\""), std::string::npos) << said;
            const size_t at = said.find("\"max\": ");
            ASSERT_NE(at, std::string::npos) << said;
            // The curve's 8.8 fixed-point exponent and the rounding of two conversions.
            EXPECT_LE(std::stod(said.substr(at + 7)), 2.0) << said;
        }
    }
}
