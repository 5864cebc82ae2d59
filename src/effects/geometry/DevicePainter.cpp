/*
 * Fetches a device's painter and passes a null device through.
 */
#include "src/effects/geometry/DevicePainter.h"

#include "src/gl/opengl/GLDevice.h"

GLPainter* DevicePainter(GLDevice* device) {
    return device ? device->GetPainter() : nullptr;
}
