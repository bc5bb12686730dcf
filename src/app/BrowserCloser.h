// Ending the browsers before a scan: the image names, and the one way the main window
// reaches running processes.
#pragma once

#include <QString>

#include <array>
#include <vector>

#include "platform/platform.h"

namespace norvik {

// The browsers' image names, ended in this order before every scan. This is the one list of
// them: a browser added here is ended too (on Linux, platform_posix.cpp tells which programs
// an image name stands for).
inline constexpr std::array<const char16_t*, 6> browserImageNames = {
    u"chrome.exe", u"iexplore.exe", u"firefox.exe", u"opera.exe", u"rockmelt.exe", u"dragon.exe",
};

// How the main window ends the browsers. Tests put a recorder in its place, so that no test
// ever ends a real browser of the machine it runs on.
class TBrowserCloser {
 public:
  virtual ~TBrowserCloser() = default;
  // Ends every process that the image name names (on Linux: asks it to end, and remembers
  // it for killSurvivors).
  virtual void killProcessByName(const QString& imageName);
  // After the wait: ends at once those asked that still run, and forgets them.
  virtual void killSurvivors();

 private:
  std::vector<platform::EndingProcess> asked_;
};

}  // namespace norvik
