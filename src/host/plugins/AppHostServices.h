#pragma once
// The host services the application offers plug-ins by name. Each writes into the record `param`
// points to and answers 0, or a negative number when it cannot (-1 for a null param).

#include <cstdint>

#include "src/model/pluginitems/HostServiceRecords.h"

// "GetConfiguration": param is CConfigurations**; receives the data root's settings store (not
// owned). -2 (and null written) without a data root or store.
int32_t ServiceGetConfiguration(void* param);
// "GetStaticTextEffect": param is StaticTextEffectInfo*; the same pointers on every call.
int32_t ServiceGetStaticTextEffect(void* param);
// "GetStaticOpenImage": param is StaticOpenImageFunctions*; a copy of the stored pair.
int32_t ServiceGetStaticOpenImage(void* param);
// "GetResourceDefaultDuration": param is ResourceDefaultDurations*; 1.0 and 0.0.
int32_t ServiceGetResourceDefaultDuration(void* param);

// Stores the application's open and free functions for "GetStaticOpenImage".
void SetStaticOpenImageFunctions(StaticOpenImageFunction open, StaticFreeImageFunction free);
