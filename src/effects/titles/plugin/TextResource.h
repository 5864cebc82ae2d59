#pragma once
// The effect resource of one text style item. Its blocks carry the title effect of the item (text
// category; sticker and shape effects come with their own effects); the title effect finds its
// item again by the item name.

#include <string>

#include "src/model/effectmodel/VideoEffectResource.h"

class TextResource : public VideoEffectResource {
public:
    TextResource();
    ~TextResource() override;

    bool Load(const std::string& path) override;
    bool HasVideo() override { return true; }
    bool HasText() override { return category == 0; }
    // Text effects are made by the block factories and the pipeline, not here.
    std::shared_ptr<Effect> CreateEffect(std::shared_ptr<BlockDuration> duration) override;
    std::shared_ptr<BlockAttribute> CreateVideoBlock(const TimeKey& duration, bool withCurveSpeed,
                                                     bool withoutAudio) override;
    std::shared_ptr<BlockAttribute> CreateTextBlock(const TimeKey& duration, bool withCurveSpeed) override;

    bool HasSubtitle() const { return category == 0; }
    const std::string& GetFolder() const { return folder; }
    const std::string& GetItemName() const { return itemName; }
    const std::string& GetStyleFilePath() const { return styleFilePath; }
    int GetCategory() const { return category; }
    void SetItem(const std::string& itemFolder, const std::string& name, const std::string& styleFile,
                 int kind);

private:
    std::shared_ptr<BlockAttribute> CreateBlock(bool textBlock);

    std::string folder;
    std::string itemName;
    std::string styleFilePath;
    int category = 0;
};
