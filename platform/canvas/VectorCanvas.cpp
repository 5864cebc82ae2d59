/*
 * Lets QPainter code draw onto an OpenGL frame buffer. Begin() prepares an image and a texture of
 * the target size; each Draw() then clears and paints one region of the image, and Composite()
 * uploads that region and blends it over the frame buffer. The GL context must be current for
 * these calls. Image, texture and program are kept between frames and remade only when needed.
 */
#include "platform/canvas/VectorCanvas.h"

#include <cmath>

#include <QPainter>

#include "platform/egl/GLApi.h"

namespace {

// A full-target triangle; the fragment shader samples the canvas image by window position, flipping
// its rows so that the image's top row lands on the frame buffer's top row.
const char* const kVertex = R"(#version 330 core
const vec2 corners[3] = vec2[3](vec2(-1.0, -1.0), vec2(3.0, -1.0), vec2(-1.0, 3.0));
void main() { gl_Position = vec4(corners[gl_VertexID], 0.0, 1.0); }
)";
// With a height of 600, window row 0 reads image row 599 and window row 599 reads row 0. The
// `.bgra` undoes the upload of ARGB32 pixels as RGBA: on a little-endian machine their bytes lie
// in the order blue, green, red, alpha.
const char* const kFragment = R"(#version 330 core
uniform sampler2D Canvas;
uniform float TargetHeight;
out vec4 colour;
void main() {
    ivec2 p = ivec2(int(gl_FragCoord.x), int(TargetHeight) - 1 - int(gl_FragCoord.y));
    colour = texelFetch(Canvas, p, 0).bgra;
}
)";

unsigned Compile(GLenum type, const char* source) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

VectorCanvas::~VectorCanvas() {
    // The GL objects die with the context when it is no longer current here.
    if (mProgram) glDeleteProgram(mProgram);
    if (mVao) glDeleteVertexArrays(1, &mVao);
    if (mTexture) glDeleteTextures(1, &mTexture);
}

bool VectorCanvas::MakeGLObjects() {
    // mProgram is set only after a successful link, so a failed attempt is repeated by the next
    // Begin().
    if (mProgram) return true;
    const unsigned vs = Compile(GL_VERTEX_SHADER, kVertex);
    const unsigned fs = Compile(GL_FRAGMENT_SHADER, kFragment);
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return false;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // The attached shaders are only marked for deletion here; GL frees them together with the
    // program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        glDeleteProgram(program);
        return false;
    }
    mProgram = program;
    glGenVertexArrays(1, &mVao);
    glGenTextures(1, &mTexture);
    return true;
}

bool VectorCanvas::Begin(unsigned framebuffer, int width, int height) {
    // Cleared first, so that after a failed Begin() Draw() refuses to paint.
    mActive = false;
    if (width <= 0 || height <= 0 || !MakeGLObjects()) return false;
    if (mImage.width() != width || mImage.height() != height) {
        mImage = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined content, so it is cleared once.
        mImage.fill(Qt::transparent);
    }
    if (mTextureWidth != width || mTextureHeight != height) {
        GLint previous = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        glBindTexture(GL_TEXTURE_2D, mTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // The texture has a single level; GL's default minifying filter expects mipmaps and would
        // leave it incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
        mTextureWidth = width;
        mTextureHeight = height;
    }
    mFramebuffer = framebuffer;
    mActive = true;
    return true;
}

bool VectorCanvas::Draw(const QRectF& bounds, const std::function<void(QPainter&)>& paint) {
    if (!mActive) return false;
    // Rounds outwards and adds two pixels on each side for soft edges: x 10.2 with width 30 covers
    // columns 10 to 40, then 8 to 42. The cut to the image keeps the upload within the texture.
    const QRect region = bounds.toAlignedRect().adjusted(-2, -2, 2, 2).intersected(mImage.rect());
    // Bounds wholly outside the canvas count as success, and `paint` is not called.
    if (region.isEmpty()) return true;
    {
        QPainter painter(&mImage);
        // Source mode replaces the old pixels; painting transparent in the normal mode would leave
        // them as they were.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(region, Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setClipRect(region);
        paint(painter);
    }
    // The block above has ended the painter, so the image is complete before its pixels are read.
    Composite(region);
    return true;
}

void VectorCanvas::Composite(const QRect& region) {
    GLint previousFramebuffer = 0, previousTexture = 0, previousActive = 0, previousProgram = 0,
          previousVao = 0;
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousFramebuffer);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &previousActive);
    glGetIntegerv(GL_CURRENT_PROGRAM, &previousProgram);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &previousVao);
    glGetIntegerv(GL_VIEWPORT, viewport);
    // The texture binding belongs to the active unit, so unit 0 is selected before its binding is
    // saved. At the end the binding is restored before the unit for the same reason.
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    glBindSampler(0, 0);

    // Only the painted rows and columns travel; the image keeps its top-down row order in the texture.
    glBindTexture(GL_TEXTURE_2D, mTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // The row length is counted in pixels of four bytes, so GL steps over the rest of each image
    // row. It goes back to 0 afterwards, because it would also affect later uploads elsewhere.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, mImage.bytesPerLine() / 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, region.x(), region.y(), region.width(), region.height(), GL_RGBA,
                    GL_UNSIGNED_BYTE, mImage.constScanLine(region.y()) + region.x() * 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);

    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, mFramebuffer);
    glViewport(0, 0, mImage.width(), mImage.height());
    glEnable(GL_SCISSOR_TEST);
    // GL counts rows from the bottom: in a 600-row image, a region at y 100 with height 50 gets a
    // scissor y of 450. The scissor confines the full-target triangle to the painted region.
    glScissor(region.x(), mImage.height() - region.y() - region.height(), region.width(), region.height());
    glEnable(GL_BLEND);
    // The image holds premultiplied colour, so the source factor is one; multiplying by alpha
    // again would darken soft edges.
    glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(mProgram);
    glUniform1i(glGetUniformLocation(mProgram, "Canvas"), 0);
    glUniform1f(glGetUniformLocation(mProgram, "TargetHeight"), static_cast<float>(mImage.height()));
    // The core profile needs a vertex array bound for drawing, even though the corners come from
    // gl_VertexID.
    glBindVertexArray(mVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);

    // Blending and scissoring are off on return, whatever they were before.
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(static_cast<GLuint>(previousVao));
    glUseProgram(static_cast<GLuint>(previousProgram));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
    glActiveTexture(static_cast<GLenum>(previousActive));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previousFramebuffer));
}
