#include "src/base/update/private/CUpdateMgrPrivate.h"

#include <string>
#include <vector>

#include <QCoreApplication>
#include <QUrl>

#include "src/base/update/BannerImage.h"
#include "src/base/update/IUpdateApplication.h"
#include "src/base/update/private/HttpDownloader.h"
#include "src/base/update/private/JsonAnalyser.h"
#include "src/foundation/utils/Logging.h"

CUpdateMgrPrivate::CUpdateMgrPrivate(QObject* parent) : QObject(parent) {
    mSecondaryInfos.append(&mNewsInfo);
    mAnalyser = std::make_unique<JsonAnalyser>(&mErrorInfo, &mVersionInfo, &mNewsInfo);
    HttpDownloader::GetInstance();
}

CUpdateMgrPrivate::~CUpdateMgrPrivate() {
    disconnect();
    // The process's manager goes after the application object; then no transfer runs any more.
    if (QCoreApplication::instance() == nullptr) return;
    HttpDownloader::GetInstance().AbortAll();
    QCoreApplication::removePostedEvents(this);
}

void CUpdateMgrPrivate::StartCheck(bool upgrade) {
    if (mCheckStarted && upgrade && !mCheckFinished.load()) return;
    if (!mCheckStarted && upgrade)
        for (UpdateInfo* info : mSecondaryInfos) info->sent = true;
    mCheckStarted = true;
    mCheckFinished.exchange(false);
    LOG_INFO("Update Manager Start Check Update, %s!", upgrade ? "upd" : "msg");

    const std::shared_ptr<IUpdateApplication> application = IUpdateApplication::Current();
    const std::vector<std::string> servers = application->GetUpdateLogUrls();
    const int index = application->GetUpdateServerIndex();
    // An index outside the list (a shorter list replaced the one the dialog counted in) has no
    // server to ask: the dialog hears the same as with no list at all.
    if (index < 0 || static_cast<size_t>(index) >= servers.size()) {
        mErrorInfo = UpdateError();
        mErrorInfo.text = tr("No valid update server found!");
        EmitInfo(&mErrorInfo);
        mCheckFinished.exchange(true);
        return;
    }
    const QString server = QString::fromStdString(servers[static_cast<size_t>(index)]);
    LOG_INFO("Request update log info from %s", server.toUtf8().constData());
    HttpDownloader::GetInstance().Download(DownloadRequest(
        QUrl(server), QByteArray(), QStringLiteral("application/json"), this, "onUpdateDownloadFinished",
        upgrade ? QStringLiteral("upgrade") : QStringLiteral("update"), nullptr, nullptr, false));
}

void CUpdateMgrPrivate::onUpdateDownloadFinished(int httpStatusCode, QString httpError,
                                                 const QByteArray& data, const QString& note, void*, void*) {
    if (note != QLatin1String("update") && note != QLatin1String("upgrade")) return;
    mCheckFinished.exchange(true);
    mErrorInfo = UpdateError();
    // A transfer that failed after a good head has status 200 and no document: its error says why.
    if (httpStatusCode != 200 || !httpError.isEmpty()) {
        // An answer the transfer layer did not count as failed still needs words for the dialog; a
        // server's refusal reads as its status, anything else as what failed.
        if (httpError.isEmpty())
            mErrorInfo.text = QStringLiteral("HTTP status %1").arg(httpStatusCode);
        else if (httpStatusCode >= 300)
            mErrorInfo.text = httpError;
        else
            mErrorInfo.text = tr("The update check failed: %1").arg(httpError);
        LOG_WARN("Update check failed: %s", mErrorInfo.text.toUtf8().constData());
        emit signal_update_info_ready(&mErrorInfo);
        return;
    }
    if (!mAnalyser->Analyse(data, note == QLatin1String("upgrade"))) {
        EmitInfo(&mErrorInfo);
        return;
    }
    if (!mVersionInfo.RequestBanners(this)) EmitInfo(&mVersionInfo);
    for (UpdateInfo* info : mSecondaryInfos)
        if (!info->RequestBanners(this) && mVersionInfo.sent) EmitInfo(info);
}

void CUpdateMgrPrivate::onImgDownloadFinished(int httpStatusCode, QString, const QByteArray& data,
                                              const QString& note, void* userdata1, void* userdata2) {
    if (auto* banner = static_cast<BannerImage*>(userdata2)) {
        // The answer for an address a later document no longer names belongs to nobody.
        if (banner->url != note) return;
        // A failed fetch ends the banner's wait without a picture; an error page is no picture.
        banner->SetImage(httpStatusCode == 200 ? data : QByteArray());
    }
    auto* info = static_cast<UpdateInfo*>(userdata1);
    if (info != nullptr && info->AllBannersResolved()) EmitInfo(info);
}

void CUpdateMgrPrivate::EmitInfo(UpdateInfo* info) {
    if (!info->IsReady()) return;
    if (info->sent && info != &mErrorInfo && info != &mVersionInfo) return;
    if (info == &mNewsInfo) mAnalyser->SaveNewsCache();
    emit signal_update_info_ready(info);
    info->sent = true;
    if (info == &mVersionInfo)
        for (UpdateInfo* secondary : mSecondaryInfos)
            if (secondary->IsReady() && !secondary->sent) EmitInfo(secondary);
}
