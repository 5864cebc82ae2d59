/*
 * Adapts a FileDownloadTask to the ModelDownloadTask interface by forwarding calls inwards and
 * signals outwards. Servers, folder and files are handed to the inner task as they arrive, and
 * Start sets it running.
 */
#include "src/inference/modelmanager/EngineModelDownloadTask.h"

#include "src/base/update/FileDownloadTask.h"

EngineModelDownloadTask::EngineModelDownloadTask(QObject* parent)
    : ModelDownloadTask(parent), task(new FileDownloadTask("Download Model", QString(), 0, false, 8, this)) {
    // These use the default connection type, so a signal emitted in another thread waits for this
    // object's event loop. Progress and speed below are direct and reach listeners without that
    // wait.
    connect(task, &FileDownloadTask::sig_task_success, this, &ModelDownloadTask::sig_task_success);
    connect(task, &FileDownloadTask::sig_task_failed, this, &ModelDownloadTask::sig_task_failed);
    connect(task, &FileDownloadTask::sig_task_canceled, this, &ModelDownloadTask::sig_task_canceled);
    connect(task, &FileDownloadTask::sig_task_error, this, &ModelDownloadTask::sig_task_error);
    connect(task, &FileDownloadTask::sig_task_process, this, &ModelDownloadTask::sig_task_process,
            Qt::DirectConnection);
    connect(task, &FileDownloadTask::sig_single_speed, this, &ModelDownloadTask::sig_single_speed,
            Qt::DirectConnection);
    connect(task, &FileDownloadTask::sig_download_log, this, &ModelDownloadTask::sig_download_log);
}

EngineModelDownloadTask::~EngineModelDownloadTask() {
    // Disconnecting comes before Stop, so whatever the stop makes the inner task report is not
    // passed on.
    task->disconnect(this);
    task->Stop();
    delete task;  // joins the worker and the downloader's threads
}

void EngineModelDownloadTask::SetServers(const QStringList& servers) {
    std::vector<QByteArray> list;
    for (const QString& server : servers) list.push_back(server.toUtf8());
    task->SetServers(list);
}

void EngineModelDownloadTask::SetSavePath(const QString& folder) {
    task->SetSavePath(folder);
}

// The unnamed integer is part of the interface but has no effect here; only name, digest and size
// of each record go on.
void EngineModelDownloadTask::AddFiles(const std::vector<FileRecord>& files, int, bool appendExtension) {
    std::vector<DownloadFileEntry> entries;
    for (const FileRecord& record : files) entries.push_back({record.name, record.crc, record.size});
    task->AddFiles(entries, true, appendExtension);
}

void EngineModelDownloadTask::Start() {
    task->Start();
}
