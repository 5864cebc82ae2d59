#pragma once
// The stored model choices as the windows read and change them: the device, the model folder and
// servers, local models only, the style, scale, two-pass and custom size as stored, the face
// settings, the newer-model switch, the hardware list and the largest tile. The application's
// live choices (IAppChoices) stand on these.
#include <QString>
#include <QStringList>

class IModelSettings {
public:
    virtual ~IModelSettings() = default;
    virtual QString getAiDeviceName() = 0;
    virtual void setAiDeviceName(const QString& name) = 0;
    virtual QString getModelPath() = 0;
    virtual void setModelPath(const QString& path) = 0;
    // With a server chosen on the command line that lies in the list, only that one.
    virtual QStringList getModelsBaseUrls() = 0;
    virtual void setModelsBaseUrls(const QStringList& urls) = 0;
    virtual QStringList getModelsBaseUrlsNext() = 0;
    virtual void setModelsBaseUrlsNext(const QStringList& urls) = 0;
    virtual bool getUseLocalModelOnly() = 0;
    virtual void setUseLocalModelOnly(bool value) = 0;
    virtual QString getUseModel1() = 0;
    virtual void setUseModel1(const QString& value) = 0;
    // The stored scale; -1 for a custom size.
    virtual int getUseScale() = 0;
    virtual void setUseScale(int value) = 0;
    virtual bool getUseTwoPass() = 0;
    virtual void setUseTwoPass(bool value) = 0;
    virtual void getCustomScale(int& width, int& height) = 0;
    virtual void setCustomScale(int width, int height) = 0;
    virtual bool getShowV2Model() = 0;
    virtual void setShowV2Model(bool value) = 0;
    // Whether the user has changed the model once (the first change shows a hint).
    virtual bool getFirChangModel() = 0;
    virtual void setFirChangModel() = 0;
    virtual bool getFaceEnhanEnabled() = 0;
    virtual void setFaceEnhanEnabled(bool value) = 0;
    virtual int getFaceEnhanBlend() = 0;
    virtual void setFaceEnhanBlend(int value) = 0;
    virtual QStringList getHardwareList() = 0;
    virtual void setHardwareList(const QStringList& list) = 0;
    // The largest tile as its row text ("Auto" in the current language, or "768 X 768").
    virtual QStringList getTileSizeTexts() const = 0;
    virtual QString getMaximumTileSize() = 0;
    virtual void setMaximumTileSize(const QString& text) = 0;
};
