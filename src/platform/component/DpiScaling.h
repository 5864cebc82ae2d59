#pragma once
// Watches the screen a window stands on and gives its scale: logical DPI / 96 (Qt's own high-DPI
// scaling is off, so widgets scale themselves). dpiScalingChange is emitted when the screen
// changes to one of another scale or the screen's DPI changes.

#include <QObject>
#include <QPointer>
#include <QRect>

class QScreen;

class DpiScaling : public QObject {
    Q_OBJECT
public:
    // fromCursor: start on the screen under the mouse cursor, else on the primary screen.
    explicit DpiScaling(bool fromCursor = true, QObject* parent = nullptr);

    double getCurScale() const { return mScale; }
    QScreen* getCurScreen() const;
    // Whole and available rectangles of the current screen.
    QRect getCurScreenRect() const;
    QRect getCurScreenAvailableRect() const;
    // Follows another screen; emits when the scale differs from the current one.
    void setCurScreen(QScreen* screen);

    static double scaleOf(const QScreen* screen);
    // The screen containing the point, else the primary screen.
    static QScreen* screenAt(const QPoint& point);

signals:
    void dpiScalingChange(qreal scale);

private:
    void onDpiChanged();
    void onScreenRemoved(QScreen* screen);

    QPointer<QScreen> mScreen;
    double mScale = 1.0;
    QMetaObject::Connection mDpiConnection;
};
