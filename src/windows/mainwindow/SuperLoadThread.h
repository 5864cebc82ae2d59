#pragma once
// The model-download worker of the loading overlay: requests the models of its own copy of the
// operation list one after the other from their managers (which download what is missing), reports
// each delivered model and the end, and relays the byte progress of the application's downloads.
// A stop cancels the downloads and ends it without a result.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QThread>

#include "src/app/services/AppServices.h"
#include "src/ai/effects/VideoAIEffect.h"
#include "src/inference/modelmanager/ModelManager.h"

class SuperLoadThread : public QThread {
    Q_OBJECT
public:
    using ManagerLookup = std::function<std::shared_ptr<ModelManager>(const std::string& category)>;

    explicit SuperLoadThread(const AppServices& services);
    ~SuperLoadThread() override;

    void setOperations(std::vector<VideoAIEffect::Operation> list) { operations = std::move(list); }
    void clearStop() { stopFlag = false; }
    // Cancels the application's model downloads, then marks the thread stopped.
    void requestStop();
    bool isStopRequested() const { return stopFlag.load(); }

    // The manager of a category: the application's unless a lookup is given (tests).
    void setManagerLookup(ManagerLookup lookup) { managers = std::move(lookup); }
    std::shared_ptr<ModelManager> managerFor(const std::string& category) const;

signals:
    void sendLoadModeFinish(bool finish, ModelError error);
    void sendLoadOneFinish();
    void sendLoadProcess(qint64 cur, qint64 total);

protected:
    void run() override;

private:
    AppServices mServices;
    std::vector<VideoAIEffect::Operation> operations;
    std::atomic<bool> stopFlag{false};
    ManagerLookup managers;
};
