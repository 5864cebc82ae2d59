/*
 * Turns the progress records of start-up and file loading into a splash screen and a modal report
 * dialog. Static callbacks, which may run on a loader's thread, copy what they need from a record
 * and queue a slot on the manager, so widgets are touched only in the manager's thread and in the
 * order of the reports. Start-up ends once loading is over and the splash has had its least time;
 * then "init" is queued on the target or startupFailed is emitted. File reports share one dialog,
 * created by a start report and dropped when its modal loop returns.
 */
#include "src/app/loadprocess/LoadProcessManager.h"

#include <chrono>
#include <thread>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMetaObject>
#include <QMetaType>
#include <QWindow>

#include "src/platform/component/DpiScaling.h"
#include "src/foundation/log/CLog.h"
#include "src/model/pluginitems/ApplicationInitProgress.h"
#include "src/model/pluginitems/PluginLoadingProgress.h"
#include "src/host/resources/LoadingResourceProgress.h"
#include "src/host/resources/MissResourceProgress.h"
#include "src/app/loadprocess/CLoadProcessWidget.h"
#include "src/app/loadprocess/CStartWindow.h"
#include "src/ui/kit/UIStyle.h"

namespace {
constexpr const char* kSource = "LoadProcess\\loadprocessmanager";
}

LoadProcessManager::LoadProcessManager(QObject* parent) : QObject(parent), mFinishTimer(this) {
    mFinishTimer.setSingleShot(true);
    connect(&mFinishTimer, &QTimer::timeout, this, &LoadProcessManager::onFinishTimer);
    // The missing-path list travels through a queued invocation.
    qRegisterMetaType<std::vector<std::string>>("std::vector<std::string>");
}

// Both pointers may be null here, as deleting null does nothing. The dialog's pointer is a
// QPointer, so a dialog already destroyed by its parent is not deleted twice.
LoadProcessManager::~LoadProcessManager() {
    // A dialog still running its modal loop returns from it when deleted.
    delete mLoadWidget.data();
    delete mSplash;
}

// userValue must be the LoadProcessManager itself. The callback returns true on every path, so
// failures reach the program through the queued slots and not through the return value.
bool LoadProcessManager::ApplicationInitProgressCallback(const ProgressBase* progress, void* userValue) {
    auto* manager = static_cast<LoadProcessManager*>(userValue);
    // The resource list reports through the same callback; only start-up records count here.
    const auto* init = dynamic_cast<const ApplicationInitProgress*>(progress);
    if (!manager || !init) return true;
    switch (init->GetStatus()) {
        case ProgressBase::UNDEFINED:
            // An undefined step does not end start-up by itself: the flag is kept until DONE,
            // which then reports false.
            manager->mInitFailed = true;
            CLogLog1(LOGLEVEL_ERROR, kSource, __LINE__, "undefined load steps");
            break;
        case ProgressBase::START:
            QMetaObject::invokeMethod(manager, "applicationInitStart", Qt::QueuedConnection);
            CLogLog1(LOGLEVEL_INFO, kSource, __LINE__, "plugin start load");
            break;
        case ProgressBase::PROGRESSING: {
            const auto* sub = dynamic_cast<const PluginLoadingProgress*>(init->GetSubProgress());
            if (!sub) break;
            // Both values are filled in by one arg() call, so a "%2" within the plugin type would
            // not be replaced by the name.
            const QString text = QString("Load Plugin %1-%2")
                                     .arg(QString::fromStdString(sub->GetPluginType()),
                                          QString::fromStdString(sub->GetPluginName()));
            QMetaObject::invokeMethod(manager, "applicationInitProgress", Qt::QueuedConnection,
                                      Q_ARG(QString, text));
            break;
        }
        case ProgressBase::DONE:
            QMetaObject::invokeMethod(manager, "applicationInitDone", Qt::QueuedConnection,
                                      Q_ARG(bool, !manager->mInitFailed.load()));
            CLogLog1(LOGLEVEL_INFO, kSource, __LINE__, "plugin load done");
            break;
        case ProgressBase::EXCEPTION:
            // environmentReady decides how the failure is told: when set, the exception's message
            // goes out with startupFailed; otherwise the model failure path is taken, which emits
            // startupFailed with an empty text.
            if (init->environmentReady.load()) {
                // An exception ended the loading thread: no DONE follows, so end start-up here.
                manager->mInitFailed = true;
                QMetaObject::invokeMethod(manager, "applicationInitError", Qt::QueuedConnection,
                                          Q_ARG(QString, QString::fromStdString(init->GetMessage())));
            } else {
                QMetaObject::invokeMethod(manager, "applicationAiModelFail", Qt::QueuedConnection);
            }
            break;
        default:
            break;
    }
    return true;
}

// Needs a splash: callers test mSplash first. Clearing the pointer at once makes later messages
// and close requests skip the splash although the object lives until the event loop deletes it.
void LoadProcessManager::closeSplash() {
    mSplash->finish(nullptr);
    // Later, not now: a splash shown and closed in one pass of the event loop still has its show
    // events on the way.
    mSplash->deleteLater();
    mSplash = nullptr;
}

// Can run twice in one start-up, first from showSplash() and then from the queued START report;
// the visibility test makes the second run do nothing.
void LoadProcessManager::applicationInitStart() {
    if (mQuiet || mAbandoned) return;
    if (!mSplash) mSplash = new CStartWindow();
    if (mSplash->isVisible()) return;
    DpiScaling* dpi = mSplash->dpiScaling();
    const QRect screen = dpi ? dpi->getCurScreenRect() : QRect();
    // Centres the splash on its screen: 700 by 225 on a 1920 by 1080 screen at the origin goes to
    // 610, 427.
    mSplash->move(screen.left() + (screen.width() - mSplash->width()) / 2,
                  screen.top() + (screen.height() - mSplash->height()) / 2);
    mSplash->show();
    // The clock starts with the first show only, so the least display time is not counted anew if
    // the splash is shown again.
    if (!mSplashShown.isValid()) mSplashShown.start();
}

void LoadProcessManager::showSplash() {
    if (mQuiet || (mSplash && mSplash->isVisible())) return;
    applicationInitStart();
    // The event loop is not running yet: the expose and the first paint are taken here, so the
    // splash is on the screen before the GL driver loads. Bounded, as a window manager may hold the
    // window back. Sockets (the quit requests, the termination signals) and input wait for the
    // event loop: a quit now would be lost, and a click would close the splash.
    const auto flags = QEventLoop::ExcludeSocketNotifiers | QEventLoop::ExcludeUserInputEvents;
    QWindow* window = mSplash->windowHandle();
    QElapsedTimer waited;
    waited.start();
    // The wait ends when the window is exposed or after kExposeWaitMs, whichever comes first.
    // processEvents() returns at once when nothing is pending, so the short sleep keeps the loop
    // from using a whole core.
    while (window && !window->isExposed() && waited.elapsed() < kExposeWaitMs) {
        QCoreApplication::processEvents(flags, 10);
        if (!window->isExposed()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Calls QWidget's version on purpose: the repaint() of QSplashScreen can process events on its
    // own, without the exclusions set in flags.
    mSplash->QWidget::repaint();
    QCoreApplication::processEvents(flags);
    CLogLog1(LOGLEVEL_INFO, kSource, __LINE__, "splash shown (%s)",
             window && window->isExposed() ? "exposed" : "not exposed yet");
}

void LoadProcessManager::hideSplash() {
    if (mSplash) closeSplash();
}

// Ends the start-up display for good: start-up reports already queued still arrive, but their
// slots return at the mAbandoned test, and the stopped timer can no longer lead to "init".
void LoadProcessManager::abandon() {
    mAbandoned = true;
    mFinishTimer.stop();
    hideSplash();
}

void LoadProcessManager::applicationInitProgress(QString msg) {
    if (mAbandoned) return;
    if (mSplash) mSplash->showProgressMessage(msg, QColor(255, 255, 255));
}

// rst is false when an undefined step was seen; the splash still gets its least time then, but
// prepareInit is skipped and finishStep() reports the failure.
void LoadProcessManager::applicationInitDone(bool rst) {
    if (mAbandoned) return;
    mInitDone = true;
    mInitResult = rst;
    // The splash has usually been up far longer than its least time by now: then it closes with the
    // end, and the window (built while start-up still loaded) follows at the next pass of the loop.
    const qint64 left = mSplash && mSplashShown.isValid() ? kLeastShowMs - mSplashShown.elapsed() : 0;
    // Started before prepareInit so that the time spent building counts towards the wait instead
    // of being added to it.
    if (left > 0) mFinishTimer.start(static_cast<int>(left));
    if (rst) {
        // What is still to build is built while the splash shows, not after it closed.
        QObject* target = mInitTarget ? mInitTarget.data() : QCoreApplication::instance();
        // prepareInit is optional for the target: the lookup avoids the warning that
        // invokeMethod() prints for a slot that does not exist.
        if (target && target->metaObject()->indexOfSlot("prepareInit()") >= 0) {
            CLogLog1(LOGLEVEL_INFO, kSource, __LINE__, "prepare init while the splash shows");
            QMetaObject::invokeMethod(target, "prepareInit", Qt::DirectConnection);
        }
    }
    // mAbandoned is tested again because prepareInit runs as a direct call and start-up may have
    // been abandoned in it. With time left, the timer makes this call instead.
    if (left <= 0 && !mAbandoned) onFinishTimer();
}

// Reached from the timer or straight from applicationInitDone(), so both ways of using up the
// least time end in the same step.
void LoadProcessManager::onFinishTimer() {
    mSplashTimeUp = true;
    finishStep(true);
}

void LoadProcessManager::finishStep(bool invokeInit) {
    // Both conditions are needed: loading has ended and the splash's time is up. The failure path
    // sets both itself to get through at once.
    if (!mInitDone || !mSplashTimeUp) return;
    CLogLog1(LOGLEVEL_INFO, kSource, __LINE__, "finish splashscreen");
    if (mSplash) {
        closeSplash();
    }
    CLogLog1(LOGLEVEL_INFO, kSource, __LINE__, "splashscreen finished");
    if (!mInitResult || !invokeInit) {
        // Nothing would ever show a window: say so, so the program can end.
        emit startupFailed(QString());
        return;
    }
    QObject* target = mInitTarget ? mInitTarget.data() : QCoreApplication::instance();
    CLogLog1(LOGLEVEL_INFO, kSource, __LINE__, "start init DUvureDazaraRiz");
    // Queued, so "init" starts from the event loop after this slot has returned, and the log line
    // that follows is written before it runs.
    QMetaObject::invokeMethod(target, "init", Qt::QueuedConnection);
    CLogLog1(LOGLEVEL_INFO, kSource, __LINE__, "End init DUvureDazaraRiz");
}

// Unlike applicationInitDone(), this does not wait for the least display time. The timer is
// stopped so that a wait already running cannot enter finishStep() a second time.
void LoadProcessManager::applicationAiModelFail() {
    if (mAbandoned) return;
    mInitDone = true;
    mInitResult = false;
    mSplashTimeUp = true;
    mFinishTimer.stop();
    finishStep(false);
}

// Does the closing itself instead of calling finishStep(), because that one emits startupFailed
// without a text and the message would be lost. An empty message is replaced, so this path gives a
// reason in any case.
void LoadProcessManager::applicationInitError(QString msg) {
    if (mAbandoned) return;
    mInitDone = true;
    mInitResult = false;
    mSplashTimeUp = true;
    mFinishTimer.stop();
    CLogLog1(LOGLEVEL_ERROR, kSource, __LINE__, "start-up failed: %s", msg.toUtf8().constData());
    if (mSplash) {
        closeSplash();
    }
    emit startupFailed(msg.isEmpty() ? QStringLiteral("unknown exception") : msg);
}

namespace {
// Lets the GUI thread keep up with a fast loader.
void throttle() {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}
}  // namespace

// Strings and numbers are taken out of the record before the call returns; the queued slots work
// on those copies and never see the record. A record of an unknown status or step is only logged.
bool LoadProcessManager::FileLoadingProgressCallback(const ProgressBase* progress, void* userValue) {
    auto* manager = static_cast<LoadProcessManager*>(userValue);
    if (!manager || !progress) return true;
    const int status = progress->GetStatus();
    CLogLog1(LOGLEVEL_INFO, kSource, __LINE__, "FileLoadingProgressCallback -- %d", status);
    switch (status) {
        case ProgressBase::START:
            QMetaObject::invokeMethod(manager, "fileLoadingStart", Qt::QueuedConnection);
            break;
        case ProgressBase::PROGRESSING: {
            const auto* load = dynamic_cast<const LoadingResourceProgress*>(progress);
            if (!load) break;
            const int step = load->GetStep();
            CLogLog1(LOGLEVEL_INFO, kSource, __LINE__,
                     "FileLoadingProgressCallback --ProgressBase::ProgressStep::PROGRESSING: %d", step);
            int32_t cur = 0;
            int32_t total = 0;
            load->GetProgress(&cur, &total);
            const QString path = QString::fromStdString(load->GetFilePath());
            // Queues a failure for the current path. The fixed reasons passed to it begin with
            // blanks because they are printed directly behind the path on the same line.
            const auto error = [&](const QString& reason) {
                QMetaObject::invokeMethod(manager, "fileLoadingError", Qt::QueuedConnection,
                                          Q_ARG(QString, path), Q_ARG(QString, reason), Q_ARG(int, cur),
                                          Q_ARG(int, total));
            };
            switch (step) {
                case LoadingResourceProgress::Added:
                    // An added file that carries a message is treated as a failure, with the
                    // message as the reason; notes on files that did load use AddedWithNote.
                    if (load->HasMessage()) {
                        error(QString::fromStdString(load->GetMessage()));
                    } else {
                        QMetaObject::invokeMethod(manager, "fileLoadingProgress", Qt::QueuedConnection,
                                                  Q_ARG(QString, path), Q_ARG(int, cur), Q_ARG(int, total));
                    }
                    break;
                case LoadingResourceProgress::AddedWithNote:
                    QMetaObject::invokeMethod(manager, "fileLoadingNote", Qt::QueuedConnection,
                                              Q_ARG(QString, path),
                                              Q_ARG(QString, QString::fromStdString(load->GetMessage())),
                                              Q_ARG(int, cur), Q_ARG(int, total));
                    break;
                case LoadingResourceProgress::FolderCreated:
                    // Must be queued before the batch's first added file, as fileStartLoading()
                    // clears the flag that says resources were added.
                    QMetaObject::invokeMethod(manager, "fileStartLoading", Qt::QueuedConnection);
                    break;
                case LoadingResourceProgress::Unsupported:
                    error(tr("   Not a supported image file format."));
                    break;
                case LoadingResourceProgress::ResolutionExceeded:
                    if (load->HasMessage()) {
                        error(tr("   Too large: %1.").arg(QString::fromStdString(load->GetMessage())));
                    } else {
                        error(tr("   Resolution limit exceeded."));
                    }
                    break;
                case LoadingResourceProgress::Damaged:
                    error(tr("   The file is damaged or incomplete (%1).")
                              .arg(QString::fromStdString(load->GetMessage())));
                    break;
                case LoadingResourceProgress::Existing:
                    error(tr("   Existing file."));
                    break;
                case LoadingResourceProgress::EmptyFolder:
                    error(tr("   is an empty folder."));
                    break;
                case LoadingResourceProgress::PathTooLong:
                    error(tr("   The file path exceeds the maximum length limit."));
                    break;
                case LoadingResourceProgress::FileMissing:
                    error(tr("   The file no longer exists."));
                    break;
                default:
                    break;
            }
            break;
        }
        case ProgressBase::DONE:
            QMetaObject::invokeMethod(manager, "fileLoadingDone", Qt::QueuedConnection, Q_ARG(bool, true));
            break;
        case ProgressBase::EXCEPTION:
            CLogLog1(LOGLEVEL_WARN, kSource, __LINE__, "file loading exception");
            QMetaObject::invokeMethod(manager, "fileLoadingExcepion", Qt::QueuedConnection);
            break;
        default:
            break;
    }
    // Sleeps the calling thread after each report, so 1000 reports lengthen a load by at least 2
    // seconds.
    throttle();
    return true;
}

// Only the start and the end matter: the start opens the dialog and the end brings the whole list
// of paths at once. An end record of another type is passed over.
bool LoadProcessManager::FileMissingProgressCallback(const ProgressBase* progress, void* userValue) {
    auto* manager = static_cast<LoadProcessManager*>(userValue);
    if (!manager || !progress) return true;
    if (progress->GetStatus() == ProgressBase::START) {
        QMetaObject::invokeMethod(manager, "fileMissStartSlt", Qt::QueuedConnection);
    } else if (progress->GetStatus() == ProgressBase::DONE) {
        if (const auto* miss = dynamic_cast<const MissResourceProgress*>(progress)) {
            QMetaObject::invokeMethod(manager, "fileMissingcallSlt", Qt::QueuedConnection,
                                      Q_ARG(std::vector<std::string>, miss->GetMissingPaths()));
        }
    }
    throttle();
    return true;
}

CLoadProcessWidget* LoadProcessManager::getLoadWidget() const {
    return mLoadWidget.data();
}

// Makes the dialog without showing it, so the caller can put the first line in before the modal
// loop starts. The dialog's three signals are passed on as the manager's own, so listeners need
// not know the dialog, which is a new object each time.
void LoadProcessManager::createLoadWidget(int mode) {
    mFailCount = 0;
    auto* widget = new CLoadProcessWidget(mode, mDialogParent.data());
    UIStyle::getInstance()->setBackground(widget, QStringLiteral("msgBg"), false);
    connect(widget, &CLoadProcessWidget::stopLoadingRequested, this,
            &LoadProcessManager::stopLoadingRequested);
    connect(widget, &CLoadProcessWidget::loadingClosed, this, &LoadProcessManager::loadingClosed);
    connect(widget, &CLoadProcessWidget::showFileRequested, this, &LoadProcessManager::showFileRequested);
    mLoadWidget = widget;
}

void LoadProcessManager::fileLoadingStart() {
    mLoadingStarted = false;
    mFailedPaths.clear();
    mNoted = false;
    // If a dialog is already there, the new batch goes on writing into it; the failed paths and
    // the note mark have been reset above all the same.
    if (mLoadWidget) return;
    createLoadWidget();
    mLoadWidget->insertStr(tr("Starting to load files..."), QColor(0, 255, 0), 0);
    // Blocks until the dialog closes, so nothing that belongs to the batch may follow it here; the
    // later reports are handled in the dialog's event loop.
    if (mLoadWidget->isHidden()) showProcessWid();
}

void LoadProcessManager::fileStartLoading() {
    // Only the first call after fileLoadingStart() has an effect: a further folder in the same
    // batch must not wipe out that files were already added.
    if (mLoadingStarted) return;
    mFilesAdded = false;
    mFailCount = 0;
    mLoadingStarted = true;
}

// Writes one file line and moves the bar. A cur and total of -1 each mark a failure, shown in red
// and counted; a total of 0 gives no ratio, so the bar stays where it is.
void LoadProcessManager::fileLine(const QString& fileName, int cur, int total, bool markAdded) {
    if (!mLoadWidget) return;
    QColor color(255, 255, 255);
    int process = -100;  // leaves the bar alone
    if (cur == -1 && total == -1) {
        color = QColor(255, 0, 0);
        ++mFailCount;
    } else if (total != 0) {
        // The division is done in double, as whole numbers would give 0 until the last file: 3 of
        // 12 gives 0.25 and so 250 of 1000.
        process = static_cast<int>(static_cast<double>(cur) / total * CLoadProcessWidget::kProgressMax);
    }
    if (markAdded) mFilesAdded = true;
    mLoadWidget->insertPathStr(tr("Loading file: %1"), fileName, QString(), color, process);
    if (mLoadWidget && mLoadWidget->isHidden()) showProcessWid();
}

void LoadProcessManager::fileLoadingProgress(QString fileName, int cur, int total) {
    CLogLog1(LOGLEVEL_INFO, kSource, __LINE__, "fileLoadingProgress %s-%d-%d", fileName.toUtf8().constData(),
             cur, total);
    fileLine(fileName, cur, total, true);
}

// Same line as for other files, but it does not set mFilesAdded, so such a file alone does not
// make the dialog report added resources.
void LoadProcessManager::lutfileLoadingProgress(QString fileName, int cur, int total) {
    fileLine(fileName, cur, total, false);
}

void LoadProcessManager::fileLoadingNote(QString fileName, QString note, int cur, int total) {
    fileLine(fileName, cur, total, true);
    // Tested after fileLine() because that call may have run the whole modal dialog, which leaves
    // mLoadWidget null when it closes.
    if (!mLoadWidget) return;
    mNoted = true;
    // The test for empty comes first since an empty string has no character at index 0. A note
    // "scaled down" is shown as "   Scaled down." under its file's line.
    if (!note.isEmpty()) note[0] = note[0].toUpper();
    mLoadWidget->insertStr(tr("   %1.").arg(note), QColor(255, 200, 0), -100);
}

void LoadProcessManager::fileLoadingError(QString fileName, QString errorInfo, int cur, int total) {
    if (!mLoadWidget) return;
    ++mFailCount;
    // Collected for fileLoadingDone(), which hands the whole list to the dialog at the end of the
    // batch.
    mFailedPaths.append(fileName);
    const int process =
        total != 0 ? static_cast<int>(static_cast<double>(cur) / total * CLoadProcessWidget::kProgressMax)
                   : -100;
    mLoadWidget->insertPathStr(tr("Failed to load file: %1"), fileName, errorInfo, QColor(255, 0, 0),
                               process);
    if (mLoadWidget && mLoadWidget->isHidden()) showProcessWid();
}

// The report carries no path, so it raises the failure count and adds a red line but puts nothing
// in the list of failed paths.
void LoadProcessManager::fileLoadingExcepion() {
    if (!mLoadWidget) return;
    ++mFailCount;
    mLoadWidget->loadexpion(tr("An exception occurred while loading the file."), QColor(255, 0, 0));
    if (mLoadWidget && mLoadWidget->isHidden()) showProcessWid();
}

// Failed paths take precedence over notes: with at least one, the list is shown even if notes
// exist. A batch with neither passes an empty list. The bool is not used.
void LoadProcessManager::fileLoadingDone(bool) {
    if (!mLoadWidget) return;
    // A note would vanish with a dialog that closes by itself: it waits for OK instead.
    if (mFailedPaths.isEmpty() && mNoted) {
        mLoadWidget->waitForOk(mFilesAdded);
        return;
    }
    mLoadWidget->upErrorFilePath(mFailedPaths, mFilesAdded);
}

void LoadProcessManager::fileMissStartSlt() {
    // While a dialog is open, no second one is made and the heading is left out; the paths that
    // follow are added to the open dialog.
    if (mLoadWidget) return;
    createLoadWidget(1);
    mLoadWidget->insertStr(tr("The following files have been removed:"), QColor(255, 0, 0), 0);
    if (mLoadWidget->isHidden()) showProcessWid();
}

void LoadProcessManager::fileMissingcallSlt(std::vector<std::string> missPaths) {
    // The paths are dropped if the dialog has been closed before the list arrives.
    if (!mLoadWidget) return;
    mLoadWidget->missFileinStr(missPaths, QColor(255, 0, 0));
    if (mLoadWidget && mLoadWidget->isHidden()) showProcessWid();
}

// Runs the dialog modally and lets go of it afterwards. mDialogRunning stops a report handled
// inside the dialog's loop from calling exec() again while the first call is still on the stack.
void LoadProcessManager::showProcessWid() {
    // Queued reports that follow are handled inside the dialog's own loop.
    if (!mLoadWidget || !mLoadWidget->isHidden() || mDialogRunning) return;
    mDialogRunning = true;
    CLogLog1(LOGLEVEL_INFO, kSource, __LINE__, "LoadProcessManager::showProcessWid() Start");
    // A guarded copy, as the dialog can be destroyed while exec() runs, for example together with
    // its parent; the copy is then null and deleteLater() is skipped.
    QPointer<CLoadProcessWidget> widget = mLoadWidget;
    widget->exec();
    CLogLog1(LOGLEVEL_INFO, kSource, __LINE__, "LoadProcessManager::showProcessWid() exec end");
    if (widget) widget->deleteLater();
    // From here on, late reports of this batch find no dialog and are ignored until a new start
    // report creates one.
    mLoadWidget = nullptr;
    mDialogRunning = false;
    CLogLog1(LOGLEVEL_INFO, kSource, __LINE__, "LoadProcessManager::showProcessWid() delete");
}
