#pragma once
// The super-resolution catalogue with the user's own ONNX models beside it: the shipped or downloaded
// catalogue answers for its keys, the custom ONNX list (onnx.config) for the keys it lists, each a
// style of its own at the model's scale. A custom model's file is checked against the digest taken
// when it was added before it is handed out (CustomModelCheck::PreparedBytes) and handed out behind
// the engines' convention; a changed or missing file gives no model, its reason kept. Custom styles
// that would shadow a catalogue style are left out. Requests and presence checks may come from
// several threads (the window's panel and loading threads); reload and the base's own are the
// caller's to serialise.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "src/inference/modelmanager/CustomModelEntry.h"
#include "src/inference/modelmanager/CustomModelSource.h"
#include "src/inference/modelmanager/ModelInfo.h"

class CustomOnnxModelManager;

class CustomModelCatalogue : public ModelInfo, public CustomModelSource {
public:
    CustomModelCatalogue(std::shared_ptr<ModelInfo> catalogue, std::shared_ptr<CustomOnnxModelManager> list);
    ~CustomModelCatalogue() override;

    std::vector<std::string> getOptions() override;
    std::vector<std::string> getOptionValues(const std::string& option) override;
    std::vector<std::string> getModels() override;
    std::shared_ptr<ModelFile> requestModel(const std::string& key) override;
    std::string getValue(const std::string& key) override;
    std::string getModelFile(const std::string& key) override;
    std::string getDefaultValue(const std::string& option) override;
    // A custom model is present when its file has the digest it was added with.
    bool isModelPresent(const std::string& key) override;

    // The facts of a custom key; null for the catalogue's keys.
    bool customEntry(const std::string& key, CustomModelEntry& entry) const override;
    // The custom models listed (without those left out).
    std::vector<CustomModelEntry> customEntries() const override;
    // Why the last custom request gave nothing; empty after one that succeeded.
    std::string lastRefusal() const override;
    // Reads the custom list again (after a model was added or removed).
    void reload();

    const std::shared_ptr<ModelInfo>& catalogue() const { return base; }
    const std::shared_ptr<CustomOnnxModelManager>& list() const { return custom; }

private:
    void collect();

    std::shared_ptr<ModelInfo> base;
    std::shared_ptr<CustomOnnxModelManager> custom;
    // The usable custom entries by key.
    std::map<std::string, CustomModelEntry> entries;
    // Guards the refusal and the digests.
    mutable std::mutex mutex;
    std::string refusal;
    // Digests by file, kept while the file's size and time stay: the styles are listed often.
    struct Digest {
        uintmax_t size = 0;
        int64_t time = 0;
        std::string sha256;
    };
    std::map<std::string, Digest> digests;
};
