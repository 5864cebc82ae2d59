/*
 * Reads and writes the export choices and builds the tables and name parts the export page shows.
 * Simple choices pass straight to their declarations through ConfigWin. Resolutions are stored as
 * untranslated text and turned into the current language, or into a number, by a search of
 * kDpiRows. The name parts are also kept in memory as mOutPixItems, which the getters for them
 * read without touching the store. initTables must run before those getters and the resolution
 * list are used, and again after a language change.
 */
#include "src/app/settings/ExportSettings.h"

#include <array>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include "src/app/settings/ConfigWin.h"
#include "src/app/settings/ExportNameType.h"
#include "src/foundation/log/CLog.h"
#include "src/foundation/utils/SettingsSchema.h"

namespace {

ConfigWin& cfg() {
    return *ConfigWin::getInstance();
}

struct DpiRow {
    int dpi;
    const char* text;
};

// Untranslated texts: config.json stores these, so a stored choice outlives a language change.
constexpr std::array<DpiRow, 8> kDpiRows{{{0, QT_TRANSLATE_NOOP("CGlobal", "Original DPI")},
                                          {72, QT_TRANSLATE_NOOP("CGlobal", "72 DPI")},
                                          {96, QT_TRANSLATE_NOOP("CGlobal", "96 DPI")},
                                          {150, QT_TRANSLATE_NOOP("CGlobal", "150 DPI")},
                                          {200, QT_TRANSLATE_NOOP("CGlobal", "200 DPI")},
                                          {300, QT_TRANSLATE_NOOP("CGlobal", "300 DPI")},
                                          {500, QT_TRANSLATE_NOOP("CGlobal", "500 DPI")},
                                          {1000, QT_TRANSLATE_NOOP("CGlobal", "1000 DPI")}}};

// The index is the ExportNameType value: entry 4, "Resolution", belongs to
// ExportNameType::Resolution. Adding or moving an entry in one without the other would give parts
// the wrong label.
constexpr std::array<const char*, 8> kItemNames{
    QT_TRANSLATE_NOOP("CGlobal", "Original Name"),    QT_TRANSLATE_NOOP("CGlobal", "Custom Text"),
    QT_TRANSLATE_NOOP("CGlobal", "AI Model"),         QT_TRANSLATE_NOOP("CGlobal", "Upscale"),
    QT_TRANSLATE_NOOP("CGlobal", "Resolution"),       QT_TRANSLATE_NOOP("CGlobal", "2-Pass AI Model"),
    QT_TRANSLATE_NOOP("CGlobal", "Face Restoration"), QT_TRANSLATE_NOOP("CGlobal", "Date")};

// The export formats are stored by these names; the windows show them translated in this context.
[[maybe_unused]] constexpr std::array<const char*, 7> kExportFormatTitles{
    QT_TRANSLATE_NOOP("CGlobal", "PNG   [8 bits]"),  QT_TRANSLATE_NOOP("CGlobal", "PNG   [16 bits]"),
    QT_TRANSLATE_NOOP("CGlobal", "JPG"),             QT_TRANSLATE_NOOP("CGlobal", "WebP"),
    QT_TRANSLATE_NOOP("CGlobal", "WebP [lossless]"), QT_TRANSLATE_NOOP("CGlobal", "TIFF   [8 bits]"),
    QT_TRANSLATE_NOOP("CGlobal", "TIFF   [16 bits]")};

// The translation context stays the one the stored texts and the translations have always had.
QString tr(const char* text) {
    return QCoreApplication::translate("CGlobal", text);
}

// The row of a stored text, in either its untranslated or its current-language form.
const DpiRow* findDpiRow(const QString& stored) {
    for (const DpiRow& row : kDpiRows) {
        // A text stored in a language other than the current one matches neither form, and the
        // caller gets null.
        if (stored == QLatin1String(row.text) || stored == tr(row.text)) return &row;
    }
    return nullptr;
}

// One level up by the text of the path: the folder need not exist yet.
QString parentOf(const QString& folder) {
    // The ".." is resolved in the text alone: "/home/a/Videos" becomes "/home/a/Videos/.." and
    // then "/home/a".
    return QDir::cleanPath(QDir::fromNativeSeparators(folder) + "/..");
}

}  // namespace

ExportSettings::ExportSettings() {
    for (const std::string& format : SettingsSchema::ExportFormats())
        mExportFormats << QString::fromStdString(format);
    // Only the numbers 0 and 1 have a writer; getWriterName gives an empty string for others.
    mWriterNames.insert(0, QStringLiteral("JPEG"));
    mWriterNames.insert(1, QStringLiteral("PNG"));
}

void ExportSettings::initTables() {
    // Cleared first, so that a second run replaces the rows instead of appending them again.
    mDpiOptions.clear();
    for (const DpiRow& row : kDpiRows) mDpiOptions.append(DpiOption{row.dpi, tr(row.text)});

    // The names must be in place before the parts are read below, because both outPixNameFromJson
    // and defaultOutPixItems take each part's label from this map.
    mItemNames.clear();
    for (int i = 0; i < static_cast<int>(kItemNames.size()); ++i) mItemNames.insert(i, tr(kItemNames[i]));

    const QString stored = ConfigWin::getInstance()->readString("outPixName", QString());
    // An empty text counts as no list. Since outPixNameToJson turns an empty list into an empty
    // text, saving a list without parts brings the defaults back at the next run of initTables.
    if (stored.isEmpty()) {
        mOutPixItems = defaultOutPixItems();
        ConfigWin::getInstance()->saveString("outPixName", outPixNameToJson(mOutPixItems));
        return;
    }
    bool ok = false;
    mOutPixItems = outPixNameFromJson(stored, &ok);
    if (!ok) {
        // The stored text stays until the user saves a new list; exports meanwhile get the defaults.
        CLogLog1(LOGLEVEL_WARN, __FILE__, __LINE__, "outPixName is no item list, using the default items");
        mOutPixItems = defaultOutPixItems();
    }
}

QString ExportSettings::getExpPath() {
    return cfg().readString(SettingsSchema::ExpPath(), defaultExpPath());
}

void ExportSettings::setExpPath(const QString& path) {
    cfg().saveString(SettingsSchema::ExpPath(), path);
}

// Names a folder beside the user's movies folder, not inside it: with movies in "/home/a/Videos"
// the result lies directly under "/home/a". It only builds the path and creates nothing.
QString ExportSettings::defaultExpPath() {
    const QString movies = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    return QDir::fromNativeSeparators(QDir(parentOf(movies)).absolutePath()) + "/Nuvrel Output";
}

QString ExportSettings::getExportFormatTitle(const QString& format) const {
    // Looks the stored format name up as a translation key; a name without a translation comes
    // back unchanged.
    return tr(format.toUtf8().constData());
}

QString ExportSettings::getExpFormat() {
    // The declaration takes only the listed formats.
    return cfg().readString(SettingsSchema::ExpFormat());
}

void ExportSettings::setExpFormat(const QString& format) {
    cfg().saveString(SettingsSchema::ExpFormat(), format);
}

int ExportSettings::getExpQuality() {
    return cfg().readInt(SettingsSchema::ExpQuality());
}

void ExportSettings::setExpQuality(int value) {
    cfg().saveInt(SettingsSchema::ExpQuality(), value);
}

int ExportSettings::getExpLeven() {
    return cfg().readInt(SettingsSchema::ExpLeven());
}

void ExportSettings::setExpLeven(int value) {
    cfg().saveInt(SettingsSchema::ExpLeven(), value);
}

bool ExportSettings::getExpExif() {
    return cfg().readBool(SettingsSchema::ExpExif());
}

void ExportSettings::setExpExif(bool value) {
    cfg().saveBool(SettingsSchema::ExpExif(), value);
}

QStringList ExportSettings::getDpiTexts() const {
    QStringList texts;
    for (const DpiOption& option : mDpiOptions) texts << option.text;
    return texts;
}

// Gives the text in the current language, so that it equals one of the entries of getDpiTexts. A
// stored text that matches no row is returned as it is.
QString ExportSettings::getOutPixDpi() {
    const QString stored = ConfigWin::getInstance()->readString("outPixDpi", QLatin1String(kDpiRows[0].text));
    const DpiRow* row = findDpiRow(stored);
    return row ? tr(row->text) : stored;
}

void ExportSettings::setOutPixDpi(const QString& text) {
    const DpiRow* row = findDpiRow(text);
    // Turns the shown text back into its untranslated form before storing, the reverse of
    // getOutPixDpi. A text that belongs to no row is stored unchanged.
    ConfigWin::getInstance()->saveString("outPixDpi", row ? QString(QLatin1String(row->text)) : text);
}

int ExportSettings::getOutPixDpiValue() {
    const QString stored = ConfigWin::getInstance()->readString("outPixDpi", QLatin1String(kDpiRows[0].text));
    const DpiRow* row = findDpiRow(stored);
    // An unknown text counts as 0, the same value as the "Original DPI" row; "300 DPI" gives 300.
    return row ? row->dpi : 0;
}

bool ExportSettings::getExpOpenFolder() {
    return cfg().readBool(SettingsSchema::ExpOpenFolder());
}

void ExportSettings::setExpOpenFolder(bool value) {
    cfg().saveBool(SettingsSchema::ExpOpenFolder(), value);
}

bool ExportSettings::getExpShutdown() {
    return cfg().readBool(SettingsSchema::ExpShutdown());
}

void ExportSettings::setExpShutdown(bool value) {
    cfg().saveBool(SettingsSchema::ExpShutdown(), value);
}

bool ExportSettings::getFastExportImg() {
    return cfg().readBool(SettingsSchema::FastExportImg());
}

void ExportSettings::setFastExportImg(bool value) {
    cfg().saveBool(SettingsSchema::FastExportImg(), value);
}

void ExportSettings::setOutPixName(const QList<OutPixItem>& items) {
    // The list in memory changes first, so the getters give the new parts whether or not the file
    // could be written.
    mOutPixItems = items;
    ConfigWin::getInstance()->saveString("outPixName", outPixNameToJson(items));
}

// Keeps the order of the list: with the default parts the result is 0, 2, 3, 4, 5.
std::vector<int> ExportSettings::getUsedOutPixItems() const {
    std::vector<int> types;
    for (const OutPixItem& item : mOutPixItems) {
        if (item.used) types.push_back(item.type);
    }
    return types;
}

QByteArray ExportSettings::getCustomNameText() const {
    QByteArray text;
    for (const OutPixItem& item : mOutPixItems) {
        // An unused custom part is ignored. If several are in use the last one wins, as the loop
        // runs on to the end; with none the result is empty.
        if (item.type == static_cast<int>(ExportNameType::CustomText) && item.used)
            text = item.customText.toUtf8();
    }
    return text;
}

// The label in item.text is left out on purpose of the format: it depends on the language and is
// looked up again from the type when the list is read.
QString ExportSettings::outPixNameToJson(const QList<OutPixItem>& items) const {
    if (items.isEmpty()) return QString();
    QJsonArray array;
    for (const OutPixItem& item : items) {
        QJsonObject object;
        object.insert("OPixType", item.type);
        object.insert("OPixCstmText", item.customText);
        object.insert("OPixUsed", item.used);
        array.append(object);
    }
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented));
}

// Accepts only a JSON array: "[]" is a valid empty list, while "{}" or broken text sets ok to
// false and returns no items. Entries that aren't objects are skipped without making the list
// invalid.
QList<OutPixItem> ExportSettings::outPixNameFromJson(const QString& text, bool* ok) const {
    QList<OutPixItem> items;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    const bool valid = error.error == QJsonParseError::NoError && document.isArray();
    if (ok) *ok = valid;
    if (!valid) return items;
    for (const QJsonValue& value : document.array()) {
        if (!value.isObject()) continue;
        const QJsonObject object = value.toObject();
        OutPixItem item;
        // Missing fields get defaults: type 0, which is OriginalName, an empty custom text and not
        // used. A type without an entry in mItemNames gets an empty label.
        item.type = object.value("OPixType").toInt(0);
        item.customText = object.value("OPixCstmText").toString();
        item.used = object.value("OPixUsed").toBool(false);
        item.text = mItemNames.value(item.type);
        items.append(item);
    }
    return items;
}

QList<OutPixItem> ExportSettings::defaultOutPixItems() const {
    using T = ExportNameType;
    // The order of the rows is the order of the parts in the list and differs from the enum's, so
    // the type has to be taken from each row and not from its position.
    const std::array<std::pair<T, bool>, 8> rows{{{T::CustomText, false},
                                                  {T::OriginalName, true},
                                                  {T::AIModel, true},
                                                  {T::Upscale, true},
                                                  {T::Resolution, true},
                                                  {T::TwoPassModel, true},
                                                  {T::FaceRestoration, false},
                                                  {T::ExportDate, false}}};
    QList<OutPixItem> items;
    for (const auto& [kind, used] : rows) {
        const int type = static_cast<int>(kind);
        OutPixItem item;
        item.type = type;
        // Falls back to translating the name directly, so the defaults have labels even before
        // initTables has filled the map.
        item.text = mItemNames.value(type, tr(kItemNames[type]));
        item.customText = kind == T::CustomText ? QStringLiteral("Nuvrel") : QString();
        item.used = used;
        items.append(item);
    }
    return items;
}

QString ExportSettings::getPicturePath(const QString& folder, const QString& baseName) {
    QString candidate = folder + "/" + baseName + ".png";
    // The count starts at 0: with "a.png" and "a_0.png" present the result is "a_1.png". No file
    // is created, so a second call before the caller writes gives the same path.
    for (int n = 0; QFile::exists(candidate); ++n)
        candidate = folder + "/" + baseName + QString("_%1.png").arg(n);
    return candidate;
}
