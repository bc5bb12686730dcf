// SPDX-License-Identifier: GPL-3.0-or-later
// The keyword profile store. Every profile is one text file "<name>.nvk" in the profiles
// folder; the folder's content is the whole state, and every call goes to the file system
// afresh. The store never creates the folder.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

#include "text/TextFile.h"

namespace norvik {

// Caption of the first row of the profiles list, which stands for every profile.
inline constexpr QStringView allProfilesCaption = u"All profiles";

// True when the text, with leading and trailing characters up to U+0020 removed and the
// ASCII letters upper-cased, is "ALL PROFILES". No such profile is listed or created.
bool isReservedProfileName(const QString& text);

// True when the text holds nothing but characters up to U+0020: the editor asks for a name.
bool isBlankProfileName(const QString& text);

// The keyword text that a scan gets: every row of the keywords list, in order, each followed
// by CR LF (empty and repeated rows included, nothing trimmed).
QString keywordText(const QStringList& rows);

// What listProfiles found.
struct ProfileListing {
  bool folderMissing = false;  // the profiles folder does not exist as a folder
  QStringList names;           // profile names in listing order, reserved names left out
  QStringList fileNames;       // the file name each name was taken from, extension and all
};

// A row of the profiles list: its caption, and the name of the file it was listed from
// (empty for "All profiles" and for rows made without a listing). Two files whose
// extensions differ in letter case only ("Case.nvk", "Case.NVK") give two rows with one
// caption; the file name keeps them apart.
struct ProfileRow {
  QString caption;
  QString fileName;
};

// Why a name typed for a new profile cannot become a file name in the profiles folder.
enum class ProfileNameProblem {
  None,
  Empty,
  PathSeparator,       // "/" or "\", on every system
  ParentFolder,        // ".."
  ControlCharacter,    // NUL, tab, line breaks and the other control characters
  TooLong,             // longer than a file name or path may be here
  ForbiddenCharacter,  // Windows only: < > : " | ? *
  DeviceName,          // Windows only: CON, PRN, AUX, NUL, COM1..COM9, LPT1..LPT9
};

struct ProfileNameCheck {
  ProfileNameProblem problem = ProfileNameProblem::None;
  QString message;  // for the error box; empty when the name is acceptable
  bool ok() const { return problem == ProfileNameProblem::None; }
};

// The keywords that a row of the profiles list stands for.
struct KeywordSet {
  enum class Status {
    Ok,
    ProfileMissing,  // a profile row whose file does not exist
    ReadError,       // a file exists but cannot be read; see error
  };
  Status status = Status::Ok;
  // Ok: the keywords in order. ReadError on "All profiles": those gathered before the file
  // that failed (later profiles are not read). Otherwise empty.
  QStringList keywords;
  TextFileError error;
};

class ProfileStore {
 public:
  // The folder "Profiles" beside the running executable.
  ProfileStore();
  // An explicit profiles folder (tests, tools). An empty text means the default folder.
  explicit ProfileStore(const QString& folder);

  // "Profiles" in QCoreApplication::applicationDirPath(); without an application object,
  // beside the executable as the system names it, else in the current folder.
  static QString defaultFolder();

  // The profiles folder, absolute, with native separators, no trailing separator.
  QString folder() const { return folder_; }

  // folder + separator + name + ".nvk", the name unchanged. When no such file exists but
  // one whose extension differs only in letter case does (a hand-placed "Work.NVK" on a
  // file system that tells case apart), that file's path, so a listed profile is found,
  // rewritten and deleted in place, as it would be on Windows.
  QString profilePath(const QString& name) const;

  // The file of a row: the folder + separator + the row's file name when that is the
  // caption followed by ".nvk" in any letter case (and holds no separator), otherwise
  // profilePath(caption).
  QString rowPath(const ProfileRow& row) const;

  // Whether the profile's file exists (links followed); a folder is not a profile file.
  bool profileExists(const QString& name) const;
  bool rowExists(const ProfileRow& row) const;

  // The finding that the folder is missing (a file in its place counts as missing), or the
  // profile names: every "*.nvk" below the folder (extension case ignored; a folder's own
  // files before its subfolders'; sorted by name within one folder where the file system
  // gives no order), the last four characters of the file name removed; reserved names
  // skipped; duplicates kept.
  ProfileListing listProfiles() const;

  // The keywords of the profile's file, in order, exactly as written (empty and duplicate
  // lines included); the error (file name and reason) when it cannot be read.
  FileResult<QStringList> readProfile(const QString& name) const;
  FileResult<QStringList> readRow(const ProfileRow& row) const;

  // Creates or replaces the profile's file with the keywords, CR LF after each. A profile
  // file that is a link is written through it (its target gets the new keywords), as every
  // other operation of the store follows links too. A NUL inside a keyword is written as a
  // space, since reading stops at the first NUL. Never asks; never creates the folder. On
  // failure the old file is untouched and the error names the file and the system's reason.
  // In a folder where no new file can be made, an existing profile file the user may write
  // is rewritten in place. A name holding a path separator or NUL is refused, so no write
  // lands outside the folder.
  FileResult<> writeProfile(const QString& name, const QStringList& keywords) const;
  // The same into the row's own file (rowPath).
  FileResult<> writeRow(const ProfileRow& row, const QStringList& keywords) const;

  // Deletes the profile's file. The callers do not report a failure; the result is there
  // for tests. A name holding a path separator or NUL deletes nothing.
  bool deleteProfile(const QString& name) const;
  bool deleteRow(const ProfileRow& row) const;

  // The keyword set of the row captioned `caption`, given the captions of every row of the
  // profiles list. "All profiles" (exact caption) gathers the keywords of every row's file
  // that exists, itself included, in row order, passing over missing files; any other
  // caption gives its own file's keywords or ProfileMissing.
  KeywordSet keywordSet(const QString& caption, const QStringList& captions) const;
  // The same over rows that know their files: each row reads its own file, so
  // "All profiles" reads every listed file once.
  KeywordSet keywordSet(const ProfileRow& clicked, const QList<ProfileRow>& rows) const;

  // The check that the editor runs on a name typed for a new profile, after its own blank
  // and reserved-name checks: refuses path separators, "..", control characters, and names
  // this file system refuses (empty, too long for a file name or for a path here).
  ProfileNameCheck checkProfileName(const QString& name) const;

 private:
  QString folder_;
};

}  // namespace norvik
