#include "src/base/update/CUpdateMgr.h"

#include "src/base/update/private/CUpdateMgrPrivate.h"

CUpdateMgr* CUpdateMgr::GetInstance() {
    static CUpdateMgr instance;
    return &instance;
}

CUpdateMgr::CUpdateMgr(QObject* parent) : QObject(parent), d(std::make_unique<CUpdateMgrPrivate>()) {
    qRegisterMetaType<const UpdateInfo*>();
    // Queued, so a result is always announced on a later turn of the event loop.
    connect(d.get(), &CUpdateMgrPrivate::signal_update_info_ready, this,
            &CUpdateMgr::signal_update_info_ready, Qt::QueuedConnection);
}

CUpdateMgr::~CUpdateMgr() = default;

void CUpdateMgr::StartCheck() {
    std::lock_guard<std::mutex> lock(mMutex);
    d->StartCheck(true);
}
