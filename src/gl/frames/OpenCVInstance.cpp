/*
 * Moves pictures between GL textures or video frames and OpenCV images in both directions. The
 * public conversions try the GL interop route first when the painter reports OpenCL, and go
 * through host memory when it is absent or throws. Frame reads pass through RgbaSource, which
 * yields an RGBA texture of exactly the host size; frame writes pass through TargetOf, which
 * decides between the caller's texture and a new frame. Nearly all steps need a device whose GL
 * context is current, taken from the pool or else from the one Init stored. OpenCV exceptions are
 * logged and turned into a fallback or a false result.
 */
#include "src/gl/frames/OpenCVInstance.h"

#include <cmath>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/core/ocl.hpp>
#include <opencv2/core/opengl.hpp>

#include "src/model/effectmodel/Effect.h"
#include "src/model/effectmodel/EffectResource.h"
#include "src/gl/frames/VideoFrame.h"
#include "src/platform/egl/GLApi.h"
#include "src/gl/frames/VideoUniversalInfo.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockDuration.h"
#include "src/gl/opengl/FrameBufferObject.h"
#include "src/gl/opengl/GLDevice.h"
#include "src/gl/opengl/GLPainter.h"
#include "src/gl/opengl/Shaders/ShaderSources.h"
#include "src/gl/frames/TempFramePool.h"
#include "src/gl/opengl/Texture2D.h"
#include "src/foundation/utils/Logging.h"

namespace {

// Stands for a size not settled yet when a frame or texture is requested; TargetOf sets the real
// size afterwards with SetSize and Resize.
const PairF kNoSize(ValueKey(0), ValueKey(0));

// The channel count of an 8-bit RGB-kind texture (ids 0 to 5); 0 for any other format.
int TextureChannels(const Texture2D* texture) {
    const int id = static_cast<int>(texture->GetFormat());
    if (id == 0 || id == 1) return 3;
    if (id >= 2 && id <= 5) return 4;
    return 0;
}

// The uploads pick RGB24 or RGBA from the channel count alone, so the depth has to be checked here
// first: a CV_16UC3 image also has three channels, but its bytes would be read as 8-bit samples.
bool IsBridgeImage(int type) {
    return type == CV_8UC3 || type == CV_8UC4;
}

// Null when there is no device, no painter or no framebuffer, so one test by the caller covers all
// three.
FrameBufferObject* FrameBufferOf(GLDevice* device) {
    GLPainter* painter = device ? device->GetPainter() : nullptr;
    return painter ? painter->GetFrameBuffer() : nullptr;
}

void LogCvException(const char* where, const cv::Exception& e) {
    LOG_WARN("[OpenCVInstance][%s]cvException(%d): code: %d, err: %s, msg: %s", where, e.line, e.code,
             e.err.c_str(), e.msg.c_str());
}

}  // namespace

std::shared_ptr<IOpenCVInstance> OpenCVInstance::Instance() {
    static const std::shared_ptr<IOpenCVInstance> instance = std::make_shared<OpenCVInstance>();
    return instance;
}

// A null device leaves the stored one in place, so a repeated call can refresh the OpenCL answer
// without losing the device. That answer is kept for HaveOpenCL() and the log; the conversions ask
// the painter through UseOpenCL instead.
bool OpenCVInstance::Init(GLDevice* newDevice) {
    if (newDevice) device = newDevice;
    try {
        haveOpenCL = cv::ocl::haveOpenCL();
    } catch (...) {
        // A probe that throws counts as no OpenCL, so start-up carries on and Init still answers
        // true.
        haveOpenCL = false;
    }
    LOG_INFO("HaveOpenCL: %s", haveOpenCL ? "True" : "False");
    return true;
}

void OpenCVInstance::LogOpenCVInfo() {
    LOG_INFO("UseOptimized(): %s", cv::useOptimized() ? "True" : "False");
    std::string features;
    for (int id = 0; id <= CV_HARDWARE_MAX_FEATURE; ++id) {
        const std::string name = cv::getHardwareFeatureName(id);
        // The ids have gaps, and OpenCV gives an empty name for an unassigned one, so those are
        // passed over before the processor is asked.
        if (name.empty() || !cv::checkHardwareSupport(id)) continue;
        if (!features.empty()) features += ' ';
        features += name;
    }
    LOG_INFO("CPU features: %s", features.empty() ? "none" : features.c_str());
    LOG_INFO("OpenCV CPU features: %s", cv::getCPUFeaturesLine().c_str());
}

// The pool's device wins over the stored one, so temporary textures and drawing belong to the same
// device. The result is null when neither exists, which callers have to test.
GLDevice* OpenCVInstance::DeviceOf(const std::shared_ptr<TempFramePool>& pool) const {
    if (pool && pool->GetDevice()) return pool->GetDevice();
    return device;
}

bool OpenCVInstance::UseOpenCL(GLDevice* glDevice) {
    GLPainter* painter = glDevice ? glDevice->GetPainter() : nullptr;
    if (!painter) return false;
    // The context is requested before HasOpenCL is read, since the answer is only of use once the
    // painter has had the chance to set it up. This runs on each conversion that asks.
    painter->InitOpenCLContext();
    return painter->HasOpenCL();
}

void OpenCVInstance::HostImageSize(VideoFrame& frame, int& width, int& height) {
    height = frame.GetHeight();
    const double aspect = frame.GetAspectRatio();
    // The width is truncated, then raised to even. With height 481 and aspect 1.5 the product is
    // 721.5, which becomes 721 and then 722; a value of 90 in the next test then swaps the sides
    // to 481 x 722. The height itself is not made even.
    width = aspect > 0.0 ? static_cast<int>(std::trunc(aspect * height)) : frame.GetWidth();
    if (width % 2 != 0) ++width;
    if (frame.GetPixelFormat() % 180 != 0) std::swap(width, height);
}

// Fills the whole target with the source, so a source of another size is scaled to fit. The
// program, vertex array and texture bindings are left at zero, not put back to what they were, so
// a caller must set its own state again afterwards.
bool OpenCVInstance::DrawTexture(GLDevice* glDevice, unsigned sourceId, Texture2D* target) {
    GLPainter* painter = glDevice ? glDevice->GetPainter() : nullptr;
    FrameBufferObject* fbo = painter ? painter->GetFrameBuffer() : nullptr;
    if (!fbo || !target) return false;
    const unsigned program = painter->GetProgram("BaseShader", "vsrc_tex", ShaderSources::Find("vsrc_tex"),
                                                 "fsrc_tex", ShaderSources::Find("fsrc_tex"));
    // The program is tested before Bind, so a missing program returns with no framebuffer bound
    // and nothing to undo.
    if (!program || !fbo->Bind(target)) return false;
    glUseProgram(program);
    // glUniform1i acts on the program in use, so this has to follow glUseProgram. The value 0
    // names texture unit 0, the one made active on the next line.
    glUniform1i(glGetUniformLocation(program, "TexSrc"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, sourceId);
    glBindVertexArray(painter->GetQuadVao());
    // Four vertices drawn as a fan give two triangles, 0-1-2 and 0-2-3, which together make the
    // quad.
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    glBindVertexArray(0);
    glUseProgram(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    fbo->Unbind(true);
    return true;
}

bool OpenCVInstance::CvtCvMatToTexture2D(const std::shared_ptr<TempFramePool>&, const cv::Mat& mat,
                                         Texture2D* target) {
    if (!target || mat.empty() || !IsBridgeImage(mat.type())) {
        LOG_WARN("[OpenCVInstance][CvtCvMatToTexture2D]unsupported image, mat type: %d", mat.type());
        return false;
    }
    // Create gives the texture the image's size and format; the caller's texture stays its own.
    const cv::Mat continuous = mat.isContinuous() ? mat : mat.clone();
    // Only a data pointer and the dimensions are passed, no row step, so the rows must lie back to
    // back. An image cut out of a larger one has gaps between its rows and is cloned above;
    // `continuous` keeps that copy alive during the upload.
    target->Create(continuous.data, continuous.cols, continuous.rows, 1,
                   continuous.channels() == 3 ? ImagePixelFormat::RGB24 : ImagePixelFormat::RGBA);
    return true;
}

// Reads the texture back through the painter's framebuffer into host memory. A `mat` that already
// fits is written in place, so other cv::Mat headers sharing its buffer see the new pixels;
// otherwise it is replaced, and it may hold zeros if the framebuffer step then fails.
bool OpenCVInstance::CvtTexture2DToCvMat(const std::shared_ptr<TempFramePool>& pool, Texture2D* texture,
                                         cv::Mat& mat) {
    if (!texture) return false;
    const int channels = TextureChannels(texture);
    if (channels == 0) {
        LOG_WARN("[OpenCVInstance][CvtTexture2DToCvMat]unsupported texture format: %d",
                 static_cast<int>(texture->GetFormat()));
        return false;
    }
    int width = 0, height = 0;
    texture->GetSize(width, height);
    if (width <= 0 || height <= 0) return false;
    const int type = CV_MAKETYPE(CV_8U, channels);
    if (mat.empty() || mat.cols != width || mat.rows != height || mat.type() != type || !mat.isContinuous())
        mat = cv::Mat::zeros(height, width, type);
    FrameBufferObject* fbo = FrameBufferOf(DeviceOf(pool));
    if (!fbo || !fbo->BindClear(texture, false)) return false;
    // Export gets no row step either, which is why a `mat` with gaps between its rows was replaced
    // above. The texture has to stay bound to the framebuffer until the read is done.
    texture->Export(mat.data, 0, 1);
    fbo->Unbind(true);
    return true;
}

// The target is brought to the image's size and channel count first, then filled by drawing a
// shared GL texture over it or by a host upload. Only a cv::Exception leads from the first way to
// the second; a draw that fails without one is returned as false.
bool OpenCVInstance::CvtCvUMatToTexture2D(const std::shared_ptr<TempFramePool>& pool, const cv::UMat& umat,
                                          Texture2D* target) {
    if (umat.empty() || !target) return false;
    if (!IsBridgeImage(umat.type())) {
        LOG_WARN("[OpenCVInstance][CvtCvUMatToTexture2D]unsupported image, mat type: %d", umat.type());
        return false;
    }
    GLDevice* glDevice = DeviceOf(pool);
    int width = 0, height = 0;
    target->GetSize(width, height);
    // The channel count matters as well as the size: a 640 x 360 RGB24 target given a four-channel
    // image of 640 x 360 is remade as RGBA, or the alpha channel would have nowhere to go.
    if (width != umat.cols || height != umat.rows || TextureChannels(target) != umat.channels())
        target->Resize(umat.cols, umat.rows,
                       umat.channels() == 3 ? ImagePixelFormat::RGB24 : ImagePixelFormat::RGBA);
    if (!FrameBufferOf(glDevice)) return false;
    if (UseOpenCL(glDevice)) {
        try {
            // OpenCV takes rows before columns here, the reverse of the width-first order used by
            // Resize.
            cv::ogl::Texture2D shared(
                umat.rows, umat.cols,
                umat.channels() == 3 ? cv::ogl::Texture2D::RGB : cv::ogl::Texture2D::RGBA);
            cv::ogl::convertToGLTexture2D(umat, shared);
            const bool drawn = !shared.empty() && DrawTexture(glDevice, shared.texId(), target);
            // OpenCV creates the texture with auto-release off, so this explicit call is what
            // deletes the GL object; leaving the scope alone would keep it allocated. It must come
            // after the draw that samples it.
            shared.release();
            return drawn;
        } catch (const cv::Exception& e) {
            LogCvException("CvtCvUMatToTexture2D", e);
        }
    }
    // The mapping lasts as long as `mapped`, so it must stay in scope until the upload has read
    // the pixels.
    const cv::Mat mapped = umat.getMat(cv::ACCESS_READ);
    return CvtCvMatToTexture2D(pool, mapped, target);
}

bool OpenCVInstance::CvtTexture2DToCvUMat(const std::shared_ptr<TempFramePool>& pool, Texture2D* texture,
                                          cv::UMat& umat) {
    if (!texture) return false;
    // A format outside the RGB kinds skips interop and reaches CvtTexture2DToCvMat, which refuses
    // it with a warning.
    if (UseOpenCL(DeviceOf(pool)) && TextureChannels(texture) != 0) {
        try {
            int width = 0, height = 0;
            texture->GetSize(width, height);
            // Wraps the caller's texture by name. The last argument keeps auto-release off, so
            // destroying the wrapper does not delete a texture that it does not own.
            cv::ogl::Texture2D shared(
                height, width,
                TextureChannels(texture) == 3 ? cv::ogl::Texture2D::RGB : cv::ogl::Texture2D::RGBA,
                texture->GetTextureId(0), false);
            cv::ogl::convertFromGLTexture2D(shared, umat);
            return !umat.empty();
        } catch (const cv::Exception& e) {
            LogCvException("CvtTexture2DToCvUMat", e);
        }
    }
    cv::Mat mat;
    if (!CvtTexture2DToCvMat(pool, texture, mat)) return false;
    mat.copyTo(umat);
    return true;
}

// Works in up to two steps: a frame of another format is rendered to a new frame, then a picture
// of the wrong size is drawn to the wanted one. `pool` is used without a test, so it must be
// non-null and have a device, which CvtVideoFrameToCvUMat arranges.
Texture2D* OpenCVInstance::RgbaSource(const std::shared_ptr<TempFramePool>& pool,
                                      const std::shared_ptr<VideoFrame>& frame, int width, int height,
                                      const char* caller) {
    Texture2D* source = frame->GetTexture();
    if (!source) return nullptr;
    GLDevice* glDevice = pool->GetDevice();
    if (source->GetFormat() != ImagePixelFormat::RGBA) {
        // With no factory installed the resource and so the renderer stay null, and the combined
        // test below turns that into a logged failure.
        std::shared_ptr<EffectResource> resource = rendererFactory ? rendererFactory() : nullptr;
        std::shared_ptr<Effect> renderer;
        if (resource) renderer = resource->CreateEffect(BlockDuration::Create(TimeKey(1), false, nullptr));
        auto info = std::make_shared<VideoUniversalInfo>(glDevice, pool);
        info->outputMode = 1;
        std::shared_ptr<VideoFrame> rendered = pool->CreateFrame(kNoSize);
        if (!renderer || !rendered || !renderer->filter(info, nullptr, {frame}, rendered) ||
            !rendered->GetTexture()) {
            LOG_WARN("[OpenCVInstance][%s]FFmpegImageRendererResource convert error.", caller);
            return nullptr;
        }
        // `source` is used after `rendered` goes out of scope, so it relies on the pool to keep
        // the frame and its texture alive.
        source = rendered->GetTexture();
    }
    int w = 0, h = 0;
    source->GetSize(w, h);
    // The size test is needed even for RGBA frames because HostImageSize rounds: a 721 x 480
    // texture with a host width of 722 is not returned as it is but drawn into a 722 x 480 one.
    if (w == width && h == height && source->GetFormat() == ImagePixelFormat::RGBA) return source;
    // Rows of one width are never read into an image of another: the picture is drawn to the host size.
    Texture2D* sized = pool->NewTexture(PairF(ValueKey(width), ValueKey(height)), ImagePixelFormat::RGBA);
    if (!sized || !DrawTexture(glDevice, source->GetTextureId(0), sized)) return nullptr;
    return sized;
}

bool OpenCVInstance::videoFrame2UMat(const std::shared_ptr<TempFramePool>& pool,
                                     const std::shared_ptr<VideoFrame>& frame, cv::UMat& umat) {
    try {
        int width = 0, height = 0;
        HostImageSize(*frame, width, height);
        Texture2D* source = RgbaSource(pool, frame, width, height, "videoFrame2UMat");
        if (!source) return false;
        // The wrapper's dimensions must be those of the texture itself, which RgbaSource ensures
        // by returning only textures of width x height. Auto-release stays off because the texture
        // belongs to the frame or the pool.
        cv::ogl::Texture2D shared(height, width, cv::ogl::Texture2D::RGBA, source->GetTextureId(0), false);
        cv::ogl::convertFromGLTexture2D(shared, umat);
        return !umat.empty();
    } catch (const cv::Exception& e) {
        LogCvException("videoFrame2UMat", e);
        return false;
    }
}

// `mat` is allocated by the caller, and its size decides the size of the picture. It must be
// CV_8UC4, because the source is RGBA and four bytes per pixel are written: 1280 x 720 needs
// 3,686,400 bytes.
bool OpenCVInstance::videoFrame2UMatMemory(const std::shared_ptr<TempFramePool>& pool,
                                           const std::shared_ptr<VideoFrame>& frame, cv::Mat& mat) {
    try {
        if (!mat.isContinuous()) {
            LOG_WARN(
                "[OpenCVInstance][videoFrame2UMatMemory]dstMat(Create by cv::Mat::zeros) is not Continuous!");
            return false;
        }
        Texture2D* source = RgbaSource(pool, frame, mat.cols, mat.rows, "videoFrame2UMatMemory");
        if (!source) return false;
        FrameBufferObject* fbo = FrameBufferOf(pool->GetDevice());
        if (!fbo || !fbo->BindClear(source, false)) return false;
        source->Export(mat.data, 0, 1);
        fbo->Unbind(true);
        return true;
    } catch (const cv::Exception& e) {
        LogCvException("videoFrame2UMatMemory", e);
        return false;
    }
}

bool OpenCVInstance::CvtVideoFrameToCvUMat(const std::shared_ptr<TempFramePool>& pool,
                                           const std::shared_ptr<VideoFrame>& frame, cv::UMat& umat) {
    GLDevice* glDevice = DeviceOf(pool);
    if (!frame || !frame->GetTexture() || !glDevice) return false;
    // Frames made here live as long as the caller's pool, or this call without one.
    std::shared_ptr<TempFramePool> work =
        pool && pool->GetDevice() ? pool : std::make_shared<TempFramePool>(glDevice);
    int width = 0, height = 0;
    HostImageSize(*frame, width, height);
    if (width <= 0 || height <= 0) return false;
    const bool openCL = UseOpenCL(glDevice);
    // A false result covers a caught OpenCV exception too, so each interop failure gets a second
    // try through host memory.
    if (openCL && videoFrame2UMat(work, frame, umat)) return true;
    // A fresh allocation by zeros has no gaps between rows, as videoFrame2UMatMemory demands, and
    // has the size and type its export fills.
    cv::Mat mat = cv::Mat::zeros(height, width, CV_8UC4);
    if (videoFrame2UMatMemory(work, frame, mat)) {
        mat.copyTo(umat);
        return true;
    }
    if (openCL) {
        LOG_WARN(
            "[OpenCVInstance][CvtVideoFrameToCvUMat]videoFrame2UMat() is return false and "
            "videoFrame2UMatMemory() is return false too!");
    } else {
        LOG_WARN("[OpenCVInstance][CvtVideoFrameToCvUMat]videoFrame2UMatMemory() is return false!");
    }
    return false;
}

namespace {

// The texture a picture of `cols` x `rows` goes into: the frame's own when it holds an RGB-kind picture
// of its size, else the texture of a new frame (from the pool when there is one) of the picture's size,
// which replaces `frame`. `kept` tells which.
Texture2D* TargetOf(const std::shared_ptr<TempFramePool>& pool, GLDevice* glDevice, int cols, int rows,
                    int channels, std::shared_ptr<VideoFrame>& frame, bool& kept) {
    kept = false;
    if (frame && frame->GetTexture() && frame->GetTexture()->GetContentValid() &&
        TextureChannels(frame->GetTexture()) != 0) {
        int w = 0, h = 0;
        frame->GetTexture()->GetSize(w, h);
        // The texture is compared with its own frame, not with `cols` and `rows`. A 640 x 360
        // picture sent to a sound 1280 x 720 frame therefore keeps that frame and is scaled up to
        // it.
        if (w == frame->GetWidth() && h == frame->GetHeight()) {
            kept = true;
            return frame->GetTexture();
        }
    }
    // Anything else gets a new frame; the caller's frame object is left as it was.
    if (pool) {
        frame = pool->CreateFrame(kNoSize);
    } else {
        frame = std::make_shared<VideoFrame>();
        // The device is used without a test here. Both callers have made sure of it: one runs only
        // after UseOpenCL succeeded, the other returns early on a null device.
        frame->SetTexture(glDevice->AcquireTexture(kNoSize, ""));
    }
    if (!frame) return nullptr;
    Texture2D* texture = frame->GetTexture();
    if (!texture) return nullptr;
    // Frame and texture get the same size, which is what the reuse test above looks for when this
    // frame is passed in again.
    frame->SetSize(cols, rows);
    texture->Resize(cols, rows, channels == 3 ? ImagePixelFormat::RGB24 : ImagePixelFormat::RGBA);
    return texture;
}

}  // namespace

// Runs only after UseOpenCL has answered true, so the painter and its OpenCL context are there.
// `kept` is not looked at, because DrawTexture covers the whole target whether it is the caller's
// texture or a new one.
bool OpenCVInstance::uMat2VideoFrame(const std::shared_ptr<TempFramePool>& pool, const cv::UMat& umat,
                                     std::shared_ptr<VideoFrame>& frame) {
    try {
        if (umat.empty()) {
            LOG_WARN("[OpenCVInstance][uMat2VideoFrame]srcUMat is empty, convert error.");
            return false;
        }
        bool kept = false;
        GLDevice* glDevice = DeviceOf(pool);
        Texture2D* target = TargetOf(pool, glDevice, umat.cols, umat.rows, umat.channels(), frame, kept);
        if (!target) return false;
        cv::ogl::Texture2D shared(umat.rows, umat.cols,
                                  umat.channels() == 3 ? cv::ogl::Texture2D::RGB : cv::ogl::Texture2D::RGBA);
        cv::ogl::convertToGLTexture2D(umat, shared);
        const bool drawn = !shared.empty() && DrawTexture(glDevice, shared.texId(), target);
        shared.release();
        return drawn;
    } catch (const cv::Exception& e) {
        LogCvException("uMat2VideoFrame", e);
        return false;
    }
}

bool OpenCVInstance::mat2VideoFrameMemory(const std::shared_ptr<TempFramePool>& pool, const cv::Mat& mat,
                                          std::shared_ptr<VideoFrame>& frame) {
    try {
        if (mat.empty()) {
            LOG_WARN("[OpenCVInstance][mat2VideoFrameMemory]srcMat is empty, convert error.");
            return false;
        }
        // An image of another kind would give a frame without a picture, answered as a success.
        if (!IsBridgeImage(mat.type())) {
            LOG_WARN("[OpenCVInstance][mat2VideoFrameMemory]unsupported image, mat type: %d", mat.type());
            return false;
        }
        GLDevice* glDevice = DeviceOf(pool);
        if (!glDevice) return false;
        const cv::Mat continuous = mat.isContinuous() ? mat : mat.clone();
        bool kept = false;
        // TargetOf may replace the pointer it is given, so it works on a copy. The caller's
        // `frame` is assigned only at the end, and a failure on the way leaves it pointing at the
        // same frame.
        std::shared_ptr<VideoFrame> target = frame;
        Texture2D* texture = TargetOf(pool, glDevice, mat.cols, mat.rows, mat.channels(), target, kept);
        if (!texture) return false;
        if (kept) {
            // The caller's frame keeps its texture: the picture is drawn over it, scaled.
            TempFramePool scratch(glDevice);
            TempFramePool& copies = pool ? *pool : scratch;
            if (!copies.Mat2GLTex(continuous.cols, continuous.rows, continuous.channels(), continuous.data,
                                  texture))
                return false;
        } else {
            texture->Create(continuous.data, continuous.cols, continuous.rows, 1,
                            continuous.channels() == 3 ? ImagePixelFormat::RGB24 : ImagePixelFormat::RGBA);
            int w = 0, h = 0;
            texture->GetSize(w, h);
            // The frame's size is read back from the texture after the upload, so the two agree.
            target->SetSize(w, h);
        }
        texture->InsertFence();
        texture->WaitFence();
        // glFinish blocks until the GL commands issued so far are complete, so the picture is in
        // the texture before the frame is handed to the caller.
        glFinish();
        frame = target;
        return true;
    } catch (const cv::Exception& e) {
        LogCvException("mat2VideoFrameMemory", e);
        return false;
    }
}

bool OpenCVInstance::CvtCvUMatToVideoFrame(const std::shared_ptr<TempFramePool>& pool, const cv::UMat& umat,
                                           std::shared_ptr<VideoFrame>& frame) {
    const bool openCL = UseOpenCL(DeviceOf(pool));
    if (openCL && uMat2VideoFrame(pool, umat, frame)) return true;
    bool done = false;
    {
        // An empty UMat becomes an empty Mat without being mapped, and mat2VideoFrameMemory then
        // refuses it with its own warning. The inner block ends the mapping as soon as the upload
        // is over.
        const cv::Mat mapped = umat.empty() ? cv::Mat() : umat.getMat(cv::ACCESS_READ);
        done = mat2VideoFrameMemory(pool, mapped, frame);
    }
    if (done) return true;
    if (openCL) {
        LOG_WARN(
            "[OpenCVInstance][CvtCvUMatToVideoFrame]uMat2VideoFrame() is return false and "
            "mat2VideoFrameMemory() is return false too!");
    } else {
        LOG_WARN("[OpenCVInstance][CvtCvUMatToVideoFrame]mat2VideoFrameMemory() is return false!");
    }
    return false;
}
