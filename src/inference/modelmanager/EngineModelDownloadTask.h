#pragma once
// The model manager's default download task: the update engine's FileDownloadTask (eight
// threads, digest checked before a file replaces the old one) seen through the manager's
// ModelDownloadTask view. The inner task is a child; its end signals are posted to this
// object's thread, whose event loop runs while the manager waits.

#include "src/inference/modelmanager/ModelDownloadTask.h"

class FileDownloadTask;

class EngineModelDownloadTask : public ModelDownloadTask {
    Q_OBJECT
public:
    explicit EngineModelDownloadTask(QObject* parent = nullptr);
    // Stops a running download and returns once its worker has ended.
    ~EngineModelDownloadTask() override;

    void SetServers(const QStringList& servers) override;
    void SetSavePath(const QString& folder) override;
    void AddFiles(const std::vector<FileRecord>& files, int value, bool appendExtension) override;

    FileDownloadTask* Task() const { return task; }

public slots:
    void Start() override;

private:
    FileDownloadTask* task = nullptr;
};
