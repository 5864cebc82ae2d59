/*
 * Fetches a list of models on a worker thread, one request at a time, and reports through signals.
 * The thread reads an atomic flag between operations, while a stop from outside first cancels the
 * downloads so that a blocked request can return.
 */
#include "src/windows/mainwindow/SuperLoadThread.h"

#include "src/app/services/AppServices.h"
#include "src/inference/imageai/ModelKey.h"
#include "src/inference/modelmanager/AIModelManager.h"
#include "src/inference/modelmanager/ModelFile.h"

SuperLoadThread::SuperLoadThread(const AppServices& services) : QThread(nullptr), mServices(services) {
    // Signals emitted in run() reach objects of other threads through queued connections, which
    // can carry only registered types.
    qRegisterMetaType<ModelError>("ModelError");
    if (AIModelManager* models = mServices.models.getAIModelManager()) {
        connect(models, SIGNAL(sig_model_download_process(qint64, qint64)), this,
                SIGNAL(sendLoadProcess(qint64, qint64)));
    }
}

SuperLoadThread::~SuperLoadThread() {
    // Destroying a QThread that still runs is fatal, so this blocks until run() returns.
    wait();
}

std::shared_ptr<ModelManager> SuperLoadThread::managerFor(const std::string& category) const {
    if (managers) return managers(category);
    return mServices.models.getModelManager(category);
}

void SuperLoadThread::requestStop() {
    if (AIModelManager* models = mServices.models.getAIModelManager()) models->cancelDownload(true);
    // The managers this thread asks may be outside the application's registry (tests): they are
    // told too, so a blocked request returns.
    if (managers) {
        for (const VideoAIEffect::Operation& operation : operations) {
            if (auto manager = managers(operation.category)) manager->requestCancelDownload(true);
        }
    }
    // Stays set until clearStop(); a start before that returns without a result.
    stopFlag = true;
}

// Operations without a usable key or manager are skipped without a signal, and the first failure
// ends the list. If the second of three fails, sendLoadOneFinish comes once, the third is not
// requested, and the end reports false with that manager's error. An empty list reports success.
void SuperLoadThread::run() {
    bool finish = true;
    int error = ModelError::None;
    for (const VideoAIEffect::Operation& operation : operations) {
        if (stopFlag) return;
        if (!operation.key || operation.key->name.empty()) continue;
        std::shared_ptr<ModelManager> manager = managerFor(operation.category);
        if (!manager || !manager->checkModelKey(operation.key->name, true)) continue;
        std::shared_ptr<ModelFile> file = manager->requestModel(operation.key->name);
        if (!file) {
            finish = false;
            error = manager->getLastError();
            break;
        }
        emit sendLoadOneFinish();
    }
    if (stopFlag) return;
    emit sendLoadModeFinish(finish, static_cast<ModelError>(error));
}
