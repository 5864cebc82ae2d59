// The hardware information dialog: its size and panels from the collected facts, the slide-in
// that enables Close, the number formats, the vendor icons and the TensorRT badge.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include "PanelTestSupport.h"
#include "src/app/settings/CGlobal.h"
#include "src/platform/component/CTextButton.h"
#include "src/windows/mainwindow/BaseInfoWidget.h"
#include "src/windows/mainwindow/GpuInfoWidget.h"
#include "src/windows/mainwindow/HardInfoWidget.h"
#include "src/windows/mainwindow/HardwareCheckWidget.h"
#include "src/windows/mainwindow/TrtInfoWidget.h"

using namespace paneltest;

namespace {

// The panels' fonts as the application hands them out.
IUiFonts& fonts() {
    return CGlobal::getInstance()->fonts();
}

GPUDeviceInfo adapter(const QString& name, const QString& provider) {
    GPUDeviceInfo info;
    info.name = name;
    info.provider = provider;
    info.driverVersion = "31.0.101";
    info.driverDate = "2024-03-07";
    info.dedicatedMemory = 17179869184ULL;
    info.sharedMemory = 536870912ULL;
    return info;
}

TEST(HardwareDialog, TwoAdaptersAndOneDeviceSlideInThenCloseIsUsable) {
    app();
    HardwareCheckWidget::BasicFacts basic{"Debian GNU/Linux", "12",         "Test CPU", 3000, 8,
                                          34359738368ULL,     8589934592ULL};
    TensorRTInfo device;
    device.devName = "NVIDIA Test";
    device.driverVersion = 11000;
    device.computeCapability = 8.6F;
    HardwareCheckWidget dialog(
        fonts(), basic,
        {adapter("Intel Arc", "Intel Corporation"), adapter("Radeon", "Advanced Micro Devices, Inc.")},
        {device}, AIPCInfo(), false);
    // The design size is the content's; the window adds the shadow band on each side.
    EXPECT_EQ(dialog.size(), QSize(840, 508) + QSize(16, 16));
    ASSERT_EQ(dialog.panels().size(), 4);
    EXPECT_EQ(dialog.panels()[0]->kind(), 0);
    EXPECT_EQ(dialog.panels()[1]->kind(), 1);
    EXPECT_EQ(dialog.panels()[3]->kind(), 2);
    EXPECT_FALSE(dialog.closeButton()->isEnabled());
    QSignalSpy next(&dialog, &HardwareCheckWidget::next);
    int result = -2;
    QElapsedTimer clock;
    auto enabledAt = std::make_shared<QElapsedTimer>();
    pollWhile([&dialog, enabledAt] {
        if (!dialog.closeButton()->isEnabled()) return false;
        if (!enabledAt->isValid()) enabledAt->start();
        // The last panel's slide takes half a second; then the picture and the click.
        if (enabledAt->elapsed() < 700) return false;
        screenshot(&dialog, "hardware_dialog");
        QTest::mouseClick(dialog.closeButton(), Qt::LeftButton);
        return true;
    });
    clock.start();
    dialog.show();
    result = dialog.exec();
    // One panel a second: the fourth starts after about four seconds, then Close takes it.
    EXPECT_GE(clock.elapsed(), 3500);
    EXPECT_EQ(dialog.panelsStarted(), 4);
    EXPECT_EQ(next.count(), 1);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(dialog.getContentWidget()->size(), QSize(840, 508));
    auto* trt = qobject_cast<TrtInfoWidget*>(dialog.panels()[3]);
    ASSERT_NE(trt, nullptr);
    EXPECT_EQ(trt->badgeText(), "Unsupported");
    EXPECT_TRUE(trt->needsDriverUpdate());
    auto* base = qobject_cast<BaseInfoWidget*>(dialog.panels()[0]);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->memoryText(), "24GB / 32GB");
    EXPECT_EQ(base->systemText(), "Debian GNU/Linux  |  12");
    EXPECT_EQ(base->cpuText(), "Test CPU ~3000Mhz");
}

TEST(HardwareDialog, EmptyListsLeaveTheBasicPanelAlone) {
    app();
    HardwareCheckWidget dialog(fonts(), {}, {}, {}, AIPCInfo(), true);
    dialog.show();
    EXPECT_EQ(dialog.getContentWidget()->height(), 232);
    EXPECT_EQ(dialog.panels().size(), 1);
    AIPCInfo npu;
    npu.present = true;
    EXPECT_EQ(HardwareCheckWidget::dialogHeight(0, 0, true), 324);
}

// On small screens the scale drops below 1: the bottom line and Close must stay below the last
// panel at every scale (the shadow band once ate the basic panel's last row).
TEST(HardwareDialog, PanelsEndAboveTheBottomLineAtEveryScale) {
    app();
    for (double scale : {0.75, 0.86, 1.0, 1.25, 2.0}) {
        SCOPED_TRACE(scale);
        for (int adapters : {0, 2}) {
            std::vector<GPUDeviceInfo> list;
            for (int i = 0; i < adapters; ++i) list.push_back(adapter("Adapter", "Intel Corporation"));
            HardwareCheckWidget dialog(fonts(), {}, list, {}, AIPCInfo(), true);
            dialog.show();
            dialog.setScaleFactor(scale);
            const QWidget* content = dialog.getContentWidget();
            EXPECT_GE(content->height(), int(HardwareCheckWidget::dialogHeight(adapters, 0, false) * scale));
            const int lineY = content->height() - int(64 * scale);
            const QRect last = dialog.panels().back()->geometry();
            EXPECT_LE(last.bottom(), lineY) << "panel " << last.y() << "+" << last.height();
            EXPECT_GE(dialog.closeButton()->y(), lineY);
            EXPECT_LE(dialog.closeButton()->geometry().bottom(), content->height());
        }
    }
}

TEST(HardwareDialog, NumberFormatsIconsAndTheDriverLink) {
    EXPECT_EQ(HardInfoWidget::byteSizeText(17179869184ULL), "16GB");
    EXPECT_EQ(HardInfoWidget::byteSizeText(536870912ULL), "512MB");
    // 1023 KiB is above 0.999 MiB: the next unit up.
    EXPECT_EQ(HardInfoWidget::byteSizeText(1023ULL * 1024ULL), "1MB");
    EXPECT_EQ(HardInfoWidget::byteSizeText(1000ULL * 1024ULL), "1000KB");
    EXPECT_EQ(HardInfoWidget::byteSizeText(1023ULL), "1KB");
    EXPECT_EQ(HardInfoWidget::byteSizeText(1000ULL), "1000B");
    // 0.9995 GiB rounds up into the GiB row.
    EXPECT_EQ(HardInfoWidget::byteSizeText(1073205000ULL), "1GB");
    EXPECT_EQ(HardInfoWidget::cudaVersionText(12040), "12.4");
    EXPECT_EQ(HardInfoWidget::computeCapabilityText(8.6F), "8.6");
    EXPECT_EQ(GpuInfoWidget::iconFor("Advanced Micro Devices, Inc."), ":/res/svg/amd.svg");
    EXPECT_EQ(GpuInfoWidget::iconFor("NVIDIA"), ":/res/svg/nvidia.svg");
    EXPECT_EQ(GpuInfoWidget::iconFor("Intel Corporation"), ":/res/svg/inter.svg");
    EXPECT_EQ(GpuInfoWidget::iconFor("Matrox"), "");
    TensorRTInfo recent;
    recent.driverVersion = 11010;
    EXPECT_FALSE(TrtInfoWidget(fonts(), recent, true).needsDriverUpdate());
    EXPECT_EQ(TrtInfoWidget(fonts(), recent, true).badgeText(), "Supported");
    recent.driverVersion = 10020;
    EXPECT_TRUE(TrtInfoWidget(fonts(), recent, true).needsDriverUpdate());
}

}  // namespace
