/*
 * Fills the shared version, news and error records from a JSON document and keeps a copy of the
 * news on disk. Construction loads the news from the cache file; Analyse then replaces the version
 * record and, outside upgrade mode, the news, and SaveNewsCache writes the news back. ParseNews
 * reads both the fetched document and the cache file, so the two must keep the same layout.
 * MergeNews needs the cache record to hold the earlier news while a new document is read.
 */
#include "src/base/update/private/JsonAnalyser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QSaveFile>
#include <QUrl>

#include "src/base/update/IUpdateApplication.h"
#include "src/base/update/UpdateError.h"
#include "src/base/update/VersionInfo.h"
#include "src/foundation/utils/Logging.h"

namespace {

// The cache is our own small file; anything much larger is not ours to read.
constexpr qint64 kMaxCacheBytes = 4 * 1024 * 1024;

QString Text(const QJsonValue& value) {
    return value.isString() ? value.toString() : QString();
}

// An address the dialogs may open or fetch: http or https only, else empty.
QString WebAddress(const QJsonValue& value) {
    const QString text = Text(value);
    if (text.isEmpty()) return text;
    const QUrl url(text);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))) return text;
    LOG_WARN("Update document address dropped: %s", text.toUtf8().constData());
    return QString();
}

QStringList Texts(const QJsonValue& value) {
    QStringList list;
    // A value that is no array gives an empty list. An element that is no string becomes an empty
    // entry, so positions are kept: "a", 5, "b" gives "a", "", "b".
    for (const QJsonValue& element : value.toArray()) list.append(Text(element));
    return list;
}

QString AppLanguage() {
    return QString::fromStdString(IUpdateApplication::Current()->GetLanguage());
}

}  // namespace

JsonAnalyser::JsonAnalyser(UpdateError* error, VersionInfo* version, NewsInfo* news)
    : mError(error), mVersion(version), mNews(news) {
    // The cache has to be read before the copy. The assignment leaves the language out, so the
    // news record gets its own only when ParseNews fills it.
    LoadNewsCache();
    *mNews = mCachedNews;
}

QString JsonAnalyser::AbnormalText() const {
    return tr(
        "Update information is abnormal. Please close the firewall or add this program to the whitelist "
        "and try again.");
}

QString JsonAnalyser::NewsCachePath() {
    const std::string folder = IUpdateApplication::Current()->GetDataFolder();
    if (folder.empty()) return QString();
    return QDir::fromNativeSeparators(QString::fromStdString(folder)) +
           QStringLiteral("/promote/NewsInfo.json");
}

// Malformed JSON takes no path of its own: fromJson yields a null document, its object is empty,
// and ParseUpdate refuses it for lack of "update". Empty data leaves the version record as it was;
// any other unusable document has already caused the reset.
bool JsonAnalyser::Analyse(const QByteArray& data, bool upgradeMode) {
    if (data.isEmpty()) {
        mError->text = AbnormalText();
        return false;
    }
    const QJsonObject root = QJsonDocument::fromJson(data).object();
    // A document replaces the whole record: nothing of a withdrawn notice may outlive it. The
    // pictures are kept only for the addresses the new document names again.
    const BannerImage oldBanner = mVersion->banner;
    const BannerImage oldForceBanner = mVersion->forceBanner;
    mVersion->ResetDocument();
    const bool usable = ParseUpdate(root);
    // Runs before the usable check, so a document refused for a missing date still keeps the
    // picture of the banner it names.
    if (oldBanner.HasImage() && mVersion->banner.url == oldBanner.url) mVersion->banner = oldBanner;
    if (oldForceBanner.HasImage() && mVersion->forceBanner.url == oldForceBanner.url)
        mVersion->forceBanner = oldForceBanner;
    if (!usable) {
        mError->text = AbnormalText();
        return false;
    }
    mVersion->valid = true;
    if (!upgradeMode) {
        ParseNews(root, mNews);
        MergeNews();
    }
    return true;
}

// Version and date are both required. The force part is read after that check, so a refused
// document sets no forced upgrade.
bool JsonAnalyser::ParseUpdate(const QJsonObject& root) {
    if (!root.contains(QLatin1String("update"))) return false;
    const QJsonObject update = root.value(QLatin1String("update")).toObject();
    if (update.contains(QLatin1String("version")))
        mVersion->version = Text(update.value(QLatin1String("version")));
    if (update.contains(QLatin1String("title"))) mVersion->title = Text(update.value(QLatin1String("title")));
    if (update.contains(QLatin1String("date"))) mVersion->date = Text(update.value(QLatin1String("date")));
    if (update.contains(QLatin1String("banner")))
        mVersion->banner.url = WebAddress(update.value(QLatin1String("banner")));
    if (update.contains(QLatin1String("url"))) mVersion->url = WebAddress(update.value(QLatin1String("url")));
    mVersion->log.clear();
    if (update.contains(QLatin1String("log"))) mVersion->log = Texts(update.value(QLatin1String("log")));
    if (mVersion->version.isEmpty() || mVersion->date.isEmpty()) return false;

    if (root.contains(QLatin1String("force"))) {
        const QJsonObject force = root.value(QLatin1String("force")).toObject();
        mVersion->hasForce = true;
        if (force.contains(QLatin1String("version")))
            mVersion->forceVersion = Text(force.value(QLatin1String("version")));
        if (force.contains(QLatin1String("title")))
            mVersion->forceTitle = Text(force.value(QLatin1String("title")));
        if (force.contains(QLatin1String("banner")))
            mVersion->forceBanner.url = WebAddress(force.value(QLatin1String("banner")));
        mVersion->forceMessage.clear();
        if (force.contains(QLatin1String("message")))
            mVersion->forceMessage = Texts(force.value(QLatin1String("message")));
        if (force.contains(QLatin1String("url")))
            mVersion->forceUrl = WebAddress(force.value(QLatin1String("url")));
    }
    return true;
}

void JsonAnalyser::ParseNews(const QJsonObject& root, NewsInfo* target) {
    target->rate = 30;
    target->lang =
        root.contains(QLatin1String("lang")) ? Text(root.value(QLatin1String("lang"))) : AppLanguage();
    // Without "rate" the 30 above stands; a rate that is not a whole number gives 0.
    if (root.contains(QLatin1String("rate"))) target->rate = root.value(QLatin1String("rate")).toInt(0);
    target->items.clear();
    // Leaving here keeps the items empty and `valid` at its former value; an empty "news" array
    // goes on and sets it.
    if (!root.contains(QLatin1String("news"))) return;
    for (const QJsonValue& value : root.value(QLatin1String("news")).toArray()) {
        const QJsonObject element = value.toObject();
        if (!element.contains(QLatin1String("id"))) continue;
        NewsItem item;
        item.id = element.value(QLatin1String("id")).toInt(0);
        // Without "ver" the other keys are ignored and the item stays a bare id, whose empty url
        // sends MergeNews to the cache.
        if (element.contains(QLatin1String("ver"))) {
            item.ver = element.value(QLatin1String("ver")).toInt(0);
            if (element.contains(QLatin1String("headline")))
                item.headline = Text(element.value(QLatin1String("headline")));
            if (element.contains(QLatin1String("subheading")))
                item.subheading = Text(element.value(QLatin1String("subheading")));
            if (element.contains(QLatin1String("url")))
                item.url = WebAddress(element.value(QLatin1String("url")));
            if (element.contains(QLatin1String("tag"))) item.tag = Texts(element.value(QLatin1String("tag")));
        }
        target->items.append(item);
    }
    target->valid = true;
}

// Completes the items that have no url from the cached item of the same id. A bare id 7 takes
// version, texts, tags and url of cached item 7, and stays bare if there is none. If the cache
// holds an id twice, the later entry wins, because the inner loop runs on.
void JsonAnalyser::MergeNews() {
    for (NewsItem& item : mNews->items) {
        if (!item.url.isEmpty()) continue;
        for (const NewsItem& cached : mCachedNews.items) {
            if (cached.id != item.id) continue;
            item.ver = cached.ver;
            item.headline = cached.headline;
            item.subheading = cached.subheading;
            item.tag = cached.tag;
            item.url = cached.url;
        }
    }
}

void JsonAnalyser::LoadNewsCache() {
    const QString path = NewsCachePath();
    if (path.isEmpty()) return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return;
    if (file.size() > kMaxCacheBytes) {
        LOG_WARN("News cache too large, ignored: %s", path.toUtf8().constData());
        return;
    }
    ParseNews(QJsonDocument::fromJson(file.readAll()).object(), &mCachedNews);
    // Only the items go; the rate read from the file stays. A file without "lang" passes, as
    // ParseNews gives it the application's language.
    if (mCachedNews.lang != AppLanguage()) mCachedNews.items.clear();
}

void JsonAnalyser::SaveNewsCache() {
    // The assignment skips the language, which is why it is copied by hand below. The record
    // changes before any file work, so CachedNews and MergeNews see the new items even if writing
    // fails.
    mCachedNews = *mNews;
    // The cache is kept in the language of the news it holds: an empty or stale language would
    // make the next start drop the items it was written for.
    mCachedNews.lang = mNews->lang;
    QJsonArray news;
    for (const NewsItem& item : mCachedNews.items) {
        QJsonObject element;
        element.insert(QLatin1String("id"), item.id);
        element.insert(QLatin1String("ver"), item.ver);
        element.insert(QLatin1String("headline"), item.headline);
        element.insert(QLatin1String("subheading"), item.subheading);
        element.insert(QLatin1String("url"), item.url);
        element.insert(QLatin1String("tag"), QJsonArray::fromStringList(item.tag));
        news.append(element);
    }
    QJsonObject root;
    root.insert(QLatin1String("news"), news);
    root.insert(QLatin1String("rate"), mCachedNews.rate);
    root.insert(QLatin1String("lang"), mCachedNews.lang);

    const QString path = NewsCachePath();
    if (path.isEmpty()) return;
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        LOG_WARN("News cache folder not made: %s", path.toUtf8().constData());
        return;
    }
    // Written aside and renamed, so a reader never meets half a cache.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        LOG_WARN("News cache not written: %s", path.toUtf8().constData());
        return;
    }
    file.write(QJsonDocument(root).toJson(QJsonDocument::Indented));
    // An earlier failed write makes commit fail too and leaves the old file in place, so the
    // result of write needs no test of its own.
    if (!file.commit()) LOG_WARN("News cache not written: %s", path.toUtf8().constData());
}
