/*
 * Runs one shader program over a whole input picture into an output of the same size. Take
 * collects the GL objects and the input's size, SizeOutput and Program build on them, and Begin
 * chains the three. Draw then renders with what they left in the fields, so it needs a successful
 * Take first.
 */
#include "src/effects/geometry/FullFramePass.h"

#include "src/gl/frames/VideoFrame.h"
#include "src/platform/egl/GLApi.h"
#include "src/gl/frames/VideoUniversalInfo.h"
#include "src/gl/opengl/FrameBufferObject.h"
#include "src/gl/opengl/GLDevice.h"
#include "src/gl/frames/GLEnvironment.h"
#include "src/gl/opengl/GLPainter.h"
#include "src/gl/opengl/Shaders/ShaderSources.h"
#include "src/gl/frames/TempFramePool.h"
#include "src/gl/opengl/Texture2D.h"

bool FullFramePass::Take(const std::shared_ptr<UniversalInfo>& info,
                         const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                         const std::shared_ptr<VideoFrame>& out) {
    if (inputs.empty() || !inputs.front() || !out) return false;
    video = std::dynamic_pointer_cast<VideoUniversalInfo>(info);
    if (!video || !video->device) return false;
    painter = video->device->GetPainter();
    frameBuffer = painter ? painter->GetFrameBuffer() : nullptr;
    source = inputs.front()->GetTexture();
    target = out->GetTexture();
    if (!painter || !frameBuffer || !source || !target) return false;
    // This size drives both SizeOutput and SetSizeUniform: a 1920x1080 input gives a 1920x1080
    // output.
    source->GetSize(width, height);
    if (width <= 0 || height <= 0) return false;
    output = out;
    return true;
}

void FullFramePass::SizeOutput() {
    target->ResizeMultisample(width, height, 0);
    output->SetSize(width, height);
}

unsigned FullFramePass::Program(const char* programName, const char* fragmentName) const {
    return painter->GetProgram(programName, "vsrc_tex", ShaderSources::Find("vsrc_tex"), fragmentName,
                               ShaderSources::Find(fragmentName));
}

// Draw does not test its program, so a caller must stop when this returns 0.
unsigned FullFramePass::Begin(const std::shared_ptr<UniversalInfo>& info,
                              const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                              const std::shared_ptr<VideoFrame>& out, const char* programName,
                              const char* fragmentName) {
    if (!Take(info, inputs, out)) return 0;
    SizeOutput();
    return Program(programName, fragmentName);
}

// glUniform2f writes to the program in use, so call this from Draw's callback; a name the shader
// lacks gives location -1, which GL ignores.
void FullFramePass::SetSizeUniform(unsigned program, const char* name) const {
    glUniform2f(glGetUniformLocation(program, name), static_cast<float>(width), static_cast<float>(height));
}

bool FullFramePass::Draw(unsigned program, const std::function<void(unsigned)>& uniforms) {
    // Failing here leaves the program and texture bindings as they were.
    if (!frameBuffer->Bind(target)) return false;
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "IsHDR"), source->IsHalfFloat() ? 1 : 0);
    glUniform1i(glGetUniformLocation(program, "TexSrc"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, source->GetTextureId(4));
    // Runs after glUseProgram, so its uniforms reach this program. A callback that binds more
    // textures must use other units and make unit 0 active again, or the unbind below misses the
    // source.
    if (uniforms) uniforms(program);
    glBindVertexArray(painter->GetQuadVao());
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
    frameBuffer->Unbind(true);
    return true;
}

std::shared_ptr<VideoFrame> FullFramePass::TemporaryFrame(const VideoUniversalInfo& info, int width,
                                                          int height) {
    const PairF size{ValueKey(width), ValueKey(height)};
    if (info.framePool) return info.framePool->CreateFrame(size);
    if (info.environment) return info.environment->CreateFrame(size);
    return nullptr;
}
