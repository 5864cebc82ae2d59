#pragma once
// What the program's command line asks for: diagnostic mode ("boss", any case, any position),
// the release-test mode with an optional model server ("release-test:N"), the crash-reporter
// mode with its two paths and the quiet mode ("/q"), the last two only as the first argument, and
// the pictures and folders to add (what a file manager's "Open with" passes: paths or file URLs).

#include <QString>
#include <QStringList>

struct AppCommandLine {
    static constexpr const char* kUpgradeInfoUrl = "https://update.nuvrel.com/pixelmend/upgrade-info.json";
    static constexpr const char* kUpgradeInfoPreviewUrl =
        "https://update.nuvrel.com/pixelmend/upgrade-info-preview.json";

    bool diagnostic = false;
    bool releaseTest = false;
    int modelServerIndex = -1;
    QString upgradeInfoUrl = QString::fromLatin1(kUpgradeInfoUrl);
    bool crashReporter = false;
    QString crashDumpPath;
    QString crashLogPath;
    bool quiet = false;
    // Absolute paths of the arguments that name an existing file or folder (file URLs included),
    // in their order; none in crash-reporter mode.
    QStringList files;

    // args holds the program name first, as argv does.
    static AppCommandLine parse(const QStringList& args);

    // The process's command line: what CNuvrelApp::exec parsed, or what a test set; read by the
    // application and the settings objects.
    static const AppCommandLine& current();
    static void setCurrent(const AppCommandLine& line);
};
