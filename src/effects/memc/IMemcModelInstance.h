#pragma once
// The process-wide state of the frame interpolation model: its status and the operations that load
// and free it.

class IMemcModelInstance {
public:
    // True when the model is loaded or a loading has just started.
    virtual bool Load() = 0;
    // Frees the model in the library; true on success.
    virtual bool Release() = 0;
    // -1 unsupported, 0 idle, 1 loading, 2 loaded, 3 failed.
    virtual int GetStatus() = 0;

protected:
    ~IMemcModelInstance() = default;
};
