#pragma once
// The unpack step of an update chain: unpacks its packages through its UpdateProcess on a thread
// of its own, checks the new executables, and reports the bytes read every 250 ms. A failed
// unpack ends with the process's first error text. A stopped unpack's late end never reaches a
// later run: each unpack carries the run it belongs to.

#include <atomic>
#include <memory>
#include <thread>

#include "src/base/update/UpdateTask.h"

class QTimer;
class UpdateProcess;

class DecompressTask : public UpdateTask {
    Q_OBJECT
public:
    DecompressTask(const QString& name, const QString& next, int operation, bool first, UpdateProcess* process,
                   QObject* parent = nullptr);
    ~DecompressTask() override;

    void Run() override;
    void OnRunEnded() override;

    UpdateProcess* mProcess = nullptr;
    // Milliseconds between progress reports.
    int mProgressIntervalMs = 250;

private:
    std::unique_ptr<QTimer> mProgressTimer;
    std::thread mUnpackThread;
    std::atomic<int> mRun{0};
};
