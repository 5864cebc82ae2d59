// The folder picker with the real folder dialog answered from a timer, and the page base's
// start positions.

#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "src/platform/component/CLineEdit.h"
#include "src/platform/component/CSvgButton.h"
#include "src/platform/component/CTextLabel.h"
#include "src/platform/desktop/RecordingDesktopServices.h"
#include "tests/app/settingwindow/SettingTestSupport.h"
#include "src/app/settingwindow/CPathControl.h"
#include "src/app/settingwindow/SetBaseControl.h"

using namespace settest;

namespace {

// The host window owns the layout, while the temporary folder outlives it, because members are
// destroyed in reverse order of declaration. The two subfolders exist before the picker is used,
// so a test can choose either one in a real dialog.
class PickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath("first");
        QDir(dir.path()).mkpath("second");
        first = QDir(dir.path()).filePath("first");
        second = QDir(dir.path()).filePath("second");
        picker = new CPathControl("Output path", &host, 90);
        picker->initControlSize(748, 28);
        host.resize(800, 40);
        ASSERT_TRUE(showAndWait(&host));
        // The recorder is one object shared by the whole test program, so calls left by an earlier
        // test must go before a test counts its own.
        desktop()->clear();
    }

    QTemporaryDir dir;
    QString first, second;
    QWidget host;
    CPathControl* picker = nullptr;
};

}  // namespace

TEST_F(PickerTest, ChoosingSignalsOnlyAChange) {
    QSignalSpy changed(picker, &CPathControl::pathChanged);
    picker->setPath(first);
    EXPECT_EQ(changed.count(), 0);  // setPath never signals
    EXPECT_EQ(picker->edit()->text(), first);
    {
        // The answerer has to exist before the click: its timer fires inside the dialog's event
        // loop, and the count is read as soon as the click returns. The inner scope stops that
        // timer before the next answerer starts, so two never compete for one dialog.
        FolderAnswerer same(first);
        QTest::mouseClick(picker->selectButton(), Qt::LeftButton);
        ASSERT_EQ(same.answered, 1);
    }
    EXPECT_EQ(changed.count(), 0);
    {
        // Braces are needed, since parentheses around QString() would declare a function. The
        // empty folder makes the answerer reject the dialog.
        FolderAnswerer cancel{QString()};
        QTest::mouseClick(picker->selectButton(), Qt::LeftButton);
        ASSERT_EQ(cancel.answered, 1);
    }
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(picker->getPath(), first);
    {
        FolderAnswerer other(second);
        QTest::mouseClick(picker->selectButton(), Qt::LeftButton);
        ASSERT_EQ(other.answered, 1);
    }
    // The spy has counted since the start, so a single signal here also covers the earlier
    // setPath, same-folder and cancelled choices.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toString(), second);
    EXPECT_EQ(picker->getPath(), second);
    EXPECT_EQ(picker->edit()->text(), second);
}

TEST_F(PickerTest, TheOpenButtonOpensTheSuffixFolderMakingItFirst) {
    picker->setPath(first);
    picker->setOpenSuffix("/PixelmendLog");
    QTest::mouseClick(picker->openButton(), Qt::LeftButton);
    // SetUp made only the folder "first", so this subfolder can exist only because the click
    // created it.
    const QString opened = first + "/PixelmendLog";
    EXPECT_TRUE(QFileInfo(opened).isDir());
    const auto calls = desktop()->calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, "openUrl");
    EXPECT_EQ(QUrl(calls[0].args.value(0)).toLocalFile(), opened);

    // Without a suffix the shown folder itself opens.
    desktop()->clear();
    picker->setOpenSuffix(QString());
    QTest::mouseClick(picker->openButton(), Qt::LeftButton);
    ASSERT_EQ(desktop()->calls().size(), 1u);
    EXPECT_EQ(QUrl(desktop()->calls()[0].args.value(0)).toLocalFile(), first);
}

TEST_F(PickerTest, LayoutPlacesTheRowAndANarrowPickerKeepsTheEditWidth) {
    const int editWidth = picker->edit()->width();
    EXPECT_GT(editWidth, 0);
    // A gap of 4 follows the label and each later item: with a label 80 wide the edit would start
    // at 84.
    EXPECT_EQ(picker->edit()->x(), 4 + picker->label()->width());
    EXPECT_EQ(picker->selectButton()->x(), picker->edit()->x() + editWidth + 4);
    EXPECT_EQ(picker->openButton()->x(), picker->selectButton()->x() + picker->selectButton()->width() + 4);
    // Narrower than its label, buttons and gaps: the edit keeps its width.
    picker->resize(100, 28);
    EXPECT_EQ(picker->edit()->width(), editWidth);

    // An empty title gives no label at all, and its gap goes too, so the edit starts at 0 and not
    // at 4.
    CPathControl bare(QString(), &host, 90);
    bare.initControlSize(400, 28);
    bare.show();
    EXPECT_EQ(bare.label(), nullptr);
    EXPECT_EQ(bare.edit()->x(), 0);
}

namespace {
// Counts the calls of the size hook, which lets the test see that the base page reacts to
// resizing.
class Page : public SetBaseControl {
public:
    Page(QWidget* parent, const QString& title) : SetBaseControl(settest::settings(), parent, title) {}
    int sizes = 0;

protected:
    void upControlSize() override { ++sizes; }
};
}  // namespace

TEST(PageBase, ControlsStartUnderTheTitleOrAtTheTopMargin) {
    QWidget host;
    host.resize(800, 600);
    ASSERT_TRUE(showAndWait(&host));
    struct Case {
        double scale;
        bool hidden;
    };
    // Expected starts: a hidden title gives 24 at scale 1.0 and 36 at 1.5. A shown title has its
    // label at 12 or 18, so the controls start at 12 + 40 = 52 or 18 + 60 = 78.
    for (const Case& c : {Case{1.0, false}, Case{1.0, true}, Case{1.5, false}, Case{1.5, true}}) {
        auto* page = new Page(&host, "Network");
        page->show();
        if (c.hidden) page->hideTitle();
        page->updateUI(c.scale);
        page->setGeometry(0, 0, 700, 500);
        // The spy is attached after the first geometry, so it sees only the step from 700 to 710.
        // The height stays 500, so a change of width alone must signal, and just once.
        QSignalSpy heights(page, &SetBaseControl::controlHeightChanged);
        page->resize(710, 500);
        EXPECT_EQ(heights.count(), 1);
        EXPECT_GT(page->sizes, 0);
        const int expected = c.hidden ? int(24 * c.scale) : page->titleLabel()->y() + int(40 * c.scale);
        EXPECT_EQ(page->startY(), expected) << c.scale << " " << c.hidden;
        EXPECT_EQ(page->leftMargin(), int(32 * c.scale));
        EXPECT_EQ(page->titleLabel()->pos(), QPoint(int(12 * c.scale), int(12 * c.scale)));
        EXPECT_EQ(page->titleLabel()->isVisibleTo(&host), !c.hidden);
        delete page;
    }
}
