// Render mode of bench_text: a paragraph of about 1,000 characters drawn by TextMainEffect onto a
// 1920 x 1080 texture on a hidden GL device (Mesa through EGL), read-back included; cold (the first
// render of a new title: children, layout, paths) and warm (the same title again). Its peer: plain
// HarfBuzz shaping plus FT_Render_Glyph of every glyph blended into a 1920 x 1080 RGBA buffer.
//
//   bench_text render [rounds]

#include "TextRenderBench.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>

#include "src/model/effectmodel/MediaAttribute.h"
#include "src/gl/frames/VideoFrame.h"
#include "src/platform/egl/GLApi.h"
#include "src/gl/frames/VideoUniversalInfo.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockAttribute.h"
#include "src/gl/opengl/DeviceCreator.h"
#include "src/gl/opengl/FrameBufferObject.h"
#include "src/gl/opengl/GLDevice.h"
#include "src/gl/frames/GLEnvironment.h"
#include "src/gl/opengl/GLPainter.h"
#include "src/gl/opengl/GlobalOpenGL.h"
#include "src/gl/frames/TempFramePool.h"
#include "src/gl/opengl/Texture2D.h"
#include "src/effects/titles/TextBaseInfo/TextBaseInfoEffect.h"
#include "src/effects/titles/TextMain/TextMainEffect.h"
#include "src/model/pluginitems/HostServiceRecords.h"
#include "src/model/pluginitems/PluginRegistration.h"
#include "src/base/text/FontList.h"
#include "src/base/text/FreeTypeLibrary.h"
#include "src/base/text/ICharFont.h"
#include "src/base/text/StyledText.h"
#include "src/base/text/TextRun.h"
#include "src/effects/titles/plugin/BuildinTextPlugin.h"
#include "src/effects/titles/plugin/TextPlugin.h"
#include "src/effects/titles/plugin/TextResource.h"
#include "src/foundation/utils/PluginHostInterface.h"

using Clock = std::chrono::steady_clock;
using namespace brevanti;

namespace {

constexpr int kWidth = 1920, kHeight = 1080, kSize = 26;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Both callbacks are static because the interface table holds plain function pointers, so they get
// the object back through the void* host argument. Register fills the list from which the
// benchmark takes its plug-in, and Service hands out pointers into this object. styles must
// therefore be set before the plug-in starts, and the object must outlive the plug-in.
struct BenchHost {
    std::string styles;
    // The null entry ends the list in place of a count.
    const char* fonts[2] = {"/usr/share/fonts", nullptr};
    std::vector<std::pair<std::string, PluginRegistration>> registrations;
    static int32_t Register(const char*, const char* name, const PluginRegistration* info, void* host) {
        // The registration is copied, so the entry does not depend on how long the plug-in keeps
        // its own record.
        static_cast<BenchHost*>(host)->registrations.emplace_back(name, *info);
        return 0;
    }
    static int32_t Service(const char* name, void* param, void* host) {
        auto* self = static_cast<BenchHost*>(host);
        // The type behind param depends on the service name, so an unknown name is refused before
        // the cast.
        if (std::strcmp(name, "GetStaticTextEffect") != 0) return -1;
        auto* info = static_cast<StaticTextEffectInfo*>(param);
        info->textStylesFolder = self->styles.c_str();
        info->fontFolders = self->fonts;
        info->textPresetsFolder = self->styles.c_str();
        info->secondTextPresetsRoot = "";
        return 0;
    }
};

// Each pass adds 94 characters in Latin, Han and kana, Hebrew and Arabic, ending with a line
// break. The size is tested only between passes: after ten it is 940, so an eleventh runs and the
// text ends at 1034 characters. The mix needs shaping in both directions.
std::u32string Paragraph() {
    std::u32string paragraph;
    while (paragraph.size() < 1000) {
        paragraph += U"The quick brown fox jumps over the lazy dog, AVATAR Wave. ";
        paragraph += U"\u6F22\u5B57\u3068\u304B\u306A\u3092\u4F7F\u3046\u6587\u7AE0\u3002";
        paragraph += U" \u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD ";
        paragraph += U"\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645\n";
    }
    return paragraph;
}

// The peer: shape each run with hb-ft, render each glyph with FreeType and blend it into the buffer.
void ShapeAndRasterise(const std::vector<TextRun>& runs, std::vector<uint8_t>& buffer) {
    // The clearing counts in the peer's time. The buffer is not resized here, so the caller must
    // pass kWidth * kHeight * 4 bytes.
    std::fill(buffer.begin(), buffer.end(), 0);
    FreeTypeLibrary& library = FreeTypeLibrary::Shared();
    // Faces are cached for one call only, keyed by the font pointer, so each timed call pays once
    // for opening every font it meets.
    struct Face {
        ICharFont* font;
        FT_Face face;
        hb_font_t* hbFont;
    };
    std::vector<Face> faces;
    // With size 26 the first baseline lies at 39 and each break moves it down by 33.8 pixels.
    // Nothing wraps at the right edge; pixels beyond it are dropped by the column test below.
    double penX = 20, baseline = kSize * 1.5;
    for (const TextRun& run : runs) {
        if (run.isBreak) {
            penX = 20;
            baseline += kSize * 1.3;
            continue;
        }
        // A run without a font draws nothing and leaves the pen where it is.
        if (!run.font) continue;
        auto found =
            std::find_if(faces.begin(), faces.end(), [&run](const Face& f) { return f.font == run.font; });
        if (found == faces.end()) {
            FT_Face face = library.OpenFace(run.font->path, run.font->faceIndex);
            // The size must be set before hb_ft_font_create, which takes its scale from the face
            // at that moment. It comes from the first character of the run that opened the face,
            // and later runs with this font reuse it.
            SetFaceCharSize(face, run.chars.front().styled.size);
            // Without a destroy callback the HarfBuzz font does not own the face, hence the
            // separate CloseFace at the end.
            faces.push_back({run.font, face, hb_ft_font_create(face, nullptr)});
            // push_back may have moved the elements, so the iterator is taken anew.
            found = faces.end() - 1;
        }
        hb_buffer_t* hb = hb_buffer_create();
        std::vector<uint32_t> codes;
        for (const RunChar& c : run.chars) codes.push_back(c.styled.code);
        hb_buffer_add_utf32(hb, codes.data(), static_cast<int>(codes.size()), 0,
                            static_cast<int>(codes.size()));
        // Script, direction and language are guessed from the buffer's contents, so this has to
        // come after the text is added and before hb_shape.
        hb_buffer_guess_segment_properties(hb);
        hb_shape(found->hbFont, hb, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(hb, &count);
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(hb, &count);
        for (unsigned i = 0; i < count; ++i) {
            FT_Face face = found->face;
            // After shaping, codepoint holds a glyph index and no longer a character, which is
            // what FT_Load_Glyph expects. A glyph that fails to load or render is left out, but
            // its advance still moves the pen.
            if (FT_Load_Glyph(face, infos[i].codepoint, FT_LOAD_NO_BITMAP) == 0 &&
                FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
                const FT_Bitmap& bitmap = face->glyph->bitmap;
                // HarfBuzz positions are in 1/64 pixel here, so an x_offset of 96 shifts the glyph
                // by 1.5 pixels.
                const int left =
                    static_cast<int>(penX + positions[i].x_offset / 64.0) + face->glyph->bitmap_left;
                // bitmap_top counts upwards from the baseline while buffer rows count downwards:
                // baseline 39 and bitmap_top 18 put the first row at 21.
                const int top = static_cast<int>(baseline) - face->glyph->bitmap_top;
                for (unsigned row = 0; row < bitmap.rows; ++row) {
                    const int y = top + static_cast<int>(row);
                    if (y < 0 || y >= kHeight) continue;
                    for (unsigned column = 0; column < bitmap.width; ++column) {
                        const int x = left + static_cast<int>(column);
                        if (x < 0 || x >= kWidth) continue;
                        // Rows are stepped by pitch, which can be larger than the width.
                        const uint8_t a = bitmap.buffer[row * static_cast<unsigned>(bitmap.pitch) + column];
                        uint8_t* p = &buffer[(static_cast<size_t>(y) * kWidth + x) * 4];
                        // White text with premultiplied alpha, source over destination, the same
                        // for all four channels. Coverage 128 over a value of 100 gives 128 + 100
                        // * 127 / 255 = 177; over 255 the result is 255, so the byte cannot
                        // overflow.
                        for (int c = 0; c < 4; ++c) p[c] = static_cast<uint8_t>(a + p[c] * (255 - a) / 255);
                    }
                }
            }
            penX += positions[i].x_advance / 64.0;
        }
        hb_buffer_destroy(hb);
    }
    // Each HarfBuzz font refers to its face, so it goes first.
    for (const Face& f : faces) {
        hb_font_destroy(f.hbFont);
        library.CloseFace(f.face);
    }
}

}  // namespace

// Sets up Qt, a style folder, the plug-in and the GL device, then times cold renders, warm renders
// and the peer, keeping the fastest of each. Returns 1 when the plug-in or the device is not
// available. rounds should be at least 1, since only the cold loop has a lower bound of its own.
int RunTextRenderBench(int rounds) {
    // QApplication reads this variable when it is constructed, so it has to be set before. Without
    // a display it replaces any value already present.
    if (!std::getenv("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps references to argc and argv, so they need to live at least as long as it
    // does.
    static int argc = 1;
    static char name[] = "bench_text";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    DeviceCreator::Instance()->SetSpareStock(2, 1);

    // The folder holds one style: "res":"bench" in configure.json names entity/bench.json, and the
    // same name goes to CreateResource later.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "pm_bench_text_styles";
    std::filesystem::create_directories(folder / "entity");
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the plug-in starts.
    std::ofstream(folder / "configure.json")
        << R"([{"title":"Titles","group":[{"type":"group","title":"basic","child":[{"res":"bench"}]}]}])";
    std::ofstream(folder / "entity" / "bench.json")
        << R"({"uuid":"bench-style","name":"bench","title":"bench","options":[{"type":"title","content":"x"},)"
           R"({"type":"titleattr","posx":0.5,"posy":0.5},{"type":"titlecols","main":true}]})";
    BenchHost host;
    host.styles = folder.string();
    PluginHostInterface table{&host, 1, 0, &BenchHost::Register, &BenchHost::Service};
    const auto scanStart = Clock::now();
    // The test for an empty list also protects the uses of registrations[0] below.
    if (!BuildinTextPluginInit(&table) || host.registrations.empty()) {
        std::fprintf(stderr, "the text plug-in did not start\n");
        return 1;
    }
    std::printf("plug-in init (font scan of /usr/share/fonts and its sub-folders): %.2f s, %zu faces\n",
                Seconds(scanStart), FontList::Instance().Fonts().size());
    PluginCreateInfo createInfo{host.registrations[0].first.c_str(), &table};
    // The first registration is taken to be a TextPlugin, with no check at run time; the
    // unique_ptr becomes its owner.
    std::unique_ptr<TextPlugin> plugin(
        static_cast<TextPlugin*>(host.registrations[0].second.create(&createInfo)));

    GLDevice* device = GlobalOpenGL::Instance().AcquireDevice("bench_text", true);
    if (!device) {
        std::fprintf(stderr, "no GL device\n");
        return 1;
    }
    auto env = std::make_unique<GLEnvironment>(device);
    auto pool = std::make_shared<TempFramePool>(device);
    auto info = std::make_shared<VideoUniversalInfo>(device, pool);
    info->renderSize = info->outputSize = {kWidth, kHeight};
    std::vector<uint8_t> black(static_cast<size_t>(kWidth) * kHeight * 4, 0);
    // The styled text is built once, outside every timed section, and both the effect and the peer
    // work from it.
    const StyledText text =
        MakeStyledChars(Paragraph(), FontList::Instance().DefaultFont(), kSize, 0xFFFFFFFF, false, 5);
    std::vector<uint8_t> readBack(black.size());

    // Builds a new title and replaces its text. It runs before the clock starts, so creating the
    // objects is not part of the cold figure. The block is returned along with the effect so that
    // the caller keeps both alive during the render.
    auto makeTitle = [&]() -> std::pair<std::shared_ptr<BlockAttribute>, std::shared_ptr<TextMainEffect>> {
        auto resource = std::dynamic_pointer_cast<TextResource>(plugin->CreateResource("bench"));
        auto block = resource->CreateTextBlock(TimeKey(5000.0), false);
        auto title = std::dynamic_pointer_cast<TextMainEffect>(
            block->GetMediaAttributes()[0]->GetEffectGroups()[1][0]);
        auto child = std::dynamic_pointer_cast<TextBaseInfoEffect>(title->GetChildEffects()[0]);
        // The present data is read first and only chars is replaced, so the other fields keep the
        // values the style gave them.
        TitleData data = child->GetTitleData(TimeKey(0.0));
        data.chars = text;
        child->SetTitleData(data, TimeKey(0.0));
        return {block, title};
    };
    // One timed unit: upload of the empty input, the effect itself, and the read-back.
    auto renderOnce = [&](TextMainEffect& title) {
        auto input = pool->CreateFrame(PairF(ValueKey(kWidth), ValueKey(kHeight)));
        pool->Mat2GLTex(kWidth, kHeight, 4, black.data(), input->GetTexture());
        auto output = pool->CreateFrame(PairF(ValueKey(kWidth), ValueKey(kHeight)));
        title.filter(info, nullptr, {input}, output);
        FrameBufferObject* fbo = device->GetPainter()->GetFrameBuffer();
        fbo->BindClear(output->GetTexture(), false);
        // With an alignment of 1 the rows are packed without gaps, which matches the size of
        // readBack.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // Reading into client memory waits until the drawing is done; without it the clock could
        // stop with GL commands still queued.
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, readBack.data());
        fbo->Unbind(false);
    };

    double cold = 1e9, warm = 1e9;
    // A cold sample needs a new title each time, so there are a tenth as many: 25 rounds give 2,
    // and 5 rounds still give 1.
    for (int round = 0; round < std::max(1, rounds / 10); ++round) {
        auto [block, title] = makeTitle();
        const auto start = Clock::now();
        renderOnce(*title);
        cold = std::min(cold, Seconds(start));
    }
    {
        auto [block, title] = makeTitle();
        // This untimed render does the first-time work, so the loop below measures only repeats.
        renderOnce(*title);
        for (int round = 0; round < rounds; ++round) {
            const auto start = Clock::now();
            renderOnce(*title);
            warm = std::min(warm, Seconds(start));
        }
    }
    // The split into runs happens before the clock starts, so the peer's figure covers shaping,
    // rasterising and blending but not itemising.
    const std::vector<TextRun> runs = ItemizeText(text, FontListFallback());
    std::vector<uint8_t> buffer(black.size());
    double peer = 1e9;
    for (int round = 0; round < rounds; ++round) {
        const auto start = Clock::now();
        ShapeAndRasterise(runs, buffer);
        peer = std::min(peer, Seconds(start));
    }
    std::printf("paragraph: %zu characters, %zu runs, size %d, %dx%d texture\n", text.size(), runs.size(),
                kSize, kWidth, kHeight);
    std::printf("TextMainEffect cold (new title, read-back included): %.1f ms\n", cold * 1e3);
    std::printf("TextMainEffect warm (read-back included): %.1f ms (best of %d)\n", warm * 1e3, rounds);
    std::printf("peer hb_shape + FT_Render_Glyph into RGBA: %.1f ms (best of %d)\n", peer * 1e3, rounds);
    std::printf("ratio cold / peer: %.2f, warm / peer: %.2f (cores: %u)\n", cold / peer, warm / peer,
                std::thread::hardware_concurrency());
    // The environment was built on the device, so it is released before the device is given back.
    env.reset();
    device->Recycle();
    std::filesystem::remove_all(folder);
    return 0;
}
