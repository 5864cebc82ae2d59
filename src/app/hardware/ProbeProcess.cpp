/*
 * Runs a probe synchronously and hands back what it printed, with flags that tell a failed start,
 * a time-out and a finished run apart. The two text helpers take raw output and are independent of
 * the run.
 */
#include "src/app/hardware/ProbeProcess.h"

#include <signal.h>

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>

#include "src/app/hardware/AppLog.h"

ProbeProcess::Result ProbeProcess::run(const std::string& path, int timeoutMs) {
    Result result;
    const QString program = QString::fromStdString(path);
    if (!QDir::isAbsolutePath(program)) {
        APP_LOG_WARN("Probe %s is not an absolute path, not started", path.c_str());
        return result;
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_FATAL_WARNINGS", "0");
    process.setProcessEnvironment(environment);
    process.setProgram(program);
    process.setArguments({});
    process.start(QIODevice::ReadOnly);
    // The time-out applies to the start and again to the run, so a call can last about twice as
    // long, plus the wait after a kill.
    if (!process.waitForStarted(timeoutMs)) return result;
    result.started = true;
    if (!process.waitForFinished(timeoutMs)) {
        const qint64 pid = process.processId();
        if (pid > 0) ::kill(static_cast<pid_t>(pid), SIGKILL);
        // Gives the killed child time to be collected before the QProcess is destroyed.
        process.waitForFinished(2000);
        APP_LOG_WARN("Probe %s did not end within %d ms; process %lld killed, its output ignored",
                     path.c_str(), timeoutMs, static_cast<long long>(pid));
        result.timedOut = true;
        return result;
    }
    result.output = process.readAll();
    // After a crash the output is kept but exitCode stays -1.
    if (process.exitStatus() == QProcess::NormalExit) result.exitCode = process.exitCode();
    return result;
}

std::string ProbeProcess::normalised(const QByteArray& output) {
    QByteArray copy = output;
    copy.replace("\r\n", "\n");
    copy.replace("\r", "");
    return copy.toStdString();
}

// "a\r\nb\n" gives "a", "b" and an empty piece.
QList<QByteArray> ProbeProcess::splitLines(const QByteArray& output) {
    QList<QByteArray> lines = output.split('\n');
    for (QByteArray& line : lines)
        if (line.endsWith('\r')) line.chop(1);
    return lines;
}
