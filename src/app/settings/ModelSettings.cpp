/*
 * Reads and writes the choices about AI models, device, scale, face enhancement and tile size.
 * Nearly all of them pass through their SettingsSchema declarations in ConfigWin, so nothing is
 * cached and each getter sees the latest stored value. A few getters adjust what they read, for
 * the command line or for what the windows can list. The tile size is stored as a number but
 * handled by callers as text; mTileSizes links the two and must be filled by initTables first.
 */
#include "src/app/settings/ModelSettings.h"

#include <QCoreApplication>
#include <QDir>

#include "src/app/context/AppCommandLine.h"
#include "src/app/settings/ConfigWin.h"
#include "src/foundation/utils/SettingsSchema.h"

namespace {

ConfigWin& cfg() {
    return *ConfigWin::getInstance();
}

}  // namespace

void ModelSettings::initTables() {
    mTileSizes.clear();
    // The translation context stays the one the tables have always had.
    mTileSizes[0] = QCoreApplication::translate("CGlobal", "Auto");
    mTileSizes[384] = QStringLiteral("384 X 384");
    mTileSizes[576] = QStringLiteral("576 X 576");
    mTileSizes[768] = QStringLiteral("768 X 768");
    mTileSizes[1152] = QStringLiteral("1152 X 1152");
}

QString ModelSettings::getAiDeviceName() {
    return cfg().readString(SettingsSchema::AiDeviceName());
}

void ModelSettings::setAiDeviceName(const QString& name) {
    cfg().saveString(SettingsSchema::AiDeviceName(), name);
}

QString ModelSettings::getModelPath() {
    return cfg().readString(SettingsSchema::ModelPath());
}

void ModelSettings::setModelPath(const QString& path) {
    // Stored with forward slashes: on Windows "D:\models" becomes "D:/models".
    cfg().saveString(SettingsSchema::ModelPath(), QDir::fromNativeSeparators(path));
}

// A valid server index on the command line narrows the list to that one entry: with three
// addresses, index 1 gives only the second, while -1 or 3 gives all. Don't pass the result back to
// setModelsBaseUrls, which replaces the whole stored list.
QStringList ModelSettings::getModelsBaseUrls() {
    const QStringList all = cfg().readStrings(SettingsSchema::ModelsBaseUrls());
    const int index = AppCommandLine::current().modelServerIndex;
    if (index >= 0 && index < all.size()) return QStringList{all.at(index)};
    return all;
}

void ModelSettings::setModelsBaseUrls(const QStringList& urls) {
    cfg().saveStrings(SettingsSchema::ModelsBaseUrls(), urls);
}

QStringList ModelSettings::getModelsBaseUrlsNext() {
    // Not narrowed by the command line index, unlike getModelsBaseUrls.
    return cfg().readStrings(SettingsSchema::ModelsBaseUrlsNext());
}

void ModelSettings::setModelsBaseUrlsNext(const QStringList& urls) {
    cfg().saveStrings(SettingsSchema::ModelsBaseUrlsNext(), urls);
}

bool ModelSettings::getUseLocalModelOnly() {
    return cfg().readBool(SettingsSchema::UseLocalModelOnly());
}

void ModelSettings::setUseLocalModelOnly(bool value) {
    cfg().saveBool(SettingsSchema::UseLocalModelOnly(), value);
}

QString ModelSettings::getUseModel1() {
    // The windows list "<style>-<version>" only; the catalogue's services take any style.
    const QString value = cfg().readString(SettingsSchema::UseModel1());
    // Exactly one hyphen passes: "photo-v2" is returned, "photo" and "photo-v2-x" give the
    // declared default. The stored value isn't changed by this.
    if (value.split('-').size() == 2) return value;
    return QString::fromStdString(SettingsSchema::UseModel1().stringDefault);
}

void ModelSettings::setUseModel1(const QString& value) {
    cfg().saveString(SettingsSchema::UseModel1(), value);
}

int ModelSettings::getUseScale() {
    return cfg().readInt(SettingsSchema::UseScale());
}

void ModelSettings::setUseScale(int value) {
    cfg().saveInt(SettingsSchema::UseScale(), value);
}

bool ModelSettings::getUseTwoPass() {
    return cfg().readBool(SettingsSchema::UseTwoPass());
}

void ModelSettings::setUseTwoPass(bool value) {
    cfg().saveBool(SettingsSchema::UseTwoPass(), value);
}

void ModelSettings::getCustomScale(int& width, int& height) {
    width = cfg().readInt(SettingsSchema::CustomScaleW());
    height = cfg().readInt(SettingsSchema::CustomScaleH());
}

void ModelSettings::setCustomScale(int width, int height) {
    // Two separate saves, each writing the file; between them the store holds the new width with
    // the old height.
    cfg().saveInt(SettingsSchema::CustomScaleW(), width);
    cfg().saveInt(SettingsSchema::CustomScaleH(), height);
}

bool ModelSettings::getShowV2Model() {
    return cfg().readBool(SettingsSchema::ShowV2Model());
}

void ModelSettings::setShowV2Model(bool value) {
    cfg().saveBool(SettingsSchema::ShowV2Model(), value);
}

bool ModelSettings::getFirChangModel() {
    return cfg().readBool(SettingsSchema::FirChangModel());
}

// Takes no value because the flag is only ever raised here, not cleared.
void ModelSettings::setFirChangModel() {
    cfg().saveBool(SettingsSchema::FirChangModel(), true);
}

bool ModelSettings::getFaceEnhanEnabled() {
    return cfg().readBool(SettingsSchema::FaceEnhanEnabled());
}

void ModelSettings::setFaceEnhanEnabled(bool value) {
    cfg().saveBool(SettingsSchema::FaceEnhanEnabled(), value);
}

int ModelSettings::getFaceEnhanBlend() {
    return cfg().readInt(SettingsSchema::FaceEnhanBlend());
}

void ModelSettings::setFaceEnhanBlend(int value) {
    cfg().saveInt(SettingsSchema::FaceEnhanBlend(), value);
}

QStringList ModelSettings::getHardwareList() {
    return cfg().readStrings(SettingsSchema::HardwareList());
}

void ModelSettings::setHardwareList(const QStringList& list) {
    cfg().saveStrings(SettingsSchema::HardwareList(), list);
}

int ModelSettings::getBulidData() {
    return cfg().readInt(SettingsSchema::BuildDate());
}

void ModelSettings::setBulidData(int seconds) {
    cfg().saveInt(SettingsSchema::BuildDate(), seconds);
}

QStringList ModelSettings::getTileSizeTexts() const {
    QStringList texts;
    for (const auto& [size, text] : mTileSizes) texts << text;
    return texts;
}

QString ModelSettings::getMaximumTileSize() {
    const int size = ConfigWin::getInstance()->readInt("MAXIMUM_TILE_SIZE", 768);
    const auto found = mTileSizes.find(size);
    // A stored number without a row, such as 512, shows as the 768 entry, the same size that is
    // used when nothing is stored.
    return found != mTileSizes.end() ? found->second : QStringLiteral("768 X 768");
}

// Expects a text from getTileSizeTexts in the current language. "576 X 576" stores 576; a text
// that matches no row leaves the key at 0, the automatic choice.
void ModelSettings::setMaximumTileSize(const QString& text) {
    int key = 0;
    for (const auto& [size, label] : mTileSizes) {
        if (label == text) {
            key = size;
            break;
        }
    }
    ConfigWin::getInstance()->saveInt("MAXIMUM_TILE_SIZE", key);
}
