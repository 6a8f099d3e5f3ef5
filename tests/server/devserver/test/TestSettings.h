#pragma once
// The demo enterprise as the tests set it up: the server has no built-in
// password, so the tests give it theirs.

#include "tests/server/devserver/DemoSettings.h"

namespace devserver::test {

inline constexpr const char* kTestPassword = "demo123";
// Small enough for quick answers, large enough for every shape the screens show.
inline constexpr int kTestPersons = 400;

inline DemoSettings testSettings() {
  DemoSettings settings;
  settings.password = kTestPassword;
  settings.persons = kTestPersons;
  return settings;
}

}  // namespace devserver::test
