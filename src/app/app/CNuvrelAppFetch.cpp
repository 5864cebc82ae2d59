// The background fetches of the update service: the server addresses (at most once per day and
// language) and a device's model configuration.
#include <chrono>
#include <thread>

#include <QDate>
#include <QDir>
#include <QRegularExpression>

#include "src/app/app/AppUpdates.h"
#include "src/app/app/CNuvrelApp.h"
#include "src/app/settings/CGlobal.h"
#include "src/foundation/log/CLog.h"
#include "src/base/update/UpdateClientFunctions.h"

namespace {
// Two fetches share the proxy set-up and one stop flag. The server-address fetch first tries the
// answer saved in the promotion settings; otherwise it asks the server, saves model servers, hands
// update servers to the update object and signals promotion pages. The model fetch turns a device
// name into a key, asks the servers which folder serves that key and downloads its config.json.
// Shutdown has to raise the stop flag before joining, or the joins wait for the requests to run
// their course.
constexpr const char* kDateFormat = "yyyy-MM-dd";

QStringList toStrings(const std::vector<std::string>& list) {
    QStringList result;
    for (const std::string& item : list) result << QString::fromStdString(item);
    return result;
}

}  // namespace

std::vector<std::string> CNuvrelApp::getPromotionUrls() const {
    std::lock_guard lock(mPromotionMutex);
    return mPromotionUrls;
}

void CNuvrelApp::stopServerFetches() {
    {
        // The flag changes under the mutex the delay waits on; otherwise the wake could fall
        // between the waiter's check and its sleep and be lost, costing the full delay.
        std::lock_guard lock(mFetchStopMutex);
        mFetchStop = true;
    }
    mFetchStopWake.notify_all();
}

void CNuvrelApp::joinServerFetch() {
    if (mServerFetchThread.joinable()) mServerFetchThread.join();
}

void CNuvrelApp::joinModelConfigFetch() {
    if (mModelConfigThread.joinable()) mModelConfigThread.join();
}

// Replaces the previous list, so a repeated detection leaves no duplicates. Order matters:
// modelDeviceKey uses the first entry.
void CNuvrelApp::setTensorRtDevices(bool supported, std::vector<std::pair<QString, QString>> devices) {
    mEnvironment->tensorRtSupported = supported;
    mEnvironment->tensorRtDevices.clear();
    for (const auto& [name, key] : devices)
        mEnvironment->tensorRtDevices.push_back({name.toStdString(), key.toStdString()});
}

// The first listed key serves whichever NVIDIA device is named; the name is only searched for
// "nvidia" in any case, not matched against the list.
QString CNuvrelApp::modelDeviceKey(const QString& deviceName) const {
    if (mEnvironment->tensorRtSupported && !mEnvironment->tensorRtDevices.empty() &&
        deviceName.toLower().contains(QLatin1String("nvidia")))
        return QString::fromStdString(mEnvironment->tensorRtDevices.front().modelKey);
    return QStringLiteral("default");
}

// The pattern alone would accept "." and "..", since dots are allowed, so both are ruled out by
// comparison. "v1.2_x" passes; "a/b" and an empty name fail.
bool CNuvrelApp::isSafeModelFolder(const QString& folder) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._-]+$"));
    return folder != QLatin1String(".") && folder != QLatin1String("..") && plain.match(folder).hasMatch();
}

void CNuvrelApp::fetchServerAddresses(bool delay) {
    CLogLog1(LOGLEVEL_INFO, kSourceName, __LINE__, "Try to fetch server addresses");
    mServerFetchRunning = true;
    ModelSettings& modelSettings = CGlobal::getInstance()->modelSettings();
    PromotionSettings& promotion = CGlobal::getInstance()->promotionSettings();
    const bool releaseTest = commandLine().releaseTest;
    const QString language = mCurrentLanguage;
    // Taken before the delay and the requests: a fetch starting at 23:59:58 and ending after
    // midnight is stamped with the old day, so the next call sees a difference of 1 and asks
    // again.
    const QString today = QDate::currentDate().toString(kDateFormat);

    if (!releaseTest && !promotion.getFetchDate().isEmpty()) {
        const QDate fetched = QDate::fromString(promotion.getFetchDate(), kDateFormat);
        if (fetched.isValid() && fetched.daysTo(QDate::currentDate()) == 0 &&
            promotion.getFetchLang() == language) {
            const QString version = promotion.getFetchVersion();
            const QStringList logUrls = promotion.getLogUrls();
            const QStringList promotionUrls = promotion.getPromotionUrls();
            // A saved answer without log addresses does not count as one; control falls through to
            // the real fetch.
            if (!logUrls.isEmpty()) {
                std::vector<std::string> servers;
                for (const QString& url : logUrls) {
                    servers.push_back(url.toStdString());
                    CLogLog1(LOGLEVEL_INFO, kSourceName, __LINE__, "Update log url %s",
                             url.toUtf8().constData());
                }
                std::vector<std::string> promotions;
                {
                    std::lock_guard lock(mPromotionMutex);
                    for (const QString& url : promotionUrls) mPromotionUrls.push_back(url.toStdString());
                    // Copied under the lock and emitted after it is released, because a directly
                    // connected slot calling getPromotionUrls would otherwise lock the same
                    // non-recursive mutex twice.
                    promotions = mPromotionUrls;
                }
                mUpdates->serversFetched(servers, version, true);
                if (!promotions.empty()) emit sendPopWebUrls(promotions);
                mServerFetchRunning = false;
                CLogLog1(LOGLEVEL_INFO, kSourceName, __LINE__,
                         "Already fetched today, will refetch next day.");
                return;
            }
        }
    }
    // A raised stop flag (the application ends) ends the fetch where it stands.
    const auto stopped = [this] {
        if (!mFetchStop) return false;
        mServerFetchRunning = false;
        return true;
    };
    if (delay && !releaseTest) {
        std::unique_lock lock(mFetchStopMutex);
        // Ends after five seconds or as soon as the flag is raised; a flag already up skips the
        // wait.
        mFetchStopWake.wait_for(lock, std::chrono::seconds(5), [this] { return mFetchStop.load(); });
    }
    if (stopped()) return;
    applyNetworkProxy();

    const std::string address = AppUpdates::upgradeInfoUrl().toStdString();
    QStringList models = toStrings(FetchUrlList(address, &mFetchStop));
    if (stopped()) return;
    // An empty answer falls back to the addresses in use, so a failed request does not wipe the
    // saved next list.
    if (models.isEmpty()) models = modelSettings.getModelsBaseUrls();
    modelSettings.setModelsBaseUrlsNext(models);
    // Addresses already in use stay unchanged here; the new ones go only to the next list, except
    // in a release test or when there were none.
    if (releaseTest || modelSettings.getModelsBaseUrls().isEmpty()) modelSettings.setModelsBaseUrls(models);

    std::string version;
    std::vector<std::string> promotions;
    const std::vector<std::string> logUrls =
        FetchServerAddressList(address, language.toStdString(), &version, &promotions, &mFetchStop);
    if (stopped()) return;
    for (const std::string& url : logUrls)
        CLogLog1(LOGLEVEL_INFO, kSourceName, __LINE__, "Update log url %s", url.c_str());
    {
        std::lock_guard lock(mPromotionMutex);
        mPromotionUrls = promotions;
    }
    const QString versionText = QString::fromStdString(version);
    mUpdates->serversFetched(logUrls, versionText, false);
    if (!promotions.empty()) emit sendPopWebUrls(promotions);
    mServerFetchRunning = false;
    CLogLog1(LOGLEVEL_INFO, kSourceName, __LINE__,
             "Fetch server addresses done. Model download servers get: %s, Update servers get: %s, Promotion "
             "servers get: %s",
             models.isEmpty() ? "No" : "Yes", logUrls.empty() ? "No" : "Yes",
             promotions.empty() ? "No" : "Yes");
    // Only an answer with log addresses is stamped, so after a failed fetch the next call goes to
    // the server again.
    if (!logUrls.empty()) {
        promotion.setFetchDate(today);
        promotion.setFetchLang(language);
        promotion.setFetchVersion(versionText);
        promotion.setLogUrls(toStrings(logUrls));
        promotion.setPromotionUrls(toStrings(promotions));
    }
}

void CNuvrelApp::updateCurAIConfig(QString deviceName, bool isSwitching) {
    // Assigning to a std::thread that is still joinable terminates the program, so the earlier
    // fetch is waited for, and the caller blocks meanwhile.
    if (mModelConfigThread.joinable()) mModelConfigThread.join();
    mModelConfigThread =
        std::thread([this, deviceName, isSwitching] { fetchModelConfig(deviceName, isSwitching); });
}

void CNuvrelApp::fetchModelConfig(const QString& deviceName, bool isSwitching) {
    applyNetworkProxy();
    ModelSettings& models = CGlobal::getInstance()->modelSettings();
    const QString deviceKey = modelDeviceKey(deviceName);
    const QStringList servers =
        toStrings(FetchUrlList(AppUpdates::upgradeInfoUrl().toStdString(), &mFetchStop));
    if (mFetchStop) return;
    if (servers.isEmpty()) {
        CLogLog1(LOGLEVEL_WARN, kSourceName, __LINE__,
                 "Can't fetch model file download urls, may cause downloadomg model file failure!!!");
        return;
    }
    // A device switch puts the fetched servers into use at once, unlike the address fetch.
    if (isSwitching || commandLine().releaseTest || models.getModelsBaseUrls().isEmpty())
        models.setModelsBaseUrls(servers);
    models.setModelsBaseUrlsNext(servers);

    const QString category = mModelConfigCategory;
    QString folder;
    for (const QString& server : servers) {
        folder = FetchDeviceModelUrl(server, category, deviceKey, &mFetchStop);
        // The first server that names a folder decides; later ones are not asked.
        if (!folder.isEmpty()) break;
    }
    if (folder.isEmpty()) return;
    // The folder name comes from the server and becomes a local folder: one plain name only.
    if (!isSafeModelFolder(folder)) {
        CLogLog1(LOGLEVEL_WARN, kSourceName, __LINE__, "refused model folder name from the server: %s",
                 folder.toUtf8().constData());
        return;
    }
    const QString modelPath = models.getModelPath();
    if (modelPath.isEmpty()) return;
    const QString target = QDir(modelPath).filePath(category + "/" + folder + "/config.json");
    // Starts again from the first server, not the one that named the folder, and stops at the
    // first success. No slash is added after the server address, so it must end with one.
    for (const QString& server : servers) {
        if (DownloadFileSync(server + category + "/" + folder + "/config.json", target)) break;
    }
}
