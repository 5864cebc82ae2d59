/*
 * Drives the settings tests from inside the one GUI thread. Waits keep the event loop turning, and
 * the message box and folder dialog answerers use timers that fire within that loop, so a dialog
 * that blocks its caller can still be answered. ConfigFile writes a temporary file, loads it into
 * a store and makes that store the application's until it is destroyed; tests then read the file
 * back to see what was saved. An answerer must be created before the action that opens its dialog.
 */
#include "tests/app/settingwindow/SettingTestSupport.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include "src/app/app/CNuvrelApp.h"
#include "src/app/settings/CGlobal.h"
#include "src/app/settings/ConfigWin.h"
#include "src/platform/component/CTextButton.h"
#include "src/platform/component/CTextLabel.h"
#include "src/ui/kit/CMessageBox.h"
#include "src/foundation/utils/JsonConfigurations.h"

namespace settest {

bool waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer timer;
    timer.start();
    // The answer that ended the wait: a check that grabs the screen may answer otherwise when asked
    // again.
    while (!done()) {
        // The time is checked only after done() has said no, so even a limit of 0 asks once. One
        // round may run slightly past the limit.
        if (timer.elapsed() >= ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qSleep(5);
    }
    return true;
}

void pump(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qSleep(5);
    }
}

// The file is closed before loading, so that the buffered text is on disk when the store reads it
// by path.
ConfigFile::ConfigFile(const QByteArray& json) {
    QFile file(path());
    if (file.open(QIODevice::WriteOnly)) file.write(json);
    file.close();
    mStore = CJsonConfigurations::Create();
    mStore->Load(path().toStdString());
    useStore(mStore, path());
}

ConfigFile::~ConfigFile() {
    ConfigWin::getInstance()->setStoreSource(nullptr);
}

void ConfigFile::useStore(std::shared_ptr<CJsonConfigurations> store, const QString& filePath) {
    mStore = std::move(store);
    mStorePath = filePath;
    // The source captures its own shared pointer, not this object, so the store lives as long as
    // the source is installed. The source must be set before the option tables are rebuilt from
    // it.
    auto kept = mStore;
    ConfigWin::getInstance()->setStoreSource([kept] { return kept; });
    // The option tables and the output-name list are read from the store.
    CGlobal::getInstance()->initOptionTables();
}

QString ConfigFile::path() const {
    return mDir.filePath("config.json");
}

// Reads the file of the current store, which useStore may have moved away from path(). An
// unreadable file gives empty bytes, and json() then gives an empty object.
QByteArray ConfigFile::bytes() const {
    QFile file(mStorePath);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

QJsonObject ConfigFile::json() const {
    return QJsonDocument::fromJson(bytes()).object();
}

namespace {
CMessageBox* visibleMessageBox() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<CMessageBox*>(widget); box && box->isVisible()) return box;
    }
    return nullptr;
}
}  // namespace

MessageAnswerer::MessageAnswerer(int answer) : index(answer) {
    mTimer.setInterval(30);
    QObject::connect(&mTimer, &QTimer::timeout, [this] {
        CMessageBox* box = visibleMessageBox();
        // The box stays visible until its delayed done() runs, so a later tick could find it
        // again; the mark keeps it from being recorded and answered twice.
        if (!box || box->property("answered").toBool()) return;
        box->setProperty("answered", true);
        Shown entry;
        entry.text = box->getTextLabel() ? box->getTextLabel()->getText() : QString();
        entry.info = box->getInfoLabel() ? box->getInfoLabel()->getText() : QString();
        for (CTextButton* button : box->getButtons()) entry.buttons << button->getText();
        shown.push_back(entry);
        const int result = index;
        // Closing waits for the next loop round, after this handler has returned. With the box as
        // context the call is dropped if the box dies first, and the copied result does not depend
        // on the answerer.
        QTimer::singleShot(0, box, [box, result] { box->done(result); });
    });
    mTimer.start();
}

MessageAnswerer::~MessageAnswerer() {
    mTimer.stop();
}

FolderAnswerer::FolderAnswerer(const QString& folder) : mFolder(folder) {
    mTimer.setInterval(30);
    QObject::connect(&mTimer, &QTimer::timeout, [this] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            if (!dialog || !dialog->isVisible() || dialog->property("answered").toBool()) continue;
            // Marked before it is closed, so that a tick arriving while the dialog handles the
            // answer skips it.
            dialog->setProperty("answered", true);
            ++answered;
            if (mFolder.isEmpty()) {
                dialog->reject();
            } else {
                // Accepted in a folder with nothing selected, the dialog answers that folder.
                // A start folder that does not exist leaves its name typed in; clear it.
                dialog->setDirectory(mFolder);
                if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit")) edit->clear();
                // accept() is protected in QFileDialog, so it is called by name through the
                // meta-object, directly and not queued.
                QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
            }
        }
    });
    mTimer.start();
}

FolderAnswerer::~FolderAnswerer() {
    mTimer.stop();
}

namespace {
void send(QWidget* widget, QEvent::Type type, const QPoint& pos, Qt::MouseButtons buttons) {
    const QPoint global = widget->mapToGlobal(pos);
    // A move has no button that caused it, though the left one is still held in buttons. A release
    // is the reverse: the left button caused it and none remains held.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(pos), QPointF(global), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}
}  // namespace

void pressAt(QWidget* widget, const QPoint& pos) {
    send(widget, QEvent::MouseButtonPress, pos, Qt::LeftButton);
}

void moveTo(QWidget* widget, const QPoint& pos) {
    send(widget, QEvent::MouseMove, pos, Qt::LeftButton);
}

void releaseAt(QWidget* widget, const QPoint& pos) {
    send(widget, QEvent::MouseButtonRelease, pos, Qt::NoButton);
}

bool showAndWait(QWidget* widget) {
    widget->show();
    return QTest::qWaitForWindowExposed(widget, 5000);
}

QString screenshotFolder() {
    const QString folder = QDir(QStringLiteral(PM_TEST_BIN_DIR "/../tests/screenshots")).absolutePath();
    QDir().mkpath(folder);
    return folder;
}

void saveScreenshot(QWidget* widget, const QString& name) {
    widget->grab().save(screenshotFolder() + "/" + name + ".png");
}

QString writeScript(const QString& folder, const QString& name, const QByteArray& body) {
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write("#!/bin/sh\n");
        file.write(body);
        file.close();
    }
    // Gives mode 755, so the script can be run directly; the shebang is already written, and body
    // holds only the commands.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                        QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    return path;
}

}  // namespace settest
