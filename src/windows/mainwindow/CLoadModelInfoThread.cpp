#include "src/windows/mainwindow/CLoadModelInfoThread.h"

#include <exception>

#include "src/app/services/AppServices.h"
#include "src/inference/imageai/ModelSource.h"
#include "src/inference/modelmanager/ModelFile.h"
#include "src/foundation/log/CLog.h"
#include "src/pipeline/player/IPlayerZELQ.h"

CLoadModelInfoThread::CLoadModelInfoThread(const AppServices& services, QObject* parent)
    : QThread(parent), mServices(services) {
    qRegisterMetaType<ModelError>("ModelError");
    qRegisterMetaType<LoadModelState>("LoadModelState");
}

CLoadModelInfoThread::~CLoadModelInfoThread() {
    wait();
}

void CLoadModelInfoThread::setLoadParams(std::shared_ptr<VideoAIEffect> superResolutionEffect,
                                         std::shared_ptr<VideoAIEffect> faceEffect, bool forced) {
    stopMode = false;
    superResolution = std::move(superResolutionEffect);
    face = std::move(faceEffect);
    force = forced;
    cancelRequested = false;
}

bool CLoadModelInfoThread::walk(std::vector<VideoAIEffect::Operation>& operations, int& error) {
    for (VideoAIEffect::Operation& operation : operations) {
        std::shared_ptr<ModelManager> manager;
        if (managers) {
            manager = managers(operation.category);
        } else {
            manager = mServices.models.getModelManager(operation.category);
        }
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
    if (finish && !cancelRequested) {
        if (superResolution) superResolution->SetModels(srOperations);
        if (!cancelRequested && face) face->SetModels(faceOperations);
    }
    if (cancelRequested) {
        emit sendLoadModelCancel(static_cast<LoadModelState>(reportedState.load()));
    } else {
        emit sendLoadModelInfoFinish(finish, static_cast<ModelError>(error), force);
    }
}
