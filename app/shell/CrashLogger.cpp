#include "app/shell/CrashLogger.h"

#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <execinfo.h>
#include <string>
#include <typeinfo>

#include "foundation/ravo_log.h"

namespace {

std::terminate_handler gPreviousUncaughtHandler = nullptr;

// By name: Linux has no SIGEMT, so it is left out.
constexpr int kLoggedSignals[] = {
    SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGFPE, SIGBUS, SIGSEGV, SIGSYS, SIGPIPE, SIGALRM, SIGXCPU, SIGXFSZ,
};

bool isFaultSignal(int signalNumber)
{
    switch (signalNumber) {
    case SIGSEGV:
    case SIGBUS:
    case SIGILL:
    case SIGFPE:
    case SIGTRAP:
    case SIGABRT:
    case SIGSYS:
        return true;
    default:
        return false;
    }
}

std::string exceptionName(std::exception_ptr exception)
{
    const std::type_info* type = abi::__cxa_current_exception_type();
    std::string name = "unknown";
    if (type) {
        int status = 0;
        char* demangled = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
        name = (status == 0 && demangled) ? demangled : type->name();
        std::free(demangled);
    }
    try {
        if (exception)
            std::rethrow_exception(exception);
    } catch (const std::exception& e) {
        name += ": ";
        name += e.what();
    } catch (...) {
    }
    return name;
}

void terminateHandler()
{
    if (std::exception_ptr current = std::current_exception())
        MyUncaughtExceptionHandler(current);
    // The abort reaches stacktrace through SIGABRT, which logs the stack.
    std::abort();
}

} // namespace

void stacktrace(int signalNumber, siginfo_t*, void*)
{
    void* frames[kCrashBacktraceFrames];
    const int count = backtrace(frames, kCrashBacktraceFrames);
    char** symbols = backtrace_symbols(frames, count);
    for (int i = 0; i < count; ++i)
        ravo_log_1(__FILE__, "stacktrace", __LINE__, "%s", symbols ? symbols[i] : "?");
    std::free(symbols);

    if (isFaultSignal(signalNumber)) {
        // Resuming would run the faulting code again.
        struct sigaction fallback { };
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        sigaction(signalNumber, &fallback, nullptr);
        raise(signalNumber);
    }
}

void MyUncaughtExceptionHandler(std::exception_ptr exception)
{
    std::printf("uncaught %s\n", exceptionName(exception).c_str());
    std::fflush(stdout);
}

void installCrashLogger()
{
    struct sigaction action { };
    action.sa_sigaction = stacktrace;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO;
    for (int signalNumber : kLoggedSignals)
        sigaction(signalNumber, &action, nullptr);

    gPreviousUncaughtHandler = std::set_terminate(terminateHandler);
}

void restoreUncaughtExceptionHandler()
{
    std::set_terminate(gPreviousUncaughtHandler);
}
