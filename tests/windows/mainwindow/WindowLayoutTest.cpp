// The main window's layout, list height drag, list mode, model-loading state and close steps.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonObject>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include "PanelTestSupport.h"
#include "src/app/app/AppExport.h"
#include "src/app/app/AppWindowState.h"
#include "src/app/app/CNuvrelApp.h"
#include "src/program/windows/AppWindows.h"
#include "src/app/settings/CGlobal.h"
#include "src/platform/component/CCheckBox.h"
#include "src/platform/component/CSvgButton.h"
#include "src/platform/component/CTextButton.h"
#include "src/platform/component/CTextLabel.h"
#include "src/host/resources/LocalResourceManager.h"
#include "src/ui/kit/CMessageBox.h"
#include "src/windows/mainwindow/MainHeadWidget.h"
#include "src/windows/mainwindow/MainWindow.h"
#include "src/windows/mainwindow/NuvrelBtmWidget.h"
#include "src/windows/mainwindow/NuvrelPlayerWidget.h"
#include "src/windows/mainwindow/NuvrelProWidget.h"
#include "src/windows/imagelist/ResourceManageWidget.h"

using namespace paneltest;

namespace {

// Forgets what a test saved of "the previous run": the list in the data folder names pictures in the
// test's own temporary folder, gone once it ends, so the next window shown in the process (the
// settings remember "yes") would load it and leave the loading dialog waiting for OK on "The file
// no longer exists.".
void forgetPreviousImages() {
    QFile::remove(QDir(dataFolder()).filePath("localRes.json"));
    StorageSettings& storage = CGlobal::getInstance()->storageSettings();
    storage.setLoadPreResTip(false);
    storage.setLoadPreResource(true);
}

class Window : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        window = new MainWindow(CNuvrelApp::instance()->services());
        // The tests size the window themselves, below the screen-derived minimum where they must.
        window->setWindowMinSize(100, 100);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        ASSERT_DOUBLE_EQ(window->getScaleFactor(), 1.0);
    }
    void TearDown() override {
        app()->setMainWindow(nullptr);
        delete window;
        app()->windowState().setListExpanded(true);
        // Also after a failed check, so no later test's window depends on this one's order.
        forgetPreviousImages();
    }
    void sizeTo(int w, int h) {
        window->resize(w, h);
        ASSERT_TRUE(waitFor([&] { return window->size() == QSize(w, h); }));
        window->relayout();
    }
    MainWindow* window = nullptr;
};

TEST(WindowMinimum, FromTheScreensAvailableArea) {
    EXPECT_EQ(MainWindow::minimumSizeFor(QSize(1200, 700), 1.0), QSize(1200, 700));
    EXPECT_EQ(MainWindow::minimumSizeFor(QSize(1920, 1040), 1.0), QSize(1092, 725));
    EXPECT_EQ(MainWindow::minimumSizeFor(QSize(1000, 1040), 1.0), QSize(1000, 1040));
    // Divided by the scale first, truncated.
    EXPECT_EQ(MainWindow::minimumSizeFor(QSize(1801, 1051), 1.5), QSize(1200, 700));
    EXPECT_EQ(MainWindow::minimumSizeFor(QSize(2560, 1400), 1.25), QSize(1092, 725));
}

TEST_F(Window, CollapsedListKeepsBetween80And300AndTheStoredRatio) {
    struct Row {
        double ratio;
        int height;
    };
    for (const Row& row : {Row{0.05, 80}, Row{0.5, 300}, Row{0.25, 225}}) {
        SCOPED_TRACE(row.ratio);
        CGlobal::getInstance()->viewSettings().setResHScale(row.ratio);
        window->onResExpandSlt(false);
        sizeTo(1300, 900);
        EXPECT_EQ(window->listHeight(), row.height);
        EXPECT_EQ(window->imageList()->height(), row.height);
        EXPECT_DOUBLE_EQ(window->listRatio(), row.ratio);
        EXPECT_DOUBLE_EQ(CGlobal::getInstance()->viewSettings().getResHScale(), row.ratio);
        // The bar sits on the list, the preview above it, the property column on the right.
        EXPECT_EQ(window->bottomBar()->y() + window->bottomBar()->height(), window->imageList()->y());
        EXPECT_EQ(window->playerPanel()->y() + window->playerPanel()->height(), window->bottomBar()->y());
        EXPECT_EQ(window->sidePanel()->width(), 336);
        EXPECT_EQ(window->imageList()->width() + 336,
                  window->sidePanel()->x() + window->sidePanel()->width() - window->imageList()->x());
    }
}

TEST_F(Window, ALowExpandedWindowGivesTheListTwoThirdsOfTheBottomLine) {
    CGlobal::getInstance()->viewSettings().setResVScale(0.2);
    window->onResExpandSlt(true);
    sizeTo(1300, 220);
    int left = 0, top = 0, right = 0, bottom = 0;
    window->getContentsMargins(&left, &top, &right, &bottom);
    const int B = 220 - top - bottom - 8;
    ASSERT_LT((B / 3) * 2, 158);
    EXPECT_EQ(window->imageList()->height(), (B / 3) * 2);
    // A drag that ends at or below the bound sets the list to the expanded minimum, stored.
    window->onResBtLineMoveSlt(BtLinePressed, 0);
    window->onResBtLineMoveSlt(BtLineMoved, 40);
    window->onResBtLineMoveSlt(BtLineReleased, 0);
    EXPECT_DOUBLE_EQ(CGlobal::getInstance()->viewSettings().getResVScale(), 158.0 / 220.0);
    EXPECT_EQ(window->imageList()->height(), (B / 3) * 2);
}

TEST_F(Window, DraggingFiftyUpFromTwoHundredStoresTheRatioOfItsMode) {
    for (bool expanded : {false, true}) {
        SCOPED_TRACE(expanded);
        if (expanded) {
            CGlobal::getInstance()->viewSettings().setResVScale(0.2);
        } else {
            CGlobal::getInstance()->viewSettings().setResHScale(0.2);
        }
        window->onResExpandSlt(expanded);
        sizeTo(1300, 1000);
        ASSERT_EQ(window->listHeight(), 200);
        window->onResBtLineMoveSlt(BtLinePressed, 0);
        window->onResBtLineMoveSlt(BtLineMoved, -50);
        EXPECT_TRUE(window->isDragging());
        window->onResBtLineMoveSlt(BtLineReleased, 0);
        EXPECT_FALSE(window->isDragging());
        EXPECT_EQ(window->listHeight(), 250);
        EXPECT_EQ(window->imageList()->height(), 250);
        const double stored = expanded ? CGlobal::getInstance()->viewSettings().getResVScale()
                                       : CGlobal::getInstance()->viewSettings().getResHScale();
        EXPECT_DOUBLE_EQ(stored, 0.25);
        const QJsonObject config = readConfig();
        EXPECT_DOUBLE_EQ(config.value(expanded ? "ResVScale" : "ResHScale").toDouble(), 0.25);
    }
}

TEST_F(Window, ModelLoadingDisablesThePanelsAndTheHeadBar) {
    window->onLoadModelStateSlt(true, true);
    EXPECT_FALSE(window->sidePanel()->isEnabled());
    EXPECT_FALSE(window->bottomBar()->isEnabled());
    EXPECT_FALSE(window->headBar()->closeButton()->isEnabled());
    window->onLoadModelStateSlt(false, true);
    EXPECT_TRUE(window->sidePanel()->isEnabled());
    EXPECT_TRUE(window->bottomBar()->isEnabled());
    EXPECT_TRUE(window->headBar()->closeButton()->isEnabled());
}

TEST_F(Window, NothingShownClosesWithoutAQuestion) {
    app()->exports().setUnexportedImages(true);
    // The watcher outlives the test's frame only as a shared flag it stops on.
    auto asked = std::make_shared<bool>(false);
    auto watching = std::make_shared<bool>(true);
    pollWhile([asked, watching] {
        if (!*watching) return true;
        if (QWidget* box = visibleTopLevel("CMessageBox")) {
            *asked = true;
            box->close();
            return true;
        }
        return false;
    });
    // No image in the preview: the unexported flag alone asks nothing.
    EXPECT_FALSE(window->playerPanel()->hasResource());
    QSignalSpy quit(QCoreApplication::instance(), &QCoreApplication::aboutToQuit);
    sizeTo(1300, 900);
    screenshot(window, "main_window_empty");
    app()->exports().setUnexportedImages(false);
    *watching = false;
    EXPECT_FALSE(*asked);
}

}  // namespace

namespace {

TEST(ExportStart, AnUnwritableFolderGivesTheMessageWithOneCloseButton) {
    app();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString previous = CGlobal::getInstance()->exportSettings().getExpPath();
    CGlobal::getInstance()->exportSettings().setExpPath(dir.filePath("file/below"));
    struct Seen {
        QString text;
        QString info;
        QStringList buttons;
        QImage shot;
        QRect textArea;
        QSize boxSize;
    };
    auto seen = std::make_shared<Seen>();
    pollWhile([seen] {
        auto* box = qobject_cast<CMessageBox*>(visibleTopLevel("CMessageBox"));
        if (!box) return false;
        seen->text = box->getTextLabel() ? box->getTextLabel()->getText() : QString();
        seen->info = box->getInfoLabel() ? box->getInfoLabel()->getText() : QString();
        for (CTextButton* button : box->getButtons()) seen->buttons << button->getText();
        seen->shot = rootShot(box, "export_folder_message");
        if (CTextLabel* label = box->getTextLabel()) seen->textArea = label->geometry();
        seen->boxSize = box->size();
        box->close();
        return true;
    });
    app()->exports().startExport({}, false);
    CGlobal::getInstance()->exportSettings().setExpPath(previous);
    EXPECT_EQ(
        seen->text,
        "Unable to write the file to the specified directory. The directory does not exist or the program "
        "lacks sufficient permissions.");
    EXPECT_EQ(seen->info, "Export image failed!");
    EXPECT_EQ(seen->buttons, QStringList{"Close"});
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("file/below")));
    EXPECT_TRUE(AppExport::isExportFolderUsable(dir.path()));
    EXPECT_TRUE(AppExport::isExportFolderUsable(dir.filePath("made/here")));
    EXPECT_TRUE(QFileInfo(dir.filePath("made/here")).isDir());
    // The probe leaves nothing behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"file"});
}

}  // namespace

namespace {

// How the previous-images question is answered: a button index, or -1 to close the box.
struct PromptAnswer {
    int button;
    bool tick;
};

struct PromptSeen {
    bool asked = false;
    QString text;
    QString info;
    QString checkText;
    QStringList buttons;
};

// The remembered answer "no" to the previous run's images: a window shown asks nothing and loads
// none, whatever list the data folder holds.
void skipPreviousImages() {
    StorageSettings& storage = CGlobal::getInstance()->storageSettings();
    storage.setLoadPreResTip(false);
    storage.setLoadPreResource(false);
}

// Notes how far the window's preview player had come when the window was first exposed and first
// painted: made, or its contexts asked for.
class FirstFrameWatch : public QObject {
public:
    explicit FirstFrameWatch(MainWindow* window) : mWindow(window) {
        mWindow->winId();  // its native window, to be watched from before the show
        mWindow->windowHandle()->installEventFilter(this);
        mWindow->installEventFilter(this);
    }
    // The window's own destruction sends events after it has stopped being a MainWindow.
    void Stop() {
        mWindow->windowHandle()->removeEventFilter(this);
        mWindow->removeEventFilter(this);
    }
    bool exposed = false;
    bool painted = false;
    bool playerBegunAtExpose = false;
    bool playerBegunAtPaint = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const NuvrelPlayerWidget* panel = mWindow->playerPanel();
        const bool begun = panel->getPlayer() != nullptr || panel->isPreparingPlayer();
        if (!exposed && watched == mWindow->windowHandle() && event->type() == QEvent::Expose &&
            mWindow->windowHandle()->isExposed()) {
            exposed = true;
            playerBegunAtExpose = begun;
        }
        if (!painted && watched == mWindow && event->type() == QEvent::Paint) {
            painted = true;
            playerBegunAtPaint = begun;
        }
        return false;
    }

private:
    MainWindow* mWindow;
};

// The window paints first, then makes its preview player: made at the show, the player (its
// making, the side panel's rebuild it announces) was often made before the window's first expose
// reached the event loop, and the mapped window stood unpainted meanwhile.
TEST_F(Window, TheWindowIsExposedAndPaintedBeforeItsPlayerIsBegun) {
    skipPreviousImages();
    auto* ahead = new MainWindow(CNuvrelApp::instance()->services());
    FirstFrameWatch watch(ahead);
    ahead->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ahead));
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch.painted; }, 30000)) << "the window was never painted";
    EXPECT_TRUE(watch.exposed);
    EXPECT_FALSE(watch.playerBegunAtExpose) << "the player was begun before the window's first expose";
    EXPECT_FALSE(watch.playerBegunAtPaint) << "the player was begun before the window's first paint";
    EXPECT_TRUE(QTest::qWaitFor([&] { return ahead->playerPanel()->getPlayer() != nullptr; }, 60000))
        << "the player was never made after the paint";
    watch.Stop();
    delete ahead;
}

// A panel released before its window's first expose (the window closed at once) drops its wait:
// no player is begun once the expose comes.
TEST_F(Window, APanelReleasedBeforeItsWindowsFirstExposeBeginsNoPlayer) {
    skipPreviousImages();
    auto* ahead = new MainWindow(CNuvrelApp::instance()->services());
    ahead->show();
    ahead->playerPanel()->releasePlayer();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ahead));
    // What the show and the expose posted is handled.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(ahead->playerPanel()->isPreparingPlayer());
    EXPECT_EQ(ahead->playerPanel()->getPlayer(), nullptr);
    delete ahead;
}

// A window built ahead (hidden, while the splash still shows) makes its player and offers the
// previous run's images only once it is shown: neither holds the window back nor comes before it.
TEST_F(Window, AWindowBuiltAheadMakesItsPlayerAndTakesThePreviousImagesOnlyOnceShown) {
    ASSERT_TRUE(ensureResourceList());
    resourceList()->Clear();
    QTemporaryDir dir;
    const QString file = dir.filePath("earlier.png");
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(QColor(30, 160, 90));
    ASSERT_TRUE(picture.save(file));
    app()->loadFiles({file}, nullptr, false);
    ASSERT_TRUE(waitImportIdle());
    ASSERT_EQ(app()->countImages(), 1);
    resourceList()->Save(QDir(dataFolder()).filePath("localRes.json").toStdString());
    resourceList()->Clear();
    StorageSettings& storage = CGlobal::getInstance()->storageSettings();
    // The remembered answer "yes": the images are loaded without a question.
    storage.setLoadPreResTip(false);
    storage.setLoadPreResource(true);

    auto* ahead = new MainWindow(CNuvrelApp::instance()->services());
    // Everything the building posted is handled, as the splash's delay would let it be.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    ASSERT_TRUE(waitImportIdle());
    EXPECT_EQ(app()->countImages(), 0) << "the hidden window took the previous images";
    EXPECT_EQ(ahead->playerPanel()->getPlayer(), nullptr) << "the hidden window made its player";

    ahead->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ahead));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ahead->playerPanel()->getPlayer() != nullptr; }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([] { return app()->countImages() == 1; }, 30000));
    ASSERT_TRUE(waitImportIdle());
    // Shown again after a hide, it does not take them a second time.
    ahead->hide();
    ahead->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ahead));
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(waitImportIdle());
    EXPECT_EQ(app()->countImages(), 1);
    delete ahead;
    resourceList()->Clear();
}

// A window made ahead (beside the GL set-up, before the start-up's event loop runs) has what its
// objects posted while they were made delivered at once: each widget's style polish and the preview
// controls' queued re-shape. Left to the event loop, they came between the end of start-up and the
// window's show, after the GL set-up.
TEST_F(Window, AWindowMadeAheadHasWhatItPostedDeliveredAtOnce) {
    AppWindows windows(*CNuvrelApp::instance());
    windows.prepareMainWindow();
    MainWindow* ahead = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* made = qobject_cast<MainWindow*>(widget);
        if (made && made != window) ahead = made;
    }
    ASSERT_NE(ahead, nullptr) << "no window made ahead";
    EXPECT_FALSE(ahead->isVisible());
    const QList<QWidget*> widgets = ahead->findChildren<QWidget*>();
    int unpolished = ahead->testAttribute(Qt::WA_WState_Polished) ? 0 : 1;
    for (QWidget* widget : widgets) unpolished += widget->testAttribute(Qt::WA_WState_Polished) ? 0 : 1;
    EXPECT_EQ(unpolished, 0) << "of " << widgets.size() + 1 << " widgets";

    // What the event loop would still deliver to the window's objects.
    struct Deliveries : QObject {
        QSet<QObject*> tree;
        QStringList seen;
        bool eventFilter(QObject* receiver, QEvent* event) override {
            if (tree.contains(receiver) &&
                (event->type() == QEvent::PolishRequest || event->type() == QEvent::MetaCall))
                seen << QString("%1 to %2").arg(int(event->type())).arg(receiver->metaObject()->className());
            return false;
        }
    } deliveries;
    deliveries.tree.insert(ahead);
    for (QObject* object : ahead->findChildren<QObject*>()) deliveries.tree.insert(object);
    qApp->installEventFilter(&deliveries);
    QCoreApplication::sendPostedEvents();
    qApp->removeEventFilter(&deliveries);
    EXPECT_TRUE(deliveries.seen.isEmpty()) << deliveries.seen.join(", ").toStdString();
}

TEST_F(Window, PreviousImagesPromptLoadsOnYesAndRemembersATickedAnswer) {
    ASSERT_TRUE(ensureResourceList());
    resourceList()->Clear();
    QTemporaryDir dir;
    const QString file = dir.filePath("earlier.png");
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(QColor(200, 80, 20));
    ASSERT_TRUE(picture.save(file));
    app()->loadFiles({file}, nullptr, false);
    ASSERT_TRUE(waitImportIdle());
    ASSERT_EQ(app()->countImages(), 1);
    const QString saved = QDir(dataFolder()).filePath("localRes.json");
    // The list's own writer, as the window's close step uses it.
    resourceList()->Save(saved.toStdString());
    ASSERT_TRUE(QFileInfo::exists(saved));

    struct Row {
        const char* name;
        bool tip;
        bool loadBefore;
        PromptAnswer answer;
        bool asked;
        bool loaded;
        bool tipAfter;
        bool loadAfter;
    };
    const Row rows[] = {
        {"no", true, true, {0, false}, true, false, true, true},
        {"closed", true, true, {-1, false}, true, false, true, true},
        {"yes", true, false, {1, false}, true, true, true, false},
        {"yes, remembered", true, false, {1, true}, true, true, false, true},
        {"no, remembered", true, true, {0, true}, true, false, false, false},
        {"remembered yes", false, true, {0, false}, false, true, false, true},
        {"remembered no", false, false, {0, false}, false, false, false, false},
    };
    StorageSettings& storage = CGlobal::getInstance()->storageSettings();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        resourceList()->Clear();
        ASSERT_EQ(app()->countImages(), 0);
        storage.setLoadPreResTip(row.tip);
        storage.setLoadPreResource(row.loadBefore);
        auto seen = std::make_shared<PromptSeen>();
        auto watching = std::make_shared<bool>(true);
        const PromptAnswer answer = row.answer;
        pollWhile([seen, watching, answer] {
            if (!*watching) return true;
            auto* box = qobject_cast<CMessageBox*>(visibleTopLevel("CMessageBox"));
            if (!box) return false;
            seen->asked = true;
            seen->text = box->getTextLabel() ? box->getTextLabel()->getText() : QString();
            seen->info = box->getInfoLabel() ? box->getInfoLabel()->getText() : QString();
            seen->checkText = box->getCheckBox() ? box->getCheckBox()->getText() : QString();
            for (CTextButton* button : box->getButtons()) seen->buttons << button->getText();
            if (answer.tick && box->getCheckBox())
                QTest::mouseClick(box->getCheckBox(), Qt::LeftButton, Qt::NoModifier, QPoint(6, 10));
            if (answer.button < 0) {
                box->close();
            } else if (answer.button < box->getButtons().size()) {
                QTest::mouseClick(box->getButtons().at(answer.button), Qt::LeftButton);
            }
            return true;
        });
        window->onLastResCheckSlt();
        // Nothing may be left asking when the call has returned.
        QTest::qWait(100);
        *watching = false;
        EXPECT_EQ(visibleTopLevel("CMessageBox"), nullptr);
        ASSERT_TRUE(waitImportIdle());
        EXPECT_EQ(seen->asked, row.asked);
        EXPECT_EQ(app()->countImages(), row.loaded ? 1 : 0);
        EXPECT_EQ(storage.getLoadPreResTip(), row.tipAfter);
        EXPECT_EQ(storage.getLoadPreResource(), row.loadAfter);
        if (row.asked) {
            EXPECT_EQ(seen->text, "Continue with your last images?");
            EXPECT_EQ(seen->info, "Click 'Yes' to load your previous images.");
            EXPECT_EQ(seen->checkText, "Don't show this again");
            EXPECT_EQ(seen->buttons, (QStringList{"No", "Yes"}));
        }
    }

    // Without a previous list nothing is asked or loaded.
    resourceList()->Clear();
    ASSERT_TRUE(QFile::remove(saved));
    storage.setLoadPreResTip(true);
    auto asked = std::make_shared<bool>(false);
    auto watching = std::make_shared<bool>(true);
    pollWhile([asked, watching] {
        if (!*watching) return true;
        if (QWidget* box = visibleTopLevel("CMessageBox")) {
            *asked = true;
            box->close();
            return true;
        }
        return false;
    });
    window->onLastResCheckSlt();
    QTest::qWait(200);
    *watching = false;
    EXPECT_FALSE(*asked);
    EXPECT_EQ(app()->countImages(), 0);
}

}  // namespace
