/*
 * Drives the viewport control through a GLController whose callbacks are replaced by recorders, so
 * pans, zooms and clicks can be compared as plain numbers. Pointer positions go in normalised to
 * the view, and pixels come out: pans in displayed-picture pixels, zoom anchors and click points
 * in view pixels. Some tests send events through the controller, which yields the cursor shape;
 * others call the control directly to see whether it accepted the event. The button argument is 1
 * for left, 2 for right and 0 for a hover.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ControllerTestSupport.h"
#include "src/effects/controls/GLControlFactory.h"
#include "src/effects/controls/GLController.h"
#include "src/effects/controls/GLViewportCtrl.h"

using namespace ctltest;

namespace {

// A preview host: view 800 x 600 (normalised canvas = normalised view), the displayed picture 1600 x 1200
// with its view corner at canvas (0.25, 0.5), zoom z; it records what the viewport control sends.
struct ViewHost {
    // The callbacks capture this, so a ViewHost must stay where it was built; a copy or move would
    // leave them writing into the old object. They are installed in the constructor body, after
    // the recorder members are initialised.
    explicit ViewHost(int flags = GLController::kViewportControl | GLController::kRefLineControl)
        : host(nullptr, nullptr, {}, flags) {
        host.SetGeometryCallbacks(
            nullptr, [this] { ++renders; }, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        // Only the exact origin maps to the picture corner (0.25, 0.5); other points pass through
        // unchanged. That corner gives the drag tests their starting offset, 1600 x 0.25 = 400 and
        // 1200 x 0.5 = 600.
        host.SetMappingCallbacks(
            [] { return P(800, 600); }, nullptr, [] { return P(1600, 1200); },
            [](PairF p) { return p.x == ValueKey(0.0) && p.y == ValueKey(0.0) ? P(0.25, 0.5) : p; }, nullptr,
            [this](PairF offset) { pans.push_back(offset); },
            [this](ValueKey change, PairF anchor) {
                zooms.push_back({change, anchor});
            },
            [this] { return ValueKey(zoom); }, [this](PairF p) { clicks.push_back(p); },
            [this] { ++viewChanged; }, nullptr);
        host.SetAllControlsShown(true);
        // The cast yields null unless the controller made a GLViewportCtrl. The first test asserts
        // this; the others dereference the pointer directly.
        viewport = dynamic_cast<GLViewportCtrl*>(host.GetViewportControl());
    }
    GLController host;
    GLViewportCtrl* viewport = nullptr;
    std::vector<PairF> pans;
    std::vector<std::pair<ValueKey, PairF>> zooms;
    std::vector<PairF> clicks;
    double zoom = 1.0;
    int renders = 0;
    int viewChanged = 0;
};

void ExpectPair(const PairF& p, double x, double y) {
    EXPECT_NEAR(p.x.value, x, 1e-9);
    EXPECT_NEAR(p.y.value, y, 1e-9);
}

}  // namespace

TEST(ViewportCtrl, TheDefaultFactoryMakesIt) {
    ViewHost h;
    ASSERT_NE(h.viewport, nullptr);
    EXPECT_EQ(h.viewport->GetName(), "GLViewportCtrl");
    h.host.SetEnableControls(false);
    EXPECT_FALSE(h.viewport->IsEnabled());
    h.host.SetEnableControls(true);
    EXPECT_TRUE(h.viewport->IsEnabled());
}

// The value sent is the difference between new and current zoom, not the factor. A step up
// multiplies by 1 / 0.9 and a step down by 0.9, so at zoom 2 a step up sends 2.2222 - 2 = 0.2222.
// The anchor is the pointer in view pixels: (0.5, 0.25) becomes (400, 150). Renders and view
// changes stay at three because the refused step triggers neither.
TEST(ViewportCtrl, WheelStepsSendTheZoomChangeAnchoredAtThePointer) {
    ViewHost h;
    EXPECT_TRUE(h.host.wheel(P(0.5, 0.25), 1, 0));
    EXPECT_TRUE(h.host.wheel(P(0.5, 0.25), -1, 0));
    h.zoom = 2.0;
    EXPECT_TRUE(h.host.wheel(P(0.1, 0.2), 1, 0));
    // A purely horizontal step is left to others.
    EXPECT_FALSE(h.host.wheel(P(0.5, 0.25), 0, 0));
    ASSERT_EQ(h.zooms.size(), 3u);
    EXPECT_NEAR(h.zooms[0].first.value, 1.1111111111111112 - 1.0, 1e-12);
    ExpectPair(h.zooms[0].second, 400, 150);
    EXPECT_NEAR(h.zooms[1].first.value, 0.9 - 1.0, 1e-12);
    EXPECT_NEAR(h.zooms[2].first.value, 2.0 * 1.1111111111111112 - 2.0, 1e-12);
    ExpectPair(h.zooms[2].second, 80, 120);
    EXPECT_EQ(h.renders, 3);
    EXPECT_EQ(h.viewChanged, 3);
}

// Each move is measured from the press point, not from the previous move, so returning to (0.5,
// 0.5) sends the original offset (400, 600) again. At (0.7, 0.4) the pointer has gone 160 right
// and 60 up, giving 240 and 660.
TEST(ViewportCtrl, ADragSendsAbsoluteOffsets) {
    ViewHost h;
    MouseShape shape = h.host.mousePress(P(0.5, 0.5), 1, 0);
    EXPECT_EQ(shape.shape, GLViewportCtrl::kClosedHand);
    EXPECT_TRUE(h.viewport->IsBusy());
    h.host.mouseMove(P(0.6, 0.5), 1, 0);
    h.host.mouseMove(P(0.7, 0.4), 1, 0);
    h.host.mouseMove(P(0.5, 0.5), 1, 0);
    ASSERT_EQ(h.pans.size(), 3u);
    // The offset at the press: 1600 x 0.25, 1200 x 0.5; the view moves against the pointer.
    ExpectPair(h.pans[0], 400 - 80, 600);
    ExpectPair(h.pans[1], 400 - 160, 600 + 60);
    ExpectPair(h.pans[2], 400, 600);
    h.host.mouseRelease(P(0.5, 0.5), 1, 0);
    EXPECT_FALSE(h.viewport->IsBusy());
    // A hover after the gesture claims the open hand and pans nothing.
    shape = h.host.mouseMove(P(0.2, 0.2), 0, 0);
    EXPECT_EQ(shape.shape, GLViewportCtrl::kOpenHand);
    EXPECT_EQ(h.pans.size(), 3u);
}

// Unlike the left button, a right press is accepted without making the control busy, because it
// may still turn out to be a click for the menu. The first move starts the pan: 0.1 of 600 is 60
// pixels down, so y drops to 540.
TEST(ViewportCtrl, ARightPressPansOnlyOnceItMoves) {
    ViewHost h;
    MouseShape shape;
    EXPECT_TRUE(h.viewport->mousePress(P(0.5, 0.5), 2, 0, shape));
    EXPECT_FALSE(h.viewport->IsBusy());
    EXPECT_TRUE(h.viewport->mouseMove(P(0.5, 0.6), 2, 0, shape));
    EXPECT_TRUE(h.viewport->IsBusy());
    ASSERT_EQ(h.pans.size(), 1u);
    ExpectPair(h.pans[0], 400, 600 - 60);
}

TEST(ViewportCtrl, SpaceMakesItBusyAndFirst) {
    ViewHost h;
    EXPECT_EQ(h.host.keyPress(P(0.5, 0.5), GLViewportCtrl::kKeySpace, 0).shape, GLViewportCtrl::kOpenHand);
    EXPECT_TRUE(h.viewport->IsBusy());
    MouseShape shape;
    // The release is handled, since the busy state ends, yet the return value is false so that the
    // event travels on to other controls.
    EXPECT_FALSE(h.viewport->keyRelease(P(0.5, 0.5), GLViewportCtrl::kKeySpace, 0, shape))
        << "others see the release too";
    EXPECT_FALSE(h.viewport->IsBusy());
    // Losing the focus forgets a held Space.
    h.host.keyPress(P(0.5, 0.5), GLViewportCtrl::kKeySpace, 0);
    h.host.focusOut();
    EXPECT_FALSE(h.viewport->IsBusy());
}

TEST(ViewportCtrl, DoubleClickTogglesWithTheLeftButtonOnly) {
    ViewHost h;
    MouseShape shape;
    // The refused right double click must leave no record, which is why exactly one click is
    // expected afterwards.
    EXPECT_FALSE(h.viewport->mouseDoubleClick(P(0.5, 0.5), 2, 0, shape));
    EXPECT_TRUE(h.viewport->mouseDoubleClick(P(0.5, 0.5), 1, 0, shape));
    ASSERT_EQ(h.clicks.size(), 1u);
    ExpectPair(h.clicks[0], 400, 300);
}

TEST(ViewportCtrl, HiddenOrLockedTakesNothingAndDropsItsGesture) {
    for (bool hide : {true, false}) {
        ViewHost h;
        // The fixture turned this on. It is turned off before the flag is set, and the press below
        // is still taken, so the later refusals come from the hidden or locked flag alone.
        h.host.SetAllControlsShown(false);
        MouseShape shape;
        ASSERT_TRUE(h.viewport->mousePress(P(0.5, 0.5), 1, 0, shape));
        if (hide) {
            h.viewport->SetVisible(false);
        } else {
            h.viewport->SetLocked(true);
        }
        // Setting the flag does not have to end the gesture itself; the next event is refused and
        // clears it. Without that, the control would stay busy with a drag that can no longer
        // finish.
        EXPECT_FALSE(h.viewport->mouseMove(P(0.6, 0.5), 1, 0, shape));
        EXPECT_FALSE(h.viewport->IsBusy()) << "the refused event ends the gesture";
        EXPECT_FALSE(h.viewport->mousePress(P(0.6, 0.5), 1, 0, shape));
        EXPECT_FALSE(h.viewport->wheel(P(0.6, 0.5), 1, 0));
        EXPECT_FALSE(h.viewport->mouseDoubleClick(P(0.6, 0.5), 1, 0, shape));
        EXPECT_TRUE(h.pans.empty());
        EXPECT_TRUE(h.zooms.empty());
    }
}

TEST(ViewportCtrl, ARightClickShowsTheHostsMenu) {
    ViewHost h;
    std::vector<PopupContent> shown;
    // The callback stands in for the popup and returns an empty list, meaning that no entry was
    // chosen.
    h.host.SetPopupQueryCallback([&](const PopupContent& menu) {
        shown.push_back(menu);
        return std::vector<int>{};
    });
    // No menu given: a right click shows nothing.
    h.host.mousePress(P(0.5, 0.5), 2, 0);
    h.host.mouseRelease(P(0.5, 0.5), 2, 0);
    EXPECT_TRUE(shown.empty());

    PopupContent entry;
    entry.id = 2;
    entry.name = "ExportCurrentImage";
    entry.flag = 1;
    PopupContent menu;
    menu.name = "GLViewportCtrl";
    menu.children = {entry};
    h.viewport->SetContextMenu(menu);
    h.host.mousePress(P(0.5, 0.5), 2, 0);
    h.host.mouseRelease(P(0.5, 0.5), 2, 0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].name, "GLViewportCtrl");
    ASSERT_EQ(shown[0].children.size(), 1u);
    EXPECT_EQ(shown[0].children[0].name, "ExportCurrentImage");

    // Within two view pixels it is still a click; a right drag of a tenth of the view pans instead;
    // a left click shows nothing.
    h.host.mousePress(P(0.5, 0.5), 2, 0);
    h.host.mouseRelease(P(0.5025, 0.5), 2, 0);
    EXPECT_EQ(shown.size(), 2u);
    h.host.mousePress(P(0.5, 0.5), 2, 0);
    h.host.mouseMove(P(0.6, 0.5), 2, 0);
    h.host.mouseRelease(P(0.6, 0.5), 2, 0);
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_FALSE(h.pans.empty());
    h.host.mousePress(P(0.5, 0.5), 1, 0);
    h.host.mouseRelease(P(0.5, 0.5), 1, 0);
    EXPECT_EQ(shown.size(), 2u);

    // Locked controls (a model load covers the preview) show no menu.
    h.host.SetAllControlsShown(false);
    h.host.SetEnableControls(false);
    h.host.mousePress(P(0.5, 0.5), 2, 0);
    h.host.mouseRelease(P(0.5, 0.5), 2, 0);
    EXPECT_EQ(shown.size(), 2u);
}
