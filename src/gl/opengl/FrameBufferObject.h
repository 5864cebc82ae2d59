#pragma once

#include <array>

class Texture2D;

// The render target of drawing into a texture: one GL framebuffer with a single colour attachment (one
// plane of a Texture2D). Also clears textures, copies one texture into another on the GPU and is the
// read source of Texture2D::Export. Belongs to one device and is used on its holding thread only.
class FrameBufferObject {
public:
    using Color = std::array<float, 4>;
    // The colour callers pass for "no colour": it stands for the default clear colour.
    static constexpr Color kNoColor = {-1.0f, -1.0f, -1.0f, -1.0f};
    static constexpr int kDefaultWidth = 1920;
    static constexpr int kDefaultHeight = 1080;

    FrameBufferObject();
    ~FrameBufferObject();
    FrameBufferObject(const FrameBufferObject&) = delete;
    FrameBufferObject& operator=(const FrameBufferObject&) = delete;

    bool Attach(Texture2D* texture, int plane, bool clear, const Color& color);
    bool Bind(Texture2D* texture) { return Attach(texture, 0, true, kNoColor); }
    bool BindColor(Texture2D* texture, const Color& color) { return Attach(texture, 0, true, color); }
    bool BindClear(Texture2D* texture, bool clear) { return Attach(texture, 0, clear, kNoColor); }
    bool Fill(Texture2D* texture, const Color& color);
    void Unbind(bool mark);
    void CopyTexture(Texture2D* source, Texture2D* destination);

    int GetWidth() const;
    int GetHeight() const;
    Texture2D* GetAttachment(int* plane = nullptr) const;
    const Color& GetClearColor() const { return mDefaultColor; }
    unsigned GetFramebuffer() const { return mFramebuffer; }

private:
    unsigned mFramebuffer = 0;
    Color mDefaultColor = {0.0f, 0.0f, 0.0f, 0.0f};
    Texture2D* mTexture = nullptr;
    int mPlane = 0;
};
