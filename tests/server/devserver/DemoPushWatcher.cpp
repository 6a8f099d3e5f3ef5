#include "tests/server/devserver/DemoPushWatcher.h"

#include <set>
#include <utility>
#include <vector>

#include "tests/server/devserver/RequestLog.h"

namespace devserver {

DemoPushWatcher::DemoPushWatcher(testserver::PushServer& push, DemoEnterprise& enterprise, Log log)
    : push_(push), enterprise_(enterprise), log_(std::move(log)) {
  thread_ = std::thread([this] { run(); });
}

DemoPushWatcher::~DemoPushWatcher() {
  stopping_ = true;
  thread_.join();
}

void DemoPushWatcher::run() {
  int seen = 0;
  std::set<int> pending;  // connections whose opening has not come yet
  while (!stopping_) {
    if (push_.waitForConnections(seen + 1, 0.2)) {
      const int count = push_.connectionCount();
      while (seen < count) pending.insert(++seen);
    }
    for (auto it = pending.begin(); it != pending.end();) {
      const int number = *it;
      if (const auto opening = push_.opening(number)) {
        const std::string token = testserver::findValue(opening->form, "token").value_or("");
        // As a server drops a device that is not signed in.
        const bool accepted = enterprise_.isCurrentToken(token);
        if (!accepted) push_.close(number);
        log_("push #" + std::to_string(number) + " " + openingLogLine(opening->requestLine, opening->form) +
             (accepted ? " accepted" : " refused: not signed in"));
        if (accepted) {
          const std::vector<std::string> pushes = enterprise_.takePendingPushes();
          if (!pushes.empty()) push_.sendFrames(number, pushes);
          for (const std::string& json : pushes) log_("push #" + std::to_string(number) + " sent " + json);
        }
        it = pending.erase(it);
      } else if (!push_.isOpen(number)) {
        it = pending.erase(it);
      } else {
        ++it;
      }
    }
  }
}

}  // namespace devserver
