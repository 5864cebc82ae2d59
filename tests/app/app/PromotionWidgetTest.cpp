// The news popup and its rich-text helpers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>

#include "src/app/settings/CGlobal.h"
#include "src/app/settings/ConfigWin.h"
#include "src/platform/component/CSvgButton.h"
#include "src/platform/component/CTextButton.h"
#include "src/host/plugins/CNuvrelData.h"
#include "src/app/loadprocess/PromotionWidget.h"
#include "src/app/loadprocess/upLogWidget.h"
#include "src/ui/kit/UIStyle.h"

// Builds the news popup from a hand-made record and checks its buttons, picture, scaled text and
// stored choices, together with the two functions that prepare rich text for it. The popups take
// their settings from CGlobal, which needs the application object and the store made in the suite
// set-up. Clicks are raised by emitting the buttons' own signals, and the results are read from
// the popup's signals, its visibility and the shared settings.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// The cases share one application object, one settings store and one interface style.
class PromotionWidgetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // QApplication refers to these for as long as it lives, so they are static.
        static int argc = 1;
        static char name[] = "test_app_promotion_widget";
        static char* argv[] = {name, nullptr};
        static QApplication* application = new QApplication(argc, argv);
        (void)application;
        static QTemporaryDir dataDir;
        QFile config(dataDir.filePath("config.json"));
        config.open(QIODevice::WriteOnly);
        config.write("{}");
        config.close();
        sData = std::make_shared<CNuvrelData>();
        sData->Init(dataDir.path().toStdString());
        // The store is looked up through sData on each call, so sData must stay set while popups
        // read or write settings.
        ConfigWin::getInstance()->setStoreSource([] { return sData->GetConfigurations().lock(); });
        // Set before the first popup is built, so that style and language do not depend on which
        // case runs first.
        UIStyle::getInstance()->setUiStyle("Dark", "en");
    }

    // A complete record except for its picture, which stays null. A case that needs a gap or a
    // picture changes its own copy.
    static ProDateStu record() {
        ProDateStu r;
        r.title = "<span style=\"font-size:14px\">Spring sale</span>";
        // The spaces around the colon and before "px" are deliberate: the scaled text must be
        // found in this loose form too.
        r.details = {"<p style=\"font-size : 12 px\">Half price</p>", "Until Sunday"};
        r.url = "https://example.invalid/offer";
        r.button = "Buy now";
        r.label = "Not interested";
        return r;
    }

    // Does nothing unless PM_SCREENSHOT_DIR is set. The folder must exist already, since
    // QPixmap::save does not create one, and a failed save goes unreported.
    static void screenshot(QWidget* widget, const QString& name) {
        const QString folder = qEnvironmentVariable("PM_SCREENSHOT_DIR");
        if (!folder.isEmpty()) widget->grab().save(folder + "/" + name + ".png");
    }

    static inline std::shared_ptr<CNuvrelData> sData;
};

TEST_F(PromotionWidgetTest, RescaleFontSizesTable) {
    // Sizes are multiplied and the fraction is dropped: 11 x 1.5 = 16.5 becomes 16. A match is
    // written back without spaces, each occurrence in a text is scaled, and text without a size
    // passes through unchanged.
    const std::vector<std::tuple<QString, double, QString>> table = {
        {"<p style=\"font-size : 12 px\">a</p>", 1.5, "<p style=\"font-size:18px\">a</p>"},
        {"font-size:11px", 1.5, "font-size:16px"},
        {"plain text", 2.0, "plain text"},
        {"font-size:10px; x; font-size: 20px", 2.0, "font-size:20px; x; font-size:40px"},
        {"font-size:14px", 1.0, "font-size:14px"},
    };
    for (const auto& [text, scale, expected] : table)
        EXPECT_EQ(rescaleFontSizes(text, scale), expected) << text.toStdString();
}

TEST_F(PromotionWidgetTest, RestrictedRichTextLoadsNothing) {
    // Image tags go in either letter case, quoted or self-closed, while the text around them stays
    // in order.
    EXPECT_EQ(restrictRichText("a<img src=\"file:///etc/passwd\">b<IMG SRC=x/>c"), "abc");
    EXPECT_FALSE(
        restrictRichText("<p style=\"background-image: url(http://x/y.png)\">t</p>").contains("url("));
    // The pattern has the leading space and the equals sign, so it looks for the attribute and not
    // for a style property.
    EXPECT_FALSE(
        restrictRichText("<table background=\"x.png\"><tr><td>t</td></tr></table>").contains(" background="));
}

TEST_F(PromotionWidgetTest, ButtonsFollowTheRecord) {
    {
        // In a scope of its own, so the first popup is gone before the second one is built.
        PromotionWidget popup(CGlobal::getInstance()->promotionSettings(), record());
        popup.show();
        ASSERT_NE(popup.getSecondButton(), nullptr);
        ASSERT_NE(popup.getActionButton(), nullptr);
        // With both buttons present the action button stays in the right half.
        EXPECT_GT(popup.getActionButton()->x(), popup.width() / 2);
        EXPECT_EQ(popup.size(), QSize(800, 541));
        screenshot(&popup, "promotion");
    }
    ProDateStu noLabel = record();
    // An empty label means no second button at all, so the getter returns null and callers have to
    // check it.
    noLabel.label.clear();
    PromotionWidget popup(CGlobal::getInstance()->promotionSettings(), noLabel);
    popup.show();
    EXPECT_EQ(popup.getSecondButton(), nullptr);
    ASSERT_NE(popup.getActionButton(), nullptr);
    // The button keeps a margin of 40 to the right edge. In a popup 800 wide, a button of 120
    // would start at 640.
    EXPECT_EQ(popup.getActionButton()->x(), popup.width() - 40 - popup.getActionButton()->width());
    // Without a picture the default one shows.
    ASSERT_FALSE(popup.getPictureLabel()->pixmap().isNull());
}

TEST_F(PromotionWidgetTest, PictureAndTitleFollowTheScale) {
    ProDateStu withPicture = record();
    // QImage leaves new pixels uninitialised, so the fill on the next line is needed before a
    // colour can be compared.
    withPicture.picture = QImage(30, 30, QImage::Format_RGB32);
    withPicture.picture.fill(Qt::green);
    PromotionWidget popup(CGlobal::getInstance()->promotionSettings(), withPicture);
    // Samples the middle of the 30 x 30 picture, which tells it from the default one.
    EXPECT_EQ(popup.getPictureLabel()->pixmap().toImage().pixelColor(15, 15), QColor(Qt::green));
    popup.setScaleFactor(2.0);
    // The title's 14 px doubles to 28 here, and the loosely written 12 px of the details to 24
    // below, so a scale change has to reach both texts of a popup that already exists.
    EXPECT_TRUE(popup.getTitleLabel()->text().contains("font-size:28px"))
        << popup.getTitleLabel()->text().toStdString();
    EXPECT_TRUE(popup.getDetailsView()->getView()->toHtml().contains("font-size:24px"));
}

TEST_F(PromotionWidgetTest, ActionAsksForThePageAndSecondButtonLowersTheChance) {
    PromotionWidget popup(CGlobal::getInstance()->promotionSettings(), record());
    popup.show();
    QSignalSpy links(&popup, &PromotionWidget::openLinkRequested);
    // Emitting the signal runs the connected code directly, without a mouse position or focus.
    emit popup.getActionButton()->clicked();
    ASSERT_EQ(links.count(), 1);
    // Argument 0 is the fixed tag "adui" and argument 1 the record's address; both are checked
    // along with argument 3.
    EXPECT_EQ(links.at(0).at(0).toString(), "adui");
    EXPECT_EQ(links.at(0).at(1).toString(), "https://example.invalid/offer");
    EXPECT_EQ(links.at(0).at(3).toString(), "licl");
    EXPECT_FALSE(popup.isVisible());

    // Cleared first, so that the true found afterwards can only come from the second button.
    CGlobal::getInstance()->promotionSettings().setPopNextRate(false);
    PromotionWidget second(CGlobal::getInstance()->promotionSettings(), record());
    second.show();
    emit second.getSecondButton()->clicked();
    EXPECT_TRUE(CGlobal::getInstance()->promotionSettings().getPopNextRate());
    EXPECT_FALSE(second.isVisible());

    PromotionWidget third(CGlobal::getInstance()->promotionSettings(), record());
    third.show();
    // Closing hides the popup as the other two buttons do.
    emit third.getCloseButton()->clicked();
    EXPECT_FALSE(third.isVisible());
}

}  // namespace
