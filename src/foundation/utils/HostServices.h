#pragma once
// The channel through which code loaded as built-in plug-ins asks the plug-in host for named services
// (the settings store, default durations) without linking to it. One per process.

#include "src/foundation/utils/PluginHostInterface.h"

// Keeps the host's service function and host pointer, replacing earlier ones; a null interface
// clears the channel.
void SetHostCallbacks(const PluginHostInterface* host);
// Clears the channel when it keeps `host`: called as that host is destroyed, so no query reaches it.
void ForgetHostCallbacks(const void* host);
// The host's answer for the service (>= 0 success, < 0 failure); -1 when no host is set or the
// service is unknown. Never throws; `param` receives what the service writes.
int QueryHost(const char* service, void* param);
