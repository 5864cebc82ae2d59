#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "src/model/effectmodel/ColorParameter.h"
#include "GLTestSupport.h"
#include "PainterTestSupport.h"
#include "src/platform/egl/GLApi.h"
#include "src/gl/opengl/GLPainter.h"
#include "src/gl/opengl/Texture2D.h"

using paintertest::MakeTarget;
using paintertest::ReadBytes;
using paintertest::ReadFloats;

namespace {

struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

FramePtr MakeFrame(AVPixelFormat format, int w, int h) {
    FramePtr frame(av_frame_alloc());
    frame->format = format;
    frame->width = w;
    frame->height = h;
    EXPECT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
    return frame;
}

// Sets every sample of a plane (8- or 16-bit) through a function of its position.
template <typename T, typename F>
void FillPlane(AVFrame* frame, int plane, int w, int h, int channels, F value) {
    for (int y = 0; y < h; ++y) {
        T* row =
            reinterpret_cast<T*>(frame->data[plane] + static_cast<ptrdiff_t>(y) * frame->linesize[plane]);
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < channels; ++c) row[x * channels + c] = static_cast<T>(value(x, y, c));
        }
    }
}

class InputTransformRender : public CurrentDeviceTest {
protected:
    InputTransformRender() : CurrentDeviceTest("InputTransformRender") {}
    void SetUp() override {
        CurrentDeviceTest::SetUp();
        painter = device->GetPainter();
        ASSERT_NE(painter, nullptr);
    }
    Texture2D* Upload(const AVFrame* frame, const ColorParameter* colour = nullptr) {
        Texture2D* t =
            device->AcquireTexture(PairF(ValueKey(frame->width), ValueKey(frame->height)), "source");
        t->UploadAVFrame(frame, colour);
        return t;
    }
    // Draws `source` into a new target of its size and gives the pixels back; the textures are returned.
    template <typename Read>
    auto Transform(Texture2D* source, bool halfFloat, const ColorParameter* colour, Read read,
                   FrameGeometry* geometry = nullptr) {
        int w = 0, h = 0;
        source->GetSize(w, h);
        if (geometry && geometry->rotation % 180 != 0) std::swap(w, h);
        Texture2D* target = MakeTarget(device, w, h, halfFloat);
        EXPECT_TRUE(fbo->Bind(target));
        if (halfFloat) {
            painter->InputTransformHalf(source, geometry, colour);
        } else {
            painter->InputTransformPlain(source, geometry, colour);
        }
        fbo->Unbind(true);
        auto out = read(*fbo, target);
        target->Release();
        source->Release();
        return out;
    }
    std::vector<uint8_t> Bytes(Texture2D* source, const ColorParameter* colour = nullptr,
                               FrameGeometry* geometry = nullptr) {
        return Transform(source, false, colour, ReadBytes, geometry);
    }
    std::vector<float> Floats(Texture2D* source, const ColorParameter* colour = nullptr) {
        return Transform(source, true, colour, ReadFloats);
    }

    GLPainter* painter = nullptr;
};

int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, bool colourOnly = false) {
    int worst = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (colourOnly && i % 4 == 3) continue;
        worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    }
    return a.size() == b.size() ? worst : 256;
}

// R, G, B in 0..1 (unclamped) of a YUV sample by the ITU formulas: luma and chroma in 8-bit terms
// (an n-bit sample divided by 2^(n-8)), limited or full range, with the matrix's luma coefficients.
std::array<double, 3> ItuRgb(double y, double cb, double cr, bool full, double kr, double kb) {
    const double luma = full ? y / 255.0 : (y - 16.0) / 219.0;
    const double u = (cb - 128.0) / (full ? 255.0 : 224.0);
    const double v = (cr - 128.0) / (full ? 255.0 : 224.0);
    const double r = luma + 2.0 * (1.0 - kr) * v;
    const double b = luma + 2.0 * (1.0 - kb) * u;
    const double g = (luma - kr * r - kb * b) / (1.0 - kr - kb);
    return {r, g, b};
}

ColorParameter PqBt2020() {
    ColorParameter c;
    c.colorPrimaries = 9;
    c.colorTransfer = 16;
    c.colorSpace = 9;
    c.colorRange = 1;
    return c;
}

}  // namespace

// Subsampled chroma is interpolated at the siting the frame declares, as libswscale's bilinear
// upsampling to 4:4:4 does (then converted exactly): no 2x2 blocks of one colour at colour edges.
// Random chroma makes every chroma sample an edge; the odd sizes check the last, half-covered one.
TEST_F(InputTransformRender, SubsampledChromaIsInterpolatedAtItsSitingAsLibswscaleDoes) {
    struct Case {
        AVPixelFormat format;
        AVChromaLocation location;
        int hPos, vPos;  // libswscale's chroma position, 1/256 of a luma sample
        int w, h;
    };
    const Case cases[] = {
        {AV_PIX_FMT_YUV420P, AVCHROMA_LOC_CENTER, 128, 128, 32, 32},
        {AV_PIX_FMT_YUV420P, AVCHROMA_LOC_UNSPECIFIED, 128, 128, 32, 32},
        {AV_PIX_FMT_YUV420P, AVCHROMA_LOC_LEFT, 0, 128, 32, 32},
        {AV_PIX_FMT_YUV420P, AVCHROMA_LOC_TOPLEFT, 0, 0, 32, 32},
        {AV_PIX_FMT_YUV420P, AVCHROMA_LOC_CENTER, 128, 128, 33, 31},
        {AV_PIX_FMT_YUV422P, AVCHROMA_LOC_LEFT, 0, 0, 32, 32},
        {AV_PIX_FMT_YUV422P, AVCHROMA_LOC_CENTER, 128, 0, 33, 32},
        {AV_PIX_FMT_YUV444P, AVCHROMA_LOC_UNSPECIFIED, 0, 0, 32, 32},
        // Formats converted to RGBA before the upload.
        {AV_PIX_FMT_YUVA420P, AVCHROMA_LOC_LEFT, 0, 128, 32, 32},
        {AV_PIX_FMT_NV21, AVCHROMA_LOC_CENTER, 128, 128, 32, 32},
        {AV_PIX_FMT_YUV440P, AVCHROMA_LOC_TOP, 0, 0, 32, 32},
    };
    for (const Case& item : cases) {
        const std::string name = std::string(av_get_pix_fmt_name(item.format)) + " siting " +
                                 std::to_string(item.location) + " " + std::to_string(item.w) + "x" +
                                 std::to_string(item.h);
        SCOPED_TRACE(name);
        const int w = item.w, h = item.h;
        FramePtr frame = MakeFrame(item.format, w, h);
        frame->chroma_location = item.location;
        const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(item.format);
        const int cw = AV_CEIL_RSHIFT(w, desc->log2_chroma_w), ch = AV_CEIL_RSHIFT(h, desc->log2_chroma_h);
        std::mt19937 random(42);
        std::uniform_int_distribution<int> luma(16, 235), chroma(16, 240);
        FillPlane<uint8_t>(frame.get(), 0, w, h, 1, [&](int, int, int) { return luma(random); });
        const bool alpha = desc->flags & AV_PIX_FMT_FLAG_ALPHA;
        if (item.format == AV_PIX_FMT_NV21) {
            FillPlane<uint8_t>(frame.get(), 1, cw, ch, 2, [&](int, int, int) { return chroma(random); });
        } else {
            FillPlane<uint8_t>(frame.get(), 1, cw, ch, 1, [&](int, int, int) { return chroma(random); });
            FillPlane<uint8_t>(frame.get(), 2, cw, ch, 1, [&](int, int, int) { return chroma(random); });
        }
        if (alpha) FillPlane<uint8_t>(frame.get(), 3, w, h, 1, [](int x, int y, int) { return 100 + x + y; });

        const AVPixelFormat fullFormat = alpha ? AV_PIX_FMT_YUVA444P : AV_PIX_FMT_YUV444P;
        FramePtr full = MakeFrame(fullFormat, w, h);
        if (w % 2 == 0 && h % 2 == 0) {
            SwsContext* up = sws_alloc_context();
            ASSERT_NE(up, nullptr);
            av_opt_set_int(up, "srcw", w, 0);
            av_opt_set_int(up, "srch", h, 0);
            av_opt_set_int(up, "dstw", w, 0);
            av_opt_set_int(up, "dsth", h, 0);
            av_opt_set_int(up, "src_format", item.format, 0);
            av_opt_set_int(up, "dst_format", fullFormat, 0);
            av_opt_set_int(up, "sws_flags", SWS_BILINEAR | SWS_ACCURATE_RND, 0);
            av_opt_set_int(up, "src_h_chr_pos", item.hPos, 0);
            av_opt_set_int(up, "src_v_chr_pos", item.vPos, 0);
            av_opt_set_int(up, "dst_h_chr_pos", 0, 0);
            av_opt_set_int(up, "dst_v_chr_pos", 0, 0);
            ASSERT_GE(sws_init_context(up, nullptr, nullptr), 0);
            sws_scale(up, frame->data, frame->linesize, 0, h, full->data, full->linesize);
            sws_freeContext(up);
        } else {
            // libswscale scales an odd size's chroma by the ratio of the plane sizes, not by 2: the
            // reference is centred bilinear interpolation on the 2:1 grid, with the edges repeated.
            ASSERT_EQ(item.hPos, 128);
            const auto at = [&](int plane, double cx, double cy) {
                const auto sample = [&](int x, int y) {
                    x = std::clamp(x, 0, cw - 1);
                    y = std::clamp(y, 0, ch - 1);
                    return double(frame->data[plane][static_cast<ptrdiff_t>(y) * frame->linesize[plane] + x]);
                };
                const int x0 = static_cast<int>(std::floor(cx)), y0 = static_cast<int>(std::floor(cy));
                const double fx = cx - x0, fy = cy - y0;
                return (1 - fy) * ((1 - fx) * sample(x0, y0) + fx * sample(x0 + 1, y0)) +
                       fy * ((1 - fx) * sample(x0, y0 + 1) + fx * sample(x0 + 1, y0 + 1));
            };
            const bool vertical = desc->log2_chroma_h > 0;
            for (int plane : {1, 2}) {
                for (int y = 0; y < h; ++y) {
                    for (int x = 0; x < w; ++x) {
                        const double cy = vertical ? (y + 0.5) / 2 - 0.5 : y;
                        full->data[plane][static_cast<ptrdiff_t>(y) * full->linesize[plane] + x] =
                            static_cast<uint8_t>(std::lround(at(plane, (x + 0.5) / 2 - 0.5, cy)));
                    }
                }
            }
        }
        for (int y = 0; y < h; ++y) {
            std::memcpy(full->data[0] + static_cast<ptrdiff_t>(y) * full->linesize[0],
                        frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0], w);
            if (alpha) {
                std::memcpy(full->data[3] + static_cast<ptrdiff_t>(y) * full->linesize[3],
                            frame->data[3] + static_cast<ptrdiff_t>(y) * frame->linesize[3], w);
            }
        }

        std::vector<uint8_t> expected(static_cast<size_t>(w) * h * 4);
        SwsContext* sws = sws_getContext(w, h, fullFormat, w, h, AV_PIX_FMT_RGBA,
                                         SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr,
                                         nullptr, nullptr);
        ASSERT_NE(sws, nullptr);
        const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
        sws_setColorspaceDetails(sws, bt709, 0, bt709, 1, 0, 1 << 16, 1 << 16);
        uint8_t* dst[4] = {expected.data(), nullptr, nullptr, nullptr};
        int dstStride[4] = {w * 4, 0, 0, 0};
        sws_scale(sws, full->data, full->linesize, 0, h, dst, dstStride);
        sws_freeContext(sws);

        const std::vector<uint8_t> actual = Bytes(Upload(frame.get()));
        const int worst = MaxDifference(actual, expected);
        EXPECT_LE(worst, 2);
        if (worst > 2) paintertest::SaveImages("chroma_vs_swscale", w, h, actual, expected);
    }
}

// Formats the texture layer has no id for are converted to RGBA with libswscale; the conversion must
// read the samples with the frame's own matrix and range. Flat patches of 4 x 4 pixels are checked
// against the ITU formulas inside each patch, and colour frames against libswscale told the frame's
// colour space and range over the whole frame (libswscale reads 8-bit grey as full range whatever it is
// told, so grey has the formulas alone).
TEST_F(InputTransformRender, FormatsConvertedByLibswscaleKeepTheFramesMatrixAndRange) {
    struct Case {
        AVPixelFormat format;
        AVColorSpace space;
        AVColorRange range;
        double kr, kb;  // luma coefficients of the matrix
    };
    const Case cases[] = {
        {AV_PIX_FMT_YUVA420P, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG, 0.2126, 0.0722},
        {AV_PIX_FMT_YUVA420P, AVCOL_SPC_BT2020_NCL, AVCOL_RANGE_JPEG, 0.2627, 0.0593},
        {AV_PIX_FMT_NV21, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG, 0.2126, 0.0722},
        {AV_PIX_FMT_NV21, AVCOL_SPC_BT470BG, AVCOL_RANGE_JPEG, 0.299, 0.114},
        {AV_PIX_FMT_GRAY8, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG, 0.2126, 0.0722},
        {AV_PIX_FMT_GRAY8, AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_JPEG, 0.2126, 0.0722},
    };
    // (Y, Cb, Cr) of eight patches: BT.709 limited red, green and blue, then greys and two colours.
    const int patches[8][3] = {{63, 102, 240},  {173, 42, 26},   {32, 240, 118}, {16, 128, 128},
                               {126, 128, 128}, {235, 128, 128}, {90, 160, 100}, {200, 70, 180}};
    const int w = 16, h = 8;
    const auto patchAt = [&](int x, int y) { return patches[(y / 4) * 4 + x / 4]; };
    for (const Case& item : cases) {
        SCOPED_TRACE(std::string(av_get_pix_fmt_name(item.format)) + " " + av_color_space_name(item.space) +
                     " " + av_color_range_name(item.range));
        const bool grey = item.format == AV_PIX_FMT_GRAY8;
        const bool alpha = item.format == AV_PIX_FMT_YUVA420P;
        FramePtr frame = MakeFrame(item.format, w, h);
        frame->colorspace = item.space;
        frame->color_range = item.range;
        FillPlane<uint8_t>(frame.get(), 0, w, h, 1, [&](int x, int y, int) { return patchAt(x, y)[0]; });
        if (item.format == AV_PIX_FMT_NV21) {
            FillPlane<uint8_t>(frame.get(), 1, w / 2, h / 2, 2,
                               [&](int x, int y, int c) { return patchAt(x * 2, y * 2)[c ? 1 : 2]; });
        } else if (!grey) {
            for (int plane : {1, 2}) {
                FillPlane<uint8_t>(frame.get(), plane, w / 2, h / 2, 1,
                                   [&](int x, int y, int) { return patchAt(x * 2, y * 2)[plane]; });
            }
            FillPlane<uint8_t>(frame.get(), 3, w, h, 1, [](int x, int, int) { return 100 + 10 * x; });
        }

        const std::vector<uint8_t> actual = Bytes(Upload(frame.get()));
        ASSERT_EQ(actual.size(), static_cast<size_t>(w * h * 4));

        // libswscale, told the frame's colour space and range.
        std::vector<uint8_t> expected(w * h * 4);
        SwsContext* sws =
            sws_getContext(w, h, item.format, w, h, AV_PIX_FMT_RGBA,
                           SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
        ASSERT_NE(sws, nullptr);
        const int* table =
            sws_getCoefficients(item.space == AVCOL_SPC_UNSPECIFIED ? SWS_CS_ITU709 : item.space);
        const int full = item.range == AVCOL_RANGE_JPEG;
        ASSERT_GE(sws_setColorspaceDetails(sws, table, full, table, 1, 0, 1 << 16, 1 << 16), 0);
        uint8_t* dst[4] = {expected.data(), nullptr, nullptr, nullptr};
        int dstStride[4] = {w * 4, 0, 0, 0};
        sws_scale(sws, frame->data, frame->linesize, 0, h, dst, dstStride);
        sws_freeContext(sws);

        // Chroma is interpolated across the patches' edges: the two pixels at each patch's middle
        // take one patch's chroma only.
        if (!grey) {
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    const bool inner = (x % 4 == 1 || x % 4 == 2) && (y % 4 == 1 || y % 4 == 2);
                    if (inner) continue;
                    for (int c = 0; c < 4; ++c) expected[(y * w + x) * 4 + c] = actual[(y * w + x) * 4 + c];
                }
            }
        }
        const int worst = MaxDifference(actual, expected);
        if (!grey) {
            EXPECT_LE(worst, 2);
            if (worst > 2) {
                paintertest::SaveImages(std::string("swscale_") + av_get_pix_fmt_name(item.format), w, h,
                                        actual, expected);
            }
        }

        // The ITU formulas at the patches' inner pixels (every pixel of grey).
        const int step = grey ? 1 : 4;
        for (int y = grey ? 0 : 1; y < h; y += step) {
            for (int x = grey ? 0 : 1; x < w; x += step) {
                const int* yuv = patchAt(x, y);
                const double luma = full ? yuv[0] / 255.0 : (yuv[0] - 16) / 219.0;
                const double cb = grey ? 0.0 : (yuv[1] - 128) / (full ? 255.0 : 224.0);
                const double cr = grey ? 0.0 : (yuv[2] - 128) / (full ? 255.0 : 224.0);
                const double r = luma + 2.0 * (1.0 - item.kr) * cr;
                const double b = luma + 2.0 * (1.0 - item.kb) * cb;
                const double g = (luma - item.kr * r - item.kb * b) / (1.0 - item.kr - item.kb);
                const double rgb[3] = {r, g, b};
                for (int c = 0; c < 3; ++c) {
                    const int ideal = static_cast<int>(std::lround(std::clamp(rgb[c], 0.0, 1.0) * 255.0));
                    EXPECT_NEAR(actual[(y * w + x) * 4 + c], ideal, 2) << x << "," << y << " channel " << c;
                }
                EXPECT_EQ(actual[(y * w + x) * 4 + 3], alpha ? 100 + 10 * x : 255) << x << "," << y;
            }
        }
    }
}

TEST_F(InputTransformRender, AllZeroSamplesReadAsMidGrey) {
    FramePtr frame = MakeFrame(AV_PIX_FMT_YUV420P, 4, 4);
    for (int p = 0; p < 3; ++p)
        std::memset(frame->data[p], 0, static_cast<size_t>(frame->linesize[p]) * (p ? 2 : 4));
    for (size_t i = 0; const uint8_t v : Bytes(Upload(frame.get()))) {
        EXPECT_NEAR(v, i % 4 == 3 ? 255 : 128, 1) << i;
        ++i;
    }
}

TEST_F(InputTransformRender, HighBitDepthSamplesScaleToTheirRange) {
    // A row of grey levels from black to white in 8 bits, and the same levels in 10 bits, planar and
    // semi-planar (samples in the high bits).
    const int w = 8, h = 2;
    const int levels8[w] = {16, 40, 80, 126, 128, 180, 220, 235};
    FramePtr eight = MakeFrame(AV_PIX_FMT_YUV420P, w, h);
    FillPlane<uint8_t>(eight.get(), 0, w, h, 1, [&](int x, int, int) { return levels8[x]; });
    FillPlane<uint8_t>(eight.get(), 1, w / 2, h / 2, 1, [](int x, int, int) { return 100 + 20 * x; });
    FillPlane<uint8_t>(eight.get(), 2, w / 2, h / 2, 1, [](int x, int, int) { return 180 - 20 * x; });
    FramePtr ten = MakeFrame(AV_PIX_FMT_YUV420P10LE, w, h);
    FillPlane<uint16_t>(ten.get(), 0, w, h, 1, [&](int x, int, int) { return levels8[x] * 4; });
    FillPlane<uint16_t>(ten.get(), 1, w / 2, h / 2, 1, [](int x, int, int) { return (100 + 20 * x) * 4; });
    FillPlane<uint16_t>(ten.get(), 2, w / 2, h / 2, 1, [](int x, int, int) { return (180 - 20 * x) * 4; });
    FramePtr p010 = MakeFrame(AV_PIX_FMT_P010LE, w, h);
    FillPlane<uint16_t>(p010.get(), 0, w, h, 1, [&](int x, int, int) { return (levels8[x] * 4) << 6; });
    FillPlane<uint16_t>(p010.get(), 1, w / 2, h / 2, 2,
                        [](int x, int, int c) { return ((c == 0 ? 100 + 20 * x : 180 - 20 * x) * 4) << 6; });

    const std::vector<uint8_t> reference = Bytes(Upload(eight.get()));
    const std::vector<uint8_t> planar = Bytes(Upload(ten.get()));
    const std::vector<uint8_t> semiPlanar = Bytes(Upload(p010.get()));
    // A 10-bit sample 4s in limited range means what the 8-bit s means: the same picture but for
    // rounding.
    EXPECT_LE(MaxDifference(planar, reference), 1);
    EXPECT_LE(MaxDifference(semiPlanar, planar), 0);
    EXPECT_EQ(planar[(w - 1) * 4 + 3], 255);
    EXPECT_EQ(semiPlanar[3], 255);

    // The alpha plane shows the scale directly: 1023 reads as 1.0 and 512 as 512 / 1023.
    FramePtr alpha = MakeFrame(AV_PIX_FMT_YUVA444P10LE, 2, 2);
    for (int p = 0; p < 3; ++p)
        FillPlane<uint16_t>(alpha.get(), p, 2, 2, 1, [](int, int, int) { return 512; });
    FillPlane<uint16_t>(alpha.get(), 3, 2, 2, 1, [](int x, int, int) { return x ? 512 : 1023; });
    const std::vector<uint8_t> withAlpha = Bytes(Upload(alpha.get()));
    EXPECT_EQ(withAlpha[3], 255);
    EXPECT_EQ(withAlpha[7], 128);
}

TEST_F(InputTransformRender, Nv12Ayuv64AndRgbKindsMatchTheirEquivalents) {
    const int w = 4, h = 4;
    std::mt19937 random(5);
    std::uniform_int_distribution<int> sample(16, 235);
    std::vector<int> y(w * h), u(4), v(4);
    for (int& s : y) s = sample(random);
    for (int& s : u) s = sample(random);
    for (int& s : v) s = sample(random);
    FramePtr planar = MakeFrame(AV_PIX_FMT_YUV420P, w, h);
    FillPlane<uint8_t>(planar.get(), 0, w, h, 1, [&](int x, int r, int) { return y[r * w + x]; });
    FillPlane<uint8_t>(planar.get(), 1, 2, 2, 1, [&](int x, int r, int) { return u[r * 2 + x]; });
    FillPlane<uint8_t>(planar.get(), 2, 2, 2, 1, [&](int x, int r, int) { return v[r * 2 + x]; });
    FramePtr nv12 = MakeFrame(AV_PIX_FMT_NV12, w, h);
    FillPlane<uint8_t>(nv12.get(), 0, w, h, 1, [&](int x, int r, int) { return y[r * w + x]; });
    FillPlane<uint8_t>(nv12.get(), 1, 2, 2, 2,
                       [&](int x, int r, int c) { return c ? v[r * 2 + x] : u[r * 2 + x]; });
    EXPECT_EQ(Bytes(Upload(nv12.get())), Bytes(Upload(planar.get())));

    // Packed AYUV64 against planar 4:4:4 of the same 8-bit samples.
    FramePtr full = MakeFrame(AV_PIX_FMT_YUV444P, w, h);
    FramePtr ayuv = MakeFrame(AV_PIX_FMT_AYUV64LE, w, h);
    auto chromaAt = [&](const std::vector<int>& plane, int x, int r) { return plane[(r / 2) * 2 + x / 2]; };
    FillPlane<uint8_t>(full.get(), 0, w, h, 1, [&](int x, int r, int) { return y[r * w + x]; });
    FillPlane<uint8_t>(full.get(), 1, w, h, 1, [&](int x, int r, int) { return chromaAt(u, x, r); });
    FillPlane<uint8_t>(full.get(), 2, w, h, 1, [&](int x, int r, int) { return chromaAt(v, x, r); });
    // A 16-bit sample means its 8-bit value times 256 (the ITU scaling); alpha is full scale.
    FillPlane<uint16_t>(ayuv.get(), 0, w, h, 4, [&](int x, int r, int c) {
        const int values[4] = {255, y[r * w + x], chromaAt(u, x, r), chromaAt(v, x, r)};
        return c == 0 ? 65535 : values[c] * 256;
    });
    const std::vector<uint8_t> fromPlanar = Bytes(Upload(full.get()));
    const std::vector<uint8_t> fromPacked = Bytes(Upload(ayuv.get()));
    EXPECT_LE(MaxDifference(fromPacked, fromPlanar), 1);
    EXPECT_EQ(fromPacked[3], 255);

    // RGB kinds: the same colours in every channel order.
    std::vector<uint8_t> rgba(w * h * 4);
    for (uint8_t& b : rgba) b = static_cast<uint8_t>(sample(random));
    struct Kind {
        ImagePixelFormat format;
        int order[4];  // source channel (r=0, g=1, b=2, a=3) of each stored byte; -1 absent
        int bytes;
    };
    const Kind kinds[] = {
        {ImagePixelFormat::RGBA, {0, 1, 2, 3}, 4},   {ImagePixelFormat::ARGB, {3, 0, 1, 2}, 4},
        {ImagePixelFormat::BGRA, {2, 1, 0, 3}, 4},   {ImagePixelFormat::ABGR, {3, 2, 1, 0}, 4},
        {ImagePixelFormat::RGB24, {0, 1, 2, -1}, 3}, {ImagePixelFormat::BGR24, {2, 1, 0, -1}, 3},
    };
    for (const Kind& kind : kinds) {
        std::vector<uint8_t> stored;
        for (int i = 0; i < w * h; ++i) {
            for (int b = 0; b < kind.bytes; ++b) stored.push_back(rgba[i * 4 + kind.order[b]]);
        }
        Texture2D* t = device->AcquireTexture(PairF(ValueKey(w), ValueKey(h)), "rgb-kind");
        t->Create(stored.data(), w, h, 1, kind.format);
        std::vector<uint8_t> expected = rgba;
        if (kind.bytes == 3) {
            for (size_t i = 3; i < expected.size(); i += 4) expected[i] = 255;  // no alpha: opaque
        }
        EXPECT_EQ(Bytes(t), expected) << static_cast<int>(kind.format);
    }
}

TEST_F(InputTransformRender, GeometryTurnsTheFrame) {
    const int w = 4, h = 2;
    std::vector<uint8_t> rgba;
    for (int i = 0; i < w * h; ++i) rgba.insert(rgba.end(), {static_cast<uint8_t>(10 + 30 * i), 0, 0, 255});
    Texture2D* t = device->AcquireTexture(PairF(ValueKey(w), ValueKey(h)), "turned");
    t->Create(rgba.data(), w, h, 1, ImagePixelFormat::RGBA);
    FrameGeometry geometry{w, h, 90, false};
    const std::vector<uint8_t> out = Bytes(t, nullptr, &geometry);
    EXPECT_EQ(geometry.width, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            EXPECT_EQ(out[((w - 1 - x) * h + y) * 4], rgba[(y * w + x) * 4]) << x << "," << y;
    }
}

TEST_F(InputTransformRender, PqFramesAreToneMappedForSdrAndKeptBrightForHdr) {
    // A row of PQ grey levels: signals 0.5 (92 cd/m2) to 0.9 (about 4000 cd/m2), limited-range 10-bit.
    const double levels[] = {0.5, 0.6, 0.7, 0.75, 0.8, 0.9};
    const int w = 6, h = 2;
    auto makePq = [&] {
        FramePtr frame = MakeFrame(AV_PIX_FMT_YUV420P10LE, w, h);
        FillPlane<uint16_t>(frame.get(), 0, w, h, 1,
                            [&](int x, int, int) { return std::lround(64 + levels[x] * 876); });
        FillPlane<uint16_t>(frame.get(), 1, w / 2, h / 2, 1, [](int, int, int) { return 512; });
        FillPlane<uint16_t>(frame.get(), 2, w / 2, h / 2, 1, [](int, int, int) { return 512; });
        return frame;
    };
    const ColorParameter colour = PqBt2020();
    FramePtr frame = makePq();
    const std::vector<uint8_t> sdr = Bytes(Upload(frame.get()), &colour);
    // Without the tone curve everything above about 200 cd/m2 would clip to white; with it, every level
    // stays apart and below white.
    for (int x = 1; x < w; ++x) EXPECT_GT(sdr[x * 4], sdr[(x - 1) * 4]) << x;
    EXPECT_LT(sdr[(w - 1) * 4], 255);

    FramePtr again = makePq();
    const std::vector<float> hdr = Floats(Upload(again.get()), &colour);
    float brightest = 0.0f;
    for (size_t i = 0; i < hdr.size(); ++i) {
        EXPECT_TRUE(std::isfinite(hdr[i])) << i;
        if (i % 4 != 3) brightest = std::max(brightest, hdr[i]);
    }
    EXPECT_GT(brightest, 1.0f);
}

// Neutral greys of SDR transfers into an 8-bit target, against the ITU formulas: BT.2020's 10- and
// 12-bit transfer codes are BT.709's curve (no tone mapping, greys unchanged); BT.470 System B/G's
// gamma 2.8 is decoded and encoded again as sRGB, the SDR output's transfer.
TEST_F(InputTransformRender, SdrTransfersKeepNeutralGreysAsTheirCurvesSay) {
    const int levels[] = {60, 126, 180};
    const auto plain = [](double v) { return v; };
    const auto gamma28ToSrgb = [](double v) {
        const double linear = std::pow(v, 2.8);
        return linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
    };
    struct Case {
        const char* what;
        int primaries, transfer, space;
        std::function<double(double)> expected;  // of the limited-range signal 0..1
    };
    // 8-bit samples: the transfer code alone decides (10-bit samples add the range offsets' small error).
    const Case cases[] = {
        {"bt2020-10", 9, 14, 9, plain},
        {"bt2020-12", 9, 15, 9, plain},
        {"bt2020-10 with BT.709 primaries", 1, 14, 1, plain},
        {"bt470bg", 5, 5, 5, gamma28ToSrgb},
        {"gamma 2.8 with BT.709 primaries", 1, 5, 1, gamma28ToSrgb},
    };
    const int w = 6, h = 2;
    for (const Case& item : cases) {
        SCOPED_TRACE(item.what);
        FramePtr frame = MakeFrame(AV_PIX_FMT_YUV420P, w, h);
        FillPlane<uint8_t>(frame.get(), 0, w, h, 1, [&](int x, int, int) { return levels[x / 2]; });
        for (int plane : {1, 2})
            FillPlane<uint8_t>(frame.get(), plane, w / 2, h / 2, 1, [](int, int, int) { return 128; });
        ColorParameter colour;
        colour.colorPrimaries = item.primaries;
        colour.colorTransfer = item.transfer;
        colour.colorSpace = item.space;
        colour.colorRange = 1;
        const std::vector<uint8_t> out = Bytes(Upload(frame.get()), &colour);
        for (int x = 0; x < w; x += 2) {
            const double signal = (levels[x / 2] - 16) / 219.0;
            const double ideal = std::clamp(item.expected(signal), 0.0, 1.0) * 255.0;
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(out[x * 4 + c], ideal, 2.0) << "grey " << levels[x / 2];
        }
    }
}

TEST_F(InputTransformRender, SdrWhiteLandsOnTheReferenceWhiteOfAnHdrTarget) {
    std::vector<uint8_t> rgba = {255, 255, 255, 255, 128, 128, 128, 255, 0, 0, 0, 255, 255, 255, 255, 255};
    Texture2D* t = device->AcquireTexture(PairF(ValueKey(2), ValueKey(2)), "sdr");
    t->Create(rgba.data(), 2, 2, 1, ImagePixelFormat::RGBA);
    const std::vector<float> out = Floats(t);
    const float gain = 203.0f / 80.0f;
    EXPECT_NEAR(out[0], gain, 0.01f);                                    // white: 203 cd/m2
    EXPECT_NEAR(out[4], std::pow(128.0f / 255.0f, 2.2f) * gain, 0.01f);  // the gain applies to linear light
    EXPECT_NEAR(out[8], 0.0f, 1e-4f);
    EXPECT_NEAR(out[3], 1.0f, 1e-3f);
}

// Limited-range grey deeper than 8 bits goes through libswscale, which expands it itself when told
// the range; the result is the ITU expansion once, (v / 2^(n-8) - 16) * 255 / 219, at every depth.
TEST_F(InputTransformRender, LimitedGreyOfEveryDepthIsExpandedOnce) {
    struct Case {
        AVPixelFormat format;
        int bits;
        bool alpha;
    };
    const Case cases[] = {
        {AV_PIX_FMT_GRAY8, 8, false},     {AV_PIX_FMT_GRAY10LE, 10, false}, {AV_PIX_FMT_GRAY12LE, 12, false},
        {AV_PIX_FMT_GRAY16LE, 16, false}, {AV_PIX_FMT_YA8, 8, true},        {AV_PIX_FMT_YA16LE, 16, true},
    };
    // Samples as 16-bit values, shifted down to each depth: black, a mid grey, the top of the
    // limited range and white, and a 16-bit level between two 8-bit ones.
    const int levels16[] = {16 << 8, 126 << 8, 218 << 8, 230 << 8, 235 << 8, 55239, 0, 65535};
    const int w = 8, h = 2;
    for (const Case& item : cases) {
        SCOPED_TRACE(av_get_pix_fmt_name(item.format));
        FramePtr frame = MakeFrame(item.format, w, h);
        frame->color_range = AVCOL_RANGE_MPEG;
        const int shift = 16 - item.bits;
        if (item.bits == 8) {
            FillPlane<uint8_t>(frame.get(), 0, w, h, item.alpha ? 2 : 1,
                               [&](int x, int, int c) { return c ? 255 : levels16[x] >> shift; });
        } else {
            FillPlane<uint16_t>(frame.get(), 0, w, h, item.alpha ? 2 : 1,
                                [&](int x, int, int c) { return c ? 65535 : levels16[x] >> shift; });
        }
        const std::vector<uint8_t> actual = Bytes(Upload(frame.get()));
        ASSERT_EQ(actual.size(), static_cast<size_t>(w * h * 4));
        for (int x = 0; x < w; ++x) {
            const double eightBit = (levels16[x] >> shift) / std::ldexp(1.0, item.bits - 8);
            const double ideal = std::clamp((eightBit - 16.0) * 255.0 / 219.0, 0.0, 255.0);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(actual[x * 4 + c], ideal, 0.75) << "sample " << (levels16[x] >> shift);
            EXPECT_EQ(actual[x * 4 + 3], 255);
        }
    }
}

// YUV deeper than 8 bits in limited range puts black, white and the chroma extremes at 16, 235 and
// 16..240 times 2^(n-8): white is white and greys stay grey, at the ITU values, whatever the depth.
TEST_F(InputTransformRender, HighBitDepthYuvFollowsTheItuScaling) {
    struct Case {
        AVPixelFormat format;
        int bits;
        bool semiPlanar;
    };
    const Case cases[] = {{AV_PIX_FMT_YUV420P10LE, 10, false},
                          {AV_PIX_FMT_YUV444P12LE, 12, false},
                          {AV_PIX_FMT_YUV420P16LE, 16, false},
                          {AV_PIX_FMT_P010LE, 10, true}};
    // (Y, Cb, Cr) in 8-bit terms, one per 2 x 2 block: white, black, greys, BT.709 red, a colour, and a
    // grey between two 8-bit levels.
    const double samples[8][3] = {{235, 128, 128}, {16, 128, 128}, {126, 128, 128},   {180, 128, 128},
                                  {63, 102, 240},  {90, 160, 100}, {200.5, 128, 128}, {40.25, 128, 128}};
    const int w = 16, h = 2;
    for (const Case& item : cases) {
        SCOPED_TRACE(av_get_pix_fmt_name(item.format));
        const double step = std::ldexp(1.0, item.bits - 8);
        const auto code = [&](int block, int c) {
            return static_cast<int>(std::lround(samples[block][c] * step));
        };
        FramePtr frame = MakeFrame(item.format, w, h);
        frame->color_range = AVCOL_RANGE_MPEG;
        // Chroma sited on the even columns: there each column reads its block's own chroma, which the
        // odd columns interpolate with the next block's.
        frame->chroma_location = AVCHROMA_LOC_LEFT;
        const int high = item.semiPlanar ? 16 - item.bits : 0;  // samples in the high bits
        FillPlane<uint16_t>(frame.get(), 0, w, h, 1, [&](int x, int, int) { return code(x / 2, 0) << high; });
        const bool chroma444 = item.format == AV_PIX_FMT_YUV444P12LE;
        const int cw = chroma444 ? w : w / 2, ch = chroma444 ? h : h / 2;
        const int per = chroma444 ? 2 : 1;  // chroma samples per block
        if (item.semiPlanar) {
            FillPlane<uint16_t>(frame.get(), 1, cw, ch, 2,
                                [&](int x, int, int c) { return code(x / per, 1 + c) << high; });
        } else {
            for (int plane : {1, 2})
                FillPlane<uint16_t>(frame.get(), plane, cw, ch, 1,
                                    [&](int x, int, int) { return code(x / per, plane); });
        }
        const std::vector<uint8_t> actual = Bytes(Upload(frame.get()));
        ASSERT_EQ(actual.size(), static_cast<size_t>(w * h * 4));
        for (int x = 0; x < w; x += chroma444 ? 1 : 2) {
            const int block = x / 2;
            const std::array<double, 3> rgb = ItuRgb(code(block, 0) / step, code(block, 1) / step,
                                                     code(block, 2) / step, false, 0.2126, 0.0722);
            for (int c = 0; c < 3; ++c) {
                const double ideal = std::clamp(rgb[c], 0.0, 1.0) * 255.0;
                EXPECT_NEAR(actual[x * 4 + c], ideal, 0.75) << "block " << block << " channel " << c;
            }
            if (samples[block][1] == 128 && samples[block][2] == 128) {
                EXPECT_EQ(actual[x * 4], actual[x * 4 + 1]) << "block " << block;
                EXPECT_EQ(actual[x * 4 + 2], actual[x * 4 + 1]) << "block " << block;
            }
        }
    }
}

// A format libswscale converts is read with the matrix and range of the colour description the
// transform is given (the stream's), as the formats the shader converts are, not with the frame's
// own tags; without a description the frame's tags hold.
TEST_F(InputTransformRender, ConvertedFormatsTakeTheColourTheTransformIsGiven) {
    struct Case {
        const char* name;
        AVColorSpace frameSpace;
        AVColorRange frameRange;
        bool described;
        int space;  // the description's FFmpeg codes
        int range;
        double kr, kb;
        bool full;
    };
    const Case cases[] = {
        {"untagged frame, BT.601 stream", AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED, true, 6, 1, 0.299,
         0.114, false},
        {"BT.709 limited frame, BT.2020 full stream", AVCOL_SPC_BT709, AVCOL_RANGE_MPEG, true, 9, 2, 0.2627,
         0.0593, true},
        {"BT.601 frame, stream without a range", AVCOL_SPC_BT470BG, AVCOL_RANGE_JPEG, true, 1, 0, 0.2126,
         0.0722, true},
        {"no description: the frame's tags", AVCOL_SPC_BT470BG, AVCOL_RANGE_MPEG, false, 0, 0, 0.299, 0.114,
         false},
    };
    const int patches[4][3] = {{63, 102, 240}, {173, 42, 26}, {32, 240, 118}, {200, 70, 180}};
    const int w = 16, h = 4;
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        FramePtr frame = MakeFrame(AV_PIX_FMT_YUVA420P, w, h);
        frame->colorspace = item.frameSpace;
        frame->color_range = item.frameRange;
        FillPlane<uint8_t>(frame.get(), 0, w, h, 1, [&](int x, int, int) { return patches[x / 4][0]; });
        for (int plane : {1, 2})
            FillPlane<uint8_t>(frame.get(), plane, w / 2, h / 2, 1,
                               [&](int x, int, int) { return patches[x / 2][plane]; });
        FillPlane<uint8_t>(frame.get(), 3, w, h, 1, [](int, int, int) { return 255; });
        ColorParameter colour;
        colour.colorSpace = item.space;
        colour.colorRange = item.range;
        const ColorParameter* given = item.described ? &colour : nullptr;
        const std::vector<uint8_t> actual = Bytes(Upload(frame.get(), given), given);
        ASSERT_EQ(actual.size(), static_cast<size_t>(w * h * 4));
        for (int y = 1; y < h; y += 2) {
            for (int x = 1; x < w; x += 4) {
                const int* yuv = patches[x / 4];
                const std::array<double, 3> rgb = ItuRgb(yuv[0], yuv[1], yuv[2], item.full, item.kr, item.kb);
                for (int c = 0; c < 3; ++c) {
                    const double ideal = std::clamp(rgb[c], 0.0, 1.0) * 255.0;
                    EXPECT_NEAR(actual[(y * w + x) * 4 + c], ideal, 2.0) << x << "," << y << " channel " << c;
                }
            }
        }
    }
}
