// The settings objects on a real config.json in a temporary folder; the file is read back with
// Qt's JSON reader, not the store that wrote it.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTranslator>

#include <functional>
#include <thread>

#include "src/app/app/CNuvrelApp.h"
#include "src/app/services/AppServiceSlots.h"
#include "src/app/services/FontFamilies.h"
#include "src/app/services/IAppPanels.h"
#include "src/app/services/SystemHelpers.h"
#include "src/app/settings/CGlobal.h"
#include "src/app/settings/CLanguage.h"
#include "src/app/settings/ConfigWin.h"
#include "src/platform/component/ComponentFunctions.h"
#include "src/foundation/log/CLog.h"
#include "src/foundation/utils/JsonConfigurations.h"

// GoogleTest finds PrintTo by argument-dependent lookup, so the overload must live in QString's
// own namespace. The Qt macros open that namespace when Qt is built with one and expand to nothing
// otherwise.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// QCoreApplication takes argc by reference and keeps using argv, so both must live as long as the
// object; hence the statics. Qt allows one application object at a time, so the first call creates
// it and later calls return the same pointer.
QCoreApplication* app() {
    static int argc = 1;
    static char name[] = "test_interface";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* instance = new QCoreApplication(argc, argv);
    return instance;
}

// Each test gets a fresh fixture with its own folder, store and log list, while ConfigWin, CGlobal
// and CLanguage are singletons that outlive it. The fixture therefore points them at its own store
// and log hook. Tests change settings through the concern objects and check the result twice:
// through a getter, and through file(), which sees just what reached the disk.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("config.json");
        // The folder differs from test to test, so both variables are set again every time.
        // UpgradeNoticeWithOnlyARegularUpdate finds its output in the first, and
        // TemporaryImageFolder expects its default path below the second.
        qputenv("PIXELMEND_DATA_DIR", dir.path().toUtf8());
        qputenv("XDG_CACHE_HOME", dir.filePath("cache").toUtf8());
        // The command line is process-wide state. Resetting it here keeps a model server chosen in
        // one test from reaching the next, even if that test stopped at a failed assertion.
        CNuvrelApp::setCommandLine(AppCommandLine());
        // The hook captures this and appends to lines, so it must be taken off again before the
        // fixture is destroyed; TearDown does that.
        CLogSetLogFunc([this](const CLogRecord& record) { lines.push_back(record); });
    }

    void TearDown() override {
        // The source installed by load() also captures this. ConfigWin outlives the fixture, so
        // leaving the lambda in place would let a later read reach a destroyed store member.
        ConfigWin::getInstance()->setStoreSource(nullptr);
        CLogSetLogFunc(nullptr);
    }

    // A store over config.json holding `text` (nothing: no file).
    void load(const char* text) {
        if (text) {
            // The QFile lives in the inner block on purpose: its destructor flushes and closes the
            // file before Load reads the same path.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(text);
        }
        // A new store for each call lets one test load several contents in turn. The concern
        // objects need no reset, because they reach the store through the source set below.
        store = CJsonConfigurations::Create();
        store->Load(path.toStdString());
        ConfigWin::getInstance()->setStoreSource([this] { return store; });
    }

    // Parses the file afresh at every call, so a check sees the state on disk at that moment. A
    // missing or malformed file gives an empty object, not a failure.
    QJsonObject file() const {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }

    // The whole message has to match, not a part of it, so the expected texts in the tests are
    // bound to the exact wording of the log lines.
    bool logged(LOGLEVEL level, const std::string& text) const {
        for (const auto& line : lines) {
            if (line.level == level && line.message == text) return true;
        }
        return false;
    }

    QTemporaryDir dir;
    QString path;
    std::shared_ptr<CJsonConfigurations> store;
    std::vector<CLogRecord> lines;
};

TEST_F(SettingsTest, DefaultsReadOnAFirstStartReachTheFileWithTheFirstSave) {
    load(nullptr);
    ExportSettings& exports = CGlobal::getInstance()->exportSettings();
    NetworkSettings& network = CGlobal::getInstance()->networkSettings();
    EXPECT_EQ(exports.getExpQuality(), 100);
    EXPECT_EQ(network.getProxyAddress(), "127.0.0.1");
    EXPECT_FALSE(QFile::exists(path));
    exports.setExpLeven(5);
    const QJsonObject saved = file();
    EXPECT_EQ(saved.value("ExpQuality").toInt(), 100);
    EXPECT_EQ(saved.value("ProxyAddress").toString(), "127.0.0.1");
    EXPECT_EQ(saved.value("ExpLeven").toInt(), 5);
}

TEST_F(SettingsTest, ValuesOfTheWrongKind) {
    // Two kinds of mismatch that are treated differently: a text where an integer belongs, and an
    // integer where a floating-point ratio belongs. Both getters answer with their default.
    load(R"({"ExpQuality": "90", "ResHScale": 1})");
    ExportSettings& exports = CGlobal::getInstance()->exportSettings();
    ViewSettings& view = CGlobal::getInstance()->viewSettings();
    EXPECT_EQ(exports.getExpQuality(), 100);
    EXPECT_DOUBLE_EQ(view.getResHScale(), 0.2);
    // An unrelated save, needed because it brings the store's present state to disk, where the two
    // mismatched keys can be compared.
    exports.setExpExif(true);
    // The text stays (another kind); the integer ratio was replaced by the default.
    EXPECT_EQ(file().value("ExpQuality").toString(), "90");
    EXPECT_DOUBLE_EQ(file().value("ResHScale").toDouble(), 0.2);
    // An explicit save may change the kind of a stored value: the text "90" gives way to the
    // integer 80, and from then on the getter returns it in place of the default.
    EXPECT_TRUE(ConfigWin::getInstance()->saveInt("ExpQuality", 80));
    EXPECT_EQ(file().value("ExpQuality").toInt(), 80);
    EXPECT_EQ(exports.getExpQuality(), 80);
}

TEST_F(SettingsTest, TextListsDropEmptiesAndMissingListsStayMissing) {
    load("{}");
    ConfigWin* c = ConfigWin::getInstance();
    // Unlike the scalar defaults, an absent list is not entered into the store by reading it, so
    // containsKey still answers false afterwards.
    EXPECT_TRUE(c->readStrings("LogUrls").isEmpty());
    EXPECT_FALSE(c->containsKey("LogUrls"));
    // The empty entry is dropped when saving, not when reading: three texts go in and the array in
    // the file has two, with their order kept.
    EXPECT_TRUE(c->saveStrings("LogUrls", {"a", "", "c"}));
    const QJsonArray saved = file().value("LogUrls").toArray();
    ASSERT_EQ(saved.size(), 2);
    EXPECT_EQ(saved.at(0).toString(), "a");
    EXPECT_EQ(saved.at(1).toString(), "c");
    EXPECT_EQ(c->readStrings("LogUrls"), QStringList({"a", "c"}));
}

TEST_F(SettingsTest, WithoutAStoreEveryReadGivesItsDefault) {
    // A source is set here, but it yields a null store. Reads then return the default the caller
    // passed, while saving, looking up and removing a key all return false and a warning is
    // logged.
    ConfigWin::getInstance()->setStoreSource([] { return std::shared_ptr<CConfigurations>(); });
    ConfigWin* c = ConfigWin::getInstance();
    EXPECT_TRUE(c->readBool("ExpOpenFolder", true));
    EXPECT_EQ(c->readInt("ExpQuality", 7), 7);
    EXPECT_EQ(c->readString("lang", "en"), "en");
    EXPECT_FALSE(c->saveBool("ExpExif", true));
    EXPECT_FALSE(c->containsKey("ExpExif"));
    EXPECT_FALSE(c->removeKey("ExpExif"));
    EXPECT_TRUE(logged(LOGLEVEL_WARN, "CConfigurations null"));
}

TEST_F(SettingsTest, ASaveThatCannotBeStoredIsLoggedAndLeavesTheFile) {
    load(R"({"a": "text"})");
    // The key a/b cannot be stored while a holds a text. The caller learns it from the false
    // result, the log names the method and the key, and the entry already there stays as it was.
    EXPECT_FALSE(ConfigWin::getInstance()->saveInt("a/b", 1));
    EXPECT_TRUE(logged(LOGLEVEL_WARN, "ConfigWin::saveInt fail: key=a/b"));
    EXPECT_EQ(file().value("a").toString(), "text");
}

TEST_F(SettingsTest, ListAndPairSettings) {
    load(R"({"NoLoadExamplePictures": ["a.jpg"]})");
    ModelSettings& models = CGlobal::getInstance()->modelSettings();
    StorageSettings& storage = CGlobal::getInstance()->storageSettings();
    ViewSettings& view = CGlobal::getInstance()->viewSettings();
    // Adding a name that is already listed must not touch the file. Two things guard this: the
    // file is read-only during the call, and its modification time is compared afterwards.
    const QDateTime before = QFileInfo(path).lastModified();
    QFile::setPermissions(path, QFile::ReadOwner);  // a write would now fail
    storage.addNoLoadExamplePicture("a.jpg");
    // Write permission has to come back before b.jpg is added, since that call really saves.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(QFileInfo(path).lastModified(), before);
    storage.addNoLoadExamplePicture("b.jpg");
    EXPECT_EQ(storage.getNoLoadExamplePictures(), QStringList({"a.jpg", "b.jpg"}));

    int w = 0, h = 0;
    models.getCustomScale(w, h);
    // The pair has no stored value yet, and -1 for both sides is how the getter says so; the zeros
    // set above show that it writes both outputs.
    EXPECT_EQ(w, -1);
    EXPECT_EQ(h, -1);
    models.setCustomScale(1920, 1080);
    models.getCustomScale(w, h);
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1080);
    // hasResHScale tells a stored ratio from an absent one, which getResHScale alone cannot, since
    // it answers with a default when the key is missing.
    EXPECT_FALSE(view.hasResHScale());
    view.setResHScale(0.35);
    EXPECT_TRUE(view.hasResHScale());
    EXPECT_DOUBLE_EQ(file().value("ResHScale").toDouble(), 0.35);
}

TEST_F(SettingsTest, CheckedTextSettings) {
    load(R"({"ExpFormat": "PNG [8 bits]", "useModel1": "smooth"})");
    ExportSettings& exports = CGlobal::getInstance()->exportSettings();
    ModelSettings& models = CGlobal::getInstance()->modelSettings();
    // The stored text has one space before the bracket and the getter returns the form with three,
    // so files written with the shorter spelling still match.
    EXPECT_EQ(exports.getExpFormat(), "PNG   [8 bits]");
    EXPECT_EQ(models.getUseModel1(), "moreDetail-v3");
    exports.setExpFormat("JPG");
    EXPECT_EQ(exports.getExpFormat(), "JPG");
    // A wrong form is corrected on read only.
    EXPECT_EQ(file().value("useModel1").toString(), "smooth");
    // A model text is accepted when it has exactly one hyphen, even with nothing on either side.
    // So smooth-v3 and the bare hyphen come back unchanged, while a-b-c, with two, reads as
    // moreDetail-v3, just as smooth without any did above.
    for (const char* value : {"a-b-c", "-", "smooth-v3"}) {
        models.setUseModel1(value);
        EXPECT_EQ(models.getUseModel1(), QString(value) == "smooth-v3" || QString(value) == "-"
                                             ? QString(value)
                                             : QString("moreDetail-v3"))
            << value;
    }
}

TEST_F(SettingsTest, ProxyTypeOutsideItsRange) {
    load(R"({"ProxyType": 7})");
    NetworkSettings& network = CGlobal::getInstance()->networkSettings();
    // An out-of-range type reads as 2 and logs the offending number, but the stored 7 is left
    // alone.
    EXPECT_EQ(network.getProxyType(), 2);
    EXPECT_TRUE(logged(LOGLEVEL_WARN, "CGlobal::getProxyType fail:7"));
    network.setProxyType(5);
    EXPECT_TRUE(logged(LOGLEVEL_WARN, "CGlobal::setProxyType fail:5"));
    network.setProxyType(-1);
    EXPECT_TRUE(logged(LOGLEVEL_WARN, "CGlobal::setProxyType fail:-1"));
    // Saving the port writes the whole store. That the file still holds 7 afterwards shows that
    // neither the corrected read nor the refused values 5 and -1 replaced it; the valid 1 below
    // does.
    network.setProxyPort(8080);
    EXPECT_EQ(file().value("ProxyType").toInt(), 7);
    network.setProxyType(1);
    EXPECT_EQ(network.getProxyType(), 1);
}

TEST_F(SettingsTest, ModelServerChosenOnTheCommandLine) {
    load(R"({"MODELS_BASE_URLS": ["https://a/", "https://b/", "https://c/"]})");
    AppCommandLine line = AppCommandLine::parse({"Pixelmend", "release-test:2"});
    CNuvrelApp::setCommandLine(line);
    EXPECT_EQ(CGlobal::getInstance()->modelSettings().getModelsBaseUrls(), QStringList({"https://b/"}));
    CNuvrelApp::setCommandLine(AppCommandLine::parse({"Pixelmend", "release-test:5"}));
    EXPECT_EQ(CGlobal::getInstance()->modelSettings().getModelsBaseUrls().size(), 3);
    CNuvrelApp::setCommandLine(AppCommandLine());
    EXPECT_EQ(CGlobal::getInstance()->modelSettings().getModelsBaseUrls().size(), 3);
}

TEST_F(SettingsTest, TemporaryImageFolder) {
    load("{}");
    StorageSettings& storage = CGlobal::getInstance()->storageSettings();
    const QString expected = dir.filePath("cache") + "/Nuvrel/Pixelmend/PixelmendImgTemp";
    EXPECT_EQ(storage.getStoragedImagePath(), expected);
    // Here the getter itself saves: no setter has run, yet the computed default is already in the
    // file. Most getters in these tests leave the disk alone.
    EXPECT_EQ(file().value("STORAGED_IMAGE_PATH").toString(), expected);
    // With true the getter returns the parent folder, without the final PixelmendImgTemp.
    EXPECT_EQ(storage.getStoragedImagePath(true), dir.filePath("cache") + "/Nuvrel/Pixelmend");
    // The setter appends PixelmendImgTemp to the folder it is given. That name is what
    // clearFolderFiles later accepts, so a folder chosen by the user is not emptied itself, just
    // the subfolder made for the images.
    storage.setStoragedImagePath(dir.filePath("mine"));
    EXPECT_EQ(file().value("STORAGED_IMAGE_PATH").toString(), dir.filePath("mine") + "/PixelmendImgTemp");
}

TEST_F(SettingsTest, ClearingEmptiesOnlyAnImageTemporaryFolder) {
    const QString temp = dir.filePath("x/PixelmendImgTemp");
    const QString other = dir.filePath("photos");
    for (const QString& folder : {temp, other}) {
        ASSERT_TRUE(QDir().mkpath(folder + "/keep"));
        QFile f(folder + "/a.png");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The last part of the path decides: photos is refused with false and its picture survives.
    // For the accepted folder the files go, while subfolders such as keep remain.
    EXPECT_FALSE(StorageSettings::clearFolderFiles(other));
    EXPECT_TRUE(QFile::exists(other + "/a.png"));
    EXPECT_TRUE(StorageSettings::clearFolderFiles(temp));
    EXPECT_FALSE(QFile::exists(temp + "/a.png"));
    EXPECT_TRUE(QDir(temp + "/keep").exists());
}

TEST_F(SettingsTest, PicturePathSkipsTakenNames) {
    EXPECT_EQ(ExportSettings::getPicturePath(dir.path(), "p"), dir.path() + "/p.png");
    // Opening for writing is enough to create the empty files. With p.png and p_0.png taken, the
    // search goes from the plain name to suffix 0 and stops at 1, the first free one.
    for (const char* name : {"p.png", "p_0.png"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(ExportSettings::getPicturePath(dir.path(), "p"), dir.path() + "/p_1.png");
}

TEST_F(SettingsTest, OutputNameItems) {
    load("{}");
    CGlobal* g = CGlobal::getInstance();
    ExportSettings& exports = CGlobal::getInstance()->exportSettings();
    g->initOptionTables();
    // These numbers are item types, not positions: the entry at position 0 has type 1 and is
    // unused, and 1 is the number missing at the front of this list.
    EXPECT_EQ(exports.getUsedOutPixItems(), std::vector<int>({0, 2, 3, 4, 5}));
    // The setting is a string that itself contains JSON, so it has to be parsed a second time
    // after the file.
    const QJsonArray stored = QJsonDocument::fromJson(file().value("outPixName").toString().toUtf8()).array();
    ASSERT_EQ(stored.size(), 8);
    EXPECT_EQ(stored.at(0).toObject().value("OPixType").toInt(), 1);
    EXPECT_EQ(stored.at(0).toObject().value("OPixCstmText").toString(), "Nuvrel");
    EXPECT_FALSE(stored.at(0).toObject().value("OPixUsed").toBool());
    // The custom item carries the text Nuvrel but is switched off, and the text of an unused item
    // is not reported.
    EXPECT_TRUE(exports.getCustomNameText().isEmpty());

    QList<OutPixItem> items = exports.getOutPixItems();
    items[0].used = true;
    items[0].customText = "first";
    // Now two used items of the custom type exist. The later one supplies the name, so the result
    // is second; converting the list to JSON and back keeps all 8 + 1 = 9 entries, duplicates
    // included.
    OutPixItem second = items[0];
    second.customText = "second";
    items.append(second);
    exports.setOutPixName(items);
    EXPECT_EQ(exports.getCustomNameText(), "second");
    EXPECT_EQ(exports.outPixNameFromJson(exports.outPixNameToJson(items)).size(), 9);
}

TEST_F(SettingsTest, StoredOutputNamesThatAreEmptyOrBroken) {
    // A valid but empty list is a choice and stays empty, with no defaults filled in. Only text
    // that cannot be parsed, as in the second half, brings the default items back.
    load(R"({"outPixName": "[]"})");
    CGlobal* g = CGlobal::getInstance();
    ExportSettings& exports = CGlobal::getInstance()->exportSettings();
    g->initOptionTables();
    EXPECT_TRUE(exports.getOutPixItems().isEmpty());
    EXPECT_TRUE(exports.outPixNameToJson({}).isEmpty());

    load(R"({"outPixName": "{not json"})");
    g->initOptionTables();
    EXPECT_EQ(exports.getUsedOutPixItems(), std::vector<int>({0, 2, 3, 4, 5}));
    // The defaults stand in for the broken text in memory only. This unrelated save writes the
    // file, and the unreadable string is still there as it was.
    exports.setExpExif(false);
    EXPECT_EQ(file().value("outPixName").toString(), "{not json");
}

// Stands for a translation: every text of the settings tables gets marks around it.
class MarkingTranslator : public QTranslator {
public:
    // For another context the null string tells Qt that this translator has no answer, so the
    // lookup goes on and ends at the source text.
    QString translate(const char* context, const char* source, const char*, int) const override {
        if (QByteArray(context) != "CGlobal") return QString();
        return QString("<%1>").arg(QString::fromUtf8(source));
    }
    // The base class counts a translator without loaded data as empty, and installTranslator
    // reports failure for an empty one. This class computes its texts, so it has to say that it is
    // not empty.
    bool isEmpty() const override { return false; }
};

TEST_F(SettingsTest, OutputResolutionSurvivesALanguageChange) {
    load("{}");
    CGlobal* g = CGlobal::getInstance();
    ExportSettings& exports = CGlobal::getInstance()->exportSettings();
    ModelSettings& models = CGlobal::getInstance()->modelSettings();
    g->initOptionTables();
    exports.setOutPixDpi("300 DPI");
    EXPECT_EQ(file().value("outPixDpi").toString(), "300 DPI");

    MarkingTranslator translator;
    QCoreApplication::installTranslator(&translator);
    // The option tables hold texts that are already translated, so they must be rebuilt after each
    // change of translator; until then they would show the old language.
    g->initOptionTables();
    EXPECT_EQ(exports.getOutPixDpiValue(), 300);
    EXPECT_EQ(exports.getOutPixDpi(), "<300 DPI>");
    EXPECT_EQ(exports.getDpiTexts().first(), "<Original DPI>");
    // The setter receives the text as displayed and stores the untranslated one, 150 DPI. That is
    // why the choice survives a language change: a marked text in the file would match nothing
    // once the translator is gone.
    exports.setOutPixDpi("<150 DPI>");
    EXPECT_EQ(file().value("outPixDpi").toString(), "150 DPI");
    // The size carries no marks even with the translator active, whereas Auto does; it is passed
    // in its marked form below and stored as 0.
    EXPECT_EQ(models.getMaximumTileSize(), "768 X 768");
    models.setMaximumTileSize("<Auto>");
    EXPECT_EQ(file().value("MAXIMUM_TILE_SIZE").toInt(), 0);
    QCoreApplication::removeTranslator(&translator);
    g->initOptionTables();
    EXPECT_EQ(exports.getOutPixDpiValue(), 150);
}

TEST_F(SettingsTest, TileSizeTable) {
    // 1000 is not one of the sizes on offer, so the getter shows 768 X 768 instead.
    load(R"({"MAXIMUM_TILE_SIZE": 1000})");
    CGlobal* g = CGlobal::getInstance();
    ModelSettings& models = CGlobal::getInstance()->modelSettings();
    g->initOptionTables();
    EXPECT_EQ(models.getMaximumTileSize(), "768 X 768");
    models.setMaximumTileSize("1152 X 1152");
    EXPECT_EQ(models.getMaximumTileSize(), "1152 X 1152");
    // A text that is not in the table is stored as 0, the same value that Auto has.
    models.setMaximumTileSize("nonsense");
    EXPECT_EQ(file().value("MAXIMUM_TILE_SIZE").toInt(), 0);
    EXPECT_EQ(models.getTileSizeTexts().size(), 5);
}

TEST_F(SettingsTest, Languages) {
    load(R"({"lang": "zh-hant"})");
    CLanguage* l = CLanguage::getInstance();
    EXPECT_EQ(l->getSavedLanguage(), "zh-hant");
    EXPECT_EQ(l->getLanguageName(), QString::fromUtf8("中文繁體"));
    const QStringList names = l->getLanguageList();
    ASSERT_EQ(names.size(), 10);
    EXPECT_EQ(names.first(), "Deutsch");
    EXPECT_EQ(names.last(), QString::fromUtf8("中文繁體"));
    EXPECT_TRUE(names.contains(QString::fromUtf8("Português")));
    EXPECT_EQ(l->nameToCode(QString::fromUtf8("Português")), "pt");

    // setLanguage stores the code for the next start and leaves the running language as it is. An
    // unknown name such as Klingon changes nothing, so de stays in the file.
    const QString before = l->getLang();
    l->setLanguage("Deutsch");
    EXPECT_EQ(file().value("lang").toString(), "de");
    EXPECT_EQ(l->getLang(), before);
    l->setLanguage("Klingon");
    EXPECT_EQ(file().value("lang").toString(), "de");

    // Codes are matched with their case: DE is not de. The saved language then falls back to en,
    // while the name lookup finds nothing and returns an empty text.
    load(R"({"lang": "DE"})");
    EXPECT_EQ(l->getSavedLanguage(), "en");
    EXPECT_TRUE(l->getLanguageName().isEmpty());
    load("{}");
    EXPECT_EQ(l->getSavedLanguage(), "en");
    CGlobal::getInstance()->exportSettings().setExpExif(false);
    EXPECT_EQ(file().value("lang").toString(), "en");
}

TEST(CGlobalHelpers, FileSizes) {
    struct Case {
        uint64_t size;
        int decimals;
        const char* text;
    };
    // The unit steps up only above 1024, not at it: 1024 stays 1024.00B, and 1536 becomes 1536 /
    // 1024 = 1.50KB. TB is the last unit, so 2^50 bytes is the largest size with a text, and one
    // byte more gives Unknown, as does 0.
    const Case cases[] = {{0, 2, "Unknown"},
                          {1, 0, "1B"},
                          {1024, 2, "1024.00B"},
                          {1536, 2, "1.50KB"},
                          {3ull << 30, 1, "3.0GB"},
                          {1ull << 50, 2, "1024.00TB"},
                          {(1ull << 50) + 1, 2, "Unknown"}};
    for (const Case& c : cases)
        EXPECT_EQ(SystemHelpers::formatFileSize(c.size, c.decimals), c.text) << c.size;
}

TEST(CGlobalHelpers, RecentColours) {
    app();
    ViewSettings& view = CGlobal::getInstance()->viewSettings();
    for (int i = 0; i < 9; ++i) view.addRecentColor(QColor(i, 0, 0));
    // Most recent first: (8..0).
    view.addRecentColor(QColor(6, 0, 0));  // the third entry
    // A colour already in the list swaps places with the first one instead of pushing the others
    // down: 8, 7, 6, 5 becomes 6, 7, 8, 5, which is why position 2 holds 8.
    QList<QColor> colours = view.getRecentColors();
    EXPECT_EQ(colours.at(0), QColor(6, 0, 0));
    EXPECT_EQ(colours.at(2), QColor(8, 0, 0));
    EXPECT_EQ(colours.size(), 9);
    // A new colour goes to the front and the last one, here 0, falls out, since the list is full
    // at nine entries.
    view.addRecentColor(QColor(0, 0, 255));
    colours = view.getRecentColors();
    EXPECT_EQ(colours.size(), 9);
    EXPECT_EQ(colours.first(), QColor(0, 0, 255));
    EXPECT_FALSE(colours.contains(QColor(0, 0, 0)));
}

TEST(CGlobalHelpers, ScrollBarRadiusIsHalfTheWidth) {
    // Integer division: a width of 7 gives a radius of 3.
    EXPECT_TRUE(scrollBarStyleSheet(7, 20, "#111").contains("border-radius:3px"));
    EXPECT_EQ(SystemHelpers::clampInt(5, 0, 3), 3);
    EXPECT_EQ(SystemHelpers::clampInt(-5, 0, 3), 0);
}

TEST(CGlobalHelpers, VersionComparison) {
    app();
    QCoreApplication::setApplicationVersion("1.4.2");
    QString current;
    // The running version is cut to major and minor, so 1.4.2 is compared, and returned in
    // current, as 1.4. The result is 0 for the same version, 1 for the newer 1.5 and 2.0, and 2
    // for the older 1.3.
    EXPECT_EQ(SystemHelpers::compareVersion("1.4", current), 0);
    EXPECT_EQ(current, "1.4");
    EXPECT_EQ(SystemHelpers::compareVersion("1.5", current), 1);
    EXPECT_EQ(SystemHelpers::compareVersion("2.0", current), 1);
    EXPECT_EQ(SystemHelpers::compareVersion("1.3", current), 2);
    EXPECT_EQ(SystemHelpers::compareVersion("1.10.1", current), 2);
}

TEST_F(SettingsTest, UpgradeNoticeWithOnlyARegularUpdate) {
    QCoreApplication::setApplicationVersion("1.4.0");
    QImage banner(8, 4, QImage::Format_RGB32);
    banner.fill(Qt::red);
    QByteArray png;
    {
        // The buffer is confined to this block so that it is closed before the bytes in png are
        // used.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        banner.save(&buffer, "PNG");
    }
    UpgradeVersionInfo info;
    // The running version is 1.4.0, so the forced version 1.4 is already met and produces no
    // forceInfo; 1.6 is newer and produces upgradeInfo.
    info.forceVersion = "1.4";
    info.upgradeVersion = "1.6";
    info.upgradeTitle = "New";
    info.upgradeImage = png;
    info.upgradeMessages = {"one", "two"};
    CGlobal::getInstance()->promotionSettings().writeUpgradeNotice(info);
    QFile f(dir.filePath("upgrade.json"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonObject notice = QJsonDocument::fromJson(f.readAll()).object();
    EXPECT_FALSE(notice.contains("forceInfo"));
    const QJsonObject upgrade = notice.value("upgradeInfo").toObject();
    EXPECT_EQ(upgrade.value("upgradeVer").toString(), "1.6");
    EXPECT_EQ(upgrade.value("upMsgInfo").toString(), "one^&|two");
    // The notice holds a path, not the picture: the bytes are written to upgrade.png beside the
    // JSON file, and reading that file back confirms the 8 by 4 image.
    const QString picture = upgrade.value("upgradeImg").toString();
    EXPECT_EQ(picture, dir.path() + "/upgrade.png");
    EXPECT_EQ(QImage(picture).size(), QSize(8, 4));

    // Now neither version is newer. The notice file is emptied rather than deleted, so an old
    // notice cannot be shown again and the second open still succeeds.
    info.upgradeVersion = "1.4";
    CGlobal::getInstance()->promotionSettings().writeUpgradeNotice(info);
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().isEmpty());
}

// The panels as the service slots see them: only the refreshes are recorded.
class RefreshRecorder : public IAppPanels {
public:
    bool hasPlayerPanel() override { return true; }
    bool playerShowsImage() override { return true; }
    void updateScalingPipeline() override { calls.push_back("scaling"); }
    void applyFaceEnhanceSettings() override { calls.push_back("face"); }
    void playerTryRefresh(bool) override {}
    void checkCustomScale() override {}
    void requestSuperLoad() override {}
    bool hasMainWindow() override { return true; }
    QString getCurrentFolder() override { return QString(); }
    void openImageFiles(const QString&) override {}
    void selectAllRes() override {}
    void deleteSelectedRes() override {}
    void showMinimized() override {}
    bool isMinimized() override { return false; }
    void showNormal() override {}
    void setWindowIcoProcess(int, int) override {}
    void setWindowIcoState(int) override {}

    // A plain vector without a lock is enough, because the services deliver refreshes on the
    // panels' thread, even for a write made on another one.
    std::vector<std::string> calls;
};

TEST_F(SettingsTest, TheScaleWrittenThroughAnyPathRefreshesWhatDependsOnIt) {
    load("{}");
    // As the application makes them: the services follow the store ConfigWin serves.
    AppServiceSlots services(StoreLink::Source([] { return ConfigWin::getInstance()->currentStore(); }),
                          nullptr);
    RefreshRecorder panels;
    services.setPanels(&panels);
    ModelSettings& models = CGlobal::getInstance()->modelSettings();

    models.setUseScale(4);  // the path the AI panel reads through
    EXPECT_EQ(services.getUpScale(), 4);
    EXPECT_EQ(panels.calls, (std::vector<std::string>{"scaling"}));
    services.setUpScale(8);  // the service path
    models.setUseScale(8);   // no change: nothing to refresh
    models.setUseTwoPass(true);
    models.setFaceEnhanBlend(2);
    // The two setUseScale and setUpScale changes and the two-pass switch give three scaling
    // entries, and the face blend gives face. The repeated 8 adds nothing, because the store
    // already held it.
    EXPECT_EQ(panels.calls, (std::vector<std::string>{"scaling", "scaling", "scaling", "face"}));
    EXPECT_EQ(file().value("useScale").toInt(), 8);

    // A write on another thread reaches the panels on theirs, through the event loop.
    std::thread writer([] { ConfigWin::getInstance()->currentStore()->SetInt("useScale", 1); });
    // After the join the write is complete, yet the count is still 4: the refresh waits in the
    // event queue until this thread processes events.
    writer.join();
    EXPECT_EQ(panels.calls.size(), 4u);
    // Waits for the queued refresh with a bound, at most 500 rounds of up to 10 ms, so a lost
    // notification fails the comparison below instead of hanging the test.
    for (int i = 0; i < 500 && panels.calls.size() < 5; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_EQ(panels.calls, (std::vector<std::string>{"scaling", "scaling", "scaling", "face", "scaling"}));

    // Without panels nothing is refreshed, and nothing fails.
    services.setPanels(nullptr);
    models.setUseScale(2);
    EXPECT_EQ(panels.calls.size(), 5u);
}

// The windows get the settings as one interface per concern (CGlobal::settings()); what they
// write lands in config.json under the keys it always had, and the concern objects the
// application reaches through CGlobal read it back.
TEST_F(SettingsTest, WhatTheWindowsWriteThroughTheirConcernsIsTheStoredSetting) {
    load("{}");
    CGlobal* g = CGlobal::getInstance();
    // The bundle consists of references, which is why setters can be called through a const
    // AppSettings and why the addresses below must be equal.
    const AppSettings settings = g->settings();
    // The bundle hands out the settings object's own concern objects, not copies.
    EXPECT_EQ(&settings.exports, static_cast<IExportSettings*>(&g->exportSettings()));
    EXPECT_EQ(&settings.models, static_cast<IModelSettings*>(&g->modelSettings()));
    EXPECT_EQ(&settings.network, static_cast<INetworkSettings*>(&g->networkSettings()));
    EXPECT_EQ(&settings.storage, static_cast<IStorageSettings*>(&g->storageSettings()));
    EXPECT_EQ(&settings.view, static_cast<IViewSettings*>(&g->viewSettings()));
    EXPECT_EQ(&settings.promotion, static_cast<IPromotionSettings*>(&g->promotionSettings()));
    EXPECT_EQ(&settings.fonts, static_cast<IUiFonts*>(&g->fonts()));

    // One row per setting: write through the interface, compare the raw value in the file under
    // its key, then read back through the concern object. The lambdas capture locals by reference,
    // so the table must not outlive this test.
    struct Case {
        const char* key;
        std::function<void()> write;
        QJsonValue stored;
        std::function<QJsonValue()> readBack;
    };
    const QString folder = dir.filePath("out");
    const std::vector<Case> cases{
        {"ExpQuality", [&] { settings.exports.setExpQuality(77); }, 77,
         [&] { return g->exportSettings().getExpQuality(); }},
        {"ExpPath", [&] { settings.exports.setExpPath(folder); }, folder,
         [&] { return g->exportSettings().getExpPath(); }},
        {"UseLocalModelOnly", [&] { settings.models.setUseLocalModelOnly(false); }, false,
         [&] { return g->modelSettings().getUseLocalModelOnly(); }},
        {"ProxyPort", [&] { settings.network.setProxyPort(3128); }, 3128,
         [&] { return g->networkSettings().getProxyPort(); }},
        {"SaveCache", [&] { settings.storage.setSaveCache(false); }, false,
         [&] { return g->storageSettings().getSaveCache(); }},
        {"ResWidth", [&] { settings.view.setResWidth(90); }, 90,
         [&] { return g->viewSettings().getResWidth(); }},
        {"NextImageAutoRand", [&] { settings.view.setNextImageAutoRand(false); }, false,
         [&] { return g->viewSettings().getNextImageAutoRand(); }},
        {"popShowCount", [&] { settings.promotion.setPopShowCount(3); }, 3,
         [&] { return g->promotionSettings().getPopShowCount(); }},
    };
    for (const Case& c : cases) {
        c.write();
        // QJsonValue compares the kind as well as the value, so a number saved as text would fail
        // here.
        EXPECT_EQ(file().value(c.key), c.stored) << c.key;
        EXPECT_EQ(c.readBack(), c.stored) << c.key;
    }
    // The declaration's range holds on the windows' path as well.
    settings.view.setResWidth(500);
    // 500 is above the upper limit and is stored as 140, the limit itself.
    EXPECT_EQ(file().value("ResWidth").toInt(), 140);
    // The windows' font is the current language's interface family.
    EXPECT_EQ(settings.fonts.getFontFamily(),
              FontFamilies::getFontFamily(CLanguage::getInstance()->getLang()));
}

// The scale the AI panel stores through its concern reaches the scaling pipeline like any other
// write of the setting.
TEST_F(SettingsTest, TheScaleAWindowStoresRefreshesThePipeline) {
    load("{}");
    AppServiceSlots services(StoreLink::Source([] { return ConfigWin::getInstance()->currentStore(); }),
                             nullptr);
    RefreshRecorder panels;
    services.setPanels(&panels);
    // settings() returns a temporary bundle, but its models member refers to the object owned by
    // CGlobal, so the reference stays valid after this statement.
    IModelSettings& models = CGlobal::getInstance()->settings().models;
    models.setUseScale(4);
    EXPECT_EQ(services.getUpScale(), 4);
    models.setUseScale(4);  // no change: nothing to refresh
    models.setFaceEnhanBlend(2);
    EXPECT_EQ(panels.calls, (std::vector<std::string>{"scaling", "face"}));
    // The recorder is declared after the services and is therefore destroyed first; detaching it
    // keeps the services from holding a dangling pointer.
    services.setPanels(nullptr);
}

// The windows clear the image cache by the stored folder; a stored folder of another name (a
// hand-edited or wrong setting) is refused and keeps its files.
TEST_F(SettingsTest, ClearingTheStoredImageCache) {
    struct Case {
        const char* folder;
        bool cleared;
    };
    // Three situations: the right folder name, a wrong one, and the right name for a folder that
    // does not exist, which also returns false because there is nothing to clear.
    for (const Case& c :
         {Case{"mine/PixelmendImgTemp", true}, Case{"photos", false}, Case{"gone/PixelmendImgTemp", false}}) {
        const QString folder = dir.filePath(c.folder);
        if (!QString(c.folder).startsWith("gone")) {
            ASSERT_TRUE(QDir().mkpath(folder + "/keep"));
            QFile f(folder + "/a.png");
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        // Building the JSON through Qt escapes the path as needed, which pasting it into a literal
        // would not.
        const QJsonObject config{{"STORAGED_IMAGE_PATH", folder}};
        load(QJsonDocument(config).toJson().constData());
        IStorageSettings& storage = CGlobal::getInstance()->settings().storage;
        EXPECT_EQ(storage.clearImageCache(), c.cleared) << c.folder;
        if (QFileInfo::exists(folder)) {
            // The picture must be present exactly when clearing was refused, so the two flags have
            // to differ. The folder that was never created is skipped.
            EXPECT_NE(QFile::exists(folder + "/a.png"), c.cleared) << c.folder;
            EXPECT_TRUE(QDir(folder + "/keep").exists()) << c.folder;
        }
    }
}

TEST_F(SettingsTest, AHandEditedFileGivesClampedValuesAndDefaults) {
    load(R"({"useScale": 5, "ExpQuality": 0, "ExpLeven": 12, "ResWidth": 500, "customScaleW": 99999,
             "customScaleH": 480, "FaceEnhanBlend": -3, "ProxyPort": 0, "ResHScale": 3.5, "useTwoPass": 1})");
    ExportSettings& exports = CGlobal::getInstance()->exportSettings();
    ModelSettings& models = CGlobal::getInstance()->modelSettings();
    NetworkSettings& network = CGlobal::getInstance()->networkSettings();
    ViewSettings& view = CGlobal::getInstance()->viewSettings();
    // The second pass shows that a corrected value stays the same when read again, and gives the
    // count below a chance to catch a repeated warning.
    for (int pass = 0; pass < 2; ++pass) {
        // Most numbers move to the nearest limit, such as 0 to 1 for the quality and 99999 to
        // 65500 for the width. The scale is different: 5 reads as 2, although 4 and 8 are accepted
        // elsewhere, so it is checked against more than a lowest and a highest value.
        EXPECT_EQ(models.getUseScale(), 2);
        EXPECT_EQ(exports.getExpQuality(), 1);
        EXPECT_EQ(exports.getExpLeven(), 9);
        EXPECT_EQ(view.getResWidth(), 140);
        int w = 0, h = 0;
        models.getCustomScale(w, h);
        EXPECT_EQ(w, 65500);
        EXPECT_EQ(h, 480);
        EXPECT_EQ(models.getFaceEnhanBlend(), 0);
        EXPECT_EQ(network.getProxyPort(), 1);
        EXPECT_DOUBLE_EQ(view.getResHScale(), 1.0);
        // The stored 1 is an integer, not a JSON boolean, so it does not count as true.
        EXPECT_FALSE(models.getUseTwoPass());
    }
    // One line for each bad value, however often it is read.
    for (const char* key : {"useScale", "ExpQuality", "ExpLeven", "ResWidth", "customScaleW",
                            "FaceEnhanBlend", "ProxyPort", "ResHScale", "useTwoPass"}) {
        int count = 0;
        // rfind with position 0 tests for a prefix. The space after the key keeps a key from
        // matching a longer one that begins the same way. customScaleH is left out of the list
        // because its 480 is valid.
        for (const auto& line : lines)
            count += line.level == LOGLEVEL_WARN &&
                     line.message.rfind(std::string("setting ") + key + " ", 0) == 0;
        EXPECT_EQ(count, 1) << key;
    }
    // A setter clamps as well.
    exports.setExpQuality(1000);
    EXPECT_EQ(file().value("ExpQuality").toInt(), 100);
}

TEST_F(SettingsTest, AFileOfTodaysFormKeepsItsValues) {
    // Written by hand with the key names config.json has always used.
    load(R"({"AI_DEVICE_NAME": "GPU A", "MODEL_PATH": "/m", "MODELS_BASE_URLS": ["https://a/"],
             "UseLocalModelOnly": false, "useModel1": "smooth-v2", "useScale": 4, "useTwoPass": true,
             "customScaleW": 640, "customScaleH": 480, "showV2Model": false, "FaceEnhanEnabled": true,
             "FaceEnhanBlend": 0, "HardwareList": ["CPU X"], "BULIDDATA": 1700000000, "ExpPath": "/out",
             "ExpFormat": "JPG", "ExpQuality": 90, "ExpLeven": 6, "ExpExif": true, "ExpOpenFolder": false,
             "saveLog": "/logs/PixelmendLog", "NoLoadExamplePictures": ["a.jpg"], "userProxy": true,
             "ProxyType": 3, "ProxyAddress": "10.0.0.1", "ProxyPort": 3128, "ResHScale": 0.3,
             "resVerModel": false, "ResWidth": 90, "popShowDate": "2024-05-01", "popShowCount": 3,
             "FetchLang": "de", "LogUrls": ["https://l/"]})");
    ExportSettings& exports = CGlobal::getInstance()->exportSettings();
    ModelSettings& models = CGlobal::getInstance()->modelSettings();
    NetworkSettings& network = CGlobal::getInstance()->networkSettings();
    StorageSettings& storage = CGlobal::getInstance()->storageSettings();
    ViewSettings& view = CGlobal::getInstance()->viewSettings();
    PromotionSettings& promotion = CGlobal::getInstance()->promotionSettings();
    EXPECT_EQ(models.getAiDeviceName(), "GPU A");
    EXPECT_EQ(models.getModelPath(), "/m");
    EXPECT_EQ(models.getModelsBaseUrls(), QStringList({"https://a/"}));
    EXPECT_FALSE(models.getUseLocalModelOnly());
    EXPECT_EQ(models.getUseModel1(), "smooth-v2");
    EXPECT_EQ(models.getUseScale(), 4);
    EXPECT_TRUE(models.getUseTwoPass());
    int w = 0, h = 0;
    models.getCustomScale(w, h);
    EXPECT_EQ(QSize(w, h), QSize(640, 480));
    EXPECT_FALSE(models.getShowV2Model());
    EXPECT_TRUE(models.getFaceEnhanEnabled());
    EXPECT_EQ(models.getFaceEnhanBlend(), 0);
    EXPECT_EQ(models.getHardwareList(), QStringList({"CPU X"}));
    // The key in the file, BULIDDATA, has to keep its spelling: under a corrected name the value
    // in existing files would no longer be found.
    EXPECT_EQ(models.getBulidData(), 1700000000);
    EXPECT_EQ(exports.getExpPath(), "/out");
    EXPECT_EQ(exports.getExpFormat(), "JPG");
    EXPECT_EQ(exports.getExpQuality(), 90);
    EXPECT_EQ(exports.getExpLeven(), 6);
    EXPECT_TRUE(exports.getExpExif());
    EXPECT_FALSE(exports.getExpOpenFolder());
    EXPECT_EQ(storage.getSaveLog(), "/logs/PixelmendLog");
    EXPECT_EQ(storage.getNoLoadExamplePictures(), QStringList({"a.jpg"}));
    EXPECT_TRUE(network.getUserProxy());
    EXPECT_EQ(network.getProxyType(), 3);
    EXPECT_EQ(network.getProxyAddress(), "10.0.0.1");
    EXPECT_EQ(network.getProxyPort(), 3128);
    EXPECT_DOUBLE_EQ(view.getResHScale(), 0.3);
    EXPECT_FALSE(view.getResVerModel());
    EXPECT_EQ(view.getResWidth(), 90);
    EXPECT_EQ(promotion.getPopShowDate(), "2024-05-01");
    EXPECT_EQ(promotion.getPopShowCount(), 3);
    EXPECT_EQ(promotion.getFetchLang(), "de");
    EXPECT_EQ(promotion.getLogUrls(), QStringList({"https://l/"}));
    // Every value above is of the right kind and within its range, so reading them all must not
    // have logged one correction. A limit made stricter than today's files allow would show up
    // here.
    for (const auto& line : lines) EXPECT_NE(line.level, LOGLEVEL_WARN) << line.message;
}

}  // namespace
