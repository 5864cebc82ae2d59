#pragma once
// A display adapter's panel of the hardware dialog: name, memories and driver.

#include "src/app/hardware/GPUDeviceInfo.h"
#include "src/windows/mainwindow/HardInfoWidget.h"

class GpuInfoWidget : public HardInfoWidget {
    Q_OBJECT
public:
    GpuInfoWidget(IUiFonts& fonts, const GPUDeviceInfo& info, QWidget* parent = nullptr);

    // The vendor icon by the provider text; empty when none matches.
    static QString iconFor(const QString& provider);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    GPUDeviceInfo mInfo;
};
