// The AI model combo box (badges, separators, disabled entries, popup toggling, wheel, hints)
// and the AI model information dialog.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include "PanelTestSupport.h"
#include "src/app/app/CNuvrelApp.h"
#include "src/ai/effects/SRSScale.h"
#include "src/ai/effects/SRScalingPipeline.h"
#include "src/app/settings/CGlobal.h"
#include "src/platform/component/CRoundWidget.h"
#include "src/platform/component/CSvgButton.h"
#include "src/platform/component/ComponentFunctions.h"
#include "src/windows/mainwindow/CSuperAiCombox.h"
#include "src/windows/mainwindow/CSuperAiItem.h"
#include "src/windows/mainwindow/CSuperEdit.h"
#include "src/windows/mainwindow/SuperInfoDialog.h"
#include "src/windows/mainwindow/SuperStyleInfo.h"

using namespace paneltest;

namespace {

// Tests address these rows by index, so the order matters: row 4 is the separator (an invalid
// value), row 6 holds 3000 and row 7 the custom size. With x4 false, rows 2, 3, 5, 6 and 7 are
// disabled and only x1 and x2 stay selectable.
QList<SuperAIData> scaleEntries(bool x4) {
    return {{1, 0, false, "x1", true},        {2, 0, false, "x2", true},
            {4, 0, false, "x4", x4},          {8, 0, false, "x8", x4},
            {QVariant(), 0, false, "", true}, {1000, 0, false, "1K", x4},
            {3000, 0, false, "4K", x4},       {-1, 0, false, "Custom Resolution", x4}};
}

// The widest text of the list at the box's pixel size, as the box measures it.
int groupWidth(const QStringList& texts) {
    QFont font(CGlobal::getInstance()->fonts().getFontFamily());
    font.setPixelSize(12);
    return getTextGroupWidth(font, texts);
}

// A text whose width at pixel size 12 is as close to `target` as the font allows, from below.
QString textOfWidth(int target) {
    // Grows in coarse steps of "W", then fine steps of "i", testing the longer text before
    // accepting it. The result holds at least one "W", even for a target narrower than that.
    QString text = "W";
    while (groupWidth({text + "W"}) <= target) text += "W";
    while (groupWidth({text + "i"}) <= target) text += "i";
    return text;
}

// Sends a full left click, press before release. sendEvent delivers both before returning, without
// running the event loop, so a caller can check the state right after the click and before any
// timer fires.
void sendRelease(QWidget* widget) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 5), widget->mapToGlobal(QPointF(10, 5)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 5), widget->mapToGlobal(QPointF(10, 5)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

}  // namespace

TEST(AiComboTest, BadgeWidthFollowsTheWidestText) {
    const AppServices services = CNuvrelApp::instance()->services();
    CSuperAiCombox box{services.choices, services.settings};
    struct Case {
        int textWidth;
        int badge;
    };
    // A text of 20 gives 20 + 24 = 44, which is raised to the minimum of 48; a text of 90 gives 90
    // + 24 = 114.
    for (const Case& c : {Case{20, 48}, Case{90, 114}}) {
        const QString text = textOfWidth(c.textWidth);
        const int measured = groupWidth({text});
        // Glyph widths depend on the installed font, so the text may miss its target by up to 6
        // pixels. The check below therefore uses the measured width, and the fixed number counts
        // only on an exact hit.
        ASSERT_LE(std::abs(measured - c.textWidth), 6) << text.toStdString();
        // A separator takes no part in the width.
        box.setItems({{1, 0, false, text, true}, {QVariant(), 0, false, "", true}});
        EXPECT_EQ(box.badgeWidth(), std::max(48, measured + 24)) << c.textWidth;
        if (measured == c.textWidth) {
            EXPECT_EQ(box.badgeWidth(), c.badge);
        }
    }
}

TEST(AiComboTest, SeparatorsDisabledEntriesAndSilentSelection) {
    const AppServices services = CNuvrelApp::instance()->services();
    CSuperAiCombox box{services.choices, services.settings};
    box.initSize(200, 24);
    box.setItems(scaleEntries(false));
    box.show();
    ASSERT_EQ(box.listView()->count(), 8);
    EXPECT_EQ(box.itemWidget(4), nullptr);  // the separator row
    EXPECT_EQ(box.listView()->item(4)->flags(), Qt::NoItemFlags);
    EXPECT_EQ(box.listView()->item(2)->flags(), Qt::NoItemFlags);  // disabled x4
    EXPECT_NE(box.listView()->item(1)->flags() & Qt::ItemIsSelectable, 0);

    // Attached after the box is filled, so the counts below cover only what the test itself
    // triggers.
    QSignalSpy chosen(&box, &CSuperAiCombox::comboxModeChanged);
    // A disabled entry cannot be chosen, but can be made current.
    emit box.activated(2);
    EXPECT_EQ(chosen.count(), 0);
    // The entry passed here is enabled while row 2 was built disabled, and it still matches that
    // row. Setting the data this way must not emit comboxModeChanged, unlike a choice through
    // activated.
    box.setCurrentData({4, 0, false, "x4", true});
    EXPECT_EQ(box.currentIndex(), 2);
    EXPECT_EQ(box.edit()->entry().text, "x4");
    EXPECT_EQ(chosen.count(), 0);

    emit box.activated(1);
    ASSERT_EQ(chosen.count(), 1);
    // Row 1 holds the value 2: the signal carries the entry's data, not its row.
    EXPECT_EQ(chosen.at(0).at(0).value<SuperAIData>().value.toInt(), 2);
    EXPECT_EQ(box.edit()->badgeColor(), QColor(255, 189, 0));

    // An entry equal to none leaves the index and clears every highlight.
    box.itemWidget(0)->setSelected(true);
    box.setCurrentData({77, 0, false, "x77", true});
    // Still 2 from the x4 entry set earlier: emitting activated(1) by hand reports a choice but
    // does not move the combo's own index.
    EXPECT_EQ(box.currentIndex(), 2);
    EXPECT_FALSE(box.itemWidget(0)->isHighlighted());

    // The wheel changes nothing.
    const int before = box.currentIndex();
    // One notch up, then one down. A plain QComboBox on row 2 would by default step up to row 1,
    // which is enabled, so an unblocked wheel would show in the index.
    for (int delta : {120, -120}) {
        QWheelEvent wheel(QPointF(10, 10), box.mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&box, &wheel);
    }
    EXPECT_EQ(box.currentIndex(), before);
    EXPECT_EQ(chosen.count(), 1);
}

TEST(AiComboTest, BadgeColoursAndDisabledAlphaInTheGrab) {
    const AppServices services = CNuvrelApp::instance()->services();
    CSuperAiCombox box{services.choices, services.settings};
    box.setItems({{2, 0, false, "x2", true},
                  {4, 0, false, "x4", false},
                  {2000, 0, false, "2K", true},
                  {"photo-v3", 1, true, "Verisim  v3", true}});
    struct Case {
        int row;
        QColor colour;
    };
    const Case cases[] = {{0, QColor(255, 189, 0, 255)},
                          {1, QColor(255, 189, 0, 155)},
                          {2, QColor(10, 223, 40, 255)},
                          {3, QColor(255, 214, 82, 255)}};
    for (const Case& c : cases) {
        CSuperAiItem* item = box.itemWidget(c.row);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->badgeColor(), c.colour) << c.row;
        // Drawn over black, the badge's middle shows the colour at its alpha.
        item->resize(160, 24);
        QImage image(item->size(), QImage::Format_ARGB32);
        image.fill(Qt::black);
        // DrawChildren alone leaves out the window background, which render() would otherwise
        // paint over the black the blend is computed against.
        item->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        const QColor centre = image.pixelColor(6, 4);
        // Blending over black leaves colour * alpha / 255: the disabled x4 gives 255 * 155 / 255 =
        // 155, the enabled x2 keeps 255. The tolerance of 3 below absorbs rounding.
        const int expectedRed = c.colour.red() * c.colour.alpha() / 255;
        EXPECT_NEAR(centre.red(), expectedRed, 3) << c.row;
        if (c.row == 1) {
            EXPECT_LT(centre.red(), 200);
        }
    }
}

TEST(AiComboTest, EditClickTogglesThePopupWithTheDelay) {
    const AppServices services = CNuvrelApp::instance()->services();
    CSuperAiCombox box{services.choices, services.settings};
    box.initSize(200, 24);
    box.setItems(scaleEntries(true));
    box.show();
    // The popup is opened from a box that is really on screen, so the clicks wait for exposure.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    sendRelease(box.edit());
    ASSERT_TRUE(waitFor([&] { return box.listView()->isVisible(); }, 10000));
    EXPECT_TRUE(box.isPopupShown());
    sendRelease(box.edit());
    // Still open right after the second click; closed once the delay passed.
    EXPECT_TRUE(box.listView()->isVisible());
    // waitFor lets the delayed close happen; the check before it has to come first, while no
    // events have been processed since the second click.
    ASSERT_TRUE(waitFor([&] { return !box.listView()->isVisible(); }, 10000));
    EXPECT_FALSE(box.isPopupShown());
}

TEST(AiComboTest, ResolutionHintsFollowTheScalingPlan) {
    ASSERT_TRUE(loadTestCatalogue());
    app()->setCurrentStyle("moreDetail-v3");
    app()->setCustomScale(1920, 1080);
    const AppServices services = CNuvrelApp::instance()->services();
    CSuperAiCombox box{services.choices, services.settings};
    box.setItems(scaleEntries(true));
    // An empty source size means no image, so no row may show a hint. The separator has no item
    // widget, hence the null check in the loop.
    box.setSourceSize(QSize(0, 0));
    for (int row = 0; row < box.listView()->count(); ++row) {
        if (CSuperAiItem* item = box.itemWidget(row)) {
            EXPECT_TRUE(item->hint().isEmpty()) << row;
        }
    }
    box.setSourceSize(QSize(1000, 800));
    EXPECT_TRUE(box.itemWidget(0)->hint().isEmpty());
    EXPECT_EQ(box.itemWidget(7)->hint(), "1920 X 1080");
    bool planned = false;
    PairF out;
    // An exception while planning counts as no plan, so the test fails at the assertion below with
    // a plain message instead of aborting here.
    try {
        auto plan = SRScalingPipeline::Create();
        // Row 6 holds 3000, which corresponds to resolution class 3. The expected hint comes from
        // the pipeline itself, for the same source size and current style, so the box and the real
        // output size cannot drift apart.
        planned = plan->Init(PairF(1000, 800), app()->getCurrentStyle().toStdString(),
                             SRSScale::FromResolution(3), "");
        out = plan->GetOutputSize();
    } catch (...) {
        planned = false;
    }
    ASSERT_TRUE(planned);
    EXPECT_EQ(box.itemWidget(6)->hint(),
              QString("%1 X %2").arg(static_cast<int>(out.x.value)).arg(static_cast<int>(out.y.value)));
    EXPECT_NE(box.itemWidget(6)->hint(), box.itemWidget(5)->hint());  // 4K and 1K differ
    // The custom size lives in the application settings and outlasts the box; -1 by -1 clears it
    // for later tests.
    app()->setCustomScale(-1, -1);
}

TEST(InfoDialogTest, FixedSizeAndBlockPositions) {
    QList<SuperInfoDialog::Entry> styles;
    // The result is dereferenced unchecked, so each key listed here must be one the dialog has a
    // description for.
    for (const char* key : {"moreDetail-v3", "smooth-v3", "photo-v3"})
        styles.append(*SuperInfoDialog::describedStyle(key));
    SuperInfoDialog dialog(styles);
    dialog.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.size(), QSize(488, 680));
    const QList<SuperStyleInfo*> entries = dialog.entries();
    ASSERT_EQ(entries.size(), 3);
    // Blocks are 136 high with a gap of 4, so each starts 140 below the last: 92, 232, 372. The x1
    // box at 524 sits 12 below 512, where a fourth block would start.
    EXPECT_EQ(entries[0]->y(), 92);
    EXPECT_EQ(entries[1]->y(), 232);
    EXPECT_EQ(entries[2]->y(), 372);
    EXPECT_EQ(dialog.x1Box()->y(), 524);
    // No maximise button: the dialog keeps its size.
    EXPECT_TRUE(dialog.getZoomButton()->isHidden());
    for (double scale : {1.0, 2.0}) {
        dialog.setScaleFactor(scale);
        QCoreApplication::processEvents();
        // Each part is truncated on its own before adding, giving 232 at scale 1 and 184 + 272 + 8
        // = 464 at scale 2. At a fractional scale this can differ from truncating the sum: at 1.3
        // it is 300, not 301.
        EXPECT_EQ(entries[1]->y(),
                  static_cast<int>(92 * scale) + static_cast<int>(136 * scale) + static_cast<int>(4 * scale));
        const QImage shot = screenshot(&dialog, QString("ai_model_info_x%1").arg(scale));
        // A blank or flat grab has few colours, so more than 8 shows that the dialog was really
        // painted.
        EXPECT_GT(colourCount(shot), 8);
        // The first name badge is amber where the layout puts it.
        const int at = static_cast<int>(60 * scale);
        // The value 60 * scale serves as both left edge and width: at scale 2 the searched area
        // starts at (120, 184) and is 120 by 60.
        EXPECT_TRUE(hasColourNear(shot,
                                  QRect(at, static_cast<int>(92 * scale), at, static_cast<int>(30 * scale)),
                                  QColor(255, 189, 0), 6));
    }
}
