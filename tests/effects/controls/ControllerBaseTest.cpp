/*
 * Tests the part of a control that asks its host for sizes, times, blocks and mappings, with a
 * GLController whose callbacks are lambdas over plain test data. The fixtures build on each other:
 * BareHost answers nothing, BlockHost looks blocks up in a map, and TransformerHost puts a
 * Transformer in such a block and gives the canvas a size. A call on the control goes to the host,
 * from there to a lambda, and so to data the test can still change, which is why several tests
 * alter the map or a list half way and ask again. Targets are shared pointers to ints that serve
 * only as identities.
 */
#include <cmath>
#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>

#include "ControllerTestSupport.h"
#include "src/effects/controls/CanChooseBlock.h"
#include "src/effects/controls/CtrlTolerance.h"
#include "src/effects/controls/GLController.h"
#include "src/effects/controls/NormalRect.h"
#include "src/effects/geometry/Transformer/Transformer.h"
#include "src/effects/geometry/Transformer/TransformerResource.h"

using namespace ctltest;

namespace {

// The resource is static, so the transformers made here share one, while each has settings of its
// own. No attribute is passed; a test that needs the transformer found puts it into a block's
// attribute itself.
std::shared_ptr<Transformer> MakeTransformer() {
    static auto resource = std::make_shared<TransformerResource>();
    return std::make_shared<Transformer>(TimeKey(0.0), TimeKey(10.0), resource,
                                         static_cast<MediaAttribute*>(nullptr));
}

// A host without any callback, and a control on it.
struct BareHost {
    // The control gets the address of its sibling member. The host is declared first, so it exists
    // before its address is used and outlives the control; moving or copying this struct would
    // break that link.
    BareHost() : host(nullptr, nullptr, {}, 0) { control.SetController(&host); }
    GLController host;
    CountingCtrl control;
};

// A host that knows one block per target.
struct BlockHost : BareHost {
    BlockHost() {
        // The lambdas hold this and read the map when they are called, so blocks added, replaced
        // or cleared after construction are seen by the next query.
        host.SetQueryCallbacks(
            nullptr, nullptr, nullptr,
            [this] {
                std::vector<GLController::HostEntry> entries;
                for (auto& [target, block] : blocks) entries.push_back({target});
                return entries;
            },
            [this](const GLController::Target& t) {
                auto found = blocks.find(t);
                // An unknown target gives an empty list, never a list with a null block in it.
                return found == blocks.end() ? std::vector<GLController::Block>{}
                                             : std::vector<GLController::Block>{found->second};
            },
            nullptr);
    }
    // Shared pointer keys compare by address: two targets made from the same number are two
    // entries, and the host list follows the addresses, not the order of insertion.
    std::map<GLController::Target, std::shared_ptr<FakeBlock>> blocks;
};

}  // namespace

TEST(ControllerBase, HostWithoutCallbacksGivesTheDefaults) {
    BareHost h;
    CountingCtrl& c = h.control;
    EXPECT_EQ(c.GetCanvasSize(), P(1920, 1080));
    EXPECT_EQ(c.GetZoom(), ValueKey(1.0));
    EXPECT_EQ(c.GetPixelScale(), P(1, 1));
    EXPECT_EQ(c.GetViewZoom(), ValueKey(1.0));
    EXPECT_EQ(c.ScreenToWidget(P(0.2, 0.7)), P(0.2, 0.7));
    EXPECT_EQ(c.WidgetToScreen(P(0.2, 0.7)), P(0.2, 0.7));
    // No block is registered for this target, so having a target alone must not produce an effect
    // or a time.
    auto target = std::make_shared<int>(1);
    EXPECT_EQ(c.ToPlayTime(target, TimeKey(5.0)), TimeKey(0.0));
    EXPECT_EQ(c.GetBlocks(target), nullptr);
    c.SetTarget(target);
    EXPECT_EQ(c.GetEffect(), nullptr);
    // No block, so no effect and no first setting.
    EXPECT_EQ(c.GetEditTime(), TimeKey(-1.0));
    // An explicit setting needs no bound effect; the host converts to 0.
    auto transformer = MakeTransformer();
    // The difference from the -1 above is the setting: once one is given there is something to ask
    // a time for, and a host without a time callback answers 0.
    EXPECT_EQ(c.GetEditTime(target, nullptr, transformer->GetAnchorPositionSetting()), TimeKey(0.0));
    EXPECT_EQ(c.GetDisplayTime(target, nullptr, transformer->GetAnchorPositionSetting()), TimeKey(0.0));
    c.SetTarget(nullptr);
    // A transformer passed without a target or a setting still gives the -1 that stands for no
    // edit time.
    EXPECT_EQ(c.GetEditTime(nullptr, transformer), TimeKey(-1.0));
    // No transformer: the whole canvas, identity mappings, no enclosing block.
    PairF position, size;
    // Starts at 7 so that the 0 expected below proves GetCanvasRect writes the rotation instead of
    // leaving it alone.
    ValueKey rotation(7.0);
    c.GetCanvasRect(position, size, rotation);
    EXPECT_EQ(position, P(0.5, 0.5));
    EXPECT_EQ(size, P(1, 1));
    EXPECT_EQ(rotation, ValueKey(0.0));
    EXPECT_FALSE(c.GetBlockTransform(position, size, rotation));
    EXPECT_NEAR(c.MapToScreen(P(0.25, 0.75)).x.value, 0.25, 1e-6);
    EXPECT_NEAR(c.MapFromScreen(P(0.25, 0.75)).y.value, 0.75, 1e-6);
    EXPECT_FALSE(c.IsTargetInHostList());
}

// BindEffect gets a pointer, but GetEffect has to search the block's attributes anew, so its
// answer follows what the block holds at that moment.
TEST(ControllerBase, EffectIsFoundByIdInVideoThenTextAttributeAndIsNotKeptAlive) {
    BlockHost h;
    auto target = std::make_shared<int>(1);
    auto block = std::make_shared<FakeBlock>();
    h.blocks[target] = block;
    auto video = std::make_shared<PlainEffect>();
    auto text = std::make_shared<PlainEffect>();
    // Ids come from the numbering an attribute gives its effects.
    video->AssignChildIndex(1);
    // Must differ from the video effect's index: with equal ids the search could stop at the wrong
    // effect in the video attribute.
    text->AssignChildIndex(2);
    block->attributes["VideoAttribute"] =
        std::make_shared<EffectsAttribute>(MediaAttribute::EffectList{video});
    block->attributes["TextAttribute"] = std::make_shared<EffectsAttribute>(MediaAttribute::EffectList{text});
    CountingCtrl& c = h.control;
    c.SetTarget(target);
    c.BindEffect(video);
    EXPECT_EQ(c.GetEffect(), video);
    c.BindEffect(text);
    // The video attribute has no effect with this id, so the search has to go on to the text
    // attribute.
    EXPECT_EQ(c.GetEffect(), text);
    c.BindEffect(nullptr);
    EXPECT_EQ(c.GetEffect(), nullptr);

    c.BindEffect(video);
    std::weak_ptr<Effect> gone = video;
    // The old attribute held one reference to the effect and the local variable holds the other.
    // With both gone, the weak pointer expires only if the control kept none.
    block->attributes["VideoAttribute"] = std::make_shared<EffectsAttribute>(MediaAttribute::EffectList{});
    video.reset();
    EXPECT_TRUE(gone.expired()) << "the control keeps its effect alive";
    EXPECT_EQ(c.GetEffect(), nullptr);
    // The host list is searched by identity.
    EXPECT_TRUE(c.IsTargetInHostList());
    // Same number, new object: a comparison by value would wrongly find it in the list.
    c.SetTarget(std::make_shared<int>(1));
    EXPECT_FALSE(c.IsTargetInHostList());
}

// Cancel runs on locking only, so the count stays at 1 after unlocking. A locked control is still
// shown but takes no input.
TEST(ControllerBase, LockingCancelsAndDisablingDeactivates) {
    CountingCtrl c;
    c.SetLocked(true);
    EXPECT_EQ(c.cancels, 1);
    EXPECT_TRUE(c.IsVisible());
    EXPECT_FALSE(c.IsInteractive());
    c.SetLocked(false);
    EXPECT_EQ(c.cancels, 1);
    EXPECT_TRUE(c.IsInteractive());

    // Without a flag, enabled needs visible and not locked, while shown needs visible only. A flag
    // decides both on its own: in the last row true enables and shows a control that is hidden and
    // locked, and in the row before it false turns off one that is visible and unlocked.
    struct Case {
        bool visible, locked;
        std::shared_ptr<bool> flag;
        bool enabled, shown;
    };
    const Case cases[] = {
        {true, false, nullptr, true, true},
        {true, true, nullptr, false, true},
        {false, false, nullptr, false, false},
        {true, false, std::make_shared<bool>(false), false, false},
        {false, true, std::make_shared<bool>(true), true, true},
    };
    for (const Case& k : cases) {
        CountingCtrl d;
        d.SetVisible(k.visible);
        d.SetLocked(k.locked);
        // Taken after SetVisible and SetLocked, so that only deactivations made by UpdateEnabled
        // are counted.
        const int before = d.pointerOff;
        EXPECT_EQ(d.UpdateEnabled(k.flag), k.enabled);
        EXPECT_EQ(d.pointerOff - before, k.enabled ? 0 : 1);
        EXPECT_EQ(d.UpdateVisible(k.flag), k.shown);
    }
    // Losing the focus drops pointer and key state and is taken.
    CountingCtrl e;
    EXPECT_TRUE(e.focusOut());
    EXPECT_EQ(e.pointerOff, 1);
    EXPECT_EQ(e.keyboardOff, 1);
}

namespace {

// Being a CanChooseBlock is what makes this control a chooser; CountingCtrl alone is not one. It
// claims every point, so the outcome depends on the blocks the host lists and not on geometry.
class AlwaysHitCtrl final : public CountingCtrl, public CanChooseBlock {
public:
    std::string GetName() override { return "AlwaysHit"; }
    bool ContainsBlockPoint(const std::shared_ptr<void>&, const std::shared_ptr<Effect>&,
                            const PairF&) override {
        return true;
    }
};

// Carries the chooser into a block: the hit test for a block needs a control made by one of its
// effects. CreateCtrl returns a new object on each call and keeps no pointer to it.
class HitEffect final : public PlainEffect {
public:
    std::string GetCtrlName() override { return "AlwaysHit"; }
    GLCtrlBase* CreateCtrl(const std::string&) override { return new AlwaysHitCtrl(); }
};

}  // namespace

// The result tells whether the target changed, not whether a block was hit. The first call goes
// from mine to other and gives true; the second hits the same block again and gives false.
TEST(ControllerBase, ChooseBlockReportsAChangeOfTarget) {
    BlockHost h;
    auto other = std::make_shared<int>(2);
    auto block = std::make_shared<FakeBlock>();
    block->attributes["VideoAttribute"] =
        std::make_shared<EffectsAttribute>(MediaAttribute::EffectList{std::make_shared<HitEffect>()});
    h.blocks[other] = block;
    CountingCtrl& c = h.control;
    auto mine = std::make_shared<int>(1);
    c.SetTarget(mine);
    EXPECT_TRUE(c.ChooseBlock(P(0.5, 0.5)));
    EXPECT_EQ(c.GetTarget(), other);
    EXPECT_FALSE(c.ChooseBlock(P(0.5, 0.5)));
    EXPECT_EQ(c.GetTarget(), other);

    // Nothing under the point: a control that is no chooser keeps its target.
    h.blocks.clear();
    c.SetTarget(mine);
    EXPECT_FALSE(c.ChooseBlock(P(0.5, 0.5)));
    EXPECT_EQ(c.GetTarget(), mine);
    // A chooser loses it.
    AlwaysHitCtrl chooser;
    // The chooser is on the same, now empty host, so the different outcome comes from the kind of
    // control alone. Dropping the target is a change too, hence true.
    chooser.SetController(&h.host);
    chooser.SetTarget(mine);
    EXPECT_TRUE(chooser.ChooseBlock(P(0.5, 0.5)));
    EXPECT_EQ(chooser.GetTarget(), nullptr);
}

// A rect with another anchor throws instead of returning a wrong position, even if only one axis
// differs from zero, as in (0, 1).
TEST(ControllerBase, NormalRectAcceptsOnlyTheZeroAnchor) {
    struct Case {
        PairF anchor;
        bool ok;
    };
    for (const Case& k :
         {Case{P(0, 0), true}, Case{P(1, 1), false}, Case{P(0.5, 0.5), false}, Case{P(0, 1), false}}) {
        NormalRect rect;
        rect.position = P(0.3, 0.4);
        rect.anchor = k.anchor;
        if (k.ok) {
            EXPECT_EQ(rect.GetRect(), P(0.3, 0.4));
        } else {
            EXPECT_THROW(rect.GetRect(), std::runtime_error);
        }
    }
    // The handle size is ten times the scale, 1.5 to 15, and the hit tolerance five times, 2.0 to
    // 10.
    EXPECT_EQ(HandleSize(1.5), ValueKey(15.0));
    EXPECT_EQ(HitTolerance(2.0), ValueKey(10.0));
}

namespace {

// The control's own target is the block that holds the transformer. Screen and canvas are both
// 1280 x 720, so a canvas pixel is a screen pixel and lengths can be worked out by hand.
struct TransformerHost : BlockHost {
    TransformerHost() {
        target = std::make_shared<int>(1);
        transformer = MakeTransformer();
        auto block = std::make_shared<FakeBlock>();
        block->attributes["VideoAttribute"] =
            std::make_shared<EffectsAttribute>(MediaAttribute::EffectList{transformer});
        blocks[target] = block;
        host.SetScreenSize(1280, 720);
        host.SetMappingCallbacks(
            nullptr, nullptr, [] { return P(1280, 720); }, nullptr, nullptr, nullptr, nullptr, nullptr,
            nullptr, nullptr, nullptr);
        control.SetTarget(target);
    }
    std::shared_ptr<int> target;
    std::shared_ptr<Transformer> transformer;
};

}  // namespace

// Combines turn, uneven scale and flip, because an inverse that undoes them in the wrong order can
// still pass with just one of them set.
TEST(ControllerBase, MappingsThroughATurnedScaledFlippedFrameRoundTrip) {
    TransformerHost h;
    h.transformer->GetRotationSetting()->SetValue(TimeKey(0.0), ValueKey(30.0));
    h.transformer->GetWidthFactorSetting()->SetValue(TimeKey(0.0), ValueKey(0.5));
    h.transformer->GetHeightFactorSetting()->SetValue(TimeKey(0.0), ValueKey(0.75));
    h.transformer->GetHFlipSetting()->SetValue(TimeKey(0.0), true);
    CountingCtrl& c = h.control;
    ASSERT_EQ(c.FindTransformer(), h.transformer);
    // There is no time callback, so the control reads the transformer at 0. That is why the
    // settings above are written at time 0.
    EXPECT_EQ(c.GetTransformerTime(nullptr), TimeKey(0.0));
    PairF position, size;
    ValueKey rotation;
    c.GetCanvasRect(position, size, rotation);
    EXPECT_LT(size.x.value, 0.0) << "a flipped axis gives a negative width";
    EXPECT_GT(size.y.value, 0.0);
    // Guards the loop below: if both mappings did nothing, every round trip would pass. A corner
    // that moves by more than 0.05 shows that the frame is applied.
    const PairF corner = c.MapToScreen(P(1.0, 1.0));
    EXPECT_GT(std::fabs(corner.x.value - 1.0) + std::fabs(corner.y.value - 1.0), 0.05)
        << "the frame is not placed";
    for (const PairF& p : {P(0.25, 0.75), P(0.0, 0.0), P(1.0, 0.5), P(0.6, 0.1)}) {
        const PairF back = c.MapFromScreen(c.MapToScreen(p));
        EXPECT_NEAR(back.x.value, p.x.value, 1e-5);
        EXPECT_NEAR(back.y.value, p.y.value, 1e-5);
    }
    // No enclosing block is reported: the block mappings leave points alone.
    EXPECT_NEAR(c.MapBlockToScreen(P(0.3, 0.6)).x.value, 0.3, 1e-6);
    EXPECT_NEAR(c.MapBlockToScreen(P(0.3, 0.6)).y.value, 0.6, 1e-6);
}

// A width factor of 0 squeezes all columns into one, so the mapping has no inverse. The point must
// come back as it was, not as the infinity or NaN of a division by zero.
TEST(ControllerBase, AFrameWithoutSizeGivesPointsBack) {
    TransformerHost h;
    h.transformer->GetWidthFactorSetting()->SetValue(TimeKey(0.0), ValueKey(0.0));
    CountingCtrl& c = h.control;
    const PairF back = c.MapFromScreen(P(0.25, 0.75));
    EXPECT_TRUE(std::isfinite(back.x.value) && std::isfinite(back.y.value));
    EXPECT_EQ(back, P(0.25, 0.75));
}

// A control editing something inside a placed block (a title on a turned picture) maps between the
// block's own space and the screen through that block's placement.
TEST(ControllerBase, BlockMappingsGoThroughTheEnclosingBlocksPlacement) {
    TransformerHost h;
    // The block that encloses the control's target: half the canvas wide and high, turned a quarter.
    h.transformer->GetWidthFactorSetting()->SetValue(TimeKey(0.0), ValueKey(0.5));
    h.transformer->GetHeightFactorSetting()->SetValue(TimeKey(0.0), ValueKey(0.5));
    h.transformer->GetCenterRotationSetting()->SetValue(TimeKey(0.0), ValueKey(90.0));
    // This target has no entry in the block map; its placement can come only from the block that
    // encloses it.
    auto inner = std::make_shared<int>(7);
    std::vector<GLController::Target> enclosing = {h.target};
    // The list is captured by reference, so the push_back further down changes the host's answer
    // without new callbacks.
    h.host.SetMappingCallbacks(
        nullptr, nullptr, [] { return P(1280, 720); }, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
        nullptr,
        [&](const GLController::Target& t) {
            return t == inner ? enclosing : std::vector<GLController::Target>{};
        });
    CountingCtrl& c = h.control;
    c.SetTarget(inner);

    // The block's centre stays the screen's centre.
    const PairF centre = c.MapBlockToScreen(P(0.5, 0.5));
    EXPECT_NEAR(centre.x.value, 0.5, 1e-5);
    EXPECT_NEAR(centre.y.value, 0.5, 1e-5);
    // Its horizontal middle line, 640 pixels long, stands upright after the quarter turn: 640 of the
    // screen's 720 rows, in the same column.
    const PairF left = c.MapBlockToScreen(P(0.0, 0.5));
    const PairF right = c.MapBlockToScreen(P(1.0, 0.5));
    EXPECT_NEAR(left.x.value, right.x.value, 1e-5);
    // 640 of 720 rows is a difference of about 0.889. Turning in 0 to 1 coordinates without regard
    // to the aspect ratio would give 0.5, or 360 rows.
    EXPECT_NEAR(std::fabs(right.y.value - left.y.value) * 720.0, 640.0, 0.5);
    // Its vertical middle line, 360 pixels, lies flat: 360 of the 1280 columns.
    const PairF bottom = c.MapBlockToScreen(P(0.5, 0.0));
    const PairF top = c.MapBlockToScreen(P(0.5, 1.0));
    EXPECT_NEAR(bottom.y.value, top.y.value, 1e-5);
    // The same check for the other axis: 360 of 1280 columns is about 0.281.
    EXPECT_NEAR(std::fabs(top.x.value - bottom.x.value) * 1280.0, 360.0, 0.5);
    // And back.
    for (const PairF& p : {P(0.25, 0.75), P(0.0, 0.0), P(1.0, 0.5), P(0.6, 0.1)}) {
        const PairF back = c.MapScreenToBlock(c.MapBlockToScreen(p));
        EXPECT_NEAR(back.x.value, p.x.value, 1e-5);
        EXPECT_NEAR(back.y.value, p.y.value, 1e-5);
    }

    // Two enclosing blocks name no single placement: the block mappings leave points alone.
    enclosing.push_back(std::make_shared<int>(8));
    // Through the turned placement this point would land in the middle column, x 0.5. An x of 0
    // shows that the placement is no longer used.
    EXPECT_NEAR(c.MapBlockToScreen(P(0.0, 0.5)).x.value, 0.0, 1e-6);
    EXPECT_NEAR(c.MapBlockToScreen(P(0.0, 0.5)).y.value, 0.5, 1e-6);
}
