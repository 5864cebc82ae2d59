// The promotion behind the news popup: the document parse, the picture by scale, the popup rule
// against dates relative to today, and the fetch against a loopback server.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "src/app/app/NetworkData.h"
#include "src/app/app/PromotionFetcher.h"
#include "src/app/settings/CGlobal.h"
#include "src/app/settings/ConfigWin.h"
#include "src/host/plugins/CNuvrelData.h"
#include "tests/support/TestHttpServer.h"

// Exercises PromotionFetcher from its static helpers up to a live fetch, and NetworkData under
// transfer limits. The parse cases pass in bytes and a download callback and touch no network; the
// popup rule reads and writes the counters in CGlobal's PromotionSettings; the last cases run a
// TestHttpServer and wait on Qt signals. The suite set-up has to run first, because it makes the
// application object and the store behind the settings. Those settings are shared by the whole
// process, so a case that relies on a popup decision writes the stored values itself beforehand.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
// googletest finds PrintTo by argument-dependent lookup, so the overload above has to sit in the
// namespace QString belongs to, even when Qt is built inside one of its own.
QT_END_NAMESPACE

namespace {

// Leaves the other fields at their defaults; a test that needs a status, a delay or chunking sets
// it on the returned copy.
TestHttpResource BodyOnly(const QByteArray& body) {
    TestHttpResource resource;
    resource.body = body;
    return resource;
}

// The application object and the settings store are built once for the suite and shared by its
// cases, so a stored setting carries over from one case to the next.
class PromotionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // QApplication keeps a reference to argc and the argv pointers, so all three must live as
        // long as it does, hence static.
        static int argc = 1;
        static char name[] = "test_app_promotion";
        static char* argv[] = {name, nullptr};
        // Held by a static pointer and not deleted, so the application outlives every case and is
        // not torn down among the other statics at exit.
        static QApplication* application = new QApplication(argc, argv);
        (void)application;
        // Static, so the folder with config.json stays until the process ends and later writes of
        // settings still find it.
        static QTemporaryDir dataDir;
        QFile config(dataDir.filePath("config.json"));
        config.open(QIODevice::WriteOnly);
        // A valid JSON document without keys: no setting has a stored value when the suite starts.
        config.write("{}");
        config.close();
        sData = std::make_shared<CNuvrelData>();
        sData->Init(dataDir.path().toStdString());
        // The lambda locks the pointer afresh on each call and sData is what owns the data object,
        // so sData has to stay set while any setting is used.
        ConfigWin::getInstance()->setStoreSource([] { return sData->GetConfigurations().lock(); });
    }

    // Encodes a plain red picture in memory. Tests tell pictures apart by size alone, so each use
    // picks its own width and height.
    static QByteArray png(int width, int height) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    // Dates are counted from today so that the rule table does not age. On 2024-03-01, day(-1)
    // gives "2024-02-29".
    static QString day(int offset) { return QDate::currentDate().addDays(offset).toString("yyyy-MM-dd"); }

    // Static because the static suite set-up fills it and the captureless store lambda reads it.
    static inline std::shared_ptr<CNuvrelData> sData;
};

// Each scale has its own picture path, so the path asked for shows which key was used. The bare
// number in "details" checks that entries which are not strings become text, and the two titles
// tell "full" from "oldfull".
const QByteArray kDocument = R"({
  "picture": "/p100.png", "picture_150": "/p150.png", "picture_200": "/p200.png",
  "full": {"title": "Spring", "details": ["Half price", 3], "url": "https://example.invalid/offer",
           "button": "Buy", "label": "New", "rate": 40, "next_rate": 10, "max_count": 2,
           "zero_time": "2030-01-01"},
  "oldfull": {"title": "Update first", "details": ["x"], "button": "Get"}
})";

TEST_F(PromotionTest, PictureKeyFollowsTheScale) {
    // Both sides of each threshold are here: 1.25 still gives the base key, 1.5 starts
    // "picture_150", 1.99 stays in it, 2.0 starts "picture_200" and 3.0 stays there.
    const std::vector<std::pair<double, QString>> table = {{1.0, "picture"},     {1.25, "picture"},
                                                           {1.5, "picture_150"}, {1.99, "picture_150"},
                                                           {2.0, "picture_200"}, {3.0, "picture_200"}};
    for (const auto& [scale, key] : table) EXPECT_EQ(PromotionFetcher::pictureKey(scale), key) << scale;
}

TEST_F(PromotionTest, ParseReadsTheEntryAndThePictureOfTheScale) {
    std::vector<QString> asked;
    // Notes each address before it answers, so the test can check which pictures were asked for as
    // well as what came back.
    const auto download = [&](const QString& url) {
        asked.push_back(url);
        return png(8, 4);
    };
    // Scale 1.5 selects "picture_150", and an announced version equal to the running one selects
    // "full".
    const ProDateStu record = PromotionFetcher::parse(kDocument, 1.5, "1.0.0", "1.0.0", download);
    // Comparing the whole list proves that one picture is downloaded, not all three.
    EXPECT_EQ(asked, std::vector<QString>{"/p150.png"});
    EXPECT_EQ(record.picture.size(), QSize(8, 4));
    EXPECT_EQ(record.title, "Spring");
    // The JSON number 3 arrives as the string "3", in its place in the list.
    EXPECT_EQ(record.details, (QStringList{"Half price", "3"}));
    EXPECT_EQ(record.url, "https://example.invalid/offer");
    EXPECT_EQ(record.button, "Buy");
    EXPECT_EQ(record.label, "New");
    EXPECT_EQ(record.rate, 40);
    EXPECT_EQ(record.nextRate, 10);
    EXPECT_EQ(record.maxCount, 2);
    EXPECT_EQ(record.zeroTime, "2030-01-01");

    // A newer announced version reads "oldfull"; a text that is no version reads "full".
    EXPECT_EQ(PromotionFetcher::parse(kDocument, 1.0, "2.0.0", "1.0.0", {}).title, "Update first");
    // The download function is empty in this call, so parse must not depend on having one: the
    // text fields still come through.
    EXPECT_EQ(PromotionFetcher::parse(kDocument, 1.0, "soon", "1.0.0", {}).title, "Spring");
    // Faults give the empty record.
    for (const QByteArray& body : {QByteArray("not json"), QByteArray("[1]"), QByteArray("{}"),
                                   QByteArray(R"({"full": []})"), QByteArray(R"({"full": {}})")}) {
        // The bodies run from text that is no JSON, through an array at the top and an object with
        // no entry, to a "full" of the wrong type and an empty one.
        const ProDateStu empty = PromotionFetcher::parse(body, 1.0, "", "1.0.0", download);
        EXPECT_TRUE(empty.title.isEmpty()) << body.constData();
        EXPECT_TRUE(empty.picture.isNull());
    }
    // A picture that does not decode leaves the record otherwise whole.
    const ProDateStu broken = PromotionFetcher::parse(kDocument, 2.0, "", "1.0.0",
                                                      [](const QString&) { return QByteArray("junk"); });
    // Scale 2.0 asks for the third picture and gets bytes no image reader knows; the failed decode
    // leaves a null image and nothing else changes.
    EXPECT_TRUE(broken.picture.isNull());
    EXPECT_EQ(broken.title, "Spring");
}

// Each row sets the stored state, applies the rule once and compares the answer and the state left
// behind. A popup that shows adds one to the count and stores today as the show date; a refusal
// leaves both alone.
TEST_F(PromotionTest, PopupRuleTable) {
    // showDate to nextRate are the stored values before the call, record is the promotion offered,
    // and shown to countAfter are what must hold afterwards.
    struct Case {
        const char* what;
        QString showDate;
        QString zeroStored;
        int count;
        bool nextRate;
        ProDateStu record;
        bool shown;
        QString zeroAfter;
        int countAfter;
    };
    ProDateStu base;
    base.title = "Spring";
    base.details = {"Half price"};
    base.button = "Buy";
    base.rate = 100;
    base.nextRate = 0;
    base.zeroTime = day(5);
    // Changes a copy of base, so one row's change cannot leak into another row.
    auto with = [&](const std::function<void(ProDateStu&)>& change) {
        ProDateStu record = base;
        change(record);
        return record;
    };
    // Every row but the one under test's concern starts from a show date of yesterday, so that a
    // refusal comes from the rule the row names. A maximum of 0 means no limit: a count of 50
    // still shows and becomes 51.
    const std::vector<Case> table = {
        {"shows", day(-1), "", 0, false, base, true, "", 1},
        {"no button", day(-1), "", 0, false, with([](ProDateStu& r) { r.button.clear(); }), false, "", 0},
        {"no details", day(-1), "", 0, false, with([](ProDateStu& r) { r.details.clear(); }), false, "", 0},
        {"shown today", day(0), "", 0, false, base, false, "", 0},
        {"show date ahead", day(3), "", 0, false, base, false, "", 0},
        {"show date unreadable", "garbage", "", 0, false, base, false, "", 0},
        {"limit reached", day(-1), "", 2, false, with([](ProDateStu& r) { r.maxCount = 2; }), false, "", 2},
        {"no limit", day(-1), "", 50, false, with([](ProDateStu& r) { r.maxCount = 0; }), true, "", 51},
        {"next rate 0", day(-1), "", 0, true, base, false, "", 0},
        {"zero today restarts", day(-1), day(-9), 7, true, with([&](ProDateStu& r) {
             // The zero date is today and differs from the stored one, so the counting starts
             // over: 7 drops to 0, the lowered chance is lifted, and the popup shows, leaving a
             // count of 1 and today as the stored zero date.
             r.zeroTime = day(0);
             r.maxCount = 3;
         }),
         true, day(0), 1},
        {"same zero keeps", day(-1), day(-2), 3, false, with([&](ProDateStu& r) {
             // The stored zero date already equals the record's, so this restart was done before.
             // The count stays at 3, which meets the maximum of 3, and nothing shows.
             r.zeroTime = day(-2);
             r.maxCount = 3;
         }),
         false, day(-2), 3},
        {"future zero keeps", day(-1), day(-9), 7, false, base, true, day(-9), 8},
    };
    PromotionSettings& promotionSettings = CGlobal::getInstance()->promotionSettings();
    for (const Case& c : table) {
        // All four values are written for each row, because the row before has changed them in the
        // shared settings.
        promotionSettings.setPopShowDate(c.showDate);
        promotionSettings.setPopZeroDate(c.zeroStored);
        promotionSettings.setPopShowCount(c.count);
        promotionSettings.setPopNextRate(c.nextRate);
        // A fetcher shows at most one popup in its life, so each row needs a new one.
        PromotionFetcher fetcher;
        std::vector<int> rolls;
        // Replaces chance by a fixed answer: 100 passes and 0 fails. With base.rate at 100 and
        // base.nextRate at 0, the outcome tells which of the two rates the rule rolled with.
        fetcher.setRoll([&](int percent) {
            rolls.push_back(percent);
            return percent > 0 && percent >= 100;
        });
        QSignalSpy popups(&fetcher, &PromotionFetcher::showPopup);
        EXPECT_EQ(fetcher.applyPopupRule(c.record, QDateTime::currentDateTime()), c.shown) << c.what;
        EXPECT_EQ(promotionSettings.getPopZeroDate(), c.zeroAfter) << c.what;
        EXPECT_EQ(promotionSettings.getPopShowCount(), c.countAfter) << c.what;
        // The show date moves to today only when the popup was shown; otherwise even the
        // unreadable text stays as it was.
        EXPECT_EQ(promotionSettings.getPopShowDate(), c.shown ? day(0) : c.showDate) << c.what;
        // Once per run.
        if (c.shown) {
            // Asks with tomorrow's time, so the stored show date of today is no longer a reason to
            // refuse and only the once-per-run rule is left.
            EXPECT_FALSE(fetcher.applyPopupRule(c.record, QDateTime::currentDateTime().addDays(1)));
        }
    }
}

// The addresses are tried in order. The 404 yields no body, so the next one is asked; that one
// answers with a body, which ends the search although it cannot be parsed.
TEST_F(PromotionTest, FetchStopsAtTheFirstBodyAndSendsAnHonestAgent) {
    TestHttpServer server;
    ASSERT_TRUE(server.Start());
    TestHttpResource missing;
    // The answer carries text as well, which shows that the status decides and not the presence of
    // bytes.
    missing.status = 404;
    missing.body = "gone";
    server.SetResource("/missing.json", missing);
    server.SetResource("/noise.json", BodyOnly("<html>not json</html>"));
    QByteArray document = kDocument;
    // The picture is fetched from the address in the document, so the relative path is swapped for
    // a full one on this server. The quotes make the match cover the whole JSON string.
    document.replace("\"/p100.png\"", "\"" + server.Url("p100.png").toUtf8() + "\"");
    server.SetResource("/good.json", BodyOnly(document));

    PromotionFetcher fetcher;
    // An empty announced version is no version, so parse reads "full".
    fetcher.setVersions("", "1.0.0");
    // The spies are attached before the start so that no emission can be missed.
    QSignalSpy records(&fetcher, &PromotionFetcher::sig_PopDataInfo);
    QSignalSpy finished(&fetcher, &PromotionFetcher::fetchFinished);
    fetcher.onPopWebUrlStart({server.Url("missing.json").toStdString(),
                              server.Url("noise.json").toStdString(), server.Url("good.json").toStdString()});
    ASSERT_TRUE(finished.wait(20000));
    ASSERT_EQ(records.count(), 1);
    // A body that cannot be parsed still emits one record, an empty one, so listeners hear of the
    // end either way.
    EXPECT_TRUE(records.at(0).at(0).value<ProDateStu>().title.isEmpty());
    EXPECT_TRUE(server.Requests("GET", "/good.json").empty());
    const auto requests = server.Requests("GET");
    // Exactly two requests: the 404 and the one whose body ended the search.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests[0].userAgent.startsWith("Pixelmend/")) << requests[0].userAgent.constData();

    // A good document with its picture.
    server.SetResource("/p100.png", BodyOnly(png(6, 3)));
    // The same fetcher is used again, which shows that a finished fetch leaves it ready for
    // another start.
    server.ClearLog();
    QSignalSpy popups(&fetcher, &PromotionFetcher::showPopup);
    // The roll passes whatever the rate, so the document's 40 percent does not make the test a
    // matter of luck.
    fetcher.setRoll([](int) { return true; });
    // Yesterday's date and a count of 0 get past the shown-today rule and the document's maximum
    // of 2.
    CGlobal::getInstance()->promotionSettings().setPopShowDate(day(-1));
    CGlobal::getInstance()->promotionSettings().setPopShowCount(0);
    fetcher.onPopWebUrlStart({server.Url("good.json").toStdString()});
    ASSERT_TRUE(finished.wait(20000));
    // The popup is waited for by its own condition, so the test holds whichever of the two signals
    // comes first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return popups.count() == 1; }, 30000));
    EXPECT_EQ(popups.at(0).at(0).value<ProDateStu>().picture.size(), QSize(6, 3));
}

// The promotion fetch against a server that sends a byte every 100 ms (only the deadline ends
// it) and one that announces a terabyte (refused on the head, before its body).
TEST_F(PromotionTest, ATrickleEndsAtTheDeadlineAndAHugeLengthOnItsHead) {
    TestHttpServer server;
    ASSERT_TRUE(server.Start());
    TestHttpResource trickle = BodyOnly(kDocument);
    trickle.endless = true;
    // One byte each 100 ms keeps data arriving all the time, so a limit on silence alone would not
    // end this transfer.
    trickle.chunkSize = 1;
    trickle.chunkDelayMs = 100;
    trickle.cutAfter = 100;  // ten seconds
    server.SetResource("/trickle.json", trickle);
    // The shift gives 1,099,511,627,776 and needs the LL, since an int cannot hold it.
    trickle.announcedLength = 1LL << 40;
    server.SetResource("/huge.json", trickle);

    NetworkData data;
    QSignalSpy bodies(&data, &NetworkData::sig_urlDatainfo);
    TransferLimits shortDeadline = TransferLimits::Document(NetworkData::kMaxBodyBytes);
    // At one byte each 100 ms, about five bytes can arrive before this deadline.
    shortDeadline.deadlineMs = 500;
    // The huge one keeps the program's deadline: only its head can end it early.
    const std::pair<const char*, TransferLimits> cases[] = {
        {"/trickle.json", shortDeadline},
        {"/huge.json", TransferLimits::Document(NetworkData::kMaxBodyBytes)}};
    for (const auto& [path, limits] : cases) {
        SCOPED_TRACE(path);
        bodies.clear();
        data.setLimits(limits);
        // Url takes the path without its leading slash, while the request log is asked with it.
        data.requestUrlData(server.Url(QString::fromLatin1(path).mid(1)));
        ASSERT_TRUE(bodies.wait(20000));
        // A transfer cut short reports an empty body, not the bytes that came before the cut.
        EXPECT_TRUE(bodies.at(0).at(0).toByteArray().isEmpty());
        // The byte count is final only once the server has seen the connection close, so that is
        // waited for before reading it.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return server.Requests("GET", path).at(0).closedMsecs >= 0; }, 20000));
        // The server itself stops after 100 bytes; fewer means that the client ended the transfer.
        EXPECT_LT(server.Requests("GET", path).at(0).bodyBytesSent, 100);
    }
    // Refused as soon as its head arrived (the bound leaves a loaded machine seconds).
    EXPECT_LE(server.Requests("GET", "/huge.json").at(0).bodyBytesSent, 50);
}

// Covers the two ways a second party can meet a running fetch: another start, which is ignored,
// and the destruction of the fetcher.
TEST_F(PromotionTest, AStartDuringAFetchIsDroppedAndTheEndAbortsIt) {
    TestHttpServer server;
    ASSERT_TRUE(server.Start());
    TestHttpResource slow = BodyOnly(kDocument);
    // Longer than all the waits of this case together, so the request is still open when the
    // fetcher is destroyed.
    slow.answerDelayMs = 25000;
    server.SetResource("/slow.json", slow);
    auto fetcher = std::make_unique<PromotionFetcher>();
    fetcher->onPopWebUrlStart({server.Url("slow.json").toStdString()});
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Requests("GET").size() == 1; }, 10000));
    EXPECT_TRUE(fetcher->isFetching());
    fetcher->onPopWebUrlStart({server.Url("slow.json").toStdString()});
    // Gives the event loop time to send a second request, if one had been made, before the count
    // is read.
    QTest::qWait(200);
    EXPECT_EQ(server.Requests("GET").size(), 1u);
    // The destructor aborts the request in flight and joins; the record never arrives.
    QSignalSpy records(fetcher.get(), &PromotionFetcher::sig_PopDataInfo);
    // The spy keeps its own list and may be read after the object it watched is gone.
    fetcher.reset();
    EXPECT_EQ(records.count(), 0);
}

}  // namespace
