/*
 * State flows in through the setters and is read back by paintEvent, while the click leaves
 * through a single signal, so the class needs no knowledge of the popup.
 */
#pragma once
// The closed AI model combo box: a read-only line edit that draws the current entry's badge and
// asks for the popup when it is clicked.

#include <QColor>
#include <QLineEdit>
#include <QSize>

#include "src/app/services/IUiFonts.h"
#include "src/platform/component/UpdateInterface.h"
#include "src/windows/mainwindow/SuperAIData.h"

// QLineEdit has to stay the first base, as Qt's meta-object compiler requires of the QObject side.
// The scale used for drawing, mScale, comes from UpdateInterface.
class CSuperEdit : public QLineEdit, public UpdateInterface {
    Q_OBJECT
public:
    explicit CSuperEdit(IUiFonts& fonts, QWidget* parent = nullptr);

    void setEntry(const SuperAIData& entry, const QColor& badge);
    const SuperAIData& entry() const { return mEntry; }
    QColor badgeColor() const { return mBadgeColor; }
    void setTextColor(const QColor& color);
    void setBadgeWidth(int width);
    int badgeWidth() const { return mBadgeWidth; }
    void setFontPixelSize(int size);
    void setSourceSize(const QSize& size);
    void updateUI(const double& scale) override;

signals:
    void sendShowComboxPop();

protected:
    // Gives the UpdateInterface side, which is a separate base, the widget it belongs to.
    QWidget* interfaceWidget() override { return this; }
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Held by reference and used at each paint, so the fonts object must outlive this widget.
    IUiFonts& mFonts;
    SuperAIData mEntry;
    // Invalid until setEntry supplies a colour.
    QColor mBadgeColor;
    QColor mTextColor{204, 204, 204};
    QSize mSourceSize;
    int mFontPixelSize = 12;
    int mBadgeWidth = 48;
};
