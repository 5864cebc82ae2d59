#pragma once
// The frame of a one-program pass over a whole picture: the render's device, painter and frame buffer,
// the first input's texture and the output's, the output sized to the input. Used by the look effects
// on the render thread with the device's context current.

#include <functional>
#include <memory>
#include <vector>

class FrameBufferObject;
class GLPainter;
class Texture2D;
class UniversalInfo;
class VideoFrame;
class VideoUniversalInfo;

class FullFramePass {
public:
    // False when the info is not a picture render's with a device, the first input or the output is
    // missing or has no texture, or the input is empty; nothing is touched then.
    bool Take(const std::shared_ptr<UniversalInfo>& info,
              const std::vector<std::shared_ptr<VideoFrame>>& inputs,
              const std::shared_ptr<VideoFrame>& output);
    // Resizes the output's texture to the input's size and sets the output frame's size.
    void SizeOutput();
    // The painter's program of that name from "vsrc_tex" and the named fragment source; 0 on failure.
    unsigned Program(const char* programName, const char* fragmentName) const;
    // Take, SizeOutput and Program in one: the program, or 0 when the frame cannot be taken (nothing
    // touched) or the program cannot be had (the output already sized).
    unsigned Begin(const std::shared_ptr<UniversalInfo>& info,
                   const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                   const std::shared_ptr<VideoFrame>& output, const char* programName,
                   const char* fragmentName);
    // Sets the vec2 uniform of that name of the used program to the picture's size in pixels.
    void SetSizeUniform(unsigned program, const char* name) const;
    // Attaches the output (cleared), uses the program with "TexSrc" on unit 0 bound to the input and
    // "IsHDR" set for a half-float input, lets `uniforms` set the rest, draws the quad and detaches
    // marking the output valid. False when the frame buffer cannot be attached.
    bool Draw(unsigned program, const std::function<void(unsigned program)>& uniforms);

    // A temporary frame of the render (its pool, else its environment's), sized unless (0, 0); empty
    // when the render has neither.
    static std::shared_ptr<VideoFrame> TemporaryFrame(const VideoUniversalInfo& info, int width, int height);

    std::shared_ptr<VideoUniversalInfo> video;
    GLPainter* painter = nullptr;
    FrameBufferObject* frameBuffer = nullptr;
    std::shared_ptr<VideoFrame> output;
    Texture2D* source = nullptr;
    Texture2D* target = nullptr;
    int width = 0;
    int height = 0;
};
