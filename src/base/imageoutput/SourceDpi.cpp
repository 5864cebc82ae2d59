#include "src/base/imageoutput/SourceDpi.h"

#include "src/base/imageoutput/JfifDpiInfo.h"
#include "src/base/imageoutput/PngDpiInfo.h"

SourceDpi ReadSourceDpi(const std::string& path) {
    JfifDpiInfo jfif;
    if (jfif.open(path)) {
        // JFIF knows units 0, 1 and 2 only; another byte gives no density rather than a unit no
        // writer knows.
        if (jfif.densityUnit < 0 || jfif.densityUnit > 2) return SourceDpi{};
        return SourceDpi{jfif.xDensity, jfif.yDensity, jfif.densityUnit + 1};
    }
    int x = 0;
    int y = 0;
    if (PngDpiInfo::readDpi(path, x, y)) return SourceDpi{x, y, DpiUnitMetre};
    return SourceDpi{};
}
