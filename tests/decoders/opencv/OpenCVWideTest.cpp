// The 16-bit decode of PNG and TIFF files written by the test with numpy (PNG rows deflated by
// zlib, TIFF by tifffile) in the layouts such files come in: each sample as the file stores it, and
// each rounding to the byte the 8-bit decode gives, so the two decodes are one picture at two
// depths. Files of other depths and formats give none.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "src/decoders/opencv/OpenCVDecoding.h"
#include "src/decoders/opencv/OpenCVResource.h"
#include "tests/decoders/opencv/OpenCVTestSupport.h"
#include "tests/foundation/utils/FileTestSupport.h"

namespace {

// Writes the files into the folder, each with "<name>.expect": width, height, channels (int32) and
// the upright R, G, B (A) samples (uint16, little-endian) as numpy holds them.
const char* const kWriter = R"PY(
import struct, sys, zlib
import numpy as np
import tifffile

folder = sys.argv[1]
h, w = 37, 53
y, x = np.mgrid[0:h, 0:w]
r = (x * 1237 + y * 71) % 65536
g = (y * 1741 + x * 13 + 300) % 65536
b = ((x * y * 97) + 40000) % 65536
a = (x * 1201 + y * 587) % 65536
rgb = np.dstack([r, g, b]).astype(np.uint16)
rgba = np.dstack([r, g, b, a]).astype(np.uint16)
grey = r.astype(np.uint16)

def expect(name, picture):
    if picture.ndim == 2:
        picture = np.dstack([picture] * 3)
    with open(folder + '/' + name + '.expect', 'wb') as f:
        f.write(struct.pack('<iii', picture.shape[1], picture.shape[0], picture.shape[2]))
        f.write(picture.astype('<u2').tobytes())

def png(name, picture, colour_type, depth=16):
    height, width = picture.shape[:2]
    data = picture.astype('>u2' if depth == 16 else 'u1').reshape(height, -1).tobytes()
    stride = len(data) // height
    raw = b''.join(b'\0' + data[i * stride:(i + 1) * stride] for i in range(height))
    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
    with open(folder + '/' + name, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n')
        f.write(chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, depth, colour_type, 0, 0, 0)))
        f.write(chunk(b'IDAT', zlib.compress(raw)))
        f.write(chunk(b'IEND', b''))

png('rgb16.png', rgb, 2)
expect('rgb16.png', rgb)
png('rgba16.png', rgba, 6)
expect('rgba16.png', rgba)
png('grey16.png', grey, 0)
expect('grey16.png', grey)
png('greya16.png', np.dstack([grey, a.astype(np.uint16)]), 4)
expect('greya16.png', np.dstack([grey, grey, grey, a.astype(np.uint16)]))
png('rgb8.png', (rgb >> 8).astype(np.uint8), 2, 8)

tifffile.imwrite(folder + '/rgb16.tif', rgb, photometric='rgb', compression='zlib', predictor=True,
                 rowsperstrip=8)
expect('rgb16.tif', rgb)
tifffile.imwrite(folder + '/rgba16_tiled.tif', rgba, photometric='rgb', tile=(16, 16), extrasamples=['unassalpha'])
expect('rgba16_tiled.tif', rgba)
tifffile.imwrite(folder + '/rgb16_planar.tif', np.moveaxis(rgb, 2, 0), photometric='rgb', planarconfig='separate')
expect('rgb16_planar.tif', rgb)
tifffile.imwrite(folder + '/grey16.tif', grey, photometric='minisblack')
expect('grey16.tif', grey)
tifffile.imwrite(folder + '/white16.tif', grey, photometric='miniswhite')
expect('white16.tif', (65535 - grey.astype(np.int64)).astype(np.uint16))
# Orientation 6: stored turned, made upright by a quarter turn clockwise.
tifffile.imwrite(folder + '/turned16.tif', rgb, photometric='rgb', extratags=[(274, 'H', 1, 6, True)])
expect('turned16.tif', np.rot90(rgb, k=-1))
tifffile.imwrite(folder + '/rgb8.tif', (rgb >> 8).astype(np.uint8), photometric='rgb')
tifffile.imwrite(folder + '/float.tif', rgb.astype(np.float32) / 65535.0, photometric='rgb')
)PY";

cv::Mat ReadExpected(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    int32_t header[3] = {};
    if (!in.read(reinterpret_cast<char*>(header), sizeof(header))) return {};
    cv::Mat picture(header[1], header[0], CV_16UC(header[2]));
    in.read(reinterpret_cast<char*>(picture.data),
            static_cast<std::streamsize>(picture.total() * picture.elemSize()));
    return in ? picture : cv::Mat();
}

class OpenCVWide : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string script = temp.path + "/write.py";
        std::ofstream(script) << kWriter;
        const std::string command = "/usr/bin/python3 " + script + " " + temp.path + " 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    std::shared_ptr<OpenCVResource> Load(const std::string& name) {
        auto resource = std::make_shared<OpenCVResource>();
        EXPECT_TRUE(resource->Load(temp.path + "/" + name)) << name;
        return resource;
    }

    testsupport::TempFolder temp;
};

}  // namespace

// Every layout: the 16-bit picture holds the file's samples (grey as three equal channels, white
// as black turned round, alpha straight, turned upright by the orientation tag), and rounded to
// bytes (v / 257) it is the 8-bit decode sample for sample.
TEST_F(OpenCVWide, SixteenBitFilesGiveTheirSamplesAndRoundToTheByteDecode) {
    for (const char* name :
         {"rgb16.png", "rgba16.png", "grey16.png", "greya16.png", "rgb16.tif", "rgba16_tiled.tif",
          "rgb16_planar.tif", "grey16.tif", "white16.tif", "turned16.tif"}) {
        SCOPED_TRACE(name);
        const cv::Mat expected = ReadExpected(temp.path + "/" + name + ".expect");
        ASSERT_FALSE(expected.empty());
        auto resource = Load(name);
        const std::shared_ptr<cv::Mat> wide = OpenCVResource::DecodeWideImage(resource);
        ASSERT_TRUE(wide && !wide->empty());
        ASSERT_EQ(wide->type(), expected.type());
        ASSERT_EQ(wide->size(), expected.size());
        EXPECT_EQ(cv::norm(*wide, expected, cv::NORM_INF), 0.0);

        const cv::Mat bytes = stilltest::Decode(resource);
        ASSERT_EQ(bytes.size(), wide->size());
        ASSERT_EQ(bytes.channels(), wide->channels());
        cv::Mat rounded;
        wide->convertTo(rounded, CV_8U, 1.0 / 257.0);
        EXPECT_EQ(cv::norm(rounded, bytes, cv::NORM_INF), 0.0) << "the two depths disagree";
    }
}

// 8-bit PNG and TIFF, float TIFF and a JPEG have no 16-bit picture to give.
TEST_F(OpenCVWide, OtherDepthsAndFormatsGiveNone) {
    const cv::Mat jpegPixels(20, 30, CV_8UC3, cv::Scalar(10, 200, 90));
    ASSERT_TRUE(cv::imwrite(temp.path + "/plain.jpg", jpegPixels));
    for (const char* name : {"rgb8.png", "rgb8.tif", "float.tif", "plain.jpg"}) {
        SCOPED_TRACE(name);
        auto resource = Load(name);
        ASSERT_FALSE(stilltest::Decode(resource).empty());
        EXPECT_FALSE(OpenCVResource::DecodeWideImage(resource));
    }
}

// A 16-bit file cut short is refused, never handed on half read.
TEST_F(OpenCVWide, ACutFileIsRefused) {
    for (const char* name : {"rgb16.png", "rgb16.tif"}) {
        SCOPED_TRACE(name);
        std::ifstream in(temp.path + "/" + name, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        bytes.resize(bytes.size() * 2 / 3);
        const std::span<const uint8_t> cut(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        EXPECT_ANY_THROW(OpenCVDecodeWideBuffer(cut, name));
    }
}
