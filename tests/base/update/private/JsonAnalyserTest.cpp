// Update documents and the news cache: what a document fills, what it clears, which addresses are
// kept, and a cache read back by Python's json module.

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "tests/base/update/UpdateTestSupport.h"
#include "tests/base/update/private/FakeUpdateApplication.h"
#include "src/base/update/UpdateError.h"
#include "src/base/update/VersionInfo.h"
#include "src/base/update/private/JsonAnalyser.h"

using namespace updatetest;

namespace {

// Compared whole with error.text, so a change to the wording of this message has to be made here
// as well.
const char* const kAbnormal =
    "Update information is abnormal. Please close the firewall or add this program to the whitelist and try "
    "again.";

// Constructing a JsonAnalyser already loads the news cache into the NewsInfo it is given. The
// fixture therefore makes no analyser itself: a test first writes the cache or changes the data
// folder and then constructs one on the shared records.
class JsonAnalyserTest : public ::testing::Test {
protected:
    // A fresh folder per test keeps a cache saved by one test out of the next.
    void SetUp() override { app->dataFolder = data.path().toStdString(); }
    // Spelled out by hand instead of taken from JsonAnalyser::NewsCachePath(), so the tests also
    // pin where the cache lies below the data folder.
    std::string CachePath() const { return data.path().toStdString() + "/promote/NewsInfo.json"; }
    void WriteCache(const std::string& json) { WriteText(CachePath(), json); }

    QTemporaryDir data;
    ScopedUpdateApplication app;
    UpdateError error;
    VersionInfo version;
    NewsInfo news;
};

TEST_F(JsonAnalyserTest, UnusableDocumentsGiveTheAbnormalText) {
    JsonAnalyser analyser(&error, &version, &news);
    // In order: no text, no JSON, a root that is not an object, no "update", an "update" that is
    // not an object, an empty date, an empty version, and a version that is a number instead of a
    // string.
    const char* documents[] = {
        "",
        "not json",
        "[1,2]",
        R"({"force":{"version":"9"}})",
        R"({"update":"text"})",
        R"({"update":{"version":"2.0","date":""}})",
        R"({"update":{"version":"","date":"2024-01-01"}})",
        R"({"update":{"version":2,"date":"2024-01-01"}})",
    };
    for (const char* document : documents) {
        // Without this the text left by the previous document would satisfy the check for the next
        // one.
        error.text.clear();
        // The second argument chooses the upgrade mode; with false the document's news and rate
        // are read too.
        EXPECT_FALSE(analyser.Analyse(QByteArray(document), true)) << document;
        EXPECT_EQ(error.text, kAbnormal) << document;
        EXPECT_FALSE(version.valid) << document;
    }
    // A rejected document still leaves what it named, for the log.
    analyser.Analyse(R"({"update":{"version":"2.0","date":""}})", true);
    // The call is repeated after the loop because the last two documents there carry an empty and
    // a numeric version, so the record no longer has to hold "2.0" by then.
    EXPECT_EQ(version.version, "2.0");
}

TEST_F(JsonAnalyserTest, EachDocumentReplacesTheVersionRecord) {
    JsonAnalyser analyser(&error, &version, &news);
    ASSERT_TRUE(analyser.Analyse(R"({"update":{"version":"2.0","date":"d","title":"T","log":["a",3,"c"],
        "url":"https://example.test/notes"},
        "force":{"version":"1.5","title":"F","message":["m"],"url":"http://example.test/f"}})",
                                 true));
    EXPECT_TRUE(version.valid);
    // An entry that is not a string becomes an empty one instead of being dropped, so the 3 in the
    // middle leaves the list three long and "c" in its place.
    EXPECT_EQ(version.log, (QStringList{"a", "", "c"}));
    EXPECT_EQ(version.url, "https://example.test/notes");
    EXPECT_TRUE(version.hasForce);
    EXPECT_EQ(version.forceVersion, "1.5");
    EXPECT_EQ(version.forceMessage, QStringList{"m"});

    // A withdrawn notice goes with the document that no longer names it, as do the log and title.
    ASSERT_TRUE(analyser.Analyse(R"({"update":{"version":"2.1","date":"e"}})", true));
    EXPECT_EQ(version.version, "2.1");
    EXPECT_FALSE(version.hasForce);
    EXPECT_EQ(version.forceVersion, "");
    EXPECT_TRUE(version.forceMessage.isEmpty());
    EXPECT_TRUE(version.log.isEmpty());
    EXPECT_EQ(version.title, "");
    EXPECT_EQ(version.banners.size(), 2);
    // The list points at the banners inside this same record. Pointers carried over from another
    // VersionInfo while the record is replaced would fail here, even with the right count.
    EXPECT_EQ(version.banners[0], &version.banner);
    EXPECT_EQ(version.banners[1], &version.forceBanner);
}

TEST_F(JsonAnalyserTest, OnlyWebAddressesAreKept) {
    JsonAnalyser analyser(&error, &version, &news);
    // The J delimiter is needed because the script address ends in a bracket followed by a quote,
    // which would close a plain raw string early. Unwanted addresses do not reject the document:
    // Analyse still succeeds and the fields are left empty.
    ASSERT_TRUE(analyser.Analyse(R"J({"update":{"version":"2","date":"d","url":"file:///etc/passwd",
        "banner":"javascript:alert(1)"},"force":{"banner":"ftp://example.test/a.png","url":"HTTPS://example.test/"}})J",
                                 true));
    EXPECT_EQ(version.url, "");
    EXPECT_EQ(version.banner.url, "");
    EXPECT_EQ(version.forceBanner.url, "");
    // The scheme is matched without regard to case, and the address is kept as it was written.
    EXPECT_EQ(version.forceUrl, "HTTPS://example.test/");
    // A banner without an address counts as resolved, so nobody waits for a picture that has no
    // source.
    EXPECT_TRUE(version.AllBannersResolved());
}

TEST_F(JsonAnalyserTest, ABannerKeepsItsPictureOnlyForTheSameAddress) {
    JsonAnalyser analyser(&error, &version, &news);
    ASSERT_TRUE(analyser.Analyse(R"({"update":{"version":"2","date":"d","banner":"http://a.test/1.png"},
        "force":{"banner":"http://a.test/2.png"}})",
                                 true));
    // Stands in for two finished downloads before the next document arrives.
    version.banner.SetImage("one");
    version.forceBanner.SetImage("two");
    ASSERT_TRUE(analyser.Analyse(R"({"update":{"version":"3","date":"d","banner":"http://a.test/1.png"},
        "force":{"banner":"http://a.test/other.png"}})",
                                 true));
    EXPECT_EQ(version.banner.GetImage(), "one");
    EXPECT_FALSE(version.forceBanner.HasImage());
    // The new address makes the banner unresolved again, whereas the first banner keeps "one"
    // across the change from version 2 to 3 because its address is the same.
    EXPECT_FALSE(version.forceBanner.IsResolved());

    BannerImage huge;
    huge.url = "http://a.test/huge.png";
    // One byte over the limit: the picture is refused, yet the banner counts as resolved, so an
    // oversized picture does not hold up AllBannersResolved().
    huge.SetImage(QByteArray(BannerImage::kMaxImageBytes + 1, 'x'));
    EXPECT_FALSE(huge.HasImage());
    EXPECT_TRUE(huge.IsResolved());
}

TEST_F(JsonAnalyserTest, NewsItemsRatesAndTheCacheMerge) {
    WriteCache(R"({"lang":"en","rate":5,"news":[{"id":7,"ver":3,"headline":"H7","subheading":"S7",
        "url":"https://n.test/7","tag":["t"]}]})");
    JsonAnalyser analyser(&error, &version, &news);
    // Nothing has been analysed yet; this item and the rate of 5 come from the cache, read in the
    // constructor.
    EXPECT_EQ(news.items.size(), 1);
    EXPECT_EQ(news.rate, 5);

    // Three entries give two items: the one without an id is dropped, id 7 gets its missing fields
    // from the cached item of the same id, and id 8, which the cache lacks, stands on its own.
    ASSERT_TRUE(analyser.Analyse(R"({"update":{"version":"2","date":"d"},"lang":"en",
        "news":[{"id":7},{"headline":"no id"},{"id":8,"ver":1,"tag":["a",1],"url":"https://n.test/8"}]})",
                                 false));
    ASSERT_EQ(news.items.size(), 2);
    EXPECT_TRUE(news.valid);
    // A document without a rate gives 30; the cached 5 is not carried over as the item fields are.
    EXPECT_EQ(news.rate, 30);
    EXPECT_EQ(news.items[0].id, 7);
    EXPECT_EQ(news.items[0].ver, 3);
    EXPECT_EQ(news.items[0].headline, "H7");
    EXPECT_EQ(news.items[0].subheading, "S7");
    EXPECT_EQ(news.items[0].url, "https://n.test/7");
    EXPECT_EQ(news.items[0].tag, QStringList{"t"});
    EXPECT_EQ(news.items[1].tag, (QStringList{"a", ""}));

    // A rate that is present but not a whole number gives 0, not the 30 of a missing one.
    const struct {
        const char* rate;
        int expected;
    } rates[] = {{"12", 12}, {"\"12\"", 0}, {"1.5", 0}};
    for (const auto& each : rates) {
        ASSERT_TRUE(analyser.Analyse(
            QByteArray(R"({"update":{"version":"2","date":"d"},"rate":)") + each.rate + "}", false));
        EXPECT_EQ(news.rate, each.expected) << each.rate;
    }
    // The upgrade mode reads no news.
    ASSERT_TRUE(analyser.Analyse(R"({"update":{"version":"2","date":"d"},"rate":99})", true));
    EXPECT_EQ(news.rate, 0);
}

TEST_F(JsonAnalyserTest, ACacheInAnotherLanguageIsDroppedAndOneWithoutLanguageKept) {
    WriteCache(R"({"lang":"de","news":[{"id":1,"ver":1}]})");
    {
        JsonAnalyser analyser(&error, &version, &news);
        EXPECT_TRUE(news.items.isEmpty());
    }
    WriteCache(R"({"news":[{"id":1,"ver":1}]})");
    // A second record, so the count below can come from nothing but the new cache.
    NewsInfo other;
    JsonAnalyser analyser(&error, &version, &other);
    EXPECT_EQ(other.items.size(), 1);
    // A cache that names no language is taken to be in the one in use, here "en".
    EXPECT_EQ(analyser.CachedNews().lang, "en");
}

TEST_F(JsonAnalyserTest, TheSavedCacheReadsBackElsewhere) {
    JsonAnalyser analyser(&error, &version, &news);
    ASSERT_TRUE(analyser.Analyse(R"({"update":{"version":"2","date":"d"},"lang":"en","rate":9,
        "news":[{"id":4,"ver":2,"headline":"Ä","url":"https://n.test/4","tag":["x"]}]})",
                                 false));
    analyser.SaveNewsCache();
    // A reader independent of the program's own: the %d fields raise an error in Python if a
    // number was saved as a string, and the headline shows whether the file is UTF-8.
    const std::string read = RunPython(
        QStringLiteral("import json,sys; d=json.load(open(sys.argv[1],encoding='utf-8')); n=d['news'][0];"
                       "sys.stdout.write('%s|%d|%d|%d|%s|%s|%s' % (d['lang'], d['rate'], n['id'], n['ver'], "
                       "n['headline'],"
                       " n['url'], ','.join(n['tag'])))"),
        {QString::fromStdString(CachePath())});
    EXPECT_EQ(read, "en|9|4|2|Ä|https://n.test/4|x");
    QDir promote(QString::fromStdString(data.path().toStdString() + "/promote"));
    // Hidden files are listed too, so a temporary file left behind by the save would show.
    EXPECT_EQ(promote.entryList(QDir::Files | QDir::Hidden), QStringList{"NewsInfo.json"});
    // The next start reads those news back.
    NewsInfo next;
    JsonAnalyser again(&error, &version, &next);
    ASSERT_EQ(next.items.size(), 1);
    EXPECT_EQ(next.items[0].headline, "Ä");
}

TEST_F(JsonAnalyserTest, WithoutADataFolderNoCacheIsTouched) {
    // SetUp has already set the folder, so it is emptied here, before the analyser is constructed.
    app->dataFolder.clear();
    JsonAnalyser analyser(&error, &version, &news);
    ASSERT_TRUE(analyser.Analyse(R"({"update":{"version":"2","date":"d"},"news":[]})", false));
    analyser.SaveNewsCache();
    EXPECT_TRUE(JsonAnalyser::NewsCachePath().isEmpty());
    // CachePath() is built from the temporary folder, not from the application's setting, so it
    // still names the place where a cache would have been written.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(CachePath())));
}

}  // namespace
