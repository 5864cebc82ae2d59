#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/foundation/log/CLog.h"
#include "src/gl/opengl/FrameBufferObject.h"
#include "src/gl/opengl/GLDevice.h"
#include "src/gl/frames/GLEnvironment.h"
#include "tests/support/LogCapture.h"

class Texture2D;

// True when an X display is available (the preview widget tests need one).
bool HasDisplay();

// Reads a plane of a texture through a frame buffer object, rows bottom-up, tightly packed.
std::vector<uint8_t> ReadPlane(FrameBufferObject& fbo, Texture2D* texture, int plane, size_t bytes);

using LogCapture = testsupport::LogCapture;

// A fixture whose tests run on a hidden device of the global context, made current, with a frame
// buffer object on it; the device goes back to the global context after each test.
class CurrentDeviceTest : public ::testing::Test {
protected:
    explicit CurrentDeviceTest(std::string deviceName) : mDeviceName(std::move(deviceName)) {}
    void SetUp() override;
    void TearDown() override;

    GLDevice* device = nullptr;
    std::unique_ptr<GLEnvironment> env;
    std::unique_ptr<FrameBufferObject> fbo;

private:
    std::string mDeviceName;
};
