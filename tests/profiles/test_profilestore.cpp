// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#ifndef _WIN32
#include <unistd.h>
#endif

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iterator>
#include <map>

#include "profiles/ProfileStore.h"
#include "support/Printers.h"
#include "support/TestSupport.h"

using namespace norvik;
using test::makeDir;
using test::readFile;
using test::systemReason;
using test::writeFile;

namespace {

// The error of an operation that was to fail; an empty one, and a failed test, when it did not.
template <class T>
TextFileError errorOf(const FileResult<T>& result) {
  EXPECT_FALSE(result.ok());
  return result.ok() ? TextFileError{} : result.error();
}

#ifndef _WIN32  // a file name of bytes
QByteArray readProfileBytes(const QByteArray& nativePath) {
  QFile f;
  std::FILE* c = std::fopen(nativePath.constData(), "r");
  if (!c || !f.open(c, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return {};
  return f.readAll();
}
#endif

// A path as the store gives it: with the system's own separators.
QString native(const QString& path) {
  return QDir::toNativeSeparators(path);
}

// Whether the file system tells names apart by letter case (Windows' does not).
constexpr bool caseSensitiveNames =
#ifdef _WIN32
    false;
#else
    true;
#endif

class ProfileStoreTest : public ::testing::Test {
 protected:
  QString folder() const { return dir.path() + "/Profiles"; }
  void file(const QString& rel, const QByteArray& bytes = "k\r\n") {
    writeFile(folder() + "/" + rel, bytes);
  }
#ifndef _WIN32
  void link(const QString& target, const QString& linkPath) {
    ASSERT_EQ(::symlink(target.toUtf8().constData(), linkPath.toUtf8().constData()), 0);
  }
#endif
  QStringList listed() const {
    const ProfileListing l = store.listProfiles();
    EXPECT_FALSE(l.folderMissing);
    return l.names;
  }
  QTemporaryDir dir;
  ProfileStore store{folder()};
};

TEST(ProfileStoreFolder, ProfilesBesideTheExecutable) {
#ifdef _WIN32
  wchar_t self[32768];
  const DWORD n = GetModuleFileNameW(nullptr, self, DWORD(std::size(self)));
  const QString exeDir = QFileInfo(QString::fromWCharArray(self, int(n))).absolutePath();
#else
  const QString exeDir = QFileInfo(QFileInfo("/proc/self/exe").symLinkTarget()).absolutePath();
#endif
  EXPECT_EQ(ProfileStore().folder(), native(exeDir + "/Profiles"));
  {
    int argc = 1;
    char name[] = "test_profiles";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    EXPECT_EQ(ProfileStore::defaultFolder(), QCoreApplication::applicationDirPath() + "/Profiles");
    EXPECT_EQ(ProfileStore().folder(), native(exeDir + "/Profiles"));
  }
  // A relative or untidy folder is made absolute; no trailing separator.
  EXPECT_EQ(ProfileStore("x/../P/").folder(), native(QDir::currentPath() + "/P"));
}

TEST_F(ProfileStoreTest, ProfilePathKeepsTheNameUnchanged) {
  for (const QString& name :
       QStringList{"Work", " Work ", "a.b", "", u"\u00C4\u540D"_qs, "ALL PROFILES"})
    EXPECT_EQ(store.profilePath(name), native(folder() + "/" + name + ".nvk"));
}

TEST_F(ProfileStoreTest, ProfilePathFindsAnExtensionInOtherLetterCase) {
  file("Upper.NVK");
  file("Mixed.nVk");
  file("Both.nvk");
  file("Both.NVK");  // where letter case is not told apart, the same file again
  // Where letter case is not told apart, any case names the file.
  const Qt::CaseSensitivity cs = caseSensitiveNames ? Qt::CaseSensitive : Qt::CaseInsensitive;
  EXPECT_EQ(store.profilePath("Upper").compare(native(folder() + "/Upper.NVK"), cs), 0);
  EXPECT_EQ(store.profilePath("Mixed").compare(native(folder() + "/Mixed.nVk"), cs), 0);
  EXPECT_EQ(store.profilePath("Both"), native(folder() + "/Both.nvk"));  // the exact one first
  // The name keeps its case.
  EXPECT_EQ(store.profilePath("upper"), native(folder() + "/upper.nvk"));
  // Listed, read, rewritten and deleted in place.
  EXPECT_EQ(listed(), caseSensitiveNames ? QStringList({"Both", "Both", "Mixed", "Upper"})
                                         : QStringList({"Both", "Mixed", "Upper"}));
  ASSERT_TRUE(store.writeProfile("Upper", {"new"}));
  EXPECT_EQ(readFile(folder() + "/Upper.NVK"), "new\r\n");
  EXPECT_EQ(QDir(folder()).entryList({"Upper.*"}).size(), 1);
  EXPECT_TRUE(store.deleteProfile("Upper"));
  EXPECT_FALSE(QFileInfo::exists(folder() + "/Upper.NVK"));
}

#ifndef _WIN32  // two files only where letter case is told apart
TEST_F(ProfileStoreTest, RowsOfExtensionsInOtherLetterCaseAddressTheirOwnFiles) {
  file("Case.nvk", "lower\r\n");
  file("Case.NVK", "upper\r\n");
  file("Only.nVk", "only\r\n");
  const ProfileListing listing = store.listProfiles();
  ASSERT_EQ(listing.names, QStringList({"Case", "Case", "Only"}));
  ASSERT_EQ(listing.fileNames, QStringList({"Case.NVK", "Case.nvk", "Only.nVk"}));
  QList<ProfileRow> rows{{allProfilesCaption.toString(), {}}};
  for (qsizetype i = 0; i < listing.names.size(); ++i)
    rows.append({listing.names[i], listing.fileNames[i]});

  struct Case {
    ProfileRow row;
    QString path;  // relative to the folder
    QStringList keywords;
  } const cases[] = {
      {rows[1], "Case.NVK", {"upper"}},
      {rows[2], "Case.nvk", {"lower"}},
      {rows[3], "Only.nVk", {"only"}},
      {{"Case", {}}, "Case.nvk", {"lower"}},  // without a file name: profilePath
      // A file name that is not the caption's own is not taken.
      {{"Case", "Other.nvk"}, "Case.nvk", {"lower"}},
      {{"Case", "../Case.nvk"}, "Case.nvk", {"lower"}},
      {{"Case", "Case.txt"}, "Case.nvk", {"lower"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.row.caption + " / " + c.row.fileName).toStdString());
    EXPECT_EQ(store.rowPath(c.row), folder() + "/" + c.path);
    EXPECT_TRUE(store.rowExists(c.row));
    EXPECT_EQ(store.readRow(c.row).valueOr({}), c.keywords);
    const KeywordSet set = store.keywordSet(c.row, rows);
    EXPECT_EQ(set.status, KeywordSet::Status::Ok);
    EXPECT_EQ(set.keywords, c.keywords);
  }
  EXPECT_EQ(store.keywordSet(rows[0], rows).keywords, QStringList({"upper", "lower", "only"}));

  ASSERT_TRUE(store.writeRow(rows[1], {"new upper"}));
  EXPECT_EQ(readFile(folder() + "/Case.NVK"), "new upper\r\n");
  EXPECT_EQ(readFile(folder() + "/Case.nvk"), "lower\r\n");
  ASSERT_TRUE(store.deleteRow(rows[2]));
  EXPECT_FALSE(QFileInfo::exists(folder() + "/Case.nvk"));
  EXPECT_EQ(readFile(folder() + "/Case.NVK"), "new upper\r\n");
  EXPECT_EQ(listed(), QStringList({"Case", "Only"}));
}
#endif

struct ReservedCase {
  QString text;
  bool reserved;
};

TEST(ReservedProfileName, TrimmedAsciiUpperCasedEqualsAllProfiles) {
  const ReservedCase cases[] = {
      {"All profiles", true},
      {"ALL PROFILES", true},
      {"all profiles", true},
      {"aLl PrOfIlEs", true},
      {"  All profiles\t", true},
      {u"\u0001\u001F All profiles \r\n"_qs, true},
      {"", false},
      {"All  profiles", false},
      {"All profile", false},
      {"Allprofiles", false},
      {"All profiles.", false},
      {"All profiles x", false},
      {u"\u00A0All profiles"_qs, false},   // no-break space is above U+0020
      {u"All prof\u0131les"_qs, false},    // dotless i: only a to z are upper-cased
      {u"ALL PROF\u0130LES"_qs, false},    // dotted capital I
      {u"All profiles\u0000x"_qs, false},  // NUL inside is not trimmed away
  };
  for (const ReservedCase& c : cases)
    EXPECT_EQ(isReservedProfileName(c.text), c.reserved) << c.text.toStdString();
  EXPECT_TRUE(isReservedProfileName(allProfilesCaption.toString()));
}

TEST(BlankProfileName, OnlyCharactersUpToSpace) {
  const ReservedCase cases[] = {
      {"", true},
      {"   ", true},
      {u"\t\r\n\u0001 \u001F"_qs, true},
      {u"\u0000"_qs, true},
      {"a", false},
      {"  a  ", false},
      {u"\u00A0"_qs, false},  // a no-break space is a character of the name
      {u"\u2003"_qs, false},
  };
  for (const ReservedCase& c : cases)
    EXPECT_EQ(isBlankProfileName(c.text), c.reserved) << c.text.toStdString();
}

TEST(KeywordText, EveryRowFollowedByCrLf) {
  EXPECT_EQ(keywordText({}), "");
  EXPECT_EQ(keywordText({"a", "", "b"}), "a\r\n\r\nb\r\n");
  EXPECT_EQ(keywordText({" x ", "x", "x"}), " x \r\nx\r\nx\r\n");
  EXPECT_EQ(keywordText({""}), "\r\n");
}

TEST_F(ProfileStoreTest, AMissingFolderIsAFindingAndIsNotCreated) {
  EXPECT_TRUE(store.listProfiles().folderMissing);
  EXPECT_FALSE(QFileInfo::exists(folder()));

  // A file in the folder's place counts as missing, and so does a dangling link.
  writeFile(folder(), "not a folder");
  EXPECT_TRUE(store.listProfiles().folderMissing);
  TextFileError error = errorOf(store.writeProfile("p", {"k"}));
  EXPECT_EQ(error.fileName, native(folder() + "/p.nvk"));
  EXPECT_EQ(error.text, test::fileReason(ENOTDIR, test::win32::pathNotFound));
  EXPECT_EQ(readFile(folder()), "not a folder");

#ifndef _WIN32
  QFile::remove(folder());
  link(dir.path() + "/nowhere", folder());
  EXPECT_TRUE(store.listProfiles().folderMissing);
#endif

  // Writing into the missing folder fails and does not make it.
  QFile::remove(folder());
  error = errorOf(store.writeProfile("p", {"k"}));
  EXPECT_EQ(error.text, test::fileReason(ENOENT, test::win32::pathNotFound));
  EXPECT_FALSE(QFileInfo::exists(folder()));
}

#ifndef _WIN32  // a link made with a POSIX call
TEST_F(ProfileStoreTest, ALinkToAFolderIsFollowed) {
  writeFile(dir.path() + "/real/p.nvk", "k\r\n");
  link(dir.path() + "/real", folder());
  EXPECT_EQ(listed(), QStringList({"p"}));
}
#endif

TEST_F(ProfileStoreTest, NoProfileFileListsNothing) {
  makeDir(folder());
  EXPECT_EQ(listed(), QStringList());
  makeDir(folder() + "/empty sub");
  file("sub/notes.txt");
  file("sub/p.nvk.bak");
  EXPECT_EQ(listed(), QStringList());
}

TEST_F(ProfileStoreTest, ListingTakesNamesFromFileNamesAndSkipsReservedOnes) {
  file("b.nvk");
  file("a.nvk");
  file("C.NVK");             // extension in capitals
  file("Empty.nvk", "");     // an empty profile is listed
  file(" spaced .nvk");      // blanks kept
  file(".nvk");              // the empty name
  file("All profiles.nvk");  // reserved, in any case and with blanks
#ifndef _WIN32
  file("  all PROFILES\t.nvk");  // no tab in a Windows file name
#endif
  file("x.txt");
  file("x.nvk.bak");
  file("dir.nvk/in.nvk");  // a folder named like the mask is entered, not listed
  file("sub/s.nvk");       // subfolders after the folder's own files
  file(".hidden/h.nvk");   // hidden folders are not entered
  // Sorted by name on Linux; in the file system's order, letter case ignored, on Windows.
  EXPECT_EQ(listed(), caseSensitiveNames
                          ? QStringList({" spaced ", "", "C", "Empty", "a", "b", "in", "s"})
                          : QStringList({" spaced ", "", "a", "b", "C", "Empty", "in", "s"}));
}

TEST_F(ProfileStoreTest, ProfilesInSubfoldersAreListedButAddressTheFolderItself) {
  file("one/x.nvk", "one\r\n");
  file("two/x.nvk", "two\r\n");
  const QStringList names = listed();
  EXPECT_EQ(names, QStringList({"x", "x"}));
  const QStringList rows = QStringList{allProfilesCaption.toString()} + names;
  EXPECT_EQ(store.keywordSet("x", rows).status, KeywordSet::Status::ProfileMissing);
  EXPECT_EQ(store.keywordSet("All profiles", rows).keywords, QStringList());
  file("x.nvk", "top\r\n");
  EXPECT_EQ(store.keywordSet("x", rows).keywords, QStringList({"top"}));
  EXPECT_EQ(store.keywordSet("All profiles", rows).keywords, QStringList({"top", "top"}));
}

struct KeywordSetCase {
  const char* what;
  QString caption;
  KeywordSet::Status status;
  QStringList keywords;
};

TEST_F(ProfileStoreTest, KeywordSetOfARow) {
  file("A.nvk", "a\r\nb\r\n");
  file("B.nvk", "b\r\nc");
  file("Empty.nvk", "");
  file("Blanks.nvk", " x \r\n\r\nx\r\n");
  const QStringList rows = {"All profiles", "A", "Gone", "B", "Empty", "Blanks"};
  using S = KeywordSet::Status;
  const KeywordSetCase cases[] = {
      {"all profiles: in row order, duplicates kept, missing ones passed over",
       "All profiles",
       S::Ok,
       {"a", "b", "b", "c", " x ", "", "x"}},
      {"one profile", "B", S::Ok, {"b", "c"}},
      {"empty profile", "Empty", S::Ok, {}},
      {"blanks and empty keywords kept", "Blanks", S::Ok, {" x ", "", "x"}},
      {"file missing", "Gone", S::ProfileMissing, {}},
      {"caption compared exactly: another case is a profile row",
       "all profiles",
       S::ProfileMissing,
       {}},
  };
  for (const KeywordSetCase& c : cases) {
    SCOPED_TRACE(c.what);
    const KeywordSet set = store.keywordSet(c.caption, rows);
    EXPECT_EQ(set.status, c.status);
    EXPECT_EQ(set.keywords, c.keywords);
  }
}

TEST_F(ProfileStoreTest, TheAllProfilesRowIsItselfLookedUpAsAFile) {
  file("All profiles.nvk", "z\r\n");
  file("A.nvk", "a\r\n");
  EXPECT_EQ(listed(), QStringList({"A"}));
  EXPECT_EQ(store.keywordSet("All profiles", {"All profiles", "A"}).keywords,
            QStringList({"z", "a"}));
}

#ifndef _WIN32  // a link to /proc/self/mem
TEST_F(ProfileStoreTest, AFileThatExistsButCannotBeReadIsAReadError) {
  // Reading /proc/self/mem at offset 0 fails with an I/O error, for root too.
  file("A.nvk", "a\r\n");
  file("C.nvk", "c\r\n");
  link("/proc/self/mem", folder() + "/Broken.nvk");
  const QStringList rows = {"All profiles", "A", "Broken", "C"};

  KeywordSet set = store.keywordSet("Broken", rows);
  EXPECT_EQ(set.status, KeywordSet::Status::ReadError);
  EXPECT_EQ(set.keywords, QStringList());
  EXPECT_EQ(set.error.fileName, folder() + "/Broken.nvk");
  EXPECT_EQ(set.error.text, systemReason(EIO));

  // "All profiles" keeps what it gathered before that file and reads no further.
  set = store.keywordSet("All profiles", rows);
  EXPECT_EQ(set.status, KeywordSet::Status::ReadError);
  EXPECT_EQ(set.keywords, QStringList({"a"}));
  EXPECT_EQ(set.error.fileName, folder() + "/Broken.nvk");
}
#endif

TEST_F(ProfileStoreTest, AFolderNamedLikeAProfileIsNoProfileFile) {
  makeDir(folder() + "/D.nvk");
  EXPECT_FALSE(store.profileExists("D"));
  EXPECT_EQ(store.keywordSet("D", {"All profiles", "D"}).status,
            KeywordSet::Status::ProfileMissing);
  TextFileError error = errorOf(store.readProfile("D"));
  EXPECT_EQ(error.fileName, native(folder() + "/D.nvk"));
  EXPECT_FALSE(store.deleteProfile("D"));
  EXPECT_TRUE(QFileInfo(folder() + "/D.nvk").isDir());
}

// Every character that UTF-8 holds, in keywords of 200, beside empty, blank and duplicate ones.
QStringList everyCharacter() {
  QStringList keywords = {u"\uFEFF first"_qs, "", " ", "  lead", "trail  ", "dup", "dup", "",
                          "\t tab \t"};
  QString k;
  for (char32_t cp = 1; cp <= 0x10FFFF; ++cp) {
    if (cp == u'\r' || cp == u'\n' || (cp >= 0xD800 && cp <= 0xDFFF)) continue;
    k += QString::fromUcs4(&cp, 1);
    if (k.size() >= 200) keywords.append(std::exchange(k, QString()));
  }
  keywords.append(k);
  keywords.append("");
  return keywords;
}

TEST_F(ProfileStoreTest, WrittenAndReadBackKeepsEveryKeyword) {
  makeDir(folder());
  const QStringList keywords = everyCharacter();
  const FileResult<> written = store.writeProfile("Every character", keywords);
  ASSERT_TRUE(written) << written.error().message().toStdString();
  const auto back = store.readProfile("Every character");
  ASSERT_TRUE(back) << back.error().message().toStdString();
  EXPECT_EQ(*back, keywords);
  EXPECT_EQ(store.keywordSet("Every character", {}).keywords, keywords);
}

TEST_F(ProfileStoreTest, WritingGivesTheWrittenFormWhateverWasRead) {
  file("Marked.nvk", "\xEF\xBB\xBFone\ntwo\rthree");
  const auto keywords = store.readProfile("Marked");
  ASSERT_TRUE(keywords);
  EXPECT_EQ(*keywords, QStringList({"one", "two", "three"}));
  ASSERT_TRUE(store.writeProfile("Marked", *keywords));
  EXPECT_EQ(readFile(folder() + "/Marked.nvk"), "one\r\ntwo\r\nthree\r\n");

  // No keywords: an empty file, listed, with no keywords.
  ASSERT_TRUE(store.writeProfile("None", {}));
  EXPECT_EQ(QFileInfo(folder() + "/None.nvk").size(), 0);
  EXPECT_EQ(listed(), QStringList({"Marked", "None"}));
  EXPECT_EQ(store.keywordSet("None", {}).keywords, QStringList());
}

TEST_F(ProfileStoreTest, BadProfileFilesAreReadWithoutHarm) {
  // UTF-16 without a mark is read as UTF-16, in either byte order.
  file("Utf16.nvk", QByteArray("o\0n\0e\0\r\0\n\0t\0w\0o\0", 16));
  file("Utf16be.nvk", QByteArray("\0o\0n\0e\0\r\0\n\0t\0w\0o", 16));
  // A NUL byte in other text: no profile file, refused with its name and reason, rather than
  // read as the keywords before it. ("Nul" itself names a device on Windows.)
  file("Nuls.nvk", QByteArray("one\r\ntw\0o\r\nthree\r\n", 18));
  EXPECT_EQ(store.readProfile("Utf16").valueOr({}), QStringList({"one", "two"}));
  EXPECT_EQ(store.readProfile("Utf16be").valueOr({}), QStringList({"one", "two"}));
  TextFileError nuls = errorOf(store.readProfile("Nuls"));
  EXPECT_EQ(nuls.fileName, native(folder() + "/Nuls.nvk"));
  EXPECT_TRUE(nuls.text.contains("neither text nor UTF-16")) << nuls.text.toStdString();
  TextFileError error = errorOf(store.readProfile("Missing"));
  EXPECT_EQ(error.fileName, native(folder() + "/Missing.nvk"));
  EXPECT_EQ(error.text, test::fileReason(ENOENT, test::win32::fileNotFound));
}

TEST_F(ProfileStoreTest, ANameHoldingAPathSeparatorOrNulNeverLeavesTheFolder) {
  makeDir(folder() + "/sub");
  writeFile(dir.path() + "/outside.nvk", "keep\r\n");
  for (const QString& name : QStringList{"../outside", "sub/inner", "/abs", u"nul\u0000x"_qs}) {
    SCOPED_TRACE(name.toStdString());
    TextFileError error = errorOf(store.writeProfile(name, {"x"}));
    EXPECT_EQ(error.code, TextFileError::cannotCreate);
    EXPECT_FALSE(error.text.isEmpty());
    EXPECT_FALSE(store.deleteProfile(name));
    EXPECT_FALSE(store.profileExists(name));
    EXPECT_FALSE(store.readProfile(name));
  }
  EXPECT_EQ(readFile(dir.path() + "/outside.nvk"), "keep\r\n");
  EXPECT_FALSE(QFileInfo::exists(folder() + "/sub/inner.nvk"));
  EXPECT_FALSE(QFileInfo::exists("/abs.nvk"));
#ifndef _WIN32
  // A backslash is an ordinary character of a file name here: the store may use it.
  EXPECT_TRUE(store.writeProfile("back\\slash", {"x"}));
  EXPECT_EQ(listed(), QStringList({"back\\slash"}));
#else
  // On Windows it separates folders: refused like "/".
  EXPECT_FALSE(store.writeProfile("sub\\inner", {"x"}));
  EXPECT_FALSE(QFileInfo::exists(folder() + "/sub/inner.nvk"));
#endif
}

TEST_F(ProfileStoreTest, ANameTheFileSystemRefusesIsAWriteError) {
  makeDir(folder());
  const QString name(300, u'n');
  TextFileError error = errorOf(store.writeProfile(name, {"x"}));
  EXPECT_EQ(error.fileName, native(folder() + "/" + name + ".nvk"));
#ifdef _WIN32
  // Wine finds no such file; Windows refuses the name.
  EXPECT_TRUE(QStringList({test::fileReason(0, test::win32::fileNotFound),
                           test::fileReason(0, test::win32::invalidName),
                           test::fileReason(0, 206 /* ERROR_FILENAME_EXCED_RANGE */)})
                  .contains(error.text))
      << error.text.toStdString();
#else
  EXPECT_EQ(error.text, systemReason(ENAMETOOLONG));
#endif
  EXPECT_TRUE(error.message().startsWith("Cannot create file \"" + native(folder() + "/")));
  EXPECT_EQ(QDir(folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList());
}

#ifndef _WIN32  // POSIX access rights
TEST_F(ProfileStoreTest, AReadOnlyFolderRefusesNewProfilesAndDeletesButRewritesInPlace) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
  file("p.nvk", "old\r\n");
  file("r.nvk", "old\r\n");
  ASSERT_TRUE(QFile::setPermissions(folder() + "/r.nvk", QFile::ReadOwner));
  ASSERT_TRUE(QFile::setPermissions(folder(), QFile::ReadOwner | QFile::ExeOwner));
  // The profile's own file may be written: it is rewritten in place.
  EXPECT_TRUE(store.writeProfile("p", {"new"}));
  TextFileError error = errorOf(store.writeProfile("r", {"new"}));
  EXPECT_FALSE(store.writeProfile("q", {"new"}));
  EXPECT_FALSE(store.deleteProfile("p"));
  QFile::setPermissions(folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  EXPECT_EQ(error.fileName, folder() + "/r.nvk");
  EXPECT_EQ(error.text, systemReason(EACCES));
  EXPECT_EQ(readFile(folder() + "/p.nvk"), "new\r\n");
  EXPECT_EQ(readFile(folder() + "/r.nvk"), "old\r\n");
  EXPECT_EQ(listed(), QStringList({"p", "r"}));
}
#endif

TEST_F(ProfileStoreTest, DeleteRemovesTheFileAndReportsNothingElse) {
  file("p.nvk");
  EXPECT_TRUE(store.deleteProfile("p"));
  EXPECT_FALSE(QFileInfo::exists(folder() + "/p.nvk"));
  EXPECT_FALSE(store.deleteProfile("p"));
  EXPECT_EQ(listed(), QStringList());
}

struct NameCase {
  QString name;
  ProfileNameProblem problem;
};

#ifdef _WIN32
// The longest profile name whose path still fits MAX_PATH - 1 = 259 units, and its file
// name 255.
qsizetype longestNameIn(const QString& folder) {
  return std::min<qsizetype>(251, 259 - (QDir::toNativeSeparators(folder).size() + 1) - 4);
}
#endif

TEST_F(ProfileStoreTest, ProfileNameCheck) {
#ifdef _WIN32
  const auto longestName = [this] { return longestNameIn(folder()); };
#endif
  using P = ProfileNameProblem;
  const NameCase cases[] = {
      {"Work", P::None},
      {" Work ", P::None},
      {"a.b", P::None},
      {".", P::None},
      {"All profiles", P::None},  // the reserved name has its own check
      {u"\u00DCn\u00EFc\u00F8d\u00E9 \u540D\u524D \U0001F600"_qs, P::None},
      {"", P::Empty},
      {"a/b", P::PathSeparator},
      {"a\\b", P::PathSeparator},
      {"/", P::PathSeparator},
      {"..", P::ParentFolder},
      {"a..b", P::None},  // two dots within a name leave no folder
      {"v2..beta", P::None},
      {"..a", P::None},
      {"a..", P::None},
      {u"a\u0000b"_qs, P::ControlCharacter},
      {"a\tb", P::ControlCharacter},
      {"a\nb", P::ControlCharacter},
      {"a\rb", P::ControlCharacter},
      {u"a\u007Fb"_qs, P::ControlCharacter},
      {u"a\u0085b"_qs, P::ControlCharacter},
#ifdef _WIN32
      // A path holds at most 259 units: what is left of it below this folder.
      {QString(longestName(), u'a'), P::None},
      {QString(longestName() + 1, u'a'), P::TooLong},
      // One unit each (Wine keeps the name as UTF-8 on Linux: two bytes each there).
      {QString(120, u'\u00E9'), P::None},
#else
      {QString(251, u'a'), P::None},  // 251 + ".nvk" = 255 bytes
      {QString(252, u'a'), P::TooLong},
      {QString(125, u'\u00E9'), P::None},  // two bytes each: 250 + 4
      {QString(126, u'\u00E9'), P::TooLong},
#endif
  };
  std::map<P, QString> messages;
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    const ProfileNameCheck check = store.checkProfileName(c.name);
    EXPECT_EQ(check.problem, c.problem);
    EXPECT_EQ(check.ok(), c.problem == P::None);
    EXPECT_EQ(check.message.isEmpty(), c.problem == P::None);
    if (!check.ok()) messages.emplace(c.problem, check.message);
  }
  // A text of its own for each reason.
  QStringList texts;
  for (const auto& [problem, text] : messages) texts.append(text);
  texts.removeDuplicates();
  EXPECT_EQ(texts.size(), qsizetype(messages.size()));
  EXPECT_TRUE(store.checkProfileName("a/b").message.contains("\"/\" or \"\\\""));
  EXPECT_TRUE(store.checkProfileName(QString(252, u'a')).message.contains("256"));

  // A name that fits a file name but not a path in a deep folder.
  const ProfileStore deep(dir.path() + "/" + QStringList(45, QString(100, u'd')).join(u'/'));
  EXPECT_EQ(deep.checkProfileName("Work").problem, P::TooLong);
  EXPECT_TRUE(deep.checkProfileName("Work").message.contains("path"));

  // Every accepted name can be written and is listed under itself.
  makeDir(folder());
  for (const NameCase& c : cases) {
    if (c.problem != P::None) continue;
    SCOPED_TRACE(c.name.toStdString());
    const FileResult<> written = store.writeProfile(c.name, {"k"});
    EXPECT_TRUE(written) << written.error().message().toStdString();
    EXPECT_EQ(store.readProfile(c.name).valueOr({}), QStringList({"k"}));
  }
}

}  // namespace

#ifndef _WIN32  // a POSIX file name is bytes
TEST_F(ProfileStoreTest, AFileNameThatIsNotUtf8IsListedReadAndDeleted) {
  // A file name is bytes: the profile is listed under a name that finds its file again.
  const QByteArray raw = QFile::encodeName(folder()) + "/bad\xFF name.nvk";
  file("good.nvk");
  {
    QFile f;
    ASSERT_TRUE(f.open(std::fopen(raw.constData(), "w"), QIODevice::WriteOnly,
                       QFileDevice::AutoCloseHandle));
    f.write("one\r\ntwo\r\n");
  }
  const QStringList names = listed();
  ASSERT_EQ(names.size(), 2);
  ASSERT_TRUE(names.contains("good"));
  const QString bad = names[0] == "good" ? names[1] : names[0];
  EXPECT_EQ(encodeFileName(store.profilePath(bad)), raw);
  EXPECT_TRUE(store.profileExists(bad));
  const KeywordSet set = store.keywordSet(bad, names);
  EXPECT_EQ(set.status, KeywordSet::Status::Ok);
  EXPECT_EQ(set.keywords, QStringList({"one", "two"}));
  // Qt's save file would write to another name: the write is refused, the file kept.
  TextFileError error = errorOf(store.writeProfile(bad, {"new"}));
  EXPECT_EQ(error.code, TextFileError::cannotCreate);
  EXPECT_EQ(readProfileBytes(raw), "one\r\ntwo\r\n");
  EXPECT_EQ(listed().size(), 2);  // and no second file
  EXPECT_TRUE(store.deleteProfile(bad));
  EXPECT_EQ(listed(), QStringList({"good"}));
}
#endif
