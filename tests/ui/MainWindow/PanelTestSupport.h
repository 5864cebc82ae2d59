#pragma once
// What every panel test shares: one application object on a temporary data folder (its settings
// file seeded so that nothing asks), the recording desktop services, the small player panel
// registered with the application, waits with a time-out, and screenshots next to the test output.

#include <functional>
#include <memory>

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

class CNuvrelApp;
class NuvrelPlayerWidget;
class RecordingDesktopServices;

namespace paneltest {

CNuvrelApp* app();
QString dataFolder();
NuvrelPlayerWidget* player();
RecordingDesktopServices* desktop();
// config.json of the data folder, read directly (not through the settings store).
QJsonObject readConfig();
// Pumps events until done() or the time-out; the last answer of done().
bool waitFor(const std::function<bool()>& done, int ms = 10000);
// Runs step every 20 ms (also inside modal loops) until it returns true or 10 s passed.
void pollWhile(const std::function<bool()>& step);
// The top-level widget of that class name that is visible, or null.
QWidget* visibleTopLevel(const char* className);
// Saves the widget's grab as <name>.png in the screenshot folder beside the test program.
QImage screenshot(QWidget* widget, const QString& name);
// Number of distinct colours of the image (up to a bound): a flat grab has one.
int colourCount(const QImage& image, int bound = 16);
bool hasColourNear(const QImage& image, const QRect& area, const QColor& colour, int tolerance = 12);

}  // namespace paneltest
