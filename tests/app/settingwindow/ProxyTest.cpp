// The proxy dialog over a real config.json: the enabling rules, the fields' limits, the password
// echo, and the test against the update service through a loopback proxy that relays to a
// loopback server (the service's name is never resolved; nothing leaves the machine).

#include <gtest/gtest.h>

#include <QNetworkProxy>
#include <QTcpServer>
#include <QTest>

#include "src/app/app/CNuvrelApp.h"
#include "src/app/settings/CGlobal.h"
#include "src/platform/component/CCheckBox.h"
#include "src/platform/component/CComBox.h"
#include "src/platform/component/CLineEdit.h"
#include "src/platform/component/CTextButton.h"
#include "src/platform/component/CTextLabel.h"
#include "tests/support/TestProxiedServer.h"
#include "tests/app/settingwindow/SettingTestSupport.h"
#include "src/app/settingwindow/ProxySettingDialog.h"
#include "src/app/settingwindow/SetProxyWidget.h"
#include "src/base/update/UpdateProcess.h"

using namespace settest;

namespace {

const QString kRoot = QStringLiteral("http://updates.pixelmend.test/");

// The update root and the application proxy are process-wide, so each test sets its own root and
// TearDown puts both back for the next one.
class ProxyTest : public ::testing::Test {
protected:
    void SetUp() override { UpdateProcess::SetUpdateServerRoot(kRoot); }
    void TearDown() override {
        dialog.reset();
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        UpdateProcess::SetUpdateServerRoot(app() ? CNuvrelApp::updateServerRoot() : QString());
    }

    // The config file comes first, because its constructor installs the store that the dialog's
    // settings read. Call this once per test: a second assignment would destroy the old ConfigFile
    // after the new one was built, and that destructor clears the store source.
    void open(const QByteArray& json) {
        config = std::make_unique<ConfigFile>(json);
        dialog = std::make_unique<ProxySettingDialog>(settings());
        ASSERT_TRUE(showAndWait(dialog.get()));
        page = dialog->page();
    }

    // Runs the test and waits for its answer on the page.
    QString runTest() {
        QTest::mouseClick(page->testButton(), Qt::LeftButton);
        EXPECT_EQ(page->resultLabel()->getText(), "Testing...");
        // The test button is disabled while a test runs, so its return to enabled marks the end.
        // The result label is read only after joinTest.
        waitFor([&] { return page->testButton()->isEnabled(); }, 15000);
        page->joinTest();
        return page->resultLabel()->getText();
    }

    std::unique_ptr<ConfigFile> config;
    // Declared after config so that it is destroyed first, while the store is still installed.
    std::unique_ptr<ProxySettingDialog> dialog;
    SetProxyWidget* page = nullptr;
};

}  // namespace

TEST_F(ProxyTest, EnableAndTypeDecideWhatCanBeEdited) {
    open("{}");
    EXPECT_FALSE(page->enableBox()->isChecked());
    struct Step {
        const char* name;
        std::function<void()> act;
        bool combo, fields, test;
    };
    // The steps build on each other: each acts on the state the previous one left. Disabling at
    // the end therefore happens with Socks5 chosen, which the stored values below rely on.
    const Step steps[] = {
        {"opened unchecked", [] {}, false, false, false},
        {"enabled with HTTP", [&] { QTest::mouseClick(page->enableBox(), Qt::LeftButton); }, true, true,
         true},
        {"system proxy", [&] { page->typeBox()->setCurrentIndex(0); }, true, false, true},
        {"Socks5", [&] { page->typeBox()->setCurrentIndex(1); }, true, true, true},
        {"disabled", [&] { QTest::mouseClick(page->enableBox(), Qt::LeftButton); }, false, false, false},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(page->typeBox()->isEnabled(), step.combo) << step.name;
        // The system proxy needs no details, so the four fields and their labels go grey, while
        // the type box and the test button stay usable.
        for (QWidget* field : std::initializer_list<QWidget*>{page->serverEdit(), page->portEdit(),
                                                              page->userEdit(), page->passwordEdit()})
            EXPECT_EQ(field->isEnabled(), step.fields) << step.name;
        for (CTextLabel* label : page->rowLabels()) EXPECT_EQ(label->isEnabled(), step.fields) << step.name;
        EXPECT_EQ(page->testButton()->isEnabled(), step.test) << step.name;
    }
    // The default of true makes a missing key fail, so the dialog must have written false. The
    // type is still 1, so disabling does not forget the choice.
    EXPECT_FALSE(config->json().value("userProxy").toBool(true));
    EXPECT_EQ(config->json().value("ProxyType").toInt(), 1);
}

TEST_F(ProxyTest, FieldsStoreAsTypedWithinTheirLimits) {
    open(R"({"userProxy": true, "ProxyType": 2, "ProxyPort": 1080})");
    EXPECT_EQ(page->passwordEdit()->echoMode(), QLineEdit::Password);
    page->passwordEdit()->setFocus();
    QTest::keyClicks(page->passwordEdit(), "s3cret");
    EXPECT_EQ(config->json().value("ProxyPassword").toString(), "s3cret");
    // The shown text must differ from the typed one, though the store above holds the password in
    // plain form.
    EXPECT_NE(page->passwordEdit()->displayText(), "s3cret");

    struct PortCase {
        const char* typed;
        int stored;
    };
    // Each key press is stored as it comes, so a refused digit leaves the number before it:
    // "65536" stores 6, 65, 655, 6553, and the last 6 is refused. "0" is not stored, so the -1
    // from clearing remains.
    for (const PortCase& c : {PortCase{"8080", 8080}, PortCase{"65535", 65535}, PortCase{"65536", 6553},
                              PortCase{"0", -1}, PortCase{"1", 1}}) {
        page->portEdit()->clear();
        page->portEdit()->setFocus();
        QTest::keyClicks(page->portEdit(), c.typed);
        EXPECT_EQ(config->json().value("ProxyPort").toInt(), c.stored) << c.typed;
    }
    // A port past the range or 0 is never stored (clearing the field stored -1 before each).
    // Emptying the field stores -1, and the next dialog shows an empty field.
    page->portEdit()->selectAll();
    QTest::keyClick(page->portEdit(), Qt::Key_Delete);
    EXPECT_EQ(config->json().value("ProxyPort").toInt(), -1);
    // The new dialog reads the same store. Until page is reassigned below it still points into the
    // old, destroyed dialog, so the check goes through dialog->page().
    dialog = std::make_unique<ProxySettingDialog>(settings());
    EXPECT_TRUE(dialog->page()->portEdit()->text().isEmpty());
    page = dialog->page();

    // The server takes a dotted address or a host name, never a blank or a URL.
    for (const char* good : {"192.168.1.20", "proxy.example.org"}) {
        page->serverEdit()->clear();
        QTest::keyClicks(page->serverEdit(), good);
        EXPECT_EQ(page->serverEdit()->text(), good);
    }
    page->serverEdit()->clear();
    // Only the absence of the blank and the colon is checked; which other characters remain is
    // left open.
    QTest::keyClicks(page->serverEdit(), "http://x y");
    EXPECT_FALSE(page->serverEdit()->text().contains(' '));
    EXPECT_FALSE(page->serverEdit()->text().contains(':'));
}

TEST_F(ProxyTest, AnEmptyServerTimesOutAtOnce) {
    open(R"({"userProxy": true, "ProxyType": 2, "ProxyAddress": "", "ProxyPort": 1080})");
    // runTest also expects "Testing..." right after the click, so even this immediate answer must
    // arrive after the click has been handled.
    EXPECT_EQ(runTest(), "Timeout");
    EXPECT_EQ(page->resultLabel()->getTextColor(), QColor("#ff4747"));
}

TEST_F(ProxyTest, TheLoopbackProxyAnswersInGreenAndAClosedPortTimesOut) {
    TestProxiedServer loopback;
    // The proxy must be running before the dialog opens, since its port is known only then and
    // goes into the config.
    ASSERT_TRUE(loopback.Start());
    open(
        QStringLiteral(R"({"userProxy": true, "ProxyType": 2, "ProxyAddress": "127.0.0.1", "ProxyPort": %1})")
            .arg(loopback.proxy.Port())
            .toUtf8());
    const QString answer = runTest();
    // The elapsed time differs from run to run, so only the form of the answer is checked.
    EXPECT_TRUE(QRegularExpression("^Response time: \\d+ms$").match(answer).hasMatch())
        << answer.toStdString();
    EXPECT_EQ(page->resultLabel()->getTextColor(), QColor("#19bd19"));
    saveScreenshot(dialog.get(), "proxy_settings");
    // Proves that the request went through the proxy: the relay must have seen a HEAD for the very
    // root that SetUp installed.
    EXPECT_TRUE(loopback.Relayed("HEAD", kRoot.toLatin1()));

    // Listening briefly lets the system pick a free port. Once closed, nothing should listen
    // there, so the connection fails and the page shows the same text as for an empty server.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    page->portEdit()->setText(QString::number(port));
    EXPECT_EQ(runTest(), "Timeout");

    // Any answer in time is shown the same way.
    for (const qint64 ms : {qint64(1), qint64(2999)}) {
        // Hands the page a result directly, without any network, so the text and colour can be
        // checked for exact times.
        page->proxyTestDone(true, ms);
        EXPECT_EQ(page->resultLabel()->getText(), QString("Response time: %1ms").arg(ms));
        EXPECT_EQ(page->resultLabel()->getTextColor(), QColor("#19bd19"));
    }
}
