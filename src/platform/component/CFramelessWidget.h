#pragma once
// Frameless top-level window of the dialogs: moved by its head, resized by its border band,
// maximised without a window manager, tracking its screen and that screen's scale. Its subclass
// hears of everything through the virtual hooks below; widgetClose runs exactly once for every
// close, whatever closed the window (close(), Alt+F4, the window system's close message).

#include <memory>

#include <QWidget>

class DpiScaling;
class FramelessCore;
class QScreen;

class CFramelessWidget : public QWidget {
    Q_OBJECT
public:
    enum MaxBtnState { MaxNormal = 0, MaxMaximized = 1, MaxDisabled = 2 };
    Q_ENUM(MaxBtnState)

    explicit CFramelessWidget(QWidget* parent = nullptr);
    ~CFramelessWidget() override;

    // Turns moving by the head off (true) or on.
    void setDisWidgetRect(bool disabled);
    // Turns resizing and maximising off (true) or on; the maximise state reports 2 while off.
    void setDisWidgetSizeChange(bool disabled);
    bool isWidgetSizeChangeDisabled() const;
    void setDisMouseCursor(bool disabled);
    // Design size and minimum size; both follow the scale.
    void setWidgetSize(int width, int height);
    void setWidgetMiniSize(int width, int height);
    // Design height of the head, the strip that moves the window.
    void setHeadWidgetH(int height);
    int getHeadWidgetH() const;
    // Width of the band along the edges that resizes the window, in pixels.
    void setResizeBorder(int width);

    QScreen* getCurScreen() const;
    void setCurScreen(QScreen* screen);
    static QScreen* getCurScreenByPos(const QPoint& globalPos);
    void initMoveLastPoint();

    double getScaleFactor() const { return mScale; }
    // Applies a new scale: sizes follow, then subWidgetDpiChange.
    void setScaleFactor(double scale);
    // Keeps the scale at 1 whatever the screen says.
    void setIgnoreDPI(bool ignore);
    DpiScaling* dpiScaling() const { return mDpi; }
    bool widgetIsMax() const;

signals:
    void upMaxBtnState(CFramelessWidget::MaxBtnState state);

protected:
    // Hooks, in this order.
    virtual void maxBtnClicked();
    virtual void subMousePress(QMouseEvent* event);
    virtual void subMouseMove(QMouseEvent* event);
    virtual void subMouseRelese(QMouseEvent* event);
    virtual void subKeyEvent(QKeyEvent* event);
    virtual void widgetMovePress();
    virtual void widgetMoveRelease();
    virtual void widgetShowTop();
    virtual void widgetClose();
    virtual void subWidgetSizeChange();
    virtual void subWidgetDpiChange();

    // The head's rectangle in window coordinates; a press there moves the window.
    virtual QRect headArea() const;
    int headHeightPx() const;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void applySizes();
    void onDpiScalingChange(qreal scale);

    std::unique_ptr<FramelessCore> mCore;
    DpiScaling* mDpi;
    double mScale = 1.0;
    bool mIgnoreDpi = false;
    bool mSizeChangeDisabled = false;
    int mHeadH = 40;
    QSize mDesignSize;
    QSize mDesignMinSize;
};
