#pragma once
// Base of the hardware dialog's panels: the panel kind (0 basic, 1 display adapter, 2 TensorRT
// device, 3 NPU), the scale, the left icon column and the number formats the panels share.

#include <cstdint>

#include <QString>
#include <QWidget>

#include "src/app/services/IUiFonts.h"

class QPainter;

class HardInfoWidget : public QWidget {
    Q_OBJECT
public:
    HardInfoWidget(IUiFonts& fonts, int kind, QWidget* parent = nullptr);

    int kind() const { return mKind; }
    void setScale(double scale) {
        mScale = scale;
        update();
    }

    // "16GB", "512MB", "3KB", "12B": the largest unit whose value exceeds 0.999, rounded half up.
    static QString byteSizeText(uint64_t bytes);
    // 12040 gives "12.4".
    static QString cudaVersionText(uint64_t version);
    // The shortest form with at most 6 significant figures (8.6).
    static QString computeCapabilityText(double value);

protected:
    // Draws the SVG icon centred in the left column, 100 units wide.
    void paintIcon(QPainter& painter, const QString& svg) const;
    QFont font(int pixels) const;
    int S(double value) const { return int(value * mScale); }

    IUiFonts& mFonts;
    int mKind;
    double mScale = 1.0;
};
