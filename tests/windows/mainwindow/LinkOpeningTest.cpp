// Links opened from the real window through the system's desktop services, as on a machine
// without a web browser: Qt opens web and mail links with xdg-open or a browser found on PATH,
// so each test runs with PATH holding only a folder of its own, empty or with a stand-in xdg-open
// that writes down what it was given.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "PanelTestSupport.h"
#include "src/app/app/CNuvrelApp.h"
#include "src/app/services/AppServiceSlots.h"
#include "src/app/services/TrackingLink.h"
#include "src/platform/component/CSplitLine.h"
#include "src/platform/component/CTextButton.h"
#include "src/platform/component/CTextLabel.h"
#include "src/platform/desktop/DesktopServices.h"
#include "src/ui/kit/AboutDialog.h"
#include "src/ui/kit/CMessageBox.h"
#include "src/ui/kit/KitLinks.h"
#include "src/windows/mainwindow/MainHeadWidget.h"

using namespace paneltest;

namespace {

struct Told {
    QString heading;
    QString info;
    QString address;
    bool addressSelected = false;
    bool wholeText = false;     // heading and explanation not cut off
    bool fieldBetween = false;  // the address field between the explanation and the buttons' line
};

// Notes every message box that shows (heading, explanation, the address field), grabs it from the
// root window once it is on the screen and closes it with its button. Reacting to the box's own
// Show event, not a polling timer, catches a box that opens and closes between two ticks.
class MessageWatcher : public QObject {
public:
    explicit MessageWatcher(QString shotName) : shotName(std::move(shotName)) {
        qApp->installEventFilter(this);
    }
    ~MessageWatcher() override { qApp->removeEventFilter(this); }

    std::vector<Told> told;
    int closed = 0;
    bool closeWithReturn = false;
    bool returnLeftItOpen = false;

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        auto* box = qobject_cast<CMessageBox*>(object);
        if (!box || event->type() != QEvent::Show) return false;
        QPointer<CMessageBox> shown(box);
        QTimer::singleShot(0, this, [this, shown] {
            if (!shown) return;
            Told note;
            note.heading = shown->getTextLabel() ? shown->getTextLabel()->getText() : QString();
            note.info = shown->getInfoLabel() ? shown->getInfoLabel()->getText() : QString();
            CTextLabel* info = shown->getInfoLabel();
            note.wholeText = shown->getTextLabel() && shown->getTextLabel()->showsWholeText() && info &&
                             info->showsWholeText();
            if (QLineEdit* field = shown->getCopyableField()) {
                note.address = field->text();
                note.addressSelected = field->isVisible() && field->selectedText() == field->text();
                note.fieldBetween = info && field->geometry().top() > info->geometry().bottom() &&
                                    field->geometry().bottom() < shown->getSplitLine()->geometry().top();
            }
            told.push_back(note);
            if (QTest::qWaitForWindowExposed(shown.data()) && !shotName.isEmpty())
                rootShot(shown.data(), shotName + "_" + QString::number(told.size()));
            if (!shown) return;
            if (closeWithReturn && shown->getCopyableField()) {
                // The field has the focus; Return still answers the box's default button.
                QTest::keyClick(shown->getCopyableField(), Qt::Key_Return);
                if (shown && shown->isVisible()) {
                    returnLeftItOpen = true;
                    emit shown->getButtons().first()->clicked();
                }
            } else if (!shown->getButtons().isEmpty()) {
                emit shown->getButtons().first()->clicked();
            }
            ++closed;
        });
        return false;
    }

private:
    QString shotName;
};

class LinkOpening : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        ASSERT_TRUE(bin.isValid());
        ASSERT_FALSE(bin.path().contains(' ')) << bin.path().toStdString();
        savedPath = qgetenv("PATH");
        // Qt also takes a browser named by these before it looks for known ones on PATH.
        for (const char* name : {"BROWSER", "DEFAULT_BROWSER"}) {
            if (qEnvironmentVariableIsSet(name)) savedBrowser.emplace_back(name, qgetenv(name));
            qunsetenv(name);
        }
        qputenv("PATH", bin.path().toUtf8());
        // The system's services, not the recording ones the panel tests install.
        recording = DesktopServices::Current();
        DesktopServices::Install(nullptr);
        app()->setLinkOpener({});
    }
    void TearDown() override {
        DesktopServices::Install(recording);
        qputenv("PATH", savedPath);
        for (const auto& [name, value] : savedBrowser) qputenv(name.c_str(), value);
    }

    // A stand-in xdg-open: it writes its argument to a file (whole, under a temporary name first).
    QString installXdgOpen() {
        const QString record = bin.filePath("opened.txt");
        QFile script(bin.filePath("xdg-open"));
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '%s\\n' \"$1\" > '" + record.toUtf8() + ".part' && /bin/mv '" +
                     record.toUtf8() + ".part' '" + record.toUtf8() + "'\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return record;
    }

    // The head bar as the main window shows it, its home button in view.
    std::unique_ptr<QWidget> showHeadBar(MainHeadWidget*& head) {
        auto window = std::make_unique<QWidget>();
        window->resize(1200, 40);
        head = new MainHeadWidget(CNuvrelApp::instance()->services(), window.get());
        head->setGeometry(0, 0, 1200, 28);
        head->onCheckVersionSlt(QString());
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }

    // Opens the about dialog as the menu's About does (modal), clicks one of its links once it is
    // on the screen, and closes it after the click has been answered.
    void clickInAboutDialog(const std::function<CTextButton*(AboutDialog*)>& link) {
        bool clicked = false;
        auto* timer = new QTimer(qApp);
        QObject::connect(timer, &QTimer::timeout, [timer, &clicked, link] {
            auto* dialog = qobject_cast<AboutDialog*>(visibleTopLevel("AboutDialog"));
            if (!dialog || !QTest::qWaitForWindowExposed(dialog)) return;
            timer->stop();
            timer->deleteLater();
            QTest::mouseClick(link(dialog), Qt::LeftButton);
            clicked = true;
            dialog->done(0);
        });
        timer->start(20);
        app()->showAboutDialog();
        EXPECT_TRUE(clicked) << "the about dialog closed before its link was clicked";
    }

    // No space in its path: Qt splits the opener's command line at spaces.
    QTemporaryDir bin{QDir::tempPath() + "/links-XXXXXX"};
    QByteArray savedPath;
    std::vector<std::pair<std::string, QByteArray>> savedBrowser;
    std::shared_ptr<DesktopServices> recording;
};

QAction* helpAction(MainHeadWidget* head) {
    head->prepareMainMenu();
    for (QAction* action : head->mainMenu()->actions())
        if (action->text() == QLatin1String("Help")) return action;
    return nullptr;
}

// Clicking the head bar's home button or the menu's Help did nothing at all: the desktop
// services answered false and nobody looked at the answer.
TEST_F(LinkOpening, HeadBarLinksWithoutABrowserSayTheyCouldNotOpenAndShowTheAddress) {
    MainHeadWidget* head = nullptr;
    const auto window = showHeadBar(head);
    struct Row {
        const char* name;
        std::function<void()> click;
        QString address;
        bool closeWithReturn;
    };
    const Row rows[] = {
        {"home", [&] { QTest::mouseClick(head->homeButton(), Qt::LeftButton); },
         buildTrackingLink("mui", head->homePageAddress(), QString(), "licl"), false},
        {"help",
         [&] {
             QAction* help = helpAction(head);
             ASSERT_NE(help, nullptr);
             help->trigger();
         },
         buildTrackingLink("Guide", AppServiceSlots::guideAddress(), QString(), "licl"), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MessageWatcher watcher(QStringLiteral("link_not_opened_") + row.name);
        watcher.closeWithReturn = row.closeWithReturn;
        row.click();
        ASSERT_EQ(watcher.told.size(), 1u) << "no message (or more than one) after the click";
        EXPECT_EQ(watcher.closed, 1);
        EXPECT_FALSE(watcher.returnLeftItOpen);
        const Told& told = watcher.told.front();
        EXPECT_EQ(told.heading, "The page could not be opened.");
        EXPECT_TRUE(told.wholeText);
        EXPECT_TRUE(told.fieldBetween);
        EXPECT_TRUE(told.info.contains("No web browser or xdg-open")) << told.info.toStdString();
        EXPECT_EQ(told.address, row.address);
        EXPECT_TRUE(told.addressSelected);
    }
}

TEST_F(LinkOpening, AboutDialogLinksWithoutABrowserOrMailProgramSaySo) {
    struct Row {
        const char* name;
        std::function<CTextButton*(AboutDialog*)> link;
        QString heading;
        QString info;
        QString address;
    };
    const Row rows[] = {
        {"about_page", [](AboutDialog* d) { return d->webLink(); }, "The page could not be opened.",
         "No web browser or xdg-open", QString()},
        {"about_mail", [](AboutDialog* d) { return d->contactLink(); },
         "The mail program could not be opened.", "No mail program or xdg-open",
         QUrl(AppServiceSlots::supportMailLink()).path()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MessageWatcher watcher(QStringLiteral("link_not_opened_") + row.name);
        clickInAboutDialog(row.link);
        ASSERT_EQ(watcher.told.size(), 1u) << "no message (or more than one) after the click";
        const Told& told = watcher.told.front();
        EXPECT_EQ(told.heading, row.heading);
        EXPECT_TRUE(told.info.contains(row.info)) << told.info.toStdString();
        if (row.address.isEmpty()) {
            // The product page with the kit's page and event tags, as it was tried.
            EXPECT_TRUE(told.address.startsWith(KitLinks::productPage())) << told.address.toStdString();
            EXPECT_TRUE(told.address.contains("page=" + KitLinks::aboutPageTag()))
                << told.address.toStdString();
        } else {
            EXPECT_EQ(told.address, row.address);
        }
        EXPECT_TRUE(told.addressSelected);
        EXPECT_TRUE(told.wholeText);
        EXPECT_TRUE(told.fieldBetween);
    }
}

// With something to open links the window stays quiet, and the link reaches the opener.
TEST_F(LinkOpening, ALinkThatOpensShowsNoMessage) {
    const QString record = installXdgOpen();
    MainHeadWidget* head = nullptr;
    const auto window = showHeadBar(head);
    MessageWatcher watcher{QString()};
    QTest::mouseClick(head->homeButton(), Qt::LeftButton);
    // xdg-open runs detached; what it wrote is read back from its file.
    ASSERT_TRUE(waitFor([&] { return QFile::exists(record); }, 20000)) << "xdg-open was not started";
    QFile file(record);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()).trimmed(),
              buildTrackingLink("mui", head->homePageAddress(), QString(), "licl"));
    QFile::remove(record);

    clickInAboutDialog([](AboutDialog* d) { return d->contactLink(); });
    ASSERT_TRUE(waitFor([&] { return QFile::exists(record); }, 20000)) << "xdg-open was not started for mail";
    QFile mail(record);
    ASSERT_TRUE(mail.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(mail.readAll()).trimmed(), AppServiceSlots::supportMailLink());
    QCoreApplication::processEvents();
    EXPECT_TRUE(watcher.told.empty()) << watcher.told.front().heading.toStdString();
}

}  // namespace
