#pragma once
// Log output of the logic core: the console line (standard error) and the
// foundation log's level macros. Any thread.

#include "foundation/ravo_log.h"

namespace logic {

// One console line, printf-style, to standard error.
void consoleLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace logic
