#pragma once
// The settings object: it makes the objects that keep the user's settings, one per concern
// (export, model choices, network, storage, view, promotion, fonts), initialises their option
// tables and hands them out, to the windows as the interfaces of AppSettings. The application's
// own code and the tools still reach the settings through the forwarding getters and setters
// below and the few helpers at the end. Process-wide.

#include <cstdint>

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "app/services/AppSettings.h"
#include "interface/ExportSettings.h"
#include "interface/ModelSettings.h"
#include "interface/NetworkSettings.h"
#include "interface/PromotionSettings.h"
#include "interface/StorageSettings.h"
#include "interface/UiFonts.h"
#include "interface/UpgradeVersionInfo.h"
#include "interface/ViewSettings.h"
#include "utils/CSingleton.h"

class CBaseButton;

class CGlobal : public QObject, public CSingleton<CGlobal> {
    Q_OBJECT
public:
    static constexpr const char* kImageTempName = IStorageSettings::kImageTempName;
    static constexpr const char* kLogFolderName = IStorageSettings::kLogFolderName;
    static constexpr int kMaxRecentColors = IViewSettings::kMaxRecentColors;

    // The concern objects, each reference valid as long as the settings object.
    AppSettings settings();
    ExportSettings& exportSettings() { return mExport; }
    ModelSettings& modelSettings() { return mModels; }
    NetworkSettings& networkSettings() { return mNetwork; }
    StorageSettings& storageSettings() { return mStorage; }
    ViewSettings& viewSettings() { return mView; }
    PromotionSettings& promotionSettings() { return mPromotion; }
    UiFonts& fonts() { return mFonts; }

    // Translates the option tables (resolution rows, name parts, tile sizes) into the current
    // language and reads the stored output-name parts.
    void initOptionTables();

    // Models, devices and the AI panel.
    QString getAiDeviceName() { return mModels.getAiDeviceName(); }
    QString getModelPath() { return mModels.getModelPath(); }
    void setModelPath(const QString& path) { mModels.setModelPath(path); }
    // With a server chosen on the command line that lies in the list, only that one.
    QStringList getModelsBaseUrls() { return mModels.getModelsBaseUrls(); }
    void setModelsBaseUrls(const QStringList& urls) { mModels.setModelsBaseUrls(urls); }
    QStringList getModelsBaseUrlsNext() { return mModels.getModelsBaseUrlsNext(); }
    void setModelsBaseUrlsNext(const QStringList& urls) { mModels.setModelsBaseUrlsNext(urls); }
    bool getUseLocalModelOnly() { return mModels.getUseLocalModelOnly(); }
    void setUseLocalModelOnly(bool value) { mModels.setUseLocalModelOnly(value); }
    QString getUseModel1() { return mModels.getUseModel1(); }
    void setUseModel1(const QString& value) { mModels.setUseModel1(value); }
    int getUseScale() { return mModels.getUseScale(); }
    void setUseScale(int value) { mModels.setUseScale(value); }
    bool getUseTwoPass() { return mModels.getUseTwoPass(); }
    void setUseTwoPass(bool value) { mModels.setUseTwoPass(value); }
    void getCustomScale(int& width, int& height) { mModels.getCustomScale(width, height); }
    void setCustomScale(int width, int height) { mModels.setCustomScale(width, height); }
    bool getShowV2Model() { return mModels.getShowV2Model(); }
    void setShowV2Model(bool value) { mModels.setShowV2Model(value); }
    bool getFaceEnhanEnabled() { return mModels.getFaceEnhanEnabled(); }
    void setFaceEnhanEnabled(bool value) { mModels.setFaceEnhanEnabled(value); }
    int getFaceEnhanBlend() { return mModels.getFaceEnhanBlend(); }
    void setFaceEnhanBlend(int value) { mModels.setFaceEnhanBlend(value); }
    QStringList getHardwareList() { return mModels.getHardwareList(); }
    int getBulidData() { return mModels.getBulidData(); }
    void setBulidData(int seconds) { mModels.setBulidData(seconds); }

    // Export.
    QString getExpPath() { return mExport.getExpPath(); }
    void setExpPath(const QString& path) { mExport.setExpPath(path); }
    QString getExpFormat() { return mExport.getExpFormat(); }
    void setExpFormat(const QString& format) { mExport.setExpFormat(format); }
    int getExpQuality() { return mExport.getExpQuality(); }
    void setExpQuality(int value) { mExport.setExpQuality(value); }
    int getExpLeven() { return mExport.getExpLeven(); }
    void setExpLeven(int value) { mExport.setExpLeven(value); }
    bool getExpExif() { return mExport.getExpExif(); }
    void setExpExif(bool value) { mExport.setExpExif(value); }
    // The current language's text of the stored resolution row.
    QString getOutPixDpi() { return mExport.getOutPixDpi(); }
    // Stores the row's untranslated text, so the choice survives a language change.
    void setOutPixDpi(const QString& text) { mExport.setOutPixDpi(text); }
    bool getExpOpenFolder() { return mExport.getExpOpenFolder(); }
    void setExpOpenFolder(bool value) { mExport.setExpOpenFolder(value); }
    void setExpShutdown(bool value) { mExport.setExpShutdown(value); }
    bool getFastExportImg() { return mExport.getFastExportImg(); }

    // Folders, cache and logging.
    QString getStoragedImagePath(bool parent = false) { return mStorage.getStoragedImagePath(parent); }
    void setStoragedImagePath(const QString& folder) { mStorage.setStoragedImagePath(folder); }
    bool getSaveCache() { return mStorage.getSaveCache(); }
    QString getSaveLog(bool parent = false) { return mStorage.getSaveLog(parent); }
    QString getLoadResPath() { return mStorage.getLoadResPath(); }
    void setLoadResPath(const QString& path) { mStorage.setLoadResPath(path); }
    QStringList getNoLoadExamplePictures() { return mStorage.getNoLoadExamplePictures(); }
    void addNoLoadExamplePicture(const QString& path) { mStorage.addNoLoadExamplePicture(path); }
    bool getNextImageAutoRand() { return mView.getNextImageAutoRand(); }
    void setNextImageAutoRand(bool value) { mView.setNextImageAutoRand(value); }
    bool getLoadPreResource() { return mStorage.getLoadPreResource(); }
    void setLoadPreResource(bool value) { mStorage.setLoadPreResource(value); }
    bool getLoadPreResTip() { return mStorage.getLoadPreResTip(); }
    void setLoadPreResTip(bool value) { mStorage.setLoadPreResTip(value); }

    // Network proxy; every setter makes the application apply all six keys again.
    bool getUserProxy() { return mNetwork.getUserProxy(); }
    void setUserProxy(const bool& value) { mNetwork.setUserProxy(value); }
    int getProxyType() { return mNetwork.getProxyType(); }
    void setProxyType(const int& type) { mNetwork.setProxyType(type); }
    QString getProxyAddress() { return mNetwork.getProxyAddress(); }
    void setProxyAddress(const QString& value) { mNetwork.setProxyAddress(value); }
    int getProxyPort() { return mNetwork.getProxyPort(); }
    void setProxyPort(const int& value) { mNetwork.setProxyPort(value); }
    QString getProxyUsername() { return mNetwork.getProxyUsername(); }
    void setProxyUsername(const QString& value) { mNetwork.setProxyUsername(value); }
    QString getProxyPassword() { return mNetwork.getProxyPassword(); }
    void setProxyPassword(const QString& value) { mNetwork.setProxyPassword(value); }

    // Windows and the image list.
    double getResHScale() { return mView.getResHScale(); }
    bool hasResHScale() { return mView.hasResHScale(); }
    void setResHScale(double value) { mView.setResHScale(value); }
    double getResVScale() { return mView.getResVScale(); }
    void setResVScale(double value) { mView.setResVScale(value); }
    bool getResVerModel() { return mView.getResVerModel(); }
    int getResWidth() { return mView.getResWidth(); }

    // News popup and the daily server fetch.
    QString getPopShowDate() { return mPromotion.getPopShowDate(); }
    void setPopShowDate(const QString& value) { mPromotion.setPopShowDate(value); }
    QString getPopZeroDate() { return mPromotion.getPopZeroDate(); }
    void setPopZeroDate(const QString& value) { mPromotion.setPopZeroDate(value); }
    int getPopShowCount() { return mPromotion.getPopShowCount(); }
    void setPopShowCount(int value) { mPromotion.setPopShowCount(value); }
    bool getPopNextRate() { return mPromotion.getPopNextRate(); }
    void setPopNextRate(bool value) { mPromotion.setPopNextRate(value); }
    QString getFetchDate() { return mPromotion.getFetchDate(); }
    void setFetchDate(const QString& value) { mPromotion.setFetchDate(value); }
    QString getFetchLang() { return mPromotion.getFetchLang(); }
    void setFetchLang(const QString& value) { mPromotion.setFetchLang(value); }
    QString getFetchVersion() { return mPromotion.getFetchVersion(); }
    void setFetchVersion(const QString& value) { mPromotion.setFetchVersion(value); }
    QStringList getLogUrls() { return mPromotion.getLogUrls(); }
    void setLogUrls(const QStringList& value) { mPromotion.setLogUrls(value); }
    QStringList getPromotionUrls() { return mPromotion.getPromotionUrls(); }
    void setPromotionUrls(const QStringList& value) { mPromotion.setPromotionUrls(value); }

    // Option tables and output file names.
    QStringList getDpiTexts() const { return mExport.getDpiTexts(); }
    int getOutPixDpiValue() { return mExport.getOutPixDpiValue(); }
    QStringList getTileSizeTexts() const { return mModels.getTileSizeTexts(); }
    QString getMaximumTileSize() { return mModels.getMaximumTileSize(); }
    void setMaximumTileSize(const QString& text) { mModels.setMaximumTileSize(text); }
    void setOutPixName(const QList<OutPixItem>& items) { mExport.setOutPixName(items); }
    std::vector<int> getUsedOutPixItems() const { return mExport.getUsedOutPixItems(); }
    QByteArray getCustomNameText() const { return mExport.getCustomNameText(); }
    QString outPixNameToJson(const QList<OutPixItem>& items) const { return mExport.outPixNameToJson(items); }
    // ok (optional) tells a text that is no item list apart from an empty one.
    QList<OutPixItem> outPixNameFromJson(const QString& text, bool* ok = nullptr) const {
        return mExport.outPixNameFromJson(text, ok);
    }

    QList<OutPixItem> getOutPixItems() const { return mExport.getOutPixItems(); }

    // Recent colours.
    void addRecentColor(const QColor& color) { mView.addRecentColor(color); }
    QList<QColor> getRecentColors() const { return mView.getRecentColors(); }

    // Helpers of the application and its tools.
    static QString defaultExpPath() { return ExportSettings::defaultExpPath(); }
    static QString defaultImageTempPath() { return StorageSettings::defaultImageTempPath(); }
    static QString getPicturePath(const QString& folder, const QString& baseName) {
        return ExportSettings::getPicturePath(folder, baseName);
    }
    static bool isFolderWritable(const QString& folder);
    // Deletes the files directly in an image temporary folder; any folder whose last component
    // is not "PixelmendImgTemp" is refused (false), so a wrong setting cannot empty a user folder.
    static bool clearFolderFiles(const QString& folder) { return StorageSettings::clearFolderFiles(folder); }
    static QString getFontFamily();
    static QString getScrollBarStyleSheet(int width, int minHandleHeight, const QString& background);
    static void setDefaultButtonColors(CBaseButton* button);
    static QString formatFileSize(uint64_t size, int decimals);
    static int clampInt(int value, int minimum, int maximum);
    // 0 same major.minor text as the application, 1 newer, 2 not newer.
    static int compareVersion(const QString& version, QString& current);
    void writeUpgradeNotice(const UpgradeVersionInfo& info) { mPromotion.writeUpgradeNotice(info); }

private:
    ExportSettings mExport;
    ModelSettings mModels;
    NetworkSettings mNetwork;
    StorageSettings mStorage;
    ViewSettings mView;
    PromotionSettings mPromotion;
    UiFonts mFonts;
};
