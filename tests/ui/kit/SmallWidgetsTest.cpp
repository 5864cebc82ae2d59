// Export buttons, layout switch, drag-scrolling area, scope button, font list, import entry and
// the GPU memory gauge (driven by a scripted memory source and by firing its timer).

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "src/platform/component/CSvgWidget.h"
#include "src/platform/component/CTextLabel.h"
#include "tests/platform/component/WaitFor.h"
#include "tests/ui/kit/KitTestSupport.h"
#include "src/base/text/ICharFont.h"
#include "src/ui/kit/CDeviceRamPlot.h"
#include "src/ui/kit/CExpSetButton.h"
#include "src/ui/kit/CExportButton.h"
#include "src/ui/kit/CResModeWidget.h"
#include "src/ui/kit/CScrollArea.h"
#include "src/ui/kit/CTextScopeBtn.h"
#include "src/ui/kit/ComboBoxDelegate.h"
#include "src/ui/kit/DroppedFiles.h"
#include "src/ui/kit/FontCombox.h"
#include "src/ui/kit/ImporActWidget.h"
#include "src/ui/kit/RamPlot.h"

namespace {

// Lays the button out at scale 1, so its 329x56 design units are also pixels and the points below
// can be used as they are.
struct ExportFixture {
    ExportFixture() : button(nullptr) {
        button.initSize(329, 56);
        button.updateUI(1.0);
    }
    CExportButton button;
};

// These points hold for the fixture's 329x56 layout and have to be chosen again if that size or
// the shape of the halves changes. kGap belongs to neither half, although its x of 186 is right of
// the middle at 164.
constexpr QPoint kSingle(100, 28);
constexpr QPoint kBatch(250, 28);
constexpr QPoint kGap(186, 44);

}  // namespace

TEST(CExportButtonTest, HalvesGapAndReleasePosition) {
    ExportFixture f;
    EXPECT_FALSE(f.button.singleArea().contains(kGap));
    EXPECT_FALSE(f.button.batchArea().contains(kGap));
    // The signal's bool tells the exports apart: true for the single half, false for the batch
    // half.
    QSignalSpy clicks(&f.button, &CExportButton::sendExportBtnClick);
    sendMove(&f.button, kSingle);
    // The states seen here are 0 for normal, 1 for hovered and 2 for pressed, so a sum of 0 over
    // both halves means that neither is lit.
    EXPECT_EQ(f.button.singleState(), 1);
    sendMove(&f.button, kGap);
    EXPECT_EQ(f.button.singleState() + f.button.batchState(), 0);
    // Released in the gap: nothing.
    sendMouse(&f.button, QEvent::MouseButtonPress, kSingle);
    EXPECT_EQ(f.button.singleState(), 2);
    sendMouse(&f.button, QEvent::MouseButtonRelease, kGap);
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(f.button.singleState() + f.button.batchState(), 0);
    // Pressed on the single half, released on the batch half: the batch export.
    sendMouse(&f.button, QEvent::MouseButtonPress, kSingle);
    sendMouse(&f.button, QEvent::MouseButtonRelease, kBatch);
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_FALSE(clicks.at(0).at(0).toBool());
    // The release leaves the pointer over the batch half, so that half falls back to hovered and
    // not to normal.
    EXPECT_EQ(f.button.batchState(), 1);
    // A right click counts like a left one.
    sendMouse(&f.button, QEvent::MouseButtonPress, kSingle, Qt::RightButton);
    sendMouse(&f.button, QEvent::MouseButtonRelease, kSingle, Qt::RightButton);
    ASSERT_EQ(clicks.count(), 2);
    EXPECT_TRUE(clicks.at(1).at(0).toBool());
    // Disabled: events change nothing.
    f.button.setEnabled(false);
    sendMouse(&f.button, QEvent::MouseButtonPress, kBatch);
    EXPECT_EQ(f.button.batchState(), 0);
}

TEST(CExportButtonTest, ScreenshotOfTheStates) {
    ExportFixture f;
    f.button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.button));
    const QImage normal = f.button.grab().toImage();
    sendMove(&f.button, kSingle);
    const QImage hovered = f.button.grab().toImage();
    // No move to the batch half is sent first. The press alone has to light that half and also
    // clear the hover left on the single one, which the last two fill colours confirm.
    sendMouse(&f.button, QEvent::MouseButtonPress, kBatch);
    const QImage pressed = f.button.grab().toImage();
    hovered.save(screenshotFolder() + "/export_button_single_hover.png");
    pressed.save(screenshotFolder() + "/export_button_batch_down.png");
    const QPoint singleFill(40, 14);  // inside the single half, away from its text
    const QPoint batchFill(300, 14);
    EXPECT_EQ(normal.pixelColor(singleFill), QColor(0x3a, 0x3b, 0x3d));
    EXPECT_EQ(hovered.pixelColor(singleFill), QColor(0x0a, 0x8e, 0xf0));
    EXPECT_EQ(hovered.pixelColor(batchFill), QColor(0x3a, 0x3b, 0x3d));
    EXPECT_EQ(pressed.pixelColor(batchFill), QColor(0x01, 0x64, 0xc5));
    EXPECT_EQ(pressed.pixelColor(singleFill), QColor(0x3a, 0x3b, 0x3d));
    EXPECT_EQ(normal.pixelColor(kGap), QColor(0x31, 0x32, 0x33));  // the background shows in the gap
}

TEST(CExpSetButtonTest, ResolutionLineAndArrow) {
    ServicesGuard guard;
    CExpSetButton button(nullptr);
    button.initSize(320, 48);
    button.updateUI(1.0);
    EXPECT_EQ(button.arrowName(), "show_nor.svg");
    // Makes 44. Without a resolution the format text starts 2 further on, at 46.
    const int titleX = 20 + 24;  // 20 design units plus the icon's width
    EXPECT_EQ(button.formatTextX(), titleX + 2);
    button.setResolution(QSize(3840, 2160));
    // The expected width is measured with a font set up like the button's own; another pixel size
    // or kerning would change the advance. If the resolution text were 70 wide, the format text
    // would start at 44 + 70 + 8 = 122.
    QFont font(guard.services.getFontFamily());
    font.setPixelSize(11);
    font.setKerning(false);
    EXPECT_EQ(button.formatTextX(), titleX + QFontMetrics(font).horizontalAdvance("3840 X 2160") + 8);
    // A zero in one dimension counts as no resolution, so the format text moves back to 46.
    button.setResolution(QSize(3840, 0));
    EXPECT_EQ(button.formatTextX(), titleX + 2);
    button.setResolution(QSize(1920, 1080));
    // Hovered, then expanded: the hovered "hide" arrow.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&button, &enter);
    button.setExpand(true);
    EXPECT_EQ(button.arrowName(), "hide_on.svg");
    button.setBtnBorder(3);
    EXPECT_TRUE(button.buildStateStyle(1).contains("border-radius: 4px;"));
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    button.grab().save(screenshotFolder() + "/export_settings_button.png");
}

TEST(CResModeWidgetTest, SwitchesOnlyOnTheOtherHalf) {
    CResModeWidget sw(nullptr);
    // With a width of 108 the halves meet around x = 54, so x = 20 is on the selected half and x =
    // 80 on the other.
    sw.resize(108, 30);
    sw.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sw));
    ASSERT_TRUE(sw.isVerMode());
    QSignalSpy changed(&sw, &CResModeWidget::sendResModeChanged);
    // First a full click on the half already selected, then a press there released on the other
    // half. Neither may switch; unlike the export button, this widget does not go by the release
    // position alone.
    sendMouse(&sw, QEvent::MouseButtonPress, {20, 15});
    sendMouse(&sw, QEvent::MouseButtonRelease, {20, 15});
    sendMouse(&sw, QEvent::MouseButtonPress, {20, 15});
    sendMouse(&sw, QEvent::MouseButtonRelease, {80, 15});
    EXPECT_EQ(changed.count(), 0);
    sendMove(&sw, {20, 15});
    EXPECT_TRUE(sw.hoverVer());
    EXPECT_TRUE(sw.otherHalfBackground().isEmpty());  // the selected half shows no hover
    sendMove(&sw, {80, 15});
    EXPECT_EQ(sw.otherHalfBackground(), "hover");
    sendMouse(&sw, QEvent::MouseButtonPress, {80, 15});
    EXPECT_EQ(sw.otherHalfBackground(), "down");
    sendMouse(&sw, QEvent::MouseButtonRelease, {80, 15});
    ASSERT_EQ(changed.count(), 1);
    // The signal carries the new mode, so leaving the vertical mode reports false.
    EXPECT_FALSE(changed.at(0).at(0).toBool());
    EXPECT_FALSE(sw.isVerMode());
}

TEST(CScrollAreaTest, DragScrollsFromTheEighthPixel) {
    CScrollArea area(nullptr, false);
    auto* content = new QWidget;
    content->resize(200, 2000);
    // The area takes ownership of the content here, so it is not deleted by hand.
    area.setWidget(content);
    area.resize(220, 200);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    // Starting at 500 leaves room on both sides, so a value that stays the same cannot be put down
    // to the end of the range.
    area.verticalScrollBar()->setValue(500);
    // Without keyboard focus a press starts nothing.
    sendMouse(&area, QEvent::MouseButtonPress, {50, 100});
    sendMove(&area, {50, 80}, Qt::LeftButton);
    EXPECT_EQ(area.verticalScrollBar()->value(), 500);
    sendMouse(&area, QEvent::MouseButtonRelease, {50, 80});
    // Activation and focus may arrive later through the event loop, hence the wait; a drag tried
    // before that would be ignored as above.
    QApplication::setActiveWindow(&area);
    area.setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return area.hasFocus(); }, 2000));
    sendMouse(&area, QEvent::MouseButtonPress, {50, 100});
    sendMove(&area, {50, 93}, Qt::LeftButton);  // 7 pixels
    EXPECT_EQ(area.verticalScrollBar()->value(), 500);
    // Moving up from y = 100 to 92 scrolls by 8 to 508, not by the single pixel past the
    // threshold. The next move is again measured from the press: 100 - 90 = 10 gives 510.
    sendMove(&area, {50, 92}, Qt::LeftButton);  // the 8th: the whole distance from the press
    EXPECT_EQ(area.verticalScrollBar()->value(), 508);
    sendMove(&area, {50, 90}, Qt::LeftButton);
    EXPECT_EQ(area.verticalScrollBar()->value(), 510);
    sendMouse(&area, QEvent::MouseButtonRelease, {50, 90});
    EXPECT_FALSE(area.isDragging());
}

TEST(CTextScopeBtnTest, MissingStateImageKeepsThePreviousOne) {
    CTextScopeBtn button(nullptr);
    button.setText("A rather long text that will not fit");
    button.setImageName("/prowidget/show");
    // Guards the comparisons below, since two null images would compare equal and prove nothing.
    EXPECT_FALSE(button.stateImage(3).isNull());
    const QImage disabled = button.stateImage(3).toImage();
    button.setImageName("/spinbox/none");  // no such pictures
    EXPECT_EQ(button.stateImage(3).toImage(), disabled);
    // Pictures are replaced state by state: state 3, the disabled one, still holds the image from
    // the first name, while state 0 must not show that image.
    button.setImageName("/xiguan");  // _nor, _on, _down exist; _dis does not
    EXPECT_EQ(button.stateImage(3).toImage(), disabled);
    EXPECT_NE(button.stateImage(0).toImage(), disabled);
    EXPECT_TRUE(button.buildStateStyle(0).startsWith("CTextScopeBtn {"));
}

namespace {
// A font that claims to have every character but one, which lets a test choose where the fallback
// starts.
class FakeFont : public brevanti::ICharFont {
public:
    FakeFont(const std::string& family, int32_t w, int32_t s, char32_t missing) : mMissing(missing) {
        familyName = family;
        weight = w;
        slant = s;
    }
    bool HasChar(uint32_t code) const override { return code != mMissing; }

private:
    char32_t mMissing;
};
}  // namespace

TEST(FontComboxTest, NamesDrawnInTheirOwnFontUnlessTheFirstCharacterIsMissing) {
    ServicesGuard guard;
    // A missing code of 0 leaves all the characters of a real name available, so this font is used
    // for its own entry.
    FakeFont serif("DejaVu Serif", 700, 1, 0);
    // The missing "S" is the first letter of the entry "Symbols", and that is the character the
    // delegate looks for.
    FakeFont symbol("DejaVu Sans Mono", 400, 0, U'S');
    guard.services.fonts["Serif Bold"] = &serif;
    guard.services.fonts["Symbols"] = &symbol;
    // "Unknown" is listed but has no font object, which is the second way to end up with the
    // fallback.
    guard.services.fontNames = {"Serif Bold", "Symbols", "Unknown"};
    FontCombox box(nullptr);
    box.addItems(guard.services.getFontFamilies());
    QStyleOptionViewItem option;
    option.font = QFont("DejaVu Sans");
    // The entry's text is the key to the font object, whose family, weight 700 and slant 1 turn
    // into DejaVu Serif, bold and italic. The two fallback entries keep the family of the option
    // passed in.
    const QStyleOptionViewItem own = box.delegate()->itemOption(option, "Serif Bold");
    EXPECT_EQ(own.font.family(), "DejaVu Serif");
    EXPECT_EQ(own.font.weight(), QFont::Bold);
    EXPECT_TRUE(own.font.italic());
    EXPECT_EQ(box.delegate()->itemOption(option, "Symbols").font.family(), "DejaVu Sans");
    EXPECT_EQ(box.delegate()->itemOption(option, "Unknown").font.family(), "DejaVu Sans");
    EXPECT_EQ(box.count(), 3);
}

TEST(ImporActWidgetTest, RowLightsUnderThePointer) {
    QMenu menu;
    auto* action = new ImporActWidget(&menu, ":/res/svg/reswidget/addpic_nor.svg", "Add Images", 80);
    menu.addAction(action);
    // At scale 2 the label's 80 units become 160 pixels.
    action->updateUI(2.0);
    EXPECT_EQ(action->label()->size(), QSize(160, 40));
    EXPECT_EQ(action->icon()->size(), QSize(38, 24));
    // The events go straight to the container, so no menu has to be open. Leaving removes the
    // style sheet altogether instead of setting a second colour.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(action->container(), &enter);
    EXPECT_EQ(action->container()->styleSheet(), "background-color: rgb(67,67,69);");
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(action->container(), &leave);
    EXPECT_TRUE(action->container()->styleSheet().isEmpty());
}

namespace {
// Takes megabytes and stores bytes: a shift by 20 multiplies by 1048576. The shared figures
// default to 0 for tests that look at dedicated memory alone.
AdapterMemoryInfo sample(uint64_t usedMb, uint64_t limitMb, uint64_t sharedResidentMb = 0, uint64_t sharedLimitMb = 0) {
    AdapterMemoryInfo info;
    info.description = "Test Adapter";
    info.dedicatedResident = usedMb << 20;
    info.dedicatedLimit = limitMb << 20;
    info.sharedResident = sharedResidentMb << 20;
    info.sharedLimit = sharedLimitMb << 20;
    return info;
}
}  // namespace

TEST(RamPlotTest, UseTextCases) {
    // Up to and including 1024 a figure stays in MB. Above that, the used part is divided by 1024
    // and given two decimals, so 3000 becomes 2.93GB, while the limit is rounded up to whole
    // gigabytes: 1025 gives 2G, 8192 gives 8G and 8193 gives 9G.
    const struct {
        uint64_t used, limit;
        const char* text;
    } cases[] = {{1024, 1024, "1024MB/1024MB"}, {1025, 1025, "1.00GB/2G"},  {1024, 8192, "1024MB/8G"},
                 {3000, 8193, "2.93GB/9G"},     {0, 512, "0MB/512MB"}};
    for (const auto& c : cases) {
        RamPlot plot(nullptr, false);
        plot.resize(300, 150);
        // The same sample is passed twice because a plot takes its limit only once it has two.
        plot.setSamples({sample(c.used, c.limit), sample(c.used, c.limit)});
        EXPECT_EQ(plot.useText(), QString::fromLatin1(c.text));
    }
    RamPlot shared(nullptr, true);
    // The shared plot ignores the dedicated figures of 1. Its limit comes from the first sample,
    // 2048 or 2G, although the second says 4096, while the used amount comes from the newest
    // sample.
    shared.setSamples({sample(1, 1, 100, 2048), sample(1, 1, 200, 4096)});
    EXPECT_EQ(shared.limitMb(), 2048);  // fixed by the first hand-over of two samples
    EXPECT_EQ(shared.useText(), "200MB/2G");
}

TEST(RamPlotTest, OnlyTheTitleBeforeTwoSamplesAndATinyPlotDrawsNoArea) {
    RamPlot plot(nullptr, false);
    plot.resize(300, 150);
    plot.setSamples({sample(100, 1000)});
    // -1 means that no limit is known yet, and without one there is no scale to draw an area with.
    EXPECT_EQ(plot.limitMb(), -1);
    EXPECT_TRUE(plot.areaPolygon().isEmpty());
    plot.setSamples({sample(100, 1000), sample(500, 1000)});
    EXPECT_EQ(plot.limitMb(), 1000);
    EXPECT_EQ(plot.xStep(), 10);
    const QPolygonF area = plot.areaPolygon();
    ASSERT_FALSE(area.isEmpty());
    // The newest sample sits at the right end, 29 steps of 10 from the left, so x = 290. 500 of
    // 1000 fills half of the 126 usable rows, which makes y = 150 - 63 = 87.
    EXPECT_EQ(area.at(2), QPointF(29 * 10, std::trunc(150 - 500 / (1000.0 / 126))));

    // 126 usable rows out of 150 leave 24 that the area cannot use, so a height of 24 is the edge
    // case with nothing left to scale into; 10 and 0 lie below it.
    for (int h : {24, 10, 0}) {
        RamPlot tiny(nullptr, false);
        tiny.resize(60, h);
        tiny.setSamples({sample(100, 1000), sample(500, 1000)});
        EXPECT_TRUE(tiny.areaPolygon().isEmpty()) << h;
        // A widget of height 0 has nothing to grab and would give a null pixmap even with correct
        // painting.
        if (h > 0) {  // paints without dividing by zero
            EXPECT_FALSE(tiny.grab().isNull());
        }
    }
}

TEST(CDeviceRamPlotTest, SamplesOnTheTimerWithAScriptedSource) {
    ServicesGuard guard;
    // Two adapters are listed, and the panel has to find its own by the description "Test
    // Adapter".
    guard.services.adapters = {sample(0, 0), sample(0, 0)};
    guard.services.adapters[1].description = "Other Adapter";
    guard.services.script = {sample(100, 1024, 10, 2048), sample(300, 1024, 20, 2048), sample(600, 1024, 30, 2048),
                             sample(900, 1024, 40, 2048)};
    CDeviceRamPlot panel(nullptr, "Test Adapter", 0);
    panel.resize(600, 200);
    panel.updateUI(1.0);
    EXPECT_EVENTUALLY_TRUE(panel.samplingTimer()->isActive());
    EXPECT_EQ(panel.samplingTimer()->interval(), 500);
    // Firing the timer by hand takes one scripted sample at a time without waiting out the 500 ms.
    fireTimer(panel.samplingTimer());
    ASSERT_EQ(panel.history().size(), 1);
    // One sample is not enough for a limit; the second tick below supplies it to both graphs.
    EXPECT_EQ(panel.dedicatedGraph()->limitMb(), -1);
    fireTimer(panel.samplingTimer());
    EXPECT_EQ(panel.dedicatedGraph()->limitMb(), 1024);
    EXPECT_EQ(panel.sharedGraph()->limitMb(), 2048);
    // Together with the two ticks above this makes 42, more than the 30 samples the history keeps.
    // The script has four entries, and its last one, 900, is still the value shown at the end.
    for (int i = 0; i < 40; ++i) fireTimer(panel.samplingTimer());
    EXPECT_EQ(panel.history().size(), 30);
    EXPECT_EQ(panel.dedicatedGraph()->useText(), "900MB/1024MB");
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    // The graphs share the space below the title: the first takes columns 0 to 291, and after a
    // gap of 8 the second starts at 300.
    EXPECT_EQ(panel.dedicatedGraph()->geometry(), QRect(0, panel.titleLabel()->height(), 292, 200 - panel.titleLabel()->height()));
    EXPECT_EQ(panel.sharedGraph()->x(), 300);
    panel.grab().save(screenshotFolder() + "/gpu_memory_gauge.png");

    // No adapter has this name, so the steps must add nothing to the history and leave the limit
    // unknown. The last argument of 2 gives a panel without a shared graph, where 0 above gave
    // one.
    CDeviceRamPlot nobody(nullptr, "No Such Adapter", 2);
    for (int i = 0; i < 3; ++i) QMetaObject::invokeMethod(&nobody, "sampleStep");
    EXPECT_TRUE(nobody.history().isEmpty());
    EXPECT_EQ(nobody.sharedGraph(), nullptr);
    EXPECT_EQ(nobody.dedicatedGraph()->limitMb(), -1);
}

// The files a drop's text/uri-list names, as programs write it: percent-encoded, raw UTF-8 (with
// spaces, "#", "?" and "%" not encoded), with a host, or a bare path; only existing local files are
// expected back whole. Other schemes and comments give nothing.
TEST(DroppedFiles, ATextUriListNamesItsLocalFilesAsWrittenOrEncoded) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The last name is written as two literals because a hex escape runs on as long as hex digits
    // follow: the "e" would otherwise become part of \x9f.
    const QStringList names = {QString::fromUtf8("M\xc3\xbcnchen \xe5\x86\x99\xe7\x9c\x9f.jpg"),
                               QStringLiteral("Hafen #2.jpg"), QStringLiteral("what?.png"),
                               QStringLiteral("50% off.png"), QString::fromUtf8("Stra\xc3\x9f" "e.png")};
    // The files have to exist on disk, because a name is matched against real files; their content
    // does not matter.
    for (const QString& name : names) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
        file.write("x");
    }
    // Kept as UTF-8 bytes, so the rows can join it to raw names without any encoding step in
    // between.
    const QByteArray root = QDir(folder.path()).absolutePath().toUtf8();
    const auto path = [&](int i) { return QDir(folder.path()).absoluteFilePath(names[i]); };
    const struct {
        QByteArray line;
        QString expected;  // empty: nothing
    } rows[] = {
        {"file://" + root + "/" + names[0].toUtf8(), path(0)},
        {QUrl::fromLocalFile(path(0)).toEncoded(), path(0)},
        {"file://" + root + "/" + names[1].toUtf8(), path(1)},
        {"file://localhost" + root + "/" + names[2].toUtf8(), path(2)},
        {"file://" + root + "/" + names[3].toUtf8(), path(3)},
        {root + "/" + names[4].toUtf8(), path(4)},
        {QUrl::fromLocalFile(path(4)).toEncoded(), path(4)},
        {"https://example.invalid/a.png", QString()},
        {"# a comment", QString()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line.toStdString());
        QMimeData data;
        // The raw bytes are set instead of using setUrls, which would encode the names itself and
        // hide the forms under test. Lines of a URI list end in CRLF.
        data.setData(QStringLiteral("text/uri-list"), row.line + "\r\n");
        const QStringList found = DroppedFiles::localPaths(&data);
        EXPECT_EQ(found, row.expected.isEmpty() ? QStringList() : QStringList{row.expected});
    }
    // Several lines at once, and a drop with URLs only.
    QMimeData several;
    several.setData(QStringLiteral("text/uri-list"), "file://" + root + "/" + names[1].toUtf8() + "\r\n" +
                                                         root + "/" + names[4].toUtf8() + "\r\n");
    // The order of the lines is kept. The extra parentheses stop the macro from splitting its
    // arguments at the comma inside the braces.
    EXPECT_EQ(DroppedFiles::localPaths(&several), (QStringList{path(1), path(4)}));
    // A null pointer is accepted and gives an empty list, so a caller need not check for missing
    // data first.
    EXPECT_EQ(DroppedFiles::localPaths(nullptr), QStringList());
}
