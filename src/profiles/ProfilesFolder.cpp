// SPDX-License-Identifier: GPL-3.0-or-later
#include "profiles/ProfilesFolder.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "platform/platform.h"
#include "text/Text.h"
#include "text/TextFile.h"

namespace norvik {

namespace {

QString native(const QString& path) {
  return QDir::toNativeSeparators(QDir::cleanPath(path));
}

namespace fs = std::filesystem;

fs::path bytePath(const QString& path) {
#ifdef _WIN32
  return fs::path(path.toStdWString());
#else
  return fs::path(encodeFileName(path).toStdString());
#endif
}

QString shown(const fs::path& path) {
#ifdef _WIN32
  return native(QString::fromStdWString(path.wstring()));
#else
  return decodeFileName(QByteArray::fromStdString(path.string()));
#endif
}

QString reasonOf(const std::error_code& error) {
  return QString::fromLocal8Bit(error.message());
}

bool isSampleFile(const fs::directory_entry& entry) {
  std::error_code ec;
  if (!entry.is_regular_file(ec)) return false;  // links followed
  const fs::path::string_type name = entry.path().filename().native();
  if (name.size() <= 4) return false;
  std::string ext;
  for (std::size_t i = name.size() - 4; i < name.size(); ++i)
    ext += char(platform::asciiUpper(char16_t(name[i])));
  return ext == ".NVK";
}

QString reasonOf(int error) {
  return QString::fromLocal8Bit(std::strerror(error));
}

// A new empty folder of its own in `parent`, named ".Profiles-" and six characters; empty
// with the reason when none could be made.
fs::path makeStaging(const fs::path& parent, QString* problem) {
#ifdef _WIN32
  // Windows has no mkdtemp: names are tried until one is free, as mkdtemp does.
  std::random_device seed;
  std::mt19937 pick(seed());
  const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::error_code ec;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::wstring name = L".Profiles-";
    for (int i = 0; i < 6; ++i) name += wchar_t(letters[pick() % (sizeof(letters) - 1)]);
    const fs::path candidate = parent / name;
    if (fs::create_directory(candidate, ec)) return candidate;
    if (ec) break;
  }
  *problem = QStringLiteral("no folder could be made in %1: %2")
                 .arg(shown(parent), ec ? reasonOf(ec) : reasonOf(EEXIST));
  return {};
#else
  std::string pattern = (parent / ".Profiles-XXXXXX").string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!::mkdtemp(name.data())) {
    *problem =
        QStringLiteral("no folder could be made in %1: %2").arg(shown(parent), reasonOf(errno));
    return {};
  }
  return fs::path(name.data());
#endif
}

// Gives the folder `from` the name `to`; never in the place of a folder with files (POSIX
// rename() replaces an empty folder at most; Windows replaces nothing). errno says why not.
bool renameFolder(const fs::path& from, const fs::path& to) {
#ifdef _WIN32
  return ::_wrename(from.c_str(), to.c_str()) == 0;
#else
  return ::rename(from.c_str(), to.c_str()) == 0;
#endif
}

// Makes `target` with copies of the sample profiles: filled in a folder of its own beside
// it, which takes the name only when every copy is made. rename() puts a folder in the
// place of an empty one at most, so a folder with files that appears meanwhile is never
// replaced. Gives the number of profiles copied, or -1 with the reason.
int makeSeeded(const fs::path& target, const fs::path& samples, QString* problem) {
  std::error_code ec;
  const fs::path parent = target.parent_path();
  fs::create_directories(parent, ec);
  if (ec) {
    *problem = QStringLiteral("%1 could not be made: %2").arg(shown(parent), reasonOf(ec));
    return -1;
  }
  const fs::path staging = makeStaging(parent, problem);
  if (staging.empty()) return -1;
  const auto fail = [&](const QString& reason) {
    *problem = reason;
    std::error_code ignored;
    fs::remove_all(staging, ignored);
    return -1;
  };

  int copied = 0;
  if (fs::is_directory(samples, ec)) {
    std::error_code listing;
    fs::directory_iterator it(samples, listing);
    for (; !listing && it != fs::directory_iterator(); it.increment(listing)) {
      const fs::directory_entry& entry = *it;
      if (!isSampleFile(entry)) continue;
      const fs::path copy = staging / entry.path().filename();
      if (!fs::copy_file(entry.path(), copy, fs::copy_options::none, ec))
        return fail(QStringLiteral("the sample profile %1 could not be copied: %2")
                        .arg(shown(entry.path()), reasonOf(ec)));
      // The user's own copy, which the editor rewrites, whatever the installed file allows.
      std::error_code ignored;
      fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write,
                      fs::perm_options::replace, ignored);
      ++copied;
    }
    if (listing)
      return fail(QStringLiteral("the sample profiles in %1 could not be listed: %2")
                      .arg(shown(samples), reasonOf(listing)));
  }
  std::error_code exists;
  if (fs::exists(fs::symlink_status(target, exists)))
    return fail(QStringLiteral("something else has its name"));
  if (!renameFolder(staging, target))
    return fail(QStringLiteral("it could not be made: %1").arg(reasonOf(errno)));
  return copied;
}

}  // namespace

QString userProfilesFolder() {
#ifdef _WIN32
  // %APPDATA%\Norvik\Profiles: the user's roaming application data.
  const QString appData = toQString(platform::specialFolderPath(platform::csidlAppData));
  if (appData.isEmpty()) return {};
  return native(appData + QStringLiteral("/Norvik/Profiles"));
#else
  QString data = decodeFileName(qgetenv("XDG_DATA_HOME"));
  // The XDG rule: a relative XDG_DATA_HOME is invalid and ignored.
  if (!data.startsWith(u'/')) {
    const QString home = toQString(platform::specialFolderPath(platform::csidlAppData));
    if (home.isEmpty()) return {};
    data = home + QStringLiteral("/.local/share");
  }
  return native(data + QStringLiteral("/norvik/Profiles"));
#endif
}

QString installedSampleProfiles(const QString& programFolder) {
  return native(programFolder + u'/' + QStringLiteral(NORVIK_SAMPLES_FROM_PROGRAM));
}

ProfilesFolder findProfilesFolder(const QString& programFolder, const QString& sampleFolder) {
  ProfilesFolder found;
  found.folder = native(programFolder + QStringLiteral("/Profiles"));
  if (fileKind(found.folder) == FileKind::folder) return found;
  const QString user = userProfilesFolder();
  if (user.isEmpty()) {
#ifdef _WIN32
    found.userFolder = QStringLiteral("%APPDATA%\\Norvik\\Profiles");
    found.problem = QStringLiteral("no application data folder is known");
#else
    found.userFolder = QStringLiteral("$XDG_DATA_HOME/norvik/Profiles");
    found.problem = QStringLiteral("no home folder is known");
#endif
    return found;
  }
  if (fileKind(user) == FileKind::folder) {
    found.folder = user;
    return found;
  }
  QString problem;
  const int copied = makeSeeded(bytePath(user), bytePath(sampleFolder), &problem);
  if (copied >= 0) {
    found.folder = user;
    found.made = true;
    found.seeded = copied;
    return found;
  }
  // Another start of the program may have made it meanwhile.
  if (fileKind(user) == FileKind::folder) {
    found.folder = user;
    return found;
  }
  found.userFolder = user;
  found.problem = problem;
  return found;
}

}  // namespace norvik
