#pragma once
// Watches the push server for the demo enterprise on a thread of its own:
// each connection's opening is checked against the enterprise's current
// token; a connection that is not signed in is closed, an accepted one is
// sent the pushes waiting for the user (DemoEnterprise::takePendingPushes).
// One line per connection (secrets masked) and per push goes to `log`, on the
// watcher's thread. Construct and destroy on one thread; the destructor
// stops and joins the watcher.

#include <atomic>
#include <functional>
#include <string>
#include <thread>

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
  std::thread thread_;
};

}  // namespace devserver
