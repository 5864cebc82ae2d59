/*
 * The handler writes the signal number as one byte into a process-wide pipe; a notifier reads it
 * back in the event loop and emits it, so slots run outside signal context.
 */
#include "src/platform/process/TerminationSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <QSocketNotifier>

namespace {
// The write end is used from the signal handler; nothing else is touched there.
int gPipe[2] = {-1, -1};
}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {}

TerminationSignals::~TerminationSignals() {
    // The pipe stays open, so a handler still running has a valid descriptor, and a later
    // install() reuses it.
    if (mNotifier) {
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        sigaction(SIGTERM, &action, nullptr);
        sigaction(SIGINT, &action, nullptr);
    }
}

bool TerminationSignals::install() {
    // Non-blocking ends keep the handler from stalling on a full pipe and let onReadable() stop
    // once it is empty.
    if (gPipe[0] < 0 && ::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    mNotifier = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, this);
    connect(mNotifier, &QSocketNotifier::activated, this, &TerminationSignals::onReadable);
    struct sigaction action {};
    action.sa_handler = &TerminationSignals::onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    return true;
}

void TerminationSignals::onSignal(int signalNumber) {
    // write may change errno under the code the signal interrupted.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(gPipe[1], &byte, 1);
    errno = saved;
}

void TerminationSignals::onReadable() {
    unsigned char byte = 0;
    while (::read(gPipe[0], &byte, 1) == 1) emit terminationRequested(byte);
}
