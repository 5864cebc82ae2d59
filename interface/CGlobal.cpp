#include "interface/CGlobal.h"

#include <QDir>
#include <QStandardPaths>

#include "app/AppCommandLine.h"
#include "app/IAppContext.h"
#include "interface/ConfigWin.h"
#include "platform/log/CLog.h"

namespace {

ConfigWin& cfg() {
    return *ConfigWin::getInstance();
}

// One level up by the text of the path: the folder need not exist yet.
QString parentOf(const QString& folder) {
    return QDir::cleanPath(QDir::fromNativeSeparators(folder) + "/..");
}

}  // namespace

CGlobal::CGlobal() {
    mExportFormats << QStringLiteral("PNG   [8 bits]") << QStringLiteral("PNG   [16 bits]")
                   << QStringLiteral("JPG");
    mWriterNames.insert(0, QStringLiteral("JPEG"));
    mWriterNames.insert(1, QStringLiteral("PNG"));
}

QString CGlobal::dataFolder() const {
    IAppContext* app = IAppContext::current();
    return app ? app->dataFolder() : IAppContext::defaultDataFolder();
}

void CGlobal::resetProxyApplied() {
    if (IAppContext* app = IAppContext::current()) app->resetNetworkProxy();
}

// Models, devices and the AI panel.
QString CGlobal::getAiDeviceName() {
    return cfg().readString("AI_DEVICE_NAME", QString());
}
void CGlobal::setAiDeviceName(const QString& name) {
    cfg().saveString("AI_DEVICE_NAME", name);
}
QString CGlobal::getModelPath() {
    return cfg().readString("MODEL_PATH", QString());
}
void CGlobal::setModelPath(const QString& path) {
    cfg().saveString("MODEL_PATH", QDir::fromNativeSeparators(path));
}

QStringList CGlobal::getModelsBaseUrls() {
    const QStringList all = cfg().readStrings("MODELS_BASE_URLS");
    const int index = AppCommandLine::current().modelServerIndex;
    if (index >= 0 && index < all.size()) return QStringList{all.at(index)};
    return all;
}

void CGlobal::setModelsBaseUrls(const QStringList& urls) {
    cfg().saveStrings("MODELS_BASE_URLS", urls);
}
QStringList CGlobal::getModelsBaseUrlsNext() {
    return cfg().readStrings("MODELS_BASE_URLS_NEXT");
}
void CGlobal::setModelsBaseUrlsNext(const QStringList& urls) {
    cfg().saveStrings("MODELS_BASE_URLS_NEXT", urls);
}
bool CGlobal::getUseLocalModelOnly() {
    return cfg().readBool("UseLocalModelOnly", true);
}
void CGlobal::setUseLocalModelOnly(bool value) {
    cfg().saveBool("UseLocalModelOnly", value);
}

QString CGlobal::getUseModel1() {
    const QString value = cfg().readString("useModel1", kDefaultModelStyle);
    if (value.split('-').size() == 2) return value;
    return kDefaultModelStyle;
}

void CGlobal::setUseModel1(const QString& value) {
    cfg().saveString("useModel1", value);
}
int CGlobal::getUseScale() {
    return cfg().readInt("useScale", 2);
}
void CGlobal::setUseScale(int value) {
    cfg().saveInt("useScale", value);
}
bool CGlobal::getUseTwoPass() {
    return cfg().readBool("useTwoPass", false);
}
void CGlobal::setUseTwoPass(bool value) {
    cfg().saveBool("useTwoPass", value);
}

void CGlobal::getCustomScale(int& width, int& height) {
    width = cfg().readInt("customScaleW", -1);
    height = cfg().readInt("customScaleH", -1);
}

void CGlobal::setCustomScale(int width, int height) {
    cfg().saveInt("customScaleW", width);
    cfg().saveInt("customScaleH", height);
}

bool CGlobal::getShowV2Model() {
    return cfg().readBool("showV2Model", true);
}
void CGlobal::setShowV2Model(bool value) {
    cfg().saveBool("showV2Model", value);
}
bool CGlobal::getFirChangModel() {
    return cfg().readBool("FirChangModel", false);
}
void CGlobal::setFirChangModel() {
    cfg().saveBool("FirChangModel", true);
}
bool CGlobal::getFaceEnhanEnabled() {
    return cfg().readBool("FaceEnhanEnabled", false);
}
void CGlobal::setFaceEnhanEnabled(bool value) {
    cfg().saveBool("FaceEnhanEnabled", value);
}
int CGlobal::getFaceEnhanBlend() {
    return cfg().readInt("FaceEnhanBlend", 1);
}
void CGlobal::setFaceEnhanBlend(int value) {
    cfg().saveInt("FaceEnhanBlend", value);
}
QStringList CGlobal::getHardwareList() {
    return cfg().readStrings("HardwareList");
}
void CGlobal::setHardwareList(const QStringList& list) {
    cfg().saveStrings("HardwareList", list);
}
int CGlobal::getBulidData() {
    return cfg().readInt("BULIDDATA", 0);
}
void CGlobal::setBulidData(int seconds) {
    cfg().saveInt("BULIDDATA", seconds);
}

// Export.
QString CGlobal::defaultExpPath() {
    const QString movies = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    return QDir::fromNativeSeparators(QDir(parentOf(movies)).absolutePath()) + "/Nuvrel Output";
}

QString CGlobal::getExpPath() {
    return cfg().readString("ExpPath", defaultExpPath());
}
void CGlobal::setExpPath(const QString& path) {
    cfg().saveString("ExpPath", path);
}

QString CGlobal::getExpFormat() {
    const QString value = cfg().readString("ExpFormat", kDefaultExpFormat);
    return mExportFormats.contains(value) ? value : QString(kDefaultExpFormat);
}

void CGlobal::setExpFormat(const QString& format) {
    cfg().saveString("ExpFormat", format);
}
int CGlobal::getExpQuality() {
    return cfg().readInt("ExpQuality", 100);
}
void CGlobal::setExpQuality(int value) {
    cfg().saveInt("ExpQuality", value);
}
int CGlobal::getExpLeven() {
    return cfg().readInt("ExpLeven", 3);
}
void CGlobal::setExpLeven(int value) {
    cfg().saveInt("ExpLeven", value);
}
bool CGlobal::getExpExif() {
    return cfg().readBool("ExpExif", false);
}
void CGlobal::setExpExif(bool value) {
    cfg().saveBool("ExpExif", value);
}
bool CGlobal::getExpOpenFolder() {
    return cfg().readBool("ExpOpenFolder", true);
}
void CGlobal::setExpOpenFolder(bool value) {
    cfg().saveBool("ExpOpenFolder", value);
}
bool CGlobal::getExpShutdown() {
    return cfg().readBool("ExpShutdown", false);
}
void CGlobal::setExpShutdown(bool value) {
    cfg().saveBool("ExpShutdown", value);
}
bool CGlobal::getFastExportImg() {
    return cfg().readBool("FastExportImg", false);
}
void CGlobal::setFastExportImg(bool value) {
    cfg().saveBool("FastExportImg", value);
}

// Folders, cache and logging.
QString CGlobal::defaultImageTempPath() {
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return QDir::fromNativeSeparators(cache) + "/Nuvrel/Pixelmend/" + kImageTempName;
}

QString CGlobal::getStoragedImagePath(bool parent) {
    QString folder = cfg().readString("STORAGED_IMAGE_PATH", QString());
    if (folder.isEmpty()) {
        folder = defaultImageTempPath();
        cfg().saveString("STORAGED_IMAGE_PATH", folder);
    }
    return parent ? parentOf(folder) : folder;
}

void CGlobal::setStoragedImagePath(const QString& folder) {
    cfg().saveString("STORAGED_IMAGE_PATH", QDir::fromNativeSeparators(folder + "/" + kImageTempName));
}

bool CGlobal::getSaveCache() {
    return cfg().readBool("SaveCache", true);
}
void CGlobal::setSaveCache(bool value) {
    cfg().saveBool("SaveCache", value);
}

QString CGlobal::getSaveLog(bool parent) {
    const QString fallback = dataFolder() + "/" + kLogFolderName;
    const QString folder = QDir::fromNativeSeparators(cfg().readString("saveLog", fallback));
    return parent ? parentOf(folder) : folder;
}

void CGlobal::setSaveLog(const QString& folder) {
    cfg().saveString("saveLog", QDir::fromNativeSeparators(folder + "/" + kLogFolderName));
}

QString CGlobal::getLoadResPath() {
    return cfg().readString("loadResPath", QString());
}
void CGlobal::setLoadResPath(const QString& path) {
    cfg().saveString("loadResPath", path);
}
QStringList CGlobal::getNoLoadExamplePictures() {
    return cfg().readStrings("NoLoadExamplePictures");
}

void CGlobal::addNoLoadExamplePicture(const QString& path) {
    QStringList list = getNoLoadExamplePictures();
    if (list.contains(path)) return;
    list << path;
    cfg().saveStrings("NoLoadExamplePictures", list);
}

bool CGlobal::getDefaultPreviewKeepScale() {
    return cfg().readBool("DEFAULT_PREVIEW_KEEP_SCALE", true);
}
void CGlobal::setDefaultPreviewKeepScale(bool value) {
    cfg().saveBool("DEFAULT_PREVIEW_KEEP_SCALE", value);
}
bool CGlobal::getNextImageAutoRand() {
    return cfg().readBool("NextImageAutoRand", true);
}
void CGlobal::setNextImageAutoRand(bool value) {
    cfg().saveBool("NextImageAutoRand", value);
}
bool CGlobal::getLoadPreResource() {
    return cfg().readBool("loadPreResource", true);
}
void CGlobal::setLoadPreResource(bool value) {
    cfg().saveBool("loadPreResource", value);
}
bool CGlobal::getLoadPreResTip() {
    return cfg().readBool("loadPreResTip", true);
}
void CGlobal::setLoadPreResTip(bool value) {
    cfg().saveBool("loadPreResTip", value);
}

// Network proxy.
bool CGlobal::getUserProxy() {
    return cfg().readBool("userProxy", false);
}

void CGlobal::setUserProxy(const bool& value) {
    resetProxyApplied();
    cfg().saveBool("userProxy", value);
}

int CGlobal::getProxyType() {
    const int type = cfg().readInt("ProxyType", 2);
    if (static_cast<unsigned>(type) > 4u) {
        CLogLog1(LOGLEVEL_WARN, __FILE__, __LINE__, "CGlobal::getProxyType fail:%d", type);
        return 2;
    }
    return type;
}

void CGlobal::setProxyType(const int& type) {
    if (static_cast<unsigned>(type) > 4u) {
        CLogLog1(LOGLEVEL_WARN, __FILE__, __LINE__, "CGlobal::setProxyType fail:%d", type);
        return;
    }
    resetProxyApplied();
    cfg().saveInt("ProxyType", type);
}

QString CGlobal::getProxyAddress() {
    return cfg().readString("ProxyAddress", "127.0.0.1");
}

void CGlobal::setProxyAddress(const QString& value) {
    resetProxyApplied();
    cfg().saveString("ProxyAddress", value);
}

int CGlobal::getProxyPort() {
    return cfg().readInt("ProxyPort", 1080);
}

void CGlobal::setProxyPort(const int& value) {
    resetProxyApplied();
    cfg().saveInt("ProxyPort", value);
}

QString CGlobal::getProxyUsername() {
    return cfg().readString("ProxyUsername", QString());
}

void CGlobal::setProxyUsername(const QString& value) {
    resetProxyApplied();
    cfg().saveString("ProxyUsername", value);
}

QString CGlobal::getProxyPassword() {
    return cfg().readString("ProxyPassword", QString());
}

void CGlobal::setProxyPassword(const QString& value) {
    resetProxyApplied();
    cfg().saveString("ProxyPassword", value);
}

// Windows and the image list.
bool CGlobal::getPlayTwoWin() {
    return cfg().readBool("playTwoWin", true);
}
void CGlobal::setPlayTwoWin(bool value) {
    cfg().saveBool("playTwoWin", value);
}
double CGlobal::getResHScale() {
    return cfg().readDouble("ResHScale", 0.2);
}
bool CGlobal::hasResHScale() {
    return cfg().containsKey("ResHScale");
}
void CGlobal::setResHScale(double value) {
    cfg().saveDouble("ResHScale", value);
}
double CGlobal::getResVScale() {
    return cfg().readDouble("ResVScale", 0.2);
}
bool CGlobal::hasResVScale() {
    return cfg().containsKey("ResVScale");
}
void CGlobal::setResVScale(double value) {
    cfg().saveDouble("ResVScale", value);
}
bool CGlobal::getResVerModel() {
    return cfg().readBool("resVerModel", true);
}
void CGlobal::setResVerModel(bool value) {
    cfg().saveBool("resVerModel", value);
}
int CGlobal::getResWidth() {
    return cfg().readInt("ResWidth", 60);
}
void CGlobal::setResWidth(int value) {
    cfg().saveInt("ResWidth", value);
}
int CGlobal::getResMode() {
    return cfg().readInt("ResMode", 0);
}
bool CGlobal::getResSort() {
    return cfg().readBool("ResSort", false);
}
int CGlobal::getResSortType() {
    return cfg().readInt("ResSortType", 0);
}

// News popup and the daily server fetch.
QString CGlobal::getPopShowDate() {
    return cfg().readString("popShowDate", "2017-01-01");
}
void CGlobal::setPopShowDate(const QString& value) {
    cfg().saveString("popShowDate", value);
}
QString CGlobal::getPopZeroDate() {
    return cfg().readString("popZeroDate", QString());
}
void CGlobal::setPopZeroDate(const QString& value) {
    cfg().saveString("popZeroDate", value);
}
int CGlobal::getPopShowCount() {
    return cfg().readInt("popShowCount", 0);
}
void CGlobal::setPopShowCount(int value) {
    cfg().saveInt("popShowCount", value);
}
bool CGlobal::getPopNextRate() {
    return cfg().readBool("popNextRate", false);
}
void CGlobal::setPopNextRate(bool value) {
    cfg().saveBool("popNextRate", value);
}
QString CGlobal::getFetchDate() {
    return cfg().readString("FetchDate", QString());
}
void CGlobal::setFetchDate(const QString& value) {
    cfg().saveString("FetchDate", value);
}
QString CGlobal::getFetchLang() {
    return cfg().readString("FetchLang", "en");
}
void CGlobal::setFetchLang(const QString& value) {
    cfg().saveString("FetchLang", value);
}
QString CGlobal::getFetchVersion() {
    return cfg().readString("FetchVersion", QString());
}
void CGlobal::setFetchVersion(const QString& value) {
    cfg().saveString("FetchVersion", value);
}
QStringList CGlobal::getLogUrls() {
    return cfg().readStrings("LogUrls");
}
void CGlobal::setLogUrls(const QStringList& value) {
    cfg().saveStrings("LogUrls", value);
}
QStringList CGlobal::getPromotionUrls() {
    return cfg().readStrings("PromotionUrls");
}
void CGlobal::setPromotionUrls(const QStringList& value) {
    cfg().saveStrings("PromotionUrls", value);
}
