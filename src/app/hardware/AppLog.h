#pragma once
// Log lines of the application object carry the source name "cnuvrelapp".

#include "src/foundation/log/CLog.h"

#define APP_LOG_INFO(...) CLogLog1(LOGLEVEL_INFO, "cnuvrelapp", __LINE__, __VA_ARGS__)
#define APP_LOG_WARN(...) CLogLog1(LOGLEVEL_WARN, "cnuvrelapp", __LINE__, __VA_ARGS__)
#define APP_LOG_ERROR(...) CLogLog1(LOGLEVEL_ERROR, "cnuvrelapp", __LINE__, __VA_ARGS__)
