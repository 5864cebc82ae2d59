#pragma once
// What every panel test shares: one application object on a temporary data folder (its settings
// file seeded so that nothing asks), the recording desktop services, the small player panel
// registered with the application, waits with a time-out, and screenshots next to the test output.

#include <functional>
#include <memory>

#include <QAbstractAnimation>
#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

class CNuvrelApp;
class LocalResourceManager;
class NuvrelPlayerWidget;
class RecordingDesktopServices;

namespace paneltest {

CNuvrelApp* app();
// Destroys the player panel, the application and what it started, before the program's static
// objects go; the test entry calls it after the tests.
void closeApp();
QString dataFolder();
NuvrelPlayerWidget* player();
RecordingDesktopServices* desktop();
// config.json of the data folder, read directly (not through the settings store).
QJsonObject readConfig();
// Loads the model managers once over a test catalogue of the super-resolution category in the
// data folder's model path: styles "moreDetail-v3" (x1 x2 x4), "moreDetail-v2" (x2 x4),
// "photo-v3" (x2 x4), "smooth-v3" (x1 x2 x4), "smooth-v2" (x1 x2, no x4), "crisp-v3" (x2, with
// a catalogue title and a three-line description) and "plain-v3" (x2, no title), in that order.
// True when the manager reads it.
bool loadTestCatalogue();
// Replaces the super-resolution catalogue with another one (loading the test catalogue first, once),
// and goes back to the test catalogue; true when the managers and the inference host took it.
bool useCatalogue(const QByteArray& json);
bool useTestCatalogue();
// Gives the application the resource list with the built-in decoders and a load-progress
// manager (once), so that imports really run; true when it is there.
bool ensureResourceList();
std::shared_ptr<LocalResourceManager> resourceList();
// The import has ended and its dialog closed.
bool waitImportIdle();
// Pumps events until done() or the time-out; the last answer of done().
bool waitFor(const std::function<bool()>& done, int ms = 10000);
// Steps a running animation to its middle, then to its end, through its own clock: every step and
// the end handlers run as on screen, without depending on how fast a loaded machine delivers the
// animation timer. True when it has stopped at the end.
bool finishAnimation(QAbstractAnimation* animation);
// Moves a running animation to its middle; it stays running, and moves no further until events are
// processed again.
void moveAnimationToMiddle(QAbstractAnimation* animation);
// Runs step every 20 ms (also inside modal loops) until it returns true or a minute passed: the
// modal loops it answers would otherwise wait for the test's time-out, however slow the machine.
void pollWhile(const std::function<bool()>& step);
// The top-level widget of that class name that is visible, or null.
QWidget* visibleTopLevel(const char* className);
// Saves the widget's grab as <name>.png in the screenshot folder beside the test program.
QImage screenshot(QWidget* widget, const QString& name);
// The window's frame as the X server shows it (a grab of the root window), saved likewise.
QImage rootShot(QWidget* window, const QString& name);
// Number of distinct colours of the image (up to a bound): a flat grab has one.
int colourCount(const QImage& image, int bound = 16);
bool hasColourNear(const QImage& image, const QRect& area, const QColor& colour, int tolerance = 12);

}  // namespace paneltest
