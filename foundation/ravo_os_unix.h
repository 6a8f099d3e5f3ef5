#pragma once
// Start and stop of the foundation library, its table of exit functions, the
// registry of named threads and the assertion hook. ravo_foundation_init and
// ravo_foundation_shutdown run on the main thread; any thread may register
// itself.

#include <pthread.h>

#include <cstdint>

using ravo_exit_fun = int (*)();

// A registered thread; owned by the caller of ravo_thread_register.
struct ravo_thread {
    char name[32] = {};
    pthread_t handle {};
};

// Starts the log in `log_dir` and registers the calling thread as the main
// thread. Failures are logged; always returns 0.
int ravo_foundation_init(const char* log_dir);
// Runs the exit functions, last registered first, and empties the table.
// The log's own exit function returns it to its uninitialised state, so a
// later ravo_foundation_init starts afresh. Returns 0.
int ravo_foundation_shutdown();
// Returns 0, or 3 when all 32 slots are taken (nothing is stored then).
int ravo_foundation_set_exitfun(ravo_exit_fun fun);

// Registers the calling thread as "mainthread<address>". Returns 0 or the
// platform's error.
int ravo_thread_init();
// Fills `record` for the calling thread. The name is `format` (or "thr%p"
// when null) applied to the record's address, cut to 31 bytes.
// REQUIRES: format's only conversion, if any, is one %p.
int ravo_thread_register(const char* format, ravo_thread* record);
int ravo_thread_tls_alloc(pthread_key_t* key);
int ravo_thread_tls_delete(pthread_key_t key);
pthread_t ravo_thread_get_id();

// The assertion hook: a failed assertion never stops the program.
void __ravo_assert(int condition, const char* file);
