// The panel base (frame, heights at every scale, expand/collapse animation) and the panel
// register (titles and the setting lookup on a real effect tree).
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include <QCoreApplication>
#include <QPointer>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QThread>

#include "src/model/effectmodel/EffectAttribute.h"
#include "EffectTestSupport.h"
#include "PanelTestSupport.h"
#include "src/app/settings/CGlobal.h"
#include "src/platform/component/CRoundWidget.h"
#include "src/platform/component/CSplitLine.h"
#include "src/windows/mainwindow/NuvrelBaseProWidget.h"
#include "src/windows/mainwindow/NuvrelProInfo.h"

using namespace paneltest;

namespace {

// A panel as the derived ones make it: the expanded height set once in the constructor.
class HundredPanel : public NuvrelBaseProWidget {
public:
    explicit HundredPanel(const QByteArray& id = "faceEnhancer")
        : NuvrelBaseProWidget(CGlobal::getInstance()->fonts(), ProEffectData{{}, {}, {}, id}) {
        setProHeight(100);
    }
    int controlsLaidOut = 0;

protected:
    void resizeProControls() override { ++controlsLaidOut; }
};

bool runToEnd(QPropertyAnimation* animation) {
    return finishAnimation(animation);
}

}  // namespace

TEST(PanelBaseTest, HeightsBackgroundAndSplitLineFollowTheScale) {
    struct Case {
        double scale;
        int expanded, collapsed;
        QRect background;  // for a panel 300 wide
        int splitY;
    };
    const Case cases[] = {
        {1.0, 100, 34, QRect(8, 34, 284, 66), 33},
        {1.5, 150, 51, QRect(12, 51, 276, 99), 50},
        {2.0, 200, 68, QRect(16, 68, 268, 132), 67},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        HundredPanel panel;
        panel.updateUI(c.scale);
        panel.setProSize(300, static_cast<int>(panel.getProHeight() * c.scale));
        panel.show();
        EXPECT_EQ(panel.height(), c.expanded);
        EXPECT_EQ(panel.getBackground()->geometry(), c.background);
        EXPECT_TRUE(panel.getSplitLine()->isHidden());

        QSignalSpy spy(&panel, &NuvrelBaseProWidget::sendProControlHeightChanged);
        panel.onExpandBtnClicked();
        ASSERT_TRUE(runToEnd(panel.getAnimation()));
        EXPECT_FALSE(panel.isExpanded());
        EXPECT_EQ(panel.height(), c.collapsed);
        // Every step and the end report the height; the column relays out on each.
        EXPECT_GE(spy.count(), 2);
        EXPECT_FALSE(panel.getSplitLine()->isHidden());
        EXPECT_EQ(panel.getSplitLine()->geometry(), QRect(0, c.splitY, 300, 1));
        // The top edge stays; the panel shrinks downwards.
        EXPECT_EQ(panel.y(), 0);

        panel.onExpandBtnClicked();
        ASSERT_TRUE(runToEnd(panel.getAnimation()));
        EXPECT_EQ(panel.height(), c.expanded);
        EXPECT_TRUE(panel.getSplitLine()->isHidden());
        EXPECT_EQ(panel.getValueX(),
                  static_cast<int>(panel.getLabelWidth() * c.scale) + static_cast<int>(12 * c.scale));
    }
}

TEST(PanelBaseTest, SameSizeLaysOutNothingAndEmitsNothing) {
    HundredPanel panel;
    panel.setProSize(300, 100);
    panel.show();
    QCoreApplication::processEvents();
    const int laidOut = panel.controlsLaidOut;
    QSignalSpy spy(&panel, &NuvrelBaseProWidget::sendProControlHeightChanged);
    panel.setProSize(300, 100);
    QCoreApplication::processEvents();
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(panel.controlsLaidOut, laidOut);

    panel.setProSize(320, 100);
    QCoreApplication::processEvents();
    EXPECT_GE(spy.count(), 1);
    EXPECT_GT(panel.controlsLaidOut, laidOut);
}

TEST(PanelBaseTest, ScaleChangeDuringTheAnimationKeepsTheHeightUntilTheEnd) {
    HundredPanel panel;
    panel.setProSize(300, 100);
    panel.show();
    panel.onExpandBtnClicked();
    moveAnimationToMiddle(panel.getAnimation());
    ASSERT_EQ(panel.getAnimation()->state(), QAbstractAnimation::Running);
    const int during = panel.height();
    ASSERT_LT(during, 100);
    ASSERT_GT(during, 34);
    panel.updateUI(2.0);
    EXPECT_EQ(panel.height(), during);
    ASSERT_TRUE(runToEnd(panel.getAnimation()));
    // The end takes the height from the new scale.
    EXPECT_EQ(panel.height(), 68);
}

TEST(PanelBaseTest, UnknownIdHasNoTitleAndNoIcon) {
    NuvrelProInfo::getInstance()->addEffectUi(QByteArray("faceEnhancer"), QStringLiteral("Face Restoration"));
    HundredPanel known("faceEnhancer");
    EXPECT_EQ(known.getTitleText(), "Face Restoration");
    EXPECT_EQ(known.getIconKey(), "proface");
    HundredPanel unknown("Blender");
    EXPECT_TRUE(unknown.getTitleText().isEmpty());
    EXPECT_TRUE(unknown.getIconKey().isEmpty());
    EXPECT_EQ(unknown.getEffectId(), QByteArray("Blender"));
}

TEST(PanelRegisterTest, FirstRegistrationWinsAndUnknownIdsGiveTheDefault) {
    NuvrelProInfo* info = NuvrelProInfo::getInstance();
    info->addEffectUi(QByteArray("TextEffect"), QStringLiteral("Text"));
    info->addEffectUi(QByteArray("TextEffect"), QStringLiteral("Words"));
    EXPECT_EQ(info->getEffectName("TextEffect"), "Text");
    EXPECT_EQ(info->getEffectName("textEffect", "none"), "none");
    EXPECT_EQ(info->getEffectName("NoSuchEffect", "fallback"), "fallback");
}

// The program fills the register on its start-up loading thread, which has ended long before the
// register goes. Qt keeps an ended thread's record (its QThread) while any object of that thread
// lives, so the record going shows that every entry went with the register.
TEST(PanelRegisterTest, EntriesMadeOnAnEndedThreadGoWithTheRegister) {
    auto info = std::make_unique<NuvrelProInfo>();
    QPointer<QThread> loadingThread;
    std::thread([&] {
        info->addEffectUi(QByteArray("TextEffect"), QStringLiteral("Text"));
        info->addEffectUi(QByteArray("faceEnhancer"), QStringLiteral("Face Restoration"));
        loadingThread = QThread::currentThread();
    }).join();
    ASSERT_FALSE(loadingThread.isNull()) << "the entries did not keep their thread's record";
    EXPECT_EQ(info->getEffectName("faceEnhancer"), "Face Restoration");

    info.reset();
    // Whatever the GUI thread has to delete later, it deletes now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(loadingThread.isNull()) << "entries of the ended loading thread were left alive";
}

TEST(PanelRegisterTest, SettingLookupSearchesOnlyChildrenOfEnabledEffects) {
    using namespace effecttest;
    auto rootResource = std::make_shared<TestEffectResource>("root");
    auto childResource = std::make_shared<TestEffectResource>("child", EffectOptions{false, false, false});
    rootResource->children = {childResource};
    auto root = rootResource->Make();
    auto child = childResource->Make();
    ASSERT_TRUE(root->InsertChildEffect(child, -1));
    // "enable" exists only on the top-level effect (the child is made without it).
    auto attribute =
        std::make_shared<EffectAttribute>(rootResource, MediaAttribute::EffectList{root}, nullptr);

    NuvrelProInfo* info = NuvrelProInfo::getInstance();
    ProEffectData data{{}, {}, attribute, "TextEffect"};
    struct Case {
        QString id;
        bool found;
    };
    const Case cases[] = {
        {"level", true}, {"amount", true}, {"Level", false}, {"enable", false}, {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        EXPECT_EQ(info->findSetting(data, c.id) == child, c.found);
        auto setting = info->getSetting(data, c.id);
        EXPECT_EQ(setting != nullptr, c.found);
        if (setting) {
            EXPECT_EQ(setting->GetId(), c.id.toStdString());
        }
    }

    // A disabled top-level effect hides its children.
    root->SetEnabled(false);
    EXPECT_EQ(info->findSetting(data, "level"), nullptr);
    root->SetEnabled(true);

    // No attribute: nothing at once.
    EXPECT_EQ(info->findSetting(ProEffectData{{}, {}, {}, "TextEffect"}, "level"), nullptr);
    EXPECT_EQ(info->getSetting(ProEffectData{}, "level"), nullptr);
    childResource->children.clear();
    rootResource->children.clear();
}
