#pragma once
// The copy step of an update chain: installs the files below the source folder into the target
// folder through its UpdateProcess. A failed copy ends the run once with "Copy file error".

#include "src/base/update/UpdateTask.h"

class UpdateProcess;

class CopyFileTask : public UpdateTask {
    Q_OBJECT
public:
    // `process` is supplied by the creator (normally a child of the task).
    CopyFileTask(const QString& name, const QString& next, int operation, bool first, UpdateProcess* process,
                 QObject* parent = nullptr);
    ~CopyFileTask() override;

    void SetSourceFolder(const QString& folder);
    void SetTargetFolder(const QString& folder);

    void Stop() override;
    void Run() override;

    UpdateProcess* mProcess = nullptr;
};
