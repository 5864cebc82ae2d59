// Times the text engine. Layout mode: FontList::Scan over Debian's font folders, then the layout
// of a mixed paragraph of about 1,000 characters against its peer, HarfBuzz's hb_shape over hb-ft
// plus FT_Load_Glyph and outline decomposition of the same runs (the least any layout must do).
//
//   bench_text layout [rounds]
// Render mode: see TextRenderBench.cpp.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "TextRenderBench.h"
#include "src/base/text/FontList.h"
#include "src/base/text/FreeTypeLibrary.h"
#include "src/base/text/ICharFont.h"
#include "src/base/text/StyledText.h"
#include "src/base/text/TextDirection.h"
#include "src/base/text/TextLayout.h"
#include "src/base/text/TextRun.h"

using namespace brevanti;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Walks the tree under /usr/share/fonts and returns its subfolders as full paths. The error code
// goes to the iterator's constructor, so a missing root gives an empty list instead of an
// exception there.
std::vector<std::string> DebianFontFolders() {
    // The scan reads only the folder itself, so every folder holding font files is named.
    std::vector<std::string> folders;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator("/usr/share/fonts", error)) {
        if (entry.is_directory()) folders.push_back(entry.path().string());
    }
    // Directory iteration has no specified order; sorting gives the scan the same folder order on
    // each run.
    std::sort(folders.begin(), folders.end());
    return folders;
}

// Outline callbacks count segments through the user pointer, which must point to an int. They
// return 0 because any other value makes FT_Outline_Decompose stop early.
int NoOpMove(const FT_Vector*, void* user) {
    ++*static_cast<int*>(user);
    return 0;
}
int NoOpConic(const FT_Vector*, const FT_Vector*, void* user) {
    ++*static_cast<int*>(user);
    return 0;
}
int NoOpCubic(const FT_Vector*, const FT_Vector*, const FT_Vector*, void* user) {
    ++*static_cast<int*>(user);
    return 0;
}

// The peer: open each distinct face, shape every run with hb-ft and decompose every glyph.
int ShapeAndDecompose(const std::vector<TextRun>& runs) {
    FreeTypeLibrary& library = FreeTypeLibrary::Shared();
    // One opened face per distinct font, looked up by the font pointer. Both handles are held
    // until the loop at the end of the function releases them.
    struct Face {
        ICharFont* font;
        FT_Face face;
        hb_font_t* hbFont;
    };
    std::vector<Face> faces;
    // NoOpMove serves both move-to and line-to, which share a signature. The trailing zeros are
    // shift and delta, so coordinates pass through unscaled.
    static const FT_Outline_Funcs funcs = {NoOpMove, NoOpMove, NoOpConic, NoOpCubic, 0, 0};
    int commands = 0;
    for (const TextRun& run : runs) {
        if (run.isBreak || !run.font) continue;
        // One size in this paragraph: each face is sized and wrapped for HarfBuzz once.
        auto found =
            std::find_if(faces.begin(), faces.end(), [&run](const Face& f) { return f.font == run.font; });
        if (found == faces.end()) {
            FT_Face face = library.OpenFace(run.font->path, run.font->faceIndex);
            // The size must be set before hb_ft_font_create, which takes its scale from the face
            // at that moment.
            SetFaceCharSize(face, run.chars.front().styled.size);
            faces.push_back({run.font, face, hb_ft_font_create(face, nullptr)});
            // push_back may reallocate the vector and invalidate found, so it is pointed at the
            // new last element.
            found = faces.end() - 1;
        }
        FT_Face face = found->face;
        hb_font_t* font = found->hbFont;
        hb_buffer_t* buffer = hb_buffer_create();
        std::vector<uint32_t> codes;
        for (const RunChar& c : run.chars) codes.push_back(c.styled.code);
        hb_buffer_add_utf32(buffer, codes.data(), static_cast<int>(codes.size()), 0,
                            static_cast<int>(codes.size()));
        // Fills in direction, script and language from the text, which hb_shape needs; a Hebrew
        // run is thus shaped right to left.
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(font, buffer, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
        for (unsigned i = 0; i < count; ++i) {
            // After shaping, codepoint holds a glyph index, not a character. Each load overwrites
            // the face's single glyph slot, so the outline is decomposed before the next load.
            // Glyphs that fail to load or have no outline add nothing to the count.
            if (FT_Load_Glyph(face, infos[i].codepoint, FT_LOAD_NO_BITMAP) == 0 &&
                face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
                FT_Outline_Decompose(&face->glyph->outline, &funcs, &commands);
            }
        }
        hb_buffer_destroy(buffer);
    }
    for (const Face& f : faces) {
        // The HarfBuzz font was created with no destroy callback and does not own the face, so it
        // goes first and the face is closed separately.
        hb_font_destroy(f.hbFont);
        library.CloseFace(f.face);
    }
    return commands;
}

// Returns the shortest round, which filters out scheduling noise: rounds of 5, 3 and 4 ms give 3
// ms. With rounds below 1 the result would stay 1e9, so main clamps the count.
template <typename F>
double Best(int rounds, F&& work) {
    double best = 1e9;
    for (int i = 0; i < rounds; ++i) {
        const auto start = Clock::now();
        work();
        best = std::min(best, Seconds(start));
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "render") == 0)
        return RunTextRenderBench(argc > 2 ? std::max(1, std::atoi(argv[2])) : 20);
    if (argc < 2 || std::strcmp(argv[1], "layout") != 0) {
        std::fprintf(stderr, "usage: %s layout|render [rounds]\n", argv[0]);
        return 2;
    }
    // atoi gives 0 for text that is not a number, so "abc" and "-5" both become 1 round; no
    // argument means 30.
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 30;

    const std::vector<std::string> folders = DebianFontFolders();
    const auto scanStart = Clock::now();
    // Must run before the font lookup and the fallback below, which draw on the list. It is timed
    // once, not as a best of several rounds.
    FontList::Instance().Scan("en", folders, [](const ICharFont*) {});
    const double scanSeconds = Seconds(scanStart);
    std::printf("FontList::Scan: %zu folders, %zu faces in %.2f s\n", folders.size(),
                FontList::Instance().Fonts().size(), scanSeconds);

    ICharFont* sans = FontList::Instance().FindByFamilyStyle("DejaVu Sans", "Book");
    std::u32string paragraph;
    // Each pass adds 94 code points (58 Latin, 11 Japanese, 11 Hebrew with spaces, 14 Arabic with
    // the newline), so the loop stops after 11 passes at 1034.
    while (paragraph.size() < 1000) {
        paragraph += U"The quick brown fox jumps over the lazy dog, AVATAR Wave. ";
        paragraph += U"\u6F22\u5B57\u3068\u304B\u306A\u3092\u4F7F\u3046\u6587\u7AE0\u3002";
        paragraph += U" \u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD ";
        paragraph += U"\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645\n";
    }
    const StyledText text = MakeStyledChars(paragraph, sans, 48, 0xFFFFFFFF, false, 5);
    // Itemized once outside the timing, so the peer gets ready-made runs while CreateTextLayout
    // starts from the styled text.
    const std::vector<TextRun> runs = ItemizeText(text, FontListFallback());

    size_t glyphs = 0;
    const double layoutSeconds = Best(
        rounds, [&] { glyphs = CreateTextLayout(text, DirectionAuto, AlignStart, 0, 0)->Glyphs().size(); });
    int commands = 0;
    // Every round opens and closes its faces again, so that cost is part of the peer's time. The
    // count is overwritten each round, not summed.
    const double peerSeconds = Best(rounds, [&] { commands = ShapeAndDecompose(runs); });
    std::printf("paragraph: %zu characters, %zu runs, %zu glyphs, %d outline commands\n", paragraph.size(),
                runs.size(), glyphs, commands);
    std::printf("CreateTextLayout: %.2f ms (best of %d)\n", layoutSeconds * 1e3, rounds);
    std::printf("hb_shape (hb-ft) + FT_Load_Glyph + decomposition: %.2f ms (best of %d)\n", peerSeconds * 1e3,
                rounds);
    // Above 1 the layout is slower than the peer: 6 ms against 4 ms prints 1.50.
    std::printf("ratio layout / peer: %.2f (cores: %u)\n", layoutSeconds / peerSeconds,
                std::thread::hardware_concurrency());
    return 0;
}
