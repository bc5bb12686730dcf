// SPDX-License-Identifier: GPL-3.0-or-later
// Ending processes by image name: the name rule, and the POSIX ending on processes the test
// starts itself (copies of sleep under names no real program has). No other process is ever
// signalled: every name below is unique to this test run.
#include <gtest/gtest.h>

#include "platform/PlatformTestSupport.h"
#include "platform/platform.h"

#ifndef _WIN32

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace norvik::platform;

namespace {

namespace fs = std::filesystem;

TEST(ImageNames, LinuxRule) {
  struct Case {
    const char16_t* imageName;
    const char16_t* executable;
    bool matches;
  } const cases[] = {
      {u"chrome.exe", u"/opt/google/chrome/chrome", true},
      {u"CHROME.EXE", u"/opt/google/chrome/chrome", true},
      {u"chrome.exe", u"/somewhere/Chrome", true},
      {u"chrome", u"/opt/google/chrome/chrome", true},  // no ".exe" to remove
      {u"chrome.exe", u"/opt/google/chrome/chrome-sandbox", false},
      {u"chrome.exe", u"/usr/bin/google-chrome", false},
      {u"chrome.exe", u"/usr/lib/chromium/chromium", false},
      {u"chrome.exe", u"/opt/chrome.exe", false},  // the base name is compared without ".exe"
      {u"chrome.exe", u"chrome", true},            // a bare name
      {u"firefox.exe", u"/usr/lib/firefox/firefox", true},
      {u"firefox.exe", u"/usr/lib/firefox-esr/firefox-esr", true},
      {u"FireFox.Exe", u"/opt/firefox/FIREFOX-BIN", true},
      {u"firefox.exe", u"/usr/lib/firefox/firefox-nightly", false},
      {u"opera.exe", u"/usr/lib/x86_64-linux-gnu/opera/opera", true},
      {u"dragon.exe", u"/usr/bin/dragon", false},  // KDE's video player
      {u"rockmelt.exe", u"/opt/rockmelt/rockmelt", false},
      {u"iexplore.exe", u"/usr/bin/iexplore", false},
      {u"DRAGON.EXE", u"/usr/bin/dragon", false},
      {u"\u00e9.exe", u"/usr/bin/\u00c9", false},  // only ASCII letters are compared without case
      {u"chrome.exe.exe", u"/usr/bin/chrome.exe", true},  // one ".exe" is removed
      {u"", u"/usr/bin/x", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(imageNameMatches(c.imageName, c.executable), c.matches)
        << toUtf8(c.imageName) << " / " << toUtf8(c.executable);
}

// Copies of /bin/sleep in a folder every user may read, under names made of `unique`.
class Sleepers {
 public:
  Sleepers() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/nvk-processes-XXXXXX";
    if (mkdtemp(pattern.data())) dir_ = pattern;
    chmod(dir_.c_str(), 0755);
    unique = "nvkslp" + std::to_string(getpid()) + "q";
  }
  ~Sleepers() {
    for (const pid_t pid : children_) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  std::string copy(const std::string& name) {
    std::string path = dir_ + "/" + name;
    if (!fs::exists(path)) fs::copy_file("/bin/sleep", path);
    chmod(path.c_str(), 0755);
    return path;
  }

  // Starts the copy named `name`, optionally ignoring SIGTERM or as another user, and waits
  // until it runs that program.
  pid_t start(const std::string& name, bool ignoreTerm = false, uid_t user = uid_t(-1)) {
    const std::string path = copy(name);
    const pid_t pid = fork();
    if (pid == 0) {
      // An ignored signal stays ignored over exec: the test's own (nohup ignores SIGHUP) are
      // put back, so that the sleeper takes the signals as a browser does.
      for (const int sig : {SIGHUP, SIGTERM, SIGINT}) signal(sig, SIG_DFL);
      if (ignoreTerm) signal(SIGTERM, SIG_IGN);
      if (user != uid_t(-1) && (setgid(user) != 0 || setuid(user) != 0)) _exit(127);
      execl(path.c_str(), path.c_str(), "60", static_cast<char*>(nullptr));
      _exit(127);
    }
    EXPECT_GT(pid, 0);
    children_.push_back(pid);
    // Until exec, the child is still this test program.
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    for (int i = 0; i < 500; ++i) {
      std::error_code error;
      if (fs::read_symlink(link, error).filename() == name) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return pid;
  }

  // Starts a copy of /bin/sh named `interpreter` on a script named `script`, as a script's
  // first line starts its interpreter, and waits until it runs; the script waits on a FIFO
  // that nobody writes, with no process of its own.
  pid_t startScript(const std::string& interpreter, const std::string& script) {
    const std::string shell = dir_ + "/" + interpreter, path = dir_ + "/" + script;
    const std::string fifo = dir_ + "/fifo";
    if (!fs::exists(shell)) fs::copy_file("/bin/sh", shell);
    chmod(shell.c_str(), 0755);
    if (!fs::exists(fifo)) {
      EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    }
    {
      std::FILE* f = std::fopen(path.c_str(), "w");
      EXPECT_TRUE(f);
      if (f) {
        std::fprintf(f, "read x < %s\n", fifo.c_str());
        std::fclose(f);
      }
    }
    const pid_t pid = fork();
    if (pid == 0) {
      execl(shell.c_str(), shell.c_str(), "-e", path.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    EXPECT_GT(pid, 0);
    children_.push_back(pid);
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    for (int i = 0; i < 500; ++i) {
      std::error_code error;
      if (fs::read_symlink(link, error).filename() == interpreter) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return pid;
  }

  // The signal that ended the child, 0 while it runs (after waiting up to `ms` for it).
  int endedBy(pid_t pid, int ms = 3000) {
    const int ended = norvik::test::reapChild(pid, ms);
    if (ended != 0) std::erase(children_, pid);
    return ended;
  }

  std::string unique;

 private:
  std::string dir_;
  std::vector<pid_t> children_;
};

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return s;
}

// The ids of the processes asked to end, in increasing order.
std::vector<std::uint64_t> pidsOf(const std::vector<EndingProcess>& asked) {
  std::vector<std::uint64_t> pids;
  pids.reserve(asked.size());
  for (const EndingProcess& p : asked) pids.push_back(p.pid);
  std::sort(pids.begin(), pids.end());
  return pids;
}

TEST(Processes, EveryProcessOfTheNameIsAskedToEndAndLongerNamesAreLeftAlone) {
  Sleepers s;
  struct Started {
    std::string name;
    bool ended;
    pid_t pid = 0;
  } started[] = {
      {s.unique, true},           {s.unique, true},            // two of the same name
      {upper(s.unique), true},    {s.unique + "x", false},     // letter case ignored
      {"x" + s.unique, false},    {s.unique + ".exe", false},  // the name merely contains it
      {s.unique + "-esr", false},
  };
  for (Started& p : started) p.pid = s.start(p.name);

  std::vector<EndingProcess> asked;
  killProcessByName(fromUtf8("Nvk" + s.unique.substr(3) + ".EXE"), &asked);

  std::vector<std::uint64_t> expected;
  for (const Started& p : started) {
    EXPECT_EQ(s.endedBy(p.pid, p.ended ? 3000 : 200), p.ended ? SIGTERM : 0) << p.name;
    if (p.ended) expected.push_back(std::uint64_t(p.pid));
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(pidsOf(asked), expected);
  for (const EndingProcess& p : asked) EXPECT_GT(p.startTime, 0u);
  // Those asked have ended: nothing is left to kill, and nothing else is touched.
  killSurvivors(asked);
  for (const Started& p : started) {
    if (!p.ended) {
      EXPECT_EQ(s.endedBy(p.pid, 100), 0) << p.name;
    }
  }
}

TEST(Processes, AProcessThatIgnoresTheRequestIsKilledAfterwards) {
  Sleepers s;
  const pid_t stubborn = s.start(s.unique, true);
  std::vector<EndingProcess> asked;
  killProcessByName(fromUtf8(s.unique + ".exe"), &asked);
  ASSERT_EQ(pidsOf(asked), std::vector<std::uint64_t>{std::uint64_t(stubborn)});
  EXPECT_EQ(s.endedBy(stubborn, 300), 0);
  killSurvivors(asked);
  EXPECT_EQ(s.endedBy(stubborn), SIGKILL);
}

TEST(Processes, ASurvivorIsKilledOnlyIfItIsStillTheSameProcess) {
  Sleepers s;
  const pid_t stubborn = s.start(s.unique, true);
  std::vector<EndingProcess> asked;
  killProcessByName(fromUtf8(s.unique + ".exe"), &asked);
  ASSERT_EQ(asked.size(), 1u);
  // The same id with another start time is a new process that got the id: left alone.
  killSurvivors({{asked[0].pid, asked[0].startTime + 1}});
  EXPECT_EQ(s.endedBy(stubborn, 300), 0);
  killSurvivors(asked);
  EXPECT_EQ(s.endedBy(stubborn), SIGKILL);
  killSurvivors(asked);  // ended and reaped: nothing happens
}

TEST(Processes, TheCommandLineAndWorkingFolderOfAProcessAreRead) {
  Sleepers s;
  const pid_t pid = s.start(s.unique);
  const std::vector<EndingProcess> found = findProcesses(fromUtf8(s.unique + ".exe"));
  ASSERT_EQ(found.size(), 1u);
  std::vector<Text> args;
  Text folder;
  ASSERT_TRUE(processCommandLine(found[0], args, folder));
  ASSERT_EQ(args.size(), 2u);
  EXPECT_EQ(toUtf8(args[0]).substr(toUtf8(args[0]).rfind('/') + 1), s.unique);
  EXPECT_EQ(args[1], u"60");
  EXPECT_EQ(toUtf8(folder), fs::current_path().string());
  // Another process that got the id since tells nothing.
  EXPECT_FALSE(processCommandLine({found[0].pid, found[0].startTime + 1, 0}, args, folder));
  EXPECT_TRUE(args.empty());
  kill(pid, SIGKILL);
  EXPECT_EQ(s.endedBy(pid), SIGKILL);
  EXPECT_FALSE(processCommandLine(found[0], args, folder));
}

TEST(Processes, AQuitRequestIsSIGHUPToTheSameProcessOnly) {
  Sleepers s;
  const pid_t pid = s.start(s.unique);
  const std::vector<EndingProcess> found = findProcesses(fromUtf8(s.unique + ".exe"));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_FALSE(askToQuit({found[0].pid, found[0].startTime + 1, 0}));
  EXPECT_EQ(s.endedBy(pid, 300), 0);
  EXPECT_TRUE(askToQuit(found[0]));
  EXPECT_EQ(s.endedBy(pid), SIGHUP);
  EXPECT_FALSE(askToQuit(found[0]));
}

TEST(Processes, AProgramWhoseFileWasReplacedIsStillFound) {
  Sleepers s;
  const pid_t pid = s.start(s.unique);
  // As after a browser update: the running program's file is gone.
  ASSERT_TRUE(fs::remove(s.copy(s.unique)));
  killProcessByName(fromUtf8(s.unique + ".exe"));
  EXPECT_EQ(s.endedBy(pid), SIGTERM);
}

// qutebrowser runs as python3 on its script: the script's name finds it; the same script under
// an interpreter that is no Python is not looked into.
TEST(Processes, APythonScriptIsFoundByItsName) {
  Sleepers s;
  const std::string script = s.unique + "qb";
  const pid_t python = s.startScript("python3.11", script);
  const pid_t other = s.startScript(s.unique + "sh", script);
  std::vector<EndingProcess> asked;
  killProcessByName(fromUtf8(script + ".exe"), &asked);
  EXPECT_EQ(pidsOf(asked), std::vector<std::uint64_t>{std::uint64_t(python)});
  EXPECT_EQ(s.endedBy(python), SIGTERM);
  EXPECT_EQ(s.endedBy(other, 300), 0);
}

TEST(Processes, AnotherUsersProcessIsLeftAlone) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can start a process of another user";
  Sleepers s;
  const uid_t nobody = 65534;  // root could end it: the program must choose not to
  const pid_t foreign = s.start(s.unique, false, nobody);
  const pid_t own = s.start(s.unique);
  std::vector<EndingProcess> asked;
  killProcessByName(fromUtf8(s.unique + ".exe"), &asked);
  EXPECT_EQ(pidsOf(asked), std::vector<std::uint64_t>{std::uint64_t(own)});
  EXPECT_EQ(s.endedBy(own), SIGTERM);
  EXPECT_EQ(s.endedBy(foreign, 300), 0);
}

}  // namespace

#endif  // _WIN32
