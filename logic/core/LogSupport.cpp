/*
 * Formats one message straight to standard error and adds the newline, so formats need none.
 */
#include "logic/core/LogSupport.h"

#include <cstdarg>
#include <cstdio>

namespace logic {

void consoleLog(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}

}  // namespace logic
