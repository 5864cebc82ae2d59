#pragma once
// The timeline block lives in the block folder; this path stays for the code that includes it.

#include "src/model/effectmodel/Attribute/BlockAttribute/BlockAttribute.h"
