// The output-name chip strip (drags, drop zones, the caret) and the composer over a real
// config.json: checking, typing, leaving the edit and Clear.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include "src/app/settings/CGlobal.h"
#include "src/platform/component/CCheckBox.h"
#include "src/platform/component/CLineEdit.h"
#include "src/platform/component/CTextButton.h"
#include "tests/app/settingwindow/SettingTestSupport.h"
#include "src/app/settingwindow/COutNameWidget.h"
#include "src/app/settingwindow/OutDisNameCtn.h"
#include "src/app/settingwindow/OutDisNameLab.h"
#include "src/app/settingwindow/OutDisPreNameWidget.h"

using namespace settest;

namespace {

// Tests the output name at two levels: the chip strip alone, dragged with mouse events, and the
// composer that joins the strip, the check boxes and the text edit to the stored list. A finished
// drag reaches the tests as a recorded move, which names the dragged kind, the kind it lands
// beside and whether it goes before it. The composer tests click or type and then read the list
// back from the configuration file. Kinds are plain numbers throughout: 0 is "Original Name", 1
// "Custom Text", 2 "AI Model" and 3 "Upscale".
struct Move {
    int moveType;
    int posType;
    bool pre;
};

// The custom text is left unset, so a test of kind 1 fills it in itself.
OutPixItem item(int type, const QString& text, bool used = true) {
    OutPixItem value;
    value.type = type;
    value.text = text;
    value.used = used;
    return value;
}

// Gives the kinds in the strip's own order, so one comparison checks both which chips are shown
// and how they are arranged.
std::vector<int> chipTypes(const OutDisNameCtn& strip) {
    std::vector<int> types;
    for (const OutDisNameLab* chip : strip.chips()) types.push_back(chip->type());
    return types;
}

class StripTest : public ::testing::Test {
protected:
    // Starts with the kinds 0, 2 and 3 in that order. The host deletes the strip, and the strip is
    // the connection's context, so the recording ends with it.
    void SetUp() override {
        host.resize(640, 60);
        strip = new OutDisNameCtn(settings().fonts, &host);
        strip->setGeometry(0, 0, 600, 44);
        strip->setNameItems({item(0, "Original Name"), item(2, "AI Model"), item(3, "Upscale")});
        ASSERT_TRUE(showAndWait(&host));
        QObject::connect(strip, &OutDisNameCtn::disNameCtnLabMove, strip,
                         [this](ExportNameType m, ExportNameType p, bool pre) {
                             moves.push_back({int(m), int(p), pre});
                         });
    }

    // Drags chip `index` so that the pointer ends at strip x `targetX`, in small sideways steps.
    void dragTo(int index, int targetX, bool release = true) {
        OutDisNameLab* chip = strip->chips().at(index);
        const QPoint start(chip->width() / 2, chip->height() / 2);
        // Positions are kept in strip coordinates and mapped back to the chip at each step, so the
        // pointer path stays right even if the chip is moved meanwhile.
        const QPoint startInStrip = chip->mapToParent(start);
        pressAt(chip, start);
        const int steps = 4;
        for (int i = 1; i <= steps; ++i) {
            // Equal steps at constant height: from 50 to 250 the pointer visits 100, 150, 200 and
            // 250.
            const int x = startInStrip.x() + (targetX - startInStrip.x()) * i / steps;
            moveTo(chip, chip->mapFromParent(QPoint(x, startInStrip.y())));
        }
        // Without the release the button stays down, which lets a test look at the strip in the
        // middle of a drag.
        if (release) releaseAt(chip, chip->mapFromParent(QPoint(targetX, startInStrip.y())));
    }

    QWidget host;
    OutDisNameCtn* strip = nullptr;
    std::vector<Move> moves;
};

}  // namespace

TEST_F(StripTest, ZonesRunBetweenTheMiddlesOfTheChips) {
    const auto& chips = strip->chips();
    const auto& zones = strip->dropZones();
    // Three chips give four drop zones, one more than the chips, and two gaps, one fewer.
    ASSERT_EQ(zones.size(), 4);
    ASSERT_EQ(strip->gapRects().size(), 2);
    // Zone 0 starts at the strip's left edge, zones 1 and 2 at the middle of the chip before them,
    // and the last zone reaches the right edge. A drop therefore depends on which half of a chip
    // the pointer is over.
    EXPECT_EQ(zones[0].x(), 0);
    for (int i = 1; i < 3; ++i) EXPECT_EQ(zones[i].x(), chips[i - 1]->x() + chips[i - 1]->width() / 2) << i;
    EXPECT_EQ(zones[3].x() + zones[3].width(), strip->width());
    EXPECT_EQ(strip->endPoint(), QPoint(chips[2]->x() + chips[2]->width(), chips[2]->y()));
}

TEST_F(StripTest, FirstChipToTheLastZoneMovesItToTheEnd) {
    const QRect last = strip->dropZones().last();
    // A drop behind the last chip names that chip, kind 3, with pre false: 0 2 3 becomes 2 3 0.
    dragTo(0, last.x() + last.width() / 2);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].moveType, 0);
    EXPECT_EQ(moves[0].posType, 3);
    EXPECT_FALSE(moves[0].pre);
    EXPECT_EQ(chipTypes(*strip), (std::vector<int>{2, 3, 0}));
    // -1 means that no drop zone is marked, as it must be once the drag is over.
    EXPECT_EQ(strip->dropIndex(), -1);
}

TEST_F(StripTest, LastChipToZoneZeroMovesItFirst) {
    // An x of 2 lies in zone 0. No chip stands before that zone, so the move names the first chip
    // with pre true: 0 2 3 becomes 3 0 2.
    dragTo(2, 2);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].moveType, 3);
    EXPECT_EQ(moves[0].posType, 0);
    EXPECT_TRUE(moves[0].pre);
    EXPECT_EQ(chipTypes(*strip), (std::vector<int>{3, 0, 2}));
}

TEST_F(StripTest, SmallVerticalAndOwnZoneMovesChangeNothing) {
    OutDisNameLab* chip = strip->chips().at(1);
    int reports = 0;
    // Counts the chip's own drag reports, which shows that no drag began at all, rather than one
    // that ended without effect.
    QObject::connect(chip, &OutDisNameLab::sendDisLabMovePoint, chip, [&] { ++reports; });
    const QPoint centre(chip->width() / 2, chip->height() / 2);
    // Three pixels sideways is no drag.
    pressAt(chip, centre);
    moveTo(chip, centre + QPoint(3, 0));
    releaseAt(chip, centre + QPoint(3, 0));
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(chip->cursor().shape(), Qt::OpenHandCursor);
    // Vertical movement never starts a drag, however long.
    pressAt(chip, centre);
    for (int dy = 10; dy <= 60; dy += 10) moveTo(chip, centre + QPoint(0, dy));
    releaseAt(chip, centre + QPoint(0, 60));
    EXPECT_EQ(reports, 0);
    EXPECT_TRUE(moves.empty());

    // A drop in its own zone emits nothing; the zone just after it names itself with pre false.
    const QRect own = strip->dropZones().at(1);
    dragTo(1, own.x() + own.width() - 2);
    EXPECT_TRUE(moves.empty());
    const QRect after = strip->dropZones().at(2);
    // Zone 2 begins at the middle of chip 1, so the chip before it is the dragged one. The move
    // names kind 2 twice and the order stays the same.
    dragTo(1, after.x() + after.width() / 2);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].moveType, 2);
    EXPECT_EQ(moves[0].posType, 2);
    EXPECT_FALSE(moves[0].pre);
    EXPECT_EQ(chipTypes(*strip), (std::vector<int>{0, 2, 3}));
}

TEST_F(StripTest, OneChipHasTwoZonesAndEveryDropKeepsIt) {
    strip->setNameItems({item(2, "AI Model")});
    EXPECT_TRUE(strip->gapRects().isEmpty());
    ASSERT_EQ(strip->dropZones().size(), 2);
    // Two drops, one recorded move: the right end is the zone after the chip and names the chip
    // itself, while the left end is its own zone and stays silent.
    dragTo(0, strip->width() - 5);
    dragTo(0, 1);
    ASSERT_EQ(moves.size(), 1u);  // the zone after itself
    EXPECT_EQ(moves[0].moveType, moves[0].posType);
    EXPECT_EQ(chipTypes(*strip), std::vector<int>{2});
}

TEST_F(StripTest, TheCaretBlinksWhileDraggingAndIsGoneAtTheDrop) {
    const QRect last = strip->dropZones().last();
    // The button stays down so that the caret can be watched; the release follows at the end of
    // the test.
    dragTo(0, last.x() + last.width() / 2, false);
    ASSERT_TRUE(strip->blinkTimer()->isActive());
    EXPECT_EQ(strip->blinkTimer()->interval(), 400);
    EXPECT_EQ(strip->dropIndex(), 3);
    // The timer turns the caret on and off in turn.
    const bool first = strip->isBlinkOn();
    // Each wait catches one flip. The third makes sure that the caret is on before the painting is
    // checked, whichever state came first.
    ASSERT_TRUE(waitFor([&] { return strip->isBlinkOn() != first; }, 10000));
    ASSERT_TRUE(waitFor([&] { return strip->isBlinkOn() == first; }, 10000));
    ASSERT_TRUE(waitFor([&] { return strip->isBlinkOn(); }, 10000));
    // repaint paints at once, so the recorded caret rectangle belongs to the current blink state.
    strip->repaint();
    const double s = strip->getScale();
    // In the last zone the caret stands at the end of the last chip. Its offset and size follow
    // the scale and are cut to whole pixels: at 1.5 it is 6 down, 9 wide and 30 high.
    EXPECT_EQ(strip->paintedCaret(), QRect(strip->endPoint().x(), int(4 * s), int(6 * s), int(20 * s)));
    ASSERT_TRUE(waitFor([&] { return !strip->isBlinkOn(); }, 10000));
    strip->repaint();
    EXPECT_TRUE(strip->paintedCaret().isEmpty());
    // The caret is on again before the release, so its absence afterwards comes from the drop and
    // not from the off phase.
    ASSERT_TRUE(waitFor([&] { return strip->isBlinkOn(); }, 10000));

    OutDisNameLab* chip = strip->chips().at(0);
    releaseAt(chip, chip->mapFromParent(QPoint(last.x() + last.width() / 2, chip->y() + 5)));
    EXPECT_FALSE(strip->blinkTimer()->isActive());
    EXPECT_EQ(strip->dropIndex(), -1);
    strip->repaint();
    EXPECT_TRUE(strip->paintedCaret().isEmpty());
}

TEST_F(StripTest, ACustomTextChipShowsTheKindNotTheText) {
    // A custom item carries two texts, the name of its kind and what the user typed; the chip's
    // item must keep the first as its text.
    OutPixItem custom = item(1, "Custom Text");
    custom.customText = "holiday";
    strip->setNameItems({custom});
    // The condition is never true, so this is simply a pause of 50 ms.
    waitFor([] { return false; }, 50);
    ASSERT_EQ(strip->chips().size(), 1);
    EXPECT_EQ(strip->chips()[0]->item().text, "Custom Text");
    saveScreenshot(&host, "output_name_strip");
}

namespace {

// The stored output-name list, read from config.json with Qt's JSON reader.
QJsonArray storedList(const ConfigFile& config) {
    // The list is stored as a string that itself holds JSON, so it is parsed a second time. A
    // missing or broken value gives an empty array.
    return QJsonDocument::fromJson(config.json().value("outPixName").toString().toUtf8()).array();
}

// The configuration is declared before the host, so it is destroyed after the composer that stores
// into it.
class ComposerTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.resize(760, 170);
        composer = new COutNameWidget(settings(), &host);
        composer->setGeometry(0, 0, 748, 154);
        ASSERT_TRUE(showAndWait(&host));
        // Other test programs share the display: nothing below needs the window to stay active.
        host.activateWindow();
        (void)QTest::qWaitForWindowActive(&host, 3000);
    }

    // Kind 1 has a box of its own outside the item boxes, and that box may be absent. Null means
    // that the kind has no box.
    CCheckBox* box(int type) {
        if (composer->customBox() && composer->customBox()->getData().toInt() == type)
            return composer->customBox();
        for (CCheckBox* b : composer->itemBoxes())
            if (b->getData().toInt() == type) return b;
        return nullptr;
    }

    ConfigFile config;
    QWidget host;
    COutNameWidget* composer = nullptr;
};

}  // namespace

TEST_F(ComposerTest, BoxesStandInKindOrderAndCheckingDateMovesItLast) {
    std::vector<int> kinds;
    for (CCheckBox* b : composer->itemBoxes()) kinds.push_back(b->getData().toInt());
    // Kind 0 has no box because it is always part of the name, and kind 1 has the separate custom
    // box.
    EXPECT_EQ(kinds, (std::vector<int>{2, 3, 4, 5, 6, 7}));
    ASSERT_NE(box(7), nullptr);
    QTest::mouseClick(box(7), Qt::LeftButton);
    const QJsonArray list = storedList(config);
    ASSERT_EQ(list.size(), 8);
    // Kind 7 already stands last by default, so the used flag and the new chip show the effect
    // here; the move to the end is shown with kind 3 below.
    EXPECT_EQ(list.last().toObject().value("OPixType").toInt(), 7);
    EXPECT_TRUE(list.last().toObject().value("OPixUsed").toBool());
    EXPECT_EQ(chipTypes(*composer->strip()).back(), 7);

    // Unchecking keeps its place; checking again moves it to the end.
    QTest::mouseClick(box(3), Qt::LeftButton);
    // In the default order 1 0 2 3 4 5 6 7, kind 3 has index 3 and keeps it while unchecked.
    // Checking it again makes it the last entry.
    EXPECT_EQ(storedList(config).at(3).toObject().value("OPixType").toInt(), 3);
    EXPECT_FALSE(storedList(config).at(3).toObject().value("OPixUsed").toBool());
    QTest::mouseClick(box(3), Qt::LeftButton);
    EXPECT_EQ(storedList(config).last().toObject().value("OPixType").toInt(), 3);
}

TEST_F(ComposerTest, AForbiddenCharacterStoresNothingAndLeavingRestores) {
    // Checking the box enables the editor and moves the custom item to the end, which is why the
    // checks below read the last entry.
    QTest::mouseClick(composer->customBox(), Qt::LeftButton);
    CLineEdit* edit = composer->editor()->edit();
    ASSERT_TRUE(composer->editor()->isEnabled());
    edit->setFocus();
    // Selecting everything makes the typing replace the text that is already there.
    edit->selectAll();
    QTest::keyClicks(edit, "trip");
    EXPECT_EQ(storedList(config).last().toObject().value("OPixCstmText").toString(), "trip");
    QTest::keyClicks(edit, ":");
    EXPECT_EQ(composer->editor()->errorText(), "The name cannot contain /\\:*?\"<>|");
    // The edit now shows a text that was refused, while the file keeps the last accepted one.
    EXPECT_EQ(storedList(config).last().toObject().value("OPixCstmText").toString(), "trip");
    // Leaving the edit puts the stored text back and the message goes. The focus-out event is
    // sent as well, as Qt sends it only while the window is active.
    edit->clearFocus();
    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    QApplication::sendEvent(edit, &out);
    EXPECT_EQ(edit->text(), "trip");
    EXPECT_TRUE(composer->editor()->errorText().isEmpty());

    edit->setFocus();
    edit->selectAll();
    // Deleting the selection leaves the edit empty, which is refused like a forbidden character: a
    // message appears and the stored text stays.
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_EQ(composer->editor()->errorText(), "The name cannot be empty");
    EXPECT_EQ(storedList(config).last().toObject().value("OPixCstmText").toString(), "trip");
    // The edit's limit and the message's number are the same.
    EXPECT_EQ(edit->maxLength(), OutDisPreNameWidget::kMaxLength);
    // The edit's own limit keeps typing from going past the maximum, so the check result is handed
    // in directly to reach this message.
    composer->editor()->onCheckVaildSlt(EditTooLong);
    EXPECT_EQ(composer->editor()->errorText(),
              QString("The name cannot exceed %1 characters").arg(OutDisPreNameWidget::kMaxLength));
}

TEST_F(ComposerTest, ClearAsksAndKeepsOriginalNameAndTheStoredCustomText) {
    {
        MessageAnswerer cancel(0);
        QTest::mouseClick(composer->clearButton(), Qt::LeftButton);
        ASSERT_EQ(cancel.shown.size(), 1u);
        EXPECT_EQ(cancel.shown[0].text, "Clear the custom output name");
        EXPECT_EQ(cancel.shown[0].buttons, (QStringList{"Cancel", "Clear"}));
    }
    // Cancel leaves the kinds that are in use by default: 0, 2, 3, 4 and 5.
    EXPECT_EQ(chipTypes(*composer->strip()), (std::vector<int>{0, 2, 3, 4, 5}));
    {
        MessageAnswerer clear(1);
        QTest::mouseClick(composer->clearButton(), Qt::LeftButton);
        ASSERT_EQ(clear.shown.size(), 1u);
    }
    EXPECT_EQ(chipTypes(*composer->strip()), std::vector<int>{0});
    for (CCheckBox* b : composer->itemBoxes()) EXPECT_FALSE(b->isChecked());
    EXPECT_FALSE(composer->customBox()->isChecked());
    EXPECT_FALSE(composer->editor()->isEnabled());
    // Only the edit is emptied. The stored custom text survives, as the loop below checks.
    EXPECT_TRUE(composer->editor()->edit()->text().isEmpty());
    const QJsonArray list = storedList(config);
    for (const QJsonValue& value : list) {
        const QJsonObject object = value.toObject();
        // After Clear the used flag must be true for kind 0 and false for every other kind.
        EXPECT_EQ(object.value("OPixUsed").toBool(), object.value("OPixType").toInt() == 0);
        if (object.value("OPixType").toInt() == 1) {
            EXPECT_EQ(object.value("OPixCstmText").toString(), "Nuvrel");
        }
    }
    // Checking "Custom Text" again makes the stored text part of the name.
    QTest::mouseClick(composer->customBox(), Qt::LeftButton);
    EXPECT_EQ(storedList(config).last().toObject().value("OPixType").toInt(), 1);
    EXPECT_EQ(storedList(config).last().toObject().value("OPixCstmText").toString(), "Nuvrel");

    // With only "Original Name" left, Clear shows nothing.
    QTest::mouseClick(composer->customBox(), Qt::LeftButton);
    // The click above took "Custom Text" out again, so there is nothing left to clear. The
    // answerer is here only to catch a message that should not come.
    MessageAnswerer none(1);
    QTest::mouseClick(composer->clearButton(), Qt::LeftButton);
    // Leaves time for a message that would appear after a delay.
    pump(150);
    EXPECT_TRUE(none.shown.empty());
}

TEST_F(ComposerTest, ReorderingFollowsTheStripsMove) {
    // The strip's signal is imitated by calling its receiver. It passes kinds, not positions, so
    // the stored list can be reordered although it also holds unused items that have no chip.
    composer->onPreNameSortChanged(ExportNameType::OriginalName, ExportNameType::Resolution, false);
    const QJsonArray list = storedList(config);
    std::vector<int> types;
    for (const QJsonValue& value : list) types.push_back(value.toObject().value("OPixType").toInt());
    // Default order 1 0 2 3 4 5 6 7: "Original Name" lands after "Resolution".
    EXPECT_EQ(types, (std::vector<int>{1, 2, 3, 4, 0, 5, 6, 7}));
}

TEST(ComposerHandEdited, AListWithoutCustomTextAndAKindTwiceStillWorks) {
    // Hand-edited: no "Custom Text" item, "AI Model" twice, kinds 4 to 7 missing.
    ConfigFile config(
        R"({"outPixName": "[{\"OPixType\":0,\"OPixUsed\":true},{\"OPixType\":2,\"OPixUsed\":true},)"
        R"({\"OPixType\":2,\"OPixUsed\":true},{\"OPixType\":3,\"OPixUsed\":false}]"})");
    QWidget host;
    host.resize(760, 170);
    auto* composer = new COutNameWidget(settings(), &host);
    composer->setGeometry(0, 0, 748, 154);
    ASSERT_TRUE(showAndWait(&host));
    // Without a stored item of kind 1 there is no custom box, so code that uses the box has to
    // expect null.
    EXPECT_EQ(composer->customBox(), nullptr);
    EXPECT_FALSE(composer->editor()->isEnabled());
    // Four entries give two boxes: kind 0 has none and the two entries of kind 2 share one. The
    // strip still shows a chip for each of them.
    ASSERT_EQ(composer->itemBoxes().size(), 2);
    EXPECT_EQ(chipTypes(*composer->strip()), (std::vector<int>{0, 2, 2}));
    QTest::mouseClick(composer->itemBoxes()[1], Qt::LeftButton);  // "Upscale"
    QJsonArray list = storedList(config);
    // The list keeps its four entries: checking moves kind 3 to the end and does not add the kinds
    // that are missing.
    ASSERT_EQ(list.size(), 4);
    EXPECT_EQ(list.last().toObject().value("OPixType").toInt(), 3);
    EXPECT_TRUE(list.last().toObject().value("OPixUsed").toBool());
    MessageAnswerer clear(1);
    QTest::mouseClick(composer->clearButton(), Qt::LeftButton);
    ASSERT_EQ(clear.shown.size(), 1u);
    list = storedList(config);
    ASSERT_EQ(list.size(), 4);
    // Both entries of kind 2 must be switched off; clearing only the first one found would fail
    // here.
    for (const QJsonValue& value : list) {
        EXPECT_EQ(value.toObject().value("OPixUsed").toBool(),
                  value.toObject().value("OPixType").toInt() == 0);
    }
    EXPECT_EQ(chipTypes(*composer->strip()), std::vector<int>{0});
}
