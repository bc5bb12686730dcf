// SPDX-License-Identifier: GPL-3.0-or-later
// Asking processes to close by their X11 windows, on a virtual X server (Xvfb) of the test's
// own and small X clients of its own (xclient.cpp) started under names no real program has.
// No window manager runs: the request must reach the windows without one.
#include <gtest/gtest.h>

#include "platform/PlatformTestSupport.h"
#include "platform/platform.h"

#ifndef _WIN32

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace norvik::platform;

namespace {

namespace fs = std::filesystem;

// Sets an environment variable, or removes it, for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Reads one line from fd within `ms`; empty when none came.
std::string readLine(int fd, int ms) {
  std::string line;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until) {
    pollfd p{fd, POLLIN, 0};
    const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(
                             until - std::chrono::steady_clock::now())
                             .count());
    if (poll(&p, 1, std::max(left, 1)) <= 0) break;
    char ch = 0;
    if (read(fd, &ch, 1) != 1) break;
    if (ch == '\n') return line;
    line += ch;
  }
  return {};
}

// A virtual X server on a display number it picks itself (-displayfd), ended by its id.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      const int devnull = open("/dev/null", O_RDWR);
      dup2(devnull, 1);
      dup2(devnull, 2);
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-noreset", "-screen",
             "0", "640x480x24", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    if (pid_ > 0) {
      const std::string number = readLine(fds[0], 20000);
      if (!number.empty()) name_ = ":" + number;
    }
    close(fds[0]);
  }
  ~VirtualDisplay() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  const std::string& name() const { return name_; }  // empty when it could not start

 private:
  pid_t pid_ = -1;
  std::string name_;
};

// Copies of the test's X client (or of sleep) under names made for this run, started as
// children with their standard output on a pipe.
class Clients {
 public:
  Clients() {
    std::string pattern = fs::temp_directory_path().string() + "/nvk-x11-XXXXXX";
    if (mkdtemp(pattern.data())) dir_ = pattern;
    unique = "nvkxc" + std::to_string(getpid()) + "q";
  }
  ~Clients() {
    for (const Child& c : children_) {
      kill(c.pid, SIGKILL);
      waitpid(c.pid, nullptr, 0);
      close(c.out);
    }
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  struct Child {
    pid_t pid = -1;
    int out = -1;
  };

  // Starts `program` copied as `name` with the arguments; waits for its "ready" when it is
  // the X client.
  Child start(const std::string& program, const std::string& name,
              std::vector<std::string> args = {}) {
    // A folder for each start: the same name may stand for two programs.
    const std::string folder = dir_ + "/" + std::to_string(++started_);
    const std::string path = folder + "/" + name;
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    fs::copy_file(program, path, ignored);
    chmod(path.c_str(), 0755);
    int fds[2];
    if (pipe(fds) != 0) return {};
    Child child;
    child.pid = fork();
    if (child.pid == 0) {
      dup2(fds[1], 1);
      close(fds[0]);
      std::vector<char*> argv{const_cast<char*>(path.c_str())};
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(path.c_str(), argv.data());
      _exit(127);
    }
    close(fds[1]);
    child.out = fds[0];
    children_.push_back(child);
    return child;
  }

  // The signal that ended the child, -1 for an exit of its own, 0 while it runs after `ms`.
  int endedBy(const Child& child, int ms) {
    const int ended = norvik::test::reapChild(child.pid, ms);
    if (ended != 0) {
      std::erase_if(children_, [&](const Child& c) { return c.pid == child.pid; });
      close(child.out);
    }
    return ended;
  }

  std::string unique;

 private:
  std::string dir_;
  int started_ = 0;
  std::vector<Child> children_;
};

class X11Close : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { display_ = new VirtualDisplay; }
  static void TearDownTestSuite() {
    delete display_;
    display_ = nullptr;
  }
  void SetUp() override {
    if (display_->name().empty()) GTEST_SKIP() << "Xvfb cannot run here";
    env_.emplace("DISPLAY", display_->name().c_str());
  }

  // The one process found under `name`, as the closer finds it.
  static std::vector<EndingProcess> found(const std::string& name) {
    return findProcesses(fromUtf8(name + ".exe"));
  }

  Clients clients;

 private:
  static VirtualDisplay* display_;
  std::optional<ScopedEnv> env_;
};

VirtualDisplay* X11Close::display_ = nullptr;

TEST_F(X11Close, EachWindowOfTheProcessIsAskedAndTheClientClosesOrIsSignalled) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    bool asked;         // a window was asked to close
    int deletes;        // requests the client saw
    bool closesItself;  // it ended on the request; otherwise it is signalled
  } const cases[] = {
      {"a window that closes when asked", {}, true, 1, true},
      {"a window inside another client's frame, as under a window manager",
       {"--framed"},
       true,
       1,
       true},
      {"a window inside a frame that carries another program's id",
       {"--framed", "--frame-pid"},
       true,
       1,
       true},
      {"two windows: both are asked", {"--windows", "2"}, true, 2, true},
      {"a window that ignores the request", {"--ignore"}, true, 1, false},
      {"a window that does not take the request", {"--no-protocols"}, false, 0, false},
      {"a window of a program on another machine",
       {"--machine", "elsewhere.example"},
       false,
       0,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto client = clients.start(NORVIK_TEST_XCLIENT, clients.unique, c.args);
    ASSERT_EQ(readLine(client.out, 10000), "ready");
    const std::vector<EndingProcess> processes = found(clients.unique);
    ASSERT_EQ(processes.size(), 1u);
    EXPECT_EQ(processes[0].pid, std::uint64_t(client.pid));
    EXPECT_EQ(askToClose(processes), std::vector<bool>{c.asked});
    for (int i = 0; i < c.deletes; ++i)
      EXPECT_EQ(readLine(client.out, 5000), "delete " + std::to_string(i));
    if (c.closesItself) {
      EXPECT_EQ(clients.endedBy(client, 5000), -1);
      EXPECT_FALSE(isRunning(processes[0]));
      continue;
    }
    EXPECT_EQ(readLine(client.out, 300), "");  // nothing more was asked
    EXPECT_TRUE(isRunning(processes[0]));
    terminateProcess(processes[0]);
    EXPECT_EQ(clients.endedBy(client, 5000), SIGTERM);
  }
}

TEST_F(X11Close, OnlyTheProcessesNamedAreAskedAndAnswersKeepTheirOrder) {
  const auto windowless = clients.start("/bin/sleep", clients.unique, {"60"});
  const auto mine = clients.start(NORVIK_TEST_XCLIENT, clients.unique);
  const auto other = clients.start(NORVIK_TEST_XCLIENT, clients.unique + "other");
  ASSERT_EQ(readLine(mine.out, 10000), "ready");
  ASSERT_EQ(readLine(other.out, 10000), "ready");
  // Until exec, a child is still this test program: wait until both copies are found.
  std::vector<EndingProcess> processes;
  for (int i = 0; i < 500 && processes.size() < 2; ++i) {
    processes = found(clients.unique);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(processes.size(), 2u);
  const bool windowlessFirst = processes[0].pid == std::uint64_t(windowless.pid);
  const std::vector<bool> expected =
      windowlessFirst ? std::vector<bool>{false, true} : std::vector<bool>{true, false};
  EXPECT_EQ(askToClose(processes), expected);
  EXPECT_EQ(readLine(mine.out, 5000), "delete 0");
  EXPECT_EQ(clients.endedBy(mine, 5000), -1);
  EXPECT_EQ(readLine(other.out, 300), "");
  EXPECT_EQ(clients.endedBy(other, 0), 0);
  EXPECT_EQ(clients.endedBy(windowless, 0), 0);
}

TEST(X11CloseWithoutDisplay, NoDisplayOrOneThatCannotBeOpenedAsksNothing) {
  Clients clients;
  const auto sleeper = clients.start("/bin/sleep", clients.unique, {"60"});
  std::vector<EndingProcess> processes;
  for (int i = 0; i < 500 && processes.empty(); ++i) {
    processes = findProcesses(fromUtf8(clients.unique));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(processes.size(), 1u);
  for (const char* display : {static_cast<const char*>(nullptr), "", ":4093", "nohost.invalid:0"}) {
    SCOPED_TRACE(display ? display : "(unset)");
    const ScopedEnv env("DISPLAY", display);
    EXPECT_EQ(askToClose(processes), std::vector<bool>{false});
    EXPECT_EQ(askToClose({}), std::vector<bool>{});
  }
  EXPECT_EQ(clients.endedBy(sleeper, 0), 0);
}

}  // namespace

#endif  // _WIN32
