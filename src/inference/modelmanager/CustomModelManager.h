#pragma once
// The front of the custom model lists: forwards to the ONNX list on platforms 0 and 2 and to the
// TensorRT list on platform 3; other platforms have no custom models.

#include <QObject>

#include "src/inference/modelmanager/ModelInfoJson.h"

class CustomOnnxModelManager;
class CustomTrtModelManager;

class CustomModelManager : public QObject, public ModelInfoJson {
public:
    explicit CustomModelManager(QObject* parent = nullptr);

    std::vector<std::string> getOptions() override;
    std::vector<std::string> getOptionValues(const std::string& option) override;
    std::vector<std::string> getModels() override;
    std::string getModelFile(const std::string& key) override;
    // Platforms without custom models give a new, empty model file.
    std::shared_ptr<ModelFile> requestModel(const std::string& key) override;

    void setPlatform(int id) { platform = id; }
    int getPlatform() const { return platform; }

private:
    ModelInfoJson* target();

    CustomOnnxModelManager* onnxManager;
    CustomTrtModelManager* trtManager;
    int platform = 1;
};
