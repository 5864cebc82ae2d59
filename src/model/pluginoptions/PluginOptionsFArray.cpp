/*
 * The destructor is defined out of line; list handling is inherited.
 */
#include "src/model/pluginoptions/PluginOptionsFArray.h"

PluginOptionsFArray::~PluginOptionsFArray() = default;
