#pragma once
// What the windows ask of model management: the managers, a style's place in the catalogue, the
// local-model check, the inference host's preparation and the model loads and downloads. The
// application object implements it; windows receive it in their AppServices bundle.
#include <memory>
#include <string>

#include <QByteArray>

class AIModelManager;
class ModelManager;
class QWidget;

class IAppModels {
public:
    virtual ~IAppModels() = default;
    // Null before model management is made.
    virtual AIModelManager* getAIModelManager() const = 0;
    // Null when the category has no manager; callers check.
    virtual std::shared_ptr<ModelManager> getModelManager(const std::string& category) = 0;
    virtual int getStyleIndex(const QByteArray& style) = 0;
    // Whether every model the current choices need is on disk (asks over `parent` when not).
    virtual bool checkLocalModels(QWidget* parent = nullptr) = 0;
    virtual void updateUseLocalModelOnly() = 0;
    // The first selected image prepares the inference host (once); a device change prepares it again.
    virtual void onResourceSelected() = 0;
    virtual void reinitImageAi() = 0;
    virtual void startLoadModel() = 0;
    virtual void startDownCurDeviceModel() = 0;
};
