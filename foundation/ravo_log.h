#pragma once
// The foundation log. Every line goes to standard output and to "ravo.log" in
// the log directory (lines that carry whole bodies to the file only); at
// 20 MiB the live file is archived under its local time
// ("20130308070503.log") and at most four archives are kept. Any thread may
// log: a line is formatted on the caller's stack without a lock and written
// whole under the log's recursive mutex; in a release build INFO and more
// detailed lines are handed to a writer thread instead (ravo_log_flush.h).
// The log never masks anything: callers pass text with secrets already
// masked.

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>

enum {
    RAVO_LOG_LEVEL_FATAL = 0,
    RAVO_LOG_LEVEL_ERROR = 1,
    RAVO_LOG_LEVEL_WARN = 2,
    RAVO_LOG_LEVEL_INFO = 3,
    RAVO_LOG_LEVEL_DEBUG = 4,
    RAVO_LOG_LEVEL_TRACE = 5,
    RAVO_LOG_LEVEL_DETRC = 6,
};

constexpr int64_t RAVO_LOG_ROTATE_SIZE = 20971520;
constexpr int RAVO_LOG_ARCHIVES_KEPT = 4;
constexpr size_t RAVO_LOG_LINE_MAX = 51200;  // a line is at most this less one byte

// Sets up the log in `dir` (created by the caller; a missing final "/" is
// added). A second call changes nothing. Returns 0, EINVAL for a null or
// empty directory, ENAMETOOLONG for one longer than 1,023 characters, or the
// platform's error.
int ravo_log_init(const char* dir);
// Closes the live file and returns the log to its state before
// ravo_log_init (registered as an exit function by ravo_log_init).
int ravo_log_shutdown();

// Formats one line and writes it. Lines are written before initialisation
// too, to standard output only.
void ravo_log(const char* file, const char* func, int line, int level, const char* format, va_list args)
    __attribute__((format(printf, 5, 0)));
void ravo_log_1(const char* file, const char* func, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void ravo_log_2(const char* file, const char* func, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void ravo_log_3(const char* file, const char* func, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void ravo_log_4(const char* file, const char* func, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void ravo_log_6(const char* file, const char* func, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// As ravo_log, but the line goes to the live file only, never to standard
// output: for lines that carry whole request or answer bodies, which may hold
// names and phone numbers. Before ravo_log_init it goes nowhere.
void ravo_log_file_only(const char* file, const char* func, int line, int level, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

// The most detailed level written; a line of a higher level is dropped before
// anything of it is formatted, and the RAVO_LOG_* macros then do not even
// evaluate their arguments. Chosen on first use: $CORVELA_LOG_LEVEL (a level
// number 0-6 or its name, "error" ... "detrc"), else every level in a build
// with assertions and RAVO_LOG_LEVEL_INFO in a release build (NDEBUG), where
// a debug line per request, answer or statement costs more than the work it
// describes. Any thread.
namespace ravo_log_detail {
extern std::atomic<int> max_level; // -1 until chosen
int choose_max_level();
} // namespace ravo_log_detail

inline int ravo_log_max_level()
{
    const int level = ravo_log_detail::max_level.load(std::memory_order_relaxed);
    return level >= 0 ? level : ravo_log_detail::choose_max_level();
}
// Sets the level for the rest of the process (clamped to 0-6).
void ravo_log_set_max_level(int level);
inline bool ravo_log_enabled(int level)
{
    return level <= ravo_log_max_level();
}

// A descriptor on the live file for a signal handler, which may only write(2)
// to it: one number that follows the live file across rotations, or -1 while
// no live file is open. Async-signal-safe.
int ravo_log_signal_fd();

// Writes one finished line (to standard output, then the live file) and
// archives the live file when it has reached RAVO_LOG_ROTATE_SIZE.
void writeLog(const char* line);
// (Re)opens the live file: appending when it exists, else creating it 0600.
void ravo_open_log_file();

// Helpers of the archive list: free one name; compare two as strcmp.
void del_char_fun(void* name);
int str_cmp(const void* a, const void* b);

// Each is one expression; the arguments are evaluated only when the level is
// written.
#define RAVO_LOG_AT_(level, call) (ravo_log_enabled(level) ? (call) : (void)0)
#define RAVO_LOG_ERROR(...) \
    RAVO_LOG_AT_(RAVO_LOG_LEVEL_ERROR, ravo_log_1(__FILE__, __func__, __LINE__, __VA_ARGS__))
#define RAVO_LOG_WARN(...) RAVO_LOG_AT_(RAVO_LOG_LEVEL_WARN, ravo_log_2(__FILE__, __func__, __LINE__, __VA_ARGS__))
#define RAVO_LOG_INFO(...) RAVO_LOG_AT_(RAVO_LOG_LEVEL_INFO, ravo_log_3(__FILE__, __func__, __LINE__, __VA_ARGS__))
#define RAVO_LOG_DEBUG(...) \
    RAVO_LOG_AT_(RAVO_LOG_LEVEL_DEBUG, ravo_log_4(__FILE__, __func__, __LINE__, __VA_ARGS__))
#define RAVO_LOG_DETRC(...) \
    RAVO_LOG_AT_(RAVO_LOG_LEVEL_DETRC, ravo_log_6(__FILE__, __func__, __LINE__, __VA_ARGS__))
#define RAVO_LOG_DEBUG_FILE_ONLY(...)         \
    RAVO_LOG_AT_(RAVO_LOG_LEVEL_DEBUG,        \
                 ravo_log_file_only(__FILE__, __func__, __LINE__, RAVO_LOG_LEVEL_DEBUG, __VA_ARGS__))
