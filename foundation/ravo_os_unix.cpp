/*
 * Brings the foundation up and down and keeps track of registered threads. Startup opens the log
 * before it registers the main thread, so that registration has a log to write to. Registration
 * fills the caller's record and marks the thread under one process-wide key. Exit functions gather
 * in a fixed table until shutdown takes them out and runs them.
 */
#include "foundation/ravo_os_unix.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "foundation/ravo_log.h"
#include "foundation/ravo_utf8.h"

namespace {

constexpr int kExitSlots = 32;
constexpr int kExitTableFull = 3;

struct ExitTable {
    ravo_exit_fun funs[kExitSlots] = {};
    int count = 0;
};

// Guards the exit table and the creation of the thread key.
std::mutex g_runtime_mutex;
ExitTable g_exits;
pthread_key_t g_thread_key {};
bool g_thread_key_made = false;
ravo_thread g_main_thread;

// Creates the key once. After a failure the flag stays false, so the next caller tries again.
int ensure_thread_key()
{
    std::lock_guard lock(g_runtime_mutex);
    if (g_thread_key_made)
        return 0;
    int err = ravo_thread_tls_alloc(&g_thread_key);
    g_thread_key_made = err == 0;
    return err;
}

void set_name(ravo_thread* record, const char* format)
{
    char* name = record->name;
    size_t size = sizeof(record->name);
    size_t length = 0;
    if (std::strchr(format, '%')) {
        int n = std::snprintf(name, size, format, static_cast<void*>(record));
        length = n < 0 ? 0 : static_cast<size_t>(n);
    } else {
        length = std::strlen(format);
        std::memcpy(name, format, length < size ? length : size - 1);
    }
    // Both branches leave the untruncated length here, so 32 or more means the name was cut. A
    // 40-byte name keeps 31 bytes, or fewer if that would split a character.
    if (length >= size)
        length = ravo_utf8_prefix(name, size - 1);
    name[length] = '\0';
}

}  // namespace

int ravo_foundation_init(const char* log_dir)
{
    int err = ravo_log_init(log_dir);
    if (err != 0)
        RAVO_LOG_INFO("ravo_log_init error=%d", err);
    err = ravo_thread_init();
    if (err != 0)
        RAVO_LOG_INFO("ravo_thread_init error=%d", err);
    return 0;
}

int ravo_foundation_shutdown()
{
    // The functions run from a copy with the lock released: g_runtime_mutex is not recursive, so
    // an exit function that registers another would otherwise deadlock. Its entry lands in the
    // emptied table and waits for the next shutdown.
    ExitTable exits;
    {
        std::lock_guard lock(g_runtime_mutex);
        exits = g_exits;
        g_exits = {};
    }
    for (int i = exits.count - 1; i >= 0; --i)
        exits.funs[i]();
    return 0;
}

int ravo_foundation_set_exitfun(ravo_exit_fun fun)
{
    std::lock_guard lock(g_runtime_mutex);
    if (g_exits.count >= kExitSlots)
        return kExitTableFull;
    g_exits.funs[g_exits.count++] = fun;
    return 0;
}

int ravo_thread_init()
{
    int err = ensure_thread_key();
    if (err != 0)
        return err;
    return ravo_thread_register("mainthread%p", &g_main_thread);
}

int ravo_thread_register(const char* format, ravo_thread* record)
{
    if (!record)
        return EINVAL;
    int err = ensure_thread_key();
    if (err != 0)
        return err;
    if (pthread_getspecific(g_thread_key))
        RAVO_LOG_INFO("ravo_os_unix, info:re_registed existing");

    *record = {};
    record->handle = pthread_self();
    set_name(record, format ? format : "thr%p");

    // The value is the thread's handle, not the record's address, so the key never refers to
    // memory the caller owns.
    err = pthread_setspecific(g_thread_key, reinterpret_cast<void*>(record->handle));
    if (err != 0) {
        *record = {};
        RAVO_LOG_INFO("%s %s\n", record->name, "thread register failed");
    } else {
        RAVO_LOG_INFO("%s %s\n", record->name, "thread register success");
    }
    return err;
}

int ravo_thread_tls_alloc(pthread_key_t* key)
{
    // No destructor is given, so nothing runs on the stored value when a thread ends.
    return pthread_key_create(key, nullptr);
}

int ravo_thread_tls_delete(pthread_key_t key)
{
    return pthread_key_delete(key);
}

pthread_t ravo_thread_get_id()
{
    return pthread_self();
}

void __ravo_assert(int, const char*) {}
