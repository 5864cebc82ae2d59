#pragma once

#include <memory>
#include <string>

#include "src/effects/controls/GLCtrlBase.h"
#include "src/effects/geometry/Cropper/CropperRect.h"
#include "src/foundation/utils/Rect2DInfo.h"

class Cropper;

// The on-canvas control of the crop effect: paints the canvas outline, the crop rectangle with its
// handles and a thirds grid; a handle drag resizes (keeping the ratio), a drag inside moves, a drag
// outside turns the image. The settings follow the drag step by step; the release records one undo
// step from the press state (margins and rotation) to the final one, and Escape or a focus loss puts
// the press state back without one.
class GLCropCtrl : public GLCtrlBase {
public:
    static constexpr int kKeyEscape = 0x01000000;

    GLCropCtrl();
    ~GLCropCtrl() override;

    std::string GetName() override { return "GLCropCtrl"; }
    void BindEffect(const std::shared_ptr<Effect>& effect) override;
    bool mousePress(PairF point, int buttons, int modifiers, MouseShape& shape) override;
    bool mouseMove(PairF point, int buttons, int modifiers, MouseShape& shape) override;
    bool mouseRelease(PairF point, int buttons, int modifiers, MouseShape& shape) override;
    bool keyPress(PairF point, int key, int modifiers, MouseShape& shape) override;
    bool focusOut() override;
    void Cancel() override;
    void Paint(TimeKey time) override;
    bool ChooseBlock(PairF) override { return false; }

    std::shared_ptr<Cropper> GetCropper();
    bool IsCropEnabled();
    bool UpdateRect(const TimeKey& time, CropperRect& rect);
    bool UpdateRect(const TimeKey& time) { return UpdateRect(time, editRect); }
    // Writes a geometry and a rotation value (the crop setting's sign, degrees) into the settings.
    void ApplyRect(const Rect2DInfo& geometry, const ValueKey& rotation);

    const CropperRect& GetEditRect() const { return editRect; }

private:
    bool Usable();
    // Ends a running drag, putting the press state back; answers whether one ran.
    bool RestorePressState(PairF point, MouseShape& shape, bool& changed);

    CropperRect editRect;
    CropperRect displayRect;
};
