#pragma once
// The screen layer's console log. Each call prints one line
// "<time> [<file>:<line> <function>] <message>\n" on standard output at once
// and appends it to the console buffer (on the main thread; a line logged on
// another thread is handed to the main loop). Any thread. Callers never pass
// secrets (token, passwords, keys): the log does not know what to mask.

#include <string>

// printf-style `format` (text arguments as "%s"). The message is cut to
// 1000 UTF-16 units plus "..." when longer; `file` shows only its last
// path component.
void NSLogEx(const char* file, const char* function, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// The current local time as "yyyy-MM-dd HH:mm:SS" ("SS" is hundredths of a
// second).
std::string getDataTime();

#define NSLOGEX(...) NSLogEx(__FILE__, __PRETTY_FUNCTION__, __LINE__, __VA_ARGS__)
