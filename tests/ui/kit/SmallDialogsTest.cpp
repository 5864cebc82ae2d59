// Pixmap label, application version and release date, product header, about and busy dialogs.

#include <gtest/gtest.h>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMovie>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include "src/platform/component/CSplitLine.h"
#include "src/platform/component/CSvgWidget.h"
#include "src/platform/component/CTextButton.h"
#include "src/platform/component/CTextLabel.h"
#include "tests/platform/component/WaitFor.h"
#include "tests/ui/kit/KitTestSupport.h"
#include "src/ui/kit/AboutDialog.h"
#include "src/ui/kit/AppVersion.h"
#include "src/ui/kit/CPixmapLabel.h"
#include "src/ui/kit/ClearDialog.h"
#include "src/ui/kit/DialogRegistry.h"
#include "src/ui/kit/KitLinks.h"
#include "src/ui/kit/ProIcoHeadWidget.h"

namespace {

// The fill is needed because a QPixmap built from a size has undefined pixels.
QPixmap solid(int w, int h, const QColor& colour) {
    QPixmap p(w, h);
    p.fill(colour);
    return p;
}

// Paints through grab(), which needs no visible window; RGB32 drops any alpha before colours are
// compared.
QImage render(QWidget* w) {
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace

TEST(PixmapLabelTest, FitsThePictureAndCentresIt) {
    struct Case {
        QSize label, picture, shown;
        QPoint at;
    };
    // The picture keeps its proportions and is scaled down or up to touch the label's edges.
    // 200x100 in 50x50 becomes 50x25, and the 25 spare rows halve to y = 12 in whole numbers;
    // 30x30 in 80x40 grows to 40x40, so x = 20.
    const Case cases[] = {
        {{50, 50}, {200, 100}, {50, 25}, {0, 12}},
        {{50, 50}, {100, 200}, {25, 50}, {12, 0}},
        {{80, 40}, {30, 30}, {40, 40}, {20, 0}},
    };
    for (const Case& c : cases) {
        CPixmapLabel label(nullptr, QColor(10, 20, 30));
        label.resize(c.label);
        label.setPixmap(solid(c.picture.width(), c.picture.height(), Qt::red));
        EXPECT_EQ(label.shownPixmap().size(), c.shown);
        EXPECT_EQ(label.shownPos(), c.at);
        const QImage img = render(&label);
        EXPECT_EQ(QColor(img.pixel(c.at + QPoint(1, 1))), QColor(Qt::red));
    }
}

TEST(PixmapLabelTest, WithoutPicturePaintsOnlyTheBackground) {
    CPixmapLabel label(nullptr, QColor(10, 20, 30));
    label.resize(60, 40);
    // The load finds no file, so the resize that follows has to lay out and paint with a null
    // pixmap.
    label.loadPixmap(QStringLiteral(":/res/png/does-not-exist.png"));
    label.resize(90, 30);
    const QImage img = render(&label);
    for (const QPoint p : {QPoint(0, 0), QPoint(45, 15), QPoint(89, 29)}) EXPECT_EQ(QColor(img.pixel(p)), QColor(10, 20, 30));
    EXPECT_TRUE(label.shownPixmap().isNull());
}

TEST(AppVersionTest, VersionFromTheBuildAndTheNoVersionPath) {
    const Version v = getAppVersion();
    EXPECT_GE(v.major, 0);
    EXPECT_EQ(AboutDialog::versionText(v), QStringLiteral("Version: %1.%2").arg(v.major).arg(v.minor));
    // An empty or non-numeric string gives a major of -1 rather than 0, so a missing version can
    // be told from a real one.
    const Version none = parseAppVersion(QString());
    EXPECT_EQ(none.major, -1);
    EXPECT_EQ(none.revision, -1);
    EXPECT_EQ(parseAppVersion(QStringLiteral("garbage")).major, -1);
    // The text shows at most two parts and leaves out a missing minor number.
    EXPECT_EQ(AboutDialog::versionText(parseAppVersion(QStringLiteral("7"))), QStringLiteral("Version: 7"));
    EXPECT_EQ(AboutDialog::versionText(parseAppVersion(QStringLiteral("3.1.4.1"))), QStringLiteral("Version: 3.1"));
    // This writes to QCoreApplication, which the whole process shares, so the value stays set for
    // tests that run later.
    installAppVersion();
    EXPECT_EQ(QCoreApplication::applicationVersion(), v.ToQString(4));
    EXPECT_TRUE(QCoreApplication::applicationVersion().startsWith(QString::number(v.major) + "."));
}

TEST(AppVersionTest, ReleaseDateFromTheStamp) {
    // A stamp counts when splitting at the dots gives exactly four parts, and the first three are
    // joined as the date. Three or five parts fall back to 2024.04.19. The content of the parts is
    // not checked: "..." splits into four empty ones, which join to "..".
    const struct {
        const char* stamp;
        const char* date;
    } cases[] = {{"2025.03.03.1121", "2025.03.03"}, {"2025.03.03", "2024.04.19"}, {"2025.03.03.11.21", "2024.04.19"},
                 {"", "2024.04.19"}, {"...", ".."}};
    for (const auto& c : cases) EXPECT_EQ(releaseDateFromStamp(QString::fromLatin1(c.stamp)), QString::fromLatin1(c.date)) << c.stamp;
    // The build's own stamp is four parts made from the last commit's date.
    const QString stamp = buildStamp();
    ASSERT_EQ(stamp.split('.').size(), 4) << stamp.toStdString();
    EXPECT_EQ(AboutDialog::releaseText(stamp), QStringLiteral("Release Date: ") + stamp.section('.', 0, 2));
}

TEST(ProIcoHeadWidgetTest, PlainAndNoticeLayoutsAtTwoScales) {
    for (double s : {1.0, 2.0}) {
        ProIcoHeadWidget plain;
        // initSize takes design units and updateUI then turns them into pixels, so 640x84 becomes
        // 1280x168 at scale 2.
        plain.initSize(640, 84);
        plain.updateUI(s);
        EXPECT_EQ(plain.size(), QSize(int(640 * s), int(84 * s)));
        EXPECT_EQ(plain.iconLabel()->size(), QSize(int(60 * s), int(60 * s)));
        // isVisibleTo asks whether the label would show if its parent did; isVisible would be
        // false in both layouts, since neither widget is shown.
        EXPECT_FALSE(plain.noticeLabel()->isVisibleTo(&plain));
        const QRect icon = plain.iconLabel()->geometry();
        const QRect mark = plain.wordmark()->geometry();
        EXPECT_EQ(mark.x(), icon.right() + 1 + int(4 * s));
        EXPECT_EQ(mark.y(), icon.y() + (icon.height() - mark.height()) / 2);
        // Icon, gap and wordmark are centred as one group: with a wordmark 100 wide at scale 1, x
        // = (640 - 164) / 2 = 238.
        EXPECT_EQ(icon.x(), (plain.width() - (icon.width() + mark.width() + int(4 * s))) / 2);

        ProIcoHeadWidget notice(nullptr, true);
        notice.initSize(640, 84);
        notice.updateUI(s);
        EXPECT_EQ(notice.iconLabel()->size(), QSize(int(92 * s), int(80 * s)));
        EXPECT_TRUE(notice.noticeLabel()->isVisibleTo(&notice));
        const QRect nIcon = notice.iconLabel()->geometry();
        const QRect nMark = notice.wordmark()->geometry();
        const QRect nText = notice.noticeLabel()->geometry();
        EXPECT_EQ(nMark.y(), nIcon.y() + int(16 * s));
        EXPECT_EQ(nText.x(), nMark.x());
        // QRect::bottom() is the last row inside, hence the + 1 on both sides. The text ends 8
        // units above the icon's lower edge.
        EXPECT_EQ(nText.bottom() + 1, nIcon.bottom() + 1 - int(8 * s));
        EXPECT_TRUE(notice.noticeLabel()->getText().contains(QDate::currentDate().toString("yyyy")));
        if (s == 1.0) notice.grab().save(screenshotFolder() + "/pro_head_notice.png");
    }
}

TEST(ProIcoHeadWidgetTest, SetIconKeepsTheBoxAndRecentres) {
    ProIcoHeadWidget head;
    head.initSize(640, 84);
    head.updateUI(1.0);
    const QRect before = head.iconLabel()->geometry();
    // 300x100 has to shrink by five to fit the 60x60 box, which gives 60x20 while the box itself
    // stays put.
    head.setIcon(solid(300, 100, Qt::green));
    EXPECT_EQ(head.iconLabel()->geometry(), before);
    EXPECT_EQ(head.iconLabel()->shownPixmap().size(), QSize(60, 20));
}

TEST(AboutDialogTest, LayoutLinksAndMail) {
    // Declared first, so it is destroyed after the dialogs that use its services.
    ServicesGuard guard;
    for (double s : {1.0, 2.0}) {
        AboutDialog dialog;
        dialog.setScaleFactor(s);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        const int w = dialog.getContentWidget()->width();
        EXPECT_EQ(dialog.splitLine()->height(), int(s));
        EXPECT_EQ(dialog.splitLine()->x(), int(48 * s));
        EXPECT_EQ(dialog.splitLine()->width(), w - 2 * int(48 * s));
        EXPECT_EQ(dialog.versionLabel()->geometry().bottom() + 1, dialog.splitLine()->y());
        if (s == 1.0) dialog.grab().save(screenshotFolder() + "/about_dialog.png");
        dialog.close();
    }
    AboutDialog dialog;
    QTest::mouseClick(dialog.webLink(), Qt::LeftButton);
    QTest::mouseClick(dialog.contactLink(), Qt::LeftButton);
    // Fatal on failure, because the checks below index both entries, in the order of the clicks.
    ASSERT_EQ(guard.services.opened.size(), 2u);
    const QUrl page = guard.services.opened[0];
    EXPECT_EQ(page.host(), QStringLiteral("www.pixelmend.example"));
    EXPECT_EQ(QUrlQuery(page).queryItemValue("page"), KitLinks::aboutPageTag());
    EXPECT_EQ(guard.services.opened[1], QUrl("mailto:support@pixelmend.example"));
    EXPECT_EQ(dialog.contactLink()->toolTip(), QStringLiteral("support@pixelmend.example"));
    // The address depends on the language, so a new dialog is built after the switch.
    guard.services.language = "ja";
    AboutDialog japanese;
    EXPECT_EQ(japanese.contactLink()->toolTip(), QStringLiteral("support-ja@pixelmend.example"));
}

TEST(AboutDialogTest, EscapeEndsExecWithMinusOne) {
    AboutDialog dialog;
    // The zero timer cannot fire until exec() below runs its event loop; that is how a key reaches
    // the dialog while exec() blocks this function.
    QTimer::singleShot(0, &dialog, [&] {
        // EXPECT rather than ASSERT: a fatal failure would leave the lambda before Escape is sent,
        // and exec() would have nothing to end it.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    EXPECT_EQ(dialog.exec(), -1);
}

TEST(ClearDialogTest, GifPluginAndLayout) {
    // Checked first, so a missing GIF plugin is told apart from a broken animation.
    EXPECT_TRUE(QMovie::supportedFormats().contains("gif"));
    ClearDialog dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_TRUE(dialog.movie()->isValid());
    EXPECT_EQ(dialog.movie()->state(), QMovie::Running);
    const QRect pic = dialog.animationLabel()->geometry();
    EXPECT_EQ(pic.size(), QSize(40, 40));
    EXPECT_EQ(pic.x(), (dialog.width() - 40) / 2);
    EXPECT_EQ(dialog.textLabel()->y(), dialog.height() - 40);
    EXPECT_EQ(dialog.textLabel()->getText(), QStringLiteral("Clearing..."));
    dialog.grab().save(screenshotFolder() + "/clear_dialog.png");
}

TEST(ClearDialogTest, KeysDoNotCloseAndItCanBeShownAgain) {
    for (bool follow : {false, true}) {
        ClearDialog dialog(nullptr, follow);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QTest::keyClick(&dialog, Qt::Key_Return);
        // Gives a close that was merely queued by the keys time to take effect before visibility
        // is checked.
        QTest::qWait(50);
        EXPECT_TRUE(dialog.isVisible()) << follow;
        dialog.close();
        EXPECT_EVENTUALLY_TRUE(!dialog.isVisible());
        // The text is changed while the dialog is hidden; the next show must display it and centre
        // the label for its new width.
        dialog.setText(QStringLiteral("Switching..."));
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_EQ(dialog.textLabel()->getText(), QStringLiteral("Switching..."));
        EXPECT_EQ(dialog.textLabel()->x(), (dialog.width() - dialog.textLabel()->width()) / 2);
        dialog.close();
    }
}

namespace {
// Counts the calls and ignores the widgets, so it neither owns nor touches a dialog.
class CountingRegistry : public DialogRegistry {
public:
    void registerDialog(QWidget*) override { ++registered; }
    void unregisterDialog(QWidget*) override { ++unregistered; }
    void recordDialogOffset() override { ++offsets; }
    int registered = 0, unregistered = 0, offsets = 0;
};
}  // namespace

TEST(ClearDialogTest, FollowingDialogRegistersAndReportsMoves) {
    CountingRegistry registry;
    // Installed before a dialog exists, because registration is expected as soon as the
    // constructor has run.
    DialogRegistry::install(&registry);
    {
        ClearDialog modal(nullptr, false);
        EXPECT_TRUE(modal.isModalDialog());
        EXPECT_TRUE(modal.testAttribute(Qt::WA_ShowModal));
        EXPECT_EQ(registry.registered, 0);
    }
    {
        // The inner scope destroys this dialog before the totals are compared, since the
        // destructor has to unregister it.
        ClearDialog following(nullptr, true);
        EXPECT_FALSE(following.isModalDialog());
        EXPECT_EQ(registry.registered, 1);
        following.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&following));
        // A drag of the dialog ends with the application keeping its dialogs on screen.
        const QPoint grip(60, 60);
        sendMouse(&following, QEvent::MouseButtonPress, grip);
        sendMove(&following, grip + QPoint(20, 10), Qt::LeftButton);
        sendMouse(&following, QEvent::MouseButtonRelease, grip + QPoint(20, 10));
        EXPECT_GE(registry.offsets, 1);
    }
    // Comparing totals also covers the modal dialog: it never registered, so an unregister call
    // from it would upset the balance.
    EXPECT_EQ(registry.unregistered, registry.registered);
    DialogRegistry::install(nullptr);
}
