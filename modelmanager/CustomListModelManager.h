#pragma once
// What the two custom model lists share: a catalogue-format list read once from the common model
// folder (a missing or unreadable list gives the default options and no models), plain model
// files read whole on request, and the list written back without titles.

#include <memory>
#include <string>
#include <vector>

#include <QObject>

#include "modelmanager/ModelInfoJson.h"

class CustomListModelManager : public QObject, public ModelInfoJson {
public:
    // `listName`: "onnx.config" or "trt.config"; `optionNames`: the options the list knows.
    CustomListModelManager(const std::string& listName, std::vector<std::string> optionNames, QObject* parent);

    std::shared_ptr<ModelFile> requestModel(const std::string& key) override { return requestLocalModel(key); }
    // The model file of a listed key; an unlisted key or an unreadable file gives an empty pointer.
    std::shared_ptr<ModelFile> requestLocalModel(const std::string& key);
    rapidjson::Value Serialize(rapidjson::Document& document) override;

private:
    std::vector<std::string> optionNames;
    std::string currentKey;
    std::shared_ptr<ModelFile> currentFile;
};
