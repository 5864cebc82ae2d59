/*
 * Gets a picture's stored density by trying JFIF first and PNG second, with a default-built
 * SourceDpi when neither reader succeeds.
 */
#include "ImageOutput/SourceDpi.h"

#include "ImageOutput/JfifDpiInfo.h"
#include "ImageOutput/PngDpiInfo.h"

SourceDpi ReadSourceDpi(const std::string& path) {
    JfifDpiInfo jfif;
    if (jfif.open(path)) return SourceDpi{jfif.xDensity, jfif.yDensity, jfif.densityUnit + 1};
    int x = 0;
    int y = 0;
    if (PngDpiInfo::readDpi(path, x, y)) return SourceDpi{x, y, DpiUnitMetre};
    return SourceDpi{};
}
