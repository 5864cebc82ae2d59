// The settings window: the page in its scroll area, the output-name edit's focus while the window
// is dragged, and screenshots at scales 1 and 1.5 with every row inside the window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include "src/app/app/CNuvrelApp.h"
#include "src/platform/component/CCheckBox.h"
#include "src/platform/component/CLineEdit.h"
#include "tests/app/settingwindow/SettingTestSupport.h"
#include "src/ui/kit/CScrollArea.h"
#include "src/app/settingwindow/COutNameWidget.h"
#include "src/app/settingwindow/NuvrelSetWidget.h"
#include "src/app/settingwindow/OutDisPreNameWidget.h"
#include "src/app/settingwindow/SetCustomModelsWidget.h"
#include "src/app/settingwindow/SetGenWidget.h"
#include "src/app/settingwindow/SetLeftNode.h"

using namespace settest;

namespace {

QByteArray configIn(const QString& folder) {
    return QStringLiteral(R"({"STORAGED_IMAGE_PATH": "%1/PixelmendImgTemp", "MODEL_PATH": "%1/models",
                              "ExpPath": "%1/out"})")
        .arg(folder)
        .toUtf8();
}

}  // namespace

TEST(SettingsWindow, ScrollsOnlyWhenShorterThanThePage) {
    QTemporaryDir dir;
    ConfigFile config(configIn(dir.path()));
    NuvrelSetWidget window{settings()};
    ASSERT_TRUE(showAndWait(&window));
    // 560 high at scale 1: the 756 high page and the 240 high section of the user's own models
    // below it scroll.
    EXPECT_EQ(window.generalPage()->height(), 756);
    EXPECT_EQ(window.customModelsPage()->y(), 756);
    EXPECT_EQ(window.customModelsPage()->height(), 240);
    EXPECT_EQ(window.container()->height(), 996);
    EXPECT_TRUE(waitFor([&] { return window.scrollArea()->verticalScrollBar()->isVisible(); }, 10000));
    EXPECT_GT(window.scrollArea()->verticalScrollBar()->maximum(), 0);
    EXPECT_FALSE(window.scrollArea()->horizontalScrollBar()->isEnabled());
    EXPECT_EQ(window.scrollArea()->dragDirection(), 0);

    // Taller than the page: the container takes the area's height and nothing scrolls.
    window.setDialogSize(884, 1100);
    pump(50);
    EXPECT_EQ(window.container()->height(), window.scrollArea()->height());
    EXPECT_GT(window.scrollArea()->height(), 996);
    EXPECT_TRUE(waitFor([&] { return window.scrollArea()->verticalScrollBar()->maximum() == 0; }, 10000));
}

TEST(SettingsWindow, DraggingTheWindowTakesTheNameEditsFocusAndGivesItBack) {
    QTemporaryDir dir;
    ConfigFile config(configIn(dir.path()));
    NuvrelSetWidget window{settings()};
    ASSERT_TRUE(showAndWait(&window));
    // The window's focus widget is what the test reads: other test programs share the display and
    // may take the active window.
    window.activateWindow();
    (void)QTest::qWaitForWindowActive(&window, 3000);
    COutNameWidget* composer = window.generalPage()->outNameWidget();
    CLineEdit* edit = composer->editor()->edit();
    QTest::mouseClick(composer->customBox(), Qt::LeftButton);  // the editor takes the focus
    ASSERT_EQ(window.focusWidget(), edit);

    // A press on the title bar starts a move, the release ends it.
    QWidget* head = window.getHeadWidget();
    const QPoint inHead = head->mapTo(&window, QPoint(head->width() / 3, head->height() / 2));
    QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, inHead);
    EXPECT_NE(window.focusWidget(), edit);
    QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, inHead);
    EXPECT_EQ(window.focusWidget(), edit);

    // After the drag the edit has the focus even when it had not before; disabled, it is left alone.
    edit->clearFocus();
    QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, inHead);
    QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, inHead);
    EXPECT_EQ(window.focusWidget(), edit);
    QTest::mouseClick(composer->customBox(), Qt::LeftButton);
    ASSERT_FALSE(composer->editor()->isEnabled());
    QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, inHead);
    QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, inHead);
    EXPECT_NE(window.focusWidget(), edit);
}

TEST(SettingsWindow, EveryRowSitsInsideTheWindowAtBothScales) {
    QTemporaryDir dir;
    ConfigFile config(configIn(dir.path()));
    for (const double scale : {1.0, 1.5}) {
        NuvrelSetWidget window{settings()};
        window.setScaleFactor(scale);
        ASSERT_TRUE(showAndWait(&window));
        pump(100);
        SetGenWidget* page = window.generalPage();
        EXPECT_EQ(page->height(), int(756 * scale));
        const QRect pageRect(QPoint(0, 0), page->size());
        for (QWidget* child : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!child->isVisibleTo(page)) continue;
            EXPECT_TRUE(pageRect.contains(child->geometry()))
                << scale << " " << child->metaObject()->className() << " " << child->geometry().x() << ","
                << child->geometry().y() << " " << child->geometry().width() << "x"
                << child->geometry().height();
        }
        // The section of the user's own models too.
        SetCustomModelsWidget* custom = window.customModelsPage();
        const QRect customRect(QPoint(0, 0), custom->size());
        for (QWidget* child : custom->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!child->isVisibleTo(custom)) continue;
            EXPECT_TRUE(customRect.contains(child->geometry()))
                << scale << " " << child->metaObject()->className() << " " << child->geometry().x() << ","
                << child->geometry().y() << " " << child->geometry().width() << "x"
                << child->geometry().height();
        }
        saveScreenshot(&window, QString("settings_window_scale_%1").arg(scale == 1.0 ? "1" : "1_5"));
        // The lower half of the page, scrolled into view.
        window.scrollArea()->verticalScrollBar()->setValue(
            window.scrollArea()->verticalScrollBar()->maximum());
        pump(50);
        saveScreenshot(&window, QString("settings_window_scale_%1_scrolled").arg(scale == 1.0 ? "1" : "1_5"));
    }
}

TEST(SettingsWindow, TheApplicationOpensBothDialogsAndDeletesThemAfterwards) {
    QTemporaryDir dir;
    ConfigFile config(configIn(dir.path()));
    for (const char* kind : {"NuvrelSetWidget", "ProxySettingDialog"}) {
        QPointer<CNuvrelDialog> seen;
        QTimer closer;
        closer.setInterval(30);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<CNuvrelDialog*>(widget);
                if (dialog && dialog->isVisible() && dialog->inherits(kind) && !seen) {
                    seen = dialog;
                    dialog->done(0);
                }
            }
        });
        closer.start();
        if (QByteArray(kind) == "NuvrelSetWidget") {
            app()->showSettings();
        } else {
            app()->showProxySettings();
        }
        closer.stop();
        ASSERT_TRUE(seen) << kind;
        // Handed to the event loop for deletion: deferred deletes run when the test's loop gets there.
        EXPECT_TRUE(waitFor(
            [&] {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return seen.isNull();
            },
            3000))
            << kind << " was not deleted";
    }
}

TEST(SettingsWindow, ANavigationEntryShowsHoverAndSelection) {
    QWidget host;
    host.resize(200, 40);
    auto* node = new SetLeftNode(&host);
    node->setGeometry(0, 0, 200, 40);
    node->setNodeText("General");
    ASSERT_TRUE(showAndWait(&host));
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(node->mapToGlobal(QPoint(5, 5))));
    QApplication::sendEvent(node, &enter);
    EXPECT_EQ(node->styleSheet(), "background-color: rgb(35, 35, 35);");
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(node, &leave);
    EXPECT_EQ(node->styleSheet(), "background-color: rgb(41, 41, 41);");
    node->setSelected(true);
    QApplication::sendEvent(node, &enter);
    EXPECT_EQ(node->styleSheet(), "background-color: rgb(41, 41, 41);");  // a selected entry keeps its look
    const QImage picture = node->grab().toImage();
    EXPECT_EQ(QColor(picture.pixel(0, 20)), QColor(192, 55, 55));
}
