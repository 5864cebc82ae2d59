#pragma once
// The crash handling of the process: on SIGSEGV, SIGBUS, SIGFPE, SIGILL or SIGABRT (and on
// std::terminate, which aborts) it writes a text report (signal, address, stack) to a path fixed
// at installation, starts the program again as its own crash reporter with the report and log
// paths, then lets the signal end the process. The handler runs on an alternate stack and uses
// async-signal-safe calls only: every text it needs is prepared by install. Unless
// BREVANTI_TEST_TEAM=1 the core file limit is set to 0, so no memory image (which could hold
// passwords) is left behind.

#include <string>

class FaultHandler {
public:
    // The report path "<folder>/yyyyMMdd-hhmmss.dmp" for the given local time text.
    static std::string reportPath(const std::string& logFolder, const std::string& timeText);

    // Installs the handlers once per process; later calls only replace the paths. reporterExe is
    // the program started as "reporterExe Crash Reporter <report> <log>"; empty: /proc/self/exe.
    static bool install(const std::string& report, const std::string& logPath,
                        const std::string& reporterExe = std::string());

    static std::string installedReportPath();

    // The socket of the program's X connection (-1: none). A fault met once the X server has closed
    // it comes from code that followed the gone server's missing replies (Mesa making a window
    // surface was seen so): the process then ends as on the connection's loss, with 1 and one line
    // on stderr, and neither a report nor a reporter, which could show nothing on a display that is
    // gone. The handler waits up to 300 ms for the close, which the server makes for all its clients
    // at once.
    static void setWindowSystemSocket(int fd);

private:
    static void onSignal(int signalNumber, void* info, void* context);
    static void onTerminate();
};
