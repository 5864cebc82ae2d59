// CGlobal: the option tables of the export and settings pages and the output file-name items.
#include <array>

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "interface/CGlobal.h"
#include "interface/ConfigWin.h"
#include "interface/ExportNameType.h"
#include "platform/log/CLog.h"

namespace {

// One resolution choice: the number that getOutPixDpiValue() hands out and the text that
// identifies the row in config.json. The value 0 belongs to the original-DPI row.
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

// The position in this array is the item's type number: initOptionTables() keys mItemNames by
// index and defaultOutPixItems() indexes by ExportNameType. Saved lists hold that number, so
// reordering the entries would give stored items other names.
constexpr std::array<const char*, 8> kItemNames{
    QT_TRANSLATE_NOOP("CGlobal", "Original Name"),    QT_TRANSLATE_NOOP("CGlobal", "Custom Text"),
    QT_TRANSLATE_NOOP("CGlobal", "AI Model"),         QT_TRANSLATE_NOOP("CGlobal", "Upscale"),
    QT_TRANSLATE_NOOP("CGlobal", "Resolution"),       QT_TRANSLATE_NOOP("CGlobal", "2-Pass AI Model"),
    QT_TRANSLATE_NOOP("CGlobal", "Face Restoration"), QT_TRANSLATE_NOOP("CGlobal", "Date")};

// Looks the text up in the "CGlobal" context, the one the QT_TRANSLATE_NOOP marks name; a text
// without a translation comes back unchanged.
QString tr(const char* text) {
    return QCoreApplication::translate("CGlobal", text);
}

// The row of a stored text, in either its untranslated or its current-language form.
const DpiRow* findDpiRow(const QString& stored) {
    for (const DpiRow& row : kDpiRows) {
        // Both forms are compared because getDpiTexts() hands out translated texts while
        // setOutPixDpi() stores untranslated ones. A text in a language other than the current one
        // matches neither.
        if (stored == QLatin1String(row.text) || stored == tr(row.text)) return &row;
    }
    return nullptr;
}

}  // namespace

// Each table is cleared before it is filled, so a repeated call rebuilds the texts without
// duplicates. mItemNames has to be ready before outPixName is handled, since outPixNameFromJson()
// and defaultOutPixItems() take the item texts from it.
void CGlobal::initOptionTables() {
    mDpiOptions.clear();
    for (const DpiRow& row : kDpiRows) mDpiOptions.append(DpiOption{row.dpi, tr(row.text)});

    mTileSizes.clear();
    mTileSizes[0] = tr(QT_TRANSLATE_NOOP("CGlobal", "Auto"));
    mTileSizes[384] = QStringLiteral("384 X 384");
    mTileSizes[576] = QStringLiteral("576 X 576");
    mTileSizes[768] = QStringLiteral("768 X 768");
    mTileSizes[1152] = QStringLiteral("1152 X 1152");

    mItemNames.clear();
    for (int i = 0; i < static_cast<int>(kItemNames.size()); ++i) mItemNames.insert(i, tr(kItemNames[i]));

    const QString stored = ConfigWin::getInstance()->readString("outPixName", QString());
    // An absent key and a saved empty list both arrive here as an empty string; either way the
    // defaults are used and written back.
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

// The row order becomes the list order. With these flags getUsedOutPixItems() yields OriginalName,
// AIModel, Upscale, Resolution and TwoPassModel, in that order; CustomText leads the list but
// starts switched off.
QList<OutPixItem> CGlobal::defaultOutPixItems() const {
    using T = ExportNameType;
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
        // If mItemNames has no entry yet, the name is translated straight from the array.
        item.text = mItemNames.value(type, tr(kItemNames[type]));
        item.customText = kind == T::CustomText ? QStringLiteral("Nuvrel") : QString();
        item.used = used;
        items.append(item);
    }
    return items;
}

QStringList CGlobal::getDpiTexts() const {
    QStringList texts;
    for (const DpiOption& option : mDpiOptions) texts << option.text;
    return texts;
}

// Converts the stored text to the current language for display; a text that matches no row is
// returned as it stands.
QString CGlobal::getOutPixDpi() {
    const QString stored = ConfigWin::getInstance()->readString("outPixDpi", QLatin1String(kDpiRows[0].text));
    const DpiRow* row = findDpiRow(stored);
    return row ? tr(row->text) : stored;
}

void CGlobal::setOutPixDpi(const QString& text) {
    const DpiRow* row = findDpiRow(text);
    ConfigWin::getInstance()->saveString("outPixDpi", row ? QString(QLatin1String(row->text)) : text);
}

// Works from the stored text, not from a stored number: "300 DPI" gives 300. An unknown text gives
// 0, the same as "Original DPI".
int CGlobal::getOutPixDpiValue() {
    const QString stored = ConfigWin::getInstance()->readString("outPixDpi", QLatin1String(kDpiRows[0].text));
    const DpiRow* row = findDpiRow(stored);
    return row ? row->dpi : 0;
}

QStringList CGlobal::getTileSizeTexts() const {
    QStringList texts;
    for (const auto& [size, text] : mTileSizes) texts << text;
    return texts;
}

QString CGlobal::getMaximumTileSize() {
    const int size = ConfigWin::getInstance()->readInt("MAXIMUM_TILE_SIZE", 768);
    const auto found = mTileSizes.find(size);
    // A stored size without a table entry, say 500, is shown with the text of the default size.
    return found != mTileSizes.end() ? found->second : QStringLiteral("768 X 768");
}

// Finds the key by comparing labels, so the text has to be in the language the table was built in:
// "576 X 576" saves 576. A text that matches no label saves 0, the automatic entry.
void CGlobal::setMaximumTileSize(const QString& text) {
    int key = 0;
    for (const auto& [size, label] : mTileSizes) {
        if (label == text) {
            key = size;
            break;
        }
    }
    ConfigWin::getInstance()->saveInt("MAXIMUM_TILE_SIZE", key);
}

// The list in memory changes first and the save result is not checked, so the new items apply in
// this session even when saving fails.
void CGlobal::setOutPixName(const QList<OutPixItem>& items) {
    mOutPixItems = items;
    ConfigWin::getInstance()->saveString("outPixName", outPixNameToJson(items));
}

std::vector<int> CGlobal::getUsedOutPixItems() const {
    std::vector<int> types;
    for (const OutPixItem& item : mOutPixItems) {
        if (item.used) types.push_back(item.type);
    }
    return types;
}

QByteArray CGlobal::getCustomNameText() const {
    QByteArray text;
    for (const OutPixItem& item : mOutPixItems) {
        // With several used CustomText items the last one wins; with none the result stays empty.
        if (item.type == static_cast<int>(ExportNameType::CustomText) && item.used)
            text = item.customText.toUtf8();
    }
    return text;
}

QString CGlobal::outPixNameToJson(const QList<OutPixItem>& items) const {
    // An empty list is written as an empty string, not as "[]", which initOptionTables() would
    // accept as a valid list with no items.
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

// Sets *ok, if given, to whether the text is a JSON array; "[]" is therefore valid and gives an
// empty list. Elements that are not objects are skipped, and missing fields become type 0, empty
// text and unused.
QList<OutPixItem> CGlobal::outPixNameFromJson(const QString& text, bool* ok) const {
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
        item.type = object.value("OPixType").toInt(0);
        item.customText = object.value("OPixCstmText").toString();
        item.used = object.value("OPixUsed").toBool(false);
        // The display text is not part of the JSON; it is looked up by type, so it follows the
        // current language. An unknown type gets an empty text.
        item.text = mItemNames.value(item.type);
        items.append(item);
    }
    return items;
}

// Picks the first free name: "a.png", then "a_0.png", then "a_1.png". Nothing is created here, so
// the name is reserved only once the caller writes the file.
QString CGlobal::getPicturePath(const QString& folder, const QString& baseName) {
    QString candidate = folder + "/" + baseName + ".png";
    for (int n = 0; QFile::exists(candidate); ++n)
        candidate = folder + "/" + baseName + QString("_%1.png").arg(n);
    return candidate;
}
