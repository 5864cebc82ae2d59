/*
 * Hands a picture from a producer thread to waiting or polling threads. Each delivery takes
 * pixelAccess exclusively and then the mutex, gives up the old memory, stores the new state
 * through Deliver, and runs the collected callbacks once both locks are released. The mutex covers
 * the fields for short moments, while pixelAccess covers the pixel memory for as long as a reader
 * works on it. Taking the two in the opposite order could deadlock.
 */
#include "src/model/effectmodel/HostImage.h"

#include <algorithm>
#include <cstdlib>

#include <opencv2/core.hpp>

#include "src/model/effectmodel/Resource.h"
#include "src/foundation/utils/Logging.h"

HostImage::HostImage(Token, Resource* owner, std::string path) : owner(owner), path(std::move(path)) {}

HostImage::~HostImage() {
    std::lock_guard<std::mutex> lock(mutex);
    ReleasePixels();
}

std::shared_ptr<HostImage> HostImage::Create(Resource* owner, const std::string& path) {
    return std::make_shared<HostImage>(Token{}, owner, path);
}

bool HostImage::IsReady() const {
    std::lock_guard<std::mutex> lock(mutex);
    return ready;
}

void HostImage::WaitReady() const {
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate handles spurious wakeups and returns at once when a delivery came earlier.
    // Nothing sets ready back to false, so Reset and SetFile also end the wait.
    condition.wait(lock, [this] { return ready; });
}

bool HostImage::WaitReadyFor(std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mutex);
    return condition.wait_for(lock, timeout, [this] { return ready; });
}

bool HostImage::GetPixelsLocked(int& outFormat, uint8_t*& outPixels, int& outWidth, int& outHeight,
                                int& outStride, Callback callback, void* context) {
    std::lock_guard<std::mutex> lock(mutex);
    if (ready) {
        outFormat = pixelFormat;
        outPixels = pixels;
        outWidth = width;
        outHeight = height;
        outStride = stride;
        return true;
    }
    if (callback) {
        // Registration happens under the same lock as the ready test, so a delivery cannot slip in
        // between and leave the callback waiting. The same function with a different context
        // counts as a separate entry.
        const auto entry = std::make_pair(callback, context);
        if (std::find(callbacks.begin(), callbacks.end(), entry) == callbacks.end())
            callbacks.push_back(entry);
    }
    return false;
}

bool HostImage::GetPixels(uint8_t*& outPixels, int& outWidth, int& outHeight, int& outStride,
                          Callback callback, void* context) {
    // Works on locals so that the caller's outputs are written only after the format check.
    int format = 1;
    uint8_t* p = nullptr;
    int w = 0, h = 0, s = 0;
    if (!GetPixelsLocked(format, p, w, h, s, callback, context)) return false;
    CHECK_FATAL(format == 1, "Wrong HostImage pixelformat.");
    outPixels = p;
    outWidth = w;
    outHeight = h;
    outStride = s;
    return true;
}

bool HostImage::GetPixelsEx(int& outFormat, uint8_t*& outPixels, int& outWidth, int& outHeight,
                            int& outStride, Callback callback, void* context) {
    return GetPixelsLocked(outFormat, outPixels, outWidth, outHeight, outStride, callback, context);
}

bool HostImage::ReadPixels(const PixelReader& reader) const {
    if (!reader) return false;
    // Taken before the pointer is copied and held until the reader returns; otherwise a delivery
    // could free the memory in between.
    std::shared_lock<std::shared_mutex> access(pixelAccess);
    int format = 1, w = 0, h = 0, s = 0, turn = 0;
    const uint8_t* p = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // An image can be ready without pixels, after SetFile or Reset for example.
        if (!ready || !pixels) return false;
        format = pixelFormat;
        p = pixels;
        w = width;
        h = height;
        s = stride;
        turn = RotationLocked();
    }
    // Runs without the mutex, so IsReady or GetRotation on other threads do not wait for a long
    // read.
    reader(format, p, w, h, s, turn);
    return true;
}

void HostImage::ReleasePixels(const uint8_t* keep) {
    if (pixels && pixels == keep) return;
    // Decided before the holder is reset: memory belonging to the OpenCV image is released by
    // dropping the holder, and calling free on it as well would release it twice.
    const bool held = bufferHolder && bufferHolder->data == pixels;
    if (pixels && !held) std::free(pixels);
    bufferHolder.reset();
    pixels = nullptr;
}

std::vector<std::pair<HostImage::Callback, void*>> HostImage::Deliver(int newFormat, uint8_t* newPixels,
                                                                      int newWidth, int newHeight,
                                                                      int newStride, int newRotation) {
    pixelFormat = newFormat;
    pixels = newPixels;
    width = newWidth;
    height = newHeight;
    stride = newStride;
    rotation = newRotation;
    ready = true;
    std::vector<std::pair<Callback, void*>> taken;
    // Emptying the list here is what makes each registration run once; a callback that wants the
    // next delivery too has to register again.
    taken.swap(callbacks);
    condition.notify_all();
    return taken;
}

void HostImage::RunCallbacks(std::vector<std::pair<Callback, void*>>& taken) {
    // Returns before shared_from_this, so a delivery with nobody waiting does not need a shared
    // owner.
    if (taken.empty()) return;
    // Throws bad_weak_ptr when nobody owns the image any more; the callbacks are then dropped.
    const std::shared_ptr<HostImage> self = shared_from_this();
    for (const auto& [callback, context] : taken) {
        if (callback) callback(self, context);
    }
}

void HostImage::SetPixels(int newFormat, uint8_t* newPixels, int newWidth, int newHeight, int newStride,
                          int newRotation) {
    std::vector<std::pair<Callback, void*>> taken;
    {
        // Waits for readers still working on the pixels about to be freed.
        std::unique_lock<std::shared_mutex> access(pixelAccess);
        std::lock_guard<std::mutex> lock(mutex);
        // A producer that delivers the buffer the image already holds (an update in place) keeps it.
        ReleasePixels(newPixels);
        taken = Deliver(newFormat, newPixels, newWidth, newHeight, newStride, newRotation);
    }
    // Both locks are gone by now, so a callback may call GetPixels on this image; under the
    // non-recursive mutex that would deadlock.
    RunCallbacks(taken);
}

void HostImage::SetPixelsReady(uint8_t* newPixels, int newWidth, int newHeight, int newStride,
                               int newRotation) {
    SetPixels(1, newPixels, newWidth, newHeight, newStride, newRotation);
}

void HostImage::SetPixelsHeld(std::shared_ptr<cv::Mat> holder, int newRotation) {
    // An empty picture still counts as a delivery: the image becomes ready with null pixels and
    // size 0, and waiters are released.
    if (!holder || holder->empty()) {
        SetPixels(1, nullptr, 0, 0, 0, newRotation);
        return;
    }
    std::vector<std::pair<Callback, void*>> taken;
    {
        std::unique_lock<std::shared_mutex> access(pixelAccess);
        std::lock_guard<std::mutex> lock(mutex);
        // Must come before the new holder is stored, since it compares the old holder with the old
        // pixels and then drops it.
        ReleasePixels(holder->data);
        bufferHolder = holder;
        // The row length comes from the matrix step, not from width times channels, because rows
        // may be padded or the matrix may be a view into a wider one.
        taken = Deliver(holder->channels() == 4 ? 1 : 0, holder->data, holder->cols, holder->rows,
                        static_cast<int>(holder->step[0]), newRotation);
    }
    RunCallbacks(taken);
}

void HostImage::SetFile(int /*pixelFormat*/, const std::string& newFilePath, int newWidth, int newHeight,
                        int newStride, int newRotation) {
    std::vector<std::pair<Callback, void*>> taken;
    {
        std::unique_lock<std::shared_mutex> access(pixelAccess);
        std::lock_guard<std::mutex> lock(mutex);
        // Memory owned by the buffer holder is given up through the holder, once.
        ReleasePixels();
        filePath = newFilePath;
        // The parameter is unnamed in this definition, so pixelFormat here is the member and keeps
        // its value.
        taken = Deliver(pixelFormat, nullptr, newWidth, newHeight, newStride, newRotation);
    }
    RunCallbacks(taken);
}

void HostImage::Reset(bool freePixels) {
    std::vector<std::pair<Callback, void*>> taken;
    {
        std::unique_lock<std::shared_mutex> access(pixelAccess);
        std::lock_guard<std::mutex> lock(mutex);
        // Clearing the pointer first leaves ReleasePixels nothing to free.
        if (!freePixels) {
            // The memory's other holder keeps it.
            pixels = nullptr;
            bufferHolder.reset();
        }
        ReleasePixels();
        taken = Deliver(1, nullptr, 0, 0, 0, 0);
    }
    RunCallbacks(taken);
}

std::string HostImage::GetFilePath() const {
    std::lock_guard<std::mutex> lock(mutex);
    return filePath;
}

int HostImage::GetRotation() const {
    std::lock_guard<std::mutex> lock(mutex);
    return RotationLocked();
}

int HostImage::RotationLocked() const {
    // The remainder of a negative number is negative in C++, hence the added 360: -90 gives 270
    // and 450 gives 90. A turn of 45 passes through here and becomes 0 on the next line.
    const int turn = ((rotation % 360) + 360) % 360;
    return turn % 90 == 0 ? turn : 0;
}

void HostImage::NotifyOwner() {
    // Called with no lock held, so the owner may read the image from its handler. The image must
    // be owned by a shared pointer, or shared_from_this throws.
    if (owner) owner->OnHostImageUpdated(shared_from_this());
}
