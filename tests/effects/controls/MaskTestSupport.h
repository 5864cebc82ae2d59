/*
 * Builds a mask effect with hand-made shape layers inside a fake block, so that a mask controller
 * can be driven without a real project. A scene is tied to a recording host when it is
 * constructed; layers are then added, and binding makes the mask the host's active effect and
 * hands back the control that serves it. Layers keep their numbers as settings in a fixed order,
 * and the readers look them up by that position. The scene and the host share the block, while the
 * scene holds the host by reference, so the host must outlive it.
 */
#pragma once
// Mask layers with the shape settings of each kind, in a mask effect of a block the recording host
// shows, for the mask controller's tests.

#include <memory>
#include <string>

#include "ControllerTestSupport.h"
#include "EditingTestSupport.h"
#include "src/model/effectmodel/Attribute/Angle.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockDuration.h"
#include "src/model/effectmodel/Attribute/EffectSetting.h"
#include "src/model/effectmodel/Attribute/PixPos.h"
#include "src/model/effectmodel/Attribute/PixSize.h"
#include "src/effects/mask/controls/GLMaskCtrl.h"
#include "src/effects/mask/MaskChildEffect.h"
#include "src/effects/mask/MaskChildRes.h"
#include "src/effects/mask/MaskMainEffect.h"
#include "src/effects/mask/MaskMainRes.h"

namespace masktest {

// The numbers a layer starts with: centre, size (quad), diameter or band width, angle, scale.
struct ShapeValues {
    float x = 0.5f, y = 0.5f;
    float w = 0.5f, h = 0.5f;
    float value = 30.0f;
    float angle = 0.0f;
    float scale = 1.0f;
};

// A mask layer of a kind (0 line, 1 double line, 2 quad, 3 ellipse) with that kind's settings, then
// the hidden flag and the enable switch.
class ShapeLayer : public MaskChildEffect {
public:
    // The order of the AddSetting calls fixes the indices the readers below use. The centre is
    // always 0; a quad then has size 1, angle 2, scale 3, hidden 4 and enable 5, while a line has
    // angle 1, hidden 2 and enable 3.
    ShapeLayer(std::shared_ptr<Resource> resource, Effect* parent, int layerKind, ShapeValues v,
               bool withOval)
        : MaskChildEffect(std::move(resource), parent), values(v) {
        kind = layerKind;
        oval = withOval;
        const TimeKey d(10000.0);
        AddSetting(std::make_shared<EffectSetting<PixPos>>(1, d, PixPos(v.x, v.y)));
        if (kind == 2) {
            AddSetting(std::make_shared<EffectSetting<PixSize>>(1, d, PixSize(v.w, v.h)));
            AddSetting(std::make_shared<EffectSetting<Angle>>(1, d, Angle(v.angle)));
            AddSetting(std::make_shared<EffectSetting<ValueKey>>(1, d, ValueKey(v.scale)));
        } else if (kind == 3) {
            // The ellipse is the one kind that reads `value`; the double line takes its band width
            // from `w`.
            AddSetting(std::make_shared<EffectSetting<ValueKey>>(1, d, ValueKey(v.value)));
        } else if (kind == 0) {
            AddSetting(std::make_shared<EffectSetting<Angle>>(1, d, Angle(v.angle)));
        } else if (kind == 1) {
            AddSetting(std::make_shared<EffectSetting<ValueKey>>(1, d, ValueKey(v.w)));
            AddSetting(std::make_shared<EffectSetting<Angle>>(1, d, Angle(v.angle)));
        }
        AddSetting(std::make_shared<EffectSetting<bool>>(1, d, false));
        auto enable = std::make_shared<EffectSetting<bool>>(1, d, true);
        // Marks this switch as the effect's enable setting, which tells it apart from the hidden
        // flag, also a bool.
        enable->SetEffectEnableSetting(true);
        AddSetting(enable);
    }
    // The constructor recreates the settings for the same kind, then CopyFrom takes over this
    // layer's state. shared_from_this needs the layer to be owned by a shared_ptr already, as Add
    // does.
    std::shared_ptr<Effect> Clone(Effect* parent) override {
        auto copy = std::make_shared<ShapeLayer>(GetResource(), parent, kind, values, oval);
        copy->CopyFrom(shared_from_this());
        return copy;
    }
    PixPos Centre() { return GetSetting<PixPos>(0)->GetValue(TimeKey(0.0)); }
    PixSize Size() { return GetSetting<PixSize>(1)->GetValue(TimeKey(0.0)); }
    // The index depends on the kind: 1 for a line, 2 for a double line or a quad.
    float AngleAt(uint8_t index) { return GetSetting<Angle>(index)->GetValue(TimeKey(0.0)).degrees; }
    double Number(uint8_t index) { return GetSetting<ValueKey>(index)->GetValue(TimeKey(0.0)).value; }

    ShapeValues values;
};

class LayerRes : public MaskChildRes {
public:
    explicit LayerRes(const std::string& name) : MaskChildRes(name) {
        SetType(kResourceEffect);
        SetUuid(name);
        SetTitle(name);
    }
    // Layers are built directly in MaskScene::Add, so the resource has no effect to create.
    std::shared_ptr<Effect> CreateEffect(std::shared_ptr<BlockDuration>) override { return nullptr; }
};

// A block with one mask effect the controller edits.
struct MaskScene {
    explicit MaskScene(edittest::RecordingHost& rec) : rec(rec) {
        resource = std::make_shared<MaskMainRes>();
        duration = std::make_shared<BlockDuration>(TimeKey(10000.0), false, nullptr);
        mask = std::dynamic_pointer_cast<MaskMainEffect>(resource->CreateEffect(duration));
        block = std::make_shared<ctltest::FakeBlock>();
        attribute = std::make_shared<ctltest::EffectsAttribute>(MediaAttribute::EffectList{});
        attribute->SetOwnerBlock(block.get());
        attribute->AddEffect(mask);
        // The same attribute is filed under its type name and its own id, so a lookup by either
        // key finds it.
        block->attributes["VideoAttribute"] = attribute;
        block->attributes[attribute->GetId()] = attribute;
        rec.block = block;
    }
    // Names the layers layer1, layer2 and so on, which keeps their resource uuids distinct within
    // a scene. The resource goes into the mask before the layer that uses it.
    std::shared_ptr<ShapeLayer> Add(int kind, ShapeValues v = {}, bool oval = false) {
        auto res = std::make_shared<LayerRes>("layer" + std::to_string(++count));
        mask->AddChildResource(res);
        auto layer = std::make_shared<ShapeLayer>(res, mask.get(), kind, v, oval);
        mask->InsertChildEffect(layer, -1);
        // The first layer added gets selected; later ones leave the selection alone.
        if (mask->GetSelectedIndex() < 0) mask->SelectMask(0);
        return layer;
    }
    GLMaskCtrl* Bind() {
        // The host picks the control from the active effect, so this must come before asking for
        // it. The result is null if that control is of another type.
        rec.host.SetActiveEffect(mask, rec.target);
        return dynamic_cast<GLMaskCtrl*>(rec.host.GetActiveControl());
    }

    edittest::RecordingHost& rec;
    std::shared_ptr<MaskMainRes> resource;
    std::shared_ptr<BlockDuration> duration;
    std::shared_ptr<MaskMainEffect> mask;
    std::shared_ptr<ctltest::FakeBlock> block;
    std::shared_ptr<ctltest::EffectsAttribute> attribute;
    int count = 0;
};

}  // namespace masktest
