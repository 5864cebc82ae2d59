/*
 * Fetches a promotion document on a worker thread and decides on the object's own thread whether
 * it becomes a popup. onPopWebUrlStart starts runFetch, which copies the scale and versions under
 * the mutex, tries the addresses until one gives a body and sends parse's record through
 * sig_PopDataInfo. That connection is queued, so applyPopupRule, with mShown and the settings,
 * runs outside the worker. mFetching admits one fetch at a time, and mAbort lets the destructor
 * end a running one.
 */
#include "src/app/app/PromotionFetcher.h"

#include <QBuffer>
#include <QEventLoop>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include "src/app/app/CNuvrelApp.h"
#include "src/app/app/NetworkData.h"
#include "src/app/settings/CGlobal.h"
#include "src/foundation/utils/VersionOperations.h"

namespace {
constexpr const char* kDateFormat = "yyyy-MM-dd";

// Whole days from `from` to `to`; 0 when either does not parse.
qint64 daysBetween(const QDate& from, const QDate& to) {
    if (!from.isValid() || !to.isValid()) return 0;
    return from.daysTo(to);
}

// A text that is not a version is never newer.
bool isNewer(const QString& latest, const QString& current) {
    try {
        return Version(latest.toStdString()).IsNewerThan(Version(current.toStdString()));
    } catch (const std::exception&) {
        return false;
    }
}

QImage decodePicture(const QByteArray& body) {
    if (body.isEmpty()) return {};
    QBuffer buffer;
    buffer.setData(body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // The size is checked before the picture is read, so an oversized one is never decoded. The
    // product is taken in 64 bits because 65536 x 65536 would not fit in 32.
    if (!size.isValid() || qint64(size.width()) * size.height() > PromotionFetcher::kMaxPicturePixels)
        return {};
    QImage image;
    if (!reader.read(&image)) return {};
    return image;
}
}  // namespace

PromotionFetcher::PromotionFetcher(QObject* parent) : QObject(parent) {
    // A queued signal copies its argument through the registered type, so the record needs this
    // registration.
    qRegisterMetaType<ProDateStu>("ProDateStu");
    mRoll = [](int percent) { return CNuvrelApp::rollPercent(percent); };
    connect(this, &PromotionFetcher::sig_PopDataInfo, this, &PromotionFetcher::onpopUrlDataInfoSlt,
            Qt::QueuedConnection);
}

PromotionFetcher::~PromotionFetcher() {
    // The flag is set before the join: download's timer sees it within about 50 ms and aborts the
    // request, which otherwise would hold up the join until it ended by itself.
    mAbort = true;
    if (mThread.joinable()) mThread.join();
}

void PromotionFetcher::setScale(double scale) {
    std::lock_guard lock(mValuesMutex);
    mScale = scale;
}

void PromotionFetcher::setVersions(const QString& latest, const QString& current) {
    std::lock_guard lock(mValuesMutex);
    mLatest = latest;
    mCurrent = current;
}

QString PromotionFetcher::pictureKey(double scale) {
    // A scale of 1.25 takes the plain picture, 1.5 and 1.75 take picture_150, 2.0 and above take
    // picture_200.
    if (scale < 1.5) return QStringLiteral("picture");
    if (scale < 2.0) return QStringLiteral("picture_150");
    return QStringLiteral("picture_200");
}

ProDateStu PromotionFetcher::parse(const QByteArray& body, double scale, const QString& latest,
                                   const QString& current, const Downloader& download) {
    ProDateStu record;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return record;
    const QJsonObject root = document.object();
    // The entry oldfull is for a running version older than the announced one. If either text is
    // no version, full is used.
    const QString key = isNewer(latest, current) ? QStringLiteral("oldfull") : QStringLiteral("full");
    if (root.isEmpty() || !root.value(key).isObject()) return record;
    const QJsonObject entry = root.value(key).toObject();
    if (entry.isEmpty()) return record;
    // The picture address sits at the root, not in the entry. A failed download or decode leaves
    // only the picture null; the texts still fill the record.
    const QString picture = root.value(pictureKey(scale)).toString();
    if (!picture.isEmpty() && download) record.picture = decodePicture(download(picture));
    record.title = entry.value("title").toString();
    record.url = entry.value("url").toString();
    record.zeroTime = entry.value("zero_time").toString();
    record.label = entry.value("label").toString();
    record.button = entry.value("button").toString();
    // Missing or non-numeric values become 0, which for maxCount means no limit in applyPopupRule.
    record.maxCount = entry.value("max_count").toInt();
    record.rate = entry.value("rate").toInt();
    record.nextRate = entry.value("next_rate").toInt();
    for (const QJsonValue& detail : entry.value("details").toArray()) {
        record.details << (detail.isString() ? detail.toString() : detail.toVariant().toString());
    }
    return record;
}

void PromotionFetcher::onPopWebUrlStart(std::vector<std::string> urls) {
    // A fetch already under way keeps going; the GUI never waits for one.
    if (mFetching.exchange(true)) return;
    if (mThread.joinable()) mThread.join();  // finished: returns at once
    mAbort = false;
    mThread = std::thread([this, urls = std::move(urls)] { runFetch(urls); });
}

QByteArray PromotionFetcher::download(const QString& url) {
    NetworkData data;
    // The fetch thread runs no event loop of its own, so this one delivers both the reply and the
    // timer below.
    QEventLoop loop;
    QByteArray body;
    QObject::connect(&data, &NetworkData::sig_urlDatainfo, &loop, [&](QByteArray received) {
        body = std::move(received);
        loop.quit();
    });
    // The window's end aborts the request in flight instead of waiting out its time-out.
    QTimer abortCheck;
    QObject::connect(&abortCheck, &QTimer::timeout, &data, [&] {
        if (mAbort.load()) data.abort();
    });
    abortCheck.start(50);
    data.requestUrlData(url);
    loop.exec();
    return body;
}

void PromotionFetcher::runFetch(std::vector<std::string> urls) {
    double scale;
    QString latest;
    QString current;
    {
        std::lock_guard lock(mValuesMutex);
        scale = mScale;
        latest = mLatest;
        current = mCurrent;
    }
    for (const std::string& url : urls) {
        if (mAbort.load()) break;
        const QByteArray body = download(QString::fromStdString(url));
        // An empty body moves on to the next address. The first non-empty one ends the search even
        // if parse finds nothing in it; applyPopupRule then rejects the record for its empty
        // title.
        if (body.isEmpty()) continue;
        if (mAbort.load()) break;
        const ProDateStu record =
            parse(body, scale, latest, current, [this](const QString& address) { return download(address); });
        emit sig_PopDataInfo(record);
        break;
    }
    mFetching = false;
    emit fetchFinished();
}

bool PromotionFetcher::applyPopupRule(const ProDateStu& record, const QDateTime& now) {
    if (record.title.isEmpty() || record.details.isEmpty() || record.button.isEmpty()) return false;
    PromotionSettings& promotion = CGlobal::getInstance()->promotionSettings();
    const QDate today = now.date();
    const QDate shown = QDate::fromString(promotion.getPopShowDate(), kDateFormat);
    if (daysBetween(shown, today) <= 0) return false;  // one popup per calendar day
    const QDate zero = QDate::fromString(record.zeroTime, kDateFormat);
    if (daysBetween(today, zero) <= 0) {
        const QString stored = promotion.getPopZeroDate();
        if (stored.isEmpty() || stored != record.zeroTime) {
            promotion.setPopZeroDate(record.zeroTime);
            promotion.setPopShowCount(0);
            promotion.setPopNextRate(false);
        }
    }
    // With a maxCount of 3, a stored count of 2 still passes and becomes 3, which blocks the next
    // popup.
    if (record.maxCount != 0 && promotion.getPopShowCount() >= record.maxCount) return false;
    const int chance = promotion.getPopNextRate() ? record.nextRate : record.rate;
    // The roll comes after the schedule checks and the settings are written only once it passes,
    // so a lost roll uses up neither the day nor the count.
    if (!mRoll || !mRoll(chance) || mShown) return false;
    mShown = true;
    promotion.setPopShowDate(today.toString(kDateFormat));
    promotion.setPopShowCount(promotion.getPopShowCount() + 1);
    return true;
}

void PromotionFetcher::onpopUrlDataInfoSlt(ProDateStu record) {
    if (applyPopupRule(record, QDateTime::currentDateTime())) emit showPopup(record);
}
