// The declared settings on a real config.json in a private folder: every declaration written and
// read back by a fresh store, the file checked with Qt's JSON reader (not the store that wrote it);
// hand-written files with values out of range or of another kind; the store's change listeners.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <atomic>
#include <climits>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/LogCapture.h"
#include "tests/foundation/utils/FileTestSupport.h"
#include "src/foundation/utils/JsonConfigurations.h"
#include "src/foundation/utils/SettingsAccess.h"
#include "src/foundation/utils/SettingsSchema.h"

namespace {

using Kind = SettingKey::Kind;
using testsupport::LogCapture;
using testsupport::ReadText;
using testsupport::TempFolder;
using testsupport::WriteText;

// Gives each case a folder of its own with one config.json. Fresh loads a store from that file,
// StoreWith writes the file first, and FileObject reads the same file without a store, so a value
// can be checked in the store and on disk separately.
class SettingsSchemaTest : public ::testing::Test {
protected:
    std::shared_ptr<CJsonConfigurations> Fresh() {
        auto store = CJsonConfigurations::Create();
        store->Load(file);
        return store;
    }
    std::shared_ptr<CJsonConfigurations> StoreWith(const std::string& text) {
        WriteText(file, text);
        return Fresh();
    }
    // Shows what is on disk, so callers save the store first. Text that is not a JSON object gives
    // an empty object, and a lookup in it yields an undefined value, not a crash.
    QJsonObject FileObject() const {
        return QJsonDocument::fromJson(QByteArray::fromStdString(ReadText(file))).object();
    }

    TempFolder temp;
    // Has to follow temp, because members are initialised in the order of declaration and this one
    // uses the folder.
    std::string file = temp / "config.json";
};

// A value the key takes that is not its default.
struct Sample {
    // Only the member that matches the key's kind gets a value; the others keep these neutral
    // ones.
    bool boolean = false;
    int integer = 0;
    double number = 0.0;
    std::string text;
    std::vector<std::string> list;
};

// Depends on the declaration alone, so a second call gives the same value. The round trip relies
// on this: it calls once to write and once more to know what to expect.
Sample SampleFor(const SettingKey& key) {
    Sample s;
    switch (key.kind) {
        case Kind::Bool:
            s.boolean = !key.boolDefault;
            break;
        case Kind::Int:
            if (key.intRanged) {
                // Takes the upper limit unless that is the default already. ExpQuality, with a
                // range from 1 to 100 and the default 100, gets 1.
                s.integer = key.intDefault != key.intMaximum ? key.intMaximum : key.intMinimum;
            } else {
                // The loop does not stop at the first match, so the last listed value other than
                // the default is kept. A key that listed only its default would leave 0 here.
                for (int v : key.intAllowed)
                    if (v != key.intDefault) s.integer = v;
            }
            break;
        case Kind::Double:
            s.number = key.doubleDefault != key.doubleMaximum ? key.doubleMaximum : key.doubleMinimum;
            break;
        case Kind::String:
            if (!key.stringAllowed.empty()) {
                for (const std::string& v : key.stringAllowed)
                    if (v != key.stringDefault) s.text = v;
            } else {
                // The last letter lies outside ASCII, so the text also checks that UTF-8 gets
                // through the store, the file and Qt's reader.
                s.text = "sample-v9 ä";
            }
            break;
        case Kind::StringList:
            s.list = {"first", "second ü"};
            break;
    }
    return s;
}

// The setter has to match the declared kind. A true result means that the store took the value; it
// reaches the disk with Save.
void Write(CConfigurations* store, const SettingKey& key, const Sample& s) {
    bool written = false;
    switch (key.kind) {
        case Kind::Bool:
            written = SettingsAccess::SetBool(store, key, s.boolean);
            break;
        case Kind::Int:
            written = SettingsAccess::SetInt(store, key, s.integer);
            break;
        case Kind::Double:
            written = SettingsAccess::SetDouble(store, key, s.number);
            break;
        case Kind::String:
            written = SettingsAccess::SetString(store, key, s.text);
            break;
        case Kind::StringList:
            written = SettingsAccess::SetStrings(store, key, s.list);
            break;
    }
    EXPECT_TRUE(written) << key.name;
}

TEST_F(SettingsSchemaTest, EveryKeyIsWrittenAndReadBackByAFreshStore) {
    // Without this, an empty list of declarations would let the loops below pass with nothing
    // checked.
    ASSERT_FALSE(SettingsSchema::All().empty());
    {
        // The inner block ends this store before the file is read again, so the second store can
        // take its values from disk alone.
        auto store = StoreWith("{}");
        // All keys go into one file, so two declarations that overwrote each other would show up
        // when they are read.
        for (const SettingKey* key : SettingsSchema::All()) Write(store.get(), *key, SampleFor(*key));
        ASSERT_TRUE(store->Save());
    }
    // Capturing starts before the load, so that a warning given while loading counts too.
    LogCapture log;
    auto again = Fresh();
    const QJsonObject saved = FileObject();
    for (const SettingKey* key : SettingsSchema::All()) {
        SCOPED_TRACE(key->name);
        const Sample s = SampleFor(*key);
        const QJsonValue raw = saved.value(QString::fromUtf8(key->name));
        switch (key->kind) {
            case Kind::Bool:
                EXPECT_EQ(SettingsAccess::GetBool(again.get(), *key), s.boolean);
                EXPECT_TRUE(raw.isBool());
                EXPECT_EQ(raw.toBool(), s.boolean);
                break;
            case Kind::Int:
                EXPECT_EQ(SettingsAccess::GetInt(again.get(), *key), s.integer);
                EXPECT_TRUE(raw.isDouble());
                EXPECT_EQ(raw.toInteger(), s.integer);
                break;
            case Kind::Double:
                EXPECT_DOUBLE_EQ(SettingsAccess::GetDouble(again.get(), *key), s.number);
                EXPECT_DOUBLE_EQ(raw.toDouble(-1.0), s.number);
                break;
            case Kind::String:
                EXPECT_EQ(SettingsAccess::GetString(again.get(), *key), s.text);
                EXPECT_EQ(raw.toString().toStdString(), s.text);
                break;
            case Kind::StringList: {
                EXPECT_EQ(SettingsAccess::GetStrings(again.get(), *key), s.list);
                const QJsonArray array = raw.toArray();
                ASSERT_EQ(array.size(), 2);
                EXPECT_EQ(array.at(1).toString().toStdString(), s.list[1]);
                break;
            }
        }
    }
    // Good values are read without a word.
    EXPECT_EQ(log.CountAt(LOGLEVEL_WARN), 0) << log.All();
}

TEST_F(SettingsSchemaTest, NumbersOutsideTheRangeAreClampedOnWrite) {
    auto store = StoreWith("{}");
    for (const SettingKey* key : SettingsSchema::All()) {
        SCOPED_TRACE(key->name);
        if (key->kind == Kind::Int && key->intRanged) {
            // A key whose maximum is INT_MAX has no int above it, and adding 1 would overflow.
            if (key->intMaximum < INT_MAX) {
                EXPECT_TRUE(SettingsAccess::SetInt(store.get(), *key, key->intMaximum + 1));
                EXPECT_EQ(SettingsAccess::GetInt(store.get(), *key), key->intMaximum);
            }
            // Clamping counts as success: the setter returns true although it stores another
            // number than it was given.
            EXPECT_TRUE(SettingsAccess::SetInt(store.get(), *key, INT_MIN));
            EXPECT_EQ(SettingsAccess::GetInt(store.get(), *key), key->intMinimum);
        } else if (key->kind == Kind::Int) {
            // Only listed values: anything else is not written and the stored one stays.
            const int before = SettingsAccess::GetInt(store.get(), *key);
            // The same four candidates serve every key with a list; those that the key does accept
            // are passed over.
            for (int unlisted : {-7, 0, 3, INT_MAX}) {
                if (key->acceptsInt(unlisted)) continue;
                EXPECT_FALSE(SettingsAccess::SetInt(store.get(), *key, unlisted)) << unlisted;
            }
            EXPECT_EQ(SettingsAccess::GetInt(store.get(), *key), before);
        } else if (key->kind == Kind::Double) {
            EXPECT_TRUE(SettingsAccess::SetDouble(store.get(), *key, key->doubleMaximum + 1.5));
            EXPECT_DOUBLE_EQ(SettingsAccess::GetDouble(store.get(), *key), key->doubleMaximum);
            EXPECT_TRUE(SettingsAccess::SetDouble(store.get(), *key, key->doubleMinimum - 1.5));
            EXPECT_DOUBLE_EQ(SettingsAccess::GetDouble(store.get(), *key), key->doubleMinimum);
            // NaN is neither above nor below a limit, so there is nothing to clamp it to and the
            // write is refused.
            EXPECT_FALSE(SettingsAccess::SetDouble(store.get(), *key, std::nan("")));
        }
    }
    ASSERT_TRUE(store->Save());
    const QJsonObject saved = FileObject();
    // The last number written to each of these keys was INT_MIN, so the file holds their minimums.
    EXPECT_EQ(saved.value("ExpQuality").toInt(), 1);
    EXPECT_EQ(saved.value("ProxyPort").toInt(), 1);
    EXPECT_EQ(saved.value("customScaleW").toInt(), 32);
}

// What a file holds under every key when each value is of another JSON kind than declared.
QJsonValue OtherKind(const SettingKey& key) {
    // Some of these are near misses: the text "true" for a boolean, a single text for a list. They
    // must not be converted into the declared kind.
    switch (key.kind) {
        case Kind::Bool:
            return QJsonValue(QStringLiteral("true"));
        case Kind::Int:
        case Kind::Double:
            return QJsonValue(QJsonArray{1});
        case Kind::String:
            return QJsonValue(5);
        case Kind::StringList:
            return QJsonValue(QStringLiteral("a"));
    }
    // Not reached for the kinds above. As the switch has no default branch, a compiler can point
    // out a kind added later.
    return QJsonValue();
}

TEST_F(SettingsSchemaTest, ValuesOfAnotherKindGiveTheDefaultWithOneLineEachAndStay) {
    QJsonObject written;
    for (const SettingKey* key : SettingsSchema::All())
        written.insert(QString::fromUtf8(key->name), OtherKind(*key));
    const std::string text = QJsonDocument(written).toJson().toStdString();
    auto store = StoreWith(text);
    LogCapture log;
    // Two passes against one expected line per key: the warning comes with the first reading and
    // is not repeated.
    for (int pass = 0; pass < 2; ++pass) {
        for (const SettingKey* key : SettingsSchema::All()) {
            SCOPED_TRACE(key->name);
            switch (key->kind) {
                case Kind::Bool:
                    EXPECT_EQ(SettingsAccess::GetBool(store.get(), *key), key->boolDefault);
                    break;
                case Kind::Int:
                    EXPECT_EQ(SettingsAccess::GetInt(store.get(), *key), key->intDefault);
                    break;
                case Kind::Double:
                    EXPECT_DOUBLE_EQ(SettingsAccess::GetDouble(store.get(), *key), key->doubleDefault);
                    break;
                case Kind::String:
                    EXPECT_EQ(SettingsAccess::GetString(store.get(), *key), key->stringDefault);
                    break;
                case Kind::StringList:
                    EXPECT_TRUE(SettingsAccess::GetStrings(store.get(), *key).empty());
                    break;
            }
        }
    }
    for (const SettingKey* key : SettingsSchema::All())
        EXPECT_EQ(log.Count(LOGLEVEL_WARN, std::string("setting ") + key->name + " holds"), 1) << key->name;
    // Reading corrects nothing in the file: the user's text stays until a write replaces it.
    ASSERT_TRUE(store->Save());
    // QJsonObject compares by content, so the layout of the file and the order of its keys play no
    // part.
    EXPECT_EQ(FileObject(), written);
}

TEST_F(SettingsSchemaTest, AHandWrittenFileWithBadValues) {
    auto store = StoreWith(R"({
        "useScale": 3, "ExpQuality": 250, "ExpLeven": 2.5, "ProxyPort": 70000,
        "customScaleW": 10, "customScaleH": -1, "FaceEnhanBlend": 7, "MODEL_CACHE_BUDGET": 0,
        "BULIDDATA": 1e300, "popShowCount": -4, "ResHScale": 7.5, "ResVScale": -0.5,
        "ExpFormat": "TIFF", "ExpExif": "yes", "LogUrls": ["a", 2],
        "ProxyAddress": null, "ResWidth": 100, "ProxyType": 9})");
    struct IntCase {
        const SettingKey& key;
        int expected;
        bool logged;
    };
    // A number outside a range moves to the nearer limit, as 250 becomes 100 and 0 becomes 64. A
    // number missing from a key's list gives the default instead, as 3 becomes 2 for useScale, and
    // so does a fraction: 2.5 for ExpLeven becomes 3, not its rounded value by accident of a cast.
    const IntCase ints[] = {
        {SettingsSchema::UseScale(), 2, true},           // not one of the scales: the default
        {SettingsSchema::ExpQuality(), 100, true},       // clamped
        {SettingsSchema::ExpLeven(), 3, true},           // not a whole number: the default
        {SettingsSchema::ProxyPort(), 65535, true},      // clamped
        {SettingsSchema::CustomScaleW(), 32, true},      // clamped to the smallest size
        {SettingsSchema::CustomScaleH(), -1, false},     // "not set" is taken
        {SettingsSchema::FaceEnhanBlend(), 2, true},     // clamped to the last blend
        {SettingsSchema::ModelCacheBudget(), 64, true},  // clamped
        {SettingsSchema::BuildDate(), INT_MAX, true},    // beyond every integer: clamped
        {SettingsSchema::PopShowCount(), 0, true},       // clamped
        {SettingsSchema::ResWidth(), 100, false},        // fine
        {SettingsSchema::ProxyType(), 2, true},          // not a proxy type: the default
    };
    // The file is loaded already, so the lines counted below come from reading the settings.
    LogCapture log;
    for (int pass = 0; pass < 2; ++pass) {
        for (const IntCase& c : ints)
            EXPECT_EQ(SettingsAccess::GetInt(store.get(), c.key), c.expected) << c.key.name;
        EXPECT_DOUBLE_EQ(SettingsAccess::GetDouble(store.get(), SettingsSchema::ResHScale()), 1.0);
        EXPECT_DOUBLE_EQ(SettingsAccess::GetDouble(store.get(), SettingsSchema::ResVScale()), 0.0);
        EXPECT_EQ(SettingsAccess::GetString(store.get(), SettingsSchema::ExpFormat()), "PNG   [8 bits]");
        EXPECT_FALSE(SettingsAccess::GetBool(store.get(), SettingsSchema::ExpExif()));
        // One number among the texts spoils the whole list; the "a" before it is not kept.
        EXPECT_TRUE(SettingsAccess::GetStrings(store.get(), SettingsSchema::LogUrls()).empty());
        // A null is treated as a value of the wrong kind and not as a missing key: the default is
        // used, and a warning is expected for it below.
        EXPECT_EQ(SettingsAccess::GetString(store.get(), SettingsSchema::ProxyAddress()), "127.0.0.1");
    }
    // The space after the name keeps a key from being counted under a longer name that begins the
    // same way.
    for (const IntCase& c : ints)
        EXPECT_EQ(log.Count(LOGLEVEL_WARN, std::string("setting ") + c.key.name + " "), c.logged ? 1 : 0)
            << c.key.name;
    for (const char* name :
         {"ResHScale", "ResVScale", "ExpFormat", "ExpExif", "LogUrls", "ProxyAddress"})
        EXPECT_EQ(log.Count(LOGLEVEL_WARN, std::string("setting ") + name + " "), 1) << name;
    EXPECT_TRUE(log.Contains("setting ExpQuality holds 250, which it does not take; 100 is used"))
        << log.All();

    // A caller may name itself in the line instead.
    auto other = StoreWith(R"({"ProxyType": 7})");
    // The third argument replaces the usual wording, so the line reads "Caller::get fail:7". As 7
    // is not a listed type, the default 2 is returned.
    EXPECT_EQ(SettingsAccess::GetInt(other.get(), SettingsSchema::ProxyType(), "Caller::get"), 2);
    EXPECT_TRUE(log.Has("Caller::get fail:7"));

    // A write replaces a value of another kind, and a refused text leaves the stored one.
    EXPECT_TRUE(SettingsAccess::SetBool(store.get(), SettingsSchema::ExpExif(), true));
    EXPECT_FALSE(SettingsAccess::SetString(store.get(), SettingsSchema::ExpFormat(), "GIF"));
    // The other store's text has replaced the file in the meantime. Save writes what this store
    // still holds, so "TIFF" from the first text is in the file again, although reading does not
    // accept it.
    ASSERT_TRUE(store->Save());
    const QJsonObject saved = FileObject();
    EXPECT_EQ(saved.value("ExpExif"), QJsonValue(true));
    EXPECT_EQ(saved.value("ExpFormat"), QJsonValue("TIFF"));
}

TEST_F(SettingsSchemaTest, WithoutAStoreReadsGiveTheDefaultsAndWritesFail) {
    for (const SettingKey* key : SettingsSchema::All()) {
        SCOPED_TRACE(key->name);
        switch (key->kind) {
            case Kind::Bool:
                EXPECT_EQ(SettingsAccess::GetBool(nullptr, *key), key->boolDefault);
                EXPECT_FALSE(SettingsAccess::SetBool(nullptr, *key, true));
                break;
            case Kind::Int:
                EXPECT_EQ(SettingsAccess::GetInt(nullptr, *key), key->intDefault);
                // The default is a value that the key takes, so false can only mean that there is
                // no store to put it in.
                EXPECT_FALSE(SettingsAccess::SetInt(nullptr, *key, key->intDefault));
                break;
            case Kind::Double:
                EXPECT_EQ(SettingsAccess::GetDouble(nullptr, *key), key->doubleDefault);
                break;
            case Kind::String:
                EXPECT_EQ(SettingsAccess::GetString(nullptr, *key), key->stringDefault);
                EXPECT_TRUE(key->acceptsString(key->stringDefault));
                break;
            case Kind::StringList:
                EXPECT_TRUE(SettingsAccess::GetStrings(nullptr, *key).empty());
                break;
        }
    }
    // A key used as another kind is the caller's fault: logged, default.
    LogCapture log;
    auto store = StoreWith(R"({"useScale": 4})");
    EXPECT_FALSE(SettingsAccess::GetBool(store.get(), SettingsSchema::UseScale()));
    // The level is error, where a bad value in the file gives a warning.
    EXPECT_TRUE(log.Has("setting useScale is declared as integer, used as boolean", LOGLEVEL_ERROR))
        << log.All();
}

TEST_F(SettingsSchemaTest, DeclarationsAreUniqueAndTheirDefaultsAreTaken) {
    std::vector<std::string> names;
    for (const SettingKey* key : SettingsSchema::All()) {
        SCOPED_TRACE(key->name);
        names.emplace_back(key->name);
        // Compares addresses, not contents: Find has to hand back the very object that All lists.
        EXPECT_EQ(SettingsSchema::Find(key->name), key);
        // The default is what a reader gets in place of a bad value, so a default that its own key
        // refused would replace one bad value with another.
        if (key->kind == Kind::Int) {
            EXPECT_TRUE(key->acceptsInt(key->intDefault));
        }
        if (key->kind == Kind::Double) {
            EXPECT_TRUE(key->acceptsDouble(key->doubleDefault));
        }
        if (key->kind == Kind::String) {
            EXPECT_TRUE(key->acceptsString(key->stringDefault));
        }
    }
    // adjacent_find compares neighbours only, so equal names have to be brought together by
    // sorting.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
    EXPECT_EQ(SettingsSchema::Find("no such key"), nullptr);
}

TEST_F(SettingsSchemaTest, ListenersHearEveryChangeAndNothingElse) {
    auto store = StoreWith(R"({"useScale": 2})");
    std::vector<std::string> heard;
    // The callback refers to store and heard. Both are declared before the subscription, so it is
    // destroyed first and cannot be called on dead objects.
    SettingsSubscription subscription = store->Subscribe([&](const std::string& key) {
        // -99 is the fallback for a key that the store does not hold, and none of the values
        // written here equals it.
        heard.push_back(key + "=" + std::to_string(store->GetInt(key, -99)));
    });
    // Neither this nor the next line is a change: reading a missing key records its default
    // quietly, and writing 2 over 2 alters nothing.
    EXPECT_EQ(SettingsAccess::GetInt(store.get(), SettingsSchema::ExpQuality()), 100);  // default recorded
    EXPECT_TRUE(SettingsAccess::SetInt(store.get(), SettingsSchema::UseScale(), 2));    // unchanged
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(SettingsAccess::SetInt(store.get(), SettingsSchema::UseScale(), 4));
    EXPECT_TRUE(SettingsAccess::SetInt(store.get(), SettingsSchema::ExpQuality(), 80));
    // Removing counts as a change. The key is gone before the listener runs, hence "useScale=-99".
    EXPECT_TRUE(store->Remove("useScale"));
    // The listener reads the store it is told about: the lock is free by then.
    EXPECT_EQ(heard, (std::vector<std::string>{"useScale=4", "ExpQuality=80", "useScale=-99"}));

    // From here on nothing is heard, so the write of 8 leaves the count at 3.
    subscription.reset();
    EXPECT_TRUE(SettingsAccess::SetInt(store.get(), SettingsSchema::UseScale(), 8));
    EXPECT_EQ(heard.size(), 3u);
}

TEST_F(SettingsSchemaTest, AListenerMayEndItsOwnSubscriptionAndMayOutliveTheStore) {
    auto store = StoreWith("{}");
    int calls = 0;
    // Declared before it is assigned, so that the callback can capture it and reset it from within
    // its own call.
    SettingsSubscription subscription;
    subscription = store->Subscribe([&](const std::string&) {
        ++calls;
        subscription.reset();
    });
    EXPECT_TRUE(SettingsAccess::SetBool(store.get(), SettingsSchema::ExpExif(), true));
    // This write changes the value as well, so calls stays at 1 only because the subscription
    // ended during the first one.
    EXPECT_TRUE(SettingsAccess::SetBool(store.get(), SettingsSchema::ExpExif(), false));
    EXPECT_EQ(calls, 1);

    SettingsSubscription kept = store->Subscribe([](const std::string&) {});
    // The test holds no other pointer to this store, so the store ends here while kept is still
    // subscribed.
    store.reset();
    kept.reset();  // the store is gone: nothing to leave
    EXPECT_FALSE(kept.active());
}

TEST_F(SettingsSchemaTest, WritersOnTwoThreadsEachReachTheListenerWhichMayWriteItself) {
    auto store = StoreWith("{}");
    // Atomic because the listener is called from both writing threads, possibly at the same time.
    std::atomic<int> heard{0};
    SettingsSubscription subscription = store->Subscribe([&](const std::string& key) {
        ++heard;
        // A listener writing the store again: no lock of the store or of the listeners is held.
        if (key == SettingsSchema::ExpQuality().name) SettingsAccess::SetBool(store.get(), SettingsSchema::ExpExif(), true);
    });
    auto writer = [&](const SettingKey& key) {
        // The value alternates between 10 and 11, so each write differs from the one before. The
        // threads write different keys, so neither can turn the other's write into a repetition.
        for (int i = 0; i < 100; ++i) SettingsAccess::SetInt(store.get(), key, 10 + i % 2);
    };
    // std::thread copies its arguments; std::cref passes the declaration itself and not a copy.
    std::thread first(writer, std::cref(SettingsSchema::ExpQuality()));
    std::thread second(writer, std::cref(SettingsSchema::PopShowCount()));
    // Both threads have to end before the count is read and before the store and the subscription
    // they use go out of scope.
    first.join();
    second.join();
    // Every write changed its value; the nested write changed ExpExif once.
    EXPECT_EQ(heard.load(), 201);
}

}  // namespace
