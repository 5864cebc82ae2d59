#pragma once
// What the preview overlay tests share: the application's data root and settings on a temporary
// data folder, the main window the zoom pop-up takes its screen from, screenshots and checks of
// grabbed pictures.

#include <functional>

#include <QImage>
#include <QString>

class MainWindow;
class QWidget;

namespace overlaytest {

// Makes the data root and settings once; later calls do nothing.
void InitApplication();
// The application's main window (made once, shown, registered with the application).
MainWindow* Window();
// Grabs the widget, writes it as <name>.png into the test output folder and returns it.
QImage Screenshot(QWidget* widget, const QString& name);
// More than one colour among the picture's pixels.
bool HasContent(const QImage& image);
// Pixels of the image within `tolerance` of the colour in each channel.
int CountNear(const QImage& image, const QColor& colour, int tolerance);
// Processes events until the condition holds; false when `timeoutMs` passed first.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 5000);

}  // namespace overlaytest
