// The corvela-devserver program as `make run` uses it: started with a ready
// file, signed in to over HTTP, its push port opened, stopped with SIGTERM.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/server/devserver/DemoSettings.h"
#include "tests/server/devserver/test/DemoClient.h"
#include "tests/server/test/TestSocket.h"
#include "tests/support/Fixtures.h"

// POSIX leaves it to the program to declare this; start() copies the child's environment from it.
extern char** environ;

namespace devserver::test {
namespace {

namespace fs = std::filesystem;

// A file that does not exist reads as an empty string, so callers can poll for output the program
// has not yet written.
std::string readFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Polls `done` until it holds or `seconds` pass; for a child process, which
// no virtual clock drives.
bool eventually(const std::function<bool()>& done, double seconds = 30) {
  // The steady clock does not jump when the system time is set, so the limit holds.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  // The condition is tried before the deadline is looked at, so it runs at least once. After it
  // holds it is not called again, which matters to stop(), whose condition reaps the child.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Runs the real program as a child process. start() launches it, and either stop() or exitStatus()
// collects it; `pid_` is above 0 only while a child is still to be collected.
class DevServerProgramTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Catches a child that a failed test left running. The check matters because kill() with -1
    // would signal every process this user may signal.
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  void start(const std::vector<std::string>& arguments, const std::string& password) {
    // An empty `password` leaves the server without one.
    std::vector<std::string> environment;
    if (!password.empty()) environment.push_back("CORVELA_DEMO_PASSWORD=" + password);
    for (char** entry = environ; *entry; ++entry) {
      // The runner's own password setting is dropped, so the child sees the one given here or
      // none. Everything else is passed on.
      if (std::string_view(*entry).rfind("CORVELA_DEMO_PASSWORD=", 0) != 0) environment.push_back(*entry);
    }
    std::vector<std::string> args{DEVSERVER_PROGRAM};
    args.insert(args.end(), arguments.begin(), arguments.end());
    // Builds the null-ended pointer array that posix_spawn expects. The pointers lead into the
    // strings themselves, so the vector is taken by reference and must stay unchanged until the
    // spawn is done.
    const auto pointers = [](std::vector<std::string>& texts) {
      std::vector<char*> list;
      for (auto& text : texts) list.push_back(text.data());
      list.push_back(nullptr);
      return list;
    };
    auto argv = pointers(args);
    auto envp = pointers(environment);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // O_TRUNC empties the file at each start, so in tests that launch the program several times
    // the output belongs to the latest run.
    posix_spawn_file_actions_addopen(&actions, 1, stdoutPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, stderrPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_EQ(posix_spawn(&pid_, DEVSERVER_PROGRAM, &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
  }

  // The exit status, or -1 when the program did not end in time.
  int stop() {
    kill(pid_, SIGTERM);
    int status = 0;
    // WNOHANG makes waitpid return at once while the child runs, so eventually() can enforce the
    // time limit. On a timeout `pid_` stays set and TearDown kills the child.
    const bool ended = eventually([&] { return waitpid(pid_, &status, WNOHANG) == pid_; });
    if (!ended) return -1;
    pid_ = -1;
    // A death by signal becomes 128 plus its number, so an unhandled SIGTERM, number 15, would
    // give 143. A 0 therefore shows that the program caught the signal and ended by itself.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  fs::path readyPath() const { return dir_ / "ready"; }
  fs::path stderrPath() const { return dir_ / "stderr"; }
  fs::path stdoutPath() const { return dir_ / "stdout"; }

  // The exit status of a program that ends by itself.
  int exitStatus() {
    int status = 0;
    if (waitpid(pid_, &status, 0) != pid_) return -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  ::test::TempDir folder_;
  // Initialized from `folder_`, so it must stay declared after it.
  const fs::path dir_{folder_.path()};
  pid_t pid_ = -1;
};

// Splits each line at its first =, so a value may contain more of them. Lines without one are
// skipped, and a repeated key keeps its last value.
std::map<std::string, std::string> keyValues(const std::string& text) {
  std::map<std::string, std::string> values;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (const auto at = line.find('='); at != std::string::npos) values[line.substr(0, at)] = line.substr(at + 1);
  }
  return values;
}

std::string opening(uint16_t port, const std::string& token) {
  return testserver::client::pushOpeningRequest(port, "imei=TEST-DEVICE-1&token=" + token);
}

TEST_F(DevServerProgramTest, ServesUntilSigtermWithSecretsKeptOutOfItsLog) {
  const std::string password = "program-pass-7";
  start({"--ready-file", readyPath().string()}, password);
  // The ready file is the signal that the addresses can be read and used; if it never appears, the
  // program's stderr explains why.
  ASSERT_TRUE(eventually([&] { return fs::exists(readyPath()); })) << readFile(stderrPath());

  auto ready = keyValues(readFile(readyPath()));
  ASSERT_EQ(ready.count("http"), 1u);
  ASSERT_EQ(ready.count("push"), 1u);
  EXPECT_EQ(ready["api"], ready["http"] + "interface2/");
  // The same addresses as one line on stdout.
  ASSERT_TRUE(eventually([&] { return readFile(stdoutPath()).find('\n') != std::string::npos; }));
  EXPECT_EQ(readFile(stdoutPath()),
            "api=" + ready["api"] + " push=" + ready["push"] + " http=" + ready["http"] + "\n");

  DemoClient client(ready["api"]);
  // The password was set to something else, so demo123 must fail here.
  EXPECT_TRUE(client.signIn("zhangsan", "demo123").token.empty());
  const SignIn signIn = client.signIn("zhangsan", password);
  ASSERT_FALSE(signIn.token.empty());
  EXPECT_EQ(signIn.route.zumet()["result"]["alive_address"].asString(), ready["push"]);
  EXPECT_EQ(client.get("account/policy.json?token=" + signIn.token).resultCode(), 0);
  EXPECT_EQ(client.get("contacts/structure.json?token=" + signIn.token).status, 404);

  // A push connection with a stale token is closed; one with the current
  // token is kept.
  const auto pushPort = static_cast<uint16_t>(std::stoi(ready["push"].substr(ready["push"].rfind(':') + 1)));
  testserver::client::TestSocket stale(pushPort);
  ASSERT_TRUE(stale.write(opening(pushPort, "not-the-token")));
  // Reads until the server closes or ten seconds pass; peerClosed() then tells the two apart.
  stale.readToEnd(10);
  EXPECT_TRUE(stale.peerClosed());
  testserver::client::TestSocket current(pushPort);
  ASSERT_TRUE(current.write(opening(pushPort, signIn.token)));
  EXPECT_NE(current.readSome(10).find("HTTP/1.1 200"), std::string::npos);
  // The log line comes from another process and may trail the reply, so it is polled for before
  // the connection is checked.
  ASSERT_TRUE(eventually([&] { return readFile(stderrPath()).find("accepted") != std::string::npos; }));
  EXPECT_FALSE(current.peerClosed());

  EXPECT_EQ(stop(), 0);
  // A clean stop removes the ready file, so its presence means a running server.
  EXPECT_FALSE(fs::exists(readyPath()));
  const std::string log = readFile(stderrPath());
  // The log is read after the program has ended, so it is complete, and the searches for secrets
  // below cover the whole run.
  EXPECT_NE(log.find("POST /interface2/account/verify_credentials.json envelope{"), std::string::npos) << log;
  EXPECT_NE(log.find("GET /interface2/account/policy.json?token=*** -> 200"), std::string::npos) << log;
  EXPECT_NE(log.find("refused"), std::string::npos) << log;
  EXPECT_NE(log.find("GET /interface2/contacts/structure.json?token=*** -> 404 (not served)"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find(signIn.token), std::string::npos) << log;
  EXPECT_EQ(log.find(password), std::string::npos) << log;
}

TEST_F(DevServerProgramTest, PasswordFileComesBeforeTheEnvironment) {
  const fs::path file = dir_ / "password";
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // program starts. Its line end is not part of the password, as the sign-in below shows.
  std::ofstream(file) << "from-the-file\n";
  start({"--ready-file", readyPath().string(), "--password-file", file.string()}, "from-the-env");
  ASSERT_TRUE(eventually([&] { return fs::exists(readyPath()); })) << readFile(stderrPath());
  DemoClient client(keyValues(readFile(readyPath()))["api"]);
  EXPECT_TRUE(client.signIn("zhangsan", "from-the-env").token.empty());
  EXPECT_FALSE(client.signIn("zhangsan", "from-the-file").token.empty());
  EXPECT_EQ(stop(), 0);
  EXPECT_EQ(readFile(stderrPath()).find("from-the-file"), std::string::npos);
}

TEST_F(DevServerProgramTest, WithoutAPasswordItMakesOneAndWritesItOnlyToTheReadyFile) {
  std::string seen;
  // Two runs show that the password is made anew each time. The second wait relies on stop()
  // having removed the first run's ready file; otherwise it would read the old password.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    start({"--ready-file", readyPath().string()}, "");
    ASSERT_TRUE(eventually([&] { return fs::exists(readyPath()); })) << readFile(stderrPath());
    // The file holds the password, so its permission bits must be exactly 0600, readable and
    // writable by the owner alone.
    EXPECT_EQ(fs::status(readyPath()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    auto ready = keyValues(readFile(readyPath()));
    const std::string password = ready["password"];
    EXPECT_TRUE(DemoSettings::isUsablePassword(password)) << password;
    EXPECT_NE(password, seen);
    seen = password;

    DemoClient client(ready["api"]);
    EXPECT_TRUE(client.signIn("zhangsan", "demo123").token.empty());
    EXPECT_FALSE(client.signIn("zhangsan", password).token.empty());
    EXPECT_EQ(stop(), 0);
    EXPECT_EQ(readFile(stdoutPath()).find(password), std::string::npos);
    EXPECT_EQ(readFile(stderrPath()).find(password), std::string::npos);
  }
}

TEST_F(DevServerProgramTest, RefusesPasswordsTheSignInFormCannotTake) {
  const fs::path empty = dir_ / "empty";
  // A file with just a line end amounts to an empty password.
  std::ofstream(empty) << "\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string environment;
  };
  // The first two passwords have 5 and 17 characters. In the other two cases the password file is
  // empty or missing, and the program must stop rather than fall back on the one in the
  // environment.
  for (const Case& c : {Case{{}, "short"}, Case{{}, "seventeen-chars-x"},
                        Case{{"--password-file", empty.string()}, "demo123"},
                        Case{{"--password-file", (dir_ / "missing").string()}, "demo123"}}) {
    SCOPED_TRACE(c.environment);
    std::vector<std::string> arguments{"--ready-file", readyPath().string()};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    start(arguments, c.environment);
    EXPECT_EQ(exitStatus(), 2);
    // The refusal comes before anything is announced: no ready file and no address line on stdout.
    EXPECT_FALSE(fs::exists(readyPath()));
    EXPECT_TRUE(readFile(stdoutPath()).empty());
  }
}

TEST_F(DevServerProgramTest, HelpNamesTheDemoAccountAndThePasswordSetting) {
  start({"--help"}, "irrelevant");
  EXPECT_EQ(exitStatus(), 0);
  const std::string help = readFile(stdoutPath());
  // Only key words are looked for, so the help text can be reworded as long as these names and
  // settings stay in it.
  for (const char* text : {"--password-file", "CORVELA_DEMO_PASSWORD", "random", "password=", "\"zhangsan\"",
                           "enterprise \"demo\"", "--ready-file", "api=", "--persons", "CORVELA_DEMO_PERSONS"}) {
    EXPECT_NE(help.find(text), std::string::npos) << text;
  }
}

TEST_F(DevServerProgramTest, RefusesBadOptions) {
  // Covers a missing value, a port above 65535, trailing letters, empty values, an unknown option
  // and person counts of 399 and 20001. The first entry names its type so that the type of the
  // whole list can be deduced.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--port"}, {"--port", "70000"}, {"--port", "12x"},
        {"--ready-file", ""}, {"--password-file", ""}, {"--colour", "blue"}, {"--persons", "399"},
        {"--persons", "20001"}, {"--persons", "3k"}, {"--persons", ""}}) {
    start(arguments, "irrelevant");
    EXPECT_EQ(exitStatus(), 2) << arguments.front();
    // stderr is emptied at each start, so the usage text found here belongs to this case.
    EXPECT_NE(readFile(stderrPath()).find("usage:"), std::string::npos);
  }
}

}  // namespace
}  // namespace devserver::test
