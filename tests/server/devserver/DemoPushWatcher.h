#pragma once
// Watches the push server for the demo enterprise on a thread of its own:
// each connection's opening is checked against the enterprise's current
// token; a connection that is not signed in is closed, an accepted one is
// sent the pushes waiting for the user (DemoEnterprise::takePendingPushes).
// It is also the enterprise's push sender: a push the enterprise sends later
// (an assistant's reply) goes to the latest accepted connection after its
// pause, and is dropped while none is. One line per connection (secrets
// masked) and per push goes to `log`, on the watcher's thread. Construct and
// destroy on one thread; the destructor stops and joins the watcher.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/server/PushServer.h"
#include "tests/server/devserver/DemoEnterprise.h"

namespace devserver {

class DemoPushWatcher {
 public:
  using Log = std::function<void(const std::string&)>;

  // Both servers outlive the watcher.
  DemoPushWatcher(testserver::PushServer& push, DemoEnterprise& enterprise, Log log);
  ~DemoPushWatcher();
  DemoPushWatcher(const DemoPushWatcher&) = delete;
  DemoPushWatcher& operator=(const DemoPushWatcher&) = delete;

 private:
  void run();

  testserver::PushServer& push_;
  DemoEnterprise& enterprise_;
  Log log_;
  std::atomic<bool> stopping_{false};
  // Pushes the enterprise sent, waiting for the watcher's thread; shared with
  // the sender, which may still run on the server's thread after this goes.
  struct Inbox {
    std::mutex mutex;
    std::vector<std::pair<std::string, std::chrono::milliseconds>> pushes;
  };
  std::shared_ptr<Inbox> inbox_ = std::make_shared<Inbox>();
  std::thread thread_;
};

}  // namespace devserver
