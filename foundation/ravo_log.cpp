#include "foundation/ravo_log.h"
#include "foundation/ravo_log_flush.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/syscall.h>
#include <time.h>

#include "foundation/ravo_file.h"
#include "foundation/ravo_mutex.h"
#include "foundation/ravo_os_unix.h"
#include "foundation/ravo_time.h"
#include "foundation/ravo_utf8.h"
#include "foundation/rv_vector.h"

namespace {

const char* const ltexts[] = {"[FATAL:]", "[ERROR:]", "[WARN:]",  "[INFO:]",
                              "[DEBUG:]", "[TRACE:]", "[DETRC:]"};
constexpr int kLevels = sizeof(ltexts) / sizeof(ltexts[0]);

constexpr char kLiveName[] = "ravo.log";
constexpr size_t kDirMax = 1023;
constexpr size_t kArchiveNameDigits = 14;
// CR, LF and NUL end every line.
constexpr size_t kLineEnd = 3;

struct LogState {
    bool initialised = false;
    pthread_key_t key {};
    char dir[kDirMax + 1] = {};
    char live_path[kDirMax + sizeof(kLiveName)] = {};
    FILE* live = nullptr;
    // Bytes in the live file: its size when opened plus what the log wrote
    // since, so that no line pays for a stat of the file.
    int64_t live_size = 0;
    rv_vector* archives = nullptr;  // archive names, oldest first
};

LogState g_log;
// Read by signal handlers, so kept outside the mutex.
std::atomic<int> g_signal_fd {-1};
// Statically initialised so that lines logged before ravo_log_init, or while
// it runs on another thread, are serialised too.
ravo_Mutex g_log_mutex {PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP};

class Locked {
public:
    Locked() { ravo_MutexLock(&g_log_mutex); }
    ~Locked() { ravo_MutexUnlock(&g_log_mutex); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
};

// A crash takes the file over: from then on no other thread starts a write
// to it, and the crash path waits, for a bounded time, for one under way, so
// that every line in the file is whole and in order. A writer announces
// itself (its thread id) before it looks whether the file was taken over; the
// crash path takes it over before it looks for a writer. Both sequentially
// consistent, so one of them always sees the other.
std::atomic<bool> g_taken_over {false};
std::atomic<pid_t> g_file_writer {0};
static_assert(std::atomic<pid_t>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "read in signal handlers");

pid_t own_thread_id()
{
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

// REQUIRES: the log mutex is held, so that writers take turns. While it
// lives, the file is this thread's, unless `ok` says the crash path has it.
class FileTurn {
public:
    FileTurn()
    {
        thread_local const pid_t self = own_thread_id();
        g_file_writer.store(self);
        ok = !g_taken_over.load();
        if (!ok)
            g_file_writer.store(0);
    }
    ~FileTurn()
    {
        if (ok)
            g_file_writer.store(0);
    }
    FileTurn(const FileTurn&) = delete;
    FileTurn& operator=(const FileTurn&) = delete;

    bool ok;
};

// Defined with the deferred lines, further down.
void write_waiting_lines();
void write_any_line(const char* line, bool toConsole, bool deferrable);

// Only names the rotation itself writes are ever archived or deleted; the
// folder also holds databases and other files.
bool is_archive_name(const char* name)
{
    for (size_t i = 0; i < kArchiveNameDigits; ++i) {
        if (name[i] < '0' || name[i] > '9')
            return false;
    }
    return std::strcmp(name + kArchiveNameDigits, ".log") == 0;
}

__attribute__((format(printf, 1, 2))) void print_console(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fflush(stdout);
}

// Appends to a fixed buffer, keeping room for the line end, and remembers
// whether anything was cut.
class LineWriter {
public:
    LineWriter(char* buffer, size_t size) : m_buffer(buffer), m_limit(size - kLineEnd) {}

    void put(const char* text, size_t length)
    {
        size_t room = m_limit - m_pos;
        if (length > room) {
            length = room;
            m_cut = true;
        }
        std::memcpy(m_buffer + m_pos, text, length);
        m_pos += length;
    }
    void put(const char* text) { put(text, std::strlen(text)); }
    void put_number(int64_t value)
    {
        char digits[24];
        size_t n = 0;
        uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
        do {
            digits[sizeof(digits) - 1 - n++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (value < 0)
            digits[sizeof(digits) - 1 - n++] = '-';
        put(digits + sizeof(digits) - n, n);
    }
    // The message goes straight into the rest of the buffer.
    void put_formatted(const char* format, va_list args)
    {
        size_t room = m_limit - m_pos;
        int n = std::vsnprintf(m_buffer + m_pos, room + 1, format, args);
        if (n < 0) {
            put("<output log too many!>");
            return;
        }
        if (static_cast<size_t>(n) > room) {
            n = static_cast<int>(room);
            m_cut = true;
        }
        m_pos += static_cast<size_t>(n);
    }

    const char* finish()
    {
        if (m_cut)
            m_pos = ravo_utf8_prefix(m_buffer, m_pos);
        m_buffer[m_pos++] = '\r';
        m_buffer[m_pos++] = '\n';
        m_buffer[m_pos] = '\0';
        return m_buffer;
    }

private:
    char* m_buffer;
    size_t m_limit;
    size_t m_pos = 0;
    bool m_cut = false;
};

const char* base_name(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

void build_line(LineWriter& out, const char* file, const char* func, int line, int level, const char* format,
                va_list args)
{
    if (level < 0 || level >= kLevels)
        level = level < 0 ? 0 : kLevels - 1;
    out.put(ltexts[level]);

    ravo_time_value now;
    ravo_time_fields t;
    ravo_time_now(&now);
    ravo_time_decode(&now, &t);
    out.put_number(t.year);
    out.put("-");
    out.put_number(t.month);
    out.put("-");
    out.put_number(t.day);
    out.put(" ");
    out.put_number(t.hour);
    out.put(":");
    out.put_number(t.minute);
    out.put(":");
    out.put_number(t.second);
    out.put(":");
    out.put_number(t.milliseconds);

    out.put(" threadid(");
    // A system call per line otherwise; a thread keeps its id.
    thread_local const uint32_t thread_id = static_cast<uint32_t>(::gettid());
    out.put_number(thread_id);
    out.put(") [");
    out.put(base_name(file ? file : ""));
    out.put(":");
    out.put_number(line);
    out.put(" ");
    out.put(func ? func : "");
    out.put("] ");
    if (format)
        out.put_formatted(format, args);
}

void free_archives()
{
    if (!g_log.archives)
        return;
    while (rv_vector_size(g_log.archives) > 0)
        rv_vector_erase_delete(g_log.archives, 0, del_char_fun);
    rv_vector_delete(g_log.archives);
    g_log.archives = nullptr;
}

void load_archives()
{
    g_log.archives = rv_vector_new_default();
    rv_vector names;
    rv_vector_construct(&names, 16);
    if (!g_log.archives || ravo_file_getsubfilelist(g_log.dir, &names) != 0)
        print_console("%s", "scan log files failed");
    for (int32_t i = 0; i < rv_vector_size(&names); ++i) {
        auto* name = static_cast<char*>(rv_vector_at(&names, i));
        if (g_log.archives && is_archive_name(name)) {
            int32_t before = rv_vector_size(g_log.archives);
            if (rv_vector_push_back(g_log.archives, name) > before)
                continue;
        }
        std::free(name);
    }
    rv_vector_destruct(&names);
    if (g_log.archives)
        rv_vector_sort(g_log.archives, str_cmp);
}

// Adds a fresh archive and deletes the oldest ones beyond the number kept.
void add_archive(const char* name)
{
    if (!g_log.archives)
        return;
    char* copy = ::strdup(name);
    int32_t before = rv_vector_size(g_log.archives);
    if (!copy || rv_vector_push_back(g_log.archives, copy) == before) {
        std::free(copy);
        return;
    }
    char path[sizeof(g_log.dir) + 32];
    while (rv_vector_size(g_log.archives) > RAVO_LOG_ARCHIVES_KEPT) {
        std::snprintf(path, sizeof(path), "%s%s", g_log.dir, static_cast<const char*>(rv_vector_at(g_log.archives, 0)));
        ravo_file_delete(path);
        rv_vector_erase_delete(g_log.archives, 0, del_char_fun);
    }
}

// REQUIRES: the log mutex is held and the log is initialised.
void rotate_if_full()
{
    if (!g_log.live || g_log.live_size < RAVO_LOG_ROTATE_SIZE)
        return;
    ravo_time_value now;
    ravo_time_fields t;
    ravo_time_now(&now);
    ravo_time_decode(&now, &t);
    char name[80];
    std::snprintf(name, sizeof(name), "%.4d%.2d%.2d%.2d%.2d%.2d.log", int(t.year), int(t.month), int(t.day),
                  int(t.hour), int(t.minute), int(t.second));
    char path[sizeof(g_log.dir) + sizeof(name)];
    std::snprintf(path, sizeof(path), "%s%s", g_log.dir, name);
    // A second rotation within the same second (or after the clock went
    // back) would overwrite an archive; the live file grows on until a fresh
    // name comes up instead.
    if (ravo_file_exists(path))
        return;

    if (g_log.live) {
        ravo_file_close(g_log.live);
        g_log.live = nullptr;
    }
    if (ravo_file_move(g_log.live_path, path) != 0)
        print_console("\nsave log file %s failed\n", g_log.live_path);
    else
        add_archive(name);
    ravo_open_log_file();
}

}  // namespace

int ravo_log_init(const char* dir)
{
    Locked lock;
    if (g_log.initialised)
        return 0;
    if (!dir || !*dir)
        return EINVAL;
    size_t length = std::strlen(dir);
    bool has_slash = dir[length - 1] == '/';
    if (length + (has_slash ? 0 : 1) > kDirMax)
        return ENAMETOOLONG;
    int err = pthread_key_create(&g_log.key, nullptr);
    if (err != 0)
        return err;
    ravo_foundation_set_exitfun(ravo_log_shutdown);

    std::snprintf(g_log.dir, sizeof(g_log.dir), "%s%s", dir, has_slash ? "" : "/");
    std::snprintf(g_log.live_path, sizeof(g_log.live_path), "%s%s", g_log.dir, kLiveName);
    g_log.initialised = true;
    load_archives();
    ravo_open_log_file();
    return 0;
}

int ravo_log_shutdown()
{
    Locked lock;
    write_waiting_lines();
    if (g_log.live) {
        ravo_file_close(g_log.live);
        g_log.live = nullptr;
    }
    int signal_fd = g_signal_fd.exchange(-1);
    if (signal_fd >= 0)
        ::close(signal_fd);
    int result = 0;
    if (g_log.initialised)
        result = pthread_key_delete(g_log.key);
    free_archives();
    g_log.dir[0] = '\0';
    g_log.live_path[0] = '\0';
    g_log.initialised = false;
    return result;
}

namespace ravo_log_detail {

std::atomic<int> max_level {-1};

int choose_max_level()
{
#ifdef NDEBUG
    int level = RAVO_LOG_LEVEL_INFO;
#else
    int level = RAVO_LOG_LEVEL_DETRC;
#endif
    if (const char* wanted = std::getenv("CORVELA_LOG_LEVEL"); wanted && *wanted) {
        if (wanted[0] >= '0' && wanted[0] <= '6' && wanted[1] == '\0') {
            level = wanted[0] - '0';
        } else {
            static const char* const names[] = {"fatal", "error", "warn", "info", "debug", "trace", "detrc"};
            for (int i = 0; i < kLevels; ++i) {
                if (::strcasecmp(wanted, names[i]) == 0)
                    level = i;
            }
        }
    }
    // A level set meanwhile by another thread wins.
    int expected = -1;
    max_level.compare_exchange_strong(expected, level, std::memory_order_relaxed);
    return max_level.load(std::memory_order_relaxed);
}

}  // namespace ravo_log_detail

void ravo_log_set_max_level(int level)
{
    ravo_log_detail::max_level.store(std::clamp(level, 0, kLevels - 1), std::memory_order_relaxed);
}

void ravo_log(const char* file, const char* func, int line, int level, const char* format, va_list args)
{
    if (!ravo_log_enabled(std::clamp(level, 0, kLevels - 1)))
        return;
    char buffer[RAVO_LOG_LINE_MAX];
    LineWriter out(buffer, sizeof(buffer));
    build_line(out, file, func, line, level, format, args);
    write_any_line(out.finish(), true, level >= RAVO_LOG_LEVEL_INFO);
}

#define RAVO_LOG_AT_LEVEL(level)                           \
    va_list args;                                          \
    va_start(args, format);                                \
    ravo_log(file, func, line, level, format, args);       \
    va_end(args)

void ravo_log_1(const char* file, const char* func, int line, const char* format, ...)
{
    RAVO_LOG_AT_LEVEL(RAVO_LOG_LEVEL_ERROR);
}

void ravo_log_2(const char* file, const char* func, int line, const char* format, ...)
{
    RAVO_LOG_AT_LEVEL(RAVO_LOG_LEVEL_WARN);
}

void ravo_log_3(const char* file, const char* func, int line, const char* format, ...)
{
    RAVO_LOG_AT_LEVEL(RAVO_LOG_LEVEL_INFO);
}

void ravo_log_4(const char* file, const char* func, int line, const char* format, ...)
{
    RAVO_LOG_AT_LEVEL(RAVO_LOG_LEVEL_DEBUG);
}

void ravo_log_6(const char* file, const char* func, int line, const char* format, ...)
{
    RAVO_LOG_AT_LEVEL(RAVO_LOG_LEVEL_DETRC);
}

#undef RAVO_LOG_AT_LEVEL

namespace {

// REQUIRES: the log mutex is held. Writes text of whole lines (one or many).
void write_text(const char* text, size_t length, bool toConsole)
{
    if (length == 0)
        return;
    // The text is never a format.
    if (toConsole) {
        std::fwrite(text, 1, length, stdout);
        std::fflush(stdout);
    }
    if (!g_log.initialised)
        return;
    if (g_log.live) {
        auto written = static_cast<int32_t>(length);
        if (ravo_file_write(g_log.live, text, &written) != 0 || ravo_file_flush(g_log.live) != 0) {
            print_console("%s", "\nwrite to log failed\n");
            ravo_open_log_file();
            return;
        }
        g_log.live_size += written;
    }
    rotate_if_full();
}

// Deferred lines: in a release build the lines of INFO and below (one per
// request and answer) are not written on the caller's path. They gather in a
// fixed ring of bytes that a writer thread writes out, console and file, at
// most kDeferredDelay after the first of them, so a burst of lines costs two
// writes instead of two per line and the caller no system call at all. A
// line of WARN and above first writes what waits, then itself, in the order
// logged; so do ravo_log_flush and the shutdown at exit. A line that finds
// the ring full is written the same way. The ring is plain memory between
// two atomic positions, so that a crash handler can write what waits with
// write(2) alone (ravo_log_write_waiting_from_signal).
constexpr auto kDeferredDelay = std::chrono::milliseconds(50);
// This much waiting is written at once.
constexpr size_t kDeferredHighWater = 256 * 1024;
constexpr size_t kRingBytes = 1024 * 1024;
// Before each line: 'c' (console and file) or 'f' (file only), then its
// length in four bytes, least significant first.
constexpr size_t kHeaderBytes = 5;
static_assert(kRingBytes >= kDeferredHighWater + RAVO_LOG_LINE_MAX + kHeaderBytes);

char g_ring[kRingBytes];
// Positions in the stream of bytes ever stored (a byte lives at its position
// modulo kRingBytes; 64 bits never wrap). Producers store bytes, then advance
// `g_ring_end`, under Deferred::mutex; whoever writes the waiting lines holds
// the log mutex and advances `g_ring_written` only after writing them, so no
// producer reuses bytes that are not written yet.
std::atomic<uint64_t> g_ring_end {0};
std::atomic<uint64_t> g_ring_written {0};
static_assert(std::atomic<uint64_t>::is_always_lock_free, "read in signal handlers");

struct Deferred {
    std::mutex mutex;
    std::condition_variable wake;
    bool writerStarted = false;
    bool lingering = false; // the writer is waiting out kDeferredDelay
};

// Never destroyed: the writer thread and exit functions outlive static
// destruction.
Deferred& deferred()
{
    static Deferred* state = new Deferred;
    return *state;
}

std::atomic<int> g_deferred_mode {-1}; // -1 until chosen, then 0 or 1

bool deferring()
{
    int mode = g_deferred_mode.load(std::memory_order_relaxed);
    if (mode < 0) {
#ifdef NDEBUG
        mode = 1;
#else
        mode = 0;
#endif
        int expected = -1;
        g_deferred_mode.compare_exchange_strong(expected, mode, std::memory_order_relaxed);
        mode = g_deferred_mode.load(std::memory_order_relaxed);
    }
    return mode == 1;
}

uint64_t waiting_bytes()
{
    return g_ring_end.load(std::memory_order_acquire) - g_ring_written.load(std::memory_order_acquire);
}

void ring_copy_in(uint64_t at, const char* from, size_t length)
{
    const size_t offset = static_cast<size_t>(at % kRingBytes);
    const size_t first = std::min(length, kRingBytes - offset);
    std::memcpy(g_ring + offset, from, first);
    std::memcpy(g_ring, from + first, length - first);
}

void ring_copy_out(uint64_t at, char* to, size_t length)
{
    const size_t offset = static_cast<size_t>(at % kRingBytes);
    const size_t first = std::min(length, kRingBytes - offset);
    std::memcpy(to, g_ring + offset, first);
    std::memcpy(to + first, g_ring, length - first);
}

// Plain loops: also read by the signal handler.
void ring_header_at(uint64_t at, char& kind, uint32_t& length)
{
    unsigned char header[kHeaderBytes];
    for (size_t i = 0; i < kHeaderBytes; ++i)
        header[i] = static_cast<unsigned char>(g_ring[(at + i) % kRingBytes]);
    kind = static_cast<char>(header[0]);
    length = uint32_t(header[1]) | uint32_t(header[2]) << 8 | uint32_t(header[3]) << 16 | uint32_t(header[4]) << 24;
}

// REQUIRES: the log mutex is held (so that no other line is written between
// taking the waiting lines and writing them).
void write_waiting_lines()
{
    // The waiting lines are the crash path's once it has the file; they stay
    // where they are.
    FileTurn turn;
    if (!turn.ok)
        return;
    const uint64_t from = g_ring_written.load(std::memory_order_acquire);
    const uint64_t to = g_ring_end.load(std::memory_order_acquire);
    if (from == to)
        return;
    std::string console, fileOnly, order;
    std::vector<size_t> lengths;
    console.reserve(static_cast<size_t>(to - from));
    for (uint64_t at = from; at < to;) {
        char kind = 0;
        uint32_t length = 0;
        ring_header_at(at, kind, length);
        std::string& into = kind == 'c' ? console : fileOnly;
        const size_t old = into.size();
        into.resize(old + length);
        ring_copy_out(at + kHeaderBytes, into.data() + old, length);
        order.push_back(kind);
        lengths.push_back(length);
        at += kHeaderBytes + length;
    }
    // Runs of console lines are written in one piece.
    size_t atConsole = 0, atFile = 0, i = 0;
    while (i < order.size()) {
        const bool toConsole = order[i] == 'c';
        size_t run = 0;
        for (; i < order.size() && (order[i] == 'c') == toConsole; ++i)
            run += lengths[i];
        if (toConsole) {
            write_text(console.data() + atConsole, run, true);
            atConsole += run;
        } else {
            write_text(fileOnly.data() + atFile, run, false);
            atFile += run;
        }
    }
    g_ring_written.store(to, std::memory_order_release);
}

void writer_loop()
{
    Deferred& state = deferred();
    for (;;) {
        {
            std::unique_lock guard(state.mutex);
            state.lingering = false;
            state.wake.wait(guard, [] { return waiting_bytes() != 0; });
            state.lingering = true;
            state.wake.wait_for(guard, kDeferredDelay, [] { return waiting_bytes() >= kDeferredHighWater; });
        }
        Locked lock;
        write_waiting_lines();
    }
}

void flush_at_exit()
{
    Locked lock;
    write_waiting_lines();
}

// False when the ring has no room for the line.
bool defer_line(const char* line, size_t length, bool toConsole)
{
    Deferred& state = deferred();
    const size_t stored = kHeaderBytes + length;
    bool notify = false;
    {
        std::lock_guard guard(state.mutex);
        if (!state.writerStarted) {
            state.writerStarted = true;
            std::thread(writer_loop).detach();
            std::atexit(flush_at_exit);
        }
        const uint64_t end = g_ring_end.load(std::memory_order_relaxed);
        const uint64_t written = g_ring_written.load(std::memory_order_acquire);
        if (end - written + stored > kRingBytes)
            return false;
        const auto size = static_cast<uint32_t>(length);
        const char header[kHeaderBytes] = {toConsole ? 'c' : 'f', static_cast<char>(size & 0xff),
                                           static_cast<char>(size >> 8 & 0xff), static_cast<char>(size >> 16 & 0xff),
                                           static_cast<char>(size >> 24 & 0xff)};
        ring_copy_in(end, header, kHeaderBytes);
        ring_copy_in(end + kHeaderBytes, line, length);
        g_ring_end.store(end + stored, std::memory_order_release);
        notify = (end == written && !state.lingering) || end + stored - written >= kDeferredHighWater;
    }
    if (notify)
        state.wake.notify_one();
    return true;
}

void write_any_line(const char* line, bool toConsole, bool deferrable)
{
    if (!line)
        return;
    if (deferrable && deferring() && defer_line(line, std::strlen(line), toConsole))
        return;
    Locked lock;
    write_waiting_lines();
    FileTurn turn;
    if (turn.ok)
        write_text(line, std::strlen(line), toConsole);
}

// Signal-safe: write(2) until done, retrying interrupted calls.
void write_all(int fd, const char* bytes, size_t length)
{
    while (length > 0) {
        const ssize_t n = ::write(fd, bytes, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        bytes += n;
        length -= static_cast<size_t>(n);
    }
}

void write_ring_to(int fd, uint64_t at, size_t length)
{
    const size_t offset = static_cast<size_t>(at % kRingBytes);
    const size_t first = length < kRingBytes - offset ? length : kRingBytes - offset;
    write_all(fd, g_ring + offset, first);
    write_all(fd, g_ring, length - first);
}

} // namespace

void writeLog(const char* line)
{
    write_any_line(line, true, false);
}

void ravo_log_flush()
{
    Locked lock;
    write_waiting_lines();
}

void ravo_log_set_deferred(bool deferred)
{
    ravo_log_flush();
    g_deferred_mode.store(deferred ? 1 : 0, std::memory_order_relaxed);
}

void ravo_log_file_only(const char* file, const char* func, int line, int level, const char* format, ...)
{
    if (!ravo_log_enabled(std::clamp(level, 0, kLevels - 1)))
        return;
    char buffer[RAVO_LOG_LINE_MAX];
    LineWriter out(buffer, sizeof(buffer));
    va_list args;
    va_start(args, format);
    build_line(out, file, func, line, level, format, args);
    va_end(args);
    write_any_line(out.finish(), false, level >= RAVO_LOG_LEVEL_INFO);
}

void ravo_open_log_file()
{
    Locked lock;
    if (!g_log.initialised)
        return;
    if (g_log.live) {
        ravo_file_close(g_log.live);
        g_log.live = nullptr;
    }
    // The log holds personal data: owner only, also for a file an older
    // build left readable.
    int fd = ::open(g_log.live_path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    struct stat status {};
    if (fd >= 0 && ::fchmod(fd, 0600) == 0 && ::fstat(fd, &status) == 0)
        g_log.live = ::fdopen(fd, "ab");
    g_log.live_size = g_log.live ? static_cast<int64_t>(status.st_size) : 0;
    if (!g_log.live) {
        if (fd >= 0)
            ::close(fd);
        print_console("\nopen %s failed\n", g_log.live_path);
        return;
    }
    // The signal descriptor keeps its number; dup3 swaps the file under it
    // in one step.
    int signal_fd = g_signal_fd.load();
    if (signal_fd < 0)
        g_signal_fd.store(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    else
        ::dup3(fd, signal_fd, O_CLOEXEC);
}

int ravo_log_signal_fd()
{
    return g_signal_fd.load();
}

void ravo_log_write_waiting_from_signal()
{
    const int savedErrno = errno;
    // One crash path at a time; a second crashing thread leaves the lines to
    // the first.
    if (g_taken_over.exchange(true)) {
        errno = savedErrno;
        return;
    }
    // A write under way on another thread ends first (a write of whole lines
    // takes microseconds); one of this thread's own, cut by the crash, would
    // never end. A writer stopped for good (a second fault) is not waited for
    // longer than the bound.
    const pid_t self = own_thread_id();
    constexpr long kPollNanoseconds = 1000000;
    constexpr int kMostPolls = 2000;
    for (int poll = 0; poll < kMostPolls; ++poll) {
        const pid_t writer = g_file_writer.load();
        if (writer == 0 || writer == self)
            break;
        const timespec pause {0, kPollNanoseconds};
        ::nanosleep(&pause, nullptr);
    }
    const int fd = g_signal_fd.load();
    const uint64_t to = g_ring_end.load(std::memory_order_acquire);
    uint64_t at = g_ring_written.load(std::memory_order_acquire);
    // Positions read while another thread moved them may not match; then
    // nothing is trusted.
    if (to < at || to - at > kRingBytes) {
        errno = savedErrno;
        return;
    }
    while (to - at >= kHeaderBytes) {
        char kind = 0;
        uint32_t length = 0;
        ring_header_at(at, kind, length);
        if ((kind != 'c' && kind != 'f') || length >= RAVO_LOG_LINE_MAX || to - at - kHeaderBytes < length)
            break;
        if (kind == 'c')
            write_ring_to(STDOUT_FILENO, at + kHeaderBytes, length);
        if (fd >= 0)
            write_ring_to(fd, at + kHeaderBytes, length);
        at += kHeaderBytes + length;
    }
    errno = savedErrno;
}

void del_char_fun(void* name)
{
    std::free(name);
}

int str_cmp(const void* a, const void* b)
{
    return std::strcmp(static_cast<const char*>(a), static_cast<const char*>(b));
}
