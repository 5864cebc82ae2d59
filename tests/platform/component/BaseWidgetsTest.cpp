// Base widgets of the library: button states and checking, colours as style-sheet text, SVG
// rendering, line-edit validity, slider positions, size fitting, text widths and font families.

#include <cmath>

#include <gtest/gtest.h>
#include <QApplication>
#include <QEnterEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImageReader>
#include <QLabel>
#include <QSignalSpy>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>

#include "src/platform/component/CBaseButton.h"
#include "src/platform/component/CBaseSlider.h"
#include "src/platform/component/CLineEdit.h"
#include "src/platform/component/ComponentFunctions.h"
#include "src/platform/component/PSlider.h"

namespace {

// Records every state passed to the hook instead of acting on it. getCurState() still answers
// correctly, so the base class keeps the state itself and the hook is only told of it.
class RecordingButton : public CBaseButton {
public:
    using CBaseButton::CBaseButton;
    std::vector<int> states;

protected:
    void setCurStateBtn(int state) override { states.push_back(state); }
};

// Delivers an enter event without moving the real pointer. sendEvent returns only after the widget
// has handled it, so the new state can be checked at once.
void sendEnter(QWidget* widget) {
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), widget->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(widget, &enter);
}

}  // namespace

TEST(CBaseButtonTest, WalksHoverPressAndDisabledStatesThroughTheHook) {
    RecordingButton button(nullptr);
    button.initSize(80, 30);
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    QSignalSpy clicked(&button, &CBaseButton::clicked);

    EXPECT_EQ(button.getCurState(), 0);
    sendEnter(&button);
    EXPECT_EQ(button.getCurState(), 1);
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(button.getCurState(), 2);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(10, 10));
    // Released inside the button, it goes back to hover (1) and not to rest (0), because the
    // pointer is still over it.
    EXPECT_EQ(button.getCurState(), 1);
    EXPECT_EQ(clicked.count(), 1);
    button.setBtnDisable(true);
    EXPECT_EQ(button.getCurState(), 3);
    // The starting state 0 is missing from the list: showing and sizing the button does not go
    // through the hook, only changes do.
    EXPECT_EQ(button.states, (std::vector<int>{1, 2, 1, 3}));

    // A disabled button neither changes state nor clicks.
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(button.getCurState(), 3);
    EXPECT_EQ(clicked.count(), 1);
}

TEST(CBaseButtonTest, ReleaseOutsideDoesNotClick) {
    RecordingButton button(nullptr);
    button.initSize(80, 30);
    QSignalSpy clicked(&button, &CBaseButton::clicked);
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
    // x = 200 lies outside the 80 pixel wide button. The press is dropped without a click and the
    // state returns to rest, not to hover.
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(200, 10));
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_EQ(button.getCurState(), 0);
}

TEST(CBaseButtonTest, SetCheckedEmitsOnlyWhenAsked) {
    CBaseButton button(nullptr);
    button.setCheckable(true);
    button.initSize(40, 20);
    QSignalSpy changes(&button, &CBaseButton::checkChange);

    // The second argument says whether a change is signalled; the state itself changes either way.
    button.setChecked(true, false);
    EXPECT_TRUE(button.isChecked());
    EXPECT_EQ(changes.count(), 0);
    button.setChecked(true, true);  // unchanged: nothing to tell
    EXPECT_EQ(changes.count(), 0);
    button.setChecked(false, true);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_FALSE(changes.at(0).at(0).toBool());

    // A click toggles a checkable button and tells it.
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(button.isChecked());
    EXPECT_EQ(changes.count(), 2);

    button.setBtnData(QVariant(42));
    EXPECT_EQ(button.getBtnData().toInt(), 42);
}

TEST(ComponentFunctionsTest, SvgFormatIsAvailable) {
    // Qt reads SVG through a plugin found at run time, so a missing one shows up here by name.
    EXPECT_TRUE(QImageReader::supportedImageFormats().contains("svg"));
}

TEST(ComponentFunctionsTest, Svg2PixmapRendersAtTheScale) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("square.svg");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"16\" viewBox=\"0 0 24 16\">"
        "<rect width=\"24\" height=\"16\" fill=\"#ff0000\"/></svg>");
    // Closing flushes the file's buffer; svg2Pixmap opens the file by its path and could otherwise
    // find it empty.
    file.close();

    const QPixmap one = svg2Pixmap(path, 1.0);
    const QPixmap two = svg2Pixmap(path, 2.0);
    EXPECT_EQ(one.size(), QSize(24, 16));
    EXPECT_EQ(two.size(), QSize(48, 32));
    // The centre of the 48x32 result. A drawing left at 24x16 would end at pixel (23, 15), so red
    // here shows that the content was scaled and not just the canvas.
    EXPECT_EQ(two.toImage().pixelColor(24, 16), QColor(255, 0, 0));
    // A file that cannot be read gives a null pixmap.
    EXPECT_TRUE(svg2Pixmap(dir.filePath("missing.svg"), 1.0).isNull());
}

TEST(ComponentFunctionsTest, ColourTextParsesBackThroughAStyleSheet) {
    const QColor cases[] = {QColor(0, 0, 0),         QColor(255, 255, 255),   QColor(22, 104, 229),
                            QColor(68, 68, 70, 255), QColor(10, 20, 30, 128), QColor(250, 1, 99, 0)};
    for (const QColor& color : cases) {
        for (const bool withAlpha : {false, true}) {
            SCOPED_TRACE(
                QStringLiteral("%1 alpha %2").arg(color.name(QColor::HexArgb)).arg(withAlpha).toStdString());
            const QString text = colorTorgbString(color, withAlpha);
            QLabel label;
            label.setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(text));
            // A style sheet is applied when the widget is polished, normally on first show. This
            // forces it, so the palette can be read from a label that is never shown.
            label.ensurePolished();
            QColor expected = color;
            // The text without alpha drops the transparency, so the colour comes back opaque:
            // alpha 128 and 0 both turn into 255.
            if (!withAlpha) expected.setAlpha(255);
            EXPECT_EQ(label.palette().color(QPalette::WindowText), expected) << text.toStdString();
        }
    }
    EXPECT_EQ(colorTorgbString(QColor(1, 2, 3, 4), true), "rgba(1,2,3,4)");
    EXPECT_EQ(colorTorgbString(QColor(1, 2, 3, 4), false), "rgb(1,2,3)");
}

TEST(CLineEditTest, FileNameValidity) {
    // Mode 2 checks file names. The static calls at the end use 3 for paths, which allows the
    // separators refused here.
    CLineEdit edit(nullptr, 2);
    edit.setEditMaxLen(10);
    edit.setText("");
    EXPECT_EQ(edit.checkEditTextVaild(), EditEmpty);
    for (const QChar c : QStringLiteral("\\/:*?\"<>|")) {
        // The character sits in the middle, so the whole text has to be searched. At five
        // characters it is well within the limit of 10, which leaves the character as the only
        // reason to refuse it.
        edit.setText(QStringLiteral("ab") + c + QStringLiteral("cd"));
        EXPECT_EQ(edit.checkEditTextVaild(), EditBadChar) << QString(c).toStdString();
    }
    // Eleven characters, one more than the limit.
    edit.setText(QStringLiteral("abcdefghijk"));
    EXPECT_EQ(edit.checkEditTextVaild(), EditTooLong);
    edit.setText(QStringLiteral("ok"));
    EXPECT_EQ(edit.checkEditTextVaild(), EditOk);
    // A path may hold separators but not the wildcard characters.
    EXPECT_EQ(CLineEdit::checkText("/home/user/out", 3, 255), EditOk);
    EXPECT_EQ(CLineEdit::checkText("/home/us*er", 3, 255), EditBadChar);
}

TEST(CLineEditTest, NumberEditClampsToItsRange) {
    CLineEdit edit(nullptr, 4);
    edit.setEditRange(10, 300);
    QSignalSpy finished(&edit, &CLineEdit::sigEditFinish);
    // Below, above and inside the range; text that is not a number falls to the lower bound.
    const std::pair<const char*, const char*> cases[] = {
        {"5", "10"}, {"1000", "300"}, {"72", "72"}, {"abc", "10"}};
    for (const auto& [typed, shown] : cases) {
        edit.setEditText(typed);
        EXPECT_EQ(edit.text(), shown) << typed;
    }
    // setText puts the text in as it stands, as typing would. The clamping to 300 comes with
    // editingFinished, which is emitted by hand because no key is pressed.
    edit.setText("999");
    emit edit.editingFinished();
    EXPECT_EQ(edit.text(), "300");
    // Exactly one signal, so the four setEditText calls above did not send any. It carries the
    // clamped text.
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).toString(), "300");
}

TEST(CBaseSliderTest, PositionAndValueRoundTrip) {
    struct Case {
        double min, max;
        int width;
    };
    const Case cases[] = {{0, 100, 200}, {-1, 1, 57}, {0, 1, 1000}, {10, 20, 31}, {-500, 500, 333}};
    for (const Case& c : cases) {
        CBaseSlider slider(nullptr);
        slider.resize(c.width, 20);
        slider.setRange(c.min, c.max);
        // The value of one pixel. The handle travels the width less 10, so 0..100 on 200 pixels
        // gives 100 / 190, about 0.53. Positions are whole pixels, so a round trip may be off by
        // half of that.
        const double pixel = (c.max - c.min) / (c.width - 10);
        for (int i = 0; i <= 10; ++i) {
            const double v = c.min + (c.max - c.min) * i / 10.0;
            EXPECT_NEAR(slider.posXToValue(slider.valueToPosX(v)), v, pixel / 2 + 1e-9)
                << c.min << ".." << c.max << " width " << c.width;
        }
        // Positions beyond either end give the exact limits, not values outside the range.
        EXPECT_DOUBLE_EQ(slider.posXToValue(-50), c.min);
        EXPECT_DOUBLE_EQ(slider.posXToValue(c.width + 50), c.max);
    }
}

TEST(CBaseSliderTest, AbsorptionSnapsToThePageStep) {
    CBaseSlider slider(nullptr);
    slider.resize(110, 20);  // 100 pixels of travel
    slider.setRange(0, 10);
    slider.setPageStep(2.5);
    // With 5 pixels of margin and 10 pixels per unit, 30 pixels of travel is 3.0, nearer to 2.5
    // than to 5.
    EXPECT_EQ(slider.posAbsorption(5 + 30), slider.valueToPosX(2.5));
    // 40 pixels is 4.0, which is 1.0 from 5 but 1.5 from 2.5, so it snaps upwards.
    EXPECT_EQ(slider.posAbsorption(5 + 40), slider.valueToPosX(5.0));
    slider.setPageStep(0);
    // A page step of 0 turns the snapping off and the position comes back unchanged.
    EXPECT_EQ(slider.posAbsorption(37), 37);
}

TEST(PSliderTest, DragReportsPressAndReleaseValues) {
    PSlider slider(Qt::Horizontal, nullptr);
    slider.resize(110, 20);
    slider.setRange(0, 100);
    QSignalSpy pressed(&slider, &PSlider::pressedValue);
    QSignalSpy ended(&slider, &CBaseSlider::valueEndChanged);
    // 5 pixels of margin plus half of the 100 pixels of travel, hence the value 50.
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(55, 10));
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(55, 10));
    // pressedValue comes twice, with true on the press and false on the release; the end of the
    // change is told once.
    ASSERT_EQ(pressed.count(), 2);
    EXPECT_NEAR(pressed.at(0).at(0).toDouble(), 50.0, 1.0);
    EXPECT_TRUE(pressed.at(0).at(1).toBool());
    EXPECT_FALSE(pressed.at(1).at(1).toBool());
    ASSERT_EQ(ended.count(), 1);
    EXPECT_TRUE(ended.at(0).at(1).toBool());
}

TEST(ComponentFunctionsTest, ScaledSizeFitsTheBox) {
    struct Case {
        QSize box, image;
        bool ok;
        int w, h;
    };
    // The image takes the smaller of the two side ratios: 400x100 in 200x100 is halved to 200x50,
    // and 50x25 is enlarged four times. A zero side gives false and 0x0. For 1x1000 in 300x300 the
    // width would be 0.3 and is kept at 1.
    const Case cases[] = {
        {{200, 100}, {400, 100}, true, 200, 50}, {{200, 100}, {100, 100}, true, 100, 100},
        {{200, 100}, {50, 25}, true, 200, 100},  {{100, 200}, {300, 300}, true, 100, 100},
        {{200, 100}, {0, 10}, false, 0, 0},      {{0, 100}, {10, 10}, false, 0, 0},
        {{300, 300}, {1, 1000}, true, 1, 300},
    };
    for (const Case& c : cases) {
        // Starting at -1 shows that the sizes are written in the failing cases too, where 0 is
        // expected.
        int w = -1, h = -1;
        EXPECT_EQ(getScaledSize(c.box, c.image, w, h), c.ok);
        EXPECT_EQ(w, c.w) << c.image.width() << "x" << c.image.height();
        EXPECT_EQ(h, c.h) << c.image.width() << "x" << c.image.height();
    }
}

TEST(ComponentFunctionsTest, TextGroupWidthIsTheWidest) {
    QFont font(fontFamily("en"));
    font.setPixelSize(14);
    const QStringList texts = {"OK", "Cancel", "A much longer button text", ""};
    int widest = 0;
    for (const QString& t : texts) widest = std::max(widest, getTextWidth(font, t));
    EXPECT_EQ(getTextGroupWidth(font, texts), widest);
    // An empty list has no widest text and gives 0.
    EXPECT_EQ(getTextGroupWidth(font, {}), 0);
    EXPECT_GT(getTextWidth(font, "WWW"), getTextWidth(font, "iii"));
}

TEST(ComponentFunctionsTest, FontFamiliesAreInstalled) {
    const std::pair<const char*, const char*> cases[] = {
        {"ja", "Noto Sans CJK JP"}, {"ko", "Noto Sans CJK KR"}, {"zh", "Noto Sans CJK SC"},
        {"en", "DejaVu Sans"},      {"de", "DejaVu Sans"},
    };
    for (const auto& [language, family] : cases) {
        EXPECT_EQ(fontFamily(language), family);
        QFont font(fontFamily(language));
        // QFont merely repeats the name it was asked for, while QFontInfo names the font really
        // used, so a silent substitute is caught here.
        EXPECT_EQ(QFontInfo(font).family(), family) << language;
    }
}

TEST(CBaseButtonTest, BackgroundAndBorderSwitches) {
    CBaseButton button(nullptr);
    // The first argument asks for a background, so isBtnBgTrans() gives its opposite; the border
    // flag is returned as it was set.
    button.setBgAndBorder(false, true);
    EXPECT_TRUE(button.isBtnBgTrans());
    EXPECT_TRUE(button.isBtnBorder());
    button.setBgAndBorder(true, false);
    EXPECT_FALSE(button.isBtnBgTrans());
    EXPECT_FALSE(button.isBtnBorder());
}
