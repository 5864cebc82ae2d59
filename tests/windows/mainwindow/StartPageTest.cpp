// The preview start page: the Add button's hit area and looks, the file dialog it opens, drops of
// local files, web addresses and plain text (imports run through the real resource list), and a
// disabled page.
#include <gtest/gtest.h>
#include <QFile>

#include <QFileDialog>
#include <QMimeData>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "PanelTestSupport.h"
#include "src/app/app/CNuvrelApp.h"
#include "src/platform/component/CTextLabel.h"
#include "src/host/resources/Cell.h"
#include "src/host/resources/LocalResourceFolder.h"
#include "src/host/resources/LocalResourceManager.h"
#include "src/host/resources/PackResource.h"
#include "src/host/resources/ProjectResource.h"
#include "src/ui/kit/CMessageBox.h"
#include "src/windows/mainwindow/PlayerStartWidget.h"

using namespace paneltest;

namespace {

void send(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons = Qt::NoButton) {
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// Drags the data over the page and drops it; whether the page took the drag.
bool dragAndDrop(QWidget* page, QMimeData* data) {
    const QPoint at(page->width() / 2, page->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(page, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(page, &drop);
    return true;
}

std::unique_ptr<PlayerStartWidget> makePage(double scale = 1.0) {
    auto page = std::make_unique<PlayerStartWidget>(CNuvrelApp::instance()->services());
    page->initSize(554, 378);
    page->updateUI(scale);
    page->show();
    return page;
}

// Counts the file dialogs that open and cancels them.
struct DialogCounter {
    int opened = 0;
    void arm() {
        pollWhile([this] {
            auto* dialog = qobject_cast<QFileDialog*>(visibleTopLevel("QFileDialog"));
            if (!dialog) return false;
            ++opened;
            dialog->reject();
            return true;
        });
    }
};

}  // namespace

TEST(StartPageTest, ButtonHitsOnlyAfterThePaintAndOpensOnReleaseInside) {
    auto page = makePage();
    // Before the first paint there is no button to hit.
    EXPECT_TRUE(page->buttonRect().isNull());
    send(page.get(), QEvent::MouseMove, QPoint(277, 180));
    EXPECT_FALSE(page->isHovered());
    send(page.get(), QEvent::MouseButtonPress, QPoint(277, 180), Qt::LeftButton);
    EXPECT_FALSE(page->isPressedOnButton());
    send(page.get(), QEvent::MouseButtonRelease, QPoint(277, 180));

    page->grab();
    const QRect button = page->buttonRect();
    ASSERT_FALSE(button.isNull());
    EXPECT_EQ(button.y(), 150);  // f = 1 at the design size
    send(page.get(), QEvent::MouseMove, button.center());
    EXPECT_TRUE(page->isHovered());
    // The hover stays after leaving the page, until a move inside it or a focus-out.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(page.get(), &leave);
    EXPECT_TRUE(page->isHovered());
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(page.get(), &out);
    EXPECT_FALSE(page->isHovered());

    // Press inside, release outside: no dialog; the pressed look holds until the release.
    DialogCounter dialogs;
    dialogs.arm();
    send(page.get(), QEvent::MouseButtonPress, button.center(), Qt::LeftButton);
    EXPECT_TRUE(page->isPressedOnButton());
    send(page.get(), QEvent::MouseMove, QPoint(5, 5), Qt::LeftButton);
    EXPECT_TRUE(page->isPressedOnButton());
    send(page.get(), QEvent::MouseButtonRelease, QPoint(5, 5));
    EXPECT_FALSE(page->isPressedOnButton());
    QTest::qWait(100);
    EXPECT_EQ(dialogs.opened, 0);

    // Press and release inside: the image file dialog.
    send(page.get(), QEvent::MouseButtonPress, button.center(), Qt::LeftButton);
    send(page.get(), QEvent::MouseButtonRelease, button.center());
    EXPECT_EQ(dialogs.opened, 1);
}

TEST(StartPageTest, DropsImportOnlyLocalFiles) {
    ASSERT_TRUE(ensureResourceList());
    resourceList()->Clear();
    QTemporaryDir dir;
    const QString file = dir.filePath("dropped.png");
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(30, 90, 200));
    ASSERT_TRUE(picture.save(file));
    auto page = makePage();

    // Text without URLs: the drag is refused.
    auto* text = new QMimeData();
    text->setText("just some words");
    EXPECT_FALSE(dragAndDrop(page.get(), text));
    delete text;

    // A local file and a web address: only the file is imported.
    auto* mixed = new QMimeData();
    mixed->setUrls({QUrl::fromLocalFile(file), QUrl("https://example.invalid/picture.png")});
    EXPECT_TRUE(dragAndDrop(page.get(), mixed));
    delete mixed;
    ASSERT_TRUE(waitImportIdle());
    EXPECT_EQ(app()->countImages(), 1);
    const auto cells = resourceList()->GetRootFolder()->GetCells();
    ASSERT_EQ(cells.size(), 1u);
    auto project = std::dynamic_pointer_cast<ProjectResource>(cells.front());
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(QString::fromStdString(project->GetPackResource()->GetPath()), file);

    // Only web addresses: nothing imported, the message says why.
    QString shownText;
    pollWhile([&shownText] {
        auto* box = qobject_cast<CMessageBox*>(visibleTopLevel("CMessageBox"));
        if (!box) return false;
        for (CTextLabel* label : box->findChildren<CTextLabel*>()) shownText += label->getText() + "|";
        box->done(0);
        return true;
    });
    auto* web = new QMimeData();
    web->setUrls({QUrl("https://example.invalid/a.png"), QUrl("ftp://example.invalid/b.png")});
    EXPECT_TRUE(dragAndDrop(page.get(), web));
    delete web;
    EXPECT_TRUE(shownText.contains("Add file failed")) << shownText.toStdString();
    EXPECT_TRUE(shownText.contains("Only local files and folders can be added.")) << shownText.toStdString();
    EXPECT_EQ(app()->countImages(), 1);
    EXPECT_EQ(PlayerStartWidget::localPaths(nullptr), QStringList());
    resourceList()->Clear();

    // A text/uri-list of raw UTF-8 lines (a "#" in a name, a bare path) names its files whole.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QStringList names = {QStringLiteral("Hafen #2.png"), QString::fromUtf8("Stra\xc3\x9f"
                                                                                 "e.png")};
    for (const QString& name : names) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    QMimeData raw;
    raw.setData(QStringLiteral("text/uri-list"), "file://" + folder.filePath(names[0]).toUtf8() + "\r\n" +
                                                     folder.filePath(names[1]).toUtf8() + "\r\n");
    EXPECT_EQ(PlayerStartWidget::localPaths(&raw),
              (QStringList{folder.filePath(names[0]), folder.filePath(names[1])}));
}

TEST(StartPageTest, DisabledPageIgnoresInputButPaints) {
    auto page = makePage();
    page->grab();
    const QRect button = page->buttonRect();
    page->setEnabled(false);
    send(page.get(), QEvent::MouseMove, button.center());
    EXPECT_FALSE(page->isHovered());
    DialogCounter dialogs;
    dialogs.arm();
    send(page.get(), QEvent::MouseButtonPress, button.center(), Qt::LeftButton);
    EXPECT_FALSE(page->isPressedOnButton());
    send(page.get(), QEvent::MouseButtonRelease, button.center());
    QTest::qWait(100);
    EXPECT_EQ(dialogs.opened, 0);
    auto* data = new QMimeData();
    data->setUrls({QUrl::fromLocalFile("/tmp/x.png")});
    EXPECT_FALSE(dragAndDrop(page.get(), data));
    delete data;
    const QImage shot = page->grab().toImage();
    EXPECT_GT(colourCount(shot), 8);
}

TEST(StartPageTest, ScreenshotsAtScalesOneAndTwo) {
    for (double scale : {1.0, 2.0}) {
        auto page = makePage(scale);
        EXPECT_EQ(page->size(), QSize(static_cast<int>(554 * scale), static_cast<int>(378 * scale)));
        const QImage shot = screenshot(page.get(), QString("start_page_x%1").arg(scale));
        EXPECT_GT(colourCount(shot), 8);
        // The amber Add button where the layout puts it, the background around it.
        EXPECT_TRUE(hasColourNear(shot, page->buttonRect(), QColor(255, 189, 0), 8));
        EXPECT_TRUE(hasColourNear(shot, QRect(20, 20, 10, 10), QColor(36, 37, 38), 10));
    }
}
