#pragma once
// A split line: split type 0 horizontal, 1 vertical. Its colour list paints one pixel line per
// colour from the top (left), the first colour filling whatever is left.

#include <QColor>
#include <QList>

#include "src/platform/component/UpdateInterfaceWidget.h"

class CSplitLine : public UpdateInterfaceWidget {
    Q_OBJECT
public:
    // flag: the line ignores the mouse (it never takes clicks from what lies under it).
    CSplitLine(QWidget* parent = nullptr, int splitType = 0, bool flag = true);

    void setSplitColors(const QList<QColor>& colors);
    void setSplitColor(const QColor& color);
    QList<QColor> getSplitColors() const { return mColors; }
    int getSplitType() const { return mType; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int mType;
    QList<QColor> mColors{QColor(0x1f, 0x1f, 0x1f)};
};
