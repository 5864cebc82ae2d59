#pragma once

#include <atomic>

#include <QWidget>

#include "src/gl/opengl/EglGLDevice.h"

// The preview surface: a native X11 window whose EGL window surface the device's context draws to. It
// turns the widget's mouse, wheel, key, text, focus and drag events into the device's event callbacks
// (positions normalised to the widget, y up) and shows the cursor the callbacks ask for. Its device
// width() and height() are the surface's device pixels, QWidget::width() and height() the widget's
// logical size: on a dense screen (device pixel ratio 2) the surface has twice as many pixels a side.
class EglWidgetDevice : public QWidget, public EglGLDevice {
public:
    // With a donor (see EglGLDevice::createGLContext) its context is taken over instead of made.
    explicit EglWidgetDevice(GlobalOpenGL* owner, EglGLDevice* donor = nullptr);
    ~EglWidgetDevice() override;

    void enableInputMethod() override;
    void disableInputMethod() override;
    int width() const override;
    int height() const override;
    double pixelRatio() const override { return mPixelRatio.load(); }
    void setFocus() override { QWidget::setFocus(); }
    void setCursorShape(const MouseShape& shape) override;
    PairF cursorPos() const override;
    void showWarning() override;

    QPaintEngine* paintEngine() const override { return nullptr; }

    // The key code passed to the callbacks for a Qt key, or -1 when the key produces no callback.
    static int TranslateKey(int qtKey);
    static int TranslateModifiers(Qt::KeyboardModifiers modifiers);
    // How many cursor pictures were rendered from SVG in this process.
    static int CursorRenderCount();
    // The folder the cursor drawings are read from: "CursorShape" beside the program (where the build
    // puts ours) unless another was set. Setting one (empty: back to the default) drops the pictures
    // made so far. GUI thread only, like the pictures.
    static QString CursorFolder();
    static void SetCursorFolder(const QString& folder);

protected:
    bool CreateSurface(EGLSurface& surface) override;

    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    PairF Normalise(const QPointF& pos) const;
    // Takes the ratio of the screen the widget is on now; the render thread reads the copy.
    void TakePixelRatio();

    bool mInputMethodEnabled = false;
    QWidget* mWarningOverlay = nullptr;
    std::atomic<double> mPixelRatio{1.0};
};
