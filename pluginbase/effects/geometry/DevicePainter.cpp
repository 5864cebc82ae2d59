/*
 * Gives a device's painter, and a null painter for a null device.
 */
#include "pluginbase/effects/DevicePainter.h"

#include "pluginbase/OpenGL/GLDevice.h"

GLPainter* DevicePainter(GLDevice* device) {
    return device ? device->GetPainter() : nullptr;
}
