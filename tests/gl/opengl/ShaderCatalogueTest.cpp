/*
 * Links the shader programs listed in a table from the sources in ShaderSources, and checks the
 * catalogue itself. The first test works in both directions: each row must find its two sources
 * and link without a log line, and each catalogue name must be used by some row. The second test
 * needs no GL and looks at the texts: how shared pieces are joined in, and how names are looked up
 * and registered. The two meet in the catalogue they share, where a name registered by the second
 * is visible to the first.
 */
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GLTestSupport.h"
#include "src/platform/egl/GLApi.h"
#include "src/gl/opengl/GLPainter.h"
#include "src/gl/opengl/GlobalOpenGL.h"
#include "src/gl/opengl/Shaders/ShaderSources.h"

namespace {

// One row of the table: a program name and the catalogue keys of its two sources. Keys are matched
// as exact strings, so the ending ".c_str()" in two of the fragment keys is part of the key.
struct ProgramEntry {
    const char* program;
    const char* vertex;
    const char* fragment;
};

// Every program the rendering layer and its users link from the catalogue.
const ProgramEntry kPrograms[] = {
    {"BaseShader", "vsrc_tex", "fsrc_tex"},
    {"pro_pure_color", "vsrc_tex", "fsrc_pure_color"},
    {"pro_transparent", "vsrc_tex", "fsrc_transparent"},
    {"Alpha2RGB", "vsrc_tex", "fsrc_Alpha2RGB"},
    {"MergeAlpha", "vsrc_tex", "fsrc_MergeAlpha"},
    {"pro_arc", "vsrc_transform", "fsrc_arc"},
    {"pro_dot_line", "vsrc_transform", "fsrc_dot_line"},
    {"pro_line", "vsrc_transform", "fsrc_line"},
    {"pro_point", "vsrc_transform", "fsrc_point"},
    {"pro_rect_color_separation", "vsrc_transform", "fsrc_rect_color_separation"},
    {"pro_input_transf", "vsrc_transform", "fsrc_input_tranf.c_str()"},
    {"pro_input_transf_vt", "vsrc_transform", "fsrc_input_tranf_vt.c_str()"},
    {"blend", "vsrc_tex", "fsrc_blend"},
    {"blend2", "vsrc_tex", "fsrc_blend_mask2"},
    {"transform2", "vsrc_transform", "fsrc_tex"},
    {"Scale_Nearest", "vsrc_scale", "fsrc_scale_Nearest"},
    {"Scale_Linear", "vsrc_scale", "fsrc_scale_Linear"},
    {"Scale_LinearEx", "vsrc_scale", "fsrc_scale_LinearEx"},
    {"Scale_BiLinear", "vsrc_scale", "fsrc_scale_BiLinear"},
    {"Scale_BiCubic_Triangular", "vsrc_scale", "fsrc_scale_BiCubic_Triangular"},
    {"Scale_BiCubic_Bell", "vsrc_scale", "fsrc_scale_BiCubic_Bell"},
    {"Scale_BiCubic_BSpline", "vsrc_scale", "fsrc_scale_BiCubic_BSpline"},
    {"Scale_BiCubic_CatMullRom", "vsrc_scale", "fsrc_scale_BiCubic_CatMullRom"},
    {"LensCorrection", "vsrc_tex", "fsrc_lens_correction"},
    {"Cropper", "vsrc_tex", "fsrc_crop"},
    {"Stabilization", "vsrc_tex", "fsrc_perspective_noflip"},
    {"3DLUT_SAMPLER2D", "vsrc_tex", "fsrc_lut_2d"},
    {"3DLUT_CUBE", "vsrc_tex", "fsrc_lut_cube"},
    {"3DLUT_OCIO", "vsrc_tex", "fsrc_lut_ocio"},
    {"Denoise", "vsrc_tex", "fsrc_denoise"},
    {"Sharpen", "vsrc_tex", "fsrc_sharpen"},
    {"ColorEditorTempProgram", "vsrc_tex", "fsrc_main_color_temp"},
    {"ColorEditorLightsProgram", "vsrc_tex", "fsrc_main_color_lights"},
    {"ColorEditorAdvancedProgram", "vsrc_tex", "fsrc_main_color_advanced"},
    {"Vignetter", "vsrc_tex", "fsrc_vignetter"},
    {"BlockBGP_Color", "vsrc_transform", "fsrc_bgp_color"},
    {"BlockBGP_Blur", "vsrc_transform", "fsrc_bgp_blur"},
};

// Adds nothing but a name to the device fixture, which supplies the device and its painter.
class ShaderCatalogue : public CurrentDeviceTest {
protected:
    ShaderCatalogue() : CurrentDeviceTest("ShaderCatalogue") {}
};

}  // namespace

// Run once more by CTest under MESA_GL_VERSION_OVERRIDE=3.3, the application's minimum.
TEST_F(ShaderCatalogue, EveryProgramCompilesAndLinks) {
    const char* override = std::getenv("MESA_GL_VERSION_OVERRIDE");
    const std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // Makes sure the override took effect. Otherwise a run meant for 3.3 could pass on a newer
    // version that accepts more.
    if (override && std::string(override) == "3.3") {
        EXPECT_EQ(version.rfind("3.3", 0), 0u) << version;
    }
    // Opened before the painter is fetched, so whatever is logged from here to the end of the
    // linking counts as a failure below.
    LogCapture log;
    GLPainter* painter = device->GetPainter();
    ASSERT_NE(painter, nullptr);
    std::set<std::string> used;
    for (const ProgramEntry& entry : kPrograms) {
        const char* vs = ShaderSources::Find(entry.vertex);
        const char* fs = ShaderSources::Find(entry.fragment);
        // Stops the test at an unknown key, before the null pointer would be passed on as source
        // text.
        ASSERT_NE(vs, nullptr) << entry.vertex;
        ASSERT_NE(fs, nullptr) << entry.fragment;
        // The prefix keeps these names apart from the plain ones, such as BaseShader, under which
        // a painter may already hold programs.
        EXPECT_NE(painter->GetProgram(std::string("catalogue_") + entry.program, entry.vertex, vs,
                                      entry.fragment, fs),
                  0u)
            << entry.program << " on " << version;
        used.insert(entry.vertex);
        used.insert(entry.fragment);
    }
    // A program may link and still log something, so a non-zero id is not enough. The record's
    // text becomes the failure message.
    for (const CLogRecord& record : log.Records()) ADD_FAILURE() << record.message;
    // No source of the catalogue is left out of the programs above.
    for (const std::string& name : ShaderSources::Names()) {
        if (name.rfind("fsrc_test_", 0) == 0) continue;  // registered by another test
        // A source added to the catalogue fails here until a row of the table uses it.
        EXPECT_TRUE(used.count(name)) << name;
    }
}

TEST(ShaderSources, SharedPiecesAreJoinedOnceAndNamesAreTakenOnce) {
    const std::string hdr = ShaderSources::HdrColorFunctions();
    EXPECT_NE(hdr.find("uniform bool IsHDR;"), std::string::npos);
    // Only newlines may stand before the SDRWhite line: its position must equal that of the first
    // other character.
    EXPECT_EQ(hdr.find("float SDRWhite = 80.0;"), hdr.find_first_not_of("\n"));
    for (const char* name :
         {"fsrc_blend", "fsrc_lut_2d", "fsrc_lut_cube", "fsrc_lut_ocio", "fsrc_denoise", "fsrc_sharpen",
          "fsrc_main_color_temp", "fsrc_main_color_lights", "fsrc_main_color_advanced"}) {
        const std::string text = ShaderSources::Find(name);
        EXPECT_NE(text.find(hdr), std::string::npos) << name;
        // The first and the last match being the same means one copy. A second would define the
        // same functions twice, which GLSL rejects.
        EXPECT_EQ(text.find(hdr), text.rfind(hdr)) << name;
    }
    // GLSL wants the version line ahead of the code, so the shared piece has to be joined in after
    // it.
    EXPECT_EQ(std::string(ShaderSources::Find("fsrc_lut_2d")).rfind("#version 330 core", 0), 0u);
    // Making a string of one side compares the characters and not the two pointers.
    EXPECT_EQ(std::string(ShaderSources::Find("fsrc_scale_Nearest")),
              ShaderSources::Find("fsrc_scale_Linear"));
    // An unknown name gives null, so a caller must check before it makes a std::string from the
    // result.
    EXPECT_EQ(ShaderSources::Find("fsrc_nothing"), nullptr);
    // The new name stays in the catalogue after this test; its fsrc_test_ prefix is what the other
    // test skips.
    EXPECT_TRUE(ShaderSources::Register("fsrc_test_other_subsystem", "#version 330\nvoid main() {}\n"));
    // A name already taken is refused, and the line below checks that the first text still stands.
    EXPECT_FALSE(ShaderSources::Register("fsrc_blend", "replaced"));
    EXPECT_NE(std::string(ShaderSources::Find("fsrc_blend")), "replaced");
}
