/*
 * Paints vector graphics on the CPU and blends just the touched parts over a GL frame buffer.
 * Begin prepares an image and a texture of the target's size; Draw wipes the previous ink, runs
 * the caller's painting, finds the inked tiles and passes them to Composite. The list of inked
 * runs links one Draw to the next: it says what to upload now and what to erase next time. The
 * image and the GL objects outlive End and are reused by the next Begin.
 */
#include "src/platform/canvas/VectorCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <QPainter>

#include "src/platform/egl/GLApi.h"

namespace {

// A full-target triangle; the fragment shader samples the canvas image by window position, flipping
// its rows so that the image's top row lands on the frame buffer's top row.
const char* const kVertex = R"(#version 330 core
const vec2 corners[3] = vec2[3](vec2(-1.0, -1.0), vec2(3.0, -1.0), vec2(-1.0, 3.0));
void main() { gl_Position = vec4(corners[gl_VertexID], 0.0, 1.0); }
)";
// The image's 32-bit ARGB pixels lie in memory as blue, green, red, alpha on little-endian
// machines but are uploaded as RGBA, so the swizzle puts red and blue back. With a height of 100,
// the fragment at y 0.5 reads row 99, the image's bottom row.
const char* const kFragment = R"(#version 330 core
uniform sampler2D Canvas;
uniform float TargetHeight;
out vec4 colour;
void main() {
    ivec2 p = ivec2(int(gl_FragCoord.x), int(TargetHeight) - 1 - int(gl_FragCoord.y));
    colour = texelFetch(Canvas, p, 0).bgra;
}
)";

// Answers 0 when compilation fails, which is never a valid shader name, so the caller can test the
// result directly.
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
    // mProgram is set only after a successful link and so marks the whole set as made. A failed
    // attempt leaves it 0, and the next Begin tries again.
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
    // A shader attached to a program is only marked for deletion and goes away with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        glDeleteProgram(program);
        return false;
    }
    mProgram = program;
    // The vertex array stays empty because the shader derives its corners from gl_VertexID, but a
    // core profile still needs one bound to draw.
    glGenVertexArrays(1, &mVao);
    glGenTextures(1, &mTexture);
    return true;
}

bool VectorCanvas::Begin(unsigned framebuffer, int width, int height) {
    mActive = false;
    if (width <= 0 || height <= 0 || !MakeGLObjects()) return false;
    // With an unchanged size the old ink stays in the image and mInked still describes it for the
    // next Draw to erase. A new image starts transparent, so the old rectangles no longer apply.
    if (mImage.width() != width || mImage.height() != height) {
        mImage = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
        mImage.fill(Qt::transparent);
        mInked.clear();
    }
    // The texture's size is tracked apart from the image's, so its storage is allocated again only
    // when the size differs. No content is needed yet, as Composite uploads each run before
    // drawing it.
    if (mTextureWidth != width || mTextureHeight != height) {
        GLint previous = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        glBindTexture(GL_TEXTURE_2D, mTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // The default minifying filter expects mipmaps, and this texture has only level 0.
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
    // Rounds outwards to whole pixels, adds 2 on each side and cuts to the image. Bounds at x 10.3
    // with width 20 cover pixels 10 to 30, and 8 to 32 after growing.
    const QRect region = bounds.toAlignedRect().adjusted(-2, -2, 2, 2).intersected(mImage.rect());
    // Bounds wholly outside the image count as success. The old ink and its list stay as they are.
    if (region.isEmpty()) return true;
    {
        // Only the tiles the last call inked hold anything; the rest of the image is transparent.
        QPainter painter(&mImage);
        // Source mode overwrites the pixels; painting transparent in the normal mode would leave
        // them unchanged. This happens before the clip is set because the old ink may lie outside
        // the new region.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect& inked : mInked) painter.fillRect(inked, Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        // InkedRuns searches this region alone, so a callback that lifts the clip could leave ink
        // that is neither shown nor erased later.
        painter.setClipRect(region);
        paint(painter);
    }
    mInked = InkedRuns(region);
    Composite(mInked);
    return true;
}

std::vector<QRect> VectorCanvas::InkedRuns(const QRect& region) const {
    // Tiles of the region with any non-transparent pixel, merged into runs along each tile row, so
    // that a thin outline around a large area uploads and composites its strips, not the area.
    std::vector<QRect> runs;
    // The region is not empty and lies inside the image, so the indices are not negative. QRect's
    // right and bottom are inclusive: x from 30 to 70 gives tiles 0 to 2.
    const int x0 = region.left() / kTile, x1 = region.right() / kTile;
    const int y0 = region.top() / kTile, y1 = region.bottom() / kTile;
    std::vector<char> inked(static_cast<size_t>(x1 - x0 + 1));
    for (int ty = y0; ty <= y1; ++ty) {
        std::fill(inked.begin(), inked.end(), 0);
        const int top = std::max(region.top(), ty * kTile);
        const int bottom = std::min(region.bottom(), ty * kTile + kTile - 1);
        for (int y = top; y <= bottom; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(mImage.constScanLine(y));
            for (int tx = x0; tx <= x1; ++tx) {
                if (inked[tx - x0]) continue;
                const int left = std::max(region.left(), tx * kTile);
                const int right = std::min(region.right(), tx * kTile + kTile - 1);
                for (int x = left; x <= right; ++x) {
                    // A fully transparent premultiplied pixel is all zero bits, so any other value
                    // is ink. One such pixel settles the tile.
                    if (row[x]) {
                        inked[tx - x0] = 1;
                        break;
                    }
                }
            }
        }
        for (int tx = x0; tx <= x1;) {
            if (!inked[tx - x0]) {
                ++tx;
                continue;
            }
            // With x from 30 to 70 and tiles 0 and 1 inked, the run is cut to the region at the
            // left and spans x 30 to 63.
            int end = tx;
            while (end + 1 <= x1 && inked[end + 1 - x0]) ++end;
            const int left = std::max(region.left(), tx * kTile);
            const int right = std::min(region.right(), end * kTile + kTile - 1);
            runs.emplace_back(QPoint(left, top), QPoint(right, bottom));
            tx = end + 1;
        }
    }
    return runs;
}

// Uploads the runs and draws each over the target. Bindings that would disturb the caller's
// drawing are read first and put back at the end.
void VectorCanvas::Composite(const std::vector<QRect>& regions) {
    if (regions.empty()) return;
    GLint previousFramebuffer = 0, previousTexture = 0, previousActive = 0, previousProgram = 0,
          previousVao = 0;
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousFramebuffer);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &previousActive);
    glGetIntegerv(GL_CURRENT_PROGRAM, &previousProgram);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &previousVao);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glActiveTexture(GL_TEXTURE0);
    // Texture bindings belong to a unit, so this one is read only after unit 0 is made active.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    glBindSampler(0, 0);

    // Only the inked runs travel; the image keeps its top-down row order in the texture.
    glBindTexture(GL_TEXTURE_2D, mTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // A run is usually narrower than the image, so GL must step by the image's full line, counted
    // in pixels, to reach the run's next row.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, mImage.bytesPerLine() / 4);
    for (const QRect& r : regions) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, r.x(), r.y(), r.width(), r.height(), GL_RGBA, GL_UNSIGNED_BYTE,
                        mImage.constScanLine(r.y()) + r.x() * 4);
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);

    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, mFramebuffer);
    glViewport(0, 0, mImage.width(), mImage.height());
    glEnable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    // The colours already carry their alpha, so the source factor is one; multiplying by alpha
    // again would darken soft edges.
    glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(mProgram);
    glUniform1i(glGetUniformLocation(mProgram, "Canvas"), 0);
    glUniform1f(glGetUniformLocation(mProgram, "TargetHeight"), static_cast<float>(mImage.height()));
    glBindVertexArray(mVao);
    for (const QRect& r : regions) {
        // The scissor limits the full-target triangle to one run and counts from the bottom. At
        // height 100, a run at y 10 that is 20 high starts at 70, and the shader maps rows 70 to
        // 89 back to image rows 29 to 10.
        glScissor(r.x(), mImage.height() - r.y() - r.height(), r.width(), r.height());
        glDrawArrays(GL_TRIANGLES, 0, 3);
    }

    // Both end up disabled whatever they were before, and the blend factors stay as set here, so
    // later drawing has to choose its own.
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(static_cast<GLuint>(previousVao));
    glUseProgram(static_cast<GLuint>(previousProgram));
    // Put back while unit 0 is still active, before the caller's unit is selected again.
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
    glActiveTexture(static_cast<GLenum>(previousActive));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previousFramebuffer));
}
