#pragma once
// The download task a model manager waits for: the file download task of the update engine as
// the manager sees it. Exactly one of sig_task_success, sig_task_failed, sig_task_canceled and
// sig_task_error ends a started task; its signals may come from any thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QStringList>

class ModelDownloadTask : public QObject {
    Q_OBJECT
public:
    struct FileRecord {
        std::string name;
        std::string crc;
        int64_t size = 0;
    };
    using Factory = std::function<std::unique_ptr<ModelDownloadTask>()>;

    using QObject::QObject;
    ~ModelDownloadTask() override;

    virtual void SetServers(const QStringList& servers) = 0;
    virtual void SetSavePath(const QString& folder) = 0;
    // With appendExtension ".brp" is appended to each name.
    virtual void AddFiles(const std::vector<FileRecord>& files, int value, bool appendExtension) = 0;

public slots:
    virtual void Start() = 0;

signals:
    void sig_task_success(QString next);
    void sig_task_failed();
    void sig_task_canceled();
    void sig_task_error(QString errorString);
    void sig_task_process(QString name, int operation, qlonglong cur, qlonglong total);
    void sig_single_speed(QString file, qlonglong realSpeed, qlonglong avgSpeed);
    void sig_download_log(int level, QString log);
};
