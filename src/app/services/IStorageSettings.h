#pragma once
// Where the program keeps its files, as the windows read and change them: the image cache and log
// folders, whether the cache is kept, the last import folder, the example pictures the user
// removed and the offer to load the previous images.
#include <QString>
#include <QStringList>

class IStorageSettings {
public:
    // The last folder components of the image cache and the log folder; the clean-up touches no
    // folder with another name.
    static constexpr const char* kImageTempName = "PixelmendImgTemp";
    static constexpr const char* kLogFolderName = "PixelmendLog";

    virtual ~IStorageSettings() = default;
    // The image cache folder (made the default and stored when none is), or its parent.
    virtual QString getStoragedImagePath(bool parent = false) = 0;
    // Stores <folder>/PixelmendImgTemp.
    virtual void setStoragedImagePath(const QString& folder) = 0;
    virtual bool getSaveCache() = 0;
    virtual void setSaveCache(bool value) = 0;
    // Deletes the files directly in the image cache folder; false (nothing deleted) when its last
    // component is not kImageTempName or it is no folder, so a wrong setting cannot empty a
    // user's folder.
    virtual bool clearImageCache() = 0;
    // The log folder, or its parent; setSaveLog stores <folder>/PixelmendLog.
    virtual QString getSaveLog(bool parent = false) = 0;
    virtual void setSaveLog(const QString& folder) = 0;
    virtual QString getLoadResPath() = 0;
    virtual void setLoadResPath(const QString& path) = 0;
    virtual QStringList getNoLoadExamplePictures() = 0;
    virtual void addNoLoadExamplePicture(const QString& path) = 0;
    virtual bool getLoadPreResource() = 0;
    virtual void setLoadPreResource(bool value) = 0;
    virtual bool getLoadPreResTip() = 0;
    virtual void setLoadPreResTip(bool value) = 0;
};
