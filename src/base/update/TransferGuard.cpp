/*
 * Ties a reply's signals and two timers to one outcome: the first broken limit lands in Refuse,
 * which records the reason and aborts the reply. OnHead judges the announced length, OnProgress
 * and Take the bytes that came, and OnWindow the bytes of the last window. Since Take and Qt's
 * progress may count the same bytes, the larger of the two counts, not their sum.
 */
#include "src/base/update/TransferGuard.h"

#include <algorithm>

#include <QNetworkAccessManager>
#include <QNetworkReply>

TransferGuard::TransferGuard(QNetworkReply* reply, const TransferLimits& limits)
    : QObject(reply),
      mReply(reply),
      mLimits(limits),
      mHead(reply->operation() == QNetworkAccessManager::HeadOperation) {
    if (mLimits.readBufferBytes > 0) reply->setReadBufferSize(mLimits.readBufferBytes);
    connect(reply, &QNetworkReply::metaDataChanged, this, &TransferGuard::OnHead, Qt::DirectConnection);
    connect(
        reply, &QNetworkReply::downloadProgress, this,
        [this](qint64 received, qint64) { OnProgress(received); }, Qt::DirectConnection);
    // Nothing to watch once the answer is complete.
    connect(reply, &QNetworkReply::finished, this, [this]() {
        mDeadline.stop();
        mWindow.stop();
    });
    if (mLimits.deadlineMs > 0) {
        mDeadline.setSingleShot(true);
        connect(&mDeadline, &QTimer::timeout, this, [this]() { Refuse(mLimits.DeadlineBreach()); });
        mDeadline.start(mLimits.deadlineMs);
    }
    if (mLimits.WatchesRate()) {
        connect(&mWindow, &QTimer::timeout, this, &TransferGuard::OnWindow);
        mWindow.start(mLimits.rateWindowMs);
    }
}

bool TransferGuard::Take(qint64 bytes) {
    mTaken += bytes;
    return Check();
}

bool TransferGuard::Check() {
    if (Breached()) return false;
    const QString breach = mLimits.BodyBreach(Received());
    if (breach.isEmpty()) return true;
    Refuse(breach);
    return false;
}

void TransferGuard::Refuse(const QString& reason) {
    if (Breached()) return;
    // The reason is set before the abort, because abort emits finished at once and a reader's
    // handler may then ask Breach.
    mBreach = reason;
    mDeadline.stop();
    mWindow.stop();
    if (mReply->isRunning()) mReply->abort();
}

void TransferGuard::OnHead() {
    if (mHead || mLimits.maxBodyBytes < 0) return;
    bool ok = false;
    const qint64 announced = mReply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
    const QString breach = ok ? mLimits.AnnouncedBreach(announced) : QString();
    if (!breach.isEmpty()) Refuse(breach);
}

void TransferGuard::OnProgress(qint64 received) {
    if (mHead) return;
    // Qt's count of the body so far; readers that take blocks count them too (whichever is ahead).
    mProgressed = std::max(mProgressed, received);
    Check();
}

void TransferGuard::OnWindow() {
    // The bytes since the last tick are what counts: at 1024 bytes per second over 20000 ms, 20480
    // bytes pass and 20479 do not.
    const qint64 arrived = Received() - mWindowStartBytes;
    mWindowStartBytes = Received();
    const QString breach = mLimits.RateBreach(arrived);
    if (!breach.isEmpty()) Refuse(breach);
}
