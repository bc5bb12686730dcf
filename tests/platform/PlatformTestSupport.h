// SPDX-License-Identifier: GPL-3.0-or-later
// Small fixtures for the platform tests, in plain C++ (no Qt), so the same tests build for
// Linux and, with MinGW-w64, for Windows.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include "platform/platform.h"

namespace norvik::test {

namespace fs = std::filesystem;

inline platform::Text t(const char* utf8) {
  return platform::fromUtf8(utf8);
}

// A path as the platform layer's text, and back.
inline platform::Text text(const fs::path& p) {
  return p.u16string();
}
inline fs::path toPath(const platform::Text& text) {
  return fs::path(text);
}

// The folder text of `p`: its path with the system's separator appended.
inline platform::Text folderText(const fs::path& p) {
  return text(p) + platform::pathSeparator();
}

#ifndef _WIN32
// Waits up to `ms` milliseconds for the child `pid` to end, and reaps it: the signal that
// ended it, -1 for an exit of its own, 0 while it still runs.
inline int reapChild(pid_t pid, int ms) {
  for (int waited = 0;; waited += 10) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
    if (waited >= ms) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}
#endif

// A fresh, empty folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    static std::atomic<int> serial{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    path_ = fs::temp_directory_path() /
            ("norvik-platform-" + std::to_string(stamp) + "-" + std::to_string(serial++));
    std::error_code ec;
    fs::create_directories(path_, ec);
    EXPECT_FALSE(ec) << path_.string() << ": " << ec.message();
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const fs::path& path() const { return path_; }
  fs::path operator/(const fs::path& rel) const { return path_ / rel; }

 private:
  fs::path path_;
};

// Writes bytes to a file, creating its folders. Fails the test on error.
inline void writeFile(const fs::path& file, const std::string& bytes = "x") {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  ASSERT_TRUE(out.good()) << file.string();
  out << bytes;
  ASSERT_TRUE(out.good()) << file.string();
}

inline void makeDir(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  ASSERT_FALSE(ec) << dir.string() << ": " << ec.message();
}

// The names of a listing, as UTF-8 for readable failure messages.
inline std::vector<std::string> names(const std::vector<platform::DirEntry>& entries) {
  std::vector<std::string> out;
  out.reserve(entries.size());
  for (const auto& e : entries) out.push_back(platform::toUtf8(e.name));
  return out;
}

// The entry named `name`, or null.
inline const platform::DirEntry* find(const std::vector<platform::DirEntry>& entries,
                                      const platform::Text& name) {
  for (const auto& e : entries)
    if (e.name == name) return &e;
  return nullptr;
}

}  // namespace norvik::test
