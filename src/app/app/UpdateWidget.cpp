/*
 * Runs the update dialog from the first check to the start of the update. The constructor shows
 * the checking look and either fetches the update servers or calls startCheck at once; the answer
 * arrives in onUpdate_info_ready, which shows a version, tries the next server or shows the error.
 * One button serves all states: onUpNowBtnClick picks its action from mAnswered, mHasLink,
 * mDownloading and mNeedsUpdate, not from the button's text. Progress and failure are painted over
 * mContent by eventFilter, so onUpgradeProcess only stores its numbers and asks for a repaint.
 */
#include "src/app/app/UpdateWidget.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include "src/app/services/AppEvents.h"
#include "src/app/services/IAppUpdater.h"
#include "src/app/settings/CLanguage.h"
#include "src/platform/component/CSplitLine.h"
#include "src/platform/component/CTextButton.h"
#include "src/platform/component/CTextLabel.h"
#include "src/platform/component/ComponentFunctions.h"
#include "src/app/loadprocess/upLogWidget.h"
#include "src/ui/kit/UIStyle.h"
#include "src/base/update/BannerImage.h"
#include "src/base/update/CUpdateMgr.h"
#include "src/base/update/UpdateError.h"
#include "src/base/update/VersionInfo.h"
#include "src/foundation/utils/VersionOperations.h"

namespace {
QImage decodeBanner(const QByteArray& bytes) {
    if (bytes.isEmpty()) return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // The limit is tested before the picture is read. The 64-bit product keeps large dimensions
    // from overflowing and slipping under it.
    if (!size.isValid() || qint64(size.width()) * size.height() > UpdateWidget::kMaxBannerPixels) return {};
    QImage image;
    reader.read(&image);
    return image;
}

// A one-line label as wide as its text (design units).
void fitWidth(CTextLabel* label, int pixelSize) {
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    // The measured width gets 15 percent and 24 units of slack: a text 110 wide gives 126 + 24 =
    // 150.
    label->initWidth(static_cast<int>(QFontMetrics(font).horizontalAdvance(label->getText()) * 1.15) + 24);
}

bool isNewer(const QString& offered, const QString& running) {
    // If either text does not parse, the answer is false and showVersionInfo takes its up-to-date
    // branch.
    try {
        return Version(offered.toStdString()).IsNewerThan(Version(running.toStdString()));
    } catch (const std::exception&) {
        return false;
    }
}

CTextLabel* makeLabel(QWidget* parent, int pixelSize, const QColor& color) {
    CTextLabel* label = nullptr;
    UIStyle::getInstance()->createTextLabel(parent, &label, QString(), QString());
    label->setTextPixSize(pixelSize, false);
    label->setTextColor(color, QColor(77, 77, 77));
    label->initHeight(28, 8);
    label->initWidth(680);
    return label;
}
}  // namespace

UpdateWidget::UpdateWidget(IAppUpdater& updates, AppEvents& events, QWidget* parent)
    : CNuvrelDialog(parent, true, QColor(52, 52, 54)), mUpdates(updates) {
    setResizeDisabled(true);
    setTitle(QString(), 32);
    mHead = new QLabel(mContent);
    mHead->setAlignment(Qt::AlignCenter);
    mHead->resize(640, 84);
    mStatus = makeLabel(mContent, 16, QColor(229, 229, 229));
    mUpgrade = makeLabel(mContent, 16, QColor("#ff3624"));
    mStatus->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    mUpgrade->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    mCheck = makeLabel(mContent, 14, QColor(207, 207, 207));
    mCheck->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    mCheck->setLangKey(CLanguage::getInstance()->getLang());
    mTitle = new QLabel(mContent);
    mTitle->setTextFormat(Qt::RichText);
    // The title's markup comes with the update answer; with this and the next setting, links in it
    // can be neither clicked nor followed.
    mTitle->setOpenExternalLinks(false);
    mTitle->setTextInteractionFlags(Qt::NoTextInteraction);
    mTitle->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    mTitle->setStyleSheet(QStringLiteral("QLabel {color: rgb(229,229,229); background: transparent;}"));
    mSplit = new CSplitLine(mContent, 0, true);
    mSplit->setStyleSheet(QStringLiteral("background: rgb(36,36,38);"));
    mLog = new upLogWidget(mContent);
    mMainBtn = new CTextButton(mContent, tr("Update Now"));
    mMainBtn->setBtnFontSize(16);
    mMainBtn->setBtnBorder(3);
    mMainBtn->setMinimumWidth(148);
    mMainBtn->initSize(148, 32);
    mMainBtn->setBtnLangKey(CLanguage::getInstance()->getLang());
    setDefaultButtonColors(mMainBtn);

    mCheckTimer.setInterval(300);
    connect(&mCheckTimer, &QTimer::timeout, this, &UpdateWidget::upCheckLabel);
    connect(mMainBtn, &CBaseButton::clicked, this, &UpdateWidget::onUpNowBtnClick);
    // Connected before the first check is started below, so its answer finds the handler in place.
    connect(CUpdateMgr::GetInstance(), &CUpdateMgr::signal_update_info_ready, this,
            &UpdateWidget::onUpdate_info_ready);
    setDialogSize(800, 541);
    mContent->installEventFilter(this);

    connect(&events, &AppEvents::upgradeDownloadProcess, this, &UpdateWidget::onUpgradeProcess);
    connect(&events, &AppEvents::upgradeDownloadResult, this, &UpdateWidget::onUpgradeDownloadResult);
    // Being queued, the handler runs from the event loop, even if the event is emitted while
    // fetchUpdateServers is still running in this constructor.
    connect(&events, &AppEvents::updateLogUrlsFetched, this, &UpdateWidget::onUpdateLogUrlsFetched,
            Qt::QueuedConnection);
    // The checking look first.
    mCheckTimer.start();
    mMainBtn->setText(tr("Cancel"));
    mCheck->setText(tr("Checking for update"));
    mTitle->hide();
    mStatus->hide();
    mUpgrade->hide();
    mLog->hide();
    // Scales the labels, log and button and then places all children, so every one of them must
    // have been created by now.
    subDialogDpiChange();
    if (!mUpdates.knowsUpdateServers()) {
        mUpdates.fetchUpdateServers();
    } else {
        startCheck();
    }
}

UpdateWidget::~UpdateWidget() = default;

// Also used for a repeat check on the next server, so it restores the whole checking look, timer
// included, before asking.
void UpdateWidget::startCheck() {
    mCheckTimer.start();
    mMainBtn->setText(tr("Cancel"));
    mCheck->show();
    mTitle->hide();
    mStatus->hide();
    mUpgrade->hide();
    mLog->hide();
    mUpdates.askNewestVersion();
}

void UpdateWidget::stopChecking() {
    if (mCheckTimer.isActive()) mCheckTimer.stop();
    mMainBtn->setText(tr("OK"));
}

void UpdateWidget::upCheckLabel() {
    if (mMoving) return;
    // Counts 0, 1, 2, 3 and back to 0, so the dots repeat every four ticks, or 1.2 seconds at the
    // 300 ms interval.
    mDots = (mDots + 1) % 4;
    mCheck->setText(tr("Checking for update") + QString(mDots, QLatin1Char('.')));
}

void UpdateWidget::onUpdateLogUrlsFetched(bool rst) {
    if (rst) {
        startCheck();
        return;
    }
    // No version was asked for yet, so mAnswered is still false on this first failure and the OK
    // button simply closes the dialog.
    stopChecking();
    mCheck->setText(tr("Fetch update log failed, please check your network and try again."));
    subDialogSizeChange();
}

void UpdateWidget::onUpdate_info_ready(const UpdateInfo* info) {
    // Set for any answer, null and errors included. From here on the button looks at the link and
    // download state instead of closing at once.
    mAnswered = true;
    if (!info) return;
    if (const auto* version = dynamic_cast<const VersionInfo*>(info)) {
        // The answer is copied into the dialog's own object, so nothing here keeps the pointer
        // after the handler returns.
        if (!mVersion) mVersion = std::make_unique<VersionInfo>();
        *mVersion = *version;
        showVersionInfo(*mVersion);
        mUpdates.newestVersionFound(mVersion->version);
        return;
    }
    if (const auto* error = dynamic_cast<const UpdateError*>(info)) {
        if (!mError) mError = std::make_unique<UpdateError>();
        *mError = *error;
        // While another server can be tried, the error stays unseen and the check starts again.
        // Each failure overwrites mError, so the text shown at the end is the last server's.
        if (mUpdates.nextUpdateServer()) {
            startCheck();
            return;
        }
        stopChecking();
        mCheck->setText(mError->text);
        subDialogSizeChange();
    }
}

void UpdateWidget::showVersionInfo(const VersionInfo& version) {
    if (mCheckTimer.isActive()) mCheckTimer.stop();
    mMainBtn->setText(tr("Update Now"));
    mCheck->hide();
    mTitle->show();
    mStatus->show();
    mLog->show();
    mHasLink = !version.url.isEmpty();
    mLink = version.url;
    const QString running = QCoreApplication::applicationVersion();
    if (isNewer(version.version, running)) {
        mResultValue = 1;
        // The unshortened text stays in use if the conversion below throws.
        QString shown = running;
        try {
            shown = QString::fromStdString(Version(running.toStdString()).ToString(2));
        } catch (const std::exception&) {
        }
        mStatus->setText(tr("You are using an outdated version: %1 ").arg(shown));
        mUpgrade->setText(tr("Please upgrade to: %1").arg(version.version));
        mUpgrade->show();
        mMainBtn->setText(tr("Update Now"));
        mNeedsUpdate = true;
    } else {
        mResultValue = 0;
        mStatus->setText(tr("You are using the latest version"));
        mUpgrade->hide();
        mCheck->hide();
        mMainBtn->setText(tr("OK"));
        mNeedsUpdate = false;
        mLink.clear();
    }
    // The widths must follow the new texts before subDialogSizeChange at the end, which centres
    // the two labels by their widths.
    fitWidth(mStatus, 16);
    fitWidth(mUpgrade, 16);
    // Font sizes are rescaled first and the restriction runs last, so the label receives exactly
    // what restrictRichText lets through.
    mTitle->setText(restrictRichText(rescaleFontSizes(version.title, getScaleFactor())));
    mLog->setLogLines(version.log);
    for (const BannerImage* banner : {&version.banner}) {
        // A missing, oversized or unreadable banner leaves the head as it was. Others are fitted
        // into it with their proportions kept: 400 x 100 becomes 336 x 84 in a 640 x 84 head.
        const QImage image = decodeBanner(banner->GetImage());
        if (!image.isNull())
            mHead->setPixmap(QPixmap::fromImage(image).scaled(mHead->size(), Qt::KeepAspectRatio));
    }
    subDialogSizeChange();
}

void UpdateWidget::onUpNowBtnClick() {
    // Before any answer the button reads Cancel or OK, and both only close the dialog.
    if (!mAnswered) {
        done(mResultValue);
        return;
    }
    // A version with a page address is handled here and closes the dialog, so the updater download
    // below is reached only for versions without one.
    if (mHasLink) {
        mUpdates.openVersionPage(mLink);
        done(mResultValue);
        return;
    }
    // Tested before mNeedsUpdate, which stays true during the download; the other way round,
    // Cancel would start a second download.
    if (mDownloading) {
        mUpdates.cancelUpdaterDownload();
        done(mResultValue);
        return;
    }
    if (mNeedsUpdate) {
        mDownloading = true;
        // A retry comes through here too, so the failure mark and the old progress are cleared and
        // the strip starts empty.
        mFailed = false;
        mCur = 0;
        mTotal = 0;
        mMainBtn->setText(tr("Cancel"));
        mContent->update();
        mUpdates.downloadUpdater();
        return;
    }
    done(mResultValue);
}

void UpdateWidget::onUpgradeProcess(qlonglong cur, qlonglong total) {
    mCur = cur;
    mTotal = total;
    mContent->update();
}

void UpdateWidget::onUpgradeDownloadResult(bool rst) {
    mDownloading = false;
    mContent->update();
    if (rst) {
        // The dialog is ended with its result before the update is started.
        done(mResultValue);
        if (mNeedsUpdate) {
            mUpdates.startUpdate();
        }
        return;
    }
    mFailed = true;
    // With mDownloading false and mNeedsUpdate still true, the next click starts the download
    // again.
    mMainBtn->setText(tr("Retry"));
    mContent->update();
}

void UpdateWidget::dialogCloseBtnClick() {
    // Cancels without looking at mDownloading, so this call is also made when no download was
    // started.
    mUpdates.cancelUpdaterDownload();
    done(mResultValue);
}

void UpdateWidget::widgetMovePress() {
    CNuvrelDialog::widgetMovePress();
    // While the window is being dragged, upCheckLabel leaves the text and its dots alone.
    mMoving = true;
}

void UpdateWidget::widgetMoveRelease() {
    CNuvrelDialog::widgetMoveRelease();
    mMoving = false;
}

bool UpdateWidget::eventFilter(QObject* watched, QEvent* event) {
    // Painting on mContent is possible here because its paint event is being handled. The painter
    // lives only in this block, so it has ended before the base class gets the event.
    if (watched == mContent && event->type() == QEvent::Paint && (mDownloading || mFailed)) {
        const double s = getScaleFactor();
        const int stripHeight = static_cast<int>(17 * s);
        const QRect strip(0, mContent->height() - stripHeight - 1, mContent->width(), stripHeight);
        QPainter painter(mContent);
        painter.setPen(QColor(38, 38, 39));
        painter.setBrush(mDownloading ? QColor(42, 42, 43) : QColor("#4f2a2a"));
        painter.drawRect(strip);
        // A total of 0 means the size is not known yet: only the text is drawn and the division is
        // avoided. With 25 of 100 and a strip 800 wide, the bar is 200 wide.
        if (mDownloading && mTotal != 0) {
            const int done = static_cast<int>(static_cast<double>(mCur) / mTotal * strip.width());
            painter.fillRect(QRect(strip.x(), strip.y(), done, strip.height()), QColor("#0d8c1c"));
        }
        QFont font = painter.font();
        font.setPixelSize(std::max(1, static_cast<int>(11 * s)));
        painter.setFont(font);
        painter.setPen(QColor("#ffffff"));
        painter.drawText(strip.translated(static_cast<int>(4 * s), 0), Qt::AlignLeft | Qt::AlignVCenter,
                         mDownloading ? tr("Updating UpgradePixelmend.exe...")
                                      : tr("Updating UpgradePixelmend.exe failed!!!"));
    }
    return CNuvrelDialog::eventFilter(watched, event);
}

void UpdateWidget::subDialogSizeChange() {
    CNuvrelDialog::subDialogSizeChange();
    if (!mMainBtn) return;
    const double s = getScaleFactor();
    const auto px = [s](double length) { return scaledLength(length, s); };
    const int w = mContent->width();
    const int h = mContent->height();
    mHead->move((w - mHead->width()) / 2, px(44));
    int u = 0;
    int b = px(4);
    // isHidden tells only whether the label itself was hidden, so the layout also works before the
    // dialog is on screen. Alone, the status is centred with a shift of half of px(4); with the
    // upgrade text, the pair is centred as one line.
    if (!mUpgrade->isHidden()) {
        u = mUpgrade->width();
        b = 0;
    }
    mStatus->move((b + w - u - mStatus->width()) / 2, mHead->y() + mHead->height() + px(12));
    mUpgrade->move(mStatus->x() + mStatus->width(), mStatus->y());
    // Long texts stay inside the dialog's margins.
    const int overflow = !mUpgrade->isHidden() ? mUpgrade->x() + mUpgrade->width() - (w - px(40)) : 0;
    if (overflow > 0) {
        mStatus->move(std::max(px(40), mStatus->x() - overflow), mStatus->y());
        mUpgrade->move(mStatus->x() + mStatus->width(), mStatus->y());
    }
    mSplit->setGeometry(px(40), px(176), w - px(80), 1);
    mTitle->setGeometry(px(52), mSplit->y() + px(36), w - px(104), px(20));
    mCheck->move(px(52), mSplit->y() + px(28));
    // The log hangs below mCheck even when that label is hidden, so mCheck has to be placed first.
    // The height is held at 0 or more for a dialog too low for the log.
    const int logTop = mCheck->y() + mCheck->height() + px(12);
    mLog->setGeometry(px(40), logTop, w - px(80), std::max(0, h - logTop - px(88)));
    // Centres the button in the bottom band of 112 units: at scale 1, a button 32 high has 40
    // above and 40 below.
    mMainBtn->move((w - mMainBtn->width()) / 2, h - (px(112) - mMainBtn->height()) / 2 - mMainBtn->height());
}

void UpdateWidget::subDialogDpiChange() {
    CNuvrelDialog::subDialogDpiChange();
    if (!mMainBtn) return;
    const double s = getScaleFactor();
    // Sizes are updated first and positions last, because the layout reads the new widths and
    // heights.
    for (CTextLabel* label : {mCheck, mStatus, mUpgrade}) label->updateUI(s);
    mLog->updateUI(s);
    mMainBtn->updateUI(s);
    subDialogSizeChange();
}
