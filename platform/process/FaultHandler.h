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

private:
    static void onSignal(int signalNumber, void* info, void* context);
    static void onTerminate();
};
