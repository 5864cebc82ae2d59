/*
 * Checks that SetMvpUniforms puts the three matrices into a shader program unchanged, and that it
 * leaves the program alone when they are invalid. The fixture makes an OpenGL context without a
 * window, then builds and activates a small program. Each test computes matrices, sets them and
 * reads the uniforms back from the driver, so the comparison covers the memory layout as well as
 * the values. The context has to be current for every GL call, including the deletion of the
 * program.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <EGL/egl.h>
#include <EGL/eglext.h>
// Has to come before the GL header, which declares its functions only when this is defined.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include "src/foundation/utils/MvpMatrices.h"
#include "src/platform/gl/MvpUniforms.h"

namespace {

// A real OpenGL 3.3 core context on Mesa's software renderer, surfaceless: no display needed.
class GlContext : public ::testing::Test {
protected:
    void SetUp() override {
        // The last argument keeps a value already set outside. It has to happen before EGL starts,
        // as the driver is chosen then.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        ASSERT_NE(getPlatformDisplay, nullptr);
        display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        ASSERT_NE(display, EGL_NO_DISPLAY);
        ASSERT_TRUE(eglInitialize(display, nullptr, nullptr));
        // EGL creates OpenGL ES contexts unless told otherwise, so this has to precede
        // eglCreateContext.
        ASSERT_TRUE(eglBindAPI(EGL_OPENGL_API));
        const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE,
                                           EGL_PBUFFER_BIT, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        ASSERT_TRUE(eglChooseConfig(display, configAttributes, &config, 1, &count));
        ASSERT_GT(count, 0);
        const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                            3,
                                            EGL_CONTEXT_MINOR_VERSION,
                                            3,
                                            EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                            EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                            EGL_NONE};
        context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
        ASSERT_NE(context, EGL_NO_CONTEXT);
        // No surface is bound: the tests set and read uniforms but draw nothing.
        ASSERT_TRUE(eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context));
        program = BuildProgram();
        ASSERT_NE(program, 0u);
        glUseProgram(program);
    }

    // Also runs after an ASSERT in SetUp has failed, so each step checks how far the set-up came.
    // The program goes first, while the context is still current, and the context is released
    // before it is destroyed.
    void TearDown() override {
        if (program != 0) glDeleteProgram(program);
        if (display != EGL_NO_DISPLAY) {
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
            eglTerminate(display);
        }
    }

    static GLuint Compile(GLenum kind, const char* source) {
        const GLuint shader = glCreateShader(kind);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        GLint ok = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        EXPECT_TRUE(ok);
        return shader;
    }

    // The vertex shader uses all three matrices for the position. A uniform without effect may be
    // removed by the linker, and its location would then be -1.
    static GLuint BuildProgram() {
        const GLuint vertex =
            Compile(GL_VERTEX_SHADER,
                    "#version 330 core\n"
                    "layout(location = 0) in vec3 position;\n"
                    "uniform mat4 projection;\nuniform mat4 view;\nuniform mat4 model;\n"
                    "void main() { gl_Position = projection * view * model * vec4(position, 1.0); }\n");
        const GLuint fragment = Compile(GL_FRAGMENT_SHADER,
                                        "#version 330 core\nout vec4 colour;\n"
                                        "void main() { colour = vec4(1.0); }\n");
        const GLuint result = glCreateProgram();
        glAttachShader(result, vertex);
        glAttachShader(result, fragment);
        glLinkProgram(result);
        // The shaders are only marked for deletion while attached; they go when the program does.
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        GLint ok = 0;
        glGetProgramiv(result, GL_LINK_STATUS, &ok);
        return ok ? result : 0;
    }

    Mat4 ReadUniform(const char* name) const {
        Mat4 m;
        // Fills all 16 floats column by column, the order GL uses.
        glGetUniformfv(program, glGetUniformLocation(program, name), m.m.data());
        return m;
    }

    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    GLuint program = 0;
};

void ExpectSame(const Mat4& actual, const Mat4& expected, const std::string& name) {
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(actual.m[i], expected.m[i]) << name << " element " << i;
}

TEST_F(GlContext, MatricesReadBackFromTheProgram) {
    // Unequal positions, sizes and a rotation make the matrices asymmetric, so a transposed upload
    // would show.
    const MvpMatrices matrices = ComputeMvp(CanvasInfo(1920, 1080, ValueKey(1.0)), PairF(0.3, 0.6),
                                            PairF(0.25, 0.5), ValueKey(0.4), false);
    ASSERT_TRUE(matrices.valid);
    EXPECT_TRUE(SetMvpUniforms(matrices, program));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    ExpectSame(ReadUniform("projection"), matrices.projection, "projection");
    ExpectSame(ReadUniform("view"), matrices.view, "view");
    ExpectSame(ReadUniform("model"), matrices.model, "model");
    // Not transposed on the way in: the translation sits in column 3 in GL as here.
    EXPECT_FLOAT_EQ(ReadUniform("model").m[12], matrices.model(0, 3));
}

TEST_F(GlContext, InvalidMatricesSetNothing) {
    // A recognisable 5 is set first. If the refused call wrote anything to the model matrix,
    // element 12 (column 3, row 0) would no longer hold it.
    MvpMatrices marker;
    marker.model(0, 3) = 5.0f;
    ASSERT_TRUE(SetMvpUniforms(marker, program));
    // A canvas of width 0 is what makes these matrices invalid.
    const MvpMatrices invalid =
        ComputeMvp(CanvasInfo(0, 1080, ValueKey(1.0)), PairF(0.5, 0.5), PairF(1, 1), ValueKey(0.0), false);
    EXPECT_FALSE(invalid.valid);
    EXPECT_FALSE(SetMvpUniforms(invalid, program));
    EXPECT_FLOAT_EQ(ReadUniform("model").m[12], 5.0f);
}

}  // namespace
