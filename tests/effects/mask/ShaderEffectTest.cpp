/*
 * Follows an effect shader from its file to its uniforms: the body is read, wrapped in fixed text
 * with one sampler function per texture kind, and compiled, and the program is kept for later
 * requests. Values from the render context, the effect's settings and the input textures are then
 * written into it. The tests read the results back from GL by uniform name rather than drawing.
 * Uniform writes go to the program in use, so glUseProgram has to come before each step that sets
 * them.
 */
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "src/gl/frames/VideoFrame.h"
#include "src/platform/egl/GLApi.h"
#include "src/foundation/log/CLog.h"
#include "src/model/effectmodel/Attribute/Angle.h"
#include "src/model/effectmodel/Attribute/ColorValue.h"
#include "src/model/effectmodel/Attribute/EffectSetting.h"
#include "src/model/effectmodel/Attribute/HHMMSS.h"
#include "src/model/effectmodel/Attribute/PixPos.h"
#include "src/model/effectmodel/Attribute/PixRect.h"
#include "src/model/effectmodel/Attribute/PixSize.h"
#include "src/model/effectmodel/Attribute/Segments.h"
#include "src/gl/opengl/GLDevice.h"
#include "src/gl/opengl/GLPainter.h"
#include "src/gl/opengl/GlobalOpenGL.h"
#include "src/gl/opengl/Texture2D.h"
#include "src/effects/geometry/EffectRenderInfo.h"
#include "src/effects/mask/EffectUniforms.h"
#include "src/effects/mask/GpuVendorClass.h"
#include "src/effects/mask/ShaderEffectSource.h"
#include "tests/effects/EffectGLHarness.h"
#include "tests/effects/LogLines.h"

namespace fs = std::filesystem;

namespace {

// What must stand directly before the body. The forward declaration lets main() call mainImage,
// whose definition follows only with the body at the very end of the text.
const char* const kEntryPoint =
    "\n\nin  vec2 iTexCoord;\nout vec4 dx_outcolor;\n\nvoid mainImage( out vec4 fragColor, in vec2 fragCoord );\n"
    "void main()\n{\n    mainImage(dx_outcolor, gl_FragCoord.xy);\n}\n";

// Adds a private folder for shader files and helpers that compile a body and read its uniforms
// back by name.
class ShaderEffectTest : public EffectGLTest {
protected:
    void SetUp() override {
        EffectGLTest::SetUp();
        // The process id keeps parallel runs apart; clearing the folder first removes what an
        // earlier run with the same id may have left.
        folder = fs::temp_directory_path() /
                 ("pm_shaderfx_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override {
        // GL only marks a program for deletion while it is in use. Several tests delete theirs in
        // that state, and it goes away once it is unbound here.
        glUseProgram(0);
        fs::remove_all(folder);
        EffectGLTest::TearDown();
    }
    // Writes in binary so that the bytes arrive unchanged, and replaces a file of the same name.
    // The temporary stream closes the file before the path is returned.
    std::string Write(const std::string& name, const std::string& bytes) {
        const fs::path path = folder / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    // Compiles the program text of a body with the default vertex shader; 0 on failure.
    unsigned Compile(const std::string& body, const TextureKinds& kinds, const std::string& name) {
        // The buffer stays owned by this local, so its text lives until CreateProgram has
        // returned.
        auto text = BuildShaderProgramText(body.c_str(), body.size(), kinds);
        return GlobalOpenGL::Instance().CreateProgram(DefaultEffectVertexShader(), text.get(), name, nullptr);
    }
    // Sixteen floats hold the largest float uniform GL can write, a mat4, whatever count the
    // caller asks for. If the name is not an active uniform, its location is -1 and GL writes
    // nothing, so the -99 filler remains and the comparison fails visibly.
    std::vector<float> Floats(unsigned program, const char* name, int count) {
        std::vector<float> values(16, -99.0f);
        glGetUniformfv(program, glGetUniformLocation(program, name), values.data());
        values.resize(count);
        return values;
    }
    // Four ints are enough for the widest integer vector; the count then cuts off the unused
    // filler.
    std::vector<int> Ints(unsigned program, const char* name, int count) {
        std::vector<GLint> values(4, -99);
        glGetUniformiv(program, glGetUniformLocation(program, name), values.data());
        return std::vector<int>(values.begin(), values.begin() + count);
    }
    // Also serves bool and sampler uniforms: a bool reads back as 0 or 1, a sampler as its texture
    // unit.
    int Int(unsigned program, const char* name) {
        GLint value = -99;
        glGetUniformiv(program, glGetUniformLocation(program, name), &value);
        return value;
    }
    fs::path folder;
};

// A text shorter than n comes back whole, since the unsigned subtraction would otherwise wrap
// around and make substr throw.
std::string Tail(const char* text, size_t n) {
    const std::string all(text);
    return all.size() < n ? all : all.substr(all.size() - n);
}

}  // namespace

TEST_F(ShaderEffectTest, ProgramTextHasTheFixedPiecesAndTheSamplersOfTheKinds) {
    // The attribute locations 0 and 1 are part of the text that is pinned, because vertex data is
    // fed by those numbers.
    EXPECT_STREQ(DefaultEffectVertexShader(),
                 "#version 330\nlayout (location = 0) in vec4 vertexIn;\nlayout (location = 1) in vec2 textureIn;\n"
                 "out vec2 iTexCoord;\n\nvoid main(void)\n{\n   gl_Position = vertexIn;\n   iTexCoord = textureIn;\n}");
    const std::string body = "\nvoid mainImage( out vec4 fragColor, in vec2 fragCoord )\n{\n"
                             "    fragColor = texture01(iTexCoord) + texture02(iTexCoord);\n}\n";
    // Kind 1 asks for a 2D sampler and kind 0 for a 1D one, which looks up by uv.x alone. The
    // position in the list gives the number in the name: the first entry makes iTexture01 and
    // texture01.
    auto text = BuildShaderProgramText(body.c_str(), body.size(), {1, 0});
    const std::string all(text.get());
    // Searching backwards from position 0 is a "starts with" test. GLSL allows only white space
    // and comments before the version line.
    EXPECT_EQ(all.rfind("#version 330", 0), 0u);
    EXPECT_EQ(Tail(text.get(), std::strlen(kEntryPoint) + body.size()), kEntryPoint + body);
    EXPECT_NE(all.find("\nuniform sampler2D iTexture01;\nvec4 texture01(vec2 uv)\n{\n    return texture(iTexture01, uv);\n}\n"),
              std::string::npos);
    EXPECT_NE(all.find("\nuniform sampler1D iTexture02;\nvec4 texture02(vec2 uv)\n{\n    return texture(iTexture02, uv.x);\n}\n"),
              std::string::npos);
    EXPECT_NE(all.find("PQ_M1 = 2610./4096 * 1./4"), std::string::npos);
    // Mesa's vendor string names none of the four vendors: no vendor line.
    EXPECT_EQ(all.find("GPUVender"), std::string::npos);
    // Matching text is not enough; the pieces must also compile together.
    EXPECT_NE(Compile(body, {1, 0}, "kinds_1_0"), 0u);
}

TEST_F(ShaderEffectTest, DefaultBodyWithoutTexturesFailsToCompileAndIsLogged) {
    LogLines log;
    const std::string missing = (folder / "absent.glsl").string();
    // A file that is not there yields a default body instead of an error. It calls texture01,
    // which no sampler declares when the list of kinds is empty, so the next request has to fail.
    auto text = ReadShaderSource(missing, {});
    EXPECT_NE(std::string(text.get()).find("fragColor = texture01(iTexCoord);"), std::string::npos);
    EXPECT_EQ(GetEffectProgram(device->GetPainter(), missing, {}, "no_kinds"), 0u);
    // The name given with the request has to appear in the warning, so that a reader of the log
    // can tell which effect failed.
    EXPECT_GT(log.Count(LOGLEVEL_WARN, "no_kinds"), 0);
    // With one input the same default body passes it through.
    EXPECT_NE(GetEffectProgram(device->GetPainter(), missing, {1}, "one_kind"), 0u);
}

TEST_F(ShaderEffectTest, FiveByteFileIsPlainAndScrambledFileReadsBackToItsBody) {
    // These five bytes have the marker at offset 2, as a scrambled file does, but nothing after
    // it. The file is therefore taken as plain text and all five bytes become the body.
    auto plain = ReadShaderSource(Write("five.glsl", "xxDFS"), {1});
    EXPECT_EQ(Tail(plain.get(), std::strlen(kEntryPoint) + 5), std::string(kEntryPoint) + "xxDFS");

    const std::string body = "\nvoid mainImage( out vec4 fragColor, in vec2 fragCoord )\n{\n"
                             "    fragColor = vec4(0.25, 0.5, 0.75, 1.0);\n}\n";
    const std::string scrambled = ScrambleShaderBody(body);
    // Scrambling puts five bytes in front, two of them before the three-letter marker, and keeps
    // the length of the body.
    ASSERT_EQ(scrambled.size(), body.size() + 5);
    EXPECT_EQ(scrambled.substr(2, 3), "DFS");
    // The body must no longer be readable in the file, or the round trip below would prove
    // nothing.
    EXPECT_EQ(scrambled.find("mainImage"), std::string::npos);
    auto text = ReadShaderSource(Write("scrambled.glsl", scrambled), {1});
    EXPECT_EQ(Tail(text.get(), body.size()), body);
    // A body that stops at a NUL byte ends the text there.
    auto cut = ReadShaderSource(Write("nul.glsl", std::string("abc\0def", 7)), {1});
    // The length of 7 given above puts the NUL and "def" into the file as well; without it the
    // literal would end at "abc" and the case would not be tested.
    EXPECT_EQ(Tail(cut.get(), 3), "abc");
}

TEST_F(ShaderEffectTest, VendorStringsChooseTheVendorLine) {
    struct Case {
        const char* vendor;
        int expected;
    };
    // A vendor named in the parentheses wins over the plain prefix, so only the first string gets
    // the ANGLE class. Strings that match nothing fall into kOther, which adds no line to the
    // program.
    const Case cases[] = {{"Google Inc.", GpuVendorClass::kAngle},
                          {"Google Inc. (NVIDIA Corporation)", GpuVendorClass::kNvidia},
                          {"Google Inc. (Intel)", GpuVendorClass::kIntel},
                          {"Advanced Micro Devices (AMD)", GpuVendorClass::kAmd},
                          {"ATI Technologies Inc.", GpuVendorClass::kOther},
                          {"Microsoft Corporation", GpuVendorClass::kOther},
                          {"Mesa", GpuVendorClass::kOther}};
    for (const Case& c : cases) EXPECT_EQ(GpuVendorClass::Classify(c.vendor), c.expected) << c.vendor;
    EXPECT_STREQ(GpuVendorClass::VendorLine(GpuVendorClass::kAngle), "\n#define GPUVenderAngle\n");
    EXPECT_STREQ(GpuVendorClass::VendorLine(GpuVendorClass::kOther), "");
    // This one depends on the GL driver the tests run on, not on the table above.
    EXPECT_EQ(GpuVendorClass::Current(), GpuVendorClass::kOther);
    // The result points into the searched text and so keeps its own letter case. An empty needle
    // matches at the start, and one longer than the text gives null.
    EXPECT_STREQ(FindNoCase("abcNVidiax", "nvidia"), "NVidiax");
    EXPECT_STREQ(FindNoCase("abc", ""), "abc");
    EXPECT_EQ(FindNoCase("abc", "abcd"), nullptr);
}

TEST_F(ShaderEffectTest, BuiltInUniformsComeFromTheRenderContext) {
    // The body uses each built-in that is read back below, because the GLSL linker may drop unused
    // uniforms and they would then have no location.
    const std::string body =
        "\nvoid mainImage( out vec4 fragColor, in vec2 fragCoord )\n{\n"
        "    fragColor = vec4(iResolution, iTime + iTimeDur + iTimeDelta + iProgress + iFrameRate,"
        " float(iFrame)) + iDate + iMouse;\n}\n";
    const unsigned program = Compile(body, {}, "builtins");
    ASSERT_NE(program, 0u);
    auto render = std::make_shared<EffectRenderInfo>(device, pool);
    // At 25 frames a second one frame lasts 1 / 25 = 0.04 s, and 2000 ms into the block gives
    // frame 2 x 25 = 50. Progress is 2000 / 4000 = 0.5.
    render->frameRate = 25.0;
    render->BlockTime() = TimeKey(2000.0);
    render->PlayDuration() = TimeKey(4000.0);
    render->outputSize = {640, 360};
    EffectUniforms uniforms;
    // A zero width is filled from the output size, a height that is set is kept: 0 x 200 with an
    // output of 640 x 360 becomes 640 x 200.
    uniforms.width = 0.0f;
    uniforms.height = 200.0f;
    // Update only works the values out; Apply then writes them into the program.
    uniforms.Update(render);
    glUseProgram(program);
    uniforms.Apply(program);
    EXPECT_FLOAT_EQ(Floats(program, "iTime", 1)[0], 2.0f);
    EXPECT_FLOAT_EQ(Floats(program, "iTimeDur", 1)[0], 4.0f);
    EXPECT_FLOAT_EQ(Floats(program, "iTimeDelta", 1)[0], 0.04f);
    EXPECT_FLOAT_EQ(Floats(program, "iProgress", 1)[0], 0.5f);
    EXPECT_FLOAT_EQ(Floats(program, "iFrameRate", 1)[0], 25.0f);
    EXPECT_EQ(Int(program, "iFrame"), 50);
    EXPECT_EQ(Floats(program, "iResolution", 2), (std::vector<float>{640.0f, 200.0f}));
    // The date is a fixed value and not the clock, so the same frame renders alike on any day.
    EXPECT_EQ(Floats(program, "iDate", 4), (std::vector<float>{2022.0f, 6.0f, 1.0f, 10000.0f}));
    EXPECT_EQ(Floats(program, "iMouse", 4), (std::vector<float>{0.5f, 0.5f, 0.0f, 0.0f}));

    // No frame rate and no duration: nothing becomes NaN.
    EffectUniforms empty;
    empty.Update(std::make_shared<EffectRenderInfo>(device, pool));
    EXPECT_EQ(empty.frame, 0);
    EXPECT_FALSE(std::isnan(empty.progress));
    EXPECT_FALSE(std::isinf(empty.timeDelta));
    glDeleteProgram(program);
}

TEST_F(ShaderEffectTest, EverySettingTypeSetsItsUniform) {
    const std::string body =
        "\nuniform bool uBool;\nuniform int uInt;\nuniform float uFloat;\nuniform float uValue;\n"
        "uniform vec4 uColor4;\nuniform vec3 uColor3;\nuniform vec2 uPos;\n"
        "uniform int uSegment;\nuniform float uAngle;\nuniform float uHidden;\n"
        "uniform vec2 uSize;\nuniform vec4 uRect;\nuniform ivec3 uClock;\n"
        "void mainImage( out vec4 fragColor, in vec2 fragCoord )\n{\n"
        "    fragColor = uColor4 + vec4(uColor3, 0.0) + vec4(uPos, 0.0, 0.0) + vec4(float(uBool) + "
        "float(uInt) + uFloat"
        " + uValue + float(uSegment) + uAngle + uHidden) + vec4(uSize, 0.0, 0.0) + uRect + "
        "vec4(vec3(uClock), 0.0);\n}\n";
    const unsigned program = Compile(body, {}, "settings");
    ASSERT_NE(program, 0u);
    const TimeKey duration(1000.0);
    // Names the setting's uniform and converts it to the common base, so that settings of
    // different value types fit into one vector.
    auto named = [](auto setting, const char* uniform) {
        setting->SetUniformName(uniform);
        return std::static_pointer_cast<EffectSettingBase>(setting);
    };
    Segments segments;
    // Of the whole segment value, this index is what reaches the int uniform.
    segments.select = 3;
    // The value 7 must reach no uniform: uHidden in the shader stays at 0, the value linking gives
    // it.
    auto hidden = std::make_shared<EffectSetting<ValueKey>>(1, duration, ValueKey(7.0));  // no uniform name
    // The last argument of ColorValue picks the width: true writes a vec4 with alpha, false a vec3
    // without it. Channels are divided by 255, so an alpha of 128 arrives as about 0.502.
    std::vector<std::shared_ptr<EffectSettingBase>> settings = {
        named(std::make_shared<EffectSetting<bool>>(1, duration, true), "uBool"),
        named(std::make_shared<EffectSetting<int>>(1, duration, -4), "uInt"),
        named(std::make_shared<EffectSetting<float>>(1, duration, 1.5f), "uFloat"),
        named(std::make_shared<EffectSetting<ValueKey>>(1, duration, ValueKey(2.25)), "uValue"),
        named(std::make_shared<EffectSetting<ColorValue>>(1, duration, ColorValue(255, 0, 0, 128, true)),
              "uColor4"),
        named(std::make_shared<EffectSetting<ColorValue>>(1, duration, ColorValue(255, 0, 0, 128, false)),
              "uColor3"),
        named(std::make_shared<EffectSetting<PixPos>>(1, duration, PixPos(0.25f, 0.75f)), "uPos"),
        named(std::make_shared<EffectSetting<Segments>>(1, duration, segments), "uSegment"),
        named(std::make_shared<EffectSetting<Angle>>(1, duration, Angle(30.0f)), "uAngle"),
        named(std::make_shared<EffectSetting<PixSize>>(1, duration, PixSize(320.0f, 200.0f)), "uSize"),
        named(std::make_shared<EffectSetting<PixRect>>(1, duration, PixRect(0.125f, 0.25f, 0.5f, 0.75f)),
              "uRect"),
        named(std::make_shared<EffectSetting<HHMMSS>>(1, duration, HHMMSS(1, 2, 3)), "uClock"),
        hidden};
    glUseProgram(program);
    SetSettingUniforms(program, settings, TimeKey(0.0));
    // A glUniform call of the wrong type or size raises an error and leaves the uniform as it was.
    // Asking before the read-backs makes sure an error comes from the setting calls.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(Int(program, "uBool"), 1);
    EXPECT_EQ(Int(program, "uInt"), -4);
    EXPECT_FLOAT_EQ(Floats(program, "uFloat", 1)[0], 1.5f);
    EXPECT_FLOAT_EQ(Floats(program, "uValue", 1)[0], 2.25f);
    const auto colour4 = Floats(program, "uColor4", 4);
    EXPECT_FLOAT_EQ(colour4[0], 1.0f);
    EXPECT_FLOAT_EQ(colour4[1], 0.0f);
    EXPECT_NEAR(colour4[3], 0.502f, 0.001f);
    EXPECT_EQ(Floats(program, "uColor3", 3), (std::vector<float>{1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(Floats(program, "uPos", 2), (std::vector<float>{0.25f, 0.75f}));
    EXPECT_EQ(Int(program, "uSegment"), 3);
    EXPECT_FLOAT_EQ(Floats(program, "uAngle", 1)[0], 30.0f);
    EXPECT_FLOAT_EQ(Floats(program, "uHidden", 1)[0], 0.0f);
    EXPECT_EQ(Floats(program, "uSize", 2), (std::vector<float>{320.0f, 200.0f}));
    EXPECT_EQ(Floats(program, "uRect", 4), (std::vector<float>{0.125f, 0.25f, 0.5f, 0.75f}));
    EXPECT_EQ(Ints(program, "uClock", 3), (std::vector<int>{1, 2, 3}));
    glDeleteProgram(program);
}

TEST_F(ShaderEffectTest, TexturesBindByContentFlagAndUnit) {
    std::string body = "\nvoid mainImage( out vec4 fragColor, in vec2 fragCoord )\n{\n    fragColor = ";
    // Builds a sum over texture01 to texture10, so each of the ten samplers stays active in the
    // linked program.
    for (int i = 1; i <= 10; ++i) {
        char call[64];
        std::snprintf(call, sizeof(call), "texture%02d(iTexCoord) + ", i);
        body += call;
    }
    // Closes the sum after its last plus sign. Using index 7 keeps the resolution array active up
    // to its last element.
    body += "vec4(iChannelResolution[0] + iChannelResolution[1] + iChannelResolution[7], 0.0);\n}\n";
    const unsigned program = Compile(body, TextureKinds(10, 1), "ten_textures");
    ASSERT_NE(program, 0u);
    RgbaPicture picture(4, 2);
    auto frame = Upload(picture);
    Texture2D* texture = frame->GetTexture();
    ASSERT_NE(texture, nullptr);
    glUseProgram(program);

    // Selects the unit it looks at and leaves it selected, so the active unit has moved after each
    // call.
    auto boundOn = [](int unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        GLint bound = -1;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        return static_cast<unsigned>(bound);
    };
    // A texture whose content is not valid counts as no texture: the unit gets 0 and the
    // resolution stays zero.
    texture->SetContentValid(false);
    BindEffectTexture(program, texture, 0);
    EXPECT_EQ(boundOn(0), 0u);
    EXPECT_EQ(Floats(program, "iChannelResolution[0]", 3), (std::vector<float>{0.0f, 0.0f, 0.0f}));

    texture->SetContentValid(true);
    // The last argument is the first unit, so the frame goes to unit 1 and the missing one clears
    // unit 2. Sampler names count from one and units from zero, hence iTexture03 reads 2.
    BindEffectTextures(program, {frame, nullptr}, 1);
    EXPECT_EQ(boundOn(1), texture->GetTextureId(0));
    EXPECT_EQ(Floats(program, "iChannelResolution[1]", 3), (std::vector<float>{4.0f, 2.0f, 0.0f}));
    EXPECT_EQ(boundOn(2), 0u);
    EXPECT_EQ(Int(program, "iTexture03"), 2);

    BindEffectTexture(program, texture, 7);
    EXPECT_EQ(Floats(program, "iChannelResolution[7]", 3), (std::vector<float>{4.0f, 2.0f, 0.0f}));
    // Units 8 and 9 bind their texture, but the resolution array ends at 7.
    BindEffectTexture(program, texture, 8);
    BindEffectTexture(program, texture, 9);
    EXPECT_EQ(boundOn(8), texture->GetTextureId(0));
    EXPECT_EQ(boundOn(9), texture->GetTextureId(0));
    // Also shows that no resolution was written past the end of the array in a way GL objects to.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // Puts the active unit back to 0 for code that runs after this test.
    glActiveTexture(GL_TEXTURE0);
    glDeleteProgram(program);
}

TEST_F(ShaderEffectTest, SecondRequestForAProgramDoesNotReadTheFile) {
    const std::string path =
        Write("cached.glsl", "\nvoid mainImage( out vec4 fragColor, in vec2 fragCoord )\n{\n"
                             "    fragColor = texture01(iTexCoord) * 0.5;\n}\n");
    // The program stays with the cache and is handed out again, so this test does not delete it.
    const unsigned first = GetEffectProgram(device->GetPainter(), path, {1}, "cached_effect");
    ASSERT_NE(first, 0u);
    // A broken file under the same name is not read again.
    Write("cached.glsl", "not glsl at all");
    // Compiling the replaced file would give 0, so getting the same id back shows that the first
    // program was reused.
    EXPECT_EQ(GetEffectProgram(device->GetPainter(), path, {1}, "cached_effect"), first);
}
