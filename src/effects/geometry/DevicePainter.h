#pragma once
// The painter of a GL device, for effect sources that also use the rectangle geometry: the device's
// headers and the geometry both name a MouseShape, so such sources reach the device only through here.

class GLDevice;
class GLPainter;

// Null for a null device.
GLPainter* DevicePainter(GLDevice* device);
