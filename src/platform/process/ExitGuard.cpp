#include "src/platform/process/ExitGuard.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

namespace {

void EndAtOnce(int code, void*) {
    // Nothing else is flushed: the log writes its lines through, the settings are replaced whole.
    std::fflush(stdout);
    ::_exit(code);
}

// The thread's own object: its destructor runs first in exit.
struct Sentinel {
    std::function<bool()> busy;
    ~Sentinel() {
        if (!busy || !busy()) return;
        // The newest exit handler runs first and is given exit's code.
        if (::on_exit(&EndAtOnce, nullptr) != 0) EndAtOnce(EXIT_FAILURE, nullptr);
    }
};

Sentinel& ThisThreadsSentinel() {
    thread_local Sentinel sentinel;
    return sentinel;
}

}  // namespace

void ExitGuard::Arm(std::function<bool()> busy) {
    ThisThreadsSentinel().busy = std::move(busy);
}
