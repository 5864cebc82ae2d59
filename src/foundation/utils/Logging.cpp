/*
 * Logs the formatted message before throwing, because the exception itself carries only a fixed
 * text.
 */
#include "src/foundation/utils/Logging.h"

#include <cstdarg>
#include <stdexcept>

void CheckFatalFail(const char* file, int line, const char* format, ...) {
    va_list args;
    va_start(args, format);
    CLogLogV(LOGLEVEL_ERROR, file, line, format, args);
    va_end(args);
    throw std::runtime_error("CHECK_FATAL");
}
