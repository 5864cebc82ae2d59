// The theme: the two shipped themes read back through the controls the factories make, lookups
// over duplicated entries, malformed attributes, missing and broken theme files.

#include <atomic>
#include <thread>

#include <gtest/gtest.h>
#include <QAction>
#include <QMenu>
#include <QWidget>

#include "src/platform/component/CCheckBox.h"
#include "src/platform/component/CProgressBar.h"
#include "src/platform/component/CSplitLine.h"
#include "src/platform/component/CTextButton.h"
#include "src/platform/component/CTextLabel.h"
#include "src/platform/component/CTextSvgButton.h"
#include "src/platform/component/PSlider.h"
#include "src/foundation/log/CLog.h"
#include "src/ui/kit/StyleAttrId.h"
#include "src/ui/kit/UIStyle.h"

namespace {

// Captures WARN lines while alive.
class WarnCapture {
public:
    // The installed callback holds a pointer to this object, so a capture must stay where it was
    // built. Nothing here locks the vector, so the warnings are expected on the test's own thread.
    WarnCapture() {
        CLogSetLogFunc([this](const CLogRecord& record) {
            if (record.level == LOGLEVEL_WARN) lines.push_back(record.message);
        });
    }
    // The body runs before the members are destroyed, so the callback is gone before lines is. An
    // empty function is installed, not the one that was set earlier, so two captures must not
    // overlap: the end of one would also silence the other.
    ~WarnCapture() { CLogSetLogFunc({}); }
    std::vector<std::string> lines;
};

// The style object is one per process and keeps its theme from test to test, which is why each
// test here sets its own theme first and TearDown goes back to Dark in English. Controls made
// under parent are its children and die with it, so the tests delete only the menus, which have no
// parent.
class ThemeTest : public ::testing::Test {
protected:
    void TearDown() override { UIStyle::getInstance()->setUiStyle("Dark", "en"); }
    UIStyle* style = UIStyle::getInstance();
    QWidget parent;
};

// Expected values for one theme. The rows of the table fill these fields by position, so a field
// added in the middle shifts the values after it in both rows.
struct ThemeCase {
    const char* theme;
    QColor msgBlueNormal, msgbtnNormal, msgbtnDisabledText;
    QColor msgInfoColor;
    int msgInfoSize;
    QColor progressTrack;
    QList<QColor> topLine;
    QColor sliderBack;
    // Kept as text because it is compared with the style sheet letter for letter. In the Light row
    // the case differs between "#F0F0F0" and "#f0f0f0", which a QColor would hide.
    const char* background;
    const char* msgBgBackground;
};

}  // namespace

TEST_F(ThemeTest, FactoriesApplyBothShippedThemes) {
    const ThemeCase cases[] = {
        {"Dark",
         QColor("#1668e5"),
         QColor("#686f7a"),
         QColor("#606060"),
         QColor("#9c9c9c"),
         13,
         QColor("#282828"),
         {QColor("#242424"), QColor("#4d4d4d")},
         QColor("#383838"),
         "#292929",
         "#2e2e2e"},
        {"Light",
         QColor("#1668e5"),
         QColor("#686f7a"),
         QColor("#606060"),
         QColor("#333333"),
         15,
         QColor("#dedede"),
         {QColor("#b2b2b2"), QColor("#b2b2b2")},
         QColor("#b6b6b6"),
         "#F0F0F0",
         "#f0f0f0"},
    };
    for (const ThemeCase& c : cases) {
        SCOPED_TRACE(c.theme);
        // The language goes in with the theme and comes back below as the language key of the
        // button and the label. The Japanese font family of the menu is checked under it too.
        style->setUiStyle(c.theme, "ja");
        EXPECT_EQ(style->getThemeName(), c.theme);

        CTextButton* blue = nullptr;
        style->createTextButton(&parent, &blue, "OK", "okKey", "msgBlue");
        // The factory hands the control back through the pointer's address, so a null here has to
        // end the test before the reads below.
        ASSERT_NE(blue, nullptr);
        EXPECT_EQ(blue->parent(), &parent);
        // The index picks the button state: the fields of the case table pair 0 with the normal
        // colour and 3 with the disabled one.
        EXPECT_EQ(blue->getBtnBgColor(0), c.msgBlueNormal);
        EXPECT_EQ(blue->getBtnBgColor(2), QColor("#1253b7"));
        EXPECT_EQ(blue->getBtnTextColor(3), c.msgbtnDisabledText);
        EXPECT_EQ(blue->getBtnFontSize(), 14);
        EXPECT_FALSE(blue->isBtnBorder());
        EXPECT_EQ(blue->getBtnBorderColor(), QColor("#7a7a7a"));
        // A border of 3 and a height of 24 also hold for the button made with an empty style name
        // further down, so they do not depend on the style entry.
        EXPECT_EQ(blue->getBtnBorder(), 3);
        EXPECT_EQ(blue->height(), 24);
        EXPECT_EQ(blue->getBtnLangKey(), "ja");
        EXPECT_EQ(blue->getSecondText(), "okKey");

        CTextButton* grey = nullptr;
        style->createTextButton(&parent, &grey, "Cancel", QString(), "msgbtn");
        EXPECT_EQ(grey->getBtnBgColor(0), c.msgbtnNormal);

        CTextSvgButton* tsbase = nullptr;
        style->createTextSvgButton(&parent, &tsbase, "Add", "close", true, "tsbase");
        // The true passed to the factory is not the only input here: the font size of 10 differs
        // from the 14 of "msgBlue", so it follows the style name.
        EXPECT_TRUE(tsbase->isBtnBgTrans());
        EXPECT_EQ(tsbase->getBtnFontSize(), 10);

        CTextLabel* info = nullptr;
        style->createTextLabel(&parent, &info, "info", "msgInfo");
        EXPECT_EQ(info->getTextColor(), c.msgInfoColor);
        EXPECT_EQ(info->getTextSize(), c.msgInfoSize);
        EXPECT_EQ(info->getLangKey(), "ja");

        CProgressBar* bar = nullptr;
        style->createProgressBar(&parent, &bar, QSize(200, 6), "base");
        EXPECT_EQ(bar->size(), QSize(200, 6));
        EXPECT_EQ(bar->getProgressBgColor(), c.progressTrack);
        EXPECT_EQ(bar->getProBarStartColor(), QColor("#1668E5"));

        CSplitLine* line = nullptr;
        style->createSplitLine(&parent, &line, 0, true, "topLine");
        // The whole list is compared, so the number and the order of the colours count. Light
        // lists the same colour twice and both must arrive.
        EXPECT_EQ(line->getSplitColors(), c.topLine);

        PSlider* slider = nullptr;
        style->createPSlider(&parent, &slider, "base");
        EXPECT_EQ(slider->orientation(), Qt::Horizontal);
        EXPECT_EQ(slider->getBackColor(), c.sliderBack);

        QWidget window;
        // The last argument chooses the form of the sheet: false wraps the background in a QWidget
        // rule, true writes the bare declaration.
        style->setBackground(&window, "base", false);
        EXPECT_EQ(window.styleSheet(), QStringLiteral("QWidget {background:%1}").arg(c.background));
        style->setBackground(&window, "msgBg", true);
        // Equality on the same window also shows that the second call replaces the first sheet
        // instead of adding to it.
        EXPECT_EQ(window.styleSheet(), QStringLiteral("background:%1").arg(c.msgBgBackground));

        QMenu* menu = nullptr;
        style->createMenu(&menu, 1.5, "base");
        ASSERT_NE(menu, nullptr);
        // Without a parent nobody else frees the menu, hence the delete at the end of the round.
        EXPECT_EQ(menu->parent(), nullptr);
        EXPECT_EQ(menu->font().pixelSize(), 18);
        EXPECT_EQ(menu->font().family(), "Noto Sans CJK JP");
        // The scaled size has to reach both the font object and the style sheet text, because Qt
        // lets a style sheet font override the one set on the widget.
        EXPECT_TRUE(menu->styleSheet().contains("font-size:18px")) << menu->styleSheet().toStdString();
        delete menu;
    }
}

TEST_F(ThemeTest, DarkOnlyStyles) {
    style->setUiStyle("Dark", "en");
    CCheckBox* box = nullptr;
    // The style name comes before the text here, whereas createTextButton takes the text first and
    // the style name last.
    style->createCheckBox(&parent, &box, "proAspect", "Keep aspect", 1);
    EXPECT_EQ(box->getCheckType(), 3);
    EXPECT_EQ(box->getText(), "Keep aspect");
    EXPECT_EQ(box->getTextColor(), QColor("#b2b2b2"));

    PSlider* vertical = nullptr;
    style->createPSlider(&parent, &vertical, "playerV");
    // The factory takes no orientation argument: "base" gives a horizontal slider in the test
    // above and "playerV" a vertical one, so the style name decides.
    EXPECT_EQ(vertical->orientation(), Qt::Vertical);
    EXPECT_EQ(vertical->getSliderHandWidth(), 8);
    EXPECT_EQ(vertical->getSliderHandHeight(), 30);
    EXPECT_EQ(vertical->getSliderH(), 8);

    // A handle width of 0 keeps the slider's default.
    PSlider* player = nullptr;
    style->createPSlider(&parent, &player, "playerH");
    // Compared with a slider built directly, so the check follows the class default if that
    // changes.
    EXPECT_EQ(player->getSliderHandWidth(), PSlider(Qt::Horizontal).getSliderHandWidth());
    EXPECT_FALSE(player->isSliderHandRadius());

    CTextLabel* rounded = nullptr;
    style->createTextLabel(&parent, &rounded, "x", "shortLab");
    // The background colour shows only when the label is not transparent, so the flag is checked
    // together with the colour and the rounding.
    EXPECT_FALSE(rounded->isTextBgTrans());
    EXPECT_TRUE(rounded->isTextRound());
    EXPECT_EQ(rounded->getTextRadius(), 4);
    EXPECT_EQ(rounded->getTextBgColor(), QColor("#cccccc"));

    CTextButton* tip = nullptr;
    style->createTextButton(&parent, &tip, "t", QString(), "base");
    EXPECT_EQ(tip->getCToolTipColor()[2], QColor("#2d68d3"));
    EXPECT_EQ(tip->getToolTipColor()[0], QColor("#e8e8e8"));
}

TEST_F(ThemeTest, EmptyStyleNameAppliesNoStyle) {
    style->setUiStyle("Dark", "en");
    CTextButton* plain = nullptr;
    style->createTextButton(&parent, &plain, "x", QString(), QString());
    // Built without the style object, this button supplies the class defaults that the unstyled
    // one must still have.
    const CTextButton fresh(nullptr, "y");
    EXPECT_EQ(plain->getBtnBgColor(0), fresh.getBtnBgColor(0));
    EXPECT_EQ(plain->getBtnFontSize(), fresh.getBtnFontSize());
    // Even without a style the button from the factory has this border and height, the same values
    // as the styled button in the first test.
    EXPECT_EQ(plain->getBtnBorder(), 3);
    EXPECT_EQ(plain->height(), 24);

    CTextLabel* label = nullptr;
    style->createTextLabel(&parent, &label, "x", "msgText");
    // An empty name must leave the label as it is, not reset it: the size 17 that "msgText" gave
    // has to survive.
    style->setTextLabelStyle(label, QString());
    EXPECT_EQ(label->getTextSize(), 17);

    // setBackground looks for "Base", which the shipped themes spell "base".
    QWidget window;
    // Some sheet must be there beforehand, otherwise a call that wipes it would look the same as
    // one that does nothing.
    window.setStyleSheet("color:red");
    style->setBackground(&window, QString(), false);
    EXPECT_EQ(window.styleSheet(), "color:red");

    QMenu* menu = nullptr;
    style->createMenu(&menu, 1.0, QString());
    // Unlike setBackground, which leaves the sheet alone on a failed lookup, createMenu writes a
    // sheet even for an empty style name.
    EXPECT_FALSE(menu->styleSheet().isEmpty());
    delete menu;
}

// The "Edge" theme holds the odd entries on purpose. Its order matters, since the checks depend on
// which of several "CTextLabel" entries comes first and which last.
TEST_F(ThemeTest, LookupsOverRepeatedEntriesAndMalformedAttributes) {
    style->setUiStyle("Edge", "en");
    ASSERT_EQ(style->getStyleList().size(), 5);  // the string element is skipped
    // An entry whose control name comes out empty still stays in the list; only the element that
    // is no object is dropped.
    EXPECT_TRUE(style->getStyleList().last().controlBase.isEmpty());

    // The last entry holding the style wins for getControlAttr; getStyleAttrs reads the first entry only.
    const ControlAttr twice = style->getControlAttr("CTextLabel", "twice");
    // One attribute, not two: the entries that share a style name are not merged, the later one
    // stands alone.
    ASSERT_EQ(twice.attrs.size(), 1);
    EXPECT_EQ(twice.attrs.first().value.toString(), "22");
    ASSERT_EQ(style->getStyleAttrs("CTextLabel", "twice").size(), 1);
    EXPECT_EQ(style->getStyleAttrs("CTextLabel", "twice").first().value.toString(), "11");
    // The style sits in a later entry for the same control, so the search over all entries finds
    // it while the first-entry lookup returns an empty list.
    EXPECT_FALSE(style->getControlAttr("CTextLabel", "onlyLater").isEmpty());
    EXPECT_TRUE(style->getStyleAttrs("CTextLabel", "onlyLater").isEmpty());
    EXPECT_TRUE(style->getControlAttr("CTextLabel", "absent").isEmpty());
    EXPECT_EQ(style->getAttrId("fontSize"), AttrFontSize);
    EXPECT_EQ(style->getAttrId("MenuTextColor"), AttrMenuTextColor);
    // Names are matched with their letter case, so "fontsize" is unknown although "fontSize" is
    // not.
    EXPECT_EQ(style->getAttrId("fontsize"), AttrUnknown);

    CTextButton* three = nullptr;
    style->createTextButton(&parent, &three, "x", QString(), "threeText");
    const CTextButton fresh(nullptr, "y");
    EXPECT_EQ(three->getBtnTextColor(0), fresh.getBtnTextColor(0));  // three colours: ignored
    EXPECT_EQ(three->getBtnFontSize(), 16);                          // a JSON number works like "16"

    CTextButton* scalar = nullptr;
    style->createTextButton(&parent, &scalar, "x", QString(), "scalarWhereArray");
    EXPECT_EQ(scalar->getBtnBgColor(0), fresh.getBtnBgColor(0));
    // The two malformed values end differently: a scalar where colours belong leaves the default
    // background, but a font size that is no number is applied as 0 and does not fall back to the
    // default.
    EXPECT_EQ(scalar->getBtnFontSize(), 0);  // not a number

    CSplitLine* line = nullptr;
    style->createSplitLine(&parent, &line, 0, true, "three");
    // A split line takes three colours as they come, while the button above ignores a list of
    // three.
    EXPECT_EQ(line->getSplitColors(),
              (QList<QColor>{QColor("#010101"), QColor("#020202"), QColor("#030303")}));

    CTextLabel* label = nullptr;
    style->createTextLabel(&parent, &label, "x", "arrayWhereScalar");
    EXPECT_EQ(label->getTextSize(), CTextLabel(nullptr, "y").getTextSize());
    // The malformed size is skipped on its own; the other attribute of the same style is still
    // applied.
    EXPECT_TRUE(label->isTextBold());
}

// "Broken" and "NoSuchTheme" must end alike: an empty style list, one warning that names the
// resource path, and factories that still make usable controls.
TEST_F(ThemeTest, MissingOrBrokenThemeLeavesControlsUnstyledWithAWarning) {
    for (const char* theme : {"Broken", "NoSuchTheme"}) {
        SCOPED_TRACE(theme);
        // Built inside the loop and before the theme is set, so the count below covers the
        // warnings of this theme alone.
        WarnCapture warnings;
        style->setUiStyle(theme, "en");
        // The test before may have left a full list, so an empty one shows that a failed load
        // clears the old theme instead of keeping it.
        EXPECT_TRUE(style->getStyleList().isEmpty());
        // This must be an ASSERT, since the next check reads element 0.
        ASSERT_EQ(warnings.lines.size(), 1u);
        EXPECT_NE(warnings.lines[0].find(std::string(":/StyleJson/style_") + theme + ".json"),
                  std::string::npos)
            << warnings.lines[0];
        CTextButton* button = nullptr;
        style->createTextButton(&parent, &button, "x", QString(), "msgBlue");
        EXPECT_EQ(button->getBtnBgColor(0), CTextButton(nullptr, "y").getBtnBgColor(0));
        EXPECT_EQ(button->getBtnBorder(), 3);
    }
    // A shipped theme parses without a word.
    WarnCapture warnings;
    // The captures of the loop are gone by now, so the end of one of them cannot switch this one
    // off.
    style->setUiStyle("Light", "en");
    EXPECT_TRUE(warnings.lines.empty());
}

TEST_F(ThemeTest, ParsingFollowsTheFileFormat) {
    const QList<ControlBaseStyles> list = style->parseStyleJson(
        R"([{"ControlBase":"A","ControlStyles":[{"styleName":"s","styleAttrs":{"b":true,"a":[{"k1":"#010203"},{"k2":5}]}}]},
            {"ControlBase":"B"}, 7])");
    // The number 7 is skipped, while "B" is kept although it has no "ControlStyles" member.
    ASSERT_EQ(list.size(), 2);
    ASSERT_EQ(list[0].styles.size(), 1);
    const QList<StyleAttr>& attrs = list[0].styles[0].attrs;
    ASSERT_EQ(attrs.size(), 2);
    // The text writes "b" before "a", yet "a" comes out first, so attribute positions must not be
    // taken from the order in the file.
    EXPECT_EQ(attrs[0].name, "a");  // key order of the object
    // An attribute written as an array fills subValues and leaves value invalid; a scalar such as
    // "b" fills value.
    EXPECT_FALSE(attrs[0].value.isValid());
    ASSERT_EQ(attrs[0].subValues.size(), 2);
    EXPECT_EQ(attrs[0].subValues[1].key, "k2");
    EXPECT_EQ(attrs[0].subValues[1].value.toInt(), 5);
    EXPECT_TRUE(attrs[1].value.toBool());
    EXPECT_TRUE(list[1].styles.isEmpty());
    // A root that is no array and a text that does not parse both give an empty list, so a caller
    // cannot tell them apart by the result.
    EXPECT_TRUE(style->parseStyleJson("{\"not\":\"an array\"}").isEmpty());
    EXPECT_TRUE(style->parseStyleJson("[1, 2").isEmpty());
}

TEST_F(ThemeTest, MenuCheckIconFollowsTheCheckedActions) {
    QMenu menu;
    QAction* on = menu.addAction("on");
    QAction* off = menu.addAction("off");
    on->setCheckable(true);
    on->setChecked(true);
    // The unchecked action gets an icon first, so the null icon at the end proves that the update
    // removes it and not merely that none was set.
    off->setIcon(QIcon(":/res/png/checkE.png"));
    style->updateMenuCheckIcon(&menu);
    EXPECT_FALSE(on->icon().isNull());
    EXPECT_TRUE(off->icon().isNull());
}

namespace {
// Made for the first time on worker threads only.
class SingletonProbe : public QObject, public CSingleton<SingletonProbe> {};
}  // namespace

// Nothing may touch SingletonProbe before the two threads do, or the first creation would no
// longer happen on a worker. The checks on the main thread therefore wait until both joins are
// done.
TEST(CSingletonTest, FirstUseFromTwoThreadsMakesOneObjectOnTheGuiThread) {
    std::atomic<SingletonProbe*> first{nullptr}, second{nullptr};
    // Both threads spin on this flag, so they reach getInstance at nearly the same moment and
    // really compete for the first creation.
    std::atomic<bool> go{false};
    std::thread a([&] {
        while (!go) std::this_thread::yield();
        first = SingletonProbe::getInstance();
    });
    std::thread b([&] {
        while (!go) std::this_thread::yield();
        second = SingletonProbe::getInstance();
    });
    go = true;
    // The GUI thread blocks here and runs no event loop, so getInstance must finish on a worker
    // without waiting for the GUI thread to handle an event.
    a.join();
    b.join();
    ASSERT_NE(first.load(), nullptr);
    EXPECT_EQ(first.load(), second.load());
    EXPECT_EQ(first.load(), SingletonProbe::getInstance());
    // A QObject belongs to the thread that creates it unless it is moved. Here a worker creates
    // it, yet it must end up with the application's thread for its events to be handled there.
    EXPECT_EQ(SingletonProbe::getInstance()->thread(), QCoreApplication::instance()->thread());
    EXPECT_EQ(UIStyle::getInstance()->thread(), QCoreApplication::instance()->thread());
}
