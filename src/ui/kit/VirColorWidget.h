#pragma once
// The cover window of a screen colour sampling run: a frameless, stays-on-top window over one
// screen showing the photograph taken when the run began, with a magnifier and the colour's RGB
// and HSL values beside the pointer. Its mouse and key events go to the sampler.

#include <QColor>
#include <QPixmap>

#include "src/platform/component/CBaseDialog.h"

class ColorAbsorption;

class VirColorWidget : public CBaseDialog {
    Q_OBJECT
public:
    VirColorWidget(const QPixmap& shot, const QRect& screenRect, bool flag, QWidget* parent);

    void setScreen(const QPixmap& shot, const QRect& rect, double scale);
    void setSample(int x, int y, const QPixmap& zoom, const QColor& colour);
    void setOwner(ColorAbsorption* owner) { mOwner = owner; }

    QRect screenRect() const { return mScreenRect; }
    bool hasSample() const { return mHasSample; }
    QColor sampleColour() const { return mSampleColour; }
    double samplerScale() const { return mScale; }
    static QString hslText(const QColor& colour);
    static QString rgbText(const QColor& colour);
    // Where the magnifier box goes for a pointer at (x, y) in a W x H window.
    static QRect magnifierBox(int x, int y, int w, int h, double scale);

protected:
    void enterEvent(QEnterEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void subWidgetDpiChange() override;
    void subKeyEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void updateCursor();

    ColorAbsorption* mOwner = nullptr;
    QPixmap mShot;
    QRect mScreenRect;
    bool mHasSample = false;
    int mSampleX = 0;
    int mSampleY = 0;
    QColor mSampleColour;
    QPixmap mZoom;
    double mScale = 1.0;
};
