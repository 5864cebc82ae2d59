#include "interface/CGlobal.h"

#include <QDir>
#include <QStandardPaths>

#include "app/context/AppCommandLine.h"
#include "app/context/IAppContext.h"
#include "interface/ConfigWin.h"
#include "utils/SettingsSchema.h"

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
    for (const std::string& format : SettingsSchema::ExportFormats())
        mExportFormats << QString::fromStdString(format);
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
    return cfg().readString(SettingsSchema::AiDeviceName());
}
void CGlobal::setAiDeviceName(const QString& name) {
    cfg().saveString(SettingsSchema::AiDeviceName(), name);
}
QString CGlobal::getModelPath() {
    return cfg().readString(SettingsSchema::ModelPath());
}
void CGlobal::setModelPath(const QString& path) {
    cfg().saveString(SettingsSchema::ModelPath(), QDir::fromNativeSeparators(path));
}

QStringList CGlobal::getModelsBaseUrls() {
    const QStringList all = cfg().readStrings(SettingsSchema::ModelsBaseUrls());
    const int index = AppCommandLine::current().modelServerIndex;
    if (index >= 0 && index < all.size()) return QStringList{all.at(index)};
    return all;
}

void CGlobal::setModelsBaseUrls(const QStringList& urls) {
    cfg().saveStrings(SettingsSchema::ModelsBaseUrls(), urls);
}
QStringList CGlobal::getModelsBaseUrlsNext() {
    return cfg().readStrings(SettingsSchema::ModelsBaseUrlsNext());
}
void CGlobal::setModelsBaseUrlsNext(const QStringList& urls) {
    cfg().saveStrings(SettingsSchema::ModelsBaseUrlsNext(), urls);
}
bool CGlobal::getUseLocalModelOnly() {
    return cfg().readBool(SettingsSchema::UseLocalModelOnly());
}
void CGlobal::setUseLocalModelOnly(bool value) {
    cfg().saveBool(SettingsSchema::UseLocalModelOnly(), value);
}

QString CGlobal::getUseModel1() {
    // The windows list "<style>-<version>" only; the catalogue's services take any style.
    const QString value = cfg().readString(SettingsSchema::UseModel1());
    if (value.split('-').size() == 2) return value;
    return QString::fromStdString(SettingsSchema::UseModel1().stringDefault);
}

void CGlobal::setUseModel1(const QString& value) {
    cfg().saveString(SettingsSchema::UseModel1(), value);
}
int CGlobal::getUseScale() {
    return cfg().readInt(SettingsSchema::UseScale());
}
void CGlobal::setUseScale(int value) {
    cfg().saveInt(SettingsSchema::UseScale(), value);
}
bool CGlobal::getUseTwoPass() {
    return cfg().readBool(SettingsSchema::UseTwoPass());
}
void CGlobal::setUseTwoPass(bool value) {
    cfg().saveBool(SettingsSchema::UseTwoPass(), value);
}

void CGlobal::getCustomScale(int& width, int& height) {
    width = cfg().readInt(SettingsSchema::CustomScaleW());
    height = cfg().readInt(SettingsSchema::CustomScaleH());
}

void CGlobal::setCustomScale(int width, int height) {
    cfg().saveInt(SettingsSchema::CustomScaleW(), width);
    cfg().saveInt(SettingsSchema::CustomScaleH(), height);
}

bool CGlobal::getShowV2Model() {
    return cfg().readBool(SettingsSchema::ShowV2Model());
}
void CGlobal::setShowV2Model(bool value) {
    cfg().saveBool(SettingsSchema::ShowV2Model(), value);
}
bool CGlobal::getFirChangModel() {
    return cfg().readBool(SettingsSchema::FirChangModel());
}
void CGlobal::setFirChangModel() {
    cfg().saveBool(SettingsSchema::FirChangModel(), true);
}
bool CGlobal::getFaceEnhanEnabled() {
    return cfg().readBool(SettingsSchema::FaceEnhanEnabled());
}
void CGlobal::setFaceEnhanEnabled(bool value) {
    cfg().saveBool(SettingsSchema::FaceEnhanEnabled(), value);
}
int CGlobal::getFaceEnhanBlend() {
    return cfg().readInt(SettingsSchema::FaceEnhanBlend());
}
void CGlobal::setFaceEnhanBlend(int value) {
    cfg().saveInt(SettingsSchema::FaceEnhanBlend(), value);
}
QStringList CGlobal::getHardwareList() {
    return cfg().readStrings(SettingsSchema::HardwareList());
}
void CGlobal::setHardwareList(const QStringList& list) {
    cfg().saveStrings(SettingsSchema::HardwareList(), list);
}
int CGlobal::getBulidData() {
    return cfg().readInt(SettingsSchema::BuildDate());
}
void CGlobal::setBulidData(int seconds) {
    cfg().saveInt(SettingsSchema::BuildDate(), seconds);
}

// Export.
QString CGlobal::defaultExpPath() {
    const QString movies = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    return QDir::fromNativeSeparators(QDir(parentOf(movies)).absolutePath()) + "/Nuvrel Output";
}

QString CGlobal::getExpPath() {
    return cfg().readString(SettingsSchema::ExpPath(), defaultExpPath());
}
void CGlobal::setExpPath(const QString& path) {
    cfg().saveString(SettingsSchema::ExpPath(), path);
}

QString CGlobal::getExpFormat() {
    // The declaration takes only the listed formats.
    return cfg().readString(SettingsSchema::ExpFormat());
}

void CGlobal::setExpFormat(const QString& format) {
    cfg().saveString(SettingsSchema::ExpFormat(), format);
}
int CGlobal::getExpQuality() {
    return cfg().readInt(SettingsSchema::ExpQuality());
}
void CGlobal::setExpQuality(int value) {
    cfg().saveInt(SettingsSchema::ExpQuality(), value);
}
int CGlobal::getExpLeven() {
    return cfg().readInt(SettingsSchema::ExpLeven());
}
void CGlobal::setExpLeven(int value) {
    cfg().saveInt(SettingsSchema::ExpLeven(), value);
}
bool CGlobal::getExpExif() {
    return cfg().readBool(SettingsSchema::ExpExif());
}
void CGlobal::setExpExif(bool value) {
    cfg().saveBool(SettingsSchema::ExpExif(), value);
}
bool CGlobal::getExpOpenFolder() {
    return cfg().readBool(SettingsSchema::ExpOpenFolder());
}
void CGlobal::setExpOpenFolder(bool value) {
    cfg().saveBool(SettingsSchema::ExpOpenFolder(), value);
}
bool CGlobal::getExpShutdown() {
    return cfg().readBool(SettingsSchema::ExpShutdown());
}
void CGlobal::setExpShutdown(bool value) {
    cfg().saveBool(SettingsSchema::ExpShutdown(), value);
}
bool CGlobal::getFastExportImg() {
    return cfg().readBool(SettingsSchema::FastExportImg());
}
void CGlobal::setFastExportImg(bool value) {
    cfg().saveBool(SettingsSchema::FastExportImg(), value);
}

// Folders, cache and logging.
QString CGlobal::defaultImageTempPath() {
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return QDir::fromNativeSeparators(cache) + "/Nuvrel/Pixelmend/" + kImageTempName;
}

QString CGlobal::getStoragedImagePath(bool parent) {
    QString folder = cfg().readString(SettingsSchema::StoragedImagePath());
    if (folder.isEmpty()) {
        folder = defaultImageTempPath();
        cfg().saveString(SettingsSchema::StoragedImagePath(), folder);
    }
    return parent ? parentOf(folder) : folder;
}

void CGlobal::setStoragedImagePath(const QString& folder) {
    cfg().saveString(SettingsSchema::StoragedImagePath(),
                     QDir::fromNativeSeparators(folder + "/" + kImageTempName));
}

bool CGlobal::getSaveCache() {
    return cfg().readBool(SettingsSchema::SaveCache());
}
void CGlobal::setSaveCache(bool value) {
    cfg().saveBool(SettingsSchema::SaveCache(), value);
}

QString CGlobal::getSaveLog(bool parent) {
    const QString fallback = dataFolder() + "/" + kLogFolderName;
    const QString folder = QDir::fromNativeSeparators(cfg().readString(SettingsSchema::SaveLog(), fallback));
    return parent ? parentOf(folder) : folder;
}

void CGlobal::setSaveLog(const QString& folder) {
    cfg().saveString(SettingsSchema::SaveLog(), QDir::fromNativeSeparators(folder + "/" + kLogFolderName));
}

QString CGlobal::getLoadResPath() {
    return cfg().readString(SettingsSchema::LoadResPath());
}
void CGlobal::setLoadResPath(const QString& path) {
    cfg().saveString(SettingsSchema::LoadResPath(), path);
}
QStringList CGlobal::getNoLoadExamplePictures() {
    return cfg().readStrings(SettingsSchema::NoLoadExamplePictures());
}

void CGlobal::addNoLoadExamplePicture(const QString& path) {
    QStringList list = getNoLoadExamplePictures();
    if (list.contains(path)) return;
    list << path;
    cfg().saveStrings(SettingsSchema::NoLoadExamplePictures(), list);
}

bool CGlobal::getDefaultPreviewKeepScale() {
    return cfg().readBool(SettingsSchema::DefaultPreviewKeepScale());
}
void CGlobal::setDefaultPreviewKeepScale(bool value) {
    cfg().saveBool(SettingsSchema::DefaultPreviewKeepScale(), value);
}
bool CGlobal::getNextImageAutoRand() {
    return cfg().readBool(SettingsSchema::NextImageAutoRand());
}
void CGlobal::setNextImageAutoRand(bool value) {
    cfg().saveBool(SettingsSchema::NextImageAutoRand(), value);
}
bool CGlobal::getLoadPreResource() {
    return cfg().readBool(SettingsSchema::LoadPreResource());
}
void CGlobal::setLoadPreResource(bool value) {
    cfg().saveBool(SettingsSchema::LoadPreResource(), value);
}
bool CGlobal::getLoadPreResTip() {
    return cfg().readBool(SettingsSchema::LoadPreResTip());
}
void CGlobal::setLoadPreResTip(bool value) {
    cfg().saveBool(SettingsSchema::LoadPreResTip(), value);
}

// Network proxy.
bool CGlobal::getUserProxy() {
    return cfg().readBool(SettingsSchema::UserProxy());
}

void CGlobal::setUserProxy(const bool& value) {
    resetProxyApplied();
    cfg().saveBool(SettingsSchema::UserProxy(), value);
}

int CGlobal::getProxyType() {
    return cfg().readInt(SettingsSchema::ProxyType(), "CGlobal::getProxyType");
}

void CGlobal::setProxyType(const int& type) {
    // A refused type is not written (the write logs it), so the applied proxy stays valid.
    if (SettingsSchema::ProxyType().acceptsInt(type)) resetProxyApplied();
    cfg().saveInt(SettingsSchema::ProxyType(), type, "CGlobal::setProxyType");
}

QString CGlobal::getProxyAddress() {
    return cfg().readString(SettingsSchema::ProxyAddress());
}

void CGlobal::setProxyAddress(const QString& value) {
    resetProxyApplied();
    cfg().saveString(SettingsSchema::ProxyAddress(), value);
}

int CGlobal::getProxyPort() {
    return cfg().readInt(SettingsSchema::ProxyPort());
}

void CGlobal::setProxyPort(const int& value) {
    resetProxyApplied();
    cfg().saveInt(SettingsSchema::ProxyPort(), value);
}

QString CGlobal::getProxyUsername() {
    return cfg().readString(SettingsSchema::ProxyUsername());
}

void CGlobal::setProxyUsername(const QString& value) {
    resetProxyApplied();
    cfg().saveString(SettingsSchema::ProxyUsername(), value);
}

QString CGlobal::getProxyPassword() {
    return cfg().readString(SettingsSchema::ProxyPassword());
}

void CGlobal::setProxyPassword(const QString& value) {
    resetProxyApplied();
    cfg().saveString(SettingsSchema::ProxyPassword(), value);
}

// Windows and the image list.
bool CGlobal::getPlayTwoWin() {
    return cfg().readBool(SettingsSchema::PlayTwoWin());
}
void CGlobal::setPlayTwoWin(bool value) {
    cfg().saveBool(SettingsSchema::PlayTwoWin(), value);
}
double CGlobal::getResHScale() {
    return cfg().readDouble(SettingsSchema::ResHScale());
}
bool CGlobal::hasResHScale() {
    return cfg().containsKey(SettingsSchema::ResHScale());
}
void CGlobal::setResHScale(double value) {
    cfg().saveDouble(SettingsSchema::ResHScale(), value);
}
double CGlobal::getResVScale() {
    return cfg().readDouble(SettingsSchema::ResVScale());
}
bool CGlobal::hasResVScale() {
    return cfg().containsKey(SettingsSchema::ResVScale());
}
void CGlobal::setResVScale(double value) {
    cfg().saveDouble(SettingsSchema::ResVScale(), value);
}
bool CGlobal::getResVerModel() {
    return cfg().readBool(SettingsSchema::ResVerModel());
}
void CGlobal::setResVerModel(bool value) {
    cfg().saveBool(SettingsSchema::ResVerModel(), value);
}
int CGlobal::getResWidth() {
    return cfg().readInt(SettingsSchema::ResWidth());
}
void CGlobal::setResWidth(int value) {
    cfg().saveInt(SettingsSchema::ResWidth(), value);
}
int CGlobal::getResMode() {
    return cfg().readInt(SettingsSchema::ResMode());
}
bool CGlobal::getResSort() {
    return cfg().readBool(SettingsSchema::ResSort());
}
int CGlobal::getResSortType() {
    return cfg().readInt(SettingsSchema::ResSortType());
}

// News popup and the daily server fetch.
QString CGlobal::getPopShowDate() {
    return cfg().readString(SettingsSchema::PopShowDate());
}
void CGlobal::setPopShowDate(const QString& value) {
    cfg().saveString(SettingsSchema::PopShowDate(), value);
}
QString CGlobal::getPopZeroDate() {
    return cfg().readString(SettingsSchema::PopZeroDate());
}
void CGlobal::setPopZeroDate(const QString& value) {
    cfg().saveString(SettingsSchema::PopZeroDate(), value);
}
int CGlobal::getPopShowCount() {
    return cfg().readInt(SettingsSchema::PopShowCount());
}
void CGlobal::setPopShowCount(int value) {
    cfg().saveInt(SettingsSchema::PopShowCount(), value);
}
bool CGlobal::getPopNextRate() {
    return cfg().readBool(SettingsSchema::PopNextRate());
}
void CGlobal::setPopNextRate(bool value) {
    cfg().saveBool(SettingsSchema::PopNextRate(), value);
}
QString CGlobal::getFetchDate() {
    return cfg().readString(SettingsSchema::FetchDate());
}
void CGlobal::setFetchDate(const QString& value) {
    cfg().saveString(SettingsSchema::FetchDate(), value);
}
QString CGlobal::getFetchLang() {
    return cfg().readString(SettingsSchema::FetchLang());
}
void CGlobal::setFetchLang(const QString& value) {
    cfg().saveString(SettingsSchema::FetchLang(), value);
}
QString CGlobal::getFetchVersion() {
    return cfg().readString(SettingsSchema::FetchVersion());
}
void CGlobal::setFetchVersion(const QString& value) {
    cfg().saveString(SettingsSchema::FetchVersion(), value);
}
QStringList CGlobal::getLogUrls() {
    return cfg().readStrings(SettingsSchema::LogUrls());
}
void CGlobal::setLogUrls(const QStringList& value) {
    cfg().saveStrings(SettingsSchema::LogUrls(), value);
}
QStringList CGlobal::getPromotionUrls() {
    return cfg().readStrings(SettingsSchema::PromotionUrls());
}
void CGlobal::setPromotionUrls(const QStringList& value) {
    cfg().saveStrings(SettingsSchema::PromotionUrls(), value);
}
