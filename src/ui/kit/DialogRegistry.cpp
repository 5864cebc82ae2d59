/*
 * Keeps the installed registry in one atomic pointer, so any thread can read it without a lock.
 */
#include "src/ui/kit/DialogRegistry.h"

std::atomic<DialogRegistry*> DialogRegistry::sInstalled{nullptr};

void DialogRegistry::install(DialogRegistry* registry) {
    sInstalled.store(registry);
}

DialogRegistry* DialogRegistry::installed() {
    return sInstalled.load();
}
