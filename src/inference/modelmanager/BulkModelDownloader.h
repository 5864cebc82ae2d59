#pragma once
// The bulk download of one category's packages as the registry sees it: the update engine's task
// manager. DownloadAllModel is invoked queued on the thread that owns the object and ends with
// exactly one of sig_task_all_done and sig_task_error; the signals may come from any thread.

#include <QObject>
#include <QString>
#include <QStringList>

class BulkModelDownloader : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~BulkModelDownloader() override;

public slots:
    virtual void DownloadAllModel(QStringList baseUrls, QString subUrl, QString subPath, QString downloadPath,
                                  int downloadThreadsCount, QString exceptVersionString) = 0;

signals:
    void sig_task_all_done();
    void sig_task_error(QString taskName, QString errorString);
    void sig_task_process(QString taskName, int operation, qint64 cur, qint64 total);
    void sig_singlefile_process(QString file, qint64 cur, qint64 total);
    void sig_single_speed(QString file, qint64 realSpeed, qint64 avgSpeed);
    void sig_download_log(int level, QString log);
};
