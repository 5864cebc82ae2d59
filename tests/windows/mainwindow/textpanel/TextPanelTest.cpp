// The text panel on a real text block of the built-in text plug-in: typing in the editor against
// the styled characters, the style buttons, font box, outline, size, rotation and colour, read
// back from the block's settings and from the title effect's JSON.

#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <rapidjson/document.h>
#include "src/app/app/CNuvrelApp.h"
#include "src/platform/component/CCheckBox.h"
#include "src/platform/component/CLineEdit.h"
#include "src/platform/component/CSvgButton.h"
#include "src/platform/component/CTextButton.h"
#include "src/platform/component/CTextEdit.h"
#include "src/platform/component/ColorButton.h"
#include "src/model/effectmodel/Attribute/EffectSetting.h"
#include "src/effects/titles/TextBaseInfo/TextBaseInfoEffect.h"
#include "tests/effects/Text/TextStyleFixture.h"
#include "tests/windows/mainwindow/overlays/OverlayTestSupport.h"
#include "src/base/text/FontList.h"
#include "src/base/text/ICharFont.h"
#include "src/base/text/StyledText.h"
#include "src/ui/kit/CGradColorDialog.h"
#include "src/ui/kit/CTextSlider.h"
#include "src/ui/kit/FontCombox.h"
#include "src/windows/mainwindow/NuvrelHeadTextControl.h"
#include "src/windows/mainwindow/NuvrelPlayerWidget.h"
#include "src/windows/mainwindow/NuvrelProWidget.h"
#include "src/windows/mainwindow/NuvrelProInfo.h"
#include "src/windows/mainwindow/NuvrelTextControl.h"
#include "src/ui/kit/PorSpinbox.h"

using brevanti::StyledChar;
using brevanti::StyledText;
using overlaytest::WaitFor;

namespace {

// Drives the text panel with simulated keys and clicks and checks what ends up in a block's
// settings. The fixture puts one title block of a fake host into a player panel's list and fetches
// the block's settings; a test writes its starting characters through them, acts on the panel,
// then reads the settings or the serialized title again. A panel takes its values when it is made
// and again on setProData, so tests that change a setting directly call setProData before looking
// at the controls. The comparison of plain texts, the head panel and the property column with a
// real player are tested without this fixture. Settings are read and written at time zero, which
// this constant stands for.
const TimeKey kZero(0.0);

// A text block of the built-in plug-in and a text panel bound to it, with a player panel that
// records the refreshes.
struct TextBlockFixture {
    // The order matters: the title needs an initialised host, `data` needs the block and its media
    // attribute, and the settings are looked up through `data`. Fatal gtest assertions can't be
    // used in a constructor, so a failure here is recorded and the test body still runs.
    TextBlockFixture() {
        host = std::make_unique<texteffecttest::FakeTextHost>(std::vector<texteffecttest::StyleItem>{
            {"t", texteffecttest::StyleJson("u-t", "t",
                                            R"({"type":"title","content":"x"},{"type":"titleattr"},)"
                                            R"({"type":"titlecols","main":true})")}});
        EXPECT_NE(host->Init(), nullptr);
        // The name must be that of the style registered with the host above.
        title = host->MakeTitle("t");
        EXPECT_TRUE(title);
        // The player panel's block list, as the property column hands it over.
        auto blocks = player.getBlocks();
        // `data` below holds this same list, not a copy of it. CloseRemovesTheBlock depends on
        // that: it presses the close button and then finds f.data.blocks empty.
        blocks->push_back(host->block);
        // Indexes the block's first media attribute, so the block must have one by now.
        data = ProEffectData{blocks, host->block, host->block->GetMediaAttributes()[0], "TextEffect"};
        NuvrelProInfo::getInstance()->addEffectUi(QByteArray("TextEffect"), QStringLiteral("Text"));
        CNuvrelApp::instance()->setPlayerWidget(&player);
        // The three casts below give null when a setting is missing or of another type; the check
        // at the end of the constructor reports that before a test relies on them.
        chars = std::dynamic_pointer_cast<EffectSetting<TitleData>>(
            NuvrelProInfo::getInstance()->getSetting(data, NuvrelTextControl::kCharsId));
        position = std::dynamic_pointer_cast<TextBaseInfoEffect>(
            NuvrelProInfo::getInstance()->findSetting(data, NuvrelTextControl::kPositionId));
        angle = std::dynamic_pointer_cast<EffectSetting<ValueKey>>(
            NuvrelProInfo::getInstance()->getSetting(data, NuvrelTextControl::kAngleId));
        EXPECT_TRUE(chars && position && angle);
    }
    // The application keeps the address of the `player` member. This body runs before the members
    // are destroyed, so the address is withdrawn while the player panel still exists.
    ~TextBlockFixture() { CNuvrelApp::instance()->setPlayerWidget(nullptr); }

    // Makes the panel (in a window of its own) once the block holds what the test wants.
    NuvrelTextControl* makePanel(double scale = 1.0) {
        // The window is the panel's Qt parent and so owns it. Calling makePanel again destroys the
        // earlier window together with its panel, and pointers taken from that panel are then
        // invalid.
        window = std::make_unique<QWidget>();
        panel = new NuvrelTextControl(CNuvrelApp::instance()->services(), data, window.get());
        panel->updateUI(scale);
        // Width and height are given at scale 1 and multiplied here. At scale 2 the panel becomes
        // 620 wide and, as LooksAtTwoScales expects, 592 high.
        panel->setProSize(static_cast<int>(310 * scale), static_cast<int>(panel->getProHeight() * scale));
        window->resize(panel->size());
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return panel;
    }

    TitleData value() const { return chars->GetValue(kZero); }
    // Writes the setting and nothing else; tests that want the panel to show the new value call
    // setProData afterwards.
    void setValue(const TitleData& value) { chars->SetValue(kZero, value); }
    // Writes the characters and reloads the panel from them (a new record for the same block).
    void setChars(const StyledText& text) {
        // Starts from the stored value so that the gradient, angle and other fields survive; just
        // the characters and the colour kind are replaced.
        TitleData v = value();
        v.chars = text;
        // Kind 0 is a flat colour taken from the characters, kind 1 a gradient; the colour test
        // checks both through isGradient().
        v.ctype = 0;
        setValue(v);
        // Before makePanel there is no panel to reload, and the one made later reads these
        // characters from `data` itself.
        if (panel) panel->setProData(data);
    }

    // The styled characters as the title effect's JSON stores them, read back by the parser.
    StyledText charsFromJson() const {
        // Declared before `json` and therefore destroyed after it, so memory the value takes from
        // the document's allocator stays valid during the walk.
        rapidjson::Document document;
        rapidjson::Value json = title->Serialize(document);
        std::string found;
        // Searches depth first through objects and arrays and keeps the first non-empty string
        // stored under "chars", at whatever depth it lies. It is a std::function because the
        // lambda has to call itself by name. If nothing is found, the parser below gets an empty
        // string.
        std::function<void(const rapidjson::Value&)> walk = [&](const rapidjson::Value& node) {
            if (node.IsObject()) {
                for (auto it = node.MemberBegin(); it != node.MemberEnd(); ++it) {
                    if (found.empty() && std::string(it->name.GetString()) == "chars" && it->value.IsString())
                        found = it->value.GetString();
                    walk(it->value);
                }
            } else if (node.IsArray()) {
                for (const auto& item : node.GetArray()) walk(item);
            }
        };
        walk(json);
        return brevanti::ParseStyledText(found);
    }

    // Counts refreshes recorded with the argument true. Loading a panel may add some, so a test
    // interested in one edit compares the number before and after it.
    int refreshes() const { return static_cast<int>(player.calls().count("playerTryRefresh(true)")); }

    // Members are destroyed in reverse order of declaration: the window with its panel goes first,
    // then the settings and the player panel, and the title and host last. Moving `window` up
    // would let the panel outlive objects it works on.
    std::unique_ptr<texteffecttest::FakeTextHost> host;
    std::shared_ptr<TextMainEffect> title;
    ProEffectData data;
    // A preview panel without a player: the text panel then adds nothing to the screens.
    NuvrelPlayerWidget player{CNuvrelApp::instance()->services(), nullptr,
                              [](NuvrelPlayerWidget*) -> IPlayerZELQ* { return nullptr; }};
    std::shared_ptr<EffectSetting<TitleData>> chars;
    std::shared_ptr<TextBaseInfoEffect> position;
    std::shared_ptr<EffectSetting<ValueKey>> angle;
    std::unique_ptr<QWidget> window;
    // Null until makePanel, and owned by `window`. setChars and RotationAndSize test it to find
    // out whether a panel exists yet.
    NuvrelTextControl* panel = nullptr;
};

brevanti::ICharFont* defaultFont() {
    return brevanti::FontList::Instance().DefaultFont();
}

// Characters of the text, each with its own colour and thickness so that styles can be traced;
// every one bold, italic and underlined so that new characters without them stand out.
StyledText distinctChars(const std::u32string& codes) {
    StyledText text;
    for (size_t i = 0; i < codes.size(); ++i) {
        StyledChar c;
        c.code = codes[i];
        c.font = defaultFont();
        // Sizes count up from 100 and thicknesses from 10, so a copied style can be traced to its
        // source: in "Hello" the second character has size 101 and thickness 11.
        c.size = 100 + static_cast<int32_t>(i);
        // Opaque ARGB with a multiple of 16 in the low bits: index 0 gives 0xFF000010 and index 4
        // gives 0xFF000050. From index 15 on the product carries into the green byte, and the
        // colours still differ.
        c.color = 0xFF000000u | static_cast<uint32_t>(0x10 * (i + 1));
        c.lineSize = 10 + static_cast<int32_t>(i);
        // On at even indexes, so neighbouring characters also differ in their outline.
        c.outline = i % 2 == 0;
        c.bold = c.italic = c.underline = true;
        text.push_back(c);
    }
    return text;
}

// The style of `from` with the code point of `code` and the emphasis flags cleared or kept.
StyledChar styledAs(const StyledChar& from, char32_t code, bool keepEmphasis) {
    StyledChar c = from;
    c.code = code;
    // The editing cases pass false for characters that come at the end or replace a selection, and
    // true for an insertion between two characters.
    if (!keepEmphasis) c.bold = c.italic = c.underline = false;
    return c;
}

// Positions count UTF-16 units, as Qt does, not styled characters: in "a", emoji, "b" the emoji
// covers 1 to 3 and the end is 4. With `selectTo` given, the anchor stays at `position` and the
// cursor goes to `selectTo`; a negative value selects nothing.
void placeCursor(CTextEdit* editor, int position, int selectTo = -1) {
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(position);
    if (selectTo >= 0) cursor.setPosition(selectTo, QTextCursor::KeepAnchor);
    // textCursor() returns a copy, so the editor's cursor doesn't move until the copy is set back.
    editor->setTextCursor(cursor);
}

// Replaces the whole document as one edit from outside the keyboard (an input method's commit).
void replaceDocument(CTextEdit* editor, const QString& text) {
    // This cursor is made on the document itself, so the edit doesn't go through the editor's own
    // cursor or its key handling.
    QTextCursor cursor(editor->document());
    cursor.select(QTextCursor::Document);
    cursor.insertText(text);
}

// Text for failure messages. Codes and colours are decimal, so "a" appears as 97 and 0xFF000010 as
// 4278190096. Fields other than code, colour, thickness and bold are left out; two equal lines in
// a failure mean the difference is in one of those.
std::string describe(const StyledText& text) {
    std::string out;
    for (const StyledChar& c : text)
        out += "[" + std::to_string(c.code) + " c" + std::to_string(c.color) + " l" +
               std::to_string(c.lineSize) + (c.bold ? " B" : "") + "] ";
    return out;
}

}  // namespace

// Each case loads traceable characters, edits the plain text and compares the stored styles. The
// rule checked is that a new character takes the style of the one before it: with bold, italic and
// underline when it lands between two characters, without them when it lands at the end or
// replaces a selection. Characters not touched by the edit keep their own style.
TEST(TextPanel, EditsOfThePlainTextKeepTheStylesOfUntouchedCharacters) {
    struct Case {
        const char* what;
        std::u32string start;
        std::function<void(CTextEdit*)> edit;
        // Builds the result from the starting characters, so a case names the index a style has to
        // come from.
        std::function<StyledText(const StyledText&)> expected;
    };
    const std::vector<Case> cases = {
        {"typing at the end appends with the last style, emphasis off", U"Hello",
         [](CTextEdit* e) {
             placeCursor(e, 5);
             QTest::keyClicks(e, "a");
         },
         [](const StyledText& s) {
             StyledText r = s;
             r.push_back(styledAs(s[4], U'a', false));
             return r;
         }},
        {"backspace at the end erases the last character", U"Hello",
         [](CTextEdit* e) {
             placeCursor(e, 5);
             QTest::keyClick(e, Qt::Key_Backspace);
         },
         [](const StyledText& s) { return StyledText(s.begin(), s.begin() + 4); }},
        {"typing over a selection replaces it with the style before it, emphasis off", U"Hello",
         [](CTextEdit* e) {
             // Two steps with Shift held select "ll", positions 2 to 4. X replaces the selection
             // and Y follows it, which gives "HeXYo".
             placeCursor(e, 2);
             QTest::keyClick(e, Qt::Key_Right, Qt::ShiftModifier);
             QTest::keyClick(e, Qt::Key_Right, Qt::ShiftModifier);
             QTest::keyClicks(e, "XY");
         },
         [](const StyledText& s) {
             // Both typed characters carry the style of "e", index 1: thickness 11 and colour
             // 0xFF000020. The "o" keeps its own thickness of 14.
             return StyledText{s[0], s[1], styledAs(s[1], U'X', false), styledAs(s[1], U'Y', false), s[4]};
         }},
        {"a whole-document report is measured again: one insertion at 2", U"abc",
         [](CTextEdit* e) {
             placeCursor(e, 2);
             // The edit swaps the entire text although one letter is new. Taken literally it would
             // replace the styles of a, b and c as well; the expected result has them unchanged
             // and one insertion, the {2, 0, 1} that diffTexts gives for these two texts.
             replaceDocument(e, "abXc");
         },
         [](const StyledText& s) {
             return StyledText{s[0], s[1], styledAs(s[1], U'X', true), s[2]};
         }},
        {"abc to abcd measured again appends and keeps the emphasis of abc", U"abc",
         [](CTextEdit* e) {
             placeCursor(e, 1);
             replaceDocument(e, "abcd");
         },
         [](const StyledText& s) {
             // The insertion is found at 3, the end of "abc", so "d" gets the style of "c" with
             // its emphasis off.
             return StyledText{s[0], s[1], s[2], styledAs(s[2], U'd', false)};
         }},
        {"typing in the middle copies the whole style, emphasis included", U"abc",
         [](CTextEdit* e) {
             placeCursor(e, 1);
             QTest::keyClicks(e, "Z");
         },
         [](const StyledText& s) {
             // "Z" lies between two characters, so it copies "a" completely: thickness 10, colour
             // 0xFF000010, and bold, italic and underline on.
             return StyledText{s[0], styledAs(s[0], U'Z', true), s[1], s[2]};
         }},
        {"after an emoji the positions stay on the right characters", U"a\U0001F600b",
         [](CTextEdit* e) {
             // The text is four UTF-16 units long because the emoji takes two, so 4 is its end.
             // The letters typed there leave the earlier positions alone, and 3 is still the place
             // just behind the emoji.
             placeCursor(e, 4);
             QTest::keyClicks(e, "cd");
             placeCursor(e, 3);
             QTest::keyClicks(e, "X");
         },
         [](const StyledText& s) {
             // Here the indexes count styled characters, of which the emoji is one. "X" went in at
             // text position 3 but becomes styled character 2; using the text position as an index
             // would place it behind "b".
             return StyledText{s[0],
                               s[1],
                               styledAs(s[1], U'X', true),
                               s[2],
                               styledAs(s[2], U'c', false),
                               styledAs(s[2], U'd', false)};
         }},
        {"deleting an emoji removes one styled character", U"a\U0001F600bc",
         [](CTextEdit* e) {
             // Position 3 is just behind the emoji, so one Backspace has to take both of its
             // UTF-16 units and the single styled character that stands for them.
             placeCursor(e, 3);
             QTest::keyClick(e, Qt::Key_Backspace);
         },
         [](const StyledText& s) {
             return StyledText{s[0], s[2], s[3]};
         }},
    };

    TextBlockFixture f;
    // One panel serves all the cases. Since it exists before the first setChars, that call reloads
    // it for each case, and what an earlier case left behind is overwritten.
    f.makePanel();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const StyledText start = distinctChars(c.start);
        f.setChars(start);
        // The cursor positions in the edits are valid just for this text, so a wrong start ends
        // the test here.
        ASSERT_EQ(f.panel->editor()->toPlainText(), QString::fromStdU32String(c.start));
        f.panel->editor()->setFocus();
        // Taken after the load, so that refreshes caused by setChars don't count for the edit.
        const int before = f.refreshes();
        c.edit(f.panel->editor());
        const StyledText expected = c.expected(start);
        const StyledText stored = f.value().chars;
        EXPECT_EQ(stored, expected) << "stored   " << describe(stored) << "\nexpected " << describe(expected);
        // The remembered text must keep step with the editor: diffTexts needs the text before an
        // edit, and a stale one would put the next change in the wrong place.
        EXPECT_EQ(f.panel->lastPlainText(), f.panel->editor()->toPlainText());
        EXPECT_EQ(QString::fromStdString(brevanti::StyledTextToUtf8(stored)),
                  f.panel->editor()->toPlainText());
        // More is enough, since a case may press several keys and so cause several refreshes.
        EXPECT_GT(f.refreshes(), before);
        // The title effect's JSON holds the same characters (fonts come back by key).
        const StyledText json = f.charsFromJson();
        // The loop indexes `expected` with positions from `json`, so the sizes must agree first.
        ASSERT_EQ(json.size(), expected.size());
        for (size_t i = 0; i < json.size(); ++i) {
            EXPECT_EQ(json[i].code, expected[i].code) << i;
            EXPECT_EQ(json[i].color, expected[i].color) << i;
            EXPECT_EQ(json[i].bold, expected[i].bold) << i;
            EXPECT_EQ(json[i].lineSize, expected[i].lineSize) << i;
        }
    }
}

// diffTexts takes the new text, then the old one, and gives the position, removed and added counts
// in UTF-16 units. changeExplains tells whether such a change can turn the old text into the new
// one; each change computed from the table must pass it.
TEST(TextPanel, ReportedChangesAndTheirRepair) {
    using Change = NuvrelTextControl::TextChange;
    struct Case {
        QString now, before;
        int position, removed, added;
    };
    // The expected values follow from matching the common start first, then the common end.
    // "Hello" to "HeXYo" shares "He" and "o", which leaves two removed and two added at 2. "aa" to
    // "aaa" would fit an insertion at 0, 1 or 2; matching the start first gives 2.
    const std::vector<Case> cases = {
        {"abcd", "abc", 3, 0, 1},
        {"abXc", "abc", 2, 0, 1},
        {"Hell", "Hello", 4, 1, 0},
        {"HeXYo", "Hello", 2, 2, 2},
        {"aaa", "aa", 2, 0, 1},
        {"", "abc", 0, 3, 0},
        {"abc", "", 0, 0, 3},
        {"xbc", "abc", 0, 1, 1},
        // Two emoji sharing their high surrogate: the change covers the whole pair.
        {QString::fromUtf8("a\xF0\x9F\x98\x81"), QString::fromUtf8("a\xF0\x9F\x98\x80"), 1, 2, 2},
    };
    for (const Case& c : cases) {
        const Change change = NuvrelTextControl::diffTexts(c.now, c.before);
        EXPECT_EQ(change.position, c.position) << c.now.toStdString();
        EXPECT_EQ(change.removed, c.removed) << c.now.toStdString();
        EXPECT_EQ(change.added, c.added) << c.now.toStdString();
        EXPECT_TRUE(NuvrelTextControl::changeExplains(change, c.now, c.before)) << c.now.toStdString();
    }
    // Inserting one character at 2 into "abd" leaves "d" at the end, while the new text ends in
    // "c".
    EXPECT_FALSE(NuvrelTextControl::changeExplains({2, 0, 1}, "abXc", "abd"));
    // The lengths add up, 0 - 1 + 2 = 1, but the empty old text has no character to remove, so
    // comparing lengths alone wouldn't be enough.
    EXPECT_FALSE(NuvrelTextControl::changeExplains({0, 1, 2}, "a", ""));
    // A report covering the whole old text counts as valid, even though one insertion at 2 would
    // describe the same edit more closely.
    EXPECT_TRUE(NuvrelTextControl::changeExplains({0, 3, 4}, "abXc", "abc"));
}

TEST(TextPanel, StyleControlsShowTheFirstCharacterAndApplyToAll) {
    TextBlockFixture f;
    StyledText text = distinctChars(U"Mixed");
    // The first character is made the opposite of the rest: bold where they aren't, and neither
    // italic nor underlined where distinctChars made them so. A control that read another
    // character would show the wrong state.
    text[0].bold = true;
    text[0].italic = false;
    text[0].underline = false;
    text[0].outline = true;
    // The others have thicknesses 11 to 14, so 17 can come from the first character alone.
    text[0].lineSize = 17;
    for (size_t i = 1; i < text.size(); ++i) text[i].bold = false;
    f.setChars(text);
    f.makePanel();
    // Wherever the cursor stands, the first character's style shows.
    placeCursor(f.panel->editor(), 4);
    EXPECT_TRUE(f.panel->boldButton()->isChecked());
    EXPECT_FALSE(f.panel->italicButton()->isChecked());
    EXPECT_TRUE(f.panel->outlineBox()->isChecked());
    EXPECT_TRUE(f.panel->thicknessSlider()->isEnabled());
    EXPECT_DOUBLE_EQ(f.panel->thicknessSlider()->spinBox()->getValue(), 17.0);
    // The picture name tells the state as well: a checked button has "_checkon" after its plain
    // name.
    EXPECT_EQ(f.panel->boldButton()->getImagePrefixName(), "prowidget/B_checkon");
    EXPECT_EQ(f.panel->italicButton()->getImagePrefixName(), "prowidget/I");

    // Bold off, then on: every character follows, and the icon with it.
    QTest::mouseClick(f.panel->boldButton(), Qt::LeftButton);
    // The text was mixed, with the first character bold and the rest not. One click gives them all
    // the opposite of what the button showed; it doesn't flip each character by itself.
    for (const StyledChar& c : f.value().chars) EXPECT_FALSE(c.bold);
    EXPECT_EQ(f.panel->boldButton()->getImagePrefixName(), "prowidget/B");
    QTest::mouseClick(f.panel->boldButton(), Qt::LeftButton);
    for (const StyledChar& c : f.value().chars) EXPECT_TRUE(c.bold);
    EXPECT_EQ(f.panel->boldButton()->getImagePrefixName(), "prowidget/B_checkon");
    QTest::mouseClick(f.panel->underlineButton(), Qt::LeftButton);
    // The first character had no underline, so one click switches it on for the whole text.
    // Reading the JSON checks that the change also reaches the serialized title.
    for (const StyledChar& c : f.charsFromJson()) EXPECT_TRUE(c.underline);

    // Outline off: every character, and the thickness slider is disabled.
    QTest::mouseClick(f.panel->outlineBox(), Qt::LeftButton);
    for (const StyledChar& c : f.value().chars) EXPECT_FALSE(c.outline);
    EXPECT_FALSE(f.panel->thicknessSlider()->isEnabled());
    // Besides checking the way back, this enables the thickness slider again for the typing below.
    QTest::mouseClick(f.panel->outlineBox(), Qt::LeftButton);
    EXPECT_TRUE(f.panel->thicknessSlider()->isEnabled());

    // Thickness: whole numbers from 2 to 100 on every character.
    struct Typed {
        const char* text;
        int32_t stored;
    };
    // 1 is raised to the lower limit 2 and 150 lowered to the upper limit 100. 64.7 is cut to 64,
    // not rounded to 65.
    for (const Typed& typed : {Typed{"37", 37}, Typed{"1", 2}, Typed{"150", 100}, Typed{"64.7", 64}}) {
        CLineEdit* edit = f.panel->thicknessSlider()->spinBox()->edit();
        edit->setFocus();
        // Without the selection the typed digits would be added to the number already in the
        // field. Return then commits the entry.
        edit->selectAll();
        QTest::keyClicks(edit, typed.text);
        QTest::keyClick(edit, Qt::Key_Return);
        for (const StyledChar& c : f.value().chars) EXPECT_EQ(c.lineSize, typed.stored) << typed.text;
    }
}

TEST(TextPanel, FontBoxListsEveryFaceByDisplayName) {
    TextBlockFixture f;
    f.setChars(distinctChars(U"Face"));
    f.makePanel();
    // Two faces of one family, told apart only by their display names.
    brevanti::ICharFont* second = nullptr;
    const auto& fonts = brevanti::FontList::Instance().Fonts();
    // Compares each face with those before it and stops at the first whose family has already
    // occurred. `second` is a plain pointer to a font the list owns.
    for (size_t i = 0; i < fonts.size() && !second; ++i)
        for (size_t j = 0; j < i; ++j)
            if (fonts[i]->familyName == fonts[j]->familyName) second = fonts[i].get();
    // The rest needs a family with at least two faces in the font list; without one the test fails
    // here.
    ASSERT_NE(second, nullptr);
    QStringList names;
    for (int i = 0; i < f.panel->fontBox()->count(); ++i) names << f.panel->fontBox()->itemText(i);
    EXPECT_EQ(names.size(), static_cast<int>(fonts.size()));
    // removeDuplicates returns how many entries it took out, so 0 means that no two faces share a
    // display name. It changes the list, which is why the size is checked first.
    EXPECT_EQ(names.removeDuplicates(), 0);

    f.panel->fontBox()->setCurrentText(QString::fromStdString(second->displayName));
    // Compares font pointers: the characters must refer to this very face, not to the other one of
    // the same family.
    for (const StyledChar& c : f.value().chars) EXPECT_EQ(c.font, second);
    // Reloading selects it again from the first character.
    f.panel->fontBox()->setCurrentIndex(0);
    f.setChars(f.value().chars);
    // Compared with the font the block holds now and not with `second`, because moving the box to
    // row 0 can itself give the characters another font.
    EXPECT_EQ(f.panel->fontBox()->currentText().toStdString(), f.value().chars[0].font->displayName);
}

TEST(TextPanel, EmptyTextDisablesTheCharacterControls) {
    TextBlockFixture f;
    f.setChars(distinctChars(U"ab"));
    f.makePanel();
    EXPECT_TRUE(f.panel->fontBox()->isEnabled());
    EXPECT_TRUE(f.panel->outlineBox()->isEnabled());
    // Kept for comparison: once the text is empty there is no first character to take a state
    // from, and the button is expected to stay as it was.
    const bool bold = f.panel->boldButton()->isChecked();
    f.panel->editor()->setFocus();
    placeCursor(f.panel->editor(), 2);
    QTest::keyClick(f.panel->editor(), Qt::Key_Backspace);
    QTest::keyClick(f.panel->editor(), Qt::Key_Backspace);
    EXPECT_TRUE(f.value().chars.empty());
    EXPECT_FALSE(f.panel->fontBox()->isEnabled());
    EXPECT_FALSE(f.panel->outlineBox()->isEnabled());
    EXPECT_FALSE(f.panel->thicknessSlider()->isEnabled());
    EXPECT_EQ(f.panel->boldButton()->isChecked(), bold);
    // Typing into the empty text gives the default style.
    QTest::keyClicks(f.panel->editor(), "n");
    ASSERT_EQ(f.value().chars.size(), 1u);
    // The deleted characters were bold with thicknesses 10 and 11. The new one has none of that:
    // it is opaque white, 5 thick and not bold, so it isn't styled after text that is gone.
    EXPECT_EQ(f.value().chars[0].color, 0xFFFFFFFFu);
    EXPECT_EQ(f.value().chars[0].lineSize, 5);
    EXPECT_FALSE(f.value().chars[0].bold);
    EXPECT_TRUE(f.panel->fontBox()->isEnabled());
}

TEST(TextPanel, RotationAndSize) {
    TextBlockFixture f;
    f.setChars(distinctChars(U"Turn"));
    struct Angle {
        double stored;
        double shown;
    };
    // Stored angles may lie outside one turn; the slider shows whole degrees from 0 up to but not
    // including 360. -30 becomes 330, 725.9 less two turns is 5.9 and shows as 5, and -360 shows
    // as 0.
    for (const Angle& a : {Angle{-30, 330}, Angle{725.9, 5}, Angle{90, 90}, Angle{-360, 0}}) {
        f.position->SetAngle(ValueKey(a.stored), kZero);
        // Made in the first round, after an angle is stored, and used again in the later ones,
        // where setProData brings in the new angle.
        if (!f.panel) f.makePanel();
        f.panel->setProData(f.data);
        EXPECT_DOUBLE_EQ(f.panel->rotationSlider()->spinBox()->getValue(), a.shown) << a.stored;
    }
    // The rotation slider writes the angle setting.
    CLineEdit* rotation = f.panel->rotationSlider()->spinBox()->edit();
    rotation->setFocus();
    rotation->selectAll();
    QTest::keyClicks(rotation, "45");
    QTest::keyClick(rotation, Qt::Key_Return);
    // Read through the angle setting, while the loop above wrote through the position effect: both
    // have to reach the same stored angle.
    EXPECT_DOUBLE_EQ(f.angle->GetValue(kZero).value, 45.0);

    struct Size {
        const char* typed;
        double scale;
    };
    // The size shown is 200 times the scale, so 200 is scale 1, 20 is 0.1 and 2000 is 10. One
    // entry sets both axes.
    for (const Size& size : {Size{"200", 1.0}, Size{"20", 0.1}, Size{"2000", 10.0}}) {
        CLineEdit* edit = f.panel->sizeSlider()->spinBox()->edit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, size.typed);
        QTest::keyClick(edit, Qt::Key_Return);
        const Scale scales = f.position->GetScales(kZero);
        // 0.1 has no exact binary form, hence the tolerance.
        EXPECT_NEAR(scales.scalex, size.scale, 1e-6) << size.typed;
        EXPECT_NEAR(scales.scaley, size.scale, 1e-6) << size.typed;
    }
    f.position->SetScales(Scale(0.5f, 0.5f), kZero);
    f.panel->setProData(f.data);
    // The same relation read backwards: 0.5 times 200 is 100.
    EXPECT_DOUBLE_EQ(f.panel->sizeSlider()->spinBox()->getValue(), 100.0);
}

TEST(TextPanel, ColourDisplayAndTheColourDialog) {
    TextBlockFixture f;
    TitleData gradient = f.value();
    gradient.chars = distinctChars(U"Hue");
    gradient.ctype = 1;
    // Blue and green share position 1. The button's map can hold just one colour per position, so
    // one of them has to give way when the stops are handed over.
    gradient.gradient = {{0xFFFF0000u, 0.0f}, {0xFF0000FFu, 1.0f}, {0xFF00FF00u, 1.0f}};
    gradient.angle = 30.0f;
    f.setValue(gradient);
    f.makePanel();
    EXPECT_TRUE(f.panel->colorButton()->isGradient());
    // The button's direction runs the other way round: a stored angle of 30 becomes 360 - 30 =
    // 330.
    EXPECT_EQ(f.panel->colorButton()->getGradDirection(), 330);
    // Two stops at one position: the first is kept.
    const QMap<float, QColor> stops = f.panel->colorButton()->getTitleGradColor();
    ASSERT_EQ(stops.size(), 2);
    EXPECT_EQ(stops.value(1.0f), QColor(0, 0, 255));

    // Answers the colour dialog from a timer: Done after the picker reported `colour`, or closed.
    std::map<float, QColor> offered;
    // Owns the answering timers: their deleteLater comes inside the dialog's own loop, and the test
    // may end before an outer loop runs again.
    QObject timers;
    // Must be called before the click that opens the dialog. That click doesn't return until the
    // dialog closes, so the answer has to come from a timer running inside the dialog's own loop.
    auto answer = [&offered, &timers](bool accept, QColor colour) {
        auto* timer = new QTimer(&timers);
        QObject::connect(timer, &QTimer::timeout, [timer, accept, colour, &offered] {
            // The panel creates the dialog itself, so the test has no pointer to it and looks
            // among the top-level windows. Hidden dialogs are passed over, as one from an earlier
            // answer may still exist.
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<CGradColorDialog*>(widget);
                if (!dialog || !dialog->isVisible()) continue;
                // Stopped before the dialog is touched, so that it can't fire again while the
                // click or the closing is being handled. A timer can't be deleted outright inside
                // its own signal, hence deleteLater.
                timer->stop();
                timer->deleteLater();
                if (accept) {
                    // The picker's report, then the Done button, as the user chooses.
                    QMetaObject::invokeMethod(dialog, "onColorPickerChanged", Q_ARG(QColor, colour));
                    int angle = 0;
                    // Read while the dialog is still open; after Done it may no longer exist. The
                    // stops are what the test later expects in the block.
                    offered = dialog->getGradientStops(&angle);
                    QTest::mouseClick(dialog->doneButton(), Qt::LeftButton);
                } else {
                    // The checks after the first answer expect result 1 to leave the text as it
                    // was, although QDialog::Accepted has the same value.
                    dialog->done(1);
                }
                return;
            }
        });
        // Fires every 20 ms until a visible dialog is found, so it doesn't matter how long the
        // dialog takes to open.
        timer->start(20);
    };
    // A cancelled dialog changes nothing.
    answer(false, QColor());
    QTest::mouseClick(f.panel->colorButton(), Qt::LeftButton);
    EXPECT_EQ(f.value().ctype, 1);
    // All three stops are still stored, including the one the button left out: showing a gradient
    // must not write it back.
    EXPECT_EQ(f.value().gradient.size(), 3u);

    // Accepted in gradient mode: the dialog's stops in ascending order, the kind kept, its angle.
    answer(true, QColor(0, 200, 0));
    QTest::mouseClick(f.panel->colorButton(), Qt::LeftButton);
    const TitleData graded = f.value();
    EXPECT_EQ(graded.ctype, 1);
    // Sizes first, since the loop indexes the stored stops while it walks the dialog's map. A
    // std::map runs in ascending order of position, so this also checks the stored order.
    ASSERT_EQ(graded.gradient.size(), offered.size());
    ASSERT_GE(offered.size(), 2u);
    size_t i = 0;
    for (const auto& [position, colour] : offered) {
        EXPECT_FLOAT_EQ(graded.gradient[i].position, position);
        EXPECT_EQ(graded.gradient[i].color, colour.rgba());
        ++i;
    }
    // The direction is turned round for display and back for storing. The two must cancel out, or
    // the gradient would turn each time the dialog is accepted.
    EXPECT_FLOAT_EQ(graded.angle, 30.0f);
    EXPECT_EQ(f.panel->colorButton()->getGradDirection(), 330);

    // A flat text and one chosen colour: on every character, shown in the button and the field.
    TitleData flatStart = f.value();
    // The stops stay in the value and just the kind changes, so the button must go by the kind and
    // not by whether stops exist.
    flatStart.ctype = 0;
    f.setValue(flatStart);
    f.panel->setProData(f.data);
    EXPECT_FALSE(f.panel->colorButton()->isGradient());
    answer(true, QColor(255, 0, 128));
    QTest::mouseClick(f.panel->colorButton(), Qt::LeftButton);
    const TitleData flat = f.value();
    EXPECT_EQ(flat.ctype, 0);
    // For a flat text the dialog hands back a single stop.
    EXPECT_EQ(offered.size(), 1u);
    for (const StyledChar& c : flat.chars) EXPECT_EQ(c.color, 0xFFFF0080u);
    for (const StyledChar& c : f.charsFromJson()) EXPECT_EQ(c.color, 0xFFFF0080u);
    EXPECT_FALSE(f.panel->colorButton()->isGradient());
    EXPECT_EQ(f.panel->colorButton()->getTitleFlatColor(), QColor(255, 0, 128));
    // Six lower-case hex digits, without a leading # and without the alpha byte.
    EXPECT_EQ(f.panel->colorCodeField()->text(), "ff0080");
    const QImage button = f.panel->colorButton()->grab().toImage();
    // A third of the pixels is enough, which leaves room for whatever else the button draws around
    // its colour.
    EXPECT_GT(overlaytest::CountNear(button, QColor(255, 0, 128), 4), button.width() * button.height() / 3);
}

TEST(TextPanel, ReloadingWithTheSameTextLeavesTheEditorAlone) {
    TextBlockFixture f;
    f.setChars(distinctChars(U"Stay"));
    f.makePanel();
    placeCursor(f.panel->editor(), 2);
    // Created after the panel has loaded, so it counts just what the reload below causes.
    QSignalSpy changed(f.panel->editor(), &QTextEdit::textChanged);
    f.panel->setProData(f.data);
    EXPECT_EQ(f.panel->editor()->textCursor().position(), 2);
    EXPECT_EQ(changed.count(), 0);

    // Different text: replaced without reporting a change, the cursor at the last change position.
    f.panel->editor()->setFocus();
    placeCursor(f.panel->editor(), 4);
    QTest::keyClicks(f.panel->editor(), "s");
    // The cursor check at the end rests on this value. Typing "s" at 4 leaves the cursor itself at
    // 5, so the two can be told apart.
    ASSERT_EQ(f.panel->lastChange().position, 4);
    changed.clear();
    TitleData other = f.value();
    other.chars = distinctChars(U"Elsewhere");
    f.setValue(other);
    f.panel->setProData(f.data);
    EXPECT_EQ(f.panel->editor()->toPlainText(), "Elsewhere");
    EXPECT_EQ(changed.count(), 0);
    // 4 is where the last change was; the cursor had stood at 5. The new text has nine characters,
    // so the position exists in it.
    EXPECT_EQ(f.panel->editor()->textCursor().position(), 4);
    // The reload must not be handled as typing: that would restyle the characters and write them
    // back over the ones just set.
    EXPECT_EQ(f.value().chars, distinctChars(U"Elsewhere"));
}

TEST(TextPanel, HeadPanelAddTextWaitsForTheTipToHide) {
    // Just the effect's name is given, with no block list, block or attribute: this panel has to
    // work before there is any text.
    NuvrelHeadTextControl head{CNuvrelApp::instance()->services(), ProEffectData{{}, {}, {}, "TextEffect"}};
    head.setProHeight(34);
    head.setProSize(310, 34);
    // Disabled from the start, not just after a tip was shown; the first signal with false is what
    // enables it.
    EXPECT_FALSE(head.addTextButton()->isEnabled());
    emit CNuvrelApp::instance()->sendPlayerTipShow(true);
    EXPECT_FALSE(head.addTextButton()->isEnabled());
    emit CNuvrelApp::instance()->sendPlayerTipShow(false);
    EXPECT_TRUE(head.addTextButton()->isEnabled());
    emit CNuvrelApp::instance()->sendPlayerTipShow(true);
    EXPECT_FALSE(head.addTextButton()->isEnabled());
    // The button keeps 24 free at the right edge of the 310 wide panel; one 80 wide would stand at
    // 206.
    EXPECT_EQ(head.addTextButton()->x(), 310 - head.addTextButton()->width() - 24);
}

TEST(TextPanel, CloseRemovesTheBlock) {
    TextBlockFixture f;
    f.setChars(distinctChars(U"Gone"));
    f.makePanel();
    // The spy stores signal arguments as QVariant, which needs this type registered before the spy
    // is created.
    qRegisterMetaType<BlockPtr>("BlockPtr");
    QSignalSpy current(CNuvrelApp::instance(), &CNuvrelApp::sendproCreateRefrush);
    // Add Text without a player to make the block: nothing is added or announced.
    ASSERT_EQ(f.player.getPlayer(), nullptr);
    QTest::mouseClick(f.panel->addTextButton(), Qt::LeftButton);
    EXPECT_EQ(f.data.blocks->size(), 1u);
    EXPECT_EQ(current.count(), 0);
    QTest::mouseClick(f.panel->closeButton(), Qt::LeftButton);
    EXPECT_TRUE(f.data.blocks->empty());
    ASSERT_EQ(current.count(), 1);
    // A null block announces that no text is current any more.
    EXPECT_EQ(current.at(0).at(0).value<BlockPtr>(), nullptr);
    EXPECT_GE(f.refreshes(), 1);
}

// Two texts on a picture: after another picture is chosen the refresh announces only the one it
// lists (or none), and the property column still lists both, each with its own editor, in the
// order they were added; a removed one goes with its editor.
TEST(TextPanel, EveryTextOfThePictureIsListedWithItsEditor) {
    // Has its own host and player panel instead of the fixture, as it needs two titles and a real
    // player.
    texteffecttest::FakeTextHost host(std::vector<texteffecttest::StyleItem>{
        {"t", texteffecttest::StyleJson("u-t", "t",
                                        R"({"type":"title","content":"x"},{"type":"titleattr"},)"
                                        R"({"type":"titlecols","main":true})")}});
    ASSERT_NE(host.Init(), nullptr);
    ASSERT_TRUE(host.MakeTitle("t"));
    ASSERT_TRUE(host.MakeTitle("t"));
    ASSERT_EQ(host.blocks.size(), 2u);
    NuvrelProInfo::getInstance()->addEffectUi(QByteArray("TextEffect"), QStringLiteral("Text"));

    // The preview panel with its player: the column lists texts only once there is one.
    NuvrelPlayerWidget player{CNuvrelApp::instance()->services(), nullptr};
    player.resize(800, 500);
    player.show();
    // Creating the player takes time after the panel is shown, so the test waits for it, up to 20
    // seconds.
    ASSERT_TRUE(WaitFor([&] { return player.getPlayer() != nullptr; }, 20000));
    CNuvrelApp::instance()->setPlayerWidget(&player);
    auto blocks = player.getBlocks();
    const std::u32string words[] = {U"Harbour", U"Lighthouse"};
    for (size_t i = 0; i < 2; ++i) {
        blocks->push_back(host.blocks[i]);
        const ProEffectData data{blocks, host.blocks[i], host.blocks[i]->GetMediaAttributes()[0],
                                 "TextEffect"};
        auto chars = std::dynamic_pointer_cast<EffectSetting<TitleData>>(
            NuvrelProInfo::getInstance()->getSetting(data, NuvrelTextControl::kCharsId));
        ASSERT_NE(chars, nullptr);
        TitleData value = chars->GetValue(kZero);
        // Different words let the check below tell which block an editor belongs to.
        value.chars = distinctChars(words[i]);
        value.ctype = 0;
        chars->SetValue(kZero, value);
    }

    NuvrelProWidget column{CNuvrelApp::instance()->services()};
    // Tall enough for both text panels, which are 296 high each at scale 1.
    column.resize(330, 1400);
    column.updateUI(1.0);
    column.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&column));
    // Collects the block and editor text of each text panel on show, in the column's order. Other
    // controls and text panels that are hidden are skipped.
    const auto listed = [&] {
        std::vector<std::pair<std::shared_ptr<BlockAttribute>, QString>> out;
        int lastY = -1;
        for (NuvrelBaseProWidget* control : column.controls()) {
            auto* text = qobject_cast<NuvrelTextControl*>(control);
            if (!text || !text->isProShown() || !text->isVisible()) continue;
            EXPECT_GT(text->y(), lastY) << "the editors overlap or are out of order";
            // The last pixel row of this panel. One at 0 with height 296 ends at 295, so the next
            // has to start at 296 or lower down.
            lastY = text->y() + text->height() - 1;
            out.emplace_back(text->getProData().block, text->editor()->toPlainText());
        }
        return out;
    };
    const std::vector<std::pair<std::shared_ptr<BlockAttribute>, QString>> both = {
        {host.blocks[0], "Harbour"}, {host.blocks[1], "Lighthouse"}};
    // Both texts must be listed in the order they were added whichever is announced, and also when
    // none is.
    for (const std::shared_ptr<BlockAttribute>& announced : {host.blocks[1], host.blocks[0], BlockPtr()}) {
        SCOPED_TRACE(announced == host.blocks[1] ? "second announced"
                     : announced                 ? "first announced"
                                                 : "none");
        column.onPlayerCreateSlt(announced);
        // Lets posted events run first, so that visibility and positions are up to date when they
        // are read.
        QCoreApplication::processEvents();
        EXPECT_EQ(listed(), both);
    }
    overlaytest::Screenshot(&column, "text_panel_two_texts");

    // Takes the first block out of the list; the host still holds the block itself. The call below
    // makes the column read the list again.
    blocks->erase(blocks->begin());
    column.onPlayerCreateSlt(nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(listed(), (std::vector<std::pair<std::shared_ptr<BlockAttribute>, QString>>{both[1]}));
    // The player panel is a local object the application points at, so the pointer is cleared
    // before it goes out of scope.
    CNuvrelApp::instance()->setPlayerWidget(nullptr);
    player.releasePlayer();
}

TEST(TextPanel, LooksAtTwoScales) {
    for (double s : {1.0, 2.0}) {
        TextBlockFixture f;
        StyledText text = distinctChars(U"Pixelmend");
        // One colour for all characters, so the swatch and the code field have a single value to
        // show: 0xFF3080E0 reads as "3080e0".
        for (StyledChar& c : text) c.color = 0xFF3080E0u;
        f.setChars(text);
        f.makePanel(s);
        const int k = static_cast<int>(s);
        EXPECT_EQ(f.panel->height(), 296 * k);
        EXPECT_EQ(f.panel->editor()->height(), 60 * k);
        const QImage shot = overlaytest::Screenshot(f.window.get(), QString("text_panel_scale%1").arg(k));
        EXPECT_TRUE(overlaytest::HasContent(shot));
        // The colour button shows the text's colour.
        const QRect swatch(f.panel->colorButton()->mapTo(f.window.get(), QPoint(0, 0)),
                           f.panel->colorButton()->size());
        EXPECT_GT(overlaytest::CountNear(shot.copy(swatch), QColor(0x30, 0x80, 0xE0), 4),
                  swatch.width() * swatch.height() / 3);
        EXPECT_EQ(f.panel->colorCodeField()->text(), "3080e0");
        // The close button sits in the title row, clear of Add Text.
        EXPECT_LT(f.panel->closeButton()->geometry().right(), f.panel->addTextButton()->x());
        // The title row is 34 high at scale 1, so the button must end above 34, or above 68 at
        // scale 2.
        EXPECT_LT(f.panel->closeButton()->y() + f.panel->closeButton()->height(), 34 * k);
        // Controls in reading order down the panel.
        EXPECT_LT(f.panel->editor()->y(), f.panel->sizeSlider()->y());
        EXPECT_LT(f.panel->sizeSlider()->y(), f.panel->colorButton()->y());
        EXPECT_LT(f.panel->colorButton()->y(), f.panel->outlineBox()->y());
        EXPECT_LT(f.panel->thicknessSlider()->y(), f.panel->rotationSlider()->y());
    }
}
