#pragma once
// Frameless main window (a QMainWindow) over the same move/resize/screen core as the dialogs.
// A head widget moves it, a border band resizes it, and hooks tell the subclass about layout,
// scale, maximise state, keys, blocking, closing, moves and activation. Closing from the window
// system or Alt+F4 asks windowCloseCheck first; every close that happens runs windowClose once.

#include <memory>

#include <QMainWindow>
#include <QMargins>

class DpiScaling;
class FramelessCore;
class QScreen;

class CFramelessWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit CFramelessWindow(QWidget* parent = nullptr);
    ~CFramelessWindow() override;

    // The widget whose presses move the window (its title bar).
    void setHeadWidget(QWidget* head);
    QWidget* getHeadWidget() const { return mHead; }
    // Width of the resizing band; the contents keep clear of it.
    void setResizeBorderWidth(int width);
    void getContentsMargins(int* left, int* top, int* right, int* bottom) const;
    // Minimum size in design pixels (times the scale).
    void setWindowMinSize(int width, int height);
    // Available geometry of the window's current screen.
    QRect getScreenAvailableGeometry() const;
    // Takes the screen under the point and its scale.
    void initWindowDpi(const QPoint& globalPos);
    QScreen* getCurScreen() const;
    void setCurScreen(QScreen* screen);
    void initMoveLastPoint();
    double getScaleFactor() const { return mScale; }
    // Applies a new scale: minimum size follows, then windowDpiChanged.
    void setScaleFactor(double scale);
    DpiScaling* dpiScaling() const { return mDpi; }
    bool widgetIsMax() const;
    void setWindowMax(bool maximised);
    // While models load (start) with disMain, the window can be neither moved nor resized.
    void setWindowDisChanged(bool start, bool disMain);
    // Taskbar progress and state: no taskbar to show them on this platform.
    void setWindowIcoProcess(int value, int maximum);
    void setWindowIcoState(int state);

protected:
    // Hooks, in this order.
    virtual void windowReLayout();
    virtual void windowDpiChanged();
    virtual void windowScreenChanged();
    virtual void windowMaxChanged(int state);
    virtual void subWidgetKeyPress(QKeyEvent* event);
    virtual void subWidgetBlocked(bool blocked);
    virtual bool windowCloseCheck();
    virtual void windowClose();
    virtual bool otherEventFilter(QObject* watched, QEvent* event);
    virtual void windowSysClose();
    virtual void windowMoveBegin();
    virtual void windowMoved();
    virtual void windowActivatChanged(bool active);

    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void onDpiScalingChange(qreal scale);
    void applyMinSize();
    bool handleHeadMouse(QEvent* event);

    std::unique_ptr<FramelessCore> mCore;
    DpiScaling* mDpi;
    QWidget* mHead = nullptr;
    double mScale = 1.0;
    QSize mDesignMin;
    bool mCheckOnClose = false;
    bool mChangeDisabled = false;
    bool mApplyingState = false;
};
