// Fuzz entry of what the update engine reads from servers: a version file's bytes (one xz stream of
// JSON), the service documents' JSON text, task lists and the update-check document with its news
// cache. Every input gives a clean result or a clean error; the
// checks abort when a promise of the readers breaks.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include "src/foundation/log/CLog.h"
#include "src/base/update/DeviceModelUrl.h"
#include "src/base/update/IUpdateApplication.h"
#include "src/base/update/ModelSizeInfo.h"
#include "src/base/update/ModelUpdateInfo.h"
#include "src/base/update/ModuleUrlControl.h"
#include "src/base/update/UpdateError.h"
#include "src/base/update/UpdateLogUrlControl.h"
#include "src/base/update/UpdateTask.h"
#include "src/base/update/UpdateTaskManager.h"
#include "src/base/update/VersionInfo.h"
#include "src/base/update/VersionInfoList.h"
#include "src/base/update/private/JsonAnalyser.h"
#include "src/foundation/utils/BvException.h"
#include "src/platform/lzma/lzmahelper.h"

namespace {

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "fuzz_update_documents: broken promise: %s\n", what);
        std::abort();
    }
}

// A list that loads writes text that loads to the same list.
void CheckVersionList(const std::vector<uint8_t>& bytes) {
    VersionInfoList list;
    if (!list.LoadData(bytes)) return;
    const std::string text = list.ToJsonString();
    const auto packed = LzmaHelper::CompressM2M(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    VersionInfoList again;
    Require(again.LoadData(packed), "a written version list loads");
    Require(again.mVersions == list.mVersions, "a version list survives writing");
}

template <typename Record, typename Check>
void CheckDocument(const std::string& text, Check check) {
    Record record;
    try {
        record.Parse(text);
    } catch (const BvException&) {
        return;
    }
    check(record);
    Require(record.ToJsonString() == "{}", "documents write nothing back");
}

// The application's values for the update-check reader: English and a scratch data folder.
class FuzzUpdateApplication : public IUpdateApplication {
public:
    std::vector<std::string> GetUpdateLogUrls() override { return {}; }
    int GetUpdateServerIndex() override { return 0; }
    std::string GetLanguage() override { return "en"; }
    std::string GetDataFolder() override { return folder; }
    std::string folder;
};

bool IsWebAddressOrEmpty(const QString& text) {
    if (text.isEmpty()) return true;
    const QString scheme = QUrl(text).scheme().toLower();
    return scheme == "http" || scheme == "https";
}

bool SameItems(const QList<NewsItem>& a, const QList<NewsItem>& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].id != b[i].id || a[i].ver != b[i].ver || a[i].headline != b[i].headline ||
            a[i].subheading != b[i].subheading || a[i].url != b[i].url || a[i].tag != b[i].tag)
            return false;
    }
    return true;
}

// The update-check document in both modes, and the same bytes as a news cache: a usable document
// has its version and date and only web addresses; news written to the cache read back the same.
void CheckUpdateDocument(const QByteArray& bytes) {
    static QTemporaryDir scratch;
    static const auto application = [] {
        auto app = std::make_shared<FuzzUpdateApplication>();
        app->folder = scratch.path().toStdString();
        IUpdateApplication::Install(app);
        return app;
    }();
    (void)application;
    const QString cache = JsonAnalyser::NewsCachePath();
    QDir().mkpath(scratch.path() + "/promote");
    {
        QFile file(cache);
        Require(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "the scratch cache can be written");
        file.write(bytes);
    }
    for (const bool upgrade : {true, false}) {
        UpdateError error;
        VersionInfo version;
        NewsInfo news;
        JsonAnalyser analyser(&error, &version, &news);
        const bool usable = analyser.Analyse(bytes, upgrade);
        Require(usable == version.valid, "a usable document makes the record valid");
        Require(usable || !error.text.isEmpty(), "an unusable document says why");
        Require(version.banners.size() == 2 && version.banners[0] == &version.banner &&
                    version.banners[1] == &version.forceBanner,
                "the record's pictures are its own");
        if (!usable) continue;
        Require(!version.version.isEmpty() && !version.date.isEmpty(),
                "a usable document has version and date");
        for (const QString& address :
             {version.url, version.forceUrl, version.banner.url, version.forceBanner.url})
            Require(IsWebAddressOrEmpty(address), "only web addresses are kept");
        for (const NewsItem& item : news.items)
            Require(IsWebAddressOrEmpty(item.url), "news link the web only");
        if (upgrade || !news.valid) continue;
        analyser.SaveNewsCache();
        NewsInfo again;
        JsonAnalyser reader(&error, &version, &again);
        if (news.lang == "en") Require(SameItems(again.items, news.items), "saved news read back the same");
    }
    QFile::remove(cache);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        // Refused inputs are logged; the run's output stays readable without them.
        CLogSetLogFunc([](const CLogRecord&) {});
        return true;
    }();
    (void)quiet;
    const std::vector<uint8_t> bytes(data, data + size);
    CheckVersionList(bytes);
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The same text as a server's version reply would carry it.
    CheckVersionList(LzmaHelper::CompressM2M(data, size));

    // A task list reads whole tasks or stops with its one error; every task is the manager's.
    {
        UpdateTaskManager manager;
        try {
            manager.Parse(text);
        } catch (const BvException& error) {
            Require(std::string(error.what()) == "Unserialize task info file failed" ||
                        std::string(error.what()).find("json") != std::string::npos,
                    "a task list fails with its own texts");
        }
        for (UpdateTask* task : manager.Tasks())
            Require(task->parent() == &manager, "tasks belong to the manager");
    }
    CheckDocument<ModuleUrlControl>(text, [](const ModuleUrlControl& r) {
        for (const auto& entry : r.mUrls) Require(!entry.second.empty(), "modules list at least one URL");
    });
    CheckDocument<UpdateLogUrlControl>(text, [](const UpdateLogUrlControl& r) {
        for (const auto& entry : r.mUpgradeLogUrls) Require(!entry.second.empty(), "languages list a page");
        for (const auto& entry : r.mPromotionUrls) Require(!entry.second.empty(), "languages list a page");
        (void)r.GetUpgradeLogUrls("de");
    });
    CheckDocument<DeviceModelUrl>(text, [](const DeviceModelUrl&) {});
    CheckDocument<ModelUpdateInfo>(text, [](const ModelUpdateInfo& r) {
        Require(r.mModels.size() == r.mModelList.size(), "the model list holds what the map holds");
    });
    CheckDocument<ModelSizeInfo>(text, [](const ModelSizeInfo&) {});
    CheckUpdateDocument(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    return 0;
}
