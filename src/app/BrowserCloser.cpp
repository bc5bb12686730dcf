// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/BrowserCloser.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <unordered_map>

#include "sources/UntCore.h"

namespace norvik {

namespace {

// The group whose browser an image name stands for: the six classic names in the order of
// browserImageNames(), then each group's own names; compared without ".exe" and without
// ASCII letter case, so that "opera" of Linux is Opera as "opera.exe" is.
int groupOfImageName(const QString& imageName) {
  static constexpr int classicGroups[] = {groupChrome, groupInternetExplorer, groupFirefox,
                                          groupOpera,  groupRockMelt,         groupDragon};
  const auto bare = [](QString name) {
    if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive)) name.chop(4);
    return name.toLower();
  };
  const QString wanted = bare(imageName);
  const QStringList names = browserImageNames();
  for (qsizetype at = 0; at < qsizetype(std::size(classicGroups)) && at < names.size(); ++at)
    if (bare(names[at]) == wanted) return classicGroups[at];
  for (int code = 0; code < browserGroupCount; ++code)
    for (const char* name : groupPlaces(code).moreImageNames)
      if (bare(QLatin1String(name)) == wanted) return code;
  return groupChrome;
}

// Whether the group's browser is built on Chromium, whose browser process takes a request
// to quit. Opera is not among them: its old text-history builds were no Chromium.
bool quitsOnRequest(int group) {
  const GroupPlaces& g = groupPlaces(group);
  return g.classic.kind == StoreKind::chromium ||
         (g.classic.kind == StoreKind::none && g.added.kind == StoreKind::chromium);
}

QString comparablePath(const QString& path) {
  const QFileInfo info(path);
  const QString canonical = info.canonicalFilePath();
  return QDir::cleanPath(canonical.isEmpty() ? info.absoluteFilePath() : canonical);
}

}  // namespace

QString profileFolderOf(const QStringList& args, const QString& workingFolder) {
  QString folder;
  // The first argument is the program itself.
  for (qsizetype i = 1; i < args.size(); ++i) {
    const QString& arg = args[i];
    if (arg == QLatin1String("--")) break;
    QStringView name = arg;
    if (name.startsWith(u"--"))
      name = name.mid(2);
    else if (name.startsWith(u'-'))
      name = name.mid(1);
    else
      continue;
    if (name.startsWith(u"user-data-dir=")) {
      folder = name.mid(14).toString();
    } else if (name.compare(u"profile", Qt::CaseInsensitive) == 0) {
      if (i + 1 < args.size()) folder = args[++i];
    } else if (name.left(8).compare(u"profile=", Qt::CaseInsensitive) == 0) {
      folder = name.mid(8).toString();
    }
  }
  if (folder.isEmpty()) return {};
  if (QDir::isRelativePath(folder) && !workingFolder.isEmpty())
    folder = QDir(workingFolder).filePath(folder);
  return QDir::cleanPath(folder);
}

QStringList splitWindowsCommandLine(const QString& line) {
  QStringList args;
  QString arg;
  bool inArg = false, quoted = false;
  for (qsizetype i = 0; i < line.size(); ++i) {
    const QChar c = line[i];
    if (c == u'\\') {
      qsizetype n = 0;
      while (i < line.size() && line[i] == u'\\') ++n, ++i;
      if (i < line.size() && line[i] == u'"') {
        arg += QString(n / 2, u'\\');
        if (n % 2 == 1) {
          arg += u'"';
        } else {
          quoted = !quoted;
        }
      } else {
        arg += QString(n, u'\\');
        --i;
      }
      inArg = true;
    } else if (c == u'"') {
      // Two quotes in a row inside quotes give one literal quote.
      if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
        arg += u'"';
        ++i;
      } else {
        quoted = !quoted;
      }
      inArg = true;
    } else if ((c == u' ' || c == u'\t') && !quoted) {
      if (inArg) args << arg;
      arg.clear();
      inArg = false;
    } else {
      arg += c;
      inArg = true;
    }
  }
  if (inArg) args << arg;
  return args;
}

bool liesUnder(const QString& store, const QString& folder) {
#ifdef _WIN32
  constexpr Qt::CaseSensitivity cs = Qt::CaseInsensitive;
#else
  constexpr Qt::CaseSensitivity cs = Qt::CaseSensitive;
#endif
  const QString s = comparablePath(store);
  QString f = comparablePath(folder);
  if (!f.endsWith(u'/')) f += u'/';
  return s.startsWith(f, cs);
}

bool BrowserCloser::readsAnyOf(Closing& c, const QStringList& stores) {
  QString working;
  QStringList folders;
  if (commandLine(c.process, c.args, working)) {
#ifdef _WIN32
    if (c.args.size() == 1) c.args = splitWindowsCommandLine(c.args[0]);
#endif
    const QString named = profileFolderOf(c.args, working);
    if (!named.isEmpty()) folders << named;
  }
  if (folders.isEmpty()) {
    folders = defaultFolders(c.group);
    // A browser with no data folder of its own (Internet Explorer's history is the shell's)
    // is taken to hold what is read.
    if (folders.isEmpty()) return true;
  }
  return std::any_of(stores.begin(), stores.end(), [&](const QString& store) {
    return std::any_of(folders.begin(), folders.end(),
                       [&](const QString& folder) { return liesUnder(store, folder); });
  });
}

int BrowserCloser::askToClose(const QStringList& imageNames, const QStringList& stores) {
  closing_.clear();
  deadline_ = 0;
  // "opera.exe" and "opera" both name the current Opera on Linux: it is asked once, as a
  // second request could end a Chromium-based browser before it has saved anything.
  for (const QString& name : imageNames)
    for (const platform::EndingProcess& p : findProcesses(name))
      if (std::none_of(closing_.begin(), closing_.end(),
                       [&](const Closing& c) { return c.process == p; }))
        closing_.push_back({.process = p, .group = groupOfImageName(name)});

  std::unordered_map<std::uint64_t, std::size_t> byPid;
  for (std::size_t i = 0; i < closing_.size(); ++i) byPid[closing_[i].process.pid] = i;
  // A helper goes with the browser it was started by: the first of its ancestors among the
  // processes found whose own parent is not among them.
  const auto browserOf = [&](std::size_t i) {
    for (std::size_t depth = 0; depth <= closing_.size(); ++depth) {
      const auto parent = byPid.find(closing_[i].process.parentPid);
      if (parent == byPid.end()) break;
      i = parent->second;
    }
    return i;
  };
  std::vector<char> reads(closing_.size(), 0);
  std::vector<char> judged(closing_.size(), 0);
  for (std::size_t i = 0; i < closing_.size(); ++i) {
    const std::size_t browser = browserOf(i);
    if (!judged[browser]) {
      reads[browser] = readsAnyOf(closing_[browser], stores) ? 1 : 0;
      judged[browser] = 1;
    }
    reads[i] = reads[browser];
  }
  std::vector<Closing> kept;
  for (std::size_t i = 0; i < closing_.size(); ++i)
    if (reads[i]) kept.push_back(closing_[i]);
  closing_ = std::move(kept);
  if (closing_.empty()) return 0;

  std::unordered_map<std::uint64_t, const Closing*> closingByPid;
  for (const Closing& c : closing_) closingByPid[c.process.pid] = &c;
  // A Chromium-based browser is asked to quit whole, as its own Quit does: asked window by
  // window it would drop every window but the last from its session. Only its browser
  // process, which has no --type= of a helper and no parent among those found, takes that.
  std::vector<platform::EndingProcess> processes;
  std::vector<std::size_t> byWindows;
  for (std::size_t i = 0; i < closing_.size(); ++i) {
    Closing& c = closing_[i];
    const bool browserProcess = !closingByPid.contains(c.process.parentPid) &&
                                std::none_of(c.args.begin(), c.args.end(), [](const QString& arg) {
                                  return arg.startsWith(u"--type=");
                                });
    if (browserProcess && quitsOnRequest(c.group) && askToQuit(c.process)) {
      c.byWindow = true;
      continue;
    }
    processes.push_back(c.process);
    byWindows.push_back(i);
  }
  const std::vector<bool> asked =
      processes.empty() ? std::vector<bool>{} : askWindowsToClose(processes);
  for (std::size_t k = 0; k < byWindows.size(); ++k)
    closing_[byWindows[k]].byWindow = k < asked.size() && asked[k];
  // A browser's helpers have no window and end with the browser: they are waited for while
  // it closes.
  bool unreachable = false;
  for (Closing& c : closing_) {
    const Closing* at = &c;
    for (std::size_t depth = 0; at && depth <= closing_.size(); ++depth) {
      if (at->byWindow) {
        c.waitsForWindow = true;
        break;
      }
      const auto parent = closingByPid.find(at->process.parentPid);
      at = parent == closingByPid.end() ? nullptr : parent->second;
    }
    unreachable = unreachable || !c.waitsForWindow;
  }
  // One that no window reaches is reported at once: waiting would change nothing.
  deadline_ = unreachable ? 0 : windowWait;
  return int(closing_.size());
}

BrowserCloser::Wait BrowserCloser::poll(qint64 elapsed) {
  for (Closing& c : closing_)
    if (!c.gone && !isRunning(c.process)) c.gone = true;
  for (Closing& c : closing_) {
    if (!c.open() || c.signalledAt < 0 || elapsed - c.signalledAt < killDelay) continue;
    killProcess(c.process);
    c.killed = true;
  }
  if (closing_.empty()) return Wait::over;
  const bool open =
      std::any_of(closing_.begin(), closing_.end(), [](const Closing& c) { return c.open(); });
  if (!open) return elapsed >= minimumWait ? Wait::over : Wait::going;
  const bool unsignalled = std::any_of(closing_.begin(), closing_.end(), [](const Closing& c) {
    return c.open() && c.signalledAt < 0;
  });
  return unsignalled && elapsed >= deadline_ ? Wait::askUser : Wait::going;
}

QStringList BrowserCloser::stillOpen() {
  QStringList names;
  for (Closing& c : closing_) {
    if (!c.gone && !isRunning(c.process)) c.gone = true;
    const QString name = QString::fromUtf8(browserGroup(c.group).name);
    if (c.open() && !names.contains(name)) names << name;
  }
  return names;
}

int BrowserCloser::secondsLeft(qint64 elapsed) const {
  return elapsed >= deadline_ ? 0 : int((deadline_ - elapsed + 999) / 1000);
}

void BrowserCloser::waitLonger(qint64 elapsed) {
  deadline_ = elapsed + windowWait;
}

void BrowserCloser::endStillOpen(qint64 elapsed) {
  for (Closing& c : closing_) {
    if (!c.open() || c.signalledAt >= 0) continue;
    terminateProcess(c.process);
    c.signalledAt = elapsed;
  }
}

std::vector<platform::EndingProcess> BrowserCloser::findProcesses(const QString& imageName) {
  return platform::findProcesses(imageName.toStdU16String());
}

bool BrowserCloser::askToQuit(const platform::EndingProcess& process) {
  return platform::askToQuit(process);
}

std::vector<bool> BrowserCloser::askWindowsToClose(
    const std::vector<platform::EndingProcess>& list) {
  return platform::askToClose(list);
}

bool BrowserCloser::isRunning(const platform::EndingProcess& process) {
  return platform::isRunning(process);
}

void BrowserCloser::terminateProcess(const platform::EndingProcess& process) {
  platform::terminateProcess(process);
}

void BrowserCloser::killProcess(const platform::EndingProcess& process) {
  platform::killProcess(process);
}

bool BrowserCloser::commandLine(const platform::EndingProcess& process, QStringList& args,
                                QString& workingFolder) {
  std::vector<platform::Text> list;
  platform::Text folder;
  if (!platform::processCommandLine(process, list, folder)) return false;
  args.clear();
  for (const platform::Text& arg : list) args << QString::fromStdU16String(arg);
  workingFolder = QString::fromStdU16String(folder);
  return true;
}

QStringList BrowserCloser::defaultFolders(int group) {
  QStringList folders;
  for (const ScanSource& source : scanSources())
    if (source.group == group) folders << source.roots;
  return folders;
}

}  // namespace norvik
