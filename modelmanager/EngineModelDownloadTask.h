#pragma once
// The model manager's default download task: each file is fetched with the update engine's
// DownloadTask (digest checked before the file replaces the old one), trying the servers in
// order; a file that fails on every server ends the task with sig_task_error. Lives on the
// requesting thread, whose event loop runs while it works.

#include <memory>

#include "modelmanager/ModelDownloadTask.h"

class DownloadTask;

class EngineModelDownloadTask : public ModelDownloadTask {
    Q_OBJECT
public:
    explicit EngineModelDownloadTask(QObject* parent = nullptr);
    ~EngineModelDownloadTask() override;

    void SetServers(const QStringList& servers) override;
    void SetSavePath(const QString& folder) override;
    void AddFiles(const std::vector<FileRecord>& files, int value, bool appendExtension) override;

public slots:
    void Start() override;

private:
    void StartCurrent();
    void OnFileFailed();
    void Retire();

    QStringList servers;
    QString savePath;
    std::vector<FileRecord> files;
    size_t fileIndex = 0;
    int serverIndex = 0;
    DownloadTask* current = nullptr;
    std::vector<DownloadTask*> retired;
    qlonglong doneBytes = 0;
    qlonglong totalBytes = 0;
};
