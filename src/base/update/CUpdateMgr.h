#pragma once
// The update-check client behind the update dialog. StartCheck asks the update server the
// application names (IUpdateApplication) for the upgrade document; every outcome arrives later as
// one signal_update_info_ready with a VersionInfo or an UpdateError (tell them apart with a
// dynamic cast; the record belongs to the manager and is overwritten by later checks: copy what
// you keep). Main thread only.

#include <memory>
#include <mutex>

#include <QObject>

#include "src/base/update/UpdateInfo.h"

class CUpdateMgrPrivate;

class CUpdateMgr : public QObject {
    Q_OBJECT
public:
    // The process's manager, made on first use in the calling (main) thread.
    static CUpdateMgr* GetInstance();

    explicit CUpdateMgr(QObject* parent = nullptr);
    ~CUpdateMgr() override;

    void StartCheck();
    CUpdateMgrPrivate* Private() const { return d.get(); }

signals:
    void signal_update_info_ready(const UpdateInfo* updateinfo);

private:
    std::mutex mMutex;
    std::unique_ptr<CUpdateMgrPrivate> d;
};
