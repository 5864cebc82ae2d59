/*
 * Draws into the bound framebuffer with one static quad and a cache of shaders and programs. A
 * draw method fetches its program, puts it in use, sets uniforms and textures and then draws the
 * quad, after which no program is in use. Lines, points, arcs and two-colour boxes first become a
 * Placement, which DrawPlaced turns into matrices and blends onto the target. The caller binds the
 * target and sets its viewport beforehand. The GL objects held here belong to the painter until
 * they are replaced, purged or the painter is destroyed, and each call needs the device's context
 * current.
 */
#include "src/gl/opengl/GLPainter.h"

#include <cmath>
#include <utility>

#include "src/platform/egl/GLApi.h"
#include "src/gl/opengl/EglGLDevice.h"
#include "src/gl/opengl/FrameBufferObject.h"
#include "src/gl/opengl/GlobalOpenGL.h"
#include "src/gl/opengl/InputColorTransform.h"
#include "src/gl/opengl/OpenCLInfo.h"
#include "src/gl/opengl/ScaleFilterRule.h"
#include "src/gl/opengl/Shaders/ShaderSources.h"
#include "src/gl/opengl/SkiaInfo.h"
#include "src/gl/opengl/Texture2D.h"
#include "src/foundation/utils/Geometry.h"
#include "src/foundation/utils/Logging.h"
#include "src/foundation/utils/MvpMatrices.h"
#include "src/platform/gl/MvpUniforms.h"

namespace {

// A field of view of 90 degrees: from an eye at distance 1 the visible half height is tan(45
// degrees) = 1, so a quad reaching from -1 to 1 in y exactly fills the height of the target.
constexpr float kQuarterTurn = 1.5707964f;
constexpr double kHalfPi = kPi / 2.0;
constexpr double kAngleTolerance = 1e-9;

const float kLineVertices[] = {-1.0f, 0.0f, 1.0f, 0.0f};
// Four corner positions, then their four texture coordinates, both in triangle fan order: bottom
// left, top left, top right, bottom right. The two halves must keep the same order, because vertex
// i takes entry i of each.
const float kRectVertices[] = {-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f, 1.0f, -1.0f,
                               0.0f,  0.0f,  0.0f,  1.0f, 1.0f, 1.0f, 1.0f, 0.0f};

// glBufferData copies the data, so the array is not needed by GL afterwards. The caller owns the
// returned buffer and has to delete it.
GLuint MakeVertexBuffer(const float* data, size_t bytes) {
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), data, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return buffer;
}

// Gives -1 for program 0 and for a uniform that is not active, which includes one the GLSL
// compiler dropped because it has no effect. The setters below skip such a uniform, so a program
// need not have every one it is offered. They write to the program in use, so glUseProgram has to
// come first.
GLint Location(GLuint program, const char* name) {
    return program ? glGetUniformLocation(program, name) : -1;
}

void SetInt(GLuint program, const char* name, int value) {
    const GLint location = Location(program, name);
    if (location >= 0) glUniform1i(location, value);
}

void SetFloat(GLuint program, const char* name, float value) {
    const GLint location = Location(program, name);
    if (location >= 0) glUniform1f(location, value);
}

void SetVec2(GLuint program, const char* name, float x, float y) {
    const GLint location = Location(program, name);
    if (location >= 0) glUniform2f(location, x, y);
}

void SetVec3(GLuint program, const char* name, float x, float y, float z) {
    const GLint location = Location(program, name);
    if (location >= 0) glUniform3f(location, x, y, z);
}

void SetVec4(GLuint program, const char* name, const ColorRGBA& c) {
    const GLint location = Location(program, name);
    if (location >= 0) glUniform4f(location, c.r, c.g, c.b, c.a);
}

void SetMat4(GLuint program, const char* name, const Mat4& m) {
    const GLint location = Location(program, name);
    // GL_FALSE means no transposing: the sixteen floats must already lie column by column.
    if (location >= 0) glUniformMatrix4fv(location, 1, GL_FALSE, m.data());
}

// Takes radians of either sign. Both ends of the remainder are tested because rounding can leave
// an angle just short of a quarter turn: for pi/2 - 1e-12 the remainder is far from 0, but only
// 1e-12 below kHalfPi.
bool IsAxisAligned(double angle) {
    const double r = std::fmod(std::abs(angle), kHalfPi);
    return r < kAngleTolerance || kHalfPi - r < kAngleTolerance;
}

// NaN fails the comparisons as well, so both sides of an accepted canvas can be divided by.
bool UsableCanvas(const PairF& canvas) {
    return canvas.x.value > 0.0 && canvas.y.value > 0.0 && std::isfinite(canvas.x.value) &&
           std::isfinite(canvas.y.value);
}

}  // namespace

// Creates its GL objects at once, so the context must already be current when a painter is built.
GLPainter::GLPainter(GlobalOpenGL* owner)
    : mOwner(owner),
      mFrameBuffer(std::make_unique<FrameBufferObject>()),
      mSkiaInfo(std::make_unique<SkiaInfo>()),
      mOpenCLInfo(std::make_unique<OpenCLInfo>()) {
    mLineBuffer = MakeVertexBuffer(kLineVertices, sizeof(kLineVertices));
    mRectBuffer = MakeVertexBuffer(kRectVertices, sizeof(kRectVertices));

    glGenVertexArrays(1, &mLineVao);
    glBindVertexArray(mLineVao);
    // The vertex array records the buffer that is bound when glVertexAttribPointer runs. The
    // buffer therefore has to be bound before that call, and unbinding it afterwards does not
    // disturb the recording.
    glBindBuffer(GL_ARRAY_BUFFER, mLineBuffer);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    glGenVertexArrays(1, &mQuadVao);
    glBindVertexArray(mQuadVao);
    glBindBuffer(GL_ARRAY_BUFFER, mRectBuffer);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    // Attribute 1 starts behind the eight position floats, 32 bytes into the same buffer.
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float),
                          reinterpret_cast<const void*>(8 * sizeof(float)));
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// The GL names are deleted in whichever context is current, which is why
// GLDevice::ReleaseContextObjects takes the device lock before it releases the painter.
GLPainter::~GLPainter() {
    ReleaseOpenCLContext();
    // A program still in use by the context would only be flagged for deletion.
    glUseProgram(0);
    for (auto& entry : programs) {
        if (entry.second) glDeleteProgram(entry.second);
    }
    programs.clear();
    glDeleteVertexArrays(1, &mQuadVao);
    glDeleteVertexArrays(1, &mLineVao);
    for (unsigned* buffer : {&mLineBuffer, &mRectBuffer}) {
        if (*buffer) glDeleteBuffers(1, buffer);
        *buffer = 0;
    }
    for (auto& entry : mVertexArrays) glDeleteVertexArrays(1, &entry.second);
    mVertexArrays.clear();
    mFrameBuffers.clear();
    // These are bare pointers taken out of their unique_ptr, so they are deleted by hand, whatever
    // their release flag says.
    for (auto& entry : mReleasableFrameBuffers) delete entry.first;
    mReleasableFrameBuffers.clear();
    // mBlendProgram and mBlendMaskProgram are not in this list: they only repeat ids owned by the
    // programs map, whose entries were deleted above.
    for (unsigned* slot : {&mInputTransformProgram, &mInputTransformRectProgram, &mPureColorProgram,
                           &mPointProgram, &mLineProgram, &mDotLineProgram, &mRectColorSeparationProgram,
                           &mArcProgram, &mTransparentProgram}) {
        if (*slot) glDeleteProgram(*slot);
        *slot = 0;
    }
    // The programs are gone, so nothing holds the shaders any more.
    for (auto& entry : mShaders) glDeleteShader(entry.second);
    mShaders.clear();
    mFrameBuffer.reset();
}

// Takes over the vertex array. A different one stored under the name is deleted first; passing the
// stored id again changes nothing, so that an array still in use is not deleted by registering it
// twice.
void GLPainter::AddVertexArray(const std::string& name, unsigned vao) {
    auto [it, inserted] = mVertexArrays.emplace(name, vao);
    if (!inserted && it->second != vao) {
        glDeleteVertexArrays(1, &it->second);
        it->second = vao;
    }
}

// Storing under a name already taken destroys the earlier framebuffer, and with it each pointer
// FindFrameBuffer gave out for that name.
void GLPainter::AddFrameBuffer(const std::string& name, std::unique_ptr<FrameBufferObject> fbo) {
    mFrameBuffers[name] = std::move(fbo);
}

FrameBufferObject* GLPainter::FindFrameBuffer(const std::string& name) const {
    auto it = mFrameBuffers.find(name);
    return it == mFrameBuffers.end() ? nullptr : it->second.get();
}

// Ownership moves to the map, whose key is the object's address so that MarkFrameBufferRelease can
// find it. With release true it is deleted at the next purge; with false it stays until it is
// marked or the painter goes.
void GLPainter::AddReleasableFrameBuffer(std::unique_ptr<FrameBufferObject> fbo, bool release) {
    if (!fbo) return;
    mReleasableFrameBuffers[fbo.release()] = release;
}

// Only sets the flag and makes no GL call; the delete itself waits for PurgeFrameBuffers. An
// unknown pointer is ignored. After marking with true, the caller must not rely on the pointer
// beyond the next outermost GLDevice::Lock.
void GLPainter::MarkFrameBufferRelease(FrameBufferObject* fbo, bool release) {
    auto it = mReleasableFrameBuffers.find(fbo);
    if (it != mReleasableFrameBuffers.end()) it->second = release;
}

// GLDevice::Lock calls this right after making the context current, so the deletes reach the right
// context. erase already returns the next entry, so the iterator is advanced only past entries
// that are kept.
void GLPainter::PurgeFrameBuffers() {
    for (auto it = mReleasableFrameBuffers.begin(); it != mReleasableFrameBuffers.end();) {
        if (it->second) {
            delete it->first;
            it = mReleasableFrameBuffers.erase(it);
        } else {
            ++it;
        }
    }
}

// Shaders are found by name alone. Once a name is cached the source is no longer looked at, so a
// different source needs a different name. A compile that gives 0 is not cached and is tried again
// at the next request.
unsigned GLPainter::FindOrCompileShader(unsigned type, const char* name, const char* source) {
    if (!mOwner || !name) return 0;
    auto it = mShaders.find(name);
    if (it != mShaders.end()) return it->second;
    if (!source) return 0;
    const unsigned shader = mOwner->CompileShader(type, source, name, nullptr);
    if (shader) mShaders.emplace(name, shader);
    return shader;
}

// The slot is a member of the painter and serves as the cache: any value but 0 means the program
// is built. If linking gives 0 the slot stays 0, and the next call tries again.
unsigned GLPainter::FixedProgram(unsigned& slot, const char* linkName, const char* vertexName,
                                 const char* fragmentName) {
    if (slot || !mOwner) return slot;
    const unsigned vertex =
        FindOrCompileShader(GL_VERTEX_SHADER, vertexName, ShaderSources::Find(vertexName));
    const unsigned fragment =
        FindOrCompileShader(GL_FRAGMENT_SHADER, fragmentName, ShaderSources::Find(fragmentName));
    slot = mOwner->LinkProgram(vertex, fragment, linkName, nullptr);
    return slot;
}

unsigned GLPainter::GetProgram(const std::string& programName, const char* vertexName,
                               const char* vertexSource, const char* fragmentName,
                               const char* fragmentSource) {
    // A cached program is returned before the arguments are checked, so the sources matter only
    // the first time.
    auto it = programs.find(programName);
    if (it != programs.end()) return it->second;
    if (!vertexName || !vertexSource || !fragmentName || !fragmentSource || !mOwner) return 0;
    const unsigned vertex = FindOrCompileShader(GL_VERTEX_SHADER, vertexName, vertexSource);
    const unsigned fragment = FindOrCompileShader(GL_FRAGMENT_SHADER, fragmentName, fragmentSource);
    const unsigned program = mOwner->LinkProgram(vertex, fragment, programName, nullptr);
    // Unlike FixedProgram, this stores a 0 too: a program that could not be linked is not tried
    // again under its name, and later calls get 0 at once.
    programs.emplace(programName, program);
    return program;
}

// emplace does not overwrite, so a name already taken keeps its first program.
void GLPainter::AddProgram(const std::string& programName, unsigned program) {
    if (programs.count(programName))
        LOG_ERROR("[GLPainter]Already has the special tex: %s", programName.c_str());
    if (program == 0) LOG_ERROR("[GLPainter]Wrong program");
    programs.emplace(programName, program);
}

// Each filter is a fragment shader of its own behind the shared vsrc_scale vertex shader, built
// when it is first asked for. A filter without a case here gets the linear program.
unsigned GLPainter::GetScaleProgram(int filter) {
    const char* programName = "Scale_Linear";
    const char* fragmentName = "fsrc_scale_Linear";
    switch (filter) {
        case kFilterNearest:
            programName = "Scale_Nearest";
            fragmentName = "fsrc_scale_Nearest";
            break;
        case kFilterLinearEx:
            programName = "Scale_LinearEx";
            fragmentName = "fsrc_scale_LinearEx";
            break;
        case kFilterBiLinear:
            programName = "Scale_BiLinear";
            fragmentName = "fsrc_scale_BiLinear";
            break;
        case kFilterTriangular:
            programName = "Scale_BiCubic_Triangular";
            fragmentName = "fsrc_scale_BiCubic_Triangular";
            break;
        case kFilterBell:
            programName = "Scale_BiCubic_Bell";
            fragmentName = "fsrc_scale_BiCubic_Bell";
            break;
        case kFilterBSpline:
            programName = "Scale_BiCubic_BSpline";
            fragmentName = "fsrc_scale_BiCubic_BSpline";
            break;
        case kFilterCatmullRom:
            programName = "Scale_BiCubic_CatMullRom";
            fragmentName = "fsrc_scale_BiCubic_CatMullRom";
            break;
        default:
            break;
    }
    return GetProgram(programName, "vsrc_scale", ShaderSources::Find("vsrc_scale"), fragmentName,
                      ShaderSources::Find(fragmentName));
}

// Leaves the given unit active, so a later glBindTexture acts on that unit until another is
// chosen. If the program lacks the uniform, nothing is bound and the unit keeps the texture it
// had. The label only serves the log.
void GLPainter::BindSampler(unsigned program, const char* label, const char* uniform, int unit,
                            unsigned texture) {
    const GLint location = Location(program, uniform);
    if (location < 0) {
        LOG_DEBUG("[GLPainter]Binding program texture failed: program %s, locname %s.", label, uniform);
        return;
    }
    glUniform1i(location, unit);
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, texture);
}

// Expects the program in use with its uniforms and textures set. It takes the program out of use
// at the end, so another draw has to start with glUseProgram again, although the uniform values
// stay stored in the program.
void GLPainter::DrawQuad() {
    glBindVertexArray(mQuadVao);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    glBindVertexArray(0);
    UnbindProgram();
}

void GLPainter::DrawTextureQuad(unsigned program, Texture2D* texture) {
    // The programs sample exact texels and do their own filtering; mirrored edges keep the
    // neighbours of border texels inside the picture.
    SetInt(program, "TexSrc", 0);
    glActiveTexture(GL_TEXTURE0);
    texture->BindPlane(0, GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_MIRRORED_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_MIRRORED_REPEAT);
    glBindVertexArray(mQuadVao);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    // The parameters set above live in the texture object and would outlast this draw, so the
    // texture's sampling is set up again while it is still bound.
    SetTextureSamplerParams(GL_TEXTURE_2D);
    glBindVertexArray(0);
    UnbindProgram();
}

void GLPainter::UnbindProgram() {
    glUseProgram(0);
}

// The eye stands at z = 1 and looks at the origin, where the quad lies. With kQuarterTurn the
// visible area there is -1 to 1 in y and -aspect to aspect in x, the units the model matrices are
// built in.
void GLPainter::SetProjectionView(unsigned program, float aspect) {
    SetMat4(program, "projection", Perspective(kQuarterTurn, aspect, 1.0f, 100.0f));
    SetMat4(program, "view", LookAt({0, 0, 1}, {0, 0, 0}, {0, 1, 0}));
}

void GLPainter::Blend(Texture2D* base, Texture2D* blend, int mode, ValueKey opacity) {
    const unsigned program = GetProgram("blend", "vsrc_tex", ShaderSources::Find("vsrc_tex"), "fsrc_blend",
                                        ShaderSources::Find("fsrc_blend"));
    mBlendProgram = program;
    // With no base there is nothing to mix with, so the caller's mode and opacity give way to 0
    // and full opacity.
    if (!base) {
        opacity = 1.0;
        mode = 0;
    }
    // The base decides whether the blend runs as HDR; the blend texture is asked only when there
    // is no base, and with neither the answer is no.
    const bool hdr = base ? base->IsHalfFloat() : (blend ? blend->IsHalfFloat() : false);
    if (!program) return UnbindProgram();
    glUseProgram(program);
    SetInt(program, "uMode", mode);
    SetFloat(program, "uOpacity", opacity.ToFloat());
    SetInt(program, "IsHDR", hdr ? 1 : 0);
    BindSampler(program, "pro_blend", "uBaseTex", 0, base ? base->GetTextureId(0) : 0);
    BindSampler(program, "pro_blend", "uBlendTex", 1, blend ? blend->GetTextureId(0) : 0);
    DrawQuad();
}

void GLPainter::BlendMask(unsigned base, unsigned mask) {
    BlendMaskEx(base, mask, false);
}

// Works on bare GL texture names, so unlike Blend it knows nothing of their format or size.
// BlendMask is the same call without reversal, and both share the program cached as blend2.
void GLPainter::BlendMaskEx(unsigned base, unsigned mask, bool reverse) {
    const unsigned program = GetProgram("blend2", "vsrc_tex", ShaderSources::Find("vsrc_tex"),
                                        "fsrc_blend_mask2", ShaderSources::Find("fsrc_blend_mask2"));
    mBlendMaskProgram = program;
    if (!program) return UnbindProgram();
    glUseProgram(program);
    BindSampler(program, "pro_blend_mask2", "uBaseTex", 0, base);
    BindSampler(program, "pro_blend_mask2", "uMaskTex", 1, mask);
    SetInt(program, "iReverse", reverse ? 1 : 0);
    DrawQuad();
}

// Does not touch GL_BLEND, so whether the colour covers or mixes depends on the state the caller
// left, unlike the primitives that go through DrawPlaced.
void GLPainter::RenderPureColor(ColorRGBA colour) {
    const unsigned program = FixedProgram(mPureColorProgram, "pro_pure_color", "vsrc_tex", "fsrc_pure_color");
    if (!program) return UnbindProgram();
    glUseProgram(program);
    SetVec4(program, "color", colour);
    DrawQuad();
}

void GLPainter::RenderTransparent(unsigned texture, float alpha) {
    const unsigned program =
        FixedProgram(mTransparentProgram, "pro_transparent", "vsrc_tex", "fsrc_transparent");
    if (!program) return UnbindProgram();
    glUseProgram(program);
    // The texture goes to unit 1, not 0, and unit 1 is still the active one when this method
    // returns.
    BindSampler(program, "pro_transparent", "TexSrc", 1, texture);
    SetFloat(program, "iAlpha", alpha);
    DrawQuad();
}

// Turns a centre given as 0 to 1 of the canvas and a size in pixels into view units, where the
// canvas height is 2. On 1920 by 1080, centre x 0.75 moves the quad by 0.25 * 2 * 1.778 = 0.889,
// and a pixelHeight of 540 scales it by 0.5, which covers half the height. Both sizes are divided
// by the height, so units are square and turning does not distort the shape. The canvas must have
// passed UsableCanvas.
Mat4 GLPainter::PlacementModel(const Placement& placement, const PairF& canvas) {
    const double h = canvas.y.value;
    const double a = canvas.x.value / h;
    Mat4 model = Mat4Translate(Mat4(), {static_cast<float>((placement.centre.x.value - 0.5) * 2.0 * a),
                                        static_cast<float>((placement.centre.y.value - 0.5) * 2.0), 0.0f});
    model = Mat4Rotate(model, static_cast<float>(placement.angle), {0, 0, 1});
    return Mat4Scale(model, {static_cast<float>(placement.pixelWidth / h),
                             static_cast<float>(placement.pixelHeight / h), 1.0f});
}

// The last step of the placed primitives: the program is in use and its own uniforms are set; this
// adds the matrices and draws. Blending is off afterwards, whatever it was before, and the blend
// function stays as set here.
void GLPainter::DrawPlaced(unsigned program, const Placement& placement, const PairF& canvas,
                           unsigned sourceFactor, unsigned destinationFactor) {
    // No canvas, no place to put the primitive.
    if (!UsableCanvas(canvas)) return UnbindProgram();
    SetProjectionView(program, static_cast<float>(canvas.x.value / canvas.y.value));
    SetMat4(program, "model", PlacementModel(placement, canvas));
    glEnable(GL_BLEND);
    glBlendFunc(sourceFactor, destinationFactor);
    DrawQuad();
    glDisable(GL_BLEND);
}

// Describes the line as a box: the middle between its ends, its angle, its length along pixelWidth
// and its thickness along pixelHeight.
GLPainter::Placement GLPainter::LinePlacement(const PairF& from, const PairF& to, double width,
                                              double antialias, const PairF& canvas) {
    Placement p;
    // The ends are fractions of the canvas, so x is stretched by the aspect to measure angle and
    // length in equal units. On 1920 by 1080 a line from (0, 0.5) to (1, 0.5) has length 1.778,
    // times 1080 is 1920 pixels. The fallback of 1.0 only avoids a bad division, as DrawPlaced
    // rejects such a canvas anyway.
    const double a = UsableCanvas(canvas) ? canvas.x.value / canvas.y.value : 1.0;
    const PairF scaledFrom(ValueKey(from.x.value * a), from.y);
    const PairF scaledTo(ValueKey(to.x.value * a), to.y);
    p.angle = VectorAngle(scaledFrom, scaledTo, PairF(ValueKey(1.0), ValueKey(1.0))).value;
    p.axisAligned = IsAxisAligned(p.angle);
    // The soft edge lies outside the asked width, once on each side: width 2 with antialias 1.5
    // makes a box 5 pixels thick. A slanted line with none asked for gets one pixel more width and
    // an antialias of 1 against stair steps; an axis-aligned one is left as it is, since its edges
    // run along the pixel rows.
    if (antialias > 0.0) {
        width += 2.0 * antialias;
    } else if (!p.axisAligned) {
        width += 1.0;
        antialias = 1.0;
    }
    p.antialias = antialias;
    const double length =
        std::hypot(scaledTo.x.value - scaledFrom.x.value, scaledTo.y.value - scaledFrom.y.value);
    p.centre =
        PairF(ValueKey((from.x.value + to.x.value) / 2.0), ValueKey((from.y.value + to.y.value) / 2.0));
    p.pixelWidth = length * canvas.y.value;
    p.pixelHeight = width;
    return p;
}

// Borrows the angle, centre and length from LinePlacement and then sets the thickness itself, so
// the width and antialias of 0 passed in do not count. A level or upright line is 1 pixel thick
// with no softening, a slanted one 2 pixels thick with antialias 1 / 2 = 0.5.
GLPainter::Placement GLPainter::DotLinePlacement(const PairF& from, const PairF& to, const PairF& canvas) {
    Placement p = LinePlacement(from, to, 0.0, 0.0, canvas);
    const double thickness = p.axisAligned ? 1.0 : 2.0;
    p.pixelHeight = thickness;
    p.antialias = p.axisAligned ? 0.0 : 1.0 / thickness;
    return p;
}

// position, width, height and angle (radians) place the box on the canvas; centre and radius go to
// the shader untouched and describe the arc inside that box.
void GLPainter::RenderArc(PairF position, ValueKey width, ValueKey height, PairF centre, ValueKey radius,
                          ValueKey angle, ColorRGBA colour, PairF canvas) {
    const unsigned program = FixedProgram(mArcProgram, "pro_arc", "vsrc_transform", "fsrc_arc");
    if (!program) return UnbindProgram();
    glUseProgram(program);
    Placement p;
    p.centre = position;
    p.angle = angle.value;
    p.pixelWidth = width.value;
    p.pixelHeight = height.value;
    SetVec4(program, "color", colour);
    SetVec2(program, "center", centre.x.ToFloat(), centre.y.ToFloat());
    SetFloat(program, "radius", radius.ToFloat());
    SetVec2(program, "iResolution", width.ToFloat(), height.ToFloat());
    DrawPlaced(program, p, canvas, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void GLPainter::RenderDotLine(PairF from, PairF to, ColorRGBA baseColour, ColorRGBA foilColour,
                              ValueKey baseLength, ValueKey foilLength, PairF canvas) {
    const unsigned program = FixedProgram(mDotLineProgram, "pro_dot_line", "vsrc_transform", "fsrc_dot_line");
    if (!program) return UnbindProgram();
    glUseProgram(program);
    const Placement p = DotLinePlacement(from, to, canvas);
    SetVec4(program, "base_color", baseColour);
    SetVec4(program, "foil_color", foilColour);
    SetFloat(program, "base_len", baseLength.ToFloat());
    SetFloat(program, "foil_len", foilLength.ToFloat());
    SetFloat(program, "antialias", static_cast<float>(p.antialias));
    SetVec2(program, "iResolution", static_cast<float>(p.pixelWidth), static_cast<float>(p.pixelHeight));
    // A slanted line is weighted by its alpha so that softened pixels fade into the background. An
    // axis-aligned one has no edge softening of its own, and GL_ONE takes its colour as the shader
    // gives it. RenderLine chooses in the same way.
    DrawPlaced(program, p, canvas, p.axisAligned ? GL_ONE : GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void GLPainter::RenderLine(PairF from, PairF to, ValueKey width, ValueKey antialias, ColorRGBA colour,
                           PairF canvas) {
    const unsigned program = FixedProgram(mLineProgram, "pro_line", "vsrc_transform", "fsrc_line");
    if (!program) return UnbindProgram();
    glUseProgram(program);
    const Placement p = LinePlacement(from, to, width.value, antialias.value, canvas);
    SetVec4(program, "color", colour);
    SetFloat(program, "antialias", static_cast<float>(p.antialias));
    SetVec2(program, "iResolution", static_cast<float>(p.pixelWidth), static_cast<float>(p.pixelHeight));
    DrawPlaced(program, p, canvas, p.axisAligned ? GL_ONE : GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// The radius is in pixels and must be above 0, because the antialias value is divided by it. Only
// red, green and blue are passed on; the colour's alpha has no effect.
void GLPainter::RenderPoint(PairF centre, ValueKey radius, ColorRGBA colour, PairF canvas) {
    const unsigned program = FixedProgram(mPointProgram, "pro_point", "vsrc_transform", "fsrc_point");
    if (!program) return UnbindProgram();
    glUseProgram(program);
    Placement p;
    p.centre = centre;
    p.pixelWidth = p.pixelHeight = 2.0 * radius.value;
    SetVec3(program, "color", colour.r, colour.g, colour.b);
    // The soft edge is 1.5 pixels expressed as a share of the diameter: for radius 6 that is 1.5 /
    // 12 = 0.125.
    SetFloat(program, "antialias", static_cast<float>(1.5 / (2.0 * radius.value)));
    DrawPlaced(program, p, canvas, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void GLPainter::RenderRectColorSeparation(PairF centre, ValueKey width, ValueKey height, ValueKey angle,
                                          ValueKey antialiasWidth, ColorRGBA colour1, ColorRGBA colour2,
                                          PairF canvas) {
    const unsigned program = FixedProgram(mRectColorSeparationProgram, "pro_rect_color_separation",
                                          "vsrc_transform", "fsrc_rect_color_separation");
    if (!program) return UnbindProgram();
    glUseProgram(program);
    double aa = antialiasWidth.value;
    // A tilted box with no border asked for still gets one pixel. The border is added outside on
    // each side, so 100 by 40 becomes 102 by 42, and iResolution carries this grown size.
    if (aa <= 0.0 && !IsAxisAligned(angle.value)) aa = 1.0;
    Placement p;
    p.centre = centre;
    p.angle = angle.value;
    p.pixelWidth = width.value + 2.0 * aa;
    p.pixelHeight = height.value + 2.0 * aa;
    SetVec4(program, "color1", colour1);
    SetVec4(program, "color2", colour2);
    SetFloat(program, "fAntiWidth", static_cast<float>(aa));
    SetVec2(program, "iResolution", static_cast<float>(p.pixelWidth), static_cast<float>(p.pixelHeight));
    DrawPlaced(program, p, canvas, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// Scale is the placed size as a share of the canvas, before any turn. The texture size must be
// above 0, which RenderTextureMatrix checks before it calls this.
GLPainter::TextureMatrixChoice GLPainter::ChooseTextureMatrixFilter(int textureWidth, int textureHeight,
                                                                    const PairF& scale, const ValueKey& angle,
                                                                    const CanvasInfo& canvas, bool smooth) {
    TextureMatrixChoice c;
    const double cw = canvas.width, ch = canvas.height;
    // Canvas pixels per texel along x: a texture 1920 wide at scale 0.5 on a canvas 1920 wide
    // gives 960 / 1920 = 0.5. The absolute value lets a negative, mirroring scale count like a
    // positive one.
    const double e = std::abs(cw * scale.x.value / textureWidth);
    const double g = std::abs(ch * scale.y.value / textureHeight);
    // When both directions shrink, the milder one counts: 0.5 and 0.8 give 0.8. As soon as one
    // direction keeps its size or grows, the smaller ratio counts: 2.0 and 0.5 give 0.5.
    c.ratio = static_cast<float>((e < 1.0 && g < 1.0) ? std::max(e, g) : std::min(e, g));
    // Only whole multiples of 90 degrees leave the edges along the pixel grid. The whole-number
    // test comes first because ToInt alone could make an angle such as 90.5 look like a right
    // angle.
    c.smoothBorder = !angle.IsInteger() || angle.ToInt() % 90 != 0;
    const ValueKey placedWidth(cw * scale.x.value), placedHeight(ch * scale.y.value);
    // Exact means one canvas pixel for each texel: no slanted turn, and a placed size that is
    // whole and equal to the texture's. Quarter turns qualify, since the size is compared before
    // turning.
    c.exact = !c.smoothBorder && placedWidth.IsInteger() && placedHeight.IsInteger() &&
              placedWidth.ToInt() == textureWidth && placedHeight.ToInt() == textureHeight;
    c.filter = smooth ? ChooseScaleFilter(c.ratio, c.exact) : kFilterNearest;
    return c;
}

// Takes the angle in degrees. A result of false means that nothing was drawn: no texture, an empty
// one, a placement without valid matrices or no program. Blending is left as the caller set it.
bool GLPainter::RenderTextureMatrix(Texture2D* texture, PairF position, PairF scale, ValueKey angle,
                                    CanvasInfo canvas, ValueKey extraAlpha, bool smooth) {
    if (!texture) return false;
    int tw = 0, th = 0;
    texture->GetSize(tw, th);
    if (tw <= 0 || th <= 0) return false;
    const MvpMatrices mvp = ComputeMvp(canvas, position, scale, DegreesToRadians(angle), false);
    if (!mvp.valid) return false;
    // The transform places the picture on the canvas; its inverse leads from a canvas point back
    // to the picture, which is the direction needed to find the texel for a pixel.
    const Mat4 inverse = Mat4Inverse(mvp.GetTransform());
    const TextureMatrixChoice choice = ChooseTextureMatrixFilter(tw, th, scale, angle, canvas, smooth);
    const unsigned program = GetScaleProgram(choice.filter);
    if (!program) return false;
    glUseProgram(program);
    SetVec2(program, "iTexRes", static_cast<float>(tw), static_cast<float>(th));
    SetFloat(program, "iRatio", choice.ratio);
    SetInt(program, "iUseMatrix", 1);
    SetMat4(program, "iMatrix", inverse);
    SetInt(program, "iSmoothBorder", choice.smoothBorder ? 1 : 0);
    SetVec2(program, "iSize", scale.x.ToFloat(), scale.y.ToFloat());
    SetVec2(program, "iResolution", static_cast<float>(canvas.width), static_cast<float>(canvas.height));
    SetFloat(program, "iExtraAlpha", extraAlpha.ToFloat());
    DrawTextureQuad(program, texture);
    return true;
}

// Draws the texture over the whole target, mirrored and turned by quarter turns. The rotation must
// be a multiple of 90, negative ones included, and the check comes before the test for a missing
// texture.
bool GLPainter::render_transform2(Texture2D* texture, bool flipX, bool flipY, int rotation) {
    CHECK_FATAL(rotation % 90 == 0, "render_transform2: invalid params");
    const unsigned program = GetProgram("transform2", "vsrc_transform", ShaderSources::Find("vsrc_transform"),
                                        "fsrc_tex", ShaderSources::Find("fsrc_tex"));
    if (!program || !texture) return false;
    int w = 0, h = 0;
    texture->GetSize(w, h);
    if (w <= 0 || h <= 0) return false;
    float sx = static_cast<float>(w) / static_cast<float>(h), sy = 1.0f;
    // After a quarter turn the picture's width runs along the target's height, so the quad and the
    // projection change shape together. For 1920 by 1080 the quad is 1 by 0.5625 before the turn
    // and 0.5625 by 1 after it, while the swapped sizes give the projection an aspect of 1080 /
    // 1920 = 0.5625, so the picture still fills the view.
    if (rotation % 180 != 0) {
        sx = 1.0f;
        sy = static_cast<float>(h) / static_cast<float>(w);
        std::swap(w, h);
    }
    // A negative scale mirrors along the picture's own axes, since the quad is scaled before it is
    // turned.
    if (flipX) sx = -sx;
    if (flipY) sy = -sy;
    MvpMatrices mvp;
    mvp.model =
        Mat4Scale(Mat4Rotate(Mat4(), static_cast<float>(-rotation * kPi / 180.0), {0, 0, 1}), {sx, sy, 1.0f});
    mvp.view = LookAt({0, 0, 1}, {0, 0, 0}, {0, 1, 0});
    mvp.projection = Perspective(kQuarterTurn, static_cast<float>(w) / static_cast<float>(h), 1.0f, 100.0f);
    glUseProgram(program);
    SetMvpUniforms(mvp, program);
    DrawTextureQuad(program, texture);
    return true;
}

// Without a geometry the three identities stay, which leaves the quad's corners at -1 and 1 and so
// covers the target.
void GLPainter::InputTransformMatrices(FrameGeometry* geometry, Mat4& projection, Mat4& view, Mat4& model) {
    projection = view = model = Mat4();
    if (!geometry) return;
    const int r = geometry->rotation;
    // The swap is written to the caller's geometry, which from here on holds the size as
    // displayed: 1920 by 1080 at 90 degrees comes back as 1080 by 1920.
    if (r % 180 != 0) std::swap(geometry->width, geometry->height);
    // A frame without a size has no shape to keep: drawn over the whole target.
    if (geometry->width <= 0 || geometry->height <= 0) return;
    const float w = static_cast<float>(geometry->width), h = static_cast<float>(geometry->height);
    const float f = geometry->flip ? -1.0f : 1.0f;
    const float sx = r % 180 == 0 ? w / h : 1.0f;
    // For that turned frame w / h is 0.5625, so the quad is 1 by 0.5625 before turning and matches
    // the projection's aspect after it. The flip only changes the sign of the vertical scale and
    // leaves the extent alone.
    const float sy = r % 180 == 0 ? f : f * w / h;
    model = Mat4Scale(Mat4Rotate(Mat4(), static_cast<float>(-r * kPi / 180.0), {0, 0, 1}), {sx, sy, 1.0f});
    view = LookAt({0, 0, 1}, {0, 0, 0}, {0, 1, 0});
    projection = Perspective(kQuarterTurn, w / h, 1.0f, 100.0f);
}

void GLPainter::SetInputTransformMatrices(unsigned program, FrameGeometry* geometry) {
    MvpMatrices mvp;
    InputTransformMatrices(geometry, mvp.projection, mvp.view, mvp.model);
    SetMvpUniforms(mvp, program);
}

// Converts a decoded frame into the bound target in one draw: matrices from the geometry, colour
// handling from InputColorTransform, then the source's planes. A null source draws nothing. The
// geometry may be changed on the way, see InputTransformMatrices.
void GLPainter::InputTransform(Texture2D* source, FrameGeometry* geometry, const ColorParameter* colour,
                               bool outputHdr) {
    if (!source) return;
    // The wait has to precede the draw that samples the source, since its content may still be on
    // its way from another context.
    source->WaitFence();
    // Both programs are requested whatever the format; once built, each call just returns its
    // slot. The shader names, odd endings included, are the keys handed to ShaderSources::Find and
    // have to match there.
    FixedProgram(mInputTransformProgram, "pro_input_transf", "vsrc_transform", "fsrc_input_tranf.c_str()");
    FixedProgram(mInputTransformRectProgram, "pro_input_transf_vt", "vsrc_transform",
                 "fsrc_input_tranf_vt.c_str()");
    const ImagePixelFormat format = source->GetFormat();
    const unsigned program =
        format == ImagePixelFormat::RECT ? mInputTransformRectProgram : mInputTransformProgram;
    if (!program) return UnbindProgram();
    glUseProgram(program);
    SetInputTransformMatrices(program, geometry);

    float peak = -1.0f, fullFrame = -1.0f;
    EglGLDevice::GetHdrLuminance(peak, fullFrame);
    // The colour decisions are taken here on the CPU; the uniforms below only carry them to the
    // shader, which is why the same two programs serve different colour parameters.
    const InputColorTransform::Decision d = InputColorTransform::Decide(format, colour, outputHdr, peak);

    SetFloat(program, "iSDRWhite", d.sdrWhite);
    SetFloat(program, "iScreenPeak", d.screenPeak * 80.0f);
    SetInt(program, "iNeedTransfer", d.needTransfer);
    SetInt(program, "iSrcTransfer", d.srcTransfer);
    SetFloat(program, "iSrcSigPeak", d.srcPeak);
    SetFloat(program, "iSrcSigAvg", d.srcAverage);
    SetVec3(program, "iSrcLumaCoeff", static_cast<float>(d.srcLuma[0]), static_cast<float>(d.srcLuma[1]),
            static_cast<float>(d.srcLuma[2]));
    SetInt(program, "iDstTransfer", d.dstTransfer);
    SetFloat(program, "iDstSigPeak", d.dstPeak);
    SetFloat(program, "iDstSigAvg", 0.25f);
    SetVec3(program, "iDstLumaCoeff", static_cast<float>(d.dstLuma[0]), static_cast<float>(d.dstLuma[1]),
            static_cast<float>(d.dstLuma[2]));
    SetInt(program, "iNeedTonemap", d.needToneMap);
    SetInt(program, "iNeedColormap", d.needColorMap);
    if (const GLint location = Location(program, "iColorMappingMatrix"); location >= 0) {
        float columns[9];
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column) {
                // colorMatrix is stored row by row and GL expects columns, so the loop transposes
                // it: row 0, column 1 sits at index 1 and goes to index 3.
                columns[column * 3 + row] = static_cast<float>(d.colorMatrix[row * 3 + column]);
            }
        }
        glUniformMatrix3fv(location, 1, GL_FALSE, columns);
    }
    SetInt(program, "iColorClipping", d.colorClipping);
    SetInt(program, "iInputBitsMinus8", source->GetBitsMinus8());
    SetInt(program, "iIsInputHDR", d.inputHdr);
    SetInt(program, "iIsOutputHDR", outputHdr);

    if (format == ImagePixelFormat::RECT) {
        const GLint location = Location(program, "iTexSrc");
        if (location < 0) {
            LOG_DEBUG("[GLPainter]Binding program texture failed: program %s, locname %s.", "pro", "iTexSrc");
        } else {
            glUniform1i(location, 0);
            glActiveTexture(GL_TEXTURE0);
            // BindSampler cannot be used here because it binds to GL_TEXTURE_2D, while this source
            // has a target of its own.
            glBindTexture(source->GetTarget(), source->GetTextureId(5));
        }
        int w = 0, h = 0;
        source->GetSize(w, h);
        // Rectangle textures are addressed in texels rather than from 0 to 1, so the shader needs
        // the size to convert its coordinates.
        SetVec2(program, "iTexRes", static_cast<float>(w), static_cast<float>(h));
    }
    if (!source->IsRgb()) {
        // Type 0 marks a source that is not RGB. Its planes go to the units of the same index, 0
        // to 3, and the chroma scale and shift tell the shader how the colour planes lie against
        // the first one.
        SetInt(program, "iInputType", 0);
        SetInt(program, "iIsNV12", source->IsSemiPlanar());
        SetInt(program, "bIsPacked", source->IsPacked());
        SetInt(program, "bHasAlpha", source->HasAlpha());
        float chromaScale[2], chromaShift[2];
        source->GetChromaSampling(chromaScale, chromaShift);
        SetVec2(program, "iChromaScale", chromaScale[0], chromaScale[1]);
        SetVec2(program, "iChromaShift", chromaShift[0], chromaShift[1]);
        BindSampler(program, "pro", "iTexSrcY", 0, source->GetTextureId(0));
        BindSampler(program, "pro", "iTexSrcU", 1, source->GetTextureId(1));
        BindSampler(program, "pro", "iTexSrcV", 2, source->GetTextureId(2));
        BindSampler(program, "pro", "iTexSrcA", 3, source->GetTextureId(3));
        // The matrix depends on the real bit depth, so the 8 is added back: a 10-bit source
        // reports 2 and gives 10.
        SetMat4(program, "iYUVConvMatrix",
                InputColorTransform::YuvToRgbMatrix(d.matrix, d.range, source->GetBitsMinus8() + 8));
    } else {
        // The number tells the shader the channel order and has to agree with its own list.
        // Formats without a case here count as type 1.
        int inputType = 1;
        switch (format) {
            case ImagePixelFormat::ARGB:
                inputType = 2;
                break;
            case ImagePixelFormat::BGRA:
                inputType = 3;
                break;
            case ImagePixelFormat::ABGR:
                inputType = 4;
                break;
            case ImagePixelFormat::RGB24:
                inputType = 5;
                break;
            case ImagePixelFormat::BGR24:
                inputType = 6;
                break;
            default:
                inputType = 1;
        }
        SetInt(program, "iInputType", inputType);
        BindSampler(program, "pro", "iTexSrc", 0, source->GetTextureId(0));
    }

    glBindVertexArray(mQuadVao);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    glBindVertexArray(0);
    // Unbinds the two-dimensional textures of units 0 to 2 so that they do not linger in later
    // draws; unit 2 is the active one afterwards.
    for (int unit = 0; unit < 3; ++unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    UnbindProgram();
}

// The output kind follows the default texture format at the time of the call, whereas
// InputTransformPlain and InputTransformHalf fix it to SDR and HDR.
void GLPainter::InputTransformDefault(Texture2D* source, FrameGeometry* geometry,
                                      const ColorParameter* colour) {
    InputTransform(source, geometry, colour, DefaultTextureIsHalfFloat());
}

void GLPainter::InputTransformPlain(Texture2D* source, FrameGeometry* geometry,
                                    const ColorParameter* colour) {
    InputTransform(source, geometry, colour, false);
}

void GLPainter::InputTransformHalf(Texture2D* source, FrameGeometry* geometry, const ColorParameter* colour) {
    InputTransform(source, geometry, colour, true);
}
