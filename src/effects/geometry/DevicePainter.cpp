#include "pluginbase/effects/geometry/DevicePainter.h"

#include "pluginbase/OpenGL/GLDevice.h"

GLPainter* DevicePainter(GLDevice* device) {
    return device ? device->GetPainter() : nullptr;
}
