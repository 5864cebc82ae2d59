/*
 * Wraps one GL framebuffer as a target that textures are plugged into one at a time. Attach plugs
 * in a plane, fits the viewport to it and clears it on request; drawing follows, and Unbind(true)
 * marks the texture's content valid, detaches it and goes back to framebuffer 0. Fill and
 * CopyTexture are whole rounds of this kind and leave nothing attached. mTexture and mPlane
 * remember the attachment between calls without owning the texture, which must outlive it.
 */
#include "src/gl/opengl/FrameBufferObject.h"

#include <cmath>

#include "src/platform/egl/GLApi.h"
#include "src/gl/opengl/Texture2D.h"
#include "src/foundation/utils/Logging.h"

namespace {
constexpr GLbitfield kClearMask = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
}

FrameBufferObject::FrameBufferObject() {
    glGenFramebuffers(1, &mFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

FrameBufferObject::~FrameBufferObject() {
    glDeleteFramebuffers(1, &mFramebuffer);
}

// Returns false only when the framebuffer is incomplete; a null texture is a request to detach and
// succeeds. One negative or NaN component is enough to replace the whole colour by the default:
// {0.5, -1, 0, 1} clears to {0, 0, 0, 0}.
bool FrameBufferObject::Attach(Texture2D* texture, int plane, bool clear, const Color& color) {
    Color clearColor = color;
    for (float component : color) {
        if (component < 0.0f || std::isnan(component)) {
            clearColor = mDefaultColor;
            break;
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
    if (!texture) {
        Unbind(true);
        return true;
    }
    int width = 0, height = 0;
    texture->GetPlaneSize(plane, width, height);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->GetTextureId(plane),
                           0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        LOG_WARN("fbo glFramebufferTexture2D failed!");
        // The texture attached before this call has had its drawing, so it is marked valid before
        // it is forgotten.
        if (mTexture) mTexture->SetContentValid(true);
        mTexture = nullptr;
        mPlane = 0;
        return false;
    }
    glViewport(0, 0, width, height);
    // Clears cover the whole plane whatever scissor rectangle a caller left set.
    const bool scissor = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
    glDisable(GL_SCISSOR_TEST);
    if (clear) {
        glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
        glClear(kClearMask);
    }
    if (scissor) glEnable(GL_SCISSOR_TEST);
    mTexture = texture;
    mPlane = plane;
    return true;
}

bool FrameBufferObject::Fill(Texture2D* texture, const Color& color) {
    const bool attached = BindColor(texture, color);
    Unbind(true);
    return attached;
}

// With mark false the texture keeps the validity it had. Detaching acts on the framebuffer bound
// at that moment, so it has to come before 0 is bound.
void FrameBufferObject::Unbind(bool mark) {
    if (mTexture && mark) mTexture->SetContentValid(true);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    mTexture = nullptr;
    mPlane = 0;
}

void FrameBufferObject::CopyTexture(Texture2D* source, Texture2D* destination) {
    if (!destination) return;
    const bool copyable = source && (source->GetFormat() == ImagePixelFormat::RGB24 ||
                                     source->GetFormat() == ImagePixelFormat::RGBA ||
                                     source->GetFormat() == ImagePixelFormat::RGBA16F);
    // A null source or another format is not an error: the destination ends up cleared to the
    // default colour and marked valid.
    if (!copyable) {
        Attach(destination, 0, true, kNoColor);
        Unbind(true);
        return;
    }
    int width = 0, height = 0;
    source->GetSize(width, height);
    // glCopyTexSubImage2D writes into storage that already exists, so the destination takes the
    // source's size and format first.
    destination->Resize(width, height, source->GetFormat());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, mFramebuffer);
    glViewport(0, 0, width, height);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, source->GetTextureId(0),
                           0);
    destination->BindPlane(0, GL_TEXTURE_2D);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height);
    // Ends as Unbind with marking: detaches from the framebuffer (bound to both targets) and binds 0.
    glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
    Unbind(true);
    glBindTexture(GL_TEXTURE_2D, 0);
    destination->SetContentValid(true);
    // Like every fill, the copy ends with a fence so that other contexts can wait for it.
    destination->InsertFence();
}

// With nothing attached the answer is the fixed default, 1920 by 1080 together with GetHeight, not
// 0.
int FrameBufferObject::GetWidth() const {
    if (!mTexture) return kDefaultWidth;
    int width = 0, height = 0;
    mTexture->GetPlaneSize(mPlane, width, height);
    return width;
}

int FrameBufferObject::GetHeight() const {
    if (!mTexture) return kDefaultHeight;
    int width = 0, height = 0;
    mTexture->GetPlaneSize(mPlane, width, height);
    return height;
}

Texture2D* FrameBufferObject::GetAttachment(int* plane) const {
    if (plane) *plane = mPlane;
    return mTexture;
}
