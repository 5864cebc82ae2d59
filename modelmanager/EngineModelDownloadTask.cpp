/*
 * Downloads a list of files one after another, each from the first server that delivers it.
 * Start() begins with the first file; from then on the signals of the current DownloadTask drive
 * the sequence. A finish moves on to the next file, a failure to the next server. Servers, folder
 * and files must be set before Start().
 */
#include "modelmanager/EngineModelDownloadTask.h"

#include "update/DownloadTask.h"

EngineModelDownloadTask::EngineModelDownloadTask(QObject* parent) : ModelDownloadTask(parent) {}

EngineModelDownloadTask::~EngineModelDownloadTask() {
    if (current) {
        // Disconnecting first keeps signals raised by Stop() from reaching this object during its
        // destruction.
        current->disconnect(this);
        current->Stop();
        delete current;
    }
    for (DownloadTask* task : retired) {
        task->disconnect(this);
        delete task;
    }
}

void EngineModelDownloadTask::Retire() {
    // A task ends inside its own signal; it is deleted with this object, after the wait.
    retired.push_back(current);
    current = nullptr;
}

void EngineModelDownloadTask::SetServers(const QStringList& list) {
    servers = list;
}

void EngineModelDownloadTask::SetSavePath(const QString& folder) {
    savePath = folder;
}

void EngineModelDownloadTask::AddFiles(const std::vector<FileRecord>& list, int, bool appendExtension) {
    for (FileRecord record : list) {
        // The extension becomes part of both the download address and the saved file name.
        if (appendExtension) record.name += ".brp";
        totalBytes += record.size;
        files.push_back(std::move(record));
    }
}

void EngineModelDownloadTask::Start() {
    fileIndex = 0;
    serverIndex = 0;
    if (files.empty()) {
        emit sig_task_success(QString());
        return;
    }
    StartCurrent();
}

void EngineModelDownloadTask::StartCurrent() {
    // An empty server list ends here as well, on the first file.
    if (serverIndex >= servers.size()) {
        emit sig_task_error(QString("Download %1 failed on every server").arg(QString::fromStdString(files[fileIndex].name)));
        return;
    }
    const FileRecord& record = files[fileIndex];
    // The name is appended directly, so each server entry has to end with its own separator.
    const std::string url = servers[serverIndex].toStdString() + record.name;
    const std::string target = savePath.toStdString() + "/" + record.name;
    current = new DownloadTask(url, target, record.crc, record.size, true);
    connect(current, &DownloadTask::sig_download_process, this, [this](QString, uint64_t cur, uint64_t) {
        // doneBytes covers finished files only: with files of 100 and 50 bytes, 20 bytes into the
        // second reports 120 of 150.
        emit sig_task_process(QString(), 0, doneBytes + static_cast<qlonglong>(cur), totalBytes);
    });
    connect(current, &DownloadTask::sig_download_speed, this, &ModelDownloadTask::sig_single_speed);
    connect(current, &DownloadTask::sig_download_log, this, &ModelDownloadTask::sig_download_log);
    connect(current, &DownloadTask::sig_download_finish, this, [this](QString) {
        Retire();
        doneBytes += files[fileIndex].size;
        if (++fileIndex >= files.size()) {
            emit sig_task_success(QString());
            return;
        }
        // Each new file starts again at the first server, even if the previous one needed a later
        // server.
        serverIndex = 0;
        StartCurrent();
    });
    connect(current, &DownloadTask::sig_download_fail, this, [this](QString) { OnFileFailed(); });
    connect(current, &DownloadTask::sig_download_canceled, this, [this]() { emit sig_task_canceled(); });
    current->LoadLastDownload();
    current->StartDownload();
}

void EngineModelDownloadTask::OnFileFailed() {
    if (current) {
        // The error text is read before Retire() clears `current`.
        emit sig_download_log(2, current->ErrorText());
        Retire();
    }
    ++serverIndex;
    StartCurrent();
}
