#pragma once

class GLDevice;

// The scope through which all GL work runs: holds a device for the calling thread with its context
// current from construction to destruction. Scopes on one thread nest.
class GLEnvironment {
public:
    explicit GLEnvironment(GLDevice* device);
    ~GLEnvironment();
    GLEnvironment(const GLEnvironment&) = delete;
    GLEnvironment& operator=(const GLEnvironment&) = delete;

    GLDevice* GetDevice() const { return mDevice; }

private:
    GLDevice* mDevice;
};
