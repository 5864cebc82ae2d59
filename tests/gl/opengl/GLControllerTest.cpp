/*
 * Checks how GLController spreads input, painting, visibility flags and target choice over its
 * controls, using fakes that write their calls into a shared Journal. RecordingFactory gives the
 * controller its transform, refline, split and viewport controls and keeps raw pointers to them,
 * while ControlledEffect makes further controls for the active effect. A test tells a fake which
 * events to take, calls the controller and compares the order of names in the journal. Fixture
 * tests must call Make before they use the controller; the last test instead sends real Qt clicks
 * through a widget device.
 */
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QApplication>
#include <QTest>

#include "src/model/effectmodel/MediaAttribute.h"
#include "src/gl/frames/VideoEffect.h"
#include "GLTestSupport.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockAttribute.h"
#include "src/gl/opengl/DeviceCreator.h"
#include "src/gl/opengl/EglWidgetDevice.h"
#include "src/effects/controls/CanChooseBlock.h"
#include "src/effects/controls/GLControlFactory.h"
#include "src/effects/controls/GLController.h"
#include "src/effects/controls/GLCtrlBase.h"
#include "src/effects/controls/NormalRect.h"
#include "src/gl/opengl/GlobalOpenGL.h"

namespace {

// ValueKey is built explicitly from each double, which keeps the coordinates in the tests readable
// as plain numbers.
PairF P(double x, double y) {
    return PairF(ValueKey(x), ValueKey(y));
}

// Every call any fake control receives, in order, as "name:event".
struct Journal {
    std::vector<std::string> calls;
    // Counts destructor runs by control name. Clearing calls leaves this map alone, so it covers
    // the whole life of the journal.
    std::map<std::string, int> destroyed;
    // Returns the names of the controls that got the event, in call order. The colon test keeps
    // out longer events with the same ending: "transform:unbind" ends in "bind" but has an 'n'
    // before it. For "split:press" and "press" the name is the first 11 - 5 - 1 = 5 characters.
    // The size test must come first, or the unsigned subtractions could wrap.
    std::vector<std::string> Of(const std::string& event) const {
        std::vector<std::string> out;
        for (const auto& c : calls) {
            if (c.size() > event.size() && c.compare(c.size() - event.size(), event.size(), event) == 0 &&
                c[c.size() - event.size() - 1] == ':') {
                out.push_back(c.substr(0, c.size() - event.size() - 1));
            }
        }
        return out;
    }
};

// A control that records its calls and takes the events it is told to take.
class RecordingCtrl : public GLCtrlBase {
public:
    RecordingCtrl(std::string name, Journal& journal) : mName(std::move(name)), mJournal(journal) {}
    // The destructor still writes to the journal, so the journal has to outlive every control that
    // refers to it.
    ~RecordingCtrl() override { ++mJournal.destroyed[mName]; }
    std::string GetName() override { return mName; }
    // A null effect is journalled as "unbind", which lets a test tell a control being let go from
    // one being given an effect.
    void BindEffect(const std::shared_ptr<Effect>& effect) override {
        bound = effect;
        Note(effect ? "bind" : "unbind");
    }
    bool mousePress(PairF p, int, int, MouseShape& s) override { return Take("press", p, s); }
    bool mouseMove(PairF p, int, int, MouseShape& s) override { return Take("move", p, s); }
    bool mouseRelease(PairF p, int, int, MouseShape& s) override { return Take("release", p, s); }
    bool mouseDoubleClick(PairF p, int, int, MouseShape& s) override { return Take("double", p, s); }
    bool keyPress(PairF p, int, int, MouseShape& s) override { return Take("key", p, s); }
    bool keyRelease(PairF p, int, int, MouseShape& s) override { return Take("keyUp", p, s); }
    // This event has no point, so lastPoint is reset to a default PairF.
    bool dragEnter(MouseShape& s) override { return Take("dragEnter", {}, s); }
    bool dragMove(PairF p, MouseShape& s) override { return Take("dragMove", p, s); }
    // Bypasses Take because there is neither a point nor a shape; lastPoint and lastScale keep
    // their earlier values.
    bool stringInsert(const std::u16string&) override {
        Note("text");
        return takes.count("text") > 0;
    }
    bool IsBusy() override { return busy; }
    void Cancel() override { Note("cancel"); }
    void OnPopup(PopupContent& menu) override { Note("popup " + menu.text); }
    void Paint(TimeKey) override { Note("paint"); }
    void Rebind() override { Note("rebind"); }

    // Names of the events answered with true. With an empty set the control refuses them all, yet
    // they are still journalled.
    std::set<std::string> takes;
    bool busy = false;
    // Turns busy on inside the taken call, so the control is idle when the controller picks the
    // order and busy once the call returns.
    bool busyAfterTaking = false;
    // Zero means the caller's shape is left as it came in.
    int shapeWhenTaking = 0;
    PairF lastPoint;
    // Scale found in the incoming shape, which shows whether the zoom was filled in before the
    // control was called.
    double lastScale = 0;
    std::shared_ptr<Effect> bound;

private:
    void Note(const std::string& event) { mJournal.calls.push_back(mName + ":" + event); }
    // Journals the event and saves point and scale before deciding, so a refused event leaves the
    // same trace as a taken one. Only a taken event can change the shape or make the control busy.
    bool Take(const std::string& event, PairF p, MouseShape& s) {
        Note(event);
        lastPoint = p;
        lastScale = static_cast<double>(s.scale);
        if (!takes.count(event)) return false;
        if (shapeWhenTaking) s.shape = shapeWhenTaking;
        if (busyAfterTaking) busy = true;
        return true;
    }
    std::string mName;
    Journal& mJournal;
};

// Passes each control on as a unique_ptr and keeps a raw pointer through which the test steers it.
// A slot stays null until its control is requested, and the pointer is valid only as long as the
// new owner keeps the control alive.
class RecordingFactory : public GLControlFactory {
public:
    explicit RecordingFactory(Journal& journal) : mJournal(journal) {}
    std::unique_ptr<GLCtrlBase> MakeTransformControl() override { return Make("transform", transform); }
    std::unique_ptr<GLCtrlBase> MakeRefLineControl() override { return Make("refline", refLine); }
    std::unique_ptr<GLCtrlBase> MakeSplitControl() override { return Make("split", split); }
    std::unique_ptr<GLCtrlBase> MakeViewportControl() override { return Make("viewport", viewport); }
    // Stores the flag alone; the control passed in is ignored.
    void SetViewportEnabled(GLCtrlBase*, bool enabled) override { viewportEnabled = enabled; }

    RecordingCtrl* transform = nullptr;
    RecordingCtrl* refLine = nullptr;
    RecordingCtrl* split = nullptr;
    RecordingCtrl* viewport = nullptr;
    bool viewportEnabled = true;

private:
    // The slot is a reference to one of the public pointers, so each maker fills its own member.
    // The address is read before the return gives ownership away.
    std::unique_ptr<GLCtrlBase> Make(const std::string& name, RecordingCtrl*& slot) {
        auto control = std::make_unique<RecordingCtrl>(name, mJournal);
        slot = control.get();
        return control;
    }
    Journal& mJournal;
};

// A control that picks the blocks of the targets it is told are under the pointer.
class ChooserCtrl final : public RecordingCtrl, public CanChooseBlock {
public:
    ChooserCtrl(std::string name, Journal& journal, std::set<const void*>& hits)
        : RecordingCtrl(std::move(name), journal), mHits(hits) {}
    // Looks the target up by address; the point and the effect play no part. The set belongs to
    // the test and is held by reference, so refilling it changes the answers of a control that
    // already exists, and it must outlive that control.
    bool ContainsBlockPoint(const std::shared_ptr<void>& target, const std::shared_ptr<Effect>&,
                            const PairF&) override {
        return mHits.count(target.get()) > 0;
    }

private:
    std::set<const void*>& mHits;
};

// An effect that names a control kind and makes recording controls of it.
class ControlledEffect : public VideoEffect {
public:
    // The cast gives the second null a pointer type, so the base constructor is chosen by that
    // type rather than by a bare nullptr.
    ControlledEffect(std::string ctrlName, Journal& journal)
        : VideoEffect(nullptr, static_cast<MediaAttribute*>(nullptr)),
          mCtrlName(std::move(ctrlName)),
          mJournal(journal) {}
    std::shared_ptr<Effect> Clone(Effect*) override { return nullptr; }
    bool filter(const std::shared_ptr<UniversalInfo>&, const std::shared_ptr<void>&,
                const std::vector<std::shared_ptr<VideoFrame>>&,
                const std::shared_ptr<VideoFrame>&) override {
        return true;
    }
    std::string GetCtrlName() override { return mCtrlName; }
    // Returns a raw pointer that nothing here frees, so ownership goes to the caller. An empty
    // name yields null before the counter moves, which means made counts only real controls.
    GLCtrlBase* CreateCtrl(const std::string& name) override {
        if (mCtrlName.empty()) return nullptr;
        ++made;
        if (hits) return new ChooserCtrl(name, mJournal, *hits);
        return new RecordingCtrl(name, mJournal);
    }
    int made = 0;
    // Decides at creation which kind of control is made: null gives a plain recorder, a set gives
    // a chooser. It therefore has to be assigned before the effect first becomes active.
    std::set<const void*>* hits = nullptr;

private:
    std::string mCtrlName;
    Journal& mJournal;
};

// Carries nothing but an effect list, which is what a target search needs from a block's
// attribute.
class EffectsAttribute final : public MediaAttribute {
public:
    explicit EffectsAttribute(const EffectList& effects)
        : MediaAttribute(nullptr, nullptr, effects, nullptr) {}
    std::shared_ptr<MediaAttribute> Clone(BlockAttribute*) override { return nullptr; }
    bool CanAddEffect(const std::shared_ptr<Resource>&) override { return false; }
};

// A block holding media attributes by id.
class FakeBlock final : public BlockAttribute {
public:
    FakeBlock() : BlockAttribute(nullptr, TimeKey(1000), false, {}) {}
    // Uses find instead of operator[], so a request for an unknown id returns null without adding
    // an empty entry to the map.
    std::shared_ptr<MediaAttribute> GetAttribute(const std::string& id) override {
        auto found = attributes.find(id);
        return found == attributes.end() ? nullptr : found->second;
    }
    std::map<std::string, std::shared_ptr<MediaAttribute>> attributes;
};

class GLControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        device = GlobalOpenGL::Instance().AcquireDevice("GLControllerTest", true);
        ASSERT_NE(device, nullptr);
    }
    void TearDown() override {
        // The controller was built on this device, so it is destroyed before the device is given
        // back.
        controller.reset();
        if (device) device->Recycle();
    }
    // Builds a controller with the given built-in controls. The two counters are wired through
    // different routes: updates through the constructor, renders through the geometry callbacks. A
    // later SetGeometryCallbacks call in a test has to pass the render counter again to keep
    // counting.
    void Make(int flags) {
        factory = std::make_shared<RecordingFactory>(journal);
        controller = std::make_unique<GLController>(
            device, nullptr, [this] { ++updates; }, flags, nullptr, factory);
        controller->SetGeometryCallbacks(
            nullptr, [this] { ++renders; }, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        // Drops whatever the controls recorded during construction, so each test starts from an
        // empty list.
        journal.calls.clear();
    }

    GLDevice* device = nullptr;
    // Declared before the factory and the controller, so it is destroyed after them and can still
    // take the destructor counts.
    Journal journal;
    std::shared_ptr<RecordingFactory> factory;
    std::unique_ptr<GLController> controller;
    int renders = 0;
    int updates = 0;
};

}  // namespace

// No fake takes the press, so it travels through all the controls and the journal shows the full
// dispatch order.
TEST_F(GLControllerTest, BusyControlGetsThePressBeforeTheActiveOne) {
    Make(GLController::kRefLineControl | GLController::kSplitControl | GLController::kViewportControl);
    EXPECT_EQ(journal.Of("press").size(), 0u);
    controller->mousePress(P(0.5, 0.5), 1, 0);
    EXPECT_EQ(journal.Of("press"), (std::vector<std::string>{"split", "transform", "refline", "viewport"}));
    journal.calls.clear();
    // With viewport and transform both busy, only viewport changes place: it moves from last to
    // first, while split still precedes the active transform.
    factory->viewport->busy = true;
    factory->transform->busy = true;
    controller->mousePress(P(0.5, 0.5), 1, 0);
    // A busy built-in control comes before the busy active one.
    EXPECT_EQ(journal.Of("press"), (std::vector<std::string>{"viewport", "split", "transform", "refline"}));
}

// The refline control is idle when the press arrives and becomes busy by taking it. That is the
// case in which the active transform control is cancelled and one render is requested.
TEST_F(GLControllerTest, PressTakenByAnotherBusyControlCancelsTheActiveOne) {
    Make(GLController::kRefLineControl);
    factory->refLine->takes = {"press"};
    factory->refLine->busyAfterTaking = true;
    factory->refLine->shapeWhenTaking = 5;
    const MouseShape shape = controller->mousePress(P(0.2, 0.3), 1, 0);
    EXPECT_EQ(shape.shape, 5);
    EXPECT_EQ(journal.Of("cancel"), (std::vector<std::string>{"transform"}));
    EXPECT_EQ(renders, 1);
    // Taken by the active control itself: nothing is cancelled.
    journal.calls.clear();
    // Swaps the roles. The refline control must be made idle and unwilling again, or it would
    // still compete for the press. The render count staying at 1 shows that the second press asked
    // for no extra render.
    factory->refLine->takes.clear();
    factory->refLine->busy = false;
    factory->transform->takes = {"press"};
    factory->transform->busyAfterTaking = true;
    controller->mousePress(P(0.2, 0.3), 1, 0);
    EXPECT_TRUE(journal.Of("cancel").empty());
    EXPECT_EQ(renders, 1);
}

// Unlike a press, a release is not stopped by the control that takes it: transform takes it, and
// refline and viewport still get it.
TEST_F(GLControllerTest, ReleaseReachesEveryControlThenThePendingPopupShowsOnce) {
    Make(GLController::kRefLineControl | GLController::kViewportControl);
    factory->transform->takes = {"release"};
    // The first popup request wins. Neither the second one nor the empty one with a null control
    // replaces it, so after the release only refline is asked to show "first".
    controller->ShowPopup(factory->refLine, PopupContent{1, "menu", "first", 0, {}});
    controller->ShowPopup(factory->viewport, PopupContent{2, "menu", "second", 0, {}});
    controller->ShowPopup(nullptr, PopupContent{});
    controller->mouseRelease(P(0.1, 0.1), 1, 0);
    EXPECT_EQ(journal.Of("release"), (std::vector<std::string>{"transform", "refline", "viewport"}));
    EXPECT_EQ(journal.Of("popup first"), (std::vector<std::string>{"refline"}));
    EXPECT_TRUE(journal.Of("popup second").empty());
    // The hover shape is refreshed by a move at the same place.
    EXPECT_EQ(journal.Of("move").size(), 3u);
    journal.calls.clear();
    // The pending popup was used up by the first release, so this one finds nothing to show.
    controller->mouseRelease(P(0.1, 0.1), 1, 0);
    EXPECT_TRUE(journal.Of("popup first").empty());
}

// A key that no control takes is followed by a move at the same point, and the shape from that
// move becomes the answer. Here transform refuses 'A' but takes the move, which yields 9 and ends
// the move's dispatch.
TEST_F(GLControllerTest, UnhandledKeyGivesTheHoverShapeAndEscapeReachesTheBuiltIns) {
    Make(GLController::kRefLineControl | GLController::kViewportControl);
    factory->transform->takes = {"move"};
    factory->transform->shapeWhenTaking = 9;
    EXPECT_EQ(controller->keyPress(P(0.4, 0.4), 'A', 0).shape, 9);
    EXPECT_EQ(journal.Of("move"), (std::vector<std::string>{"transform"}));

    journal.calls.clear();
    // Being busy and taking "key" makes transform the end of the line for ordinary keys, so the
    // calls to refline and viewport can only come from the special handling of Escape.
    factory->transform->busy = true;
    factory->transform->takes = {"key"};
    controller->keyPress(P(0.4, 0.4), GLController::kKeyEscape, 0);
    // Both built-ins get Escape before the busy active control takes it.
    EXPECT_EQ(journal.Of("key"), (std::vector<std::string>{"refline", "viewport", "transform"}));
    journal.calls.clear();
    // The same setup with an ordinary key: transform takes it and the built-ins see nothing.
    controller->keyPress(P(0.4, 0.4), 'B', 0);
    EXPECT_EQ(journal.Of("key"), (std::vector<std::string>{"transform"}));
}

TEST_F(GLControllerTest, TextGoesToTheActiveControlOnlyAndDragsCarryTheZoom) {
    Make(GLController::kViewportControl);
    // Viewport is willing to take text but is not active, so the insert fails without viewport
    // being asked.
    factory->viewport->takes = {"text"};
    EXPECT_FALSE(controller->stringInsert(u"abc"));
    EXPECT_EQ(journal.Of("text"), (std::vector<std::string>{"transform"}));
    factory->transform->takes = {"text", "dragMove"};
    EXPECT_TRUE(controller->stringInsert(u"abc"));

    // The second callback supplies the zoom, which the controller copies into the scale of the
    // shapes it passes on or returns.
    controller->SetMappingCallbacks(
        nullptr, [] { return ValueKey(2.5); }, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
        nullptr, nullptr);
    MouseShape shape;
    // Transform takes "dragMove" but not "dragEnter", so this returns false. The scale is filled
    // in all the same.
    EXPECT_FALSE(controller->dragEnter(shape));
    EXPECT_DOUBLE_EQ(static_cast<double>(shape.scale), 2.5);
    EXPECT_TRUE(controller->dragMove(P(0.3, 0.6), shape));
    EXPECT_DOUBLE_EQ(factory->transform->lastScale, 2.5);
    EXPECT_DOUBLE_EQ(static_cast<double>(controller->mousePress(P(0, 0), 1, 0).scale), 2.5);
}

// Controls are cached by the name the effect gives, not by effect: crop and crop2 both say
// "GLCrop", so together they make one control. Switching effects unbinds the control being left.
TEST_F(GLControllerTest, ActiveEffectReusesOneControlPerNameAndFallsBackToTheTransform) {
    Make(0);
    auto target = std::make_shared<int>(7);
    auto crop = std::make_shared<ControlledEffect>("GLCrop", journal);
    auto crop2 = std::make_shared<ControlledEffect>("GLCrop", journal);
    auto plain = std::make_shared<ControlledEffect>("", journal);
    controller->SetActiveEffect(crop, target);
    GLCtrlBase* cropControl = controller->GetActiveControl();
    ASSERT_NE(cropControl, factory->transform);
    EXPECT_EQ(cropControl->GetName(), "GLCrop");
    EXPECT_EQ(cropControl->GetController(), controller.get());
    EXPECT_EQ(cropControl->GetTarget(), target);
    EXPECT_EQ(journal.Of("unbind"), (std::vector<std::string>{"transform"}));
    controller->SetActiveEffect(crop2, target);
    EXPECT_EQ(controller->GetActiveControl(), cropControl);
    EXPECT_EQ(crop->made + crop2->made, 1);
    // The cast holds because ControlledEffect makes only RecordingCtrl objects or classes derived
    // from it. The reused control now has to point at the newer effect.
    EXPECT_EQ(static_cast<RecordingCtrl*>(cropControl)->bound, crop2);

    journal.calls.clear();
    // An effect with an empty control name has no control of its own, so the transform control
    // takes over: GLCrop is unbound, and transform is rebound with the new target.
    controller->SetActiveEffect(plain, target);
    EXPECT_EQ(controller->GetActiveControl(), factory->transform);
    EXPECT_EQ(journal.Of("unbind"), (std::vector<std::string>{"GLCrop"}));
    EXPECT_EQ(journal.Of("rebind"), (std::vector<std::string>{"transform"}));
    EXPECT_EQ(factory->transform->GetTarget(), target);
    // A null effect ends at the transform control too, so there is an active control even with
    // nothing selected.
    controller->SetActiveEffect(nullptr, nullptr);
    EXPECT_EQ(controller->GetActiveControl(), factory->transform);
}

// With nothing under the pointer, the last argument decides: false keeps the current target, true
// empties the choice and reports null through the callback. SetKeepTarget(true) overrides the
// emptying and fires the kept callback instead.
TEST_F(GLControllerTest, ChooseTargetKeepsOrEmptiesWhenNothingIsHit) {
    Make(0);
    auto current = std::make_shared<int>(1);
    auto other = std::make_shared<int>(2);
    std::vector<std::shared_ptr<void>> chosen;
    int kept = 0;
    // Replaces the callbacks set by Make, so the render counter is passed again. The third
    // callback reports a chosen target, the seventh reports that the current one was kept.
    controller->SetGeometryCallbacks(
        nullptr, [this] { ++renders; }, [&](const std::shared_ptr<void>& t, int) { chosen.push_back(t); },
        nullptr, nullptr, nullptr, [&] { ++kept; }, nullptr, nullptr);
    int listed = 0;
    controller->SetQueryCallbacks(
        nullptr, nullptr, nullptr,
        [&] {
            ++listed;
            return std::vector<GLController::HostEntry>{{current}, {other}};
        },
        nullptr, nullptr);
    // No entry has a block: nothing is hit.
    EXPECT_EQ(controller->ChooseTarget(P(0.5, 0.5), current, false), current);
    EXPECT_TRUE(chosen.empty());
    EXPECT_EQ(controller->ChooseTarget(P(0.5, 0.5), current, true), nullptr);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0], nullptr);
    controller->SetKeepTarget(true);
    EXPECT_EQ(controller->ChooseTarget(P(0.5, 0.5), current, true), current);
    EXPECT_EQ(kept, 1);
    // One host list query and one render for each of the three ChooseTarget calls, whatever their
    // outcome.
    EXPECT_EQ(listed, 3);
    EXPECT_EQ(renders, 3);
}

// Runs three searches over two entries whose hits the test controls, and checks both the returned
// target and the effect that ends up bound.
TEST_F(GLControllerTest, ChooseTargetWalksTheHostEntriesLastToFirst) {
    Make(0);
    std::set<const void*> hits;
    auto first = std::make_shared<int>(1);
    auto second = std::make_shared<int>(2);
    auto firstEffect = std::make_shared<ControlledEffect>("GLChooser", journal);
    auto secondEffect = std::make_shared<ControlledEffect>("GLChooser", journal);
    // Both effects share one set because they also share one control by name: whichever effect
    // makes it, the control has to answer for both targets.
    firstEffect->hits = secondEffect->hits = &hits;
    // The first block shows through its video attribute, the second is a title with a text attribute.
    auto firstBlock = std::make_shared<FakeBlock>();
    firstBlock->attributes["VideoAttribute"] =
        std::make_shared<EffectsAttribute>(MediaAttribute::EffectList{firstEffect});
    auto secondBlock = std::make_shared<FakeBlock>();
    secondBlock->attributes["TextAttribute"] =
        std::make_shared<EffectsAttribute>(MediaAttribute::EffectList{secondEffect});
    std::vector<std::shared_ptr<void>> selected;
    controller->SetGeometryCallbacks(
        nullptr, [this] { ++renders; }, [&](const std::shared_ptr<void>& t, int) { selected.push_back(t); },
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    // The fourth callback lists the entries in host order, the fifth gives the blocks of one
    // target. Each target here has exactly one block.
    controller->SetQueryCallbacks(
        nullptr, nullptr, nullptr,
        [&] {
            return std::vector<GLController::HostEntry>{{first}, {second}};
        },
        [&](const std::shared_ptr<void>& t) {
            return std::vector<GLController::Block>{t == first ? firstBlock : secondBlock};
        },
        nullptr);
    // Both targets count as hit, so the result depends on the search order alone: the last entry
    // wins.
    hits = {first.get(), second.get()};
    EXPECT_EQ(controller->ChooseTarget(P(0.5, 0.5), nullptr, true), second);
    EXPECT_EQ(selected, (std::vector<std::shared_ptr<void>>{second}));
    auto* active = static_cast<RecordingCtrl*>(controller->GetActiveControl());
    EXPECT_EQ(active->GetName(), "GLChooser");
    EXPECT_EQ(active->bound, secondEffect);
    // The active control's own target is left out of the search: the first entry is picked now.
    EXPECT_EQ(controller->ChooseTarget(P(0.5, 0.5), second, true), first);
    EXPECT_EQ(active->bound, firstEffect);
    EXPECT_EQ(firstEffect->made + secondEffect->made, 1);
    // Kept target: the current one stays, with the effect found bound to it.
    controller->SetKeepTarget(true);
    // Only second is hit while first is current. Keeping the target returns first and makes no new
    // selection, so the list stays at two entries, yet the bound effect does change to the one
    // that was hit.
    hits = {second.get()};
    EXPECT_EQ(controller->ChooseTarget(P(0.5, 0.5), first, true), first);
    EXPECT_EQ(active->bound, secondEffect);
    EXPECT_EQ(selected.size(), 2u);
}

// Covers three switches that interact: show, enable and all shown. The last overrides the other
// two for refline, split and viewport, but not for transform.
TEST_F(GLControllerTest, FlagsGiveTheVisibleAndLockedStatesAndPaintFollowsDispatchOrder) {
    Make(GLController::kRefLineControl | GLController::kSplitControl | GLController::kViewportControl);
    controller->SetShowControls(false);
    EXPECT_FALSE(controller->IsShowControls());
    for (RecordingCtrl* c : {factory->transform, factory->refLine, factory->split, factory->viewport}) {
        EXPECT_FALSE(c->IsVisible()) << c->GetName();
    }
    controller->SetEnableControls(false);
    // Disabling the controls also reaches the factory's viewport hook, besides locking the four
    // controls.
    EXPECT_FALSE(factory->viewportEnabled);
    for (RecordingCtrl* c : {factory->transform, factory->refLine, factory->split, factory->viewport}) {
        EXPECT_TRUE(c->IsLocked()) << c->GetName();
    }
    controller->SetAllControlsShown(true);
    for (RecordingCtrl* c : {factory->refLine, factory->split, factory->viewport}) {
        EXPECT_TRUE(c->IsVisible());
        EXPECT_FALSE(c->IsLocked());
    }
    EXPECT_FALSE(factory->transform->IsVisible());
    EXPECT_TRUE(factory->transform->IsLocked());
    controller->SetShowControls(false);
    EXPECT_TRUE(factory->refLine->IsVisible()) << "all shown wins over the show flag";
    // The show and enable settings were only overridden, not changed, so both come back: refline
    // is hidden and locked again.
    controller->SetAllControlsShown(false);
    EXPECT_FALSE(factory->refLine->IsVisible());
    EXPECT_TRUE(factory->refLine->IsLocked());

    journal.calls.clear();
    // A busy refline is painted first, ahead of split, transform and the idle viewport, just as a
    // press would be dispatched.
    factory->refLine->busy = true;
    controller->PaintControls(TimeKey());
    EXPECT_EQ(journal.Of("paint"), (std::vector<std::string>{"refline", "split", "transform", "viewport"}));
}

// The first half uses a controller with no callbacks and expects neutral answers, such as a 1920
// by 1080 canvas, a zoom of 1 and points mapped to themselves. The second half installs callbacks
// and checks their order.
TEST_F(GLControllerTest, WithoutCallbacksEveryServiceHasItsFallback) {
    {
        // A separate journal keeps the destruction counts of this controller apart from those of
        // the fixture.
        Journal own;
        auto made = std::make_shared<RecordingFactory>(own);
        auto bare = std::make_unique<GLController>(device, nullptr, nullptr, 1 | 2 | 4, nullptr, made);
        EXPECT_NE(bare->GetRefLineControl(), nullptr);
        EXPECT_NE(bare->GetSplitControl(), nullptr);
        EXPECT_NE(bare->GetViewportControl(), nullptr);
        EXPECT_EQ(bare->GetTransformControl()->GetController(), bare.get());
        EXPECT_EQ(bare->GetSplitControl()->GetController(), bare.get());
        EXPECT_DOUBLE_EQ(static_cast<double>(bare->GetCanvasSize().x), 1920.0);
        EXPECT_DOUBLE_EQ(static_cast<double>(bare->GetCanvasSize().y), 1080.0);
        EXPECT_DOUBLE_EQ(static_cast<double>(bare->GetZoom()), 1.0);
        EXPECT_DOUBLE_EQ(static_cast<double>(bare->GetPixelScale().x), 1.0);
        EXPECT_DOUBLE_EQ(static_cast<double>(bare->GetPixelScale().y), 1.0);
        EXPECT_DOUBLE_EQ(static_cast<double>(bare->GetValueOrOne()), 1.0);
        const PairF point = P(0.25, 0.75);
        EXPECT_DOUBLE_EQ(static_cast<double>(bare->MapToCanvas(point).x), 0.25);
        EXPECT_DOUBLE_EQ(static_cast<double>(bare->MapToWidget(point).y), 0.75);
        EXPECT_EQ(bare->RequestRepaint(), 0);
        EXPECT_TRUE(bare->GetHostList().empty());
        EXPECT_TRUE(bare->GetBlocks(nullptr).empty());
        EXPECT_TRUE(bare->QueryHostList(nullptr).empty());
        EXPECT_EQ(bare->GetCanvasRect(), nullptr);
        EXPECT_EQ(bare->GetMode(), 0);
        EXPECT_FALSE(bare->KeepsTarget());
        // These calls have no result to compare; they pass by returning normally although no
        // callback is set.
        bare->RequestRender();
        bare->RequestUpdate();
        bare->NotifyPointA(point);
        bare->NotifyPointB(point);
        bare->NotifyPointPair(ValueKey(2), point);
        bare.reset();
        // Comparing the whole map shows that each control was destroyed exactly once, with none
        // left over and none deleted twice.
        EXPECT_EQ(own.destroyed, (std::map<std::string, int>{
                                     {"transform", 1}, {"refline", 1}, {"split", 1}, {"viewport", 1}}));
    }
    // Point notifications refresh afterwards, and the mappers reach the device.
    Make(0);
    std::vector<std::string> seen;
    // The fourth callback doubles x. It is read back through the device at the end of the test:
    // 0.2 becomes 0.4, which proves the controller passed the mapper on.
    controller->SetMappingCallbacks(
        nullptr, nullptr, nullptr, [](PairF p) { return PairF(ValueKey(static_cast<double>(p.x) * 2), p.y); },
        nullptr, [&](PairF) { seen.push_back("pan"); }, [&](ValueKey, PairF) { seen.push_back("zoom"); },
        [] { return ValueKey(3); }, [&](PairF) { seen.push_back("fit"); }, [&] { seen.push_back("refresh"); },
        nullptr);
    controller->NotifyPointA(P(0, 0));
    controller->NotifyPointPair(ValueKey(1), P(0, 0));
    controller->NotifyPointB(P(0, 0));
    // Each notification is followed by its own refresh, so three notifications leave six entries.
    EXPECT_EQ(seen, (std::vector<std::string>{"pan", "refresh", "zoom", "refresh", "fit", "refresh"}));
    EXPECT_DOUBLE_EQ(static_cast<double>(controller->GetValueOrOne()), 3.0);
    EXPECT_DOUBLE_EQ(static_cast<double>(device->MapPoint(P(0.2, 0.5)).x), 0.4);
}

// Enters through the device rather than the controller, which proves that the controller's
// constructor hooked itself into the device callbacks.
TEST_F(GLControllerTest, DeviceCallbacksRouteToTheControls) {
    Make(0);
    factory->transform->takes = {"press"};
    factory->transform->shapeWhenTaking = 3;
    EXPECT_EQ(device->OnMousePress(P(0.1, 0.9), 1, 0).shape, 3);
    EXPECT_DOUBLE_EQ(static_cast<double>(factory->transform->lastPoint.y), 0.9);
}

// Sends a real Qt click through a 200 by 100 widget. Pixel (50, 25) gives x = 50 / 200 = 0.25; y
// is measured from the bottom, so it is 1 - 25 / 100 = 0.75.
TEST(GLControllerWidget, ClickOnThePreviewReachesAControlNormalised) {
    if (!HasDisplay()) GTEST_SKIP() << "no X display";
    GLDevice* device = CreateGLDevice(&GlobalOpenGL::Instance(), false, false);
    auto* widget = dynamic_cast<EglWidgetDevice*>(device);
    ASSERT_NE(widget, nullptr);
    widget->resize(200, 100);
    widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget, 30000));  // the X server is shared and may be busy
    Journal journal;
    auto factory = std::make_shared<RecordingFactory>(journal);
    {
        // The inner scope ends the controller before the widget it is attached to is deleted.
        GLController controller(device, nullptr, nullptr, 0, nullptr, factory);
        factory->transform->takes = {"press"};
        QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, QPoint(50, 25));
        ASSERT_EQ(journal.Of("press").size(), 1u);
        EXPECT_NEAR(static_cast<double>(factory->transform->lastPoint.x), 0.25, 0.01);
        EXPECT_NEAR(static_cast<double>(factory->transform->lastPoint.y), 0.75, 0.02);
        QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, QPoint(50, 25));
        EXPECT_EQ(journal.Of("release").size(), 1u);
    }
    delete widget;
}
