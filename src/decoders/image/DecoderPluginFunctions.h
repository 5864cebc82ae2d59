#pragma once
// The plain functions through which decoder plug-ins are bound to the plug-in host: the shared
// exit and destroy functions, and the registration every init function performs.

#include <cstdint>

#include "src/model/pluginitems/PluginRegistration.h"

struct PluginHostInterface;

// The address every decoder init function returns on success. The host calls release functions
// as void(); there is nothing to release, since the plug-ins are compiled into the program.
void DecoderPluginExit();

// Destroys a plug-in object made by one of the decoder create functions (through its virtual
// destructor); null is ignored. Returns 0.
int32_t DestroyDecoderPlugin(void* object);

// The steps every decoder init function takes: a null interface gives null and stores nothing;
// otherwise the interface is handed to the process-wide host copies, and unless it lacks a
// registration function or is not of major version 1 (null then), the plug-in registers as a
// "decoder" of vendor "brevanti", version 1.0, with `create` and DestroyDecoderPlugin. Returns
// the address of DecoderPluginExit.
void* RegisterDecoderPlugin(const PluginHostInterface* host, const char* name,
                            PluginRegistration::CreateFunction create);

// Whether a create record may be served: its host interface is present and of major version 1.
bool IsSupportedCreateRecord(const PluginCreateInfo* record);
