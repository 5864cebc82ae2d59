#pragma once
// Shows one SVG picture scaled to the widget.

#include "src/platform/component/UpdateInterfaceWidget.h"

class QSvgRenderer;

class CSvgWidget : public UpdateInterfaceWidget {
    Q_OBJECT
public:
    // sizeFromImage: the design size becomes the picture's default size.
    CSvgWidget(QWidget* parent, const QString& svgPath, bool sizeFromImage = true);
    ~CSvgWidget() override;

    void setSvgPath(const QString& svgPath, bool sizeFromImage = true);
    QString getSvgPath() const { return mPath; }
    bool isValidImage() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString mPath;
    QSvgRenderer* mRenderer;
};
