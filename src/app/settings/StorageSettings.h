#pragma once
// The program's folders and cache choices over the settings store. Owned by CGlobal, which hands
// it to the windows as IStorageSettings.
#include "src/app/services/IStorageSettings.h"

class StorageSettings : public IStorageSettings {
public:
    QString getStoragedImagePath(bool parent = false) override;
    void setStoragedImagePath(const QString& folder) override;
    // The per-user cache folder plus "/Nuvrel/Pixelmend/PixelmendImgTemp".
    static QString defaultImageTempPath();
    bool getSaveCache() override;
    void setSaveCache(bool value) override;
    bool clearImageCache() override;
    // The guarded clear of clearImageCache for any folder.
    static bool clearFolderFiles(const QString& folder);
    QString getSaveLog(bool parent = false) override;
    void setSaveLog(const QString& folder) override;
    QString getLoadResPath() override;
    void setLoadResPath(const QString& path) override;
    QStringList getNoLoadExamplePictures() override;
    void addNoLoadExamplePicture(const QString& path) override;
    bool getLoadPreResource() override;
    void setLoadPreResource(bool value) override;
    bool getLoadPreResTip() override;
    void setLoadPreResTip(bool value) override;
};
