#pragma once
// The progress record of application start-up: the base record plus whether the application's
// environment was ready and the record of the step now reporting (the plug-in manager's report
// during plug-in registration), which is valid only during a notification.

#include <atomic>
#include <mutex>

#include "src/model/pluginitems/ProgressBase.h"

class ApplicationInitProgress : public ProgressBase {
public:
    ApplicationInitProgress(ProgressCallback callback, void* userValue);
    ~ApplicationInitProgress() override;

    // False only when the start-up stopped because the environment hook refused to go on.
    std::atomic<bool> environmentReady{true};

    const ProgressBase* GetSubProgress() const;
    void SetSubProgress(const ProgressBase* sub);

private:
    mutable std::mutex subLock;
    const ProgressBase* subProgress = nullptr;
};
