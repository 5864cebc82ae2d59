/*
 * Makes the payload answer to "Resource" without storing data under it.
 */
#include "src/windows/imagelist/CSrcMimeData.h"

bool CSrcMimeData::hasFormat(const QString& format) const {
    return format == QLatin1String("Resource") || QMimeData::hasFormat(format);
}
