#pragma once
// What the X server shows in a preview screen's window, read from the root window (no compositor
// stands in front of it). Another client's view of a swap may lag the swap, so the read is repeated
// until the picture holds what the test waits for, with a time-out; the last read is kept either way.

#include <chrono>
#include <functional>

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QThread>
#include <QWidget>

namespace previewtest {

class ShownInWindow {
public:
    explicit ShownInWindow(QWidget* window) : window(window) {}

    // True once a read of the window satisfies `shows`; `Image` is the last read.
    bool WaitFor(const std::function<bool(const QImage&)>& shows,
                 std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen) return false;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            QGuiApplication::processEvents();
            const QPoint origin = window->mapToGlobal(QPoint(0, 0));
            image = screen->grabWindow(0, origin.x(), origin.y(), window->width(), window->height())
                        .toImage()
                        .convertToFormat(QImage::Format_RGB32);
            if (shows(image)) return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
            QThread::msleep(40);
        }
    }
    const QImage& Image() const { return image; }

private:
    QWidget* window;
    QImage image;
};

}  // namespace previewtest
