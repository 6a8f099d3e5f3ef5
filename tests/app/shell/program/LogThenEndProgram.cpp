// Logs INFO lines with the log configured as in a release build (lines of
// INFO wait for the writer thread), then ends as the application ends:
//
//   log_then_end_program DIR crash   a fault signal right after the lines
//   log_then_end_program DIR stop    prints "ready" once its loop runs;
//                                    SIGINT or SIGTERM stops the loop, one
//                                    more line is logged and the process ends
//                                    by the signal

#include "app/shell/CrashLogger.h"
#include "foundation/ravo_log.h"
#include "foundation/ravo_log_flush.h"
#include "platform/core/RunLoop.h"

#include <csignal>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    if (ravo_log_init(argv[1]) != 0)
        return 3;
    ravo_log_set_max_level(RAVO_LOG_LEVEL_INFO);
    ravo_log_set_deferred(true);
    installCrashLogger();

    for (int i = 1; i <= 3; ++i)
        RAVO_LOG_INFO("line %d before the end", i);

    if (std::strcmp(argv[2], "crash") == 0) {
        std::raise(SIGSEGV);
        return 4;
    }

    platform::RunLoop& loop = platform::RunLoop::main();
    int stopSignal = 0;
    loop.stopOnSignals({ SIGINT, SIGTERM }, [&stopSignal](int signalNumber) { stopSignal = signalNumber; });
    loop.post([] {
        std::puts("ready");
        std::fflush(stdout);
    });
    loop.run();
    RAVO_LOG_INFO("stopped by signal %d", stopSignal);
    if (stopSignal != 0)
        endBySignal(stopSignal);
    return 5;
}
