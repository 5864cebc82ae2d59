/*
 * Checks whether models are missing, has them downloaded and shows the progress, driven by one
 * button whose meaning depends on a few flags. The first click starts a worker thread that does
 * the check and posts its answer back to updateRequestRst, which either starts the download or
 * ends in the finished state. From then on the model manager's signals move the dialog along.
 * Widgets are touched only on the dialog's own thread: the worker just emits a signal, sets an
 * atomic flag and posts a call.
 */
#include "src/windows/mainwindow/ModelDownAllDialog.h"

#include <chrono>

#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include "src/app/services/AppServices.h"
#include "src/inference/modelmanager/AIModelManager.h"
#include "src/platform/component/CProgressBar.h"
#include "src/platform/component/CSplitLine.h"
#include "src/platform/component/CTextButton.h"
#include "src/platform/component/CTextLabel.h"
#include "src/platform/component/ComponentFunctions.h"
#include "src/ui/kit/KitFunctions.h"
#include "src/windows/mainwindow/CheckWidget.h"
#include "src/windows/mainwindow/DownloadProcessWidget.h"
#include "src/ui/kit/UIStyle.h"

// Builds all rows and controls up front and keeps the check rows and the file area hidden until
// the first click. The manager may be null: the connections are skipped and every later use tests
// for it.
ModelDownAllDialog::ModelDownAllDialog(const AppServices& services, QWidget* parent, AIModelManager* models)
    : CNuvrelDialog(parent, true, QColor(52, 52, 54)), mServices(services) {
    mModels = models ? models : mServices.models.getAIModelManager();
    setTitle(tr("Download all models"), 40);
    setTitleColor(QColor("#ffffff"), QColor(71, 71, 71));
    if (CTextLabel* title = getTitleLabel()) fitTextLabel(title, 8);
    setResizeDisabled(true);
    setDialogSize(660, 400);
    QWidget* content = getContentWidget();
    UIStyle* style = UIStyle::getInstance();
    style->createTextLabel(
        content, &mMessage,
        tr("Download fetches every model this device uses that is not on this computer yet."), QString());
    mMessage->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    mMessage->initSize(596, 24);
    style->createTextButton(content, &mButton, tr("Download"), QString(), QString());
    mButton->setBtnBorder(3);
    QFont font(mServices.settings.fonts.getFontFamily());
    font.setPixelSize(12);
    // Sized for all four captions the button can carry, so it keeps its width when the text
    // changes between states.
    mButton->initSize(
        getTextGroupWidth(font, {tr("Download"), tr("Finish"), tr("Retry"), tr("Abort download")}) + 8, 30);
    mButton->setBtnBgColor(QColor("#6d81a7"), QColor("#a8b8ce"), QColor("#506080"), QColor("#404041"));
    style->createProgressBar(content, &mProgress, QSize(680, 2), QStringLiteral("base"));
    // Progress is counted in thousandths, so a quarter of the bytes is 250.
    mProgress->setRange(0, 1000);
    mSplit = new CSplitLine(content, 0, true);
    mSplit->setSplitColor(QColor(36, 36, 38));
    // The order matters: a row's place in mChecks is the step number that
    // onDownloadProcessFinished receives, 0 for hardware, 1 for network and 2 for the update
    // process.
    for (const QString& text : {tr("Gathering hardware information"), tr("Check network connection"),
                                tr("Initialize the update process")}) {
        auto* row = new CheckWidget(text, content);
        row->hide();
        mChecks << row;
    }
    mArea = new QScrollArea(content);
    mArea->setFrameShape(QFrame::NoFrame);
    mArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mArea->setStyleSheet(QStringLiteral("background: rgb(40,40,42);"));
    mFiles = new QWidget();
    mFiles->setStyleSheet(QStringLiteral("background: rgb(40,40,42);"));
    // The scroll area takes ownership of mFiles, which is why it was made without a parent.
    mArea->setWidget(mFiles);
    mArea->hide();
    mDots = new QTimer(this);
    mDots->setInterval(300);
    connect(mDots, &QTimer::timeout, this, &ModelDownAllDialog::dotsStep);
    connect(mButton, &CBaseButton::clicked, this, &ModelDownAllDialog::onCancelBtnClick);
    if (mModels) {
        // Queued, because the manager's signals can be emitted on another thread, as runCheck does
        // with download_process_finished; the slots change widgets and must run on the dialog's
        // thread.
        connect(mModels, &AIModelManager::sig_model_download_process, this,
                &ModelDownAllDialog::onModelDownProcess, Qt::QueuedConnection);
        connect(mModels, &AIModelManager::sig_model_download_error, this,
                &ModelDownAllDialog::onModelDownError, Qt::QueuedConnection);
        connect(mModels, &AIModelManager::sig_model_all_downloaded, this,
                &ModelDownAllDialog::onModelDownFinish, Qt::QueuedConnection);
        connect(mModels, &AIModelManager::download_process_finished, this,
                &ModelDownAllDialog::onDownloadProcessFinished, Qt::QueuedConnection);
        connect(mModels, &AIModelManager::sig_singlefile_process, this,
                &ModelDownAllDialog::onSingleFileDownloadProcess, Qt::QueuedConnection);
    }
    // First layout, possible only now that every widget it places exists.
    subDialogSizeChange();
}

ModelDownAllDialog::~ModelDownAllDialog() {
    // Destroying a std::thread that is still joinable ends the program, and runCheck uses this
    // object. Closing during the check therefore waits here for its one-second pause and the model
    // query.
    if (mCheckThread.joinable()) mCheckThread.join();
}

QString ModelDownAllDialog::messageText() const {
    return mMessage->getText();
}
QString ModelDownAllDialog::buttonText() const {
    return mButton->getText();
}
int ModelDownAllDialog::progressValue() const {
    return mProgressValue;
}

void ModelDownAllDialog::onCancelBtnClick() {
    // The order of these tests decides what a click means. "Nothing to download" comes first
    // because mStarted is true and mFinished false in that state, so the click would otherwise
    // fall through to the abort branch. mFinished comes before mFailed because a successful end
    // does not clear mFailed.
    if (!mNeedDownload) {
        done(-1);
    } else if (!mStarted) {
        mButton->setText(tr("Abort download"));
        mFailed = false;
        mStarted = true;
        initDownModel();
    } else if (mFinished) {
        done(0);
    } else if (mFailed) {
        mDots->start();
        mFailed = false;
        mProgressValue = 0;
        mProgress->setValue(0);
        mProgress->repaint();
        mButton->setText(tr("Abort download"));
        // A retry skips the check and goes straight to the download; mNeedDownload is still true
        // here, or the first branch would have been taken.
        updateRequestRst(true);
    } else {
        if (mModels) mModels->cancelAllDownloads();
        mFinished = true;
        done(-1);
    }
}

void ModelDownAllDialog::dialogCloseBtnClick() {
    if (mFinished) {
        done(0);
        return;
    }
    if (mModels) mModels->cancelAllDownloads();
    done(-1);
}

// Reached from the first click only, since mStarted is never reset.
void ModelDownAllDialog::initDownModel() {
    for (CheckWidget* row : mChecks) {
        row->show();
        row->start();
    }
    mArea->show();
    mDots->start();
    // Assigning to a std::thread that is still joinable would end the program.
    if (mCheckThread.joinable()) mCheckThread.join();
    mCheckThread = std::thread([this] { runCheck(); });
}

// Runs on the worker thread. Step 0 is reported at once, then the thread pauses one second before
// it asks the manager. Without a manager the answer is that nothing is needed.
void ModelDownAllDialog::runCheck() {
    if (mModels) emit mModels->download_process_finished(0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::nanoseconds(1000000000);
    std::this_thread::sleep_until(deadline);
    const bool need = mModels ? mModels->needDownloadModels() : false;
    mNeedDownload = need;
    // The slot is looked up by name, so it must stay a slot that takes one bool. Queuing it moves
    // the rest of the work to the dialog's thread.
    QMetaObject::invokeMethod(this, "updateRequestRst", Qt::QueuedConnection, Q_ARG(bool, need));
}

void ModelDownAllDialog::dotsStep() {
    // Cycles through one, two and three dots, never none.
    if (++mDotCount > 3) mDotCount = 1;
    mMessage->setText(tr("Fetching model information") + QString(mDotCount, QChar('.')));
}

void ModelDownAllDialog::onDownloadProcessFinished(int process) {
    // Ignores step numbers without a row and steps already finished, so repeated reports do no
    // harm.
    if (process < 0 || process >= mChecks.size() || mChecks[process]->isDone()) return;
    mChecks[process]->finish();
}

void ModelDownAllDialog::updateRequestRst(bool rst) {
    if (rst) {
        // mRows holds the start and end rows alike, and mRowMap points at the same objects, so
        // both are cleared together; otherwise the next report for a file would find a deleted
        // row.
        qDeleteAll(mRows);
        mRows.clear();
        mRowMap.clear();
        mServices.models.startDownCurDeviceModel();
        return;
    }
    mFailed = false;
    mDots->stop();
    mButton->setText(tr("Finish"));
    // Only the files on this computer were looked at: no network step was taken, so none is shown.
    if (mChecks.size() > 1) mChecks[1]->hide();
    mMessage->setText(tr("Every model this device uses is already on this computer: nothing to download."));
    mProgressValue = 1000;
    mProgress->setValue(1000);
}

void ModelDownAllDialog::onModelDownProcess(qint64 cur, qint64 total) {
    // The dots timer writes to the same label and would overwrite the percentage at its next tick.
    if (mDots->isActive()) mDots->stop();
    // Bytes arrived: the network answered.
    if (cur > 0) onDownloadProcessFinished(1);
    // An unknown total of zero gives 0 instead of a division by zero. For 1 of 4 bytes the text
    // shows 25.00 % and the bar stands at 250.
    const double fraction = total > 0 ? double(cur) / double(total) : 0.0;
    mMessage->setText(cur < total ? tr("Downloading: %1 %").arg(fraction * 100.0, 0, 'f', 2)
                                  : tr("Copying files..."));
    mProgressValue = int(fraction * 1000);
    mProgress->setValue(mProgressValue);
    mProgress->repaint();
}

// Appends a row below the last one; the caller must show it. At scale 1.5 the fourth row (n = 3)
// sits at y = 90 and the list grows to 120.
DownloadProcessWidget* ModelDownAllDialog::addRow(const QString& file, bool endRow) {
    const double s = getScaleFactor();
    auto* row = new DownloadProcessWidget(mServices.settings.fonts, file, endRow, mFiles);
    row->updateUI(s);
    const int n = mRows.size();
    row->setGeometry(0, int(n * 20 * s), mArea->width(), int(20 * s));
    mRows << row;
    mFiles->resize(mArea->width(), int((n + 1) * 20 * s));
    // The scroll bars are hidden but still hold the position. Their maximum follows the size of
    // mFiles, so the resize has to come first for the newest row to be in view.
    mArea->verticalScrollBar()->setValue(mArea->verticalScrollBar()->maximum());
    return row;
}

void ModelDownAllDialog::onSingleFileDownloadProcess(QString file, qint64 cur, qint64 total) {
    const bool ended = cur >= total || cur == 0;
    DownloadProcessWidget* row = mRowMap.value(file);
    if (!row) {
        row = addRow(file, false);
        mRowMap.insert(file, row);
    }
    row->show();
    row->setProgress(cur, total);
    const QString endKey = file + QStringLiteral("done");
    // Progress reports update the file's first row. Its end row is kept under the file name plus
    // "done", so further end reports add no second one.
    if (ended && !mRowMap.contains(endKey)) {
        DownloadProcessWidget* end = addRow(file, true);
        end->setProgress(cur, total);
        mRowMap.insert(endKey, end);
        end->show();
    }
}

// Clearing mFinished makes the next click reach the retry branch.
void ModelDownAllDialog::onModelDownError(QString error) {
    mFailed = true;
    mFinished = false;
    mDots->stop();
    mMessage->setText(tr("Download failed. Error information: %1").arg(error));
    mButton->setText(tr("Retry"));
}

void ModelDownAllDialog::onModelDownFinish() {
    mFinished = true;
    mDots->stop();
    mMessage->setText(tr("All models downloaded."));
    mButton->setText(tr("Finish"));
}

void ModelDownAllDialog::subDialogSizeChange() {
    const double s = getScaleFactor();
    QWidget* content = getContentWidget();
    const int W = content->width();
    const int H = content->height();
    const int b = int(60 * s);
    mSplit->setGeometry(int(32 * s), int(32 * s) + 1, W - int(64 * s), 1);
    int y = int(48 * s);
    for (CheckWidget* row : mChecks) {
        row->setGeometry(int(32 * s), y, W - int(64 * s), int(32 * s));
        y += int(32 * s);
    }
    // Placed before the file area, whose height is measured up to the label. At scale 1 and a
    // content height of 360 the label is at 236 and the area runs from 152 to 228.
    mMessage->move(int(32 * s), H - b - int(4 * s) - int(60 * s));
    const int areaTop = y + int(8 * s);
    mArea->setGeometry(int(32 * s), areaTop, W - int(64 * s), qMax(0, mMessage->y() - int(8 * s) - areaTop));
    mFiles->resize(mArea->width(), int(mRows.size() * 20 * s));
    for (int i = 0; i < mRows.size(); ++i)
        mRows[i]->setGeometry(0, int(i * 20 * s), mArea->width(), int(20 * s));
    mProgress->setGeometry(1, H - b, W - 2, qMax(1, int(2 * s)));
    mButton->move(W - int(32 * s) - mButton->width(), H - b + (b - mButton->height()) / 2);
}

void ModelDownAllDialog::subDialogDpiChange() {
    const double s = getScaleFactor();
    // The widgets are rescaled before the layout, which reads the button's new width and height.
    mMessage->updateUI(s);
    mButton->updateUI(s);
    mProgress->updateUI(s);
    for (CheckWidget* row : mChecks) row->updateUI(s);
    for (DownloadProcessWidget* row : mRows) row->updateUI(s);
    subDialogSizeChange();
}
