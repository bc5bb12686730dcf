/*
 * Picks the folder that holds the profiles and, outside Windows, makes one when there is none.
 * findProfilesFolder tries the folder beside the program, then the one named by
 * userProfilesFolder, and calls makeSeeded only when neither exists, so an existing folder is
 * returned before any copying starts. Paths travel as QString and become bytes through bytePath
 * just for the file system calls. A failure comes back as text for the caller to show, not as an
 * exception.
 */
#include "profiles/ProfilesFolder.h"

#include <QDir>
#include <QFileInfo>

#ifndef _WIN32
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>
#endif

#include "platform/platform.h"
#include "text/Text.h"
#include "text/TextFile.h"

namespace norvik {

namespace {

// cleanPath resolves "." and ".." by text alone, without looking at the disk, so the path need not
// exist: /usr/bin/../share becomes /usr/share.
QString native(const QString& path) {
  return QDir::toNativeSeparators(QDir::cleanPath(path));
}

#ifndef _WIN32
namespace fs = std::filesystem;

fs::path bytePath(const QString& path) {
  return fs::path(encodeFileName(path).toStdString());
}

QString reasonOf(const std::error_code& error) {
  return QString::fromLocal8Bit(error.message());
}

QString reasonOf(int error) {
  return QString::fromLocal8Bit(std::strerror(error));
}

bool isSampleFile(const fs::directory_entry& entry) {
  std::error_code ec;
  if (!entry.is_regular_file(ec)) return false;  // links followed
  const std::string name = entry.path().filename().string();
  // A name that is nothing but the extension is refused: ".nvk" has 4 characters, while "a.nvk"
  // has 5 and goes on to the comparison, which ignores letter case.
  if (name.size() <= 4) return false;
  std::string ext = name.substr(name.size() - 4);
  for (char& c : ext) c = char(platform::asciiUpper(char16_t(c)));
  return ext == ".NVK";
}

// Makes `target` with copies of the sample profiles: filled in a folder of its own beside
// it, which takes the name only when every copy is made. rename() puts a folder in the
// place of an empty one at most, so a folder with files that appears meanwhile is never
// replaced. Gives the number of profiles copied, or -1 with the reason.
int makeSeeded(const fs::path& target, const fs::path& samples, QString* problem) {
  std::error_code ec;
  const fs::path parent = target.parent_path();
  // A parent that already exists is no error: ec is set only when the path cannot be made.
  fs::create_directories(parent, ec);
  if (ec) {
    *problem = QStringLiteral("%1 could not be made: %2")
                   .arg(decodeFileName(QByteArray::fromStdString(parent.string())), reasonOf(ec));
    return -1;
  }
  // Lies in the target's own parent, so the final rename stays within one file system. mkdtemp
  // overwrites the X's in place, hence the writable copy ended by a NUL.
  std::string pattern = (parent / ".Profiles-XXXXXX").string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!::mkdtemp(name.data())) {
    *problem =
        QStringLiteral("no folder could be made in %1: %2")
            .arg(decodeFileName(QByteArray::fromStdString(parent.string())), reasonOf(errno));
    return -1;
  }
  const fs::path staging(name.data());
  // Once the staging folder exists, failures leave through here, so that no half-filled folder
  // stays behind. The reason is built before the call, so remove_all cannot disturb the errno it
  // came from.
  const auto fail = [&](const QString& reason) {
    *problem = reason;
    std::error_code ignored;
    fs::remove_all(staging, ignored);
    return -1;
  };

  int copied = 0;
  // A missing sample folder is no failure: the loop is skipped, an empty profiles folder is made
  // and 0 is returned.
  if (fs::is_directory(samples, ec)) {
    std::error_code listing;
    fs::directory_iterator it(samples, listing);
    // A failed increment also turns the iterator into the end iterator, so only `listing` tells a
    // broken listing from a finished one.
    for (; !listing && it != fs::directory_iterator(); it.increment(listing)) {
      const fs::directory_entry& entry = *it;
      if (!isSampleFile(entry)) continue;
      const fs::path copy = staging / entry.path().filename();
      if (!fs::copy_file(entry.path(), copy, fs::copy_options::none, ec))
        return fail(QStringLiteral("the sample profile %1 could not be copied: %2")
                        .arg(decodeFileName(QByteArray::fromStdString(entry.path().string())),
                             reasonOf(ec)));
      // The user's own copy, which the editor rewrites, whatever the installed file allows.
      std::error_code ignored;
      fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write,
                      fs::perm_options::replace, ignored);
      ++copied;
    }
    if (listing)
      return fail(
          QStringLiteral("the sample profiles in %1 could not be listed: %2")
              .arg(decodeFileName(QByteArray::fromStdString(samples.string())), reasonOf(listing)));
  }
  std::error_code exists;
  // symlink_status does not follow links, so even a link that leads nowhere counts as a taken
  // name.
  if (fs::exists(fs::symlink_status(target, exists)))
    return fail(QStringLiteral("something else has its name"));
  if (::rename(staging.c_str(), target.c_str()) != 0)
    return fail(QStringLiteral("it could not be made: %1").arg(reasonOf(errno)));
  return copied;
}
#endif

}  // namespace

QString userProfilesFolder() {
#ifdef _WIN32
  return {};
#else
  // An unset variable gives an empty string, which fails the test for a leading slash and so takes
  // the home folder path too.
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
#ifndef _WIN32
  const QString user = userProfilesFolder();
  if (user.isEmpty()) {
    found.userFolder = QStringLiteral("$XDG_DATA_HOME/norvik/Profiles");
    found.problem = QStringLiteral("no home folder is known");
    return found;
  }
  if (fileKind(user) == FileKind::folder) {
    found.folder = user;
    return found;
  }
  QString problem;
  const int copied = makeSeeded(bytePath(user), bytePath(sampleFolder), &problem);
  // 0 is a success as well: the folder was made, but there was no sample to copy.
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
  // `folder` still names the missing folder beside the program; the non-empty problem is what
  // makes found() false.
  found.userFolder = user;
  found.problem = problem;
#else
  (void)sampleFolder;
#endif
  return found;
}

}  // namespace norvik
