// SPDX-License-Identifier: GPL-3.0-or-later
#include "profiles/ProfileStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "platform/platform.h"
#include "sources/FileSearch.h"
#include "text/Text.h"

namespace norvik {

namespace {

QString extension() {
  return QStringLiteral(".nvk");
}

#ifdef _WIN32
// A file name holds at most 255 UTF-16 units; a path at most MAX_PATH - 1 = 259.
constexpr qsizetype maxFileName = 255;
constexpr qsizetype maxPath = 259;
qsizetype encodedLength(const QString& text) {
  return text.size();
}
QString lengthUnit() {
  return QStringLiteral("characters");
}
#else
// A file name holds at most NAME_MAX = 255 bytes, a path PATH_MAX - 1 = 4095; the file
// system's encoding is UTF-8.
constexpr qsizetype maxFileName = 255;
constexpr qsizetype maxPath = 4095;
qsizetype encodedLength(const QString& text) {
  return text.toUtf8().size();
}
QString lengthUnit() {
  return QStringLiteral("bytes of UTF-8");
}
#endif

// A name that would make profilePath point outside the profiles folder (or that no file
// name can hold) addresses no profile.
bool addressesOutside(const QString& name) {
  // A name of ".." needs no test here: with the extension added it becomes the plain file name
  // "...nvk", which names no parent folder.
  for (const QChar c : name)
    if (c == u'\0' || platform::isPathSeparator(c.unicode())) return true;
  return false;
}

bool isControl(QChar c) {
  return c.category() == QChar::Other_Control;
}

#ifdef _WIN32
// Takes the name without its extension. "con.txt" is cut to "con" and matches; "COM10" has five
// characters and "COM0" ends outside 1 to 9, so both pass.
bool isDeviceName(const QString& name) {
  // Windows takes the part before the first dot, trailing blanks removed, as the device.
  QString base = name.left(name.indexOf(u'.') < 0 ? name.size() : name.indexOf(u'.'));
  while (!base.isEmpty() && base.back() == u' ') base.chop(1);
  base = base.toUpper();
  if (base == u"CON" || base == u"PRN" || base == u"AUX" || base == u"NUL") return true;
  // The size test comes first, as it keeps base[3] within the text.
  return base.size() == 4 && (base.startsWith(u"COM") || base.startsWith(u"LPT")) &&
         base[3] >= u'1' && base[3] <= u'9';
}
#endif

ProfileNameCheck refuse(ProfileNameProblem problem, const QString& message) {
  return {problem, message};
}

}  // namespace

bool isReservedProfileName(const QString& text) {
  return equalsAsciiUpper(trimmedText(text), QLatin1StringView("ALL PROFILES"));
}

bool isBlankProfileName(const QString& text) {
  return trimmedText(text).isEmpty();
}

QString keywordText(const QStringList& rows) {
  QString text;
  for (const QString& row : rows) {
    text += row;
    text += QLatin1StringView("\r\n");
  }
  return text;
}

ProfileStore::ProfileStore() : ProfileStore(QString()) {}

ProfileStore::ProfileStore(const QString& folder) {
  QString f = folder.isEmpty() ? defaultFolder() : folder;
  // Made absolute once, so a later change of the current folder does not move the store. cleanPath
  // also drops a trailing separator, which the joins below add themselves.
  f = QDir::cleanPath(QFileInfo(f).absoluteFilePath());
  folder_ = QDir::toNativeSeparators(f);
}

QString ProfileStore::defaultFolder() {
  QString dir;
  if (QCoreApplication::instance()) {
    dir = QCoreApplication::applicationDirPath();
  } else {
#ifndef _WIN32
    // Where /proc is not available this is no link, dir stays empty and the current folder is
    // taken below.
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    if (exe.isSymLink()) dir = QFileInfo(exe.symLinkTarget()).absolutePath();
#endif
    if (dir.isEmpty()) dir = QDir::currentPath();
  }
  return dir + QStringLiteral("/Profiles");
}

QString ProfileStore::profilePath(const QString& name) const {
  const QString base = folder_ + QChar(platform::pathSeparator()) + name;
  QString exact = base + extension();
  if (addressesOutside(name) || fileKind(exact) != FileKind::none) return exact;
  // The seven other spellings of ".nvk" in letter case, in a fixed order.
  for (int mask = 1; mask < 8; ++mask) {
    QString ext = extension();
    for (int i = 0; i < 3; ++i)
      if (mask & (1 << i)) ext[1 + i] = ext[1 + i].toUpper();
    QString candidate = base + ext;
    if (fileKind(candidate) != FileKind::none) return candidate;
  }
  return exact;
}

QString ProfileStore::rowPath(const ProfileRow& row) const {
  const QString& f = row.fileName;
  const bool ownFile = f.size() == row.caption.size() + extension().size() &&
                       f.startsWith(row.caption) && f.endsWith(extension(), Qt::CaseInsensitive) &&
                       !addressesOutside(f);
  if (!ownFile) return profilePath(row.caption);
  return folder_ + QChar(platform::pathSeparator()) + f;
}

bool ProfileStore::profileExists(const QString& name) const {
  return rowExists({name, {}});
}

bool ProfileStore::rowExists(const ProfileRow& row) const {
  if (addressesOutside(row.caption)) return false;
  // Through the file system's own names, so that a listed name that is not valid UTF-8 is
  // found again.
  const FileKind kind = fileKind(rowPath(row));
  return kind != FileKind::none && kind != FileKind::folder;
}

ProfileListing ProfileStore::listProfiles() const {
  ProfileListing listing;
  if (!QFileInfo(folder_).isDir()) {
    listing.folderMissing = true;
    return listing;
  }
  QStringList strList;
  SearchFile(folder_ + QChar(platform::pathSeparator()), QStringLiteral("*.nvk"), strList);
  for (const QString& path : strList) {
    const QString fileName = fileNamePart(path);
    const QString name = fileName.chopped(4);
    // The skip must stay ahead of both appends: names and fileNames are parallel, entry i of each
    // describing the same file.
    if (isReservedProfileName(name)) continue;
    listing.names.append(name);
    listing.fileNames.append(fileName);
  }
  return listing;
}

FileResult<QStringList> ProfileStore::readProfile(const QString& name) const {
  return readRow({name, {}});
}

FileResult<QStringList> ProfileStore::readRow(const ProfileRow& row) const {
  const QString path = rowPath(row);
  if (addressesOutside(row.caption)) {
    return TextFileError{TextFileError::cannotOpen,
                         QStringLiteral("A profile name cannot hold a path separator or NUL."),
                         path};
  }
  return readTextLines(path, NulByte::refused);
}

FileResult<> ProfileStore::writeProfile(const QString& name, const QStringList& keywords) const {
  return writeRow({name, {}}, keywords);
}

FileResult<> ProfileStore::writeRow(const ProfileRow& row, const QStringList& keywords) const {
  const QString path = rowPath(row);
  if (addressesOutside(row.caption)) {
    return TextFileError{TextFileError::cannotCreate,
                         QStringLiteral("A profile name cannot hold a path separator or NUL."),
                         path};
  }
  // A profiles folder the user may not write, with profile files the user may: the profile
  // is still saved, in place.
  return writeTextLines(path, keywords, WriteFallback::inPlace);
}

bool ProfileStore::deleteProfile(const QString& name) const {
  return deleteRow({name, {}});
}

bool ProfileStore::deleteRow(const ProfileRow& row) const {
  if (addressesOutside(row.caption)) return false;
  const QString path = rowPath(row);
  // Keeps a folder that happens to be named like a profile from reaching removeFile.
  if (fileKind(path) == FileKind::folder) return false;
  return removeFile(path);
}

KeywordSet ProfileStore::keywordSet(const QString& caption, const QStringList& captions) const {
  QList<ProfileRow> rows;
  rows.reserve(captions.size());
  // With no file name, equal captions resolve to the same path, so a caption listed twice has its
  // file's keywords gathered twice.
  for (const QString& c : captions) rows.append({c, {}});
  return keywordSet(ProfileRow{caption, {}}, rows);
}

KeywordSet ProfileStore::keywordSet(const ProfileRow& clicked,
                                    const QList<ProfileRow>& rows) const {
  KeywordSet set;
  const QString& caption = clicked.caption;
  const auto readInto = [&](const ProfileRow& row) {
    const auto keywords = readRow(row);
    if (!keywords) {
      set.error = keywords.error();
      set.status = KeywordSet::Status::ReadError;
      return false;
    }
    set.keywords += *keywords;
    return true;
  };

  if (caption == allProfilesCaption) {
    // Every row, "All profiles" included, is looked up as a file; missing ones pass silently.
    for (const ProfileRow& row : rows)
      if (rowExists(row) && !readInto(row)) break;
    return set;
  }
  if (!rowExists(clicked)) {
    set.status = KeywordSet::Status::ProfileMissing;
    return set;
  }
  readInto(clicked);
  return set;
}

ProfileNameCheck ProfileStore::checkProfileName(const QString& name) const {
  using P = ProfileNameProblem;
  if (name.isEmpty())
    return refuse(P::Empty, QStringLiteral("A profile name cannot be empty. Please choose a "
                                           "profile name."));
  if (name.contains(u'/') || name.contains(u'\\'))
    return refuse(P::PathSeparator,
                  QStringLiteral("A profile name cannot hold \"/\" or \"\\\", because they "
                                 "separate folders in a path. Please choose another profile "
                                 "name."));
  // ".." alone names the parent folder; within a longer name ("v2..beta") it is two dots.
  if (name == QStringLiteral(".."))
    return refuse(P::ParentFolder,
                  QStringLiteral("A profile name cannot be \"..\", which names a parent "
                                 "folder in a path. Please choose another profile name."));
  for (const QChar c : name)
    if (isControl(c))
      return refuse(P::ControlCharacter,
                    QStringLiteral("A profile name cannot hold control characters such as "
                                   "tabs, line breaks or NUL. Please choose another profile "
                                   "name."));
#ifdef _WIN32
  for (const QChar c : name)
    if (QStringView(u"<>:\"|?*").contains(c))
      return refuse(P::ForbiddenCharacter,
                    QStringLiteral("A profile name cannot hold any of the characters "
                                   "< > : \" | ? *, which file names cannot hold. Please "
                                   "choose another profile name."));
  if (isDeviceName(name))
    return refuse(P::DeviceName,
                  QStringLiteral("\"%1\" is kept by Windows for a device (CON, PRN, AUX, "
                                 "NUL, COM1 to COM9, LPT1 to LPT9). Please choose another "
                                 "profile name.")
                      .arg(name));
#endif
  const QString fileName = name + extension();
  if (encodedLength(fileName) > maxFileName)
    return refuse(P::TooLong, QStringLiteral("This profile name is too long: its file name "
                                             "may hold at most %1 %2 here, \".nvk\" "
                                             "included, and would hold %3. Please choose a "
                                             "shorter profile name.")
                                  .arg(QString::number(maxFileName), lengthUnit(),
                                       QString::number(encodedLength(fileName))));
  const QString path = folder_ + QChar(platform::pathSeparator()) + fileName;
  if (encodedLength(path) > maxPath)
    return refuse(P::TooLong, QStringLiteral("This profile name is too long: the path of its "
                                             "file in the profiles folder would be longer "
                                             "than this system allows. Please choose a "
                                             "shorter profile name."));
  return {};
}

}  // namespace norvik
