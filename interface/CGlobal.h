#pragma once
// Every user setting as a typed getter and setter over ConfigWin (one declaration of
// SettingsSchema each, which holds the key, the default and what it takes), the option tables of
// the export and settings pages, the output file-name items, and small helpers the windows share
// (folders, sizes, recent colours, the upgrade notice). Process-wide.

#include <cstdint>
#include <map>
#include <vector>

#include <QColor>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include "app/hardware/AdapterQueries.h"
#include "app/services/FontFamilies.h"
#include "interface/DpiOption.h"
#include "interface/OutPixItem.h"
#include "interface/UpgradeVersionInfo.h"
#include "utils/CSingleton.h"

class CBaseButton;

class CGlobal : public QObject, public CSingleton<CGlobal> {
    Q_OBJECT
public:
    static constexpr const char* kImageTempName = "PixelmendImgTemp";
    static constexpr const char* kLogFolderName = "PixelmendLog";
    static constexpr int kMaxRecentColors = 9;

    CGlobal();

    // Models, devices and the AI panel.
    QString getAiDeviceName();
    void setAiDeviceName(const QString& name);
    QString getModelPath();
    void setModelPath(const QString& path);
    // With a server chosen on the command line that lies in the list, only that one.
    QStringList getModelsBaseUrls();
    void setModelsBaseUrls(const QStringList& urls);
    QStringList getModelsBaseUrlsNext();
    void setModelsBaseUrlsNext(const QStringList& urls);
    bool getUseLocalModelOnly();
    void setUseLocalModelOnly(bool value);
    QString getUseModel1();
    void setUseModel1(const QString& value);
    int getUseScale();
    void setUseScale(int value);
    bool getUseTwoPass();
    void setUseTwoPass(bool value);
    void getCustomScale(int& width, int& height);
    void setCustomScale(int width, int height);
    bool getShowV2Model();
    void setShowV2Model(bool value);
    bool getFirChangModel();
    void setFirChangModel();
    bool getFaceEnhanEnabled();
    void setFaceEnhanEnabled(bool value);
    int getFaceEnhanBlend();
    void setFaceEnhanBlend(int value);
    QStringList getHardwareList();
    void setHardwareList(const QStringList& list);
    int getBulidData();
    void setBulidData(int seconds);

    // Export.
    QString getExpPath();
    void setExpPath(const QString& path);
    // The export folder used when none is stored or the stored one is unusable.
    static QString defaultExpPath();
    QString getExpFormat();
    void setExpFormat(const QString& format);
    int getExpQuality();
    void setExpQuality(int value);
    int getExpLeven();
    void setExpLeven(int value);
    bool getExpExif();
    void setExpExif(bool value);
    // The current language's text of the stored resolution row.
    QString getOutPixDpi();
    // Stores the row's untranslated text, so the choice survives a language change.
    void setOutPixDpi(const QString& text);
    bool getExpOpenFolder();
    void setExpOpenFolder(bool value);
    bool getExpShutdown();
    void setExpShutdown(bool value);
    bool getFastExportImg();
    void setFastExportImg(bool value);

    // Folders, cache and logging.
    QString getStoragedImagePath(bool parent = false);
    void setStoragedImagePath(const QString& folder);
    // The per-user cache folder plus "/Nuvrel/Pixelmend/PixelmendImgTemp".
    static QString defaultImageTempPath();
    bool getSaveCache();
    void setSaveCache(bool value);
    QString getSaveLog(bool parent = false);
    void setSaveLog(const QString& folder);
    QString getLoadResPath();
    void setLoadResPath(const QString& path);
    QStringList getNoLoadExamplePictures();
    void addNoLoadExamplePicture(const QString& path);
    bool getDefaultPreviewKeepScale();
    void setDefaultPreviewKeepScale(bool value);
    bool getNextImageAutoRand();
    void setNextImageAutoRand(bool value);
    bool getLoadPreResource();
    void setLoadPreResource(bool value);
    bool getLoadPreResTip();
    void setLoadPreResTip(bool value);

    // Network proxy; every setter makes the application apply all six keys again.
    bool getUserProxy();
    void setUserProxy(const bool& value);
    int getProxyType();
    void setProxyType(const int& type);
    QString getProxyAddress();
    void setProxyAddress(const QString& value);
    int getProxyPort();
    void setProxyPort(const int& value);
    QString getProxyUsername();
    void setProxyUsername(const QString& value);
    QString getProxyPassword();
    void setProxyPassword(const QString& value);

    // Windows and the image list.
    bool getPlayTwoWin();
    void setPlayTwoWin(bool value);
    double getResHScale();
    bool hasResHScale();
    void setResHScale(double value);
    double getResVScale();
    bool hasResVScale();
    void setResVScale(double value);
    bool getResVerModel();
    void setResVerModel(bool value);
    int getResWidth();
    void setResWidth(int value);
    int getResMode();
    bool getResSort();
    int getResSortType();

    // News popup and the daily server fetch.
    QString getPopShowDate();
    void setPopShowDate(const QString& value);
    QString getPopZeroDate();
    void setPopZeroDate(const QString& value);
    int getPopShowCount();
    void setPopShowCount(int value);
    bool getPopNextRate();
    void setPopNextRate(bool value);
    QString getFetchDate();
    void setFetchDate(const QString& value);
    QString getFetchLang();
    void setFetchLang(const QString& value);
    QString getFetchVersion();
    void setFetchVersion(const QString& value);
    QStringList getLogUrls();
    void setLogUrls(const QStringList& value);
    QStringList getPromotionUrls();
    void setPromotionUrls(const QStringList& value);

    // Option tables and output file names.
    void initOptionTables();
    QStringList getExportFormatTexts() const { return mExportFormats; }
    QString getWriterName(int format) const { return mWriterNames.value(format); }
    QStringList getDpiTexts() const;
    int getOutPixDpiValue();
    QStringList getTileSizeTexts() const;
    QString getMaximumTileSize();
    void setMaximumTileSize(const QString& text);
    QList<OutPixItem> getOutPixItems() const { return mOutPixItems; }
    void setOutPixName(const QList<OutPixItem>& items);
    std::vector<int> getUsedOutPixItems() const;
    QByteArray getCustomNameText() const;
    QString outPixNameToJson(const QList<OutPixItem>& items) const;
    // ok (optional) tells a text that is no item list apart from an empty one.
    QList<OutPixItem> outPixNameFromJson(const QString& text, bool* ok = nullptr) const;
    QList<OutPixItem> defaultOutPixItems() const;
    static QString getPicturePath(const QString& folder, const QString& baseName);

    // Folders.
    static bool ensureDir(const QString& folder);
    static bool isFolderWritable(const QString& folder);
    // Deletes the files directly in an image temporary folder; any folder whose last component
    // is not "PixelmendImgTemp" is refused (false), so a wrong setting cannot empty a user folder.
    static bool clearFolderFiles(const QString& folder);

    // System services (adapters, power-off, file manager, dialogs, fonts); links and folders go
    // through the desktop services.
    static std::vector<DmlAdapterInfo> getDmlDevices(bool withMemory);
    static std::vector<DmlAdapterInfo> enumDxgiAdapters();
    static bool shutdownComputer();
    // False when nothing could show it (no file manager or launcher on this system).
    static bool showInExplorer(const QString& file);
    static void showFilesInExplorer(const QString& folder, const QString& first, const QString& second);
    static bool openFolder(const QString& folder);
    static QString getOpenFileName(const QString& caption, const QString& folder, const QString& filter);
    static QStringList getOpenFileNames(const QString& caption, const QString& folder, const QString& filter);
    static QString getExistingDirectory(const QString& caption, const QString& folder);
    QStringList getFontFamilies() { return mFontFamilies.getFontFamilies(); }
    static brevanti::ICharFont* findFont(const std::string& name) { return FontFamilies::findFont(name); }
    static QString getFontFamily();

    // Interface helpers.
    static QString getScrollBarStyleSheet(int width, int minHandleHeight, const QString& background);
    static void setDefaultButtonColors(CBaseButton* button);
    void addRecentColor(const QColor& color);
    QList<QColor> getRecentColors() const { return mRecentColors; }
    static QString formatFileSize(uint64_t size, int decimals);
    static int clampInt(int value, int minimum, int maximum);
    // 0 same major.minor text as the application, 1 newer, 2 not newer.
    static int compareVersion(const QString& version, QString& current);
    void writeUpgradeNotice(const UpgradeVersionInfo& info);
    // Replaces the file whole (through a temporary file), creating the folder; false on failure.
    static bool writeTextFile(const QString& content, const QString& folder, const QString& fileName);

private:
    QString dataFolder() const;
    void resetProxyApplied();

    QStringList mExportFormats;
    QMap<int, QString> mWriterNames;
    QList<DpiOption> mDpiOptions;
    std::map<int, QString> mTileSizes;
    QMap<int, QString> mItemNames;
    QList<OutPixItem> mOutPixItems;
    QList<QColor> mRecentColors;
    FontFamilies mFontFamilies;
};
