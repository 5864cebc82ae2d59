#pragma once
// What the image list tests share: the data root with the real OpenCV still-image decoder, test
// pictures written with OpenCV, and waits with a time-out.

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

}  // namespace listtest
