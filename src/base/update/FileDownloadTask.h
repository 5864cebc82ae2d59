#pragma once
// The download step of an update chain: fetches its files through an UpdateDownloader (its
// child) and waits for the downloader's end. Each run ends with exactly one of success,
// "Download file failed: %1", "Request file info %1 failed" and canceled (Stop).

#include <vector>

#include "src/base/update/DownloadFileEntry.h"
#include "src/base/update/UpdateTask.h"

class UpdateDownloader;

class FileDownloadTask : public UpdateTask {
    Q_OBJECT
public:
    FileDownloadTask(const QString& name, const QString& next, int operation, bool first, int maxThreads,
                     QObject* parent = nullptr);
    ~FileDownloadTask() override;

    void AddFiles(const std::vector<DownloadFileEntry>& entries, bool addToTotal, bool appendExtension);
    void SetSavePath(const QString& folder);
    void SetServers(const std::vector<QByteArray>& servers);

    void Stop() override;
    void Run() override;

    UpdateDownloader* Downloader() const { return mDownloader; }

private:
    UpdateDownloader* mDownloader = nullptr;
};
