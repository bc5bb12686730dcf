// Ending the browsers before a scan: the one way the main window reaches running processes.
// The image names it ends are browserImageNames() of the group table (scan/UntCore.h); on
// Linux, platform_posix.cpp tells which programs an image name stands for.
#pragma once

#include <QString>

#include <vector>

#include "platform/platform.h"

namespace norvik {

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
