#pragma once
// The demo enterprise as the tests set it up: the server has no built-in
// password, so the tests give it theirs.

#include "tests/server/devserver/DemoSettings.h"

namespace devserver::test {

inline constexpr const char* kTestPassword = "demo123";

inline DemoSettings testSettings() {
  DemoSettings settings;
  settings.password = kTestPassword;
  return settings;
}

}  // namespace devserver::test
