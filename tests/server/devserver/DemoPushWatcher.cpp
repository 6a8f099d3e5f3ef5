/*
 * Runs one loop that first delivers the pushes queued by the enterprise, then picks up new
 * connections, then settles those whose opening has arrived. The enterprise's sender only appends
 * to the locked inbox, while the sending and the connection bookkeeping stay on the watcher's
 * thread and need no lock of their own.
 */
#include "tests/server/devserver/DemoPushWatcher.h"

#include <set>
#include <utility>
#include <vector>

#include "tests/server/devserver/RequestLog.h"

namespace devserver {

DemoPushWatcher::DemoPushWatcher(testserver::PushServer& push, DemoEnterprise& enterprise, Log log)
    : push_(push), enterprise_(enterprise), log_(std::move(log)) {
  // Captures a copy of the shared inbox rather than `this`, so a late call still finds a live
  // mutex and list.
  enterprise_.setPushSender([inbox = inbox_](std::string json, std::chrono::milliseconds pause) {
    std::lock_guard lock(inbox->mutex);
    inbox->pushes.emplace_back(std::move(json), pause);
  });
  thread_ = std::thread([this] { run(); });
}

DemoPushWatcher::~DemoPushWatcher() {
  // The sender is taken away first so that new pushes stop coming; the loop then sees the flag at
  // its next pass and join waits for that.
  enterprise_.setPushSender(nullptr);
  stopping_ = true;
  thread_.join();
}

void DemoPushWatcher::run() {
  int seen = 0;
  int accepted = 0;  // the latest accepted connection
  std::set<int> pending;  // connections whose opening has not come yet
  while (!stopping_) {
    std::vector<std::pair<std::string, std::chrono::milliseconds>> later;
    {
      std::lock_guard lock(inbox_->mutex);
      // Swapping empties the inbox at once, so the lock isn't held during the sends and their
      // pauses.
      later.swap(inbox_->pushes);
    }
    for (const auto& [json, pause] : later) {
      if (accepted == 0 || !push_.isOpen(accepted)) {
        log_("push dropped, no connection: " + json);
        continue;
      }
      push_.sendSplit(accepted, testserver::PushServer::frame(json), 0, pause);
      log_("push #" + std::to_string(accepted) + " sent " + json);
    }
    // Waits for a connection beyond those seen, which also paces the idle loop; after a batch of
    // pushes it doesn't wait. With 2 seen and 5 counted, 3, 4 and 5 become pending.
    if (push_.waitForConnections(seen + 1, later.empty() ? 0.2 : 0.0)) {
      const int count = push_.connectionCount();
      while (seen < count) pending.insert(++seen);
    }
    for (auto it = pending.begin(); it != pending.end();) {
      const int number = *it;
      if (const auto opening = push_.opening(number)) {
        const std::string token = testserver::findValue(opening->form, "token").value_or("");
        // As a server drops a device that is not signed in.
        const bool signedIn = enterprise_.isCurrentToken(token);
        if (!signedIn) push_.close(number);
        log_("push #" + std::to_string(number) + " " + openingLogLine(opening->requestLine, opening->form) +
             (signedIn ? " accepted" : " refused: not signed in"));
        if (signedIn) {
          accepted = number;
          // Taken only after the token is accepted, so a refused connection doesn't use up the
          // waiting pushes.
          const std::vector<std::string> pushes = enterprise_.takePendingPushes();
          if (!pushes.empty()) push_.sendFrames(number, pushes);
          for (const std::string& json : pushes) log_("push #" + std::to_string(number) + " sent " + json);
        }
        it = pending.erase(it);
      } else if (!push_.isOpen(number)) {
        // Closed before its opening came, so there is nothing left to wait for.
        it = pending.erase(it);
      } else {
        ++it;
      }
    }
  }
}

}  // namespace devserver
