#pragma once
// A progress record: a status, two counts and a message under one lock, forwarded on request to one
// callback fixed at construction. Reporters change the status and counts first (each empties the
// message), set the message last, then call Notify; receivers copy what they need during the call.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

class ProgressBase;

// Receives a record and the user value given with it; the result is handed back to the reporter.
using ProgressCallback = std::function<bool(const ProgressBase* progress, void* userValue)>;

class ProgressBase {
public:
    enum ProgressStep : int32_t {
        UNDEFINED = 0,
        START = 1,
        PROGRESSING = 2,
        DONE = 3,
        EXCEPTION = 4,
    };

    ProgressBase(ProgressCallback callback, void* userValue);
    ProgressBase(const ProgressBase&) = delete;
    ProgressBase& operator=(const ProgressBase&) = delete;
    virtual ~ProgressBase();

    // Each sets its values and empties the message.
    void SetStatus(int32_t status);
    void SetProgress(int32_t current, int32_t total);
    // Replaces the message; the status and counts stay.
    void SetMessage(const std::string& text);

    int32_t GetStatus() const;
    // Both counts from the same moment; a null output is skipped.
    void GetProgress(int32_t* current, int32_t* total) const;
    std::string GetMessage() const;
    bool HasMessage() const;

    // Calls the callback on this thread with the record and the user value, without holding the
    // lock, and returns its answer; true without a callback.
    bool Notify() const;

    void* GetUserValue() const { return userValue; }

protected:
    mutable std::mutex lock;

private:
    int32_t status = UNDEFINED;
    int32_t current = 0;
    int32_t total = 0;
    std::string message;
    const ProgressCallback callback;
    void* const userValue;
};
