/*
 * Turns the argument list into one AppCommandLine and keeps the process-wide copy. parse makes two
 * passes: the first sets the modes, the second collects existing files and folders, and is skipped
 * for the crash reporter, whose arguments are its own paths.
 */
#include "src/app/context/AppCommandLine.h"

#include <QFileInfo>
#include <QUrl>

AppCommandLine AppCommandLine::parse(const QStringList& args) {
    AppCommandLine result;
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        const QString lower = arg.toLower();
        if (lower == QLatin1String("boss")) result.diagnostic = true;
        if (lower.contains(QLatin1String("release-test"))) {
            static const QLatin1String prefix("release-test:");
            if (arg.contains(prefix)) {
                bool ok = false;
                const int n = arg.mid(prefix.size()).toInt(&ok, 10);
                // The number counts from 1 and the index from 0: "release-test:3" gives 2. Without
                // a readable number the index stays -1.
                if (ok) result.modelServerIndex = n - 1;
            }
            result.releaseTest = true;
            result.upgradeInfoUrl = QString::fromLatin1(kUpgradeInfoPreviewUrl);
        }
    }
    if (args.size() > 1) {
        if (args.at(1) == QLatin1String("Crash Reporter")) {
            result.crashReporter = true;
            // Missing paths are empty texts.
            result.crashDumpPath = args.value(2);
            result.crashLogPath = args.value(3);
        } else if (args.at(1) == QLatin1String("/q")) {
            result.quiet = true;
        }
    }
    if (result.crashReporter) return result;
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        // Only a first "/q" is the quiet switch; later it is tried as a path.
        if (arg.isEmpty() || arg.startsWith(QLatin1Char('-')) || (i == 1 && arg == QLatin1String("/q"))) continue;
        QString path = arg;
        if (arg.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
            const QUrl url(arg);
            if (!url.isLocalFile()) continue;
            path = url.toLocalFile();
        }
        // Mode words ("boss", "release-test:N") and a Qt option's value name nothing that exists.
        const QFileInfo info(path);
        if (info.exists()) result.files << info.absoluteFilePath();
    }
    return result;
}

namespace {
AppCommandLine& TheCommandLine() {
    // Created on first use, so current() gives the default values until setCurrent is called.
    static AppCommandLine line;
    return line;
}
}  // namespace

const AppCommandLine& AppCommandLine::current() {
    return TheCommandLine();
}

void AppCommandLine::setCurrent(const AppCommandLine& line) {
    TheCommandLine() = line;
}
