// The message box: button rows and their results, Return, the countdown, layout at two scales,
// the check box, and a screenshot of a Dark box over a window of a known colour.

#include <gtest/gtest.h>
#include <QDir>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "src/platform/component/CCheckBox.h"
#include "src/platform/component/CSplitLine.h"
#include "src/platform/component/CSvgWidget.h"
#include "src/platform/component/CTextButton.h"
#include "src/platform/component/CTextLabel.h"
#include "src/ui/kit/CMessageBox.h"
#include "src/ui/kit/UIStyle.h"

namespace {

const QString kIcon = QStringLiteral(":/res/svg/errormsgIco.svg");

class MessageBoxTest : public ::testing::Test {
protected:
    // The style object is shared between tests, so it is set before each one; the colours expected
    // below are those of Dark.
    void SetUp() override { UIStyle::getInstance()->setUiStyle("Dark", "en"); }

    // The application's order of calls.
    static CMessageBox* makeBox(QWidget* parent, const QStringList& buttons, int defaultIndex,
                                bool withIcon = true) {
        auto* box = new CMessageBox(parent, QString(), true, false, 30000);
        box->setDialogSize(560, 240);
        // The first text is the information line and the second the main text above it; either may
        // be empty.
        box->setMsgText("There are unprocessed images. Are you sure you want to exit?", "Exit Confirmation");
        if (withIcon) box->setMsgIcon(kIcon);
        box->setButtons(buttons, defaultIndex);
        // The caller owns the box, also when it has a parent, and the tests put it straight into a
        // unique_ptr.
        return box;
    }

    // exec() blocks in its own event loop, so the action is queued beforehand and runs inside that
    // loop once the box is on screen. The action must close the box, by a click, a key or done(),
    // or exec() does not return. Because the caller is blocked meanwhile, the action may capture
    // its locals by reference.
    static int execWith(CMessageBox* box, std::function<void()> action) {
        QTimer::singleShot(0, box, [box, action] {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(box));
            action();
        });
        return box->exec();
    }
};

// Cuts the fraction off and does not round: 15 at scale 1.5 gives 22, not 23. The expected
// positions depend on this.
int px(double length, double scale) {
    return static_cast<int>(length * scale);
}

}  // namespace

TEST_F(MessageBoxTest, EmptyTextsMakeNoButtonButKeepTheDefaultPosition) {
    std::unique_ptr<CMessageBox> box(makeBox(nullptr, {"A", "", "C"}, 2));
    ASSERT_EQ(box->getButtons().size(), 2);
    EXPECT_EQ(box->getButtons()[0]->getText(), "A");
    EXPECT_EQ(box->getButtons()[0]->getBtnBgColor(0), QColor("#686f7a"));  // msgbtn
    EXPECT_EQ(box->getButtons()[1]->getBtnBgColor(0), QColor("#1668e5"));  // msgBlue
    // A click returns the position among the buttons that exist, so "C" gives 1 although it is the
    // third text. The same box is run four times here, as closing it does not destroy it.
    EXPECT_EQ(execWith(box.get(), [&] { QTest::mouseClick(box->getButtons()[1], Qt::LeftButton); }), 1);
    EXPECT_EQ(execWith(box.get(), [&] { QTest::mouseClick(box->getButtons()[0], Qt::LeftButton); }), 0);
    // Return gives the default index just as it was passed to setButtons(), with the empty text
    // counted: 2, while a click on the same button gives 1.
    EXPECT_EQ(execWith(box.get(), [&] { QTest::keyClick(box.get(), Qt::Key_Return); }), 2);
    EXPECT_EQ(execWith(box.get(), [&] { QTest::keyClick(box.get(), Qt::Key_Escape); }), -1);
}

TEST_F(MessageBoxTest, DefaultOutsideTheListStylesNoButtonBlue) {
    for (const int defaultIndex : {-1, 5}) {
        std::unique_ptr<CMessageBox> box(makeBox(nullptr, {"No", "Yes"}, defaultIndex));
        for (CTextButton* button : box->getButtons()) EXPECT_EQ(button->getBtnBgColor(0), QColor("#686f7a"));
        // Enter hands back the index unchanged, so a default of 5 gives 5 even though there are
        // only two buttons.
        EXPECT_EQ(execWith(box.get(), [&] { QTest::keyClick(box.get(), Qt::Key_Enter); }), defaultIndex);
    }
    // Without buttons Return gives -1.
    std::unique_ptr<CMessageBox> bare(new CMessageBox(nullptr, "Title", true, false, 30000));
    bare->setDialogSize(560, 240);
    EXPECT_EQ(execWith(bare.get(), [&] { QTest::keyClick(bare.get(), Qt::Key_Return); }), -1);
}

TEST_F(MessageBoxTest, AutoCloseCountsDownAndReturnsZero) {
    // The fourth argument turns the countdown on and the last is its length in milliseconds, so
    // 3000 starts the text at 3 seconds.
    std::unique_ptr<CMessageBox> box(new CMessageBox(nullptr, QString(), true, true, 3000));
    box->setDialogSize(560, 240);
    box->setButtons({"OK"}, 0);
    EXPECT_EQ(box->getTimeText(), " The computer will automatically shut down after 3 seconds");
    EXPECT_EQ(box->getTimeLabel()->getText(), box->getTimeText());
    EXPECT_FALSE(box->getTimeLabel()->isHidden());
    QStringList seen;
    QTimer sampler;
    // Looks at the text every 50 ms and keeps it only when it differs from the last one, so the
    // list holds one entry per countdown step.
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        if (seen.isEmpty() || seen.last() != box->getTimeText()) seen.append(box->getTimeText());
    });
    sampler.start(50);
    // No action is queued here: the countdown itself has to end exec(), and the sampler ticks
    // inside that loop. The test therefore takes about three seconds of real time.
    EXPECT_EQ(box->exec(), 0);
    ASSERT_GE(seen.size(), 2);
    EXPECT_TRUE(seen.first().endsWith("after 3 seconds"));
    EXPECT_TRUE(seen.at(1).endsWith("after 2 seconds"));
}

TEST_F(MessageBoxTest, LayoutAtScaleOneAndOneAndAHalf) {
    for (const double s : {1.0, 1.5}) {
        SCOPED_TRACE(s);
        std::unique_ptr<CMessageBox> box(makeBox(nullptr, {"Cancel", "Exit"}, 1));
        // The scale is set after the texts and buttons, so parts that already exist must be laid
        // out again. The test with the long text beside the icon sets it first.
        box->setScaleFactor(s);
        execWith(box.get(), [&] {
            EXPECT_EQ(box->size(), QSize(px(560, s), px(240, s)));
            const QWidget* content = box->getContentWidget();
            // The inset of 8 pixels on each side does not grow with the scale: at 1.5 the box is
            // 840 by 360 and its content 824 by 344.
            EXPECT_EQ(content->geometry(), QRect(8, 8, px(560, s) - 16, px(240, s) - 16));
            EXPECT_EQ(box->getHeadWidget()->isVisible(), false);
            const CSvgWidget* icon = box->getIcon();
            EXPECT_EQ(icon->pos(), QPoint(px(60, s), px(56, s)));
            EXPECT_EQ(icon->size(), QSize(px(40, s), px(40, s)));
            // At scale 1 the text starts at 60 + 40 + 16 = 116 and has 544 - 116 - 24 = 404 pixels
            // left. At 1.5 it starts at 174 and has 614.
            const int left = icon->x() + icon->width() + px(16, s);
            const int available = content->width() - left - px(24, s);
            const CTextLabel* text = box->getTextLabel();
            EXPECT_EQ(text->pos(), QPoint(left, px(56, s)));
            // The width is first cut to whole unscaled units and then scaled again, which can lose
            // a pixel. At 1.5, 614 / 1.5 is cut to 409, and 409 * 1.5 is cut to 613.
            EXPECT_EQ(text->width(), px(static_cast<int>(available / s), s));
            // The text size is kept unscaled, so it is 17 at both scales.
            EXPECT_EQ(text->getTextSize(), 17);
            const CTextLabel* info = box->getInfoLabel();
            EXPECT_EQ(info->pos(), QPoint(left, text->y() + text->height() + px(6, s)));
            EXPECT_EQ(box->getSplitLine()->geometry(),
                      QRect(0, box->height() - px(64, s), content->width(), 1));
            const auto& buttons = box->getButtons();
            ASSERT_EQ(buttons.size(), 2);
            EXPECT_EQ(buttons[0]->height(), px(30, s));
            // The buttons are centred vertically in the lowest 64 units of the content. At scale 1
            // this is 8 + 224 - 64 + (64 - 30) / 2 = 185; at 1.5 it is 8 + 344 - 96 + 25 = 281,
            // where the half of 51 is cut to 25.
            const int y =
                content->y() + content->height() - px(64, s) + (px(64, s) - buttons[0]->height()) / 2;
            EXPECT_EQ(buttons[0]->pos(), QPoint(px(60, s), y));
            // Two buttons stand at the outer ends, each 60 units from its edge of the content, and
            // share one width.
            EXPECT_EQ(buttons[1]->pos(), QPoint(content->width() - px(60, s) - buttons[1]->width(), y));
            EXPECT_EQ(buttons[0]->width(), buttons[1]->width());
            EXPECT_EQ(buttons[0]->getDesignSize().width(), 124);  // short texts: the minimum width
            QTest::qWait(30);
            const QString folder =
                QDir(QStringLiteral(PM_TEST_BIN_DIR "/../tests/screenshots")).absolutePath();
            QDir().mkpath(folder);
            box->grab().save(folder + QStringLiteral("/message_box_scale_%1.png").arg(s));
            box->done(0);
        });
    }
}

TEST_F(MessageBoxTest, ThreeButtonsAndInfoOnly) {
    std::unique_ptr<CMessageBox> box(new CMessageBox(nullptr, QString(), true, false, 30000));
    box->setDialogSize(560, 240);
    box->setMsgText("only the information line", QString());
    box->setButtons({"One", "Two", "Three"}, 0);
    execWith(box.get(), [&] {
        // An empty main text creates no label at all, so callers must expect a null pointer here.
        EXPECT_EQ(box->getTextLabel(), nullptr);
        ASSERT_NE(box->getInfoLabel(), nullptr);
        // Without an icon the left margin is 24. With no main text above it, the line sits at 68,
        // that is 12 below the usual top of 56.
        EXPECT_EQ(box->getInfoLabel()->pos(), QPoint(24, 56 + 12));
        const auto& b = box->getButtons();
        const int cw = box->getContentWidget()->width();
        // Three buttons use a side margin of 50, where two use 60.
        EXPECT_EQ(b[0]->x(), 50);
        EXPECT_EQ(b[2]->x(), cw - 50 - b[2]->width());
        // The middle button is placed from the right, 20 pixels before the third one, and not
        // centred between its neighbours.
        EXPECT_EQ(b[1]->x(), b[2]->x() - 20 - b[1]->width());
        box->done(0);
    });
}

TEST_F(MessageBoxTest, CheckBoxStateAfterAToggle) {
    std::unique_ptr<CMessageBox> box(makeBox(nullptr, {"No", "Yes"}, 1));
    box->setCheckText("Don't show this again");
    EXPECT_FALSE(box->isChecked());
    const int result = execWith(box.get(), [&] {
        CCheckBox* check = box->getCheckBox();
        ASSERT_NE(check, nullptr);
        EXPECT_EQ(check->height(), 20);
        // The check box hangs from the separating line, with its lower edge 8 pixels above it.
        EXPECT_EQ(check->y(), box->getSplitLine()->y() - check->height() - 8);
        // Three clicks in all, at the left end and half of the height of 20: on, off and on again.
        // The box is therefore left checked when "Yes" closes it.
        QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(5, 10));
        EXPECT_TRUE(box->isChecked());
        QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(5, 10));
        EXPECT_FALSE(box->isChecked());
        QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(5, 10));
        QTest::mouseClick(box->getButtons()[1], Qt::LeftButton);
    });
    EXPECT_EQ(result, 1);
    // The state can still be read after exec() has returned, as long as the box object lives.
    EXPECT_TRUE(box->isChecked());
}

TEST_F(MessageBoxTest, DarkScreenshotOverAKnownWindow) {
    const QColor backdropColour(200, 120, 40);
    QWidget backdrop;
    backdrop.setAutoFillBackground(true);
    QPalette palette = backdrop.palette();
    palette.setColor(QPalette::Window, backdropColour);
    backdrop.setPalette(palette);
    backdrop.setGeometry(0, 0, 900, 600);
    backdrop.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&backdrop));

    // Declared after the backdrop, so the box is destroyed first and has left its parent before
    // the parent deletes its children.
    std::unique_ptr<CMessageBox> box(makeBox(&backdrop, {"Cancel", "Exit"}, 1));
    QImage shot, boxImage;
    execWith(box.get(), [&] {
        QTest::qWait(50);
        // The buttons as they look without the pointer over them: the display's one pointer is
        // shared with the other test programs and may rest where the box opened.
        for (CTextButton* button : box->getButtons()) {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(button, &leave);
        }
        // This format keeps the alpha channel, which the check of the shadow band reads later.
        boxImage = box->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        // What the screen shows: the box composed over the window behind it.
        shot = backdrop.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        QPainter painter(&shot);
        painter.drawImage(box->pos() - backdrop.pos(), boxImage);
        painter.end();
        box->done(0);
    });
    ASSERT_FALSE(shot.isNull());
    const QString folder = QDir(QStringLiteral(PM_TEST_BIN_DIR "/../tests/screenshots")).absolutePath();
    QDir().mkpath(folder);
    const QString path = folder + "/message_box_dark.png";
    shot.save(path);

    const QPoint at = box->pos() - backdrop.pos();
    const auto pixel = [&](int x, int y) { return shot.pixelColor(at.x() + x, at.y() + y); };
    // Gathers the colour checks a second time, so that one final failure can name the saved
    // picture when a colour is wrong.
    bool ok = true;
    // Body, away from texts and buttons.
    ok &= pixel(8 + 20, 8 + 20) == QColor(68, 68, 70);
    EXPECT_EQ(pixel(8 + 20, 8 + 20), QColor(68, 68, 70));
    // Buttons: sample inside each, clear of the text and the rounded corners.
    const auto buttonPixel = [&](CTextButton* b) {
        const QPoint p = b->mapTo(box.get(), QPoint(6, b->height() / 2));
        return pixel(p.x(), p.y());
    };
    ok &= buttonPixel(box->getButtons()[1]) == QColor("#1668e5");
    EXPECT_EQ(buttonPixel(box->getButtons()[1]), QColor("#1668e5"));  // default: msgBlue
    ok &= buttonPixel(box->getButtons()[0]) == QColor("#686f7a");
    EXPECT_EQ(buttonPixel(box->getButtons()[0]), QColor("#686f7a"));  // msgbtn
    // The shadow band: darker than the window behind, but the window still shows through.
    for (const QPoint& p :
         {QPoint(4, box->height() / 2), QPoint(box->width() / 2, 3),
          QPoint(box->width() - 5, box->height() / 2), QPoint(box->width() / 2, box->height() - 4)}) {
        const QColor band = pixel(p.x(), p.y());
        const int alpha = boxImage.pixelColor(p).alpha();
        EXPECT_GT(alpha, 0);
        EXPECT_LT(alpha, 255);
        EXPECT_LT(band.red(), backdropColour.red());
        EXPECT_LT(band.green(), backdropColour.green());
        EXPECT_GT(band.red(), 68);  // not the opaque black of a missing alpha channel
        ok &= band.red() < backdropColour.red() && band.red() > 68;
    }
    if (!ok) ADD_FAILURE() << "actual screenshot: " << path.toStdString();
}

TEST_F(MessageBoxTest, LongMainTextGrowsByWholeLinesAndPushesTheInformationDown) {
    std::unique_ptr<CMessageBox> box(new CMessageBox(nullptr, QString(), true, false, 30000));
    box->setDialogSize(560, 240);
    box->setMsgText("info",
                    QString("A main text long enough to need more than one line in the box, ").repeated(3));
    box->setButtons({"OK"}, 0);
    execWith(box.get(), [&] {
        const CTextLabel* text = box->getTextLabel();
        EXPECT_GE(text->height(), 48);
        EXPECT_EQ(text->height() % 24, 0);
        // The information line follows the real height of the main text at a distance of 6, so
        // each further line pushes it down by 24.
        EXPECT_EQ(box->getInfoLabel()->y(), text->y() + text->height() + 6);
        const CTextButton* ok = box->getButtons().first();
        // A single button is centred across the content.
        EXPECT_EQ(ok->x(), (box->getContentWidget()->width() - ok->width()) / 2);
        box->done(0);
    });
}

// The write-error message of the export: a long main text beside the icon wraps inside the box and
// keeps a right margin as wide as the left one of a box without an icon, on what the X server shows.
TEST_F(MessageBoxTest, ALongTextBesideTheIconKeepsItsRightMargin) {
    for (const double s : {1.0, 1.5}) {
        SCOPED_TRACE(s);
        std::unique_ptr<CMessageBox> box(new CMessageBox(nullptr, QString(), true, false, 0));
        box->setScaleFactor(s);
        box->setDialogSize(560, 240);
        box->setMsgText(
            "Export image failed!",
            "Unable to write the file to the specified directory. The directory does not exist or "
            "the program lacks sufficient permissions.");
        box->setMsgIcon(kIcon);
        box->setButtons({"Close"}, -1);
        execWith(box.get(), [&] {
            const QWidget* content = box->getContentWidget();
            CTextLabel* text = box->getTextLabel();
            const int margin = px(24, s);
            // right() is the last pixel column inside the label, x + width - 1, not the column
            // after it.
            EXPECT_LE(text->geometry().right(), content->width() - margin)
                << "text reaches " << text->geometry().right() << " of " << content->width();
            // The X server shows the box some time after it is exposed, and other programs' windows
            // on the shared display may pass over it: grab until the screen shows the text as the
            // box painted it.
            const QRect frame(box->mapToGlobal(QPoint(0, 0)), box->size());
            // Both pictures are brought into the same format because they are compared pixel by
            // pixel.
            const QImage painted = text->grab().toImage().convertToFormat(QImage::Format_RGB32);
            // The screen grab begins at the corner of the box, so the label's position is
            // converted to box coordinates before its part is cut out.
            const QRect textArea(text->mapTo(box.get(), QPoint(0, 0)), text->size());
            QImage shot;
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    // Each attempt takes a new grab and overwrites the last, so the picture that
                    // finally matches is also the one saved and searched below.
                    shot = box->screen()
                               ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                               .toImage()
                               .convertToFormat(QImage::Format_RGB32);
                    return shot.copy(textArea) == painted;
                },
                20000))
                << "the screen never showed the text as painted";
            const QString folder =
                QDir(QStringLiteral(PM_TEST_BIN_DIR "/../tests/screenshots")).absolutePath();
            QDir().mkpath(folder);
            shot.save(folder + QStringLiteral("/message_box_long_text_%1.png").arg(s));
            // The margin band beside the text is the box's background: no glyph pixel in it.
            const QPoint origin = content->mapTo(box.get(), QPoint(0, 0));
            // The band starts one margin before the right edge of the content and stops 4 units
            // short of it: 20 pixels wide at scale 1, and 36 - 6 = 30 at 1.5.
            const QRect band(origin.x() + content->width() - margin, origin.y() + text->y(),
                             margin - px(4, s), text->height());
            // The background is read from the middle of the band itself, so no colour is fixed
            // here. A pixel counts as a mark only when its grey level differs by more than 40,
            // which leaves room for slight shading.
            const QRgb background = shot.pixel(band.center());
            int marks = 0;
            for (int y = band.top(); y <= band.bottom(); ++y)
                for (int x = band.left(); x <= band.right(); ++x)
                    if (qAbs(qGray(shot.pixel(x, y)) - qGray(background)) > 40) ++marks;
            EXPECT_EQ(marks, 0) << "text in the right margin";
            box->done(0);
        });
    }
}
