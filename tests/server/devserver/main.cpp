// corvela-devserver: the demo enterprise on 127.0.0.1 for trying the
// application by hand. Serves HTTP and the push stream until SIGINT or
// SIGTERM; prints its addresses as one line on stdout once it listens, and
// logs one line per request to stderr, secrets masked.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "tests/server/HttpServer.h"
#include "tests/server/PushServer.h"
#include "tests/server/devserver/DemoDirectory.h"
#include "tests/server/devserver/DemoEnterprise.h"
#include "tests/server/devserver/DemoPayments.h"
#include "tests/server/devserver/DemoPushWatcher.h"
#include "tests/server/devserver/DemoSettings.h"
#include "tests/server/MicroblogService.h"
#include "tests/server/devserver/PictureFolder.h"
#include "tests/server/devserver/RequestLog.h"

namespace {

struct Options {
  uint16_t port = 0;
  uint16_t pushPort = 0;
  std::string readyFile;
  std::string passwordFile;
  std::optional<int> persons;
};

// Built from the settings' values, so the help cannot drift from them.
std::string usage() {
  const devserver::DemoSettings defaults;
  return std::string(
             "usage: corvela-devserver [--port N] [--push-port N] [--ready-file PATH]\n"
             "                         [--password-file PATH] [--persons N]\n"
             "\n"
             "Serves the demo enterprise on 127.0.0.1 until SIGINT or SIGTERM.\n"
             "Once listening it prints one line on stdout:\n"
             "  api=<API base address> push=<host:port> http=<base URL>\n"
             "(api is what CORVELA_API_ADDRESS takes, push what CORVELA_ALIVE_ADDRESS takes).\n"
             "\n"
             "  --port N             HTTP port (default 0: a free one)\n"
             "  --push-port N        push stream port (default 0: a free one)\n"
             "  --ready-file PATH    also writes the addresses and the password there\n"
             "                       (mode 0600), as the lines \"http=...\", \"push=...\",\n"
             "                       \"api=...\" and \"password=...\"; removed at exit\n"
             "  --password-file PATH the demo user's password is the file's first line\n"
             "  --persons N          the directory's size, " +
         std::to_string(devserver::DemoDirectory::kMinPersons) + " to " +
         std::to_string(devserver::DemoDirectory::kMaxPersons) + " (default: $" +
         std::string(devserver::DemoSettings::kPersonsVariable) + ", else " + std::to_string(defaults.persons) +
         ")\n"
         "The group SMS the demo enterprise pays for: $" +
         std::string(devserver::DemoSettings::kNoteQuotaVariable) + ", else " + std::to_string(defaults.noteQuota) +
         ".\n"
             "\n"
             "Sign in to enterprise \"") +
         defaults.enterprise + "\" as user \"" + defaults.userName +
         "\". The password is, in this\norder: the --password-file line, $" +
         devserver::DemoSettings::kPasswordVariable +
         ", or a random one made at start\n(written only to the ready file); it must have 6 to 16 characters, as the\n"
         "sign-in form requires.\n";
}

std::optional<uint16_t> parsePort(std::string_view text) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value > 65535) return std::nullopt;
  return static_cast<uint16_t>(value);
}

std::optional<Options> parseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view name = argv[i];
    if (i + 1 >= argc) return std::nullopt;
    const std::string_view value = argv[++i];
    if (name == "--port" || name == "--push-port") {
      const auto port = parsePort(value);
      if (!port) return std::nullopt;
      (name == "--port" ? options.port : options.pushPort) = *port;
    } else if (name == "--ready-file" && !value.empty()) {
      options.readyFile = value;
    } else if (name == "--password-file" && !value.empty()) {
      options.passwordFile = value;
    } else if (name == "--persons") {
      options.persons = devserver::DemoSettings::parsePersons(value);
      if (!options.persons) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  return options;
}

std::mutex logMutex;

void logLine(const std::string& line) {
  std::lock_guard lock(logMutex);
  std::cerr << "corvela-devserver: " << line << std::endl;
}

// Written under a temporary name and renamed, so a reader never sees half of
// it; only its owner may read it, as it holds the password.
bool writeReadyFile(const std::string& path, const std::string& text) {
  const std::string temporary = path + ".tmp";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool written = ::fchmod(fd, 0600) == 0;
  for (size_t done = 0; written && done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    written = n > 0;
    if (written) done += static_cast<size_t>(n);
  }
  written = ::close(fd) == 0 && written;
  std::error_code error;
  if (written) std::filesystem::rename(temporary, path, error);
  if (!written || error) std::filesystem::remove(temporary, error);
  return written && !error;
}

// Requests that reached no route of the enterprise (404), so a person sees
// what the application asked for that the demo does not serve.
void watchUnservedRequests(const testserver::HttpServer& http, const devserver::PictureFolder& pictures,
                           const std::atomic<bool>& stopping) {
  size_t seen = 0;
  while (!stopping) {
    if (!http.waitForRequests(seen + 1, 0.2)) continue;
    const auto requests = http.requests();
    for (; seen < requests.size(); ++seen) {
      const testserver::Request& request = requests[seen];
      if (!request.envelopeError.empty()) {
        logLine(devserver::requestLogLine(request, 200) + " (envelope refused)");
      } else if (!devserver::DemoEnterprise::serves(request.method, request.path) &&
                 !(request.method == "GET" && pictures.serves(request.path))) {
        logLine(devserver::requestLogLine(request, 404) + " (not served)");
      }
    }
  }
}

std::optional<devserver::DemoSettings> settingsFor(const Options& options) {
  devserver::DemoSettings settings = devserver::DemoSettings::fromEnvironment();
  if (options.persons) settings.persons = *options.persons;
  if (!options.passwordFile.empty()) {
    const auto password = devserver::DemoSettings::passwordFromFile(options.passwordFile);
    if (!password) {
      logLine("no password in " + options.passwordFile);
      return std::nullopt;
    }
    settings.password = *password;
  }
  // No built-in password: without one given, a fresh one for this run.
  if (settings.password.empty()) settings.password = devserver::DemoSettings::randomPassword();
  if (!devserver::DemoSettings::isUsablePassword(settings.password)) {
    logLine("the password must have 6 to 16 characters and no control characters");
    return std::nullopt;
  }
  return settings;
}

int run(const Options& options) {
  const auto settings = settingsFor(options);
  if (!settings) return 2;

  // Blocked before any thread starts, so every thread inherits the mask and
  // only sigwait below sees the two signals.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  testserver::PushServer::Options pushOptions;
  pushOptions.port = options.pushPort;
  testserver::PushServer push(pushOptions);

  testserver::HttpServer::Options httpOptions;
  httpOptions.port = options.port;
  httpOptions.rsaBits = 2048;
  testserver::HttpServer http(httpOptions);

  devserver::DemoEnterprise enterprise(http, push.address(), *settings);
  const devserver::PictureFolder pictures(devserver::PictureFolder::treeFolder());
  // Every page and picture served is logged with its status, so a run shows
  // what a client fetched (200) and what its cache only asked about (304).
  const auto logServed = [](const testserver::Request& request, const testserver::Response& response) {
    logLine(devserver::requestLogLine(request, response.status));
  };
  pictures.install(http, logServed);
  enterprise.setObserver(logServed);

  const std::string ready = "http=" + http.baseUrl() + "\npush=" + push.address() +
                            "\napi=" + enterprise.apiAddress() +
                            "\npassword=" + settings->password +
                            "\npayment_key=" + enterprise.payments().servicePublicKey() +
                            "\npayment_partner=" + enterprise.payments().merchant().partner +
                            "\npayment_seller=" + enterprise.payments().merchant().seller +
                            "\npayment_notify=" + enterprise.payments().merchant().notifyURL +
                            "\nmicroblog=" + enterprise.microblog().address() +
                            "\nmicroblog_app_key=" + enterprise.microblog().appKey() +
                            "\nmicroblog_app_secret=" + enterprise.microblog().appSecret() +
                            "\nmicroblog_consumer_key=" + enterprise.microblog().consumerKey() +
                            "\nmicroblog_consumer_secret=" + enterprise.microblog().consumerSecret() + "\n";
  if (!options.readyFile.empty() && !writeReadyFile(options.readyFile, ready)) {
    logLine("cannot write " + options.readyFile);
    return 1;
  }
  logLine("serving enterprise \"" + settings->enterprise + "\", user \"" + settings->userName +
          "\" at " + enterprise.apiAddress() + ", push at " + push.address());
  std::cout << "api=" << enterprise.apiAddress() << " push=" << push.address()
            << " http=" << http.baseUrl() << std::endl;

  std::atomic<bool> stopping = false;
  // Closes push connections that are not signed in and sends the user's
  // waiting pushes to one that is.
  std::optional<devserver::DemoPushWatcher> watcher;
  // The photo shared in the user's team comes with the first connection.
  enterprise.queueTeamPushes();
  watcher.emplace(push, enterprise, logLine);
  std::thread unserved(watchUnservedRequests, std::cref(http), std::cref(pictures), std::cref(stopping));
  int signalNumber = 0;
  sigwait(&stopSignals, &signalNumber);
  logLine(std::string("stopping on ") + (signalNumber == SIGINT ? "SIGINT" : "SIGTERM"));
  stopping = true;
  watcher.reset();
  unserved.join();
  std::error_code ignored;
  if (!options.readyFile.empty()) std::filesystem::remove(options.readyFile, ignored);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::cout << usage();
    return 0;
  }
  const auto options = parseOptions(argc, argv);
  if (!options) {
    std::cerr << usage();
    return 2;
  }
  try {
    return run(*options);
  } catch (const std::exception& error) {
    logLine(std::string("cannot start: ") + error.what());
    return 1;
  }
}
