/*
 * Copies scissor and blend state out of the current GL context and writes it back later. Save has
 * to run before Restore in the same context, since Restore on a fresh object would write the zero
 * defaults. Other GL state is left to the caller.
 */
#include "src/platform/canvas/SavedGLState.h"

#include "src/platform/egl/GLApi.h"

void SavedGLState::Save() {
    GLint box[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_SCISSOR_TEST, &scissorTest);
    glGetIntegerv(GL_SCISSOR_BOX, box);
    scissorX = box[0];
    scissorY = box[1];
    scissorWidth = box[2];
    scissorHeight = box[3];
    glGetIntegerv(GL_BLEND, &blend);
    glGetIntegerv(GL_BLEND_SRC_RGB, &blendSrcRgb);
    glGetIntegerv(GL_BLEND_DST_RGB, &blendDstRgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &blendSrcAlpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &blendDstAlpha);
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &blendEquationRgb);
    glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &blendEquationAlpha);
}

void SavedGLState::Restore() const {
    // GL keeps an enable flag apart from its parameters, so the box and the blend settings are put
    // back even when their test was off.
    if (scissorTest)
        glEnable(GL_SCISSOR_TEST);
    else
        glDisable(GL_SCISSOR_TEST);
    glScissor(scissorX, scissorY, scissorWidth, scissorHeight);
    if (blend)
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);
    glBlendFuncSeparate(static_cast<GLenum>(blendSrcRgb), static_cast<GLenum>(blendDstRgb),
                        static_cast<GLenum>(blendSrcAlpha), static_cast<GLenum>(blendDstAlpha));
    glBlendEquationSeparate(static_cast<GLenum>(blendEquationRgb), static_cast<GLenum>(blendEquationAlpha));
}
