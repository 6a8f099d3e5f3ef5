#pragma once
// Helpers for tests linked with test_support. Its main() gives every test a
// fresh temporary device root (removed afterwards), the main run loop on the
// virtual clock at kVirtualEpoch, and an empty notification centre.

#include "tests/support/Fixtures.h"

#include <functional>
#include <set>
#include <string>

namespace test {

// 2023-11-14T22:13:20Z, the virtual date at the start of every test.
inline constexpr double kVirtualEpoch = 1700000000.0;

// Runs the main loop until `predicate` holds or `seconds` of real time passed.
// The default is a guard against a hang, not a timing expectation: a loaded
// two-core machine running sanitizer builds needs seconds for a TLS handshake.
bool pumpUntil(const std::function<bool()>& predicate, double seconds = 30.0);

// The ids of this process's threads that carry `name`.
std::set<std::string> threadsNamed(const std::string& name);

} // namespace test
