#include "app/BrowserCloser.h"

#include <algorithm>
#include <unordered_map>

namespace norvik {

int TBrowserCloser::askToClose(const QStringList& imageNames) {
  closing_.clear();
  // "opera.exe" and "opera" both name the current Opera on Linux: it is asked once, as a
  // second signal would end a Chromium-based browser before it has saved anything.
  for (const QString& name : imageNames)
    for (const platform::EndingProcess& p : findProcesses(name))
      if (std::none_of(closing_.begin(), closing_.end(),
                       [&](const Closing& c) { return c.process == p; }))
        closing_.push_back({.process = p});

  std::vector<platform::EndingProcess> processes;
  for (const Closing& c : closing_) processes.push_back(c.process);
  const std::vector<bool> asked =
      processes.empty() ? std::vector<bool>{} : askWindowsToClose(processes);
  std::unordered_map<std::uint64_t, const Closing*> byPid;
  for (std::size_t i = 0; i < closing_.size(); ++i) {
    closing_[i].byWindow = i < asked.size() && asked[i];
    byPid[closing_[i].process.pid] = &closing_[i];
  }
  // A browser's helpers (renderers, the zygote, content processes) have no window and end
  // with the browser: they are waited for, not signalled, while it closes.
  for (Closing& c : closing_) {
    const Closing* at = &c;
    for (std::size_t depth = 0; at && depth <= closing_.size(); ++depth) {
      if (at->byWindow) {
        c.waitsForWindow = true;
        break;
      }
      const auto parent = byPid.find(at->process.parentPid);
      at = parent == byPid.end() ? nullptr : parent->second;
    }
  }
  windowPhase_ = std::any_of(closing_.begin(), closing_.end(),
                             [](const Closing& c) { return c.waitsForWindow; });
  // Every window has been asked before any signal is sent.
  for (Closing& c : closing_) {
    if (c.waitsForWindow) continue;
    terminateProcess(c.process);
    c.signalledAt = 0;
  }
  return int(closing_.size());
}

bool TBrowserCloser::closed(qint64 elapsed) {
  for (Closing& c : closing_)
    if (!c.gone && !isRunning(c.process)) c.gone = true;
  if (windowPhase_) {
    const bool waiting = std::any_of(closing_.begin(), closing_.end(),
                                     [](const Closing& c) { return c.waitsForWindow && !c.gone; });
    if (!waiting || elapsed >= windowWait) {
      windowPhase_ = false;
      for (Closing& c : closing_) {
        if (c.gone || c.signalledAt >= 0) continue;
        terminateProcess(c.process);
        c.signalledAt = elapsed;
      }
    }
  }
  for (Closing& c : closing_) {
    if (c.gone || c.killed || c.signalledAt < 0 || elapsed - c.signalledAt < killDelay) continue;
    killProcess(c.process);
    c.killed = true;
  }
  const bool done = std::all_of(closing_.begin(), closing_.end(),
                                [](const Closing& c) { return c.gone || c.killed; });
  return done && elapsed >= minimumWait;
}

std::vector<platform::EndingProcess> TBrowserCloser::findProcesses(const QString& imageName) {
  return platform::findProcesses(imageName.toStdU16String());
}

std::vector<bool> TBrowserCloser::askWindowsToClose(
    const std::vector<platform::EndingProcess>& list) {
  return platform::askToClose(list);
}

bool TBrowserCloser::isRunning(const platform::EndingProcess& process) {
  return platform::isRunning(process);
}

void TBrowserCloser::terminateProcess(const platform::EndingProcess& process) {
  platform::terminateProcess(process);
}

void TBrowserCloser::killProcess(const platform::EndingProcess& process) {
  platform::killProcess(process);
}

}  // namespace norvik
