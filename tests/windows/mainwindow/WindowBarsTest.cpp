// The head bar, the bottom bar and the folder head on the application object of the panel tests.
#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QJsonObject>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "PanelTestSupport.h"
#include "src/app/app/AppWindowState.h"
#include "src/app/app/CNuvrelApp.h"
#include "src/app/settings/CGlobal.h"
#include "src/app/settings/CLanguage.h"
#include "src/platform/component/CSplitLine.h"
#include "src/platform/component/CSvgButton.h"
#include "src/platform/component/CSvgWidget.h"
#include "src/platform/component/CTextButton.h"
#include "src/platform/component/CTextLabel.h"
#include "src/platform/component/CTextSvgButton.h"
#include "src/platform/component/PSlider.h"
#include "src/host/resources/LocalResourceFolder.h"
#include "src/host/resources/LocalResourceManager.h"
#include "src/ui/kit/AboutDialog.h"
#include "src/ui/kit/AppVersion.h"
#include "src/ui/kit/CResModeWidget.h"
#include "src/windows/mainwindow/MainHeadWidget.h"
#include "src/windows/mainwindow/NuvelResMenuWidget.h"
#include "src/windows/mainwindow/NuvrelBtmWidget.h"
#include "src/windows/mainwindow/NuvrelResMenuItemWidget.h"
#include "src/windows/mainwindow/NuvrelResMenuPopWidget.h"
#include "src/windows/imagelist/CResSlider.h"

using namespace paneltest;

namespace {

// One sendResLineState emission as a comparable pair, first argument in state, second in move. In
// the drag test a press reads {0, 0}, a move 30 pixels up {1, -30} and the end of the drag {2, 0}.
// The equality operator lets EXPECT_EQ compare whole sequences.
struct Gesture {
    int state;
    int move;
    bool operator==(const Gesture& other) const { return state == other.state && move == other.move; }
};

// Copies the recorded calls in the order they were emitted and leaves the spy as it is, so count()
// can still be used afterwards. The spied signal needs at least two arguments, since both are read
// by index.
std::vector<Gesture> gestures(const QSignalSpy& spy) {
    std::vector<Gesture> out;
    for (const QList<QVariant>& call : spy) out.push_back({call.at(0).toInt(), call.at(1).toInt()});
    return out;
}

// Builds a new window and head bar for each test, while the application object behind app() is
// shared. What a test leaves in the application, such as listed images, is therefore still there
// for the next one.
class HeadBar : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        // Set before the head bar is built. The version rows below are written against 1.2.3, so
        // changing this number means changing their expected results too.
        QCoreApplication::setApplicationVersion("1.2.3");
        window.resize(1200, 40);
        head = new MainHeadWidget(CNuvrelApp::instance()->services(), &window);
        head->setGeometry(0, 0, 1200, 28);
        window.show();
        // A fatal failure here makes GoogleTest skip the test body, so no test works on a window
        // that never reached the screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    QWidget window;
    MainHeadWidget* head = nullptr;
};

// All rows run on the same head bar, so the order matters: after 1.2.4 has shown the upgrade
// button, 1.2.3 must take it away again and bring the home button back.
TEST_F(HeadBar, AnnouncedVersionsPickUpgradeOrHome) {
    struct Row {
        const char* version;
        bool newer;
    };
    // The third field alone decides the first row; a text that is no version announces nothing.
    for (const Row& row : {Row{"1.2.4", true}, Row{"1.2.3", false}, Row{"1.1.9", false}, Row{"banana", false},
                           Row{"", false}}) {
        // Names the row in a failure message, because the expectations below are the same lines
        // for each version.
        SCOPED_TRACE(row.version);
        head->onCheckVersionSlt(row.version);
        EXPECT_EQ(head->isNewerVersion(), row.newer);
        // isVisibleTo(head) asks whether the button would show whenever the head bar does, so the
        // result doesn't depend on the state of the window on the screen.
        EXPECT_EQ(head->upgradeButton()->isVisibleTo(head), row.newer);
        EXPECT_EQ(head->homeButton()->isVisibleTo(head), !row.newer);
        EXPECT_EQ(head->upgradeButton()->isEnabled(), row.newer);
    }
}

TEST_F(HeadBar, ListActionsFollowTheListAndModelLoadingAlsoByShortcut) {
    // The disabled actions below are only expected with an empty list, and the list belongs to the
    // shared application. Images left by an earlier test would stop this test here.
    ASSERT_EQ(app()->countImages(), 0);
    head->prepareMainMenu();
    EXPECT_FALSE(head->selectAllAction()->isEnabled());
    EXPECT_FALSE(head->removeSelectedAction()->isEnabled());
    QSignalSpy selectAll(head->selectAllAction(), &QAction::triggered);
    QSignalSpy remove(head->removeSelectedAction(), &QAction::triggered);
    window.activateWindow();
    // The keys go to the window and not to the actions, so they take the shortcut path. A disabled
    // QAction doesn't fire on its shortcut, and the two spies must stay at zero.
    QTest::keyClick(&window, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&window, Qt::Key_Delete);
    QCoreApplication::processEvents();
    EXPECT_EQ(selectAll.count(), 0);
    EXPECT_EQ(remove.count(), 0);

    // While models load the window buttons and the guarded actions are off.
    head->setHeadEnabled(false);
    // The flag and the buttons are checked separately: the call has to switch off both the
    // window's own buttons and the state that guards the actions.
    EXPECT_FALSE(head->actionsEnabled());
    EXPECT_FALSE(head->closeButton()->isEnabled());
    EXPECT_FALSE(head->menuButton()->isEnabled());
    EXPECT_FALSE(head->selectAllAction()->isEnabled());
    head->setHeadEnabled(true);
    EXPECT_TRUE(head->closeButton()->isEnabled());
    EXPECT_TRUE(head->actionsEnabled());
}

TEST_F(HeadBar, MenuTakesTheButtonWidthForLanguagesOutsideTheWideSix) {
    // The test runs in English, which is not one of de, ja, fr, it, es, pt.
    head->prepareMainMenu();
    // An equal minimum and maximum fix the width, so the menu can't grow to fit its entries.
    EXPECT_EQ(head->mainMenu()->minimumWidth(), head->menuButton()->width());
    EXPECT_EQ(head->mainMenu()->maximumWidth(), head->menuButton()->width());
}

// The runs with a preset language: six languages with long entries keep the menu's natural width,
// the others (Korean among them) take the menu button's.
TEST_F(HeadBar, MenuWidthFollowsThePresetLanguage) {
    // An unset variable gives an empty string and the test skips. Unlike the translated window
    // test, a preset of "en" is not skipped and goes through the button-width branch.
    const QString preset = QString::fromLocal8Bit(qgetenv("PM_TEST_LANGUAGE"));
    if (preset.isEmpty()) GTEST_SKIP() << "the runs with a preset language check this";
    // The branches below are picked by the preset, but the menu is written in the language the
    // application loaded. If the two differed, the wrong width rule would be checked.
    ASSERT_EQ(CLanguage::getInstance()->getLang(), preset);
    head->prepareMainMenu();
    QMenu* menu = head->mainMenu();
    const int button = head->menuButton()->width();
    ASSERT_GT(button, 0);
    // The longest entry as this language writes it, in the menu's own font.
    QString longest;
    int needed = 0;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) continue;
        // The ampersand marks the shortcut letter and isn't drawn, so "&File" is measured as
        // "File". text() returns a copy, so the action keeps its ampersand.
        const int width = QFontMetrics(menu->font()).horizontalAdvance(action->text().remove('&'));
        if (width > needed) {
            needed = width;
            longest = action->text();
        }
    }
    // With no entry measured, needed would stay 0 and the comparisons against it would pass
    // without checking anything.
    ASSERT_GT(needed, 0);
    if (QStringList{"de", "ja", "fr", "it", "es", "pt"}.contains(preset)) {
        // 0 and QWIDGETSIZE_MAX are the QWidget defaults, which means that no width limit has been
        // put on the menu.
        EXPECT_EQ(menu->minimumWidth(), 0);
        EXPECT_EQ(menu->maximumWidth(), QWIDGETSIZE_MAX);
        EXPECT_GE(menu->sizeHint().width(), needed) << longest.toStdString();
        // Held to the button's width the longest entry would be cut.
        EXPECT_GT(menu->sizeHint().width(), button) << longest.toStdString();
    } else {
        EXPECT_EQ(menu->minimumWidth(), button);
        EXPECT_EQ(menu->maximumWidth(), button);
    }
    // popup() returns at once, unlike exec(), so the test can go on and wait for the menu. The
    // checks above read limits and the size hint; those below read the width the menu really gets
    // on the screen.
    menu->popup(head->mapToGlobal(QPoint(0, head->height())));
    ASSERT_TRUE(waitFor([menu] { return menu->isVisible(); }));
    screenshot(menu, "head_menu_" + preset);
    if (QStringList{"de", "ja", "fr", "it", "es", "pt"}.contains(preset)) {
        EXPECT_GE(menu->width(), needed) << longest.toStdString();
    } else {
        EXPECT_EQ(menu->width(), button);
    }
    menu->hide();
}

// State 1 gives the "reZoom" image and an enabled button, state 2 "zoom" and a disabled one, state
// 0 "zoom" and an enabled one. States 0 and 2 thus differ only in whether the button can be
// pressed.
TEST_F(HeadBar, ZoomStateSetsTheMaximiseButtonOncePerState) {
    head->setZoomState(1);
    EXPECT_EQ(head->maximiseButton()->getImagePrefixName(), "reZoom");
    EXPECT_TRUE(head->maximiseButton()->isEnabled());
    head->setZoomState(2);
    EXPECT_EQ(head->maximiseButton()->getImagePrefixName(), "zoom");
    EXPECT_FALSE(head->maximiseButton()->isEnabled());
    // The same state again changes nothing, even what was changed behind its back.
    head->maximiseButton()->setEnabled(true);
    // Had state 2 been applied a second time, the button would be disabled again; staying enabled
    // shows that the repeated call returned without touching it.
    head->setZoomState(2);
    EXPECT_TRUE(head->maximiseButton()->isEnabled());
    head->setZoomState(0);
    EXPECT_EQ(head->maximiseButton()->getImagePrefixName(), "zoom");
    EXPECT_TRUE(head->maximiseButton()->isEnabled());
}

TEST_F(HeadBar, TheCheckedLanguageOffersNoRestart) {
    QAction* checked = nullptr;
    for (QAction* action : head->languageMenu()->actions()) {
        if (action->isChecked()) checked = action;
    }
    ASSERT_NE(checked, nullptr);
    EXPECT_EQ(checked->data().toString(), head->language());
    // The watcher outlives the test's frame only as a shared flag it stops on.
    auto asked = std::make_shared<bool>(false);
    auto watching = std::make_shared<bool>(true);
    // The watcher has to run before the language call, since a modal box would hold that call
    // until it is closed. Returning true ends the polling, either when the test is done or once a
    // box was found. The flags are captured by value as shared pointers, so a late turn never
    // reads a dead stack frame.
    pollWhile([asked, watching] {
        if (!*watching) return true;
        if (QWidget* box = visibleTopLevel("CMessageBox")) {
            *asked = true;
            box->close();
            return true;
        }
        return false;
    });
    head->onLanguageChanged(checked);
    // Leaves time for a box that opens only after the call has returned; without the wait the
    // check could pass too early.
    QTest::qWait(300);
    *watching = false;
    EXPECT_FALSE(*asked);
    EXPECT_EQ(head->language(), checked->data().toString());
}

TEST_F(HeadBar, CloseButtonAsksTheWindowToClose) {
    QSignalSpy close(head, &MainHeadWidget::sendCloseWindow);
    QTest::mouseClick(head->closeButton(), Qt::LeftButton);
    EXPECT_EQ(close.count(), 1);
    screenshot(&window, "head_bar");
}

// Started with "boss", the head bar shows the build's own stamp, the one the about dialog dates.
TEST(HeadBarDiagnostic, VersionLabelShowsTheBuildStamp) {
    app();
    // The command line is held for the whole program, so the original is kept to be put back.
    const AppCommandLine saved = CNuvrelApp::commandLine();
    AppCommandLine diagnostic = saved;
    diagnostic.diagnostic = true;
    CNuvrelApp::setCommandLine(diagnostic);
    QWidget window;
    window.resize(1200, 40);
    auto* head = new MainHeadWidget(CNuvrelApp::instance()->services(), &window);
    head->setGeometry(0, 0, 1200, 28);
    // Restored right after the head bar is built and before the first assertion that could leave
    // the test, so later tests don't start in diagnostic mode. The version label must therefore be
    // decided during construction.
    CNuvrelApp::setCommandLine(saved);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    CTextLabel* label = head->versionLabel();
    ASSERT_NE(label, nullptr);
    ASSERT_TRUE(label->isVisible());
    const QString stamp = buildStamp();
    ASSERT_EQ(stamp.split('.').size(), 4) << stamp.toStdString();
    EXPECT_EQ(label->getText(), stamp);
    EXPECT_EQ(AboutDialog::releaseText(stamp), QStringLiteral("Release Date: ") + stamp.section('.', 0, 2));
    // The whole stamp fits between the margins.
    EXPECT_LE(QFontMetrics(label->textFont()).horizontalAdvance(stamp), label->width() - 2 * 8);
    // Drawn where the X server shows the window: the label's area is not a flat fill. The server
    // shows the window some time after it is exposed: grab until it shows the label's area as the
    // window painted it.
    const QRect area(label->mapTo(&window, QPoint(0, 0)), label->size());
    // Both pictures are cut to the label and converted to the same format, because images in
    // different formats don't compare equal. RGB32 also leaves transparency out of the comparison.
    const QImage painted = window.grab().toImage().copy(area).convertToFormat(QImage::Format_RGB32);
    QImage shot;
    EXPECT_TRUE(waitFor([&] {
        shot = rootShot(&window, "head_bar_diagnostic");
        return shot.copy(area).convertToFormat(QImage::Format_RGB32) == painted;
    }, 20000)) << "the screen never showed the head bar as painted";
    EXPECT_GT(colourCount(shot.copy(area), 8), 2) << "no text in the version label";
}

// Places the bar 10 pixels below the window's top edge at a height of 32. The window and the bar
// are new for each test, but the list mode is kept in the application's state and the stored
// settings.
class BottomBar : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        window.resize(1000, 60);
        bar = new NuvrelBtmWidget(CNuvrelApp::instance()->services(), &window);
        bar->setGeometry(0, 10, 1000, 32);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    QWidget window;
    NuvrelBtmWidget* bar = nullptr;
};

TEST_F(BottomBar, DragLineGesturesAndAModalDialogEndingADrag) {
    QSignalSpy spy(bar, &NuvrelBtmWidget::sendResLineState);
    CSplitLine* line = bar->splitLine();
    ASSERT_GT(line->height(), 0);
    // Half the line's height puts the press on the line itself; the assertion above rules out a
    // line with no height.
    const QPoint at(100, line->height() / 2);
    // Moving without a press says nothing. The move is sent, not made with the display's pointer:
    // that one is shared with the other test programs, and its move would arrive at some later
    // turn of the event loop.
    QMouseEvent hover(QEvent::MouseMove, QPointF(at), line->mapToGlobal(QPointF(at)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(line, &hover);
    EXPECT_TRUE(spy.isEmpty());
    QTest::mousePress(line, Qt::LeftButton, Qt::NoModifier, at);
    // A move event carries no button of its own; the held one is given in the buttons argument.
    // The point is 30 pixels above the press, which is where the -30 below comes from.
    QMouseEvent move(QEvent::MouseMove, QPointF(at.x(), at.y() - 30),
                     line->mapToGlobal(QPointF(at.x(), at.y() - 30)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(line, &move);
    QTest::mouseRelease(line, Qt::LeftButton, Qt::NoModifier, QPoint(at.x(), at.y() - 30));
    // The move reports its distance from the press, and the release reports 0 and not the last
    // distance, so a receiver can't take the movement from the final call.
    EXPECT_EQ(gestures(spy), (std::vector<Gesture>{{0, 0}, {1, -30}, {2, 0}}));

    spy.clear();
    QTest::mousePress(line, Qt::LeftButton, Qt::NoModifier, at);
    QDialog modal(&window);
    // exec() blocks, so the closing has to be scheduled before it; the timer fires inside the
    // dialog's own event loop.
    QTimer::singleShot(100, &modal, &QDialog::reject);
    modal.exec();
    // No release has been sent yet, so the {2, 0} comes from the dialog taking over while the
    // button was held.
    EXPECT_EQ(gestures(spy), (std::vector<Gesture>{{0, 0}, {2, 0}}));
    // The ended drag sends nothing more on release.
    QTest::mouseRelease(line, Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(BottomBar, SliderValuesReachTheWindowAsWholeNumbers) {
    QSignalSpy zoom(bar, &NuvrelBtmWidget::sig_zoomValueChanged);
    bar->zoomSlider()->setValue(87.6, true);
    ASSERT_EQ(zoom.count(), 1);
    // The fraction is cut and not rounded: 87.6 arrives as 87, not 88.
    EXPECT_EQ(zoom.at(0).at(0).toInt(), 87);
}

// One call has to reach four places: the zoom controls, the stored setting, the application's
// window state and the signal. The test switches the mode on and then off, so it ends with list
// mode off for whatever reads the shared state next.
TEST_F(BottomBar, ListModeShowsTheZoomControlsAndIsStored) {
    QSignalSpy expand(bar, &NuvrelBtmWidget::sendResExpandState);
    bar->onResExpandBtnSlt(true);
    EXPECT_TRUE(bar->zoomSlider()->isVisibleTo(bar));
    EXPECT_TRUE(bar->zoomIcon()->isVisibleTo(bar));
    EXPECT_TRUE(readConfig().value("resVerModel").toBool());
    EXPECT_TRUE(app()->windowState().getListExpanded());
    bar->onResExpandBtnSlt(false);
    EXPECT_FALSE(bar->zoomSlider()->isVisibleTo(bar));
    EXPECT_FALSE(bar->zoomIcon()->isVisibleTo(bar));
    EXPECT_FALSE(readConfig().value("resVerModel").toBool());
    EXPECT_FALSE(app()->windowState().getListExpanded());
    ASSERT_EQ(expand.count(), 2);
    EXPECT_TRUE(expand.at(0).at(0).toBool());
    EXPECT_FALSE(expand.at(1).at(0).toBool());
}

TEST_F(BottomBar, PositionsAtScaleOneAndAHalf) {
    bar->updateUI(1.5);
    // 48 is the fixture's height of 32 times 1.5. The delete button's right edge is then expected
    // at 970, 30 pixels from the end of the bar.
    bar->setGeometry(0, 0, 1000, 48);
    // Lets posted events arrive first, so the positions are read after any pending layout work.
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->addButton()->x(), 6);
    EXPECT_EQ(bar->deleteButton()->x() + bar->deleteButton()->width(), 1000 - 30);
    EXPECT_EQ(bar->splitLine()->geometry(), QRect(0, 0, 1000, 3));
    bar->updateUI(1.0);
}

TEST_F(BottomBar, DeleteFollowsTheSelectionSignal) {
    EXPECT_FALSE(bar->deleteButton()->isEnabled());
    // The application's signal stands in for a selection, so no images need to be loaded. It must
    // come before the click, as a disabled button would not react.
    emit app()->sendDelResEnabeld(true);
    EXPECT_TRUE(bar->deleteButton()->isEnabled());
    QSignalSpy remove(bar, &NuvrelBtmWidget::sig_deleteSelectRes);
    QTest::mouseClick(bar->deleteButton(), Qt::LeftButton);
    EXPECT_EQ(remove.count(), 1);
    emit app()->sendDelResEnabeld(false);
    EXPECT_FALSE(bar->deleteButton()->isEnabled());
    screenshot(&window, "bottom_bar");
}

TEST(FolderHead, TitleWithoutImagesAndTheBackAreaAtTheRoot) {
    app();
    QWidget window;
    window.resize(400, 40);
    auto* head = new NuvelResMenuWidget(CNuvrelApp::instance()->services(), &window);
    head->updateUI(1.0);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_EQ(app()->countImages(), 0);
    EXPECT_EQ(head->titleText(), "All Images");
    // The back area is filled in when the head paints, so its centre is no usable click target
    // before that.
    ASSERT_TRUE(waitFor([&] { return !head->backArea().isEmpty(); }));
    // At the root a click on the back arrow asks for nothing.
    QSignalSpy unexpand(app(), &CNuvrelApp::sendResPopMenuUnExpand);
    QTest::mouseClick(head, Qt::LeftButton, Qt::NoModifier, head->backArea().center());
    EXPECT_EQ(unexpand.count(), 0);
    // The head keeps its own size at scale one and doesn't stretch to the window's 400 by 40.
    EXPECT_EQ(head->size(), QSize(320, 30));
}

}  // namespace

namespace {

// A folder of `count` sub-folders named e0, e1, ...
std::shared_ptr<LocalResourceFolder> folderOf(int count) {
    auto folder = std::make_shared<LocalResourceFolder>(0, "root");
    // Numbering starts at 0, so a folder of 13 ends with "e12", the title the scroll test looks
    // for. A count of 0 gives an empty folder.
    for (int i = 0; i < count; ++i) {
        auto child = std::make_shared<LocalResourceFolder>(0, "e" + std::to_string(i));
        child->SetTitle("e" + std::to_string(i), false);
        folder->Append(child);
    }
    return folder;
}

TEST(FolderHead, TitleCountsTheImagesOfTheList) {
    ASSERT_TRUE(ensureResourceList());
    // Earlier tests may have left images in the shared list, which would spoil both the empty
    // width and the count of 250.
    resourceList()->Clear();
    QTemporaryDir dir;
    QStringList files;
    QImage picture(8, 6, QImage::Format_RGB32);
    for (int i = 0; i < 250; ++i) {
        // Gives each picture its own colour. The last one, i = 249, is (249, 6, 40); past 255 the
        // components would leave QColor's range.
        picture.fill(QColor(i, 255 - i, 40));
        files << dir.filePath(QString("p%1.png").arg(i));
        ASSERT_TRUE(picture.save(files.back()));
    }
    QWidget window;
    window.resize(400, 40);
    auto* head = new NuvelResMenuWidget(CNuvrelApp::instance()->services(), &window);
    head->updateUI(1.0);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(waitFor([&] { return !head->backArea().isEmpty(); }));
    // Measured while the title has no count, as the baseline for the comparison after the import.
    const int emptyWidth = head->backArea().width();
    app()->loadFiles(files, nullptr, false);
    // The import goes on after this call returns, so the count is only read once it is idle.
    ASSERT_TRUE(waitImportIdle());
    ASSERT_EQ(app()->countImages(), 250);
    EXPECT_EQ(head->titleText(), "All Images (250)");
    // The painted back area grows by the count's width.
    head->update();
    // update() only schedules a repaint, so the wider area shows up at a later turn of the event
    // loop.
    EXPECT_TRUE(waitFor([&] { return head->backArea().width() > emptyWidth; }));
    screenshot(&window, "folder_head_250");
    // Checks that the title drops its count, and also leaves the shared list empty for tests that
    // require that.
    resourceList()->Clear();
    EXPECT_EQ(head->titleText(), "All Images");
}

TEST(FolderHead, PopupListsTwelveRowsWithoutASliderAndScrollsThirteen) {
    app();
    NuvrelResMenuPopWidget popup{CNuvrelApp::instance()->services()};
    popup.updateUI(1.0);
    popup.fill(folderOf(12));
    EXPECT_EQ(popup.entries().size(), 12u);
    EXPECT_DOUBLE_EQ(popup.slider()->getMaximum(), 0.0);
    EXPECT_FALSE(popup.slider()->isVisibleTo(&popup));
    // A row is 24 pixels high at scale one, so twelve rows make 288 pixels, the height the popup
    // also keeps with thirteen entries.
    EXPECT_EQ(popup.height(), 24 * 12);
    int inUse = 0;
    // The popup may hold more row widgets than it shows, so rows in use are counted instead of
    // taking the size of rows().
    for (NuvrelResMenuItemWidget* row : popup.rows()) inUse += row->inUse() ? 1 : 0;
    EXPECT_EQ(inUse, 12);

    popup.fill(folderOf(13));
    // Thirteen rows need 312 pixels and 288 are visible, which leaves 24 to scroll, exactly one
    // row. The same popup is filled again, so the new folder has to replace the old entries and
    // limits.
    EXPECT_DOUBLE_EQ(popup.slider()->getMaximum(), 24.0);
    EXPECT_TRUE(popup.slider()->isVisibleTo(&popup));
    EXPECT_EQ(popup.height(), 24 * 12);
    EXPECT_EQ(popup.rows().size(), 15);
    // Scrolled to the end, the last entry is listed.
    popup.scroolBarChange(24);
    bool lastListed = false;
    // A spare row may have no cell, so both conditions are tested before the title is read.
    for (NuvrelResMenuItemWidget* row : popup.rows())
        if (row->inUse() && row->cell() && row->cell()->GetTitle() == "e12") lastListed = true;
    EXPECT_TRUE(lastListed);

    // Choosing a row asks the list to select it and hides the popup.
    QSignalSpy chosen(app(), &CNuvrelApp::sendResPopMenuSelect);
    // Shown first, since otherwise the final check that the popup is hidden would pass without the
    // choice doing anything.
    popup.show();
    popup.onPopItemSelectSlt(popup.entries().front());
    EXPECT_EQ(chosen.count(), 1);
    EXPECT_FALSE(popup.isVisible());
}

TEST(FolderHead, OpenedFolderShowsItsNameAndTheBackAreaLeavesIt) {
    app();
    QWidget window;
    window.resize(400, 40);
    auto* head = new NuvelResMenuWidget(CNuvrelApp::instance()->services(), &window);
    head->updateUI(1.0);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto root = folderOf(2);
    // GetCells() hands out cells by their general type, so the sub-folder is cast back before it
    // is sent as the opened folder.
    auto opened = std::dynamic_pointer_cast<LocalResourceFolder>(root->GetCells().front());
    opened->SetTitle("holiday", false);
    // The head is told through the application's signal and not called directly. The title is set
    // before this, so the name is already "holiday" when the head reads it.
    emit app()->sendResViewSelect(opened);
    EXPECT_TRUE(head->inFolder());
    EXPECT_EQ(head->folderName(), "holiday");
    ASSERT_TRUE(waitFor([&] { return !head->backArea().isEmpty(); }));
    QSignalSpy unexpand(app(), &CNuvrelApp::sendResPopMenuUnExpand);
    // Pressed on the arrow, released outside the head: still leaves the folder.
    QTest::mousePress(head, Qt::LeftButton, Qt::NoModifier, head->backArea().center());
    // 50 pixels past the right edge is outside the head, so the press position decides and not the
    // release.
    QTest::mouseRelease(head, Qt::LeftButton, Qt::NoModifier, QPoint(head->width() + 50, 5));
    EXPECT_EQ(unexpand.count(), 1);
    // This folder was never appended to another one, so selecting it brings the head back to the
    // top level.
    emit app()->sendResViewSelect(root);
    EXPECT_FALSE(head->inFolder());
}

}  // namespace
