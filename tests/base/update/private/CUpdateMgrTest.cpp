// The update check against the loopback server: one announcement per outcome, pictures fetched
// before the version is announced, refused second checks, server list edges and the news rule.

#include <vector>

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/LogCapture.h"
#include "tests/support/TestHttpServer.h"
#include "tests/base/update/private/FakeUpdateApplication.h"
#include "src/base/update/CUpdateMgr.h"
#include "src/base/update/UpdateError.h"
#include "src/base/update/VersionInfo.h"
#include "src/base/update/private/CUpdateMgrPrivate.h"
#include "src/base/update/private/HttpDownloader.h"
#include "src/base/update/private/NewsInfo.h"

using namespace updatetest;

namespace {

// An upper limit, not a fixed pause: the wait ends as soon as its condition holds, so only a
// failing test spends the full ten seconds.
constexpr int kWaitMs = 10000;

// What the dialog would copy out of each announcement.
struct Announcement {
    // Set from the dynamic type of the announced object in SetUp.
    enum Kind { Version, Error, News } kind;
    // Holds the version, the error text or the number of news items, depending on the kind.
    QString text;
    // Counts the pictures of a version, from 0 to 2. Errors and news leave it out of their
    // initializer and so keep 0.
    int pictures = 0;
};

// A test puts a document on the loopback server, points the fake application at it and starts a
// check. The manager's signal is turned into Announcement entries, and the tests compare their
// number, order and content. Since the check is asynchronous, nothing can be asserted before
// WaitFor has run the event loop.
class CUpdateMgrTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Start());
        app->dataFolder = data.path().toStdString();
        manager = std::make_unique<CUpdateMgr>();
        QObject::connect(
            manager.get(), &CUpdateMgr::signal_update_info_ready, manager.get(),
            [this](const UpdateInfo* info) {
                // The needed values are copied while the signal is being handled, so the tests do
                // not depend on how long the announced object lives.
                if (auto* version = dynamic_cast<const VersionInfo*>(info)) {
                    announced.push_back({Announcement::Version, version->version,
                                         version->banner.HasImage() + version->forceBanner.HasImage()});
                } else if (auto* error = dynamic_cast<const UpdateError*>(info)) {
                    announced.push_back({Announcement::Error, error->text});
                } else if (auto* news = dynamic_cast<const NewsInfo*>(info)) {
                    announced.push_back({Announcement::News, QString::number(news->items.size())});
                }
            });
    }
    // Sets both halves of a check: what the server answers and the one address the application
    // lists. With a single address, index 0 is the only valid server index.
    void ServeDocument(const QByteArray& body, int delayMs = 0) {
        TestHttpResource resource;
        resource.body = body;
        resource.answerDelayMs = delayMs;
        server.SetResource("/check.json", resource);
        app->urls = {server.Url("check.json").toStdString()};
    }
    // Waits for at least `count` announcements, not exactly that many. Tests therefore also assert
    // the exact size afterwards, and the extra pause gives a surplus announcement time to show up
    // there.
    bool WaitFor(size_t count) {
        const bool reached = QTest::qWaitFor([&]() { return announced.size() >= count; }, kWaitMs);
        QTest::qWait(150);  // a second announcement would show now
        return reached;
    }
    std::string CachePath() const { return data.path().toStdString() + "/promote/NewsInfo.json"; }

    // Members are destroyed in reverse order: the manager goes before the fake application is
    // uninstalled, and the temporary folder and the server go after both. Keep the manager
    // declared after the things it uses.
    TestHttpServer server;
    QTemporaryDir data;
    ScopedUpdateApplication app;
    std::unique_ptr<CUpdateMgr> manager;
    std::vector<Announcement> announced;
};

TEST_F(CUpdateMgrTest, WithoutAServerEveryCheckSaysSo) {
    // The fake's address list is empty by default, which is the case under test.
    manager->StartCheck();
    ASSERT_TRUE(WaitFor(1));
    // The first check has already been answered, so this one runs in full. A check started while
    // another is in flight is treated differently, see TwoChecksInFlightMakeOneRequest.
    manager->StartCheck();  // not refused
    ASSERT_TRUE(WaitFor(2));
    ASSERT_EQ(announced.size(), 2u);
    for (const Announcement& each : announced) {
        EXPECT_EQ(each.kind, Announcement::Error);
        EXPECT_EQ(each.text, "No valid update server found!");
    }
}

TEST_F(CUpdateMgrTest, AnIndexOutsideTheListIsAnError) {
    ServeDocument(R"({"update":{"version":"2","date":"d"}})");
    // The list has one entry, so 1 is just past its end, 5 is far past it and -1 lies below its
    // start.
    for (int index : {1, 5, -1}) {
        announced.clear();
        app->index = index;
        manager->StartCheck();
        ASSERT_TRUE(WaitFor(1)) << index;
        ASSERT_EQ(announced.size(), 1u);
        EXPECT_EQ(announced[0].kind, Announcement::Error);
        EXPECT_EQ(announced[0].text, "No valid update server found!");
    }
    // The document was being served all along, so an empty request log shows that a bad index does
    // not fall back to another entry.
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(CUpdateMgrTest, FailedAnswersGiveOneErrorEach) {
    // The 404 case is reported by its status line, not by the body that came with it. The second
    // case leaves the status at 0, the server's default of a normal 200 answer, so there the empty
    // body alone causes the error.
    const struct {
        int status;
        QByteArray body;
        QString text;
    } cases[] = {
        {404, "nothing here", "404: Not Found"},
        {0, "",
         "Update information is abnormal. Please close the firewall or add this program to the whitelist "
         "and try again."},
    };
    for (const auto& each : cases) {
        announced.clear();
        TestHttpResource resource;
        resource.status = each.status;
        resource.body = each.body;
        server.SetResource("/check.json", resource);
        app->urls = {server.Url("check.json").toStdString()};
        manager->StartCheck();
        ASSERT_TRUE(WaitFor(1));
        ASSERT_EQ(announced.size(), 1u);
        EXPECT_EQ(announced[0].kind, Announcement::Error);
        EXPECT_EQ(announced[0].text, each.text);
    }
}

// A transfer that fails after a good head (a body cut short, a body that stalls) leaves no answer
// to read: the dialog and the log say what failed, not the head's "200: OK". The deadline of the
// check is the downloader's (a minute in the program, half a second here).
TEST_F(CUpdateMgrTest, ATransferThatFailsAfterItsHeadSaysWhatFailed) {
    const QByteArray document = R"({"update":{"version":"2","date":"d"}})";
    TestHttpResource cut;
    cut.body = document;
    // The document has 37 bytes and the connection ends after 10, so the expected text reads "10
    // of 37 bytes came".
    cut.cutAfter = 10;
    TestHttpResource stall;
    stall.body = document;
    stall.chunkSize = 10;
    // At 10 bytes a chunk the 37 bytes need four chunks, five seconds apart, so the half-second
    // deadline passes long before the body is complete.
    stall.chunkDelayMs = 5000;
    const struct {
        const char* name;
        TestHttpResource resource;
        QString text;
        const char* logged;
    } cases[] = {
        {"cut", cut,
         QStringLiteral("The update check failed: the answer was cut short (10 of %1 bytes came)")
             .arg(document.size()),
         "the answer was cut short"},
        {"stall", stall, "The update check failed: no complete answer in 0.5 s",
         "no complete answer in 0.5 s"},
    };
    // The downloader is a singleton that outlives this test. Restoring the deadline in a
    // destructor also covers the early return of a failed ASSERT, which would otherwise leave
    // later tests with 500 ms.
    struct DeadlineBack {
        ~DeadlineBack() { HttpDownloader::GetInstance().SetDeadlineMs(kDocumentDeadlineMs); }
    } deadlineBack;
    HttpDownloader::GetInstance().SetDeadlineMs(500);
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        announced.clear();
        testsupport::LogCapture log;
        server.SetResource("/check.json", each.resource);
        app->urls = {server.Url("check.json").toStdString()};
        manager->StartCheck();
        ASSERT_TRUE(WaitFor(1));
        ASSERT_EQ(announced.size(), 1u);
        EXPECT_EQ(announced[0].kind, Announcement::Error);
        EXPECT_EQ(announced[0].text, each.text);
        EXPECT_TRUE(log.Contains(each.logged, LOGLEVEL_WARN)) << log.All();
    }
}

TEST_F(CUpdateMgrTest, TheVersionWaitsForBothPicturesAndKeepsTheOneThatCame) {
    TestHttpResource picture;
    picture.body = "PNG";
    // The delay makes the good picture arrive well after the 404 for the other one. A version
    // announced after the first finished picture would then show 0 pictures instead of 1.
    picture.answerDelayMs = 200;
    server.SetResource("/banner.png", picture);
    TestHttpResource missing;
    missing.status = 404;
    missing.body = "not a picture";
    server.SetResource("/force.png", missing);
    ServeDocument("{\"update\":{\"version\":\"2\",\"date\":\"d\",\"banner\":\"" +
                  server.Url("banner.png").toUtf8() + "\"},\"force\":{\"banner\":\"" +
                  server.Url("force.png").toUtf8() + "\"}}");
    manager->StartCheck();
    ASSERT_TRUE(WaitFor(1));
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0].kind, Announcement::Version);
    // Only the banner counts: the body of the 404 answer must not be stored as an image.
    EXPECT_EQ(announced[0].pictures, 1);
    EXPECT_EQ(manager->Private()->Version().banner.GetImage(), "PNG");
    EXPECT_FALSE(manager->Private()->Version().forceBanner.HasImage());

    // A second check announces again; the picture it has is not fetched again, the missing one is.
    manager->StartCheck();
    ASSERT_TRUE(WaitFor(2));
    ASSERT_EQ(announced.size(), 2u);
    EXPECT_EQ(announced[1].kind, Announcement::Version);
    // Both counts span the two checks: banner.png is 1 + 0 requests, force.png is 1 + 1.
    EXPECT_EQ(server.Requests("GET", "/banner.png").size(), 1u);
    EXPECT_EQ(server.Requests("GET", "/force.png").size(), 2u);
}

TEST_F(CUpdateMgrTest, TwoChecksInFlightMakeOneRequest) {
    // The 300 ms answer delay keeps the first check open while the second is started right behind
    // it.
    ServeDocument(R"({"update":{"version":"2","date":"d"}})", 300);
    manager->StartCheck();
    manager->StartCheck();
    ASSERT_TRUE(WaitFor(1));
    // Waits a full answer delay longer, so that the answer to a second request would have arrived
    // before the counts are checked.
    QTest::qWait(300);
    EXPECT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0].kind, Announcement::Version);
    EXPECT_EQ(announced[0].pictures, 0);
    EXPECT_EQ(server.Requests("GET", "/check.json").size(), 1u);
}

TEST_F(CUpdateMgrTest, ARunStartingWithAnUpgradeCheckNeverAnnouncesNews) {
    ServeDocument(R"({"update":{"version":"2","date":"d"},"lang":"en","news":[{"id":1,"ver":1}]})");
    manager->StartCheck();
    ASSERT_TRUE(WaitFor(1));
    // The argument false starts the kind of check that can announce news, as the next test shows.
    // Here it follows an upgrade check, so the news in the same document stays unannounced and no
    // cache file is written.
    manager->Private()->StartCheck(false);
    ASSERT_TRUE(WaitFor(2));
    ASSERT_EQ(announced.size(), 2u);
    EXPECT_EQ(announced[0].kind, Announcement::Version);
    EXPECT_EQ(announced[1].kind, Announcement::Version);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(CachePath())));
}

TEST_F(CUpdateMgrTest, AnUpdateCheckAnnouncesTheNewsOnceAfterTheVersion) {
    ServeDocument(
        R"({"update":{"version":"2","date":"d"},"lang":"en","news":[{"id":1,"ver":1},{"id":2,"ver":1}]})");
    manager->Private()->StartCheck(false);
    ASSERT_TRUE(WaitFor(2));
    ASSERT_EQ(announced.size(), 2u);
    EXPECT_EQ(announced[0].kind, Announcement::Version);
    EXPECT_EQ(announced[1].kind, Announcement::News);
    // For news the text is the number of items, here ids 1 and 2.
    EXPECT_EQ(announced[1].text, "2");
    EXPECT_TRUE(QFile::exists(QString::fromStdString(CachePath())));

    // The same document is served again, but its news was announced and cached by the first check.
    // Only the version is added, which makes three announcements and not four.
    manager->Private()->StartCheck(false);
    ASSERT_TRUE(WaitFor(3));
    ASSERT_EQ(announced.size(), 3u);
    EXPECT_EQ(announced[2].kind, Announcement::Version);
}

}  // namespace
