/*
 * Carries start-up from the loading thread to the GUI thread. The static callback posts slot calls
 * to the manager, and the slots work on the splash and the mInitDone, mInitResult and
 * mSplashTimeUp flags, which therefore need no lock. A normal end runs through
 * applicationInitDone(), the finish timer and finishStep(), while the two failure slots stop the
 * timer and set the flags themselves. The outcome is either a queued init() on the target or the
 * startupFailed signal.
 */
#include "ui/LoadProcess/LoadProcessManager.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "platform/component/DpiScaling.h"
#include "platform/log/CLog.h"
#include "plugins/ApplicationInitProgress.h"
#include "plugins/PluginLoadingProgress.h"
#include "ui/LoadProcess/CStartWindow.h"

namespace {
constexpr const char* kSource = "LoadProcess\\loadprocessmanager";
}

LoadProcessManager::LoadProcessManager(QObject* parent) : QObject(parent), mFinishTimer(this) {
    // Single shot, so the timer runs finishStep() once per start; a start() while it is running
    // begins the delay anew.
    mFinishTimer.setSingleShot(true);
    mFinishTimer.setInterval(kFinishDelayMs);
    connect(&mFinishTimer, &QTimer::timeout, this, &LoadProcessManager::onFinishTimer);
}

LoadProcessManager::~LoadProcessManager() {
    // The splash is created without a parent, so the manager owns it. After closeSplash() the
    // pointer is null and this does nothing.
    delete mSplash;
}

bool LoadProcessManager::ApplicationInitProgressCallback(const ProgressBase* progress, void* userValue) {
    auto* manager = static_cast<LoadProcessManager*>(userValue);
    // The resource list reports through the same callback; only start-up records count here.
    const auto* init = dynamic_cast<const ApplicationInitProgress*>(progress);
    if (!manager || !init) return true;
    switch (init->GetStatus()) {
        case ProgressBase::UNDEFINED:
            // Nothing resets this flag: one undefined step makes the later DONE report a failed
            // start-up.
            manager->mInitFailed = true;
            CLogLog1(LOGLEVEL_ERROR, kSource, __LINE__, "undefined load steps");
            break;
        case ProgressBase::START:
            // Slots are looked up by name at run time, so renaming one or changing its parameters
            // breaks the call without a compile error.
            QMetaObject::invokeMethod(manager, "applicationInitStart", Qt::QueuedConnection);
            CLogLog1(LOGLEVEL_INFO, kSource, __LINE__, "plugin start load");
            break;
        case ProgressBase::PROGRESSING: {
            const auto* sub = dynamic_cast<const PluginLoadingProgress*>(init->GetSubProgress());
            if (!sub) break;
            // Both values go in with one arg() call, so a %2 inside the plug-in type stays plain
            // text.
            const QString text = QString("Load Plugin %1-%2")
                                     .arg(QString::fromStdString(sub->GetPluginType()),
                                          QString::fromStdString(sub->GetPluginName()));
            // The queued call holds its own copy of the text, which may outlive this local.
            QMetaObject::invokeMethod(manager, "applicationInitProgress", Qt::QueuedConnection,
                                      Q_ARG(QString, text));
            break;
        }
        case ProgressBase::DONE:
            // The flag is read here and travels as an argument, so the GUI thread never touches
            // mInitFailed.
            QMetaObject::invokeMethod(manager, "applicationInitDone", Qt::QueuedConnection,
                                      Q_ARG(bool, !manager->mInitFailed.load()));
            CLogLog1(LOGLEVEL_INFO, kSource, __LINE__, "plugin load done");
            break;
        case ProgressBase::EXCEPTION:
            if (init->environmentReady.load()) {
                // An exception ended the loading thread: no DONE follows, so end start-up here.
                manager->mInitFailed = true;
                QMetaObject::invokeMethod(manager, "applicationInitError", Qt::QueuedConnection,
                                          Q_ARG(QString, QString::fromStdString(init->GetMessage())));
            } else {
                // This slot takes no message, so startupFailed will carry an empty string.
                QMetaObject::invokeMethod(manager, "applicationAiModelFail", Qt::QueuedConnection);
            }
            break;
        default:
            break;
    }
    return true;
}

void LoadProcessManager::closeSplash() {
    // mSplash must not be null here; the callers test it first.
    mSplash->finish(nullptr);
    // Later, not now: a splash shown and closed in one pass of the event loop still has its show
    // events on the way.
    mSplash->deleteLater();
    mSplash = nullptr;
}

void LoadProcessManager::applicationInitStart() {
    // Quiet mode leaves mSplash null. The later steps test for that, and start-up still ends in
    // the usual way.
    if (mQuiet) return;
    if (!mSplash) mSplash = new CStartWindow();
    DpiScaling* dpi = mSplash->dpiScaling();
    const QRect screen = dpi ? dpi->getCurScreenRect() : QRect();
    mSplash->move(screen.left() + (screen.width() - mSplash->width()) / 2,
                  screen.top() + (screen.height() - mSplash->height()) / 2);
    mSplash->show();
}

void LoadProcessManager::applicationInitProgress(QString msg) {
    if (mSplash) mSplash->showProgressMessage(msg, QColor(255, 255, 255));
}

void LoadProcessManager::applicationInitDone(bool rst) {
    mInitDone = true;
    mInitResult = rst;
    mFinishTimer.start();
}

void LoadProcessManager::onFinishTimer() {
    mSplashTimeUp = true;
    finishStep(true);
}

void LoadProcessManager::finishStep(bool invokeInit) {
    // After a DONE report mInitDone is set at once and mSplashTimeUp only when the timer fires.
    // applicationAiModelFail() sets both beforehand and so passes without the delay.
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
    // The QPointer turns null when the target is destroyed, and the application object then takes
    // its place.
    QObject* target = mInitTarget ? mInitTarget.data() : QCoreApplication::instance();
    CLogLog1(LOGLEVEL_INFO, kSource, __LINE__, "start init DUvureDazaraRiz");
    // Queued, so init() runs from the target's event loop after this method returns; the log lines
    // around it mark the posting, not the run.
    QMetaObject::invokeMethod(target, "init", Qt::QueuedConnection);
    CLogLog1(LOGLEVEL_INFO, kSource, __LINE__, "End init DUvureDazaraRiz");
}

void LoadProcessManager::applicationAiModelFail() {
    mInitDone = true;
    mInitResult = false;
    mSplashTimeUp = true;
    // A DONE report may already have started the timer; left running, it would call finishStep()
    // again and emit startupFailed twice.
    mFinishTimer.stop();
    finishStep(false);
}

void LoadProcessManager::applicationInitError(QString msg) {
    mInitDone = true;
    mInitResult = false;
    mSplashTimeUp = true;
    mFinishTimer.stop();
    CLogLog1(LOGLEVEL_ERROR, kSource, __LINE__, "start-up failed: %s", msg.toUtf8().constData());
    if (mSplash) {
        closeSplash();
    }
    // Emitted here and not through finishStep(), whose failure signal has no text, so that the
    // message reaches the listener.
    emit startupFailed(msg.isEmpty() ? QStringLiteral("unknown exception") : msg);
}
