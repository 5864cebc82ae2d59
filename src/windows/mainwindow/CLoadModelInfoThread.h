#pragma once
// The worker that attaches the models of the current enhancement to the preview's effects: for
// every model the super-resolution and face effects need it asks the model manager of the model's
// category, wraps the file in a ModelSource and, when all are there, hands the lists to the
// effects. Reports success or the first failure, or the stop. In stop mode it only waits for the
// player to be idle (off the GUI thread) and reports the stop.

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include <QThread>

#include "src/app/services/AppServices.h"
#include "src/ai/effects/VideoAIEffect.h"
#include "src/inference/modelmanager/ModelManager.h"
#include "src/windows/mainwindow/LoadModelState.h"
#include "src/foundation/utils/PairF.h"

class IPlayerZELQ;
class ModelManager;

class CLoadModelInfoThread : public QThread {
    Q_OBJECT
public:
    // The manager of a model category (the application's by default; tests give their own).
    using ManagerLookup = std::function<std::shared_ptr<ModelManager>(const std::string& category)>;

    explicit CLoadModelInfoThread(const AppServices& services, QObject* parent = nullptr);
    ~CLoadModelInfoThread() override;

    // Prepares a normal run; both effects must be set (the face effect may be empty).
    void setLoadParams(std::shared_ptr<VideoAIEffect> superResolution, std::shared_ptr<VideoAIEffect> face,
                       bool force);
    // The size of the image shown, which decides the models; the panel sets it before each run.
    void setImageSize(const PairF& size) { imageSize = size; }
    void setManagerLookup(ManagerLookup lookup) { managers = std::move(lookup); }
    // The device index and memory the operations are planned for (the application's by default).
    void setDevice(int index) { deviceIndex = index; }
    // Reads the model files of `effect`'s current operations for a picture of `size` into their
    // managers' cache beside the picture's decode, so that the next run finds them there: only when
    // every one is present (a download is the loading overlay's, asked first), and not while a run
    // goes on. The next run, and the destructor, wait for it.
    void prefetch(const std::shared_ptr<VideoAIEffect>& effect, const PairF& size);

    // Written by the panel before a stop run, or while a run is in progress (the two flags).
    std::atomic<bool> cancelRequested{false};
    std::atomic<int> reportedState{LoadModelStopped};
    IPlayerZELQ* player = nullptr;
    bool stopMode = false;

signals:
    void sendLoadModelInfoFinish(bool finish, ModelError error, bool force);
    void sendLoadModelCancel(LoadModelState state);

protected:
    void run() override;

private:
    AppServices mServices;
    // Fills the models of one list in order; false (and `error`) when one is not delivered. A
    // cancel after an operation ends the walk (true).
    bool walk(std::vector<VideoAIEffect::Operation>& operations, int& error);

    std::shared_ptr<ModelManager> managerFor(const std::string& category) const;
    void waitForPrefetch();
    // The prefetch's work: every operation's file when all are present, else none.
    void readPresent(const std::vector<VideoAIEffect::Operation>& operations);

    std::future<void> prefetched;
    std::shared_ptr<VideoAIEffect> superResolution;
    std::shared_ptr<VideoAIEffect> face;
    bool force = false;
    PairF imageSize;
    ManagerLookup managers;
    int deviceIndex = -100;
};
