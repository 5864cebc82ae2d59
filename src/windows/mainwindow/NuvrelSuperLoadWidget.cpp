/*
 * Shows the progress of fetching AI models and of the inference after it, and lets the user abort
 * or retry. startLoadModels counts the models to fetch and either starts a worker thread or queues
 * onNoNeedLoad; success on either way is reported with sendLoadFinish. From then on the owner
 * drives the panel with showLoadSuccess, setInferenceProgress and setLoadState. mLoadState picks
 * what refreshLoadState draws, and updateLayout places the controls. After an abort mStopping_
 * makes setLoadState hold back its redraws, except for state 5, until the panel is shown again.
 */
#include "src/windows/mainwindow/NuvrelSuperLoadWidget.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QDebug>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMovie>

#include "src/app/services/AppModelServices.h"
#include "src/app/services/AppServices.h"
#include "src/inference/imageai/ModelKey.h"
#include "src/app/settings/CLanguage.h"
#include "src/platform/component/CProgressBar.h"
#include "src/platform/component/CSplitLine.h"
#include "src/platform/component/CSvgWidget.h"
#include "src/platform/component/CTextButton.h"
#include "src/platform/component/CTextLabel.h"
#include "src/pipeline/player/ImagePlayer.h"
#include "src/ui/kit/UIStyle.h"

namespace {

const QString kModeling = QStringLiteral(":/res/png/modeling.gif");
const QString kModelFinish = QStringLiteral(":/res/png/modelFinish.gif");
const QString kAnimationStyle = QStringLiteral("QLabel{background:rgba(16,16,16,30);}");

CTextButton* makeButton(QWidget* parent, const QString& text, int width, int height) {
    auto* button = new CTextButton(parent, text);
    button->setBtnLangKey(CLanguage::getInstance()->getLang());
    button->setBtnBorder(3);
    button->initSize(width, height);
    return button;
}

QLabel* makeAnimation(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setStyleSheet(kAnimationStyle);
    return label;
}

}  // namespace

NuvrelSuperLoadWidget::NuvrelSuperLoadWidget(const AppServices& services, QWidget* parent)
    : UpdateInterfaceWidget(parent), mServices(services) {
    // Its style sheet's dark panel is painted: without a compositing manager the preview's overlay
    // window is shaped to what its controls draw, and a panel of bare texts would be shaped to the
    // texts of one moment (later texts came out cut, over black where earlier ones had been).
    setAttribute(Qt::WA_StyledBackground);
    const QString language = CLanguage::getInstance()->getLang();
    UIStyle* style = UIStyle::getInstance();
    mIcon = new CSvgWidget(this, QStringLiteral(":/res/svg/playwidget/showLoad.svg"));
    mTitle = new CTextLabel(this, tr("Generate More Image Details"));
    mTitle->setLangKey(language);
    mTitle->setTextPixSize(13, false);
    mTitle->initHeight(24, 8);
    mTitle->setTextColor(QColor(230, 230, 230), QColor(77, 77, 77));
    mSplitLine = new CSplitLine(this, 0, true);
    mSplitLine->setSplitColor(QColor(255, 255, 255, 25));
    style->createTextLabel(this, &mStatus, tr("Download Models"), QString());
    mStatus->setLangKey(language);
    mStatus->initHeight(24);
    mLoadAnimation = makeAnimation(this);
    newMovie(mLoadAnimation, kModeling);
    style->createTextLabel(this, &mInference, tr("Waiting for inference"), QString());
    mInference->setLangKey(language);
    mInference->initHeight(24);
    mInferenceAnimation = makeAnimation(this);
    mInferenceAnimation->hide();
    mProgress = new CProgressBar(this);
    mProgress->initSize(248, 4);
    mProgress->hide();
    mSmallRetry = makeButton(this, tr("Retry"), 60, 20);
    mSmallRetry->hide();
    mAbort = makeButton(this, tr("Abort"), 96, 24);
    mLargeRetry = makeButton(this, tr("Retry"), 96, 24);
    mLargeRetry->hide();
    style->createTextLabel(this, &mHint, tr("Please check the network proxy settings."), QString());
    mHint->setLangKey(language);
    mHint->setTextPixSize(11, false);
    mHint->initHeight(20, 8);
    mHint->setTextColor(QColor(178, 178, 178), QColor(77, 77, 77));
    mHint->hide();
    style->createTextLabel(this, &mStopping, tr("Stopping..."), QString());
    mStopping->setLangKey(language);
    mStopping->hide();
    mStoppingAnimation = makeAnimation(this);
    mStoppingAnimation->hide();

    // The small Retry starts the download again with the same operations; the large one, shown
    // after a failed inference, asks the model service to load again.
    connect(mSmallRetry, &CBaseButton::clicked, this, &NuvrelSuperLoadWidget::onLoadFailBtnSlt);
    connect(mAbort, &CBaseButton::clicked, this, &NuvrelSuperLoadWidget::onLoadCancelBtnSlt);
    connect(mLargeRetry, &CBaseButton::clicked, this, &NuvrelSuperLoadWidget::onLoadRetryBtnSlt);
}

NuvrelSuperLoadWidget::~NuvrelSuperLoadWidget() {
    // A QThread must not be destroyed while it runs, so the destructor blocks until the run ends.
    // The finished handler is bound to this widget and won't run after it, so the thread's
    // deletion is asked for here.
    if (mThread) {
        mThread->wait();
        mThread->deleteLater();
        mThread = nullptr;
    }
    mOperations.clear();
}

// A lookup set with setManagerLookup wins over the application's service. startLoadModels hands
// the same lookup to the thread, so a replacement applies to counting and loading alike.
std::shared_ptr<ModelManager> NuvrelSuperLoadWidget::managerFor(const std::string& category) const {
    if (mManagers) return mManagers(category);
    return mServices.models.getModelManager(category);
}

void NuvrelSuperLoadWidget::setDownloadText() {
    mStatus->setText(tr("Downloading AI models ( %1/%2 ) ...").arg(mCurrentModel).arg(mModelsToDownload));
}

void NuvrelSuperLoadWidget::startLoadModels(const std::vector<VideoAIEffect::Operation>& operations) {
    mOperations = operations;
    mSmallRetry->hide();
    mHint->hide();
    mStatus->setText(tr("Model downloading…"));
    // Nothing to run counts as finished: state 5 plays the closing GIF and then hides the panel,
    // with no sendLoadFinish.
    if (operations.empty()) {
        mProgress->hide();
        setLoadState(5);
        updateLayout(true);
        return;
    }
    setLoadState(1);
    mModelsToDownload = 0;
    const bool localOnly = mServices.settings.models.getUseLocalModelOnly();
    for (const VideoAIEffect::Operation& operation : operations) {
        // With local models only, nothing is counted, so the call goes on to the path without a
        // download. Operations without a key or a name are passed over too: of three operations,
        // one with no key and one whose check answers false, mModelsToDownload becomes 1.
        if (!operation.key || operation.key->name.empty() || localOnly) continue;
        auto manager = managerFor(operation.category);
        if (manager && manager->checkModelKey(operation.key->name, true)) ++mModelsToDownload;
    }
    mDownloading = false;
    if (mModelsToDownload == 0) {
        mProgress->setValue(0);
        mProgress->hide();
        // Queued, so sendLoadFinish goes out from the event loop after this call has returned. The
        // slot is found by its name, so renaming it means changing the string.
        QMetaObject::invokeMethod(this, "onNoNeedLoad", Qt::QueuedConnection);
        updateLayout(true);
        return;
    }
    mDownloading = true;
    mCurrentModel = 1;
    if (mThread) {
        mThread->wait();
        mThread->deleteLater();
        mThread = nullptr;
    }
    auto* thread = new SuperLoadThread(mServices);
    thread->setManagerLookup(mManagers);
    mThread = thread;
    connect(thread, &SuperLoadThread::sendLoadModeFinish, this,
            &NuvrelSuperLoadWidget::onLoadSuperModeFinish);
    connect(thread, &SuperLoadThread::sendLoadOneFinish, this, &NuvrelSuperLoadWidget::onDownModelOneFinish);
    connect(thread, &SuperLoadThread::sendLoadProcess, this, &NuvrelSuperLoadWidget::onDownLoadProcessSlt);
    // The handler may arrive after a newer thread has been stored, so mThread is cleared only if
    // it still points to the thread that ended.
    connect(thread, &QThread::finished, this, [this, thread] {
        thread->deleteLater();
        if (mThread == thread) mThread = nullptr;
    });
    setDownloadText();
    mTextRefreshPending = false;
    mProgress->setValue(0);
    mProgress->show();
    setLoadState(2);
    thread->setOperations(mOperations);
    thread->clearStop();
    thread->start(QThread::InheritPriority);
    updateLayout(true);
}

// The state is stored even while an abort is under way, but only state 5 is drawn then; a failure
// reported after Abort doesn't bring up the large Retry through this call.
void NuvrelSuperLoadWidget::setLoadState(int state) {
    mLoadState = state;
    if (!mStopping_ || state == 5) refreshLoadState();
}

void NuvrelSuperLoadWidget::showLoadSuccess(bool abortDuringInference) {
    // A new preview starts: its progress comes after this.
    mInferenceProgress = -1.0;
    setLoadState(3);
    mAbortDuringInference = abortDuringInference;
}

// Blocks the calling thread until the worker has ended. mThread isn't cleared here; the finished
// handler does that later from the event loop.
void NuvrelSuperLoadWidget::waitForThread() {
    if (!mThread) return;
    mThread->requestStop();
    mThread->wait();
}

// The value is kept in any state but drawn only in states 3 and 4; a refresh in states 0 to 2
// throws it away. Input outside the range is clamped, so 1.2 counts as 1.0.
void NuvrelSuperLoadWidget::setInferenceProgress(double progress) {
    mInferenceProgress = std::clamp(progress, 0.0, 1.0);
    if ((mLoadState == 3 || mLoadState == 4) && !mStopping_) mInference->setText(inferenceProgressText());
}

QString NuvrelSuperLoadWidget::inferenceProgressText() const {
    if (mInferenceProgress < 0.0) return tr("Waiting for inference...");
    // Rounded down, so 0.456 shows 45% and 100% appears only at 1.0. Both phases share one scale:
    // the second goes on from the chain's share and doesn't start again at 0.
    const int percent = static_cast<int>(std::floor(mInferenceProgress * 100.0));
    // The player fills its bar with the models' chain first, then with the screens' levels.
    return mInferenceProgress < ImagePlayer::kChainShare ? tr("AI inference: %1%").arg(percent)
                                                         : tr("Preparing the view: %1%").arg(percent);
}

void NuvrelSuperLoadWidget::stopLoadThread() {
    waitForThread();
}

// The old movie goes with deleteLater, so it outlives the current call even if one of its own
// signals led here. The scale is taken from the label's present size, so a later change of
// geometry has to set it again, as updateLayout does.
void NuvrelSuperLoadWidget::newMovie(QLabel* label, const QString& gif) {
    if (QMovie* old = label->movie()) old->deleteLater();
    auto* movie = new QMovie(gif, QByteArray(), label);
    movie->setScaledSize(label->size());
    label->setMovie(movie);
    movie->start();
}

// Redraws the panel for mLoadState. It may run many times in one state, since a resize calls it
// too, and a repeat starts that state's GIFs over.
void NuvrelSuperLoadWidget::refreshLoadState() {
    switch (mLoadState) {
        case 0:
            mStatus->setText(tr("Loading AI Models..."));
            newMovie(mLoadAnimation, kModeling);
            mLoadAnimation->show();
            mInferenceProgress = -1.0;
            mInference->setText(inferenceProgressText());
            newMovie(mInferenceAnimation, kModeling);
            mInferenceAnimation->hide();
            mLargeRetry->hide();
            break;
        case 1:
        case 2:
            if (!mDownloading) mStatus->setText(tr("Loading AI Models..."));
            newMovie(mLoadAnimation, kModeling);
            mLoadAnimation->show();
            mInferenceProgress = -1.0;
            mInference->setText(inferenceProgressText());
            newMovie(mInferenceAnimation, kModeling);
            mInferenceAnimation->hide();
            mAbort->setVisible(!mStopping_);
            mLargeRetry->hide();
            break;
        case 3: {
            mStatus->setText(tr("Load AI Models OK!"));
            newMovie(mLoadAnimation, kModelFinish);
            mLoadAnimation->show();
            QMovie* movie = mLoadAnimation->movie();
            // The step to state 4 hangs on the finish GIF ending, so that GIF must not loop
            // forever. The check drops a late signal when the state has moved on meanwhile. The
            // connection belongs to this one movie, so it is made anew with each refresh.
            connect(movie, &QMovie::finished, this, [this] {
                if (mLoadState != 3) return;
                mLoadState = 4;
                updateLayout(true);
            });
            mInference->setText(inferenceProgressText());
            mLargeRetry->hide();
            break;
        }
        case 4:
            mInference->setText(inferenceProgressText());
            newMovie(mInferenceAnimation, kModeling);
            mInferenceAnimation->show();
            mAbort->setVisible(mAbortDuringInference && !mStopping_);
            mLargeRetry->hide();
            break;
        case 5: {
            mInference->setText(tr("Inference completed."));
            newMovie(mInferenceAnimation, kModelFinish);
            mInferenceAnimation->show();
            connect(mInferenceAnimation->movie(), &QMovie::finished, this, [this] {
                if (mLoadState != 5) return;
                // Back to 0 before hiding: the next Show event redraws the stored state, and a 5
                // left here would play the closing GIF and hide the panel again.
                mLoadState = 0;
                hide();
            });
            mAbort->hide();
            mLargeRetry->hide();
            break;
        }
        case 6:
            waitForThread();
            mInference->setText(tr("Inference failed."));
            mInferenceAnimation->hide();
            mAbort->hide();
            mLargeRetry->show();
            emit sendLoadWidgetState(false);
            break;
        default:
            break;
    }
}

// The new number waits for the next progress signal. After the last of 3 models the counter stands
// at 4, and with no more progress the line doesn't get to say 4/3.
void NuvrelSuperLoadWidget::onDownModelOneFinish() {
    ++mCurrentModel;
    mTextRefreshPending = true;
}

void NuvrelSuperLoadWidget::onDownLoadProcessSlt(qint64 cur, qint64 total) {
    if (mTextRefreshPending) {
        mTextRefreshPending = false;
        setDownloadText();
    }
    // Byte counts are 64-bit but the bar takes int, so a total of 3000000000 becomes 2147483647.
    const int totalValue = int(std::clamp<qint64>(total, 0, std::numeric_limits<int>::max()));
    if (totalValue != mProgressMaximum) {
        mProgressMaximum = totalValue;
        mProgress->setRange(0, totalValue);
    }
    mProgress->setValue(int(std::clamp<qint64>(cur, 0, std::numeric_limits<int>::max())));
}

void NuvrelSuperLoadWidget::onLoadSuperModeFinish(bool finish, ModelError error) {
    mProgress->hide();
    mDownloading = false;
    if (finish) {
        mStatus->setText(tr("Loading AI Models..."));
        emit sendLoadFinish(true, true);
        return;
    }
    mStatus->setText(AppModelServices::getModelErrorText(error, false));
    mSmallRetry->show();
    mLoadAnimation->hide();
    QString hint = AppModelServices::getModelErrorHint(error);
    if (hint.isEmpty()) hint = tr("Please check the network proxy settings.");
    mHint->setText(hint);
    mHint->show();
    // Set directly and laid out without a refresh: drawing state 0 would replace the error text
    // with the loading text and show the animation again.
    mLoadState = 0;
    updateLayout(false);
}

void NuvrelSuperLoadWidget::onNoNeedLoad() {
    emit sendLoadFinish(true, true);
}

void NuvrelSuperLoadWidget::onLoadFailBtnSlt() {
    mSmallRetry->hide();
    mHint->hide();
    mProgress->show();
    // A copy, because startLoadModels assigns to mOperations while it still reads its argument.
    const std::vector<VideoAIEffect::Operation> operations = mOperations;
    startLoadModels(operations);
    qDebug() << "onLoadFailBtnSlt ";
}

void NuvrelSuperLoadWidget::onLoadRetryBtnSlt() {
    emit sendLoadWidgetState(true);
    mServices.models.startLoadModel();
}

void NuvrelSuperLoadWidget::onLoadCancelBtnSlt() {
    if (mThread) {
        qDebug() << "onLoadCancelBtnSlt " << (mThread->isRunning() ? 1 : 0);
        if (mThread->isRunning()) {
            mThread->requestStop();
            mThread->wait();
        }
    }
    mAbort->hide();
    mStopping->show();
    newMovie(mStoppingAnimation, kModeling);
    mStoppingAnimation->show();
    // Set before sendLoadCancel, so state changes the receivers make in answer are stored without
    // a redraw, except state 5. Only the next Show event clears it.
    mStopping_ = true;
    updateLayout(false);
    emit sendLoadCancel();
}

void NuvrelSuperLoadWidget::onUseLocalModelSlt(bool check) {
    mServices.settings.models.setUseLocalModelOnly(check);
}

void NuvrelSuperLoadWidget::updateLayout(bool refresh) {
    // The refresh comes first because it creates movies that the lines below scale to their
    // labels. S cuts to whole pixels: 19 at scale 1.5 gives 28.
    if (refresh) refreshLoadState();
    const int W = width();
    const int H = height();
    const double s = mScale;
    auto S = [s](double v) { return int(v * s); };
    // Every line keeps its whole text: the title and the bottom lines are as wide as their texts,
    // the status and inference lines reach the animations beside them (their texts change).
    const auto fit = [](CTextLabel* label, int margin, int most) {
        const int wanted = QFontMetrics(label->textFont()).horizontalAdvance(label->getText()) + 2 * margin + 2;
        label->resize(std::min(wanted, most), label->height());
    };
    fit(mTitle, S(8), W - S(8) - mIcon->width());
    fit(mHint, S(8), W);
    fit(mStopping, 0, W);
    mStatus->resize(W - S(26) - S(19) - S(26) - S(4), mStatus->height());
    mInference->resize(mStatus->width(), mInference->height());
    // Icon, gap and title are centred as one group, so the title must be fitted first. With W 300,
    // scale 1, an icon of 16 and a title of 118, the icon starts at 81 and the title at 100.
    mIcon->move((W - S(3) - mIcon->width() - mTitle->width()) / 2,
                S(12) + (mTitle->height() - mIcon->height()) / 2);
    mTitle->move(mIcon->x() + mIcon->width() + S(3), S(12));
    mSplitLine->setGeometry(0, S(40), W, 1);
    mStatus->move(S(26), S(60));
    mLoadAnimation->setGeometry(W - S(19) - S(26), S(62), S(19), S(19));
    if (mLoadAnimation->movie()) mLoadAnimation->movie()->setScaledSize(mLoadAnimation->size());
    mProgress->setGeometry(S(26), S(88), W - S(52), S(4));
    mSmallRetry->move(W - S(26) - mSmallRetry->width(), mProgress->y());
    mInference->move(S(26), S(100));
    mInferenceAnimation->setGeometry(W - S(19) - S(26), S(102), S(19), S(19));
    if (QMovie* movie = mInferenceAnimation->movie()) movie->setScaledSize(mInferenceAnimation->size());
    mAbort->move((W - mAbort->width()) / 2, H - S(48));
    // Abort, the large Retry and the stopping animation share one row, so the code that shows
    // either of the other two hides Abort.
    mLargeRetry->move(mAbort->pos());
    mStopping->move((W - mStopping->width()) / 2, H - S(28));
    mStoppingAnimation->setGeometry((W - S(19)) / 2, H - S(48), S(19), S(19));
    if (QMovie* movie = mStoppingAnimation->movie()) movie->setScaledSize(mStoppingAnimation->size());
    mHint->move((W - mHint->width()) / 2, H - S(24));
}

bool NuvrelSuperLoadWidget::event(QEvent* event) {
    if (event->type() == QEvent::Show) {
        mServices.events.announcePlayerTipShow(false);
        // Showing the panel ends a former abort. mStopping_ has to be false before the refresh,
        // which would otherwise hide Abort in states 1 and 2; the refresh may still hide it in
        // states 5 and 6.
        mAbort->show();
        mStopping->hide();
        mStoppingAnimation->hide();
        mStopping_ = false;
        refreshLoadState();
        emit sendLoadWidgetState(true);
    } else if (event->type() == QEvent::Hide) {
        emit sendLoadWidgetState(false);
    }
    return UpdateInterfaceWidget::event(event);
}

void NuvrelSuperLoadWidget::resizeEvent(QResizeEvent* event) {
    UpdateInterfaceWidget::resizeEvent(event);
    updateLayout(true);
}

void NuvrelSuperLoadWidget::updateUI(const double& scale) {
    mScale = scale;
    // The children are scaled before the resize, because its resize event lays them out by their
    // new sizes. The split line isn't in the list: updateLayout gives it its whole geometry.
    for (UpdateInterface* child :
         std::initializer_list<UpdateInterface*>{mIcon, mTitle, mStatus, mInference, mProgress, mSmallRetry,
                                                 mLargeRetry, mAbort, mHint, mStopping}) {
        child->updateUI(scale);
    }
    const QSize design = getDesignSize();
    if (design.width() > 0 && design.height() > 0)
        resize(int(design.width() * scale), int(design.height() * scale));
}

QString NuvrelSuperLoadWidget::statusText() const {
    return mStatus->getText();
}
QString NuvrelSuperLoadWidget::inferenceText() const {
    return mInference->getText();
}
QString NuvrelSuperLoadWidget::hintText() const {
    return mHint->getText();
}
// isVisibleTo ignores whether the panel itself is shown, so this and the queries below hold for a
// hidden panel too.
bool NuvrelSuperLoadWidget::isHintVisible() const {
    return mHint->isVisibleTo(this);
}
bool NuvrelSuperLoadWidget::isSmallRetryVisible() const {
    return mSmallRetry->isVisibleTo(this);
}
bool NuvrelSuperLoadWidget::isLargeRetryVisible() const {
    return mLargeRetry->isVisibleTo(this);
}
bool NuvrelSuperLoadWidget::isAbortVisible() const {
    return mAbort->isVisibleTo(this);
}
bool NuvrelSuperLoadWidget::isStoppingVisible() const {
    return mStopping->isVisibleTo(this);
}
bool NuvrelSuperLoadWidget::isProgressVisible() const {
    return mProgress->isVisibleTo(this);
}
bool NuvrelSuperLoadWidget::isLoadAnimationVisible() const {
    return mLoadAnimation->isVisibleTo(this);
}
int NuvrelSuperLoadWidget::progressValue() const {
    return mProgress->getValue();
}
