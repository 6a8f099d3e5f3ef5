#pragma once
// The log's deferred lines. In a release build (NDEBUG) the lines of INFO and
// the more detailed levels are not written on the caller's path: a writer
// thread writes them, console and file, within 50 ms, in the order logged. A
// line of WARN and above is written at once, after every line logged before
// it; so is what waits at ravo_log_flush, at ravo_log_shutdown and at exit.
// Other builds write every line at once.

// Writes every waiting line now. Any thread.
void ravo_log_flush();
// Turns deferred lines on or off for the rest of the process (writing what
// waits first); the build chooses until then.
void ravo_log_set_deferred(bool deferred);

// For a signal handler that is about to end the process: writes the waiting
// lines with write(2) to standard output and to the live file
// (ravo_log_signal_fd), so that a crash report keeps the lines before it.
// Async-signal-safe: no lock, no allocation. The first call takes the file
// over for good: it waits (2 s at most) for a write under way on another
// thread, and no other thread writes to the file after it, so every line in
// it stays whole. Call it only on the way to the process's end.
void ravo_log_write_waiting_from_signal();
