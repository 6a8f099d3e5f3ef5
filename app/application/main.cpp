// The corvela process: crash logger first, then the application with its
// delegate on the main run loop.
//
//   corvela [--device-root DIR] [--script FILE] [--screens DIR]
//
// --device-root  the folder that stands for the phone (default: under the
//                user's data home, or $CORVELA_DEVICE_ROOT)
// --script       a user's steps to play (see app/shell/ScriptRunner.h); the
//                process ends when the script does
// --screens      where the script's screenshots go
// The server addresses come from CORVELA_API_ADDRESS and
// CORVELA_ALIVE_ADDRESS or the user defaults.

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "app/application/AppDelegate.h"
#include "app/shell/CrashLogger.h"
#include "app/shell/ScriptRunner.h"
#include "platform/core/DeviceRoot.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Application.h"

namespace {

std::string optionValue(int argc, char** argv, std::string_view name)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == name && i + 1 < argc)
            return argv[i + 1];
        if (argument.size() > name.size() + 1 && argument.substr(0, name.size()) == name
            && argument[name.size()] == '=')
            return std::string(argument.substr(name.size() + 1));
    }
    return {};
}

int usage(const char* program)
{
    std::fprintf(stderr, "usage: %s [--device-root DIR] [--script FILE] [--screens DIR]\n", program);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    installCrashLogger();
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return usage(argv[0]) - 2;

    if (!platform::DeviceRoot::configure(platform::DeviceRoot::optionFromArguments(argc, argv))) {
        std::fprintf(stderr, "corvela: cannot create the device root\n");
        return 1;
    }
    const std::string script = optionValue(argc, argv, "--script");
    const std::string screens = optionValue(argc, argv, "--screens");

    // SIGINT and SIGTERM end the loop (scripted or not), the application
    // terminates cleanly, and then the process ends by the signal.
    platform::RunLoop& loop = platform::RunLoop::main();
    int stopSignal = 0;
    loop.stopOnSignals({ SIGINT, SIGTERM }, [&stopSignal](int signalNumber) { stopSignal = signalNumber; });

    ui::Application& application = ui::Application::shared();
    application.setDelegate(std::make_shared<AppDelegate>());
    if (!application.launch())
        return 1;

    std::unique_ptr<ScriptRunner> runner;
    if (!script.empty()) {
        runner = std::make_unique<ScriptRunner>(script, screens);
        if (!runner->start()) {
            std::fprintf(stderr, "corvela: cannot run the script %s\n", script.c_str());
            application.terminate();
            return 1;
        }
    }

    if (runner)
        loop.runUntil([&runner, &stopSignal] { return runner->isFinished() || stopSignal != 0; }, 600);
    else
        loop.run();

    const int failures = runner ? runner->failures() + (runner->isFinished() ? 0 : 1) : 0;
    application.terminate();
    // Screens and services go while the rest of the process is still whole.
    runner.reset();
    application.reset();
    if (stopSignal != 0) {
        std::signal(stopSignal, SIG_DFL);
        std::raise(stopSignal);
    }
    return failures == 0 ? 0 : 1;
}
