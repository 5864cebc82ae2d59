#pragma once
// Shared by the settings tests: the application object made by the test program's main, a
// config.json per test that the settings store reads and writes, waits with a time-out, answers
// to message boxes and folder dialogs given from a timer, mouse events with the real pointer
// moved, a recording preview player and screenshot saving.

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#include <QByteArray>
#include <QJsonObject>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include "src/app/services/AppSettings.h"
#include "src/ui/kit/IPreviewPlayer.h"

class CJsonConfigurations;
class Resource;
class CNuvrelApp;
class QWidget;
class RecordingDesktopServices;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace settest {

CNuvrelApp* app();
// The settings objects the application hands its windows.
AppSettings settings();
std::shared_ptr<RecordingDesktopServices> desktop();

// Pumps events until done() or the time-out; done() at the end.
bool waitFor(const std::function<bool()>& done, int ms = 10000);
// Pumps events for about ms.
void pump(int ms);

// A config.json in a folder of its own, made the settings store of the application.
class ConfigFile {
public:
    explicit ConfigFile(const QByteArray& json = "{}");
    ~ConfigFile();
    QString path() const;
    QString folder() const { return mDir.path(); }
    QByteArray bytes() const;
    QJsonObject json() const;
    std::shared_ptr<CJsonConfigurations> store() const { return mStore; }
    // Makes another store (a model test's, over the file filePath) the settings store.
    void useStore(std::shared_ptr<CJsonConfigurations> store, const QString& filePath);

private:
    QTemporaryDir mDir;
    std::shared_ptr<CJsonConfigurations> mStore;
    QString mStorePath;
};

// Answers every message box that opens while it lives with the button `index` (-1 closes it),
// recording the main and info texts of each.
class MessageAnswerer {
public:
    explicit MessageAnswerer(int index);
    ~MessageAnswerer();
    struct Shown {
        QString text;
        QString info;
        QStringList buttons;
    };
    std::vector<Shown> shown;
    int index;

private:
    QTimer mTimer;
};

// Answers the folder dialogs that open while it lives: the folder to pick, or empty to cancel.
class FolderAnswerer {
public:
    explicit FolderAnswerer(const QString& folder);
    ~FolderAnswerer();
    int answered = 0;

private:
    QString mFolder;
    QTimer mTimer;
};

// Presses, moves and releases sent straight to a widget, with their screen positions.
void pressAt(QWidget* widget, const QPoint& pos);
void moveTo(QWidget* widget, const QPoint& pos);
void releaseAt(QWidget* widget, const QPoint& pos);

// Shows a top-level widget and waits until it is exposed.
bool showAndWait(QWidget* widget);
QString screenshotFolder();
void saveScreenshot(QWidget* widget, const QString& name);

// A preview player that records the requests and answers with a given resource.
class RecordingPlayer : public IPreviewPlayer {
public:
    std::shared_ptr<Resource> getCurResource() override { return resource; }
    bool hasResource() override { return resource != nullptr; }
    void updateScalingPipeline() override { calls.push_back("updateScalingPipeline"); }
    void playerTryRefresh(bool force) override {
        calls.push_back(force ? "playerTryRefresh(true)" : "playerTryRefresh(false)");
    }
    std::shared_ptr<Resource> resource;
    std::vector<QString> calls;
};

// Writes an executable shell script; its path.
QString writeScript(const QString& folder, const QString& name, const QByteArray& body);

}  // namespace settest
