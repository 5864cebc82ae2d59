#pragma once
// The hardware dialog's first panel: the system, the processor and the memory.

#include <cstdint>

#include "src/windows/mainwindow/HardInfoWidget.h"

class BaseInfoWidget : public HardInfoWidget {
    Q_OBJECT
public:
    BaseInfoWidget(IUiFonts& fonts, QString osName, QString osVersion, QString cpuName, quint64 speed,
                   quint64 processors, quint64 totalMemory, quint64 freeMemory, QWidget* parent = nullptr);

    // The three values as drawn ("Debian  |  12", "CPU ~3000Mhz", "24GB / 32GB").
    QString systemText() const;
    QString cpuText() const;
    QString memoryText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString mOsName, mOsVersion, mCpuName;
    quint64 mSpeed, mProcessors, mTotal, mFree;
};
