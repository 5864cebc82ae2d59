#pragma once
// A CUDA device's panel of the hardware dialog: its TensorRT version with a Supported or
// Unsupported badge, the CUDA driver version (with an update link below 11.1) and the compute
// capability.

#include <QRect>

#include "src/windows/mainwindow/HardInfoWidget.h"
#include "src/base/update/TensorRTInfo.h"

class TrtInfoWidget : public HardInfoWidget {
    Q_OBJECT
public:
    TrtInfoWidget(IUiFonts& fonts, const TensorRTInfo& info, bool supported, QWidget* parent = nullptr);

    QString badgeText() const;
    // The CUDA driver is older than 11.1: the panel links to the driver update page.
    bool needsDriverUpdate() const;
    QRect linkArea() const { return mLinkArea; }
    bool isLinkHovered() const { return mHovered; }

signals:
    // The driver update link was clicked: the tracked link to open (the dialog passes it on).
    void linkRequested(QString tag, QString url, QString extra, QString event);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void paintHalf(QPainter& painter, const QRect& half, const QString& label, const QString& value,
                   bool link);

    TensorRTInfo mInfo;
    bool mSupported;
    QRect mLinkArea;
    bool mHovered = false;
    bool mPressed = false;
};
