#pragma once
// The promotion behind the news popup: fetches the promotion document from the first address that
// answers (on a thread of its own, never blocking the GUI), turns it into a ProDateStu with the
// picture for the screen's scale, and decides on the GUI thread, from the schedule kept in the
// settings and a random roll, whether the popup shows. At most one popup per run.

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>

#include "src/app/context/ProDateStu.h"

class PromotionFetcher : public QObject {
    Q_OBJECT
public:
    // Pictures above this many pixels are not decoded.
    static constexpr qint64 kMaxPicturePixels = 4096LL * 4096LL;

    using Downloader = std::function<QByteArray(const QString& url)>;
    using Roll = std::function<bool(int percent)>;

    explicit PromotionFetcher(QObject* parent = nullptr);
    // Aborts the request in flight, then joins the fetch thread.
    ~PromotionFetcher() override;

    void setScale(double scale);
    // The latest version the update service announced, and the running one.
    void setVersions(const QString& latest, const QString& current);
    void setRoll(Roll roll) { mRoll = std::move(roll); }
    bool isFetching() const { return mFetching.load(); }
    bool hasShownPopup() const { return mShown; }

    // "picture", "picture_150" or "picture_200" by the scale.
    static QString pictureKey(double scale);
    // The record of a promotion document; empty after any fault. `download` fetches the picture.
    static ProDateStu parse(const QByteArray& body, double scale, const QString& latest,
                            const QString& current, const Downloader& download);
    // The popup rule at `now`: true when the popup is to show (the schedule in the settings
    // is updated as it would be for a shown popup).
    bool applyPopupRule(const ProDateStu& record, const QDateTime& now);

public slots:
    // Starts a fetch over the addresses in order; dropped while a fetch runs.
    void onPopWebUrlStart(std::vector<std::string> urls);
    // The popup rule for a fetched record; emits showPopup when it passes.
    void onpopUrlDataInfoSlt(ProDateStu record);

signals:
    void sig_PopDataInfo(ProDateStu record);
    void showPopup(ProDateStu record);
    // The fetch thread ended (with or without a record).
    void fetchFinished();

private:
    void runFetch(std::vector<std::string> urls);
    // One GET on the calling thread; empty after a failure or an abort.
    QByteArray download(const QString& url);

    std::thread mThread;
    std::atomic<bool> mFetching{false};
    std::atomic<bool> mAbort{false};
    std::mutex mValuesMutex;
    double mScale = 1.0;
    QString mLatest;
    QString mCurrent;
    Roll mRoll;
    bool mShown = false;
};
