#pragma once
// An effect on pictures: it names and creates its on-canvas editing controller and can render its
// attached mask effect into a frame of its own.

#include <memory>
#include <string>

#include "src/model/effectmodel/Effect.h"
#include "src/foundation/utils/PairF.h"

class GLCtrlBase;

class VideoEffect : public Effect {
public:
    VideoEffect(std::shared_ptr<Resource> resource, MediaAttribute* owner);
    // A child or mask effect, as Effect's parent form.
    VideoEffect(std::shared_ptr<Resource> resource, Effect* parent);
    ~VideoEffect() override;

    // Optional; the kind of editing controller the effect works with. Default: empty, none.
    virtual std::string GetCtrlName() { return {}; }
    // Optional; a new editing controller owned by the caller. Default: null.
    virtual GLCtrlBase* CreateCtrl(const std::string&) { return nullptr; }

    // The attached mask rendered over an opaque white canvas of the given size, as a frame of the
    // render pass's pool; empty when the information is not a picture render's, when there is no
    // mask, or when the mask fails to render.
    std::shared_ptr<VideoFrame> RenderMaskLayer(const std::shared_ptr<UniversalInfo>& info,
                                                const PairF& size);

    bool IsBlockEffect() const { return blockEffect; }

protected:
    bool blockEffect = false;
};
