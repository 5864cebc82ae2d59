#pragma once
// A resource's picture in host memory (8 bits a channel, rows of pixels), or the file that holds it,
// with the quarter turn its pixels need for display. A producer thread delivers it; other threads
// wait for it or leave a callback, which runs once, on the producer's thread, at the next delivery.
// Every field is read and written under its mutex; a reader that works on the pixels themselves
// (scaling them on a worker) does so inside ReadPixels, which no delivery or reset can overtake.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

namespace cv {
class Mat;
}
class Resource;

class HostImage : public std::enable_shared_from_this<HostImage> {
    struct Token {};

public:
    // Called with the delivered image and the context given with it at registration.
    using Callback = void (*)(const std::shared_ptr<HostImage>& image, void* context);
    // Reads a delivered picture: pixel format (1 four channels, 0 three), pixels, size, bytes per row
    // and the clockwise quarter turn it needs.
    using PixelReader = std::function<void(int pixelFormat, const uint8_t* pixels, int width, int height,
                                           int stride, int rotation)>;

    // Use Create: the image must be owned by a shared pointer for its callbacks.
    HostImage(Token, Resource* owner, std::string path);
    ~HostImage();
    HostImage(const HostImage&) = delete;
    HostImage& operator=(const HostImage&) = delete;

    // A new image, not ready, four-channel, owned by nobody but the returned pointer.
    static std::shared_ptr<HostImage> Create(Resource* owner, const std::string& path);

    bool IsReady() const;
    // Blocks until the image has been delivered.
    void WaitReady() const;
    // The same, giving up after `timeout`; true when the image is ready.
    bool WaitReadyFor(std::chrono::milliseconds timeout) const;

    // When ready: the picture and true; the image must be four-channel (a fatal check). When not
    // ready: false, outputs untouched, and the (callback, context) pair is registered once for the
    // next delivery (a null callback registers nothing).
    bool GetPixels(uint8_t*& pixels, int& width, int& height, int& stride, Callback callback, void* context);
    // As GetPixels, also giving the pixel format (1 four channels, 0 three), of any format.
    bool GetPixelsEx(int& pixelFormat, uint8_t*& pixels, int& width, int& height, int& stride,
                     Callback callback, void* context);
    // Runs `reader` on the delivered pixels while no other thread can replace, reset or free them
    // (they wait until it returns); false, without running it, when the image is not ready or holds
    // no pixels. The reader must not deliver to or reset this image.
    bool ReadPixels(const PixelReader& reader) const;

    // Delivers `pixels` (memory from malloc, which the image frees) and runs the waiting callbacks.
    // Delivering the pointer the image already holds keeps that memory. `rotation` is the clockwise
    // turn in degrees the pixels need for display.
    void SetPixels(int pixelFormat, uint8_t* pixels, int width, int height, int stride, int rotation);
    void SetPixelsReady(uint8_t* pixels, int width, int height, int stride, int rotation);
    // Delivers the picture held by an OpenCV image, which keeps owning the memory; the pixel format
    // follows its channel count (4 gives 1, else 0).
    void SetPixelsHeld(std::shared_ptr<cv::Mat> holder, int rotation);
    // Delivers a file instead of pixels: the held pixel memory is given up, the pixel format is kept.
    void SetFile(int pixelFormat, const std::string& filePath, int width, int height, int stride,
                 int rotation);
    // Makes the image ready and empty and runs the waiting callbacks. Without `freePixels` the pixel
    // memory is forgotten, not freed: its other holder keeps it.
    void Reset(bool freePixels);

    std::string GetFilePath() const;
    const std::string& GetPath() const { return path; }
    Resource* GetOwner() const { return owner; }
    // The delivered turn as 0, 90, 180 or 270 (taken modulo 360); 0 for any turn that is not a
    // quarter turn.
    int GetRotation() const;
    // Tells the owning resource that the image changed; nothing without an owner.
    void NotifyOwner();

private:
    // Frees or gives up the pixel memory; the caller holds the mutex. Memory at `keep` stays.
    void ReleasePixels(const uint8_t* keep = nullptr);
    // Stores the delivery, marks the image ready and takes out the waiting callbacks; under the mutex.
    std::vector<std::pair<Callback, void*>> Deliver(int pixelFormat, uint8_t* pixels, int width, int height,
                                                    int stride, int rotation);
    int RotationLocked() const;
    void RunCallbacks(std::vector<std::pair<Callback, void*>>& callbacks);
    bool GetPixelsLocked(int& pixelFormat, uint8_t*& pixels, int& width, int& height, int& stride,
                         Callback callback, void* context);

    uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int rotation = 0;
    int stride = 0;
    // Held shared by ReadPixels for the whole read, exclusively by whatever replaces or frees the
    // pixels; taken before `mutex`.
    mutable std::shared_mutex pixelAccess;
    mutable std::mutex mutex;
    mutable std::condition_variable condition;
    bool ready = false;
    std::vector<std::pair<Callback, void*>> callbacks;
    Resource* const owner;
    const std::string path;
    int pixelFormat = 1;
    std::string filePath;
    std::shared_ptr<cv::Mat> bufferHolder;
};
