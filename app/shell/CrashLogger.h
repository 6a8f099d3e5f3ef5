#pragma once
// The crash logger installed before anything else runs: fatal and abnormal
// signals write the call stack into the foundation log, and an exception that
// no code caught is named on standard output before the abort logs its stack.

#include <csignal>
#include <exception>

// The signal handler. It writes the stack straight to the log's signal
// descriptor with async-signal-safe calls only, on an alternate stack, so a
// fault inside malloc or a stack overflow is logged too. Fault signals end
// the process after logging (the default action is restored and the signal
// raised again); the others, such as SIGPIPE and SIGALRM, are logged and the
// program continues.
void stacktrace(int signalNumber, siginfo_t* info, void* context);

// Ends the process by `signalNumber` with its default action, once the
// application has stopped on it (SIGINT, SIGTERM): the log's waiting lines
// are written first. Not for use inside a signal handler.
void endBySignal(int signalNumber);

// Prints "uncaught <name>" for the exception.
void MyUncaughtExceptionHandler(std::exception_ptr exception);

// Installs the signal handler and the uncaught-exception handler, saving the
// previous uncaught-exception handler.
void installCrashLogger();
// Puts the saved uncaught-exception handler back (at termination).
void restoreUncaughtExceptionHandler();

// Most frames one backtrace logs.
constexpr int kCrashBacktraceFrames = 128;
