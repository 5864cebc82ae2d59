// The list's base scene and its tiles on a real QGraphicsScene: registry, drag acceptance,
// rubber band, context-menu click, wheel, tile size signals and kinds, and the image tile's
// mouse rules and plain card.

#include <gtest/gtest.h>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include "src/app/app/AppWindowState.h"
#include "src/app/app/CNuvrelApp.h"
#include "src/host/plugins/CNuvrelData.h"
#include "src/host/resources/LocalResourceFolder.h"
#include "src/host/resources/LocalResourceManager.h"
#include "src/host/resources/ProjectResource.h"
#include "src/windows/imagelist/CResShortcutItem.h"
#include "src/windows/imagelist/CResourceScene.h"
#include "src/windows/imagelist/CSrcMimeData.h"

namespace {

// Stands in for a concrete list scene so that the base class can be driven by plain values. The
// hit test returns the hit flag whatever the point, each context-menu request only adds one to
// menus, and manager stays null until a test sets it, which is how the drag test gets a scene
// without a resource manager.
class TestScene : public CResourceScene {
public:
    // The application object is used without a check, so it has to exist before a scene is built.
    TestScene() : CResourceScene(CNuvrelApp::instance()->services()) {}
    std::shared_ptr<LocalResourceManager> manager;
    bool hit = false;
    int menus = 0;

    std::shared_ptr<LocalResourceManager> resourceManager() const override { return manager; }

protected:
    bool itemHitTest(const QPointF&) override { return hit; }
    // Counting instead of opening a menu keeps the test from waiting for someone to close it.
    void popMenuEvent(QGraphicsSceneMouseEvent*) override { ++menus; }
};

std::shared_ptr<LocalResourceManager> makeManager() {
    return std::make_shared<LocalResourceManager>(nullptr, nullptr, DataRootDecoderLookup());
}

// The tests' image cell: KindsAndTypes expects kind 8 and second kind 10 for a tile made from it.
CellPtr makeImageCell() {
    return std::make_shared<ProjectResource>(nullptr, "");
}

// Hands a made-up mouse event straight to the scene. No view takes part, so pos is in scene
// coordinates, and sendEvent runs the handlers before it returns, so a test can check the outcome
// on its next line.
void sendMouse(QGraphicsScene& scene, QEvent::Type type, Qt::MouseButton button, QPointF pos,
               Qt::KeyboardModifiers mods = {}) {
    QGraphicsSceneMouseEvent event(type);
    event.setButton(button);
    // The button set describes the state after the event: a release reports no button held, while
    // button() still names the one let go.
    event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::MouseButtons(button));
    event.setScenePos(pos);
    event.setPos(pos);
    // On a release this is the release point too. A distance from the press therefore has to come
    // from what was noted when the press event arrived.
    event.setButtonDownScenePos(button, pos);
    event.setModifiers(mods);
    QCoreApplication::sendEvent(&scene, &event);
}

// A scene with n image tiles of 50 x 50 in a row from x 100.
struct TileRow {
    TestScene scene;
    std::vector<CellPtr> cells;
    // Borrowed pointers: addItem hands each tile to the scene, which deletes it, so they are valid
    // only as long as the scene lives.
    std::vector<CResShortcutItem*> tiles;

    explicit TileRow(int n) {
        scene.setSceneRect(0, 0, 800, 200);
        for (int i = 0; i < n; ++i) {
            cells.push_back(makeImageCell());
            auto* tile = new CResShortcutItem(cells.back());
            tile->setSize(QSizeF(50, 50));
            // Tiles are 50 wide with a gap of 10: tile 0 covers x 100 to 150, tile 1 160 to 210,
            // tile 2 220 to 270, all from y 50 to 100. The rubber band test relies on these
            // numbers.
            tile->setPos(100 + 60 * i, 50);
            scene.addItem(tile);
            // addItem only places the tile in the graphics scene. The link between tile and cell
            // is a registry of its own, read by getCellItem and getItemCell.
            scene.addCellItem(tile, cells.back());
            QObject::connect(tile, &CResItemBase::selectChanged, &scene,
                             &CResourceScene::onItemSelectChanegd);
            tiles.push_back(tile);
        }
        // The hit rectangle is set at the first paint.
        QImage image(800, 200, QImage::Format_ARGB32);
        QPainter painter(&image);
        // The picture is thrown away, only the paint pass counts. A test that changes a tile's
        // size or scale afterwards has to render again before it sends presses, as
        // DragThresholdIsEightTimesScale does.
        scene.render(&painter);
    }
};

}  // namespace

// Sends enter, move and leave for every row that has a manager. The rows say that files are taken
// as a copy unless the drop lock is on, that list data is taken as a move even under the lock, and
// that neither kind is taken without a manager.
TEST(CResourceScene, DragAcceptance) {
    struct Case {
        bool manager, lock, urls, listData;
        bool accepted;
        Qt::DropAction action;  // expected drop action after enter
    };
    // The second and third rows differ only in the list data: with lock and urls alone the drag is
    // refused, with list data added it is accepted as a move, so list data outranks both the lock
    // and the urls.
    const Case cases[] = {
        {true, false, true, false, true, Qt::CopyAction},
        {true, true, true, false, false, Qt::CopyAction},
        {true, true, true, true, true, Qt::MoveAction},
        {true, false, false, true, true, Qt::MoveAction},
        {false, false, true, false, false, Qt::CopyAction},
        {false, false, false, true, false, Qt::CopyAction},
        {true, false, false, false, false, Qt::CopyAction},
    };
    for (const Case& c : cases) {
        TestScene scene;
        if (c.manager) scene.manager = makeManager();
        scene.setDropLock(c.lock);
        for (QEvent::Type type : {QEvent::GraphicsSceneDragEnter, QEvent::GraphicsSceneDragMove,
                                  QEvent::GraphicsSceneDragLeave}) {
            // Without a manager only the enter event is checked.
            if (!c.manager && type != QEvent::GraphicsSceneDragEnter) continue;
            CSrcMimeData data;
            if (!c.listData) {
                // Plain data: hasFormat("Resource") must be false.
            }
            QMimeData plain;
            // A new CSrcMimeData already reports the "Resource" format, so choosing this object is
            // all it takes to mark the drag as list data. Urls can be added to either object.
            QMimeData* mime = c.listData ? static_cast<QMimeData*>(&data) : &plain;
            if (c.urls) mime->setUrls({QUrl::fromLocalFile("/tmp/x.png")});
            QGraphicsSceneDragDropEvent event(type);
            event.setMimeData(mime);
            event.setProposedAction(Qt::CopyAction);
            // Copy is the starting value, so a row that expects Copy also passes when enter leaves
            // the action alone. Only the rows that expect Move show that enter sets it.
            event.setDropAction(Qt::CopyAction);
            event.setPossibleActions(Qt::CopyAction | Qt::MoveAction);
            // Qt events start out accepted; without this an event nobody handled would look
            // accepted in the rows that expect a refusal.
            event.setAccepted(false);
            QCoreApplication::sendEvent(&scene, &event);
            EXPECT_EQ(event.isAccepted(), c.accepted)
                << c.manager << c.lock << c.urls << c.listData << " type " << type;
            if (type == QEvent::GraphicsSceneDragEnter) {
                EXPECT_EQ(event.dropAction(), c.action);
            }
        }
    }
}

// The scene holds no tiles, so the faked hit flag alone decides. The release in the middle ends
// the first press, so that the second one starts afresh at the same point with the flag off.
TEST(CResourceScene, PressOnHitAreaStartsNoRubberBand) {
    TestScene scene;
    scene.setSceneRect(0, 0, 400, 300);
    scene.hit = true;
    sendMouse(scene, QEvent::GraphicsSceneMousePress, Qt::LeftButton, {10, 10});
    EXPECT_FALSE(scene.isRubberBandActive());
    sendMouse(scene, QEvent::GraphicsSceneMouseRelease, Qt::LeftButton, {10, 10});
    scene.hit = false;
    sendMouse(scene, QEvent::GraphicsSceneMousePress, Qt::LeftButton, {10, 10});
    EXPECT_TRUE(scene.isRubberBandActive());
}

// Follows one band from press to release at two scales. The short move is 3.9 at scale 1, under a
// threshold of 4, and 7.8 at scale 2, under 8, so a threshold that ignored the scale would fail
// the second round.
TEST(CResourceScene, RubberBandThresholdAndOneSignalAtRelease) {
    for (double scale : {1.0, 2.0}) {
        TileRow row(3);
        row.scene.setScale(scale);
        QSignalSpy spy(&row.scene, &CResourceScene::sig_screneSelectItem);
        sendMouse(row.scene, QEvent::GraphicsSceneMousePress, Qt::LeftButton, {90, 20});
        // Signals sent by the press itself form the baseline, so the test does not depend on
        // whether a press emits one.
        const int afterPress = spy.size();
        // Under 4 x scale in both directions: nothing is selected.
        sendMouse(row.scene, QEvent::GraphicsSceneMouseMove, Qt::LeftButton,
                  {90 + 3.9 * scale, 20 + 3.9 * scale});
        EXPECT_TRUE(row.scene.selectedItems().isEmpty());
        EXPECT_TRUE(row.scene.selectionRect().isNull());
        // Beyond it the band covers the first two tiles, the list signal waits for the release.
        sendMouse(row.scene, QEvent::GraphicsSceneMouseMove, Qt::LeftButton, {215, 120});
        // The band runs from (90, 20) to (215, 120). It takes in tile 0 up to x 150 and tile 1 up
        // to 210, and stops 5 short of tile 2 at 220.
        EXPECT_EQ(row.scene.selectedItems().size(), 2);
        EXPECT_EQ(spy.size(), afterPress);
        sendMouse(row.scene, QEvent::GraphicsSceneMouseRelease, Qt::LeftButton, {215, 120});
        // Has to be fatal: the next line takes the last recorded signal, which must exist.
        ASSERT_EQ(spy.size(), afterPress + 1);
        const auto list = spy.last().at(0).value<QList<CellPtr>>();
        EXPECT_EQ(list.size(), 2);
        EXPECT_FALSE(row.scene.isRubberBandActive());
    }
}

TEST(CResourceScene, RightClickNearItsPressOpensTheMenu) {
    struct Case {
        QPointF offset;
        int menus;
    };
    // Staying near the press on one axis is enough. (10, 2) and (3, 30) open the menu although the
    // other axis moved 10 and 30; only (10, 10), far on both, does not.
    for (const Case& c : {Case{{10, 2}, 1}, Case{{10, 10}, 0}, Case{{0, 0}, 1}, Case{{3, 30}, 1}}) {
        TestScene scene;
        scene.setSceneRect(0, 0, 400, 300);
        sendMouse(scene, QEvent::GraphicsSceneMousePress, Qt::RightButton, {100, 100});
        sendMouse(scene, QEvent::GraphicsSceneMouseRelease, Qt::RightButton, QPointF(100, 100) + c.offset);
        EXPECT_EQ(scene.menus, c.menus) << c.offset.x() << "," << c.offset.y();
    }
}

TEST(CResourceScene, WheelStepsHalfOf65TimesScale) {
    struct Case {
        int delta;
        double scale;
        int maximum, start, expected;
    };
    // At scale 1 the step is 65 / 2 = 32.5: 50 - 32.5 = 17.5 becomes 17 and 50 + 32.5 = 82.5
    // becomes 82. The fraction is cut from the new value, as cutting the step first would give 50
    // - 32 = 18. Only the sign of the delta counts, and 0 goes the same way as a positive one. At
    // scale 2 a delta of -1 asks for 50 + 65 = 115, which the range limits to 100.
    const Case cases[] = {{0, 1.0, 100, 50, 17},   {120, 1.0, 100, 50, 17}, {-120, 1.0, 100, 50, 82},
                          {-1, 2.0, 100, 50, 100}, {120, 1.0, 100, 10, 0},  {-120, 1.0, 0, 0, 0}};
    // This belongs to the shared application object, not to the scene, and stays set after the
    // test.
    CNuvrelApp::instance()->windowState().setListExpanded(true);
    for (const Case& c : cases) {
        TestScene scene;
        scene.setSceneRect(0, 0, 400, 300);
        QSlider slider;
        scene.setVerSlider(&slider);
        scene.setScale(c.scale);
        // The range comes before the value because a slider clamps the value to its current range.
        // Both come after the scene's setters, so nothing those do to the slider can alter the
        // case.
        slider.setRange(0, c.maximum);
        slider.setValue(c.start);
        QGraphicsSceneWheelEvent event(QEvent::GraphicsSceneWheel);
        event.setDelta(c.delta);
        QCoreApplication::sendEvent(&scene, &event);
        EXPECT_EQ(slider.value(), c.expected) << c.delta << " " << c.scale;
    }
}

TEST(CResourceScene, RegistryKeepsBothDirections) {
    TestScene scene;
    auto a = makeImageCell();
    auto b = makeImageCell();
    // Never passed to addItem, so it stays a plain local the scene does not own; the registry
    // works without that step.
    CResShortcutItem tile(a);
    scene.addCellItem(&tile, a);
    EXPECT_EQ(scene.getCellItem(a), &tile);
    EXPECT_EQ(scene.getItemCell(&tile), a);
    // Removing an unknown cell must leave the other entries alone: the count stays 1 and tile
    // still leads to a.
    scene.removeCellItem(b);  // never added
    EXPECT_EQ(scene.registeredCount(), 1);
    EXPECT_EQ(scene.getItemCell(&tile), a);
    scene.removeCellItem(a);
    EXPECT_EQ(scene.getCellItem(a), nullptr);
    EXPECT_EQ(scene.getItemCell(&tile), nullptr);
}

TEST(CResItemBase, SizeSignals) {
    CResShortcutItem tile(makeImageCell());
    tile.setSize(QSizeF(100, 100));
    // The spies are attached after the first setSize, so the starting size of 100 x 100 is not
    // counted.
    QSignalSpy size(&tile, &CResItemBase::sizeChanged);
    QSignalSpy width(&tile, &CResItemBase::widthChanged);
    QSignalSpy height(&tile, &CResItemBase::heightChanged);
    // Half a pixel is enough for the size signal but not for the width signal. Setting the same
    // size again sends neither.
    tile.setSize(QSizeF(100.5, 100));
    EXPECT_EQ(size.size(), 1);
    EXPECT_EQ(width.size(), 0);
    tile.setSize(QSizeF(100.5, 100));
    EXPECT_EQ(size.size(), 1);
    tile.setHeightNotify(false);
    tile.setSize(QSizeF(100.5, 150));
    EXPECT_EQ(size.size(), 2);
    EXPECT_EQ(height.size(), 0);
    tile.setHeightNotify(true);
    // Height goes from 150 back to 100 and is reported, which shows that 150 was stored while the
    // notification was off; measured against the earlier 100 there would be no change.
    tile.setSize(QSizeF(200, 100));
    EXPECT_EQ(width.size(), 1);
    EXPECT_EQ(height.size(), 1);
    EXPECT_EQ(tile.baseSize(), QSizeF(200, 100));
}

TEST(CResItemBase, KindsAndTypes) {
    struct Case {
        CellPtr cell;
        int kind, second;
    };
    // The folder's first argument selects the kind: 0 gives 2, 1 gives 5, 2 gives 7, 3 gives 6 and
    // 9 gives 8. An image cell is kind 8 as well, so only the second kind, 10 against 0, tells
    // those two apart.
    const Case cases[] = {
        {makeImageCell(), 8, 10},
        {std::make_shared<LocalResourceFolder>(2, ""), 7, 0},
        {std::make_shared<LocalResourceFolder>(0, ""), 2, 0},
        {std::make_shared<LocalResourceFolder>(1, ""), 5, 0},
        {std::make_shared<LocalResourceFolder>(3, ""), 6, 0},
        {std::make_shared<LocalResourceFolder>(9, ""), 8, 0},
    };
    for (const Case& c : cases) {
        CResShortcutItem tile(c.cell);
        EXPECT_EQ(tile.kind(), c.kind);
        EXPECT_EQ(tile.secondKind(), c.second);
    }
    CResShortcutItem tile(makeImageCell());
    // Qt reserves item types below UserType, 65536. The base item is UserType + 1 and this tile
    // UserType + 5; distinct numbers are what qgraphicsitem_cast relies on.
    EXPECT_EQ(tile.type(), 65541);
    CResItemBase base;
    EXPECT_EQ(base.type(), 65537);
    CSrcMimeData data;
    EXPECT_TRUE(data.hasFormat("Resource"));
    EXPECT_FALSE(data.hasFormat("text/plain"));
    // The built-in "Resource" format comes on top of the ordinary ones, which still appear once
    // their data is set.
    data.setText("x");
    EXPECT_TRUE(data.hasFormat("text/plain"));
}

TEST(CResShortcutItem, PressInsideBorderDoesNothing) {
    TileRow row(1);
    CResShortcutItem* tile = row.tiles[0];
    QSignalSpy pressed(tile, &CResItemBase::pressItemCell);
    // 1 pixel inside the paint rectangle: outside the hit rectangle (2 pixels in).
    sendMouse(row.scene, QEvent::GraphicsSceneMousePress, Qt::LeftButton, tile->pos() + QPointF(1, 1));
    sendMouse(row.scene, QEvent::GraphicsSceneMouseRelease, Qt::LeftButton, tile->pos() + QPointF(1, 1));
    EXPECT_FALSE(tile->isSelected());
    EXPECT_EQ(pressed.size(), 0);
    EXPECT_EQ(row.scene.getCurrentCell(), nullptr);
    // Inside it a click makes the cell current (drawn with the current outline, not selected).
    sendMouse(row.scene, QEvent::GraphicsSceneMousePress, Qt::LeftButton, tile->pos() + QPointF(25, 25));
    sendMouse(row.scene, QEvent::GraphicsSceneMouseRelease, Qt::LeftButton, tile->pos() + QPointF(25, 25));
    EXPECT_TRUE(tile->isCurrent() || row.scene.getCurrentCell() == row.cells[0]);
    EXPECT_EQ(pressed.size(), 1);
    EXPECT_EQ(row.scene.getCurrentCell(), row.cells[0]);
}

// At scale 2 the threshold is 8 x 2 = 16, so a move of 15 is still a click and 17 is a drag. The
// tile is enlarged to 100 so that the pointer, ending at most 27 from its left edge, never leaves
// it.
TEST(CResShortcutItem, DragThresholdIsEightTimesScale) {
    for (auto [distance, drag] : {std::pair{15.0, false}, std::pair{17.0, true}}) {
        TileRow row(1);
        CResShortcutItem* tile = row.tiles[0];
        tile->setDpiScale(2.0);
        tile->setSize(QSizeF(100, 100));
        QImage image(800, 200, QImage::Format_ARGB32);
        QPainter painter(&image);
        // Scale and size changed after the fixture's own paint, so the tile is painted again
        // before the press.
        row.scene.render(&painter);
        QSignalSpy pressed(tile, &CResItemBase::pressItemCell);
        const QPointF start = tile->pos() + QPointF(10, 10);
        sendMouse(row.scene, QEvent::GraphicsSceneMousePress, Qt::LeftButton, start);
        sendMouse(row.scene, QEvent::GraphicsSceneMouseMove, Qt::LeftButton, start + QPointF(distance, 0));
        sendMouse(row.scene, QEvent::GraphicsSceneMouseRelease, Qt::LeftButton, start + QPointF(distance, 0));
        // A drag selects the tile but is no click: no current cell, no press signal.
        EXPECT_EQ(pressed.size(), drag ? 0 : 1) << distance;
        EXPECT_EQ(row.scene.getCurrentCell() == nullptr, drag) << distance;
        EXPECT_EQ(tile->isSelected(), drag) << distance;
    }
}

// Both clicks go to the same tile, so the second starts from whatever the first left. Shift sends
// no press signal. Control sends it and selects the tile, yet leaves the current cell empty,
// unlike a plain click, which sets it.
TEST(CResShortcutItem, ShiftAndControlReleases) {
    TileRow row(2);
    CResShortcutItem* tile = row.tiles[1];
    QSignalSpy pressed(tile, &CResItemBase::pressItemCell);
    const QPointF at = tile->pos() + QPointF(25, 25);
    sendMouse(row.scene, QEvent::GraphicsSceneMousePress, Qt::LeftButton, at, Qt::ShiftModifier);
    sendMouse(row.scene, QEvent::GraphicsSceneMouseRelease, Qt::LeftButton, at, Qt::ShiftModifier);
    EXPECT_EQ(pressed.size(), 0);
    EXPECT_EQ(row.scene.getCurrentCell(), nullptr);
    sendMouse(row.scene, QEvent::GraphicsSceneMousePress, Qt::LeftButton, at, Qt::ControlModifier);
    sendMouse(row.scene, QEvent::GraphicsSceneMouseRelease, Qt::LeftButton, at, Qt::ControlModifier);
    EXPECT_EQ(pressed.size(), 1);
    EXPECT_TRUE(tile->isSelected());
    EXPECT_EQ(row.scene.getCurrentCell(), nullptr);
}

TEST(CResShortcutItem, NoPixelsAndNoFileDrawThePlainCard) {
    TileRow row(1);
    CResShortcutItem* tile = row.tiles[0];
    QImage image(800, 200, QImage::Format_ARGB32);
    // A new QImage has undefined pixels. The black fill gives a known background that shows
    // wherever the tile paints nothing.
    image.fill(Qt::black);
    QPainter painter(&image);
    // The empty target means the whole image, and the source is the 800 x 200 scene rectangle, so
    // scene coordinates equal image pixels and can be used below to pick them.
    row.scene.render(&painter, QRectF(), row.scene.sceneRect());
    painter.end();
    const QPoint centre = (tile->pos() + QPointF(25, 25)).toPoint();
    EXPECT_EQ(image.pixelColor(centre), QColor(49, 49, 49));
    EXPECT_FALSE(tile->hasThumbnail());
    // Outside the hit rectangle the card is transparent (the black background shows).
    EXPECT_EQ(image.pixelColor((tile->pos() + QPointF(0.5, 25)).toPoint()), QColor(0, 0, 0));
}
