// The preview's overlay dialog: what it relays, how it places its overlays, the loading and tip
// states, the decode overlay and the right-click menu.

#include <gtest/gtest.h>
#include <QActionGroup>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "src/app/app/CNuvrelApp.h"
#include "src/app/settings/CGlobal.h"
#include "src/app/settings/CLanguage.h"
#include "src/platform/component/CCheckBox.h"
#include "src/platform/component/CTextSvgButton.h"
#include "tests/windows/mainwindow/overlays/OverlayTestSupport.h"
#include "src/windows/mainwindow/CPlayerScaleWidget.h"
#include "src/windows/mainwindow/NuvrelDecodecWidget.h"
#include "src/windows/mainwindow/NuvrelSuperLoadWidget.h"
#include "src/windows/mainwindow/NuvrelSuperTipWidget.h"
#include "src/windows/mainwindow/PlayDialog.h"

using overlaytest::WaitFor;

namespace {

struct DialogFixture {
    DialogFixture() {
        host.resize(1000, 800);
        host.show();
        dialog = new PlayDialog(CNuvrelApp::instance()->services(), &host);
        dialog->resize(1000, 800);
    }
    QWidget host;
    PlayDialog* dialog;
};

std::vector<VideoAIEffect::Operation> twoModels() {
    VideoAIEffect::Operation first;
    first.category = "super_resolution";
    VideoAIEffect::Operation second;
    second.category = "face_enhance";
    return {first, second};
}

PopupContent entry(int id, const std::string& name, int flag = 1) {
    PopupContent content;
    content.id = id;
    content.name = name;
    content.flag = flag;
    return content;
}

}  // namespace

TEST(PlayDialog, WindowSetUpAndZoomWidthByLanguage) {
    DialogFixture f;
    EXPECT_TRUE(f.dialog->windowFlags().testFlag(Qt::Tool));
    EXPECT_TRUE(f.dialog->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(f.dialog->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_FALSE(f.dialog->isModal());
    const bool japanese = CLanguage::getInstance()->getLang() == "ja";
    EXPECT_EQ(f.dialog->zoomWidget()->width(), japanese ? 100 : 88);
    EXPECT_EQ(f.dialog->zoomWidget()->height(), 52);
    EXPECT_TRUE(f.dialog->zoomWidget()->isHidden());
    EXPECT_TRUE(f.dialog->decodeWidget()->isHidden());
    EXPECT_EQ(f.dialog->decodeWidget()->size(), QSize(100, 100));
    EXPECT_TRUE(f.dialog->autoStartBar()->isHidden());
    EXPECT_EQ(f.dialog->autoStartCheck()->getText(), "Auto start next time");
}

TEST(PlayDialogJapanese, ZoomControlIsWider) {
    if (CLanguage::getInstance()->getLang() != "ja") GTEST_SKIP() << "the Japanese run checks this";
    DialogFixture f;
    EXPECT_EQ(f.dialog->zoomWidget()->width(), 100);
    EXPECT_EQ(f.dialog->zoomWidget()->refreshButton()->width(), 96);
}

TEST(PlayDialog, ZoomRequestsAndRefreshAreRelayed) {
    DialogFixture f;
    f.dialog->show();
    f.dialog->setZoomPercent(80.7);
    ASSERT_TRUE(f.dialog->zoomWidget()->isVisible());
    EXPECT_EQ(f.dialog->zoomWidget()->zoomButton()->getText(), "80%");
    QSignalSpy scale(f.dialog, &PlayDialog::sendPlayerScale);
    QSignalSpy refresh(f.dialog, &PlayDialog::sendPlayerRefresh);

    // A double click on the zoom value asks for 100 %.
    CTextSvgButton* zoomButton = f.dialog->zoomWidget()->zoomButton();
    QTest::mouseClick(zoomButton, Qt::LeftButton);
    QTest::mouseDClick(zoomButton, Qt::LeftButton);
    QTest::mouseRelease(zoomButton, Qt::LeftButton);
    ASSERT_EQ(scale.count(), 1);
    EXPECT_EQ(scale.at(0).at(0).toInt(), 100);

    emit f.dialog->zoomWidget()->PlayerScaleChanged(0);
    ASSERT_EQ(scale.count(), 2);
    EXPECT_EQ(scale.at(1).at(0).toInt(), 0);

    QTest::mouseClick(f.dialog->zoomWidget()->refreshButton(), Qt::LeftButton);
    EXPECT_EQ(refresh.count(), 1);

    // Hidden by the panel: a new zoom value does not bring it back.
    f.dialog->setZoomVisible(false);
    f.dialog->setZoomPercent(50);
    EXPECT_FALSE(f.dialog->zoomWidget()->isVisible());
    f.dialog->setZoomVisible(true);
    EXPECT_TRUE(f.dialog->zoomWidget()->isVisible());
    // While images are loading the zoom control is not shown.
    f.dialog->setZoomVisible(false);
    CNuvrelApp::instance()->setResourceLoading(true);
    f.dialog->setZoomVisible(true);
    EXPECT_FALSE(f.dialog->zoomWidget()->isVisible());
    CNuvrelApp::instance()->setResourceLoading(false);
}

TEST(PlayDialog, LoadingOverlayAndTipStates) {
    DialogFixture f;
    f.dialog->show();
    // An empty model list shows the overlay but starts nothing.
    f.dialog->onPlayerLoadSuperAi({}, false);
    NuvrelSuperLoadWidget* load = f.dialog->loadWidget();
    ASSERT_NE(load, nullptr);
    EXPECT_TRUE(load->isVisible());
    EXPECT_TRUE(load->requestedOperations().empty());
    EXPECT_TRUE(f.dialog->isLoading());
    EXPECT_FALSE(f.dialog->zoomWidget()->isEnabled());
    EXPECT_TRUE(f.dialog->autoStartBar()->isVisible());
    EXPECT_EQ(f.dialog->autoStartBar()->y(), load->y() + load->height() + 2);

    // During a load the tip answers true and shows nothing.
    EXPECT_TRUE(f.dialog->showTip(true));
    EXPECT_EQ(f.dialog->tipWidget(), nullptr);

    // The load ends: the finish carries the force flag of the load.
    QSignalSpy finished(f.dialog, &PlayDialog::sendModelLoadFinish);
    emit load->sendLoadFinish(true, false);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).toBool(), true);
    EXPECT_EQ(finished.at(0).at(1).toBool(), false);
    EXPECT_EQ(finished.at(0).at(2).toBool(), false);
    EXPECT_FALSE(f.dialog->isLoading());

    // A list of models is handed to the overlay.
    f.dialog->onPlayerLoadSuperAi(twoModels(), true);
    ASSERT_EQ(load->requestedOperations().size(), 2u);
    EXPECT_EQ(load->requestedOperations()[1].category, "face_enhance");
    emit load->sendLoadFinish(false, true);
    EXPECT_EQ(finished.last().at(2).toBool(), true);

    // The overlay blocks the preview: zoom disabled and reported, and back.
    QSignalSpy blocked(f.dialog, &PlayDialog::sendLoadModeState);
    emit load->sendLoadWidgetState(true);
    EXPECT_FALSE(f.dialog->zoomWidget()->isEnabled());
    emit load->sendLoadWidgetState(false);
    EXPECT_TRUE(f.dialog->zoomWidget()->isEnabled());
    ASSERT_EQ(blocked.count(), 2);
    EXPECT_TRUE(blocked.at(0).at(0).toBool());
    EXPECT_FALSE(blocked.at(1).at(0).toBool());

    // Cancel: loading ends, the overlay goes back to state 0 and the panel hears of it.
    QSignalSpy cancel(f.dialog, &PlayDialog::sendLoacCancel);
    f.dialog->onPlayerLoadSuperAi({}, false);
    load->setLoadState(3);
    emit load->sendLoadCancel();
    EXPECT_EQ(cancel.count(), 1);
    EXPECT_FALSE(f.dialog->isLoading());
    EXPECT_EQ(load->getLoadState(), 0);

    // Retired after a completed inference: it stays with state 5; without completion it hides.
    f.dialog->setLoadWidgetVisible(true, false);
    load->showLoadSuccess(7);
    EXPECT_EQ(f.dialog->getLoadState(), 3);
    f.dialog->setLoadWidgetVisible(false, true);
    EXPECT_TRUE(load->isVisible());
    EXPECT_EQ(load->getLoadState(), 5);
    EXPECT_FALSE(f.dialog->autoStartBar()->isVisible());
    f.dialog->showInferenceFailed();
    EXPECT_EQ(load->getLoadState(), 6);
    f.dialog->setLoadWidgetVisible(true, false);
    load->setLoadState(0);
    f.dialog->setLoadWidgetVisible(false, true);
    EXPECT_FALSE(load->isVisible());
    EXPECT_EQ(f.dialog->getLoadState(), 0);

    // Not loading: the tip shows, with the strip under it, and hides the load overlay.
    f.dialog->setLoadWidgetVisible(true, false);
    f.dialog->clearLoading();
    EXPECT_FALSE(f.dialog->showTip(true));
    ASSERT_NE(f.dialog->tipWidget(), nullptr);
    EXPECT_TRUE(f.dialog->isTipVisible());
    EXPECT_FALSE(load->isVisible());
    EXPECT_TRUE(f.dialog->autoStartBar()->isVisible());
    EXPECT_EQ(f.dialog->autoStartBar()->y(),
              f.dialog->tipWidget()->y() + f.dialog->tipWidget()->height() + 2);
    EXPECT_FALSE(f.dialog->showTip(false));
    EXPECT_FALSE(f.dialog->isTipVisible());
    EXPECT_FALSE(f.dialog->autoStartBar()->isVisible());
}

TEST(PlayDialog, AutoStartStripFollowsTheSetting) {
    DialogFixture f;
    f.dialog->show();
    CGlobal::getInstance()->viewSettings().setNextImageAutoRand(false);
    f.dialog->showTip(true);
    CCheckBox* check = f.dialog->autoStartCheck();
    EXPECT_FALSE(check->isChecked());
    QTest::mouseClick(check, Qt::LeftButton);
    EXPECT_TRUE(CGlobal::getInstance()->viewSettings().getNextImageAutoRand());
    // Changed elsewhere: the application's signal brings the box in line.
    CGlobal::getInstance()->viewSettings().setNextImageAutoRand(false);
    emit CNuvrelApp::instance()->sendUpRandFlag();
    EXPECT_FALSE(check->isChecked());
    // The local-models setting changed elsewhere: the tip follows and the panel hears of it.
    QSignalSpy local(f.dialog, &PlayDialog::sendUseLocalModelOnly);
    const bool before = CGlobal::getInstance()->modelSettings().getUseLocalModelOnly();
    CGlobal::getInstance()->modelSettings().setUseLocalModelOnly(!before);
    emit CNuvrelApp::instance()->sendUpRandFlag();
    EXPECT_EQ(local.count(), 1);
    CGlobal::getInstance()->modelSettings().setUseLocalModelOnly(before);
}

TEST(PlayDialog, PlacesOverlaysAtScaleTwo) {
    DialogFixture f;
    f.dialog->updateUI(2.0);
    f.dialog->onPlayerLoadSuperAi({}, false);
    f.dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.dialog));
    f.dialog->resize(1000, 800);
    NuvrelSuperLoadWidget* load = f.dialog->loadWidget();
    EXPECT_EQ(load->size(), QSize(600, 376));
    EXPECT_EQ(load->pos(), QPoint(352, 248));
    EXPECT_EQ(f.dialog->zoomWidget()->size(), QSize(176, 104));
    EXPECT_EQ(f.dialog->zoomWidget()->pos(), QPoint(784, 672));
    EXPECT_EQ(f.dialog->decodeWidget()->pos(), QPoint(400, 300));
    EXPECT_EQ(f.dialog->autoStartBar()->styleSheet(),
              "QWidget {background:rgba(16,16,16,5); border-radius:8px;}");
    EXPECT_EQ(load->styleSheet(),
              "NuvrelSuperLoadWidget {background:rgba(16,16,16,229); border-radius:8px;}");

    f.dialog->setZoomPercent(100);
    const QImage shot = overlaytest::Screenshot(f.dialog, "play_dialog_loading_scale2");
    EXPECT_TRUE(overlaytest::HasContent(shot));
    f.dialog->onPlayerLoadSuperCancel();
    f.dialog->setLoadWidgetVisible(false, false);
    f.dialog->showTip(true);
    const QImage tip = overlaytest::Screenshot(f.dialog, "play_dialog_tip_scale2");
    EXPECT_TRUE(overlaytest::HasContent(tip));
    // The tip is dark over the transparent dialog.
    const QRect tipRect = f.dialog->tipWidget()->geometry();
    EXPECT_GT(overlaytest::CountNear(tip.copy(tipRect), QColor(16, 16, 16), 12),
              tipRect.width() * tipRect.height() / 2);

    f.dialog->updateUI(1.0);
    f.dialog->showDecodeWidget(true);
    const QImage decode = overlaytest::Screenshot(f.dialog, "play_dialog_decoding_scale1");
    EXPECT_TRUE(overlaytest::HasContent(decode));
    EXPECT_EQ(f.dialog->decodeWidget()->pos(), QPoint(450, 350));
}

TEST(PlayDialog, DecodeOverlayBlocksZoomAndKeysAreConsumed) {
    DialogFixture f;
    f.dialog->show();
    f.dialog->showTip(true);
    QSignalSpy blocked(f.dialog, &PlayDialog::sendLoadModeState);
    f.dialog->showDecodeWidget(true);
    EXPECT_TRUE(f.dialog->decodeWidget()->isVisible());
    EXPECT_FALSE(f.dialog->isTipVisible());
    EXPECT_FALSE(f.dialog->autoStartBar()->isVisible());
    EXPECT_FALSE(f.dialog->zoomWidget()->isEnabled());
    // Shown again: no second report.
    f.dialog->showDecodeWidget(true);
    f.dialog->showDecodeWidget(false);
    EXPECT_TRUE(f.dialog->zoomWidget()->isEnabled());
    EXPECT_FALSE(f.dialog->decodeWidget()->isVisible());
    f.dialog->showDecodeWidget(false);
    ASSERT_EQ(blocked.count(), 2);
    EXPECT_TRUE(blocked.at(0).at(0).toBool());
    EXPECT_FALSE(blocked.at(1).at(0).toBool());

    QSignalSpy keys(f.dialog, &PlayDialog::sendDialogKeyEvent);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_TRUE(QApplication::sendEvent(f.dialog, &press));
    ASSERT_EQ(keys.count(), 1);
    EXPECT_EQ(keys.at(0).at(0).toInt(), Qt::Key_Escape);
    // Escape would close a dialog; consumed here, the dialog stays.
    EXPECT_TRUE(f.dialog->isVisible());
}

TEST(PlayDialog, RightClickMenuFromTheControlsEntries) {
    DialogFixture f;
    PopupContent viewport = entry(2, "GLViewportCtrl");
    viewport.children = {entry(2, "ExportCurrentImage"), entry(0, "Remove Text", 0),
                         entry(1, "Clear All Text")};
    std::unique_ptr<QMenu> root(f.dialog->buildMenu(viewport, nullptr));
    const QList<QAction*> actions = root->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), "Export Image");
    EXPECT_FALSE(actions[0]->isCheckable());
    EXPECT_TRUE(actions[0]->isEnabled());
    EXPECT_EQ(actions[1]->text(), "Remove Text");
    EXPECT_TRUE(actions[1]->isCheckable());
    EXPECT_TRUE(actions[1]->isChecked());
    EXPECT_FALSE(actions[1]->isEnabled());
    EXPECT_EQ(actions[2]->text(), "Remove All Text");
    EXPECT_TRUE(actions[2]->isCheckable());
    EXPECT_FALSE(actions[2]->isChecked());
    EXPECT_EQ(actions[2]->data().toString(), "Clear All Text");

    PopupContent text = entry(2, "Text");
    text.children = {entry(2, "Bold"), entry(2, "Italic")};
    std::unique_ptr<QMenu> textRoot(f.dialog->buildMenu(text, nullptr));
    ASSERT_EQ(textRoot->actions().size(), 1);
    QMenu* sub = textRoot->actions()[0]->menu();
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->title(), "");
    ASSERT_EQ(sub->actions().size(), 2);
    EXPECT_EQ(sub->actions()[0]->data().toString(), "Bold");

    // Grouped children are exclusive choices.
    PopupContent grouped = entry(2, "");
    grouped.grouped = true;
    grouped.children = {entry(0, "ExportCurrentImage"), entry(1, "Remove Text")};
    std::unique_ptr<QMenu> groupRoot(f.dialog->buildMenu(grouped, nullptr));
    ASSERT_EQ(groupRoot->actions().size(), 2);
    ASSERT_NE(groupRoot->actions()[0]->actionGroup(), nullptr);
    EXPECT_TRUE(groupRoot->actions()[0]->actionGroup()->isExclusive());

    // Known names become the panel's actions 0, 1, 2; others emit nothing.
    QSignalSpy chosen(f.dialog, &PlayDialog::sendPlayerRMenuEvent);
    for (QAction* action : actions) f.dialog->onRightMenuActClick(action);
    for (QAction* action : sub->actions()) f.dialog->onRightMenuActClick(action);
    ASSERT_EQ(chosen.count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(chosen.at(i).at(0).value<PlayRMenuType>(), static_cast<PlayRMenuType>(i));
}

TEST(PlayDialog, RightClickPopsTheMenuAndTriggersTheAction) {
    DialogFixture f;
    f.dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.dialog));
    PopupContent viewport = entry(2, "GLViewportCtrl");
    viewport.children = {entry(2, "ExportCurrentImage"), entry(2, "Remove Text")};
    QSignalSpy chosen(f.dialog, &PlayDialog::sendPlayerRMenuEvent);
    f.dialog->onPlayerPopMenuSlt(viewport);
    QMenu* menu = f.dialog->lastMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(WaitFor([&] { return menu->isVisible(); }, 10000));
    const QImage shot = overlaytest::Screenshot(menu, "play_dialog_menu_scale1");
    EXPECT_TRUE(overlaytest::HasContent(shot));
    QAction* remove = menu->actions().at(1);
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(remove).center());
    ASSERT_TRUE(WaitFor([&] { return chosen.count() == 1; }, 10000));
    EXPECT_EQ(chosen.at(0).at(0).value<PlayRMenuType>(), RemoveText);

    // A second right click replaces the menu.
    f.dialog->onPlayerPopMenuSlt(viewport);
    EXPECT_NE(f.dialog->lastMenu(), nullptr);
    ASSERT_TRUE(WaitFor([&] { return f.dialog->lastMenu()->isVisible(); }, 10000));
    f.dialog->lastMenu()->close();
}

TEST(PlayDialog, ItsShapeCoversOnlyTheShownControls) {
    DialogFixture f;
    f.dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.dialog));
    f.dialog->setZoomVisible(false);
    // Nothing shown: one pixel outside the window (an empty region would mean no shape at all).
    for (bool composited : {true, false}) {
        const QRegion none = f.dialog->controlsShape(composited);
        EXPECT_FALSE(none.isEmpty());
        EXPECT_FALSE(none.intersects(f.dialog->rect()));
    }
    // The window's own shape follows within a turn of the event loop.
    EXPECT_TRUE(WaitFor([&] { return !f.dialog->mask().intersects(f.dialog->rect()); }, 10000));

    f.dialog->setZoomVisible(true);
    ASSERT_TRUE(f.dialog->showTip(false) == false);
    ASSERT_FALSE(f.dialog->showTip(true));
    NuvrelSuperTipWidget* tip = f.dialog->tipWidget();
    CPlayerScaleWidget* zoom = f.dialog->zoomWidget();
    QWidget* strip = f.dialog->autoStartBar();
    ASSERT_TRUE(tip && tip->isVisible() && zoom->isVisible() && strip->isVisible());

    // With a compositing manager: the controls' rectangles, nothing else.
    const QRegion composited = f.dialog->controlsShape(true);
    EXPECT_EQ(composited, QRegion(tip->geometry()) + zoom->geometry() + strip->geometry());
    EXPECT_TRUE(WaitFor([&] { return f.dialog->mask().contains(tip->geometry().center()); }, 10000));
    EXPECT_FALSE(f.dialog->mask().contains(QPoint(10, 10)));

    // Without one: what the controls draw, but for faint pixels. The tip's translucent panel and
    // the zoom control count whole but for their rounded corners; the strip's faint background
    // does not, its check box does.
    const QRegion drawn = f.dialog->controlsShape(false);
    EXPECT_TRUE(drawn.contains(tip->geometry().center()));
    EXPECT_FALSE(drawn.contains(tip->geometry().topLeft())) << "a rounded corner";
    EXPECT_TRUE(drawn.contains(zoom->geometry().center()));
    EXPECT_FALSE(drawn.contains(strip->geometry().topLeft() + QPoint(2, strip->height() / 2)));
    CCheckBox* check = f.dialog->autoStartCheck();
    const QRect box(strip->mapTo(f.dialog, check->pos()), check->size());
    EXPECT_TRUE(drawn.intersects(box)) << "the check box must stay visible";
    EXPECT_LT((drawn & QRegion(strip->geometry())).rectCount(), 2000);
    EXPECT_FALSE(drawn.contains(QPoint(10, 10)));
    {
        // What a server without a compositing manager shows of the bottom-right corner over a
        // picture: inside the shape the dialog's stored pixels, unblended; outside, the picture.
        QImage stored(f.dialog->size(), QImage::Format_ARGB32_Premultiplied);
        stored.fill(Qt::transparent);
        for (QWidget* control : {static_cast<QWidget*>(tip), static_cast<QWidget*>(zoom), strip})
            control->render(&stored, control->pos(), QRegion(), QWidget::DrawChildren);
        QImage shown(f.dialog->size(), QImage::Format_RGB32);
        for (int y = 0; y < shown.height(); ++y) {
            const auto* premultiplied = reinterpret_cast<const QRgb*>(stored.constScanLine(y));
            for (int x = 0; x < shown.width(); ++x)
                shown.setPixel(x, y, drawn.contains(QPoint(x, y)) ? premultiplied[x] | 0xff000000u
                                                                  : qRgb(40 + x / 8, 120, 200 - y / 8));
        }
        const QRect corner = QRect(tip->geometry().topLeft(), f.dialog->rect().bottomRight()) - QMargins(20, 20, 0, 0) +
                             QMargins(20, 20, 0, 0);
        shown.copy(corner).save(PM_OVERLAY_OUTPUT_DIR "/play_dialog_shape_without_compositor.png");
    }

    // The model-loading overlay takes the tip's place: its rectangle, or what it draws in it.
    f.dialog->onPlayerLoadSuperAi({}, false);
    NuvrelSuperLoadWidget* load = f.dialog->loadWidget();
    ASSERT_TRUE(load && load->isVisible() && tip->isHidden());
    EXPECT_TRUE(f.dialog->controlsShape(true).contains(load->geometry()));
    const QRegion loading = f.dialog->controlsShape(false);
    EXPECT_TRUE(loading.intersects(load->geometry()));
    EXPECT_TRUE((loading - load->geometry() - zoom->geometry() - strip->geometry()).isEmpty());
    f.dialog->setLoadWidgetVisible(false, false);

    // The centred "Image Loading" overlay keeps its rounded mask in both shapes.
    f.dialog->showDecodeWidget(true);
    NuvrelDecodecWidget* decode = f.dialog->decodeWidget();
    ASSERT_TRUE(decode->isVisible());
    QCoreApplication::processEvents();
    for (bool withManager : {true, false}) {
        const QRegion shape = f.dialog->controlsShape(withManager);
        EXPECT_TRUE(shape.contains(decode->geometry().center()));
        EXPECT_FALSE(shape.contains(decode->geometry().topLeft())) << withManager;
    }
}

// Without a compositing manager the window is shaped to what its controls draw once: the
// processing overlay must draw its whole dark panel, or its shape is the texts of that moment and
// the texts it shows later come out cut, over black where the earlier ones were.
TEST(PlayDialog, TheProcessingOverlayKeepsItsShapeWithoutACompositor) {
    DialogFixture f;
    f.dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.dialog));
    f.dialog->onPlayerLoadSuperAi({}, false);
    NuvrelSuperLoadWidget* load = f.dialog->loadWidget();
    ASSERT_TRUE(load && load->isVisible());
    load->showLoadSuccess(true);
    const QRegion shape = f.dialog->controlsShape(false);
    const QRect panel = load->geometry();
    // The panel counts whole but for its rounded corners.
    for (const QPoint& inside : {panel.center(), QPoint(panel.left() + 3, panel.center().y()),
                                 QPoint(panel.right() - 3, panel.center().y()),
                                 QPoint(panel.center().x(), panel.top() + 3),
                                 QPoint(panel.center().x(), panel.bottom() - 3)})
        EXPECT_TRUE(shape.contains(inside)) << inside.x() << "," << inside.y();

    // Later texts (waiting for and then the end of the inference) draw only inside that shape.
    const auto outside = [&] {
        QImage drawn(load->size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        load->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
        int count = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                if (qAlpha(drawn.pixel(x, y)) >= 32 && !shape.contains(load->pos() + QPoint(x, y))) ++count;
        return count;
    };
    for (int state : {4, 5}) {
        load->setLoadState(state);
        EXPECT_EQ(outside(), 0) << "drawn outside the shape in state " << state;
    }
    overlaytest::Screenshot(load, "processing_overlay_without_compositor");
    f.dialog->setLoadWidgetVisible(false, false);
}
