#include "app/shell/CrashLogger.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <execinfo.h>
#include <string>
#include <sys/mman.h>
#include <typeinfo>
#include <unistd.h>

#include "foundation/ravo_log.h"
#include "foundation/ravo_log_flush.h"

namespace {

std::terminate_handler gPreviousUncaughtHandler = nullptr;

// By name: Linux has no SIGEMT, so it is left out.
constexpr int kLoggedSignals[] = {
    SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGFPE, SIGBUS, SIGSEGV, SIGSYS, SIGPIPE, SIGALRM, SIGXCPU, SIGXFSZ,
};

// Room for the handler when the thread's own stack has overflowed.
constexpr std::size_t kAlternateStackBytes = 256 * 1024;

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

// Signal-safe output: fixed text and numbers through write(2) only.
class SignalLine {
public:
    void put(const char* text)
    {
        while (*text && m_length < sizeof(m_buffer))
            m_buffer[m_length++] = *text++;
    }
    void putNumber(long value)
    {
        char digits[24];
        std::size_t count = 0;
        unsigned long magnitude = value < 0 ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
        do {
            digits[count++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0 && count < sizeof(digits));
        if (value < 0)
            put("-");
        while (count > 0 && m_length < sizeof(m_buffer))
            m_buffer[m_length++] = digits[--count];
    }
    void writeTo(int fd)
    {
        std::size_t done = 0;
        while (done < m_length) {
            const ssize_t n = ::write(fd, m_buffer + done, m_length - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        m_length = 0;
    }

private:
    char m_buffer[160];
    std::size_t m_length = 0;
};

void putPrefix(SignalLine& line, const char* level, const char* function)
{
    line.put(level);
    line.put(" threadid(");
    line.putNumber(static_cast<long>(::gettid()));
    line.put(") [CrashLogger.cpp ");
    line.put(function);
    line.put("] ");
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

// The main thread's stack may overflow; the handler then runs here.
void installAlternateStack()
{
    static void* stack = nullptr;
    if (stack)
        return;
    void* memory = ::mmap(nullptr, kAlternateStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return;
    stack_t alternate {};
    alternate.ss_sp = memory;
    alternate.ss_size = kAlternateStackBytes;
    if (::sigaltstack(&alternate, nullptr) != 0) {
        ::munmap(memory, kAlternateStackBytes);
        return;
    }
    stack = memory;
}

} // namespace

// Runs in any state the process may be in, even inside malloc with its lock
// held: only async-signal-safe calls, no allocation, no log lock.
void stacktrace(int signalNumber, siginfo_t*, void*)
{
    const int savedErrno = errno;
    const bool fault = isFaultSignal(signalNumber);
    // The lines that explain a crash may still wait for the log's writer
    // thread; they go first. After a signal the program survives (SIGPIPE,
    // SIGALRM), the writer thread writes them as usual.
    if (fault)
        ravo_log_write_waiting_from_signal();
    int fd = ravo_log_signal_fd();
    if (fd < 0)
        fd = STDERR_FILENO;

    SignalLine line;
    putPrefix(line, "[FATAL:]", "signal");
    line.put("signal ");
    line.putNumber(signalNumber);
    line.put("\r\n");
    line.writeTo(fd);

    void* frames[kCrashBacktraceFrames];
    const int count = backtrace(frames, kCrashBacktraceFrames);
    for (int i = 0; i < count; ++i) {
        putPrefix(line, "[ERROR:]", "stacktrace");
        line.writeTo(fd);
        backtrace_symbols_fd(frames + i, 1, fd);
    }

    if (fault) {
        // Resuming would run the faulting code again.
        struct sigaction fallback { };
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        sigaction(signalNumber, &fallback, nullptr);
        raise(signalNumber);
    }
    errno = savedErrno;
}

void endBySignal(int signalNumber)
{
    ravo_log_flush();
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

void MyUncaughtExceptionHandler(std::exception_ptr exception)
{
    std::printf("uncaught %s\n", exceptionName(exception).c_str());
    std::fflush(stdout);
}

void installCrashLogger()
{
    // The first backtrace loads the unwinder, which allocates: never in the
    // handler.
    void* prime[1];
    backtrace(prime, 1);
    installAlternateStack();

    struct sigaction action { };
    action.sa_sigaction = stacktrace;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    for (int signalNumber : kLoggedSignals)
        sigaction(signalNumber, &action, nullptr);

    gPreviousUncaughtHandler = std::set_terminate(terminateHandler);
}

void restoreUncaughtExceptionHandler()
{
    std::set_terminate(gPreviousUncaughtHandler);
}
