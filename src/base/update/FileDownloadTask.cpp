/*
 * Passes an UpdateDownloader's signals on as the task's own and turns its end signals into
 * EndWait: 0 for success, 1 for a failure with mErrorString filled in. AddFiles and the setters go
 * straight to the downloader, so they belong before Run, which appends the modules and starts it.
 * Stop and the destructor raise the downloader's mCanceled flag before they hand over to
 * UpdateTask.
 */
#include "src/base/update/FileDownloadTask.h"

#include <QDebug>

#include "src/base/update/UpdateDownloader.h"

FileDownloadTask::FileDownloadTask(const QString& name, const QString& next, int operation, bool first,
                                   int maxThreads, QObject* parent)
    : UpdateTask(name, next, operation, first, parent), mDownloader(new UpdateDownloader(this)) {
    mDownloader->mMaxThreads = maxThreads;
    UpdateDownloader* d = mDownloader;
    connect(d, &UpdateDownloader::sig_download_progress, this,
            [this](qint64 process, qint64 total) { emit sig_task_process(mName, mOperation, process, total); },
            Qt::DirectConnection);
    connect(d, &UpdateDownloader::sig_single_speed, this,
            [this](QString file, qint64 realSpeed, qint64 avgSpeed) { emit sig_single_speed(file, realSpeed, avgSpeed); },
            Qt::DirectConnection);
    // Direct: the lambda runs in the thread that emits, so the end is reported even while this
    // task's own thread runs no event loop.
    connect(d, &UpdateDownloader::sig_download_finished, this,
            [this]() {
                qDebug() << "download finished";
                EndWait(0);
            },
            Qt::DirectConnection);
    connect(d, &UpdateDownloader::sig_download_log, this,
            [this](int level, QString text) { emit sig_download_log(level, text); });
    connect(d, &UpdateDownloader::sig_download_failed, this, [this](QString text) {
        qDebug() << "download file info failed" << text;
        // Set before EndWait, so the text is in place when the wait ends.
        mErrorString = QString("Download file failed: %1").arg(text);
        EndWait(1);
    });
    connect(d, &UpdateDownloader::sig_requestfileinfo_failed, this,
            [this](QString file) {
                qDebug() << "request file info failed" << file;
                mErrorString = QString("Request file info %1 failed").arg(file);
                EndWait(1);
            },
            Qt::DirectConnection);
    connect(d, &UpdateDownloader::sig_download_info, this,
            [](int, QString info) { qDebug() << "download info" << info; });
    connect(d, &UpdateDownloader::sig_file_downloaded, this, [this](QString file) { emit sig_module_done(file); });
    connect(d, &UpdateDownloader::sig_single_process, this,
            [this](QString file, qint64 cur, qint64 total) { emit sig_module_process(file, cur, total); });
}

FileDownloadTask::~FileDownloadTask() {
    if (mDownloader) mDownloader->mCanceled = true;
    // Run uses mDownloader, so the join has to come before the delete. Left to QObject's child
    // cleanup, the delete would come after this class's own part of the task is gone.
    StopAndJoin();
    // The downloader joins its own threads; nothing of it reaches this task afterwards.
    delete mDownloader;
    mDownloader = nullptr;
}

void FileDownloadTask::AddFiles(const std::vector<DownloadFileEntry>& entries, bool addToTotal,
                                bool appendExtension) {
    mDownloader->AddFiles(entries, addToTotal, appendExtension);
}

void FileDownloadTask::SetSavePath(const QString& folder) {
    mDownloader->mSavePath = folder.toUtf8().toStdString();
}

void FileDownloadTask::SetServers(const std::vector<QByteArray>& servers) {
    // Replaces the list; without the clear a second call would add to the old servers.
    mDownloader->mServers.clear();
    for (const QByteArray& server : servers) mDownloader->mServers.push_back(server.toStdString());
}

void FileDownloadTask::Stop() {
    if (mDownloader) {
        // The flag goes up before the signal, so a directly connected slot already sees the
        // download as cancelled.
        mDownloader->mCanceled = true;
        emit mDownloader->sig_download_canceled();
    }
    UpdateTask::Stop();
}

void FileDownloadTask::Run() {
    mFinished = false;
    // A module "setup" becomes the entry "setup.brp", appended to whatever mFiles already holds.
    for (const QByteArray& module : mModules)
        mDownloader->mFiles.emplace_back(module.toStdString() + ".brp", std::string());
    // With nothing to fetch the downloader is not started, so no end signal would come; the task
    // marks itself finished here.
    if (mDownloader->mFiles.empty()) {
        mFinished = true;
        return;
    }
    // An earlier Stop leaves the flag set; without this reset a repeated run would start out
    // cancelled.
    mDownloader->mCanceled = false;
    mDownloader->Start();
}
