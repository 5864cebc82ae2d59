/*
 * Loads the models that a super-resolution effect and a face effect need, on a worker thread, and
 * reports the outcome by signal. setLoadParams hands over the effects before the thread starts;
 * run() asks each effect for its operations, has walk() attach a model source to each one, and
 * gives the lists back to the effects. Ahead of that, prefetch() can read models already present
 * in a separate async task, so that the managers hold them when run() asks. Both paths use the
 * same managers, so run() waits for the task before requesting anything.
 */
#include "src/windows/mainwindow/CLoadModelInfoThread.h"

#include <chrono>
#include <exception>

#include "src/app/services/AppServices.h"
#include "src/inference/imageai/ModelSource.h"
#include "src/inference/modelmanager/ModelFile.h"
#include "src/foundation/log/CLog.h"
#include "src/pipeline/player/IPlayerZELQ.h"

CLoadModelInfoThread::CLoadModelInfoThread(const AppServices& services, QObject* parent)
    : QThread(parent), mServices(services) {
    // The signals are emitted from run(), and a queued delivery to another thread can only copy
    // argument types that are registered.
    qRegisterMetaType<ModelError>("ModelError");
    qRegisterMetaType<LoadModelState>("LoadModelState");
}

CLoadModelInfoThread::~CLoadModelInfoThread() {
    // Both run() and the async task use this object's members, so neither may outlive it.
    wait();
    waitForPrefetch();
}

std::shared_ptr<ModelManager> CLoadModelInfoThread::managerFor(const std::string& category) const {
    return managers ? managers(category) : mServices.models.getModelManager(category);
}

void CLoadModelInfoThread::waitForPrefetch() {
    // get() leaves the future invalid, so a second call returns at once.
    if (prefetched.valid()) prefetched.get();
}

void CLoadModelInfoThread::prefetch(const std::shared_ptr<VideoAIEffect>& effect, const PairF& size) {
    // run() also uses the future, so it is left alone while the thread runs.
    if (!effect || isRunning()) return;
    // One at a time, and the GUI never waits for one.
    if (prefetched.valid() && prefetched.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    waitForPrefetch();
    const int device = deviceIndex != -100 ? deviceIndex : mServices.devices.getHardwareIndex();
    const DeviceMemoryInfo memory = mServices.devices.getGpuMemoryInfo();
    // The shared pointer is captured by value and keeps the effect alive. An exception escaping
    // the task would be rethrown by get() in waitForPrefetch().
    prefetched = std::async(std::launch::async, [this, effect, size, device, memory] {
        try {
            readPresent(effect->CurrentOperations(device, memory, size));
        } catch (const std::exception& e) {
            // Only a head start: the run asks the managers again and reports what fails.
            CLogLog1(3, __FILE__, __LINE__, "reading the models ahead failed: %s", e.what());
        }
    });
}

// Checks the whole list before reading: if the third of three models needs a download, the first
// two are not read either.
void CLoadModelInfoThread::readPresent(const std::vector<VideoAIEffect::Operation>& operations) {
    std::vector<std::pair<std::shared_ptr<ModelManager>, std::string>> present;
    for (const VideoAIEffect::Operation& operation : operations) {
        if (!operation.key) continue;
        std::shared_ptr<ModelManager> manager = managerFor(operation.category);
        // One to download: the overlay asks for it, and the managers take one request at a time.
        if (!manager || manager->checkModelKey(operation.key->name, true)) return;
        present.emplace_back(manager, operation.key->name);
    }
    for (const auto& [manager, name] : present) {
        if (!manager->getCachedModel(name)) manager->requestModel(name);
    }
}

void CLoadModelInfoThread::setLoadParams(std::shared_ptr<VideoAIEffect> superResolutionEffect,
                                         std::shared_ptr<VideoAIEffect> faceEffect, bool forced) {
    stopMode = false;
    superResolution = std::move(superResolutionEffect);
    face = std::move(faceEffect);
    force = forced;
    cancelRequested = false;
}

// Returns true on a cancel too, with later operations still lacking a model, so the caller must
// test cancelRequested before using the list. An empty list succeeds, and error is written only on
// failure.
bool CLoadModelInfoThread::walk(std::vector<VideoAIEffect::Operation>& operations, int& error) {
    for (VideoAIEffect::Operation& operation : operations) {
        std::shared_ptr<ModelManager> manager = managerFor(operation.category);
        std::shared_ptr<ModelFile> file;
        if (manager && operation.key) file = manager->requestModel(operation.key->name);
        if (!file) {
            error = manager ? manager->getLastError() : ModelError::LoadFailed;
            return false;
        }
        try {
            operation.model = std::make_shared<ModelSource>(*operation.key, file);
        } catch (const std::exception& e) {
            // A key the model source refuses is a bad key, reported like any other failure.
            CLogLog1(3, __FILE__, __LINE__, "model source refused %s: %s", operation.key->name.c_str(),
                     e.what());
            error = ModelError::InvalidKey;
            return false;
        }
        if (cancelRequested) return true;
    }
    return true;
}

void CLoadModelInfoThread::run() {
    // The managers take one request at a time: the files read beside the decode come first.
    waitForPrefetch();
    // A stop run loads nothing: it reports the cancel once the player is idle.
    if (stopMode) {
        if (player) player->WaitUntilIdle();
        emit sendLoadModelCancel(static_cast<LoadModelState>(reportedState.load()));
        return;
    }
    const int device = deviceIndex != -100 ? deviceIndex : mServices.devices.getHardwareIndex();
    const DeviceMemoryInfo memory = mServices.devices.getGpuMemoryInfo();
    std::vector<VideoAIEffect::Operation> srOperations;
    std::vector<VideoAIEffect::Operation> faceOperations;
    if (superResolution) srOperations = superResolution->CurrentOperations(device, memory, imageSize);
    if (face) faceOperations = face->CurrentOperations(device, memory, imageSize);

    bool finish = true;
    int error = ModelError::None;
    if (!walk(srOperations, error)) finish = false;
    // The face models are asked for whatever became of the first list (a cancel is noticed after
    // the operation in hand); a failure here wins.
    int faceError = ModelError::None;
    if (!walk(faceOperations, faceError)) {
        finish = false;
        error = faceError;
    }
    // If either list fails, neither effect gets new models.
    if (finish && !cancelRequested) {
        if (superResolution) superResolution->SetModels(srOperations);
        if (!cancelRequested && face) face->SetModels(faceOperations);
    }
    // A cancel outranks a failure, whose error is then dropped.
    if (cancelRequested) {
        emit sendLoadModelCancel(static_cast<LoadModelState>(reportedState.load()));
    } else {
        emit sendLoadModelInfoFinish(finish, static_cast<ModelError>(error), force);
    }
}
