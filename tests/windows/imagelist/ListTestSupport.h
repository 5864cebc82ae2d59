#pragma once
// What the image list tests share: the data root with the real OpenCV still-image decoder, test
// pictures written with OpenCV, and waits with a time-out.

#include <functional>
#include <memory>
#include <string>

#include <QColor>
#include <QString>

class CNuvrelData;

namespace listtest {

// The process's data root with the OpenCV decoder registered (made once).
std::shared_ptr<CNuvrelData> DataRoot();
// Writes a w x h picture of one colour (PNG or JPEG by the extension); returns the path.
QString WritePicture(const QString& path, int w, int h, const QColor& colour);
// Runs the event loop until the condition holds or the time-out passes; whether it holds. The
// tests assert on the answer (Qt Test's own waiting macros report nothing to GoogleTest).
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs);

}  // namespace listtest
