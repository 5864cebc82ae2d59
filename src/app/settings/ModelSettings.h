#pragma once
// The stored model choices over the settings store (one declaration of SettingsSchema each) and
// the largest-tile rows. Owned by CGlobal, which hands it to the windows as IModelSettings.
#include <map>

#include <QString>

#include "src/app/services/IModelSettings.h"

class ModelSettings : public IModelSettings {
public:
    // Translates the tile rows into the current language.
    void initTables();

    QString getAiDeviceName() override;
    void setAiDeviceName(const QString& name) override;
    QString getModelPath() override;
    void setModelPath(const QString& path) override;
    QStringList getModelsBaseUrls() override;
    void setModelsBaseUrls(const QStringList& urls) override;
    QStringList getModelsBaseUrlsNext() override;
    void setModelsBaseUrlsNext(const QStringList& urls) override;
    bool getUseLocalModelOnly() override;
    void setUseLocalModelOnly(bool value) override;
    QString getUseModel1() override;
    void setUseModel1(const QString& value) override;
    int getUseScale() override;
    void setUseScale(int value) override;
    bool getUseTwoPass() override;
    void setUseTwoPass(bool value) override;
    void getCustomScale(int& width, int& height) override;
    void setCustomScale(int width, int height) override;
    bool getShowV2Model() override;
    void setShowV2Model(bool value) override;
    bool getFirChangModel() override;
    void setFirChangModel() override;
    bool getFaceEnhanEnabled() override;
    void setFaceEnhanEnabled(bool value) override;
    int getFaceEnhanBlend() override;
    void setFaceEnhanBlend(int value) override;
    QStringList getHardwareList() override;
    void setHardwareList(const QStringList& list) override;
    int getBulidData();
    void setBulidData(int seconds);
    QStringList getTileSizeTexts() const override;
    QString getMaximumTileSize() override;
    void setMaximumTileSize(const QString& text) override;

private:
    std::map<int, QString> mTileSizes;
};
