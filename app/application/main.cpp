// The corvela process: crash logger first, then the application with its
// delegate on the main run loop.
//
//   corvela [--device-root DIR] [--bundle DIR] [--seed DIR] [--script FILE] [--screens DIR]
//
// --device-root  the folder that stands for the phone (default: under the
//                user's data home, or $CORVELA_DEVICE_ROOT)
// --bundle       the application's bundled files (pictures, skins, texts) in
//                place of the source tree's resources/
// --seed         demo data (see DemoSeed.h) loaded into a fresh device root
//                before launch; a root that holds anything gains nothing
// --script       a user's steps to play (see app/shell/ScriptRunner.h); may
//                be given more than once, the scripts play in order; the
//                process ends when the last one does
// --screens      where the script's screenshots go
// The server addresses come from CORVELA_API_ADDRESS and
// CORVELA_ALIVE_ADDRESS or the user defaults.

#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/application/AppDelegate.h"
#include "app/application/DemoSeed.h"
#include "platform/device/AudioInput.h"
#include "app/shell/CrashLogger.h"
#include "app/shell/ScriptRunner.h"
#include "platform/core/DeviceRoot.h"
#include "platform/core/RunLoop.h"
#include "platform/storage/UserDefaults.h"
#include "platform/text/DateFormatter.h"
#include "platform/ui/Application.h"
#include "platform/ui/WebView.h"

namespace {

struct Options {
    std::string bundle;
    std::string seed;
    std::vector<std::string> scripts;
    std::string screens;
};

void printUsage(std::FILE* to, const char* program)
{
    std::fprintf(to, "usage: %s [--device-root DIR] [--bundle DIR] [--seed DIR] [--script FILE] [--screens DIR]\n", program);
}

// Every argument is one of the options, as "--name VALUE" or "--name=VALUE";
// none for anything else, so a mistyped option is not silently ignored.
std::optional<Options> parseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        const auto equals = argument.find('=');
        const std::string_view name = argument.substr(0, equals);
        std::string value;
        if (equals != std::string_view::npos)
            value = std::string(argument.substr(equals + 1));
        else if (i + 1 < argc)
            value = argv[++i];
        else
            return std::nullopt;
        if (name == "--bundle")
            options.bundle = value;
        else if (name == "--seed")
            options.seed = value;
        else if (name == "--script")
            options.scripts.push_back(value);
        else if (name == "--screens")
            options.screens = value;
        else if (name != "--device-root")
            return std::nullopt;
    }
    return options;
}

} // namespace

int main(int argc, char** argv)
{
    installCrashLogger();
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            printUsage(stdout, argv[0]);
            return 0;
        }
    }
    const std::optional<Options> options = parseOptions(argc, argv);
    if (!options) {
        printUsage(stderr, argv[0]);
        return 2;
    }

    if (!options->bundle.empty())
        platform::DeviceRoot::setBundleDirectory(options->bundle);

    // Every seed file is checked before anything is written.
    DemoSeed seed;
    if (!options->seed.empty()) {
        std::string error;
        if (!seed.read(options->seed, &error)) {
            std::fprintf(stderr, "corvela: %s\n", error.c_str());
            return 1;
        }
    }

    if (!platform::DeviceRoot::configure(platform::DeviceRoot::optionFromArguments(argc, argv))) {
        std::fprintf(stderr, "corvela: cannot create the device root\n");
        return 1;
    }
    if (!options->seed.empty()) {
        std::string error;
        bool loaded = false;
        if (!seed.applyIfFresh(&loaded, &error)) {
            std::fprintf(stderr, "corvela: %s\n", error.c_str());
            return 1;
        }
        if (!loaded)
            std::fprintf(stderr, "corvela: the device root is in use; %s not loaded\n", options->seed.c_str());
    }
    // Dates and weekday names follow the phone's region setting.
    const std::string region = platform::UserDefaults::standard().stringForKey(DemoSeed::kLocaleKey);
    if (!region.empty() && !platform::text::setCurrentLocale(region))
        std::fprintf(stderr, "corvela: unknown region %s ignored\n", region.c_str());
    // The demo phone's microphone hears a tone, so that its voice messages
    // hold sound a person can play.
    if (const char* tone = std::getenv("CORVELA_DEMO_MICROPHONE_TONE"); tone && std::atof(tone) > 0)
        platform::AudioInput::shared().useTone(std::atof(tone));
    const std::vector<std::string>& scripts = options->scripts;
    const std::string& screens = options->screens;

    // SIGINT and SIGTERM end the loop (scripted or not), the application
    // terminates cleanly, and then the process ends by the signal.
    platform::RunLoop& loop = platform::RunLoop::main();
    int stopSignal = 0;
    loop.stopOnSignals({ SIGINT, SIGTERM }, [&stopSignal](int signalNumber) { stopSignal = signalNumber; });

    // Web pages come from the network in the application (tests choose).
    ui::WebView::setFetchesPages(true);
    ui::Application& application = ui::Application::shared();
    application.setDelegate(std::make_shared<AppDelegate>());
    if (!application.launch())
        return 1;

    std::unique_ptr<ScriptRunner> runner;
    if (!scripts.empty()) {
        runner = std::make_unique<ScriptRunner>(scripts, screens);
        if (!runner->start()) {
            std::fprintf(stderr, "corvela: cannot run the script %s\n", scripts.front().c_str());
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
    if (stopSignal != 0)
        endBySignal(stopSignal);
    return failures == 0 ? 0 : 1;
}
