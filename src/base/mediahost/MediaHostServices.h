#pragma once
// The media code's way to the application: one process-wide copy of the plug-in host's callback
// table (the first one handed over wins), and the largest texture side the player's GL devices
// allow. Both are set once at start-up and only read afterwards.

#include <cstdint>

struct PluginHostInterface;

// Keeps the table when none is kept yet; a null table keeps nothing.
void SetMediaHostInterface(const PluginHostInterface* host);
// The kept table's service result for (name, param), or -1 without a table or invoke function
// (then param is untouched). A service that throws gives -1 as well: nothing crosses the table.
int32_t InvokeMediaHostService(const char* name, void* param);
// The first positive size wins; later calls change nothing.
void SetMaxTextureSize(int32_t size);
// The kept size, or 8192 when none was set.
int32_t GetMaxTextureSize();
// Forgets the kept table and size: the process's first state again. For programs that start over
// inside one process (a test program running all its cases in one); the application never calls it.
void ClearMediaHostServices();
