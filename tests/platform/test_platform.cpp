// SPDX-License-Identifier: GPL-3.0-or-later
// Platform layer behaviour that Windows and POSIX share, then what is POSIX's own. The
// Windows-only cases are in test_platform_win32.cpp. Plain C++: this file builds with MinGW-w64.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/PlatformTestSupport.h"
#include "platform/platform.h"

#ifndef _WIN32
#include <unistd.h>
#endif

using namespace norvik::platform;
using namespace norvik::test;

namespace {

std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

}  // namespace

TEST(Wildcard, TableOfCases) {
  struct Case {
    const char* mask;
    const char* name;
    bool match;
  } cases[] = {
      {"*history*", "History", true},
      {"*history*", "Archived History", true},
      {"*history*", "History-journal", true},
      {"*history*", "History Index 2013-05", true},
      {"*history*", "Histor", false},
      {"*places*", "places.sqlite", true},
      {"*places*", "PLACES.SQLITE-wal", true},
      {"*.nvk", "news.NVK", true},
      {"*.nvk", "news.nvk.bak", false},
      {"*.nvk", ".nvk", true},
      {"?.txt", "a.txt", true},
      {"?.txt", "ab.txt", false},
      {"*", "", true},
      {"", "", true},
      {"", "a", false},
      {"a*b*c", "aXbYc", true},
      {"a*b*c", "aXbYcZ", false},
      {"*ÉTÉ*", "l'été", true},        // Latin-1 letters ignore case too
      {"*история*", "ИСТОРИЯ", true},  // and Cyrillic ones
  };
  for (const auto& c : cases)
    EXPECT_EQ(wildcardMatch(t(c.mask), t(c.name)), c.match) << c.mask << " ~ " << c.name;
}

TEST(Utf8, RoundTripAndInvalidBytes) {
  const Text sample = u"a\u00e9\u20ac\U0001F600";
  EXPECT_EQ(fromUtf8(toUtf8(sample)), sample);
  bool valid = true;
  EXPECT_EQ(fromUtf8("a\xff"
                     "b",
                     &valid),
            u"a\ufffdb");
  EXPECT_FALSE(valid);
  fromUtf8("\xc0\xaf", &valid);  // overlong "/"
  EXPECT_FALSE(valid);
  fromUtf8("\xed\xa0\x80", &valid);  // an encoded surrogate
  EXPECT_FALSE(valid);
  EXPECT_EQ(toUtf8(Text(1, char16_t(0xD800))), "\xef\xbf\xbd");  // lone surrogate
}

TEST(Ansi, Windows1252Table) {
  struct Case {
    unsigned char byte;
    char16_t unit;
  } cases[] = {{0x41, u'A'},   {0x80, 0x20AC}, {0x81, 0x0081}, {0x8A, 0x0160}, {0x8D, 0x008D},
               {0x8F, 0x008F}, {0x90, 0x0090}, {0x99, 0x2122}, {0x9D, 0x009D}, {0x9F, 0x0178},
               {0xA0, 0x00A0}, {0xE9, 0x00E9}, {0xFF, 0x00FF}};
  for (const auto& c : cases)
    EXPECT_EQ(fromWindows1252(std::string(1, char(c.byte))), Text(1, c.unit)) << int(c.byte);
}

// A lone byte is read as Windows-1252 on both systems: Windows through its ANSI code page,
// POSIX because a lone byte of 0x80 and above is never valid UTF-8.
TEST(Ansi, EveryLoneByteReadsAsWindows1252) {
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, char(b));
    EXPECT_EQ(fromAnsi(byte), fromWindows1252(byte)) << "byte " << b;
  }
  EXPECT_EQ(fromAnsi(""), u"");
  EXPECT_EQ(toAnsi(u""), "");
}

TEST(Path, Separators) {
  EXPECT_TRUE(isPathSeparator(u'/'));
  EXPECT_TRUE(isPathSeparator(pathSeparator()));
  EXPECT_FALSE(isPathSeparator(u':'));
#ifdef _WIN32
  EXPECT_EQ(pathSeparator(), u'\\');
#else
  EXPECT_EQ(pathSeparator(), u'/');
  EXPECT_FALSE(isPathSeparator(u'\\'));  // an ordinary character of a POSIX name
#endif
}

TEST(SpecialFolder, UnknownNumberIsEmpty) {
  EXPECT_EQ(specialFolderPath(12345), u"");
}

TEST(SpecialFolder, NoTrailingSeparator) {
  for (int csidl : {csidlAppData, csidlLocalAppData}) {
    const Text p = specialFolderPath(csidl);
    ASSERT_FALSE(p.empty()) << csidl;
    EXPECT_FALSE(isPathSeparator(p.back())) << toUtf8(p);
  }
}

TEST(ListFolder, KindsDotEntriesAndMask) {
  TempDir dir;
  writeFile(dir / "b.txt");
  writeFile(dir / "A.TXT");
  writeFile(dir / "notes.md");
  makeDir(dir / "sub.txt");  // a folder that matches the mask is listed too, as a folder

  std::vector<DirEntry> all;
  ASSERT_TRUE(listFolder(folderText(dir.path()), u"*.*", all));
  EXPECT_EQ(sorted(names(all)),
            (std::vector<std::string>{".", "..", "A.TXT", "b.txt", "notes.md", "sub.txt"}));
  for (const auto& e : all) {
    const std::string n = toUtf8(e.name);
    EXPECT_EQ(e.isDirectory, n == "." || n == ".." || n == "sub.txt") << n;
    EXPECT_FALSE(e.isSystem) << n;
    if (n[0] != '.') {
      EXPECT_FALSE(e.isHidden) << n;
    }
  }

  std::vector<DirEntry> txt;
  ASSERT_TRUE(listFolder(folderText(dir.path()), u"*.txt", txt));
  EXPECT_EQ(sorted(names(txt)), (std::vector<std::string>{"A.TXT", "b.txt", "sub.txt"}));
}

TEST(ListFolder, AppendsToWhatIsThere) {
  TempDir dir;
  writeFile(dir / "one");
  std::vector<DirEntry> entries{DirEntry{u"keep", false, false, false}};
  ASSERT_TRUE(listFolder(folderText(dir.path()), u"one", entries));
  EXPECT_EQ(names(entries), (std::vector<std::string>{"keep", "one"}));
}

TEST(ListFolder, NothingMatchingIsAnEmptyListing) {
  TempDir dir;
  writeFile(dir / "places.sqlite");
  std::vector<DirEntry> entries;
  EXPECT_TRUE(listFolder(folderText(dir.path()), u"*history*", entries));
  EXPECT_TRUE(entries.empty());
}

// Names come back exactly as created: long ones, letters outside ASCII, and a character
// outside the Basic Multilingual Plane, which UTF-16 holds as a surrogate pair.
TEST(ListFolder, LongAndNonAsciiNames) {
  TempDir dir;
  const Text longName = Text(251, u'n') + u".txt";  // 255 units, the longest a name may be
  const std::vector<Text> wanted = {longName, u"caf\u00e9 History",
                                    u"\u0438\u0441\u0442\u043e\u0440\u0438\u044f",
                                    u"\u4e2d\u6587.txt", u"smile \U0001F600 places"};
#ifdef _WIN32
  // The long name makes the full path longer than MAX_PATH: create it through "\\?\".
  const fs::path base = fs::path(u"\\\\?\\" + text(dir.path()));
#else
  const fs::path& base = dir.path();
#endif
  for (const auto& n : wanted) writeFile(base / toPath(n));

  std::vector<DirEntry> entries;
  ASSERT_TRUE(listFolder(folderText(dir.path()), u"*", entries));
  for (const auto& n : wanted) {
    const DirEntry* e = find(entries, n);
    ASSERT_NE(e, nullptr) << toUtf8(n);
    EXPECT_FALSE(e->isDirectory);
  }
  EXPECT_EQ(entries.size(), wanted.size() + 2);  // and "." and ".."

  std::vector<DirEntry> masked;
  ASSERT_TRUE(listFolder(folderText(dir.path()), u"*\U0001F600*", masked));
  EXPECT_EQ(names(masked), (std::vector<std::string>{toUtf8(u"smile \U0001F600 places")}));
}

TEST(ListFolder, FailuresLeaveOutputUntouched) {
  TempDir dir;
  std::vector<DirEntry> entries{DirEntry{u"keep", false, false, false}};
  EXPECT_FALSE(listFolder(u"", u"*", entries));
  EXPECT_FALSE(listFolder(folderText(dir / "no such folder"), u"*", entries));
  EXPECT_FALSE(listFolder(Text(100000, u'a') + pathSeparator(), u"*", entries));
  EXPECT_FALSE(
      listFolder(folderText(dir.path()) + Text(u"x\0y", 3) + pathSeparator(), u"*", entries));
  writeFile(dir / "file");
  EXPECT_FALSE(listFolder(folderText(dir / "file"), u"*", entries));  // a file is no folder
  EXPECT_EQ(names(entries), (std::vector<std::string>{"keep"}));
}

TEST(FolderIdentity, SameFolderSameIdentity) {
  TempDir dir;
  makeDir(dir / "real");
  makeDir(dir / "other");
  FolderId a, b, c;
  ASSERT_TRUE(folderIdentity(text(dir / "real"), a));
  ASSERT_TRUE(folderIdentity(folderText(dir / "real"), b));  // with a trailing separator
  ASSERT_TRUE(folderIdentity(text(dir / "other"), c));
  EXPECT_EQ(a, b);
  EXPECT_FALSE(a == c);
  writeFile(dir / "file");
  EXPECT_FALSE(folderIdentity(text(dir / "file"), a));
  EXPECT_FALSE(folderIdentity(text(dir / "missing"), a));
  EXPECT_FALSE(folderIdentity(u"", a));
  EXPECT_FALSE(folderIdentity(text(dir / "real") + Text(u"\0x", 2), a));
}

// ---------------------------------------------------------------------------------------------
// POSIX's own behaviour.
#ifndef _WIN32

namespace {

// Sets or clears one environment variable for the lifetime of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    set(value);
  }
  ~ScopedEnv() { set(old_ ? old_->c_str() : nullptr); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void set(const char* value) {
    if (value)
      ::setenv(name_.c_str(), value, 1);
    else
      ::unsetenv(name_.c_str());
  }
  std::string name_;
  std::optional<std::string> old_;
};

// A temporary home: HOME at it and XDG_CONFIG_HOME at its ".config".
struct FakeHome {
  TempDir dir;
  ScopedEnv home{"HOME", dir.path().c_str()};
  ScopedEnv xdg{"XDG_CONFIG_HOME", (dir.path() / ".config").c_str()};
};

void symlinkOrFail(const char* target, const fs::path& link) {
  ASSERT_EQ(::symlink(target, link.c_str()), 0) << link;
}

}  // namespace

TEST(Ansi, Utf8ElseWindows1252) {
  EXPECT_EQ(fromAnsi("caf\xc3\xa9"), u"caf\u00e9");
  // Not UTF-8 as a whole: the bytes are Windows-1252, as a file written on Windows holds.
  EXPECT_EQ(fromAnsi("caf\xe9 \x80"), u"caf\u00e9 \u20ac");
  EXPECT_EQ(fromAnsi("\x81"), u"\u0081");
  EXPECT_EQ(toAnsi(u"caf\u00e9"), "caf\xc3\xa9");
  EXPECT_EQ(fromAnsi(toAnsi(u"\u4e2d\u6587")), u"\u4e2d\u6587");
  EXPECT_EQ(fromAnsi(""), u"");
}

TEST(SpecialFolder, HomeAndXdgConfig) {
  FakeHome home;
  EXPECT_EQ(specialFolderPath(csidlAppData), text(home.dir.path()));
  EXPECT_EQ(specialFolderPath(csidlLocalAppData), text(home.dir / ".config"));
  {
    ScopedEnv xdg("XDG_CONFIG_HOME", "relative/dir");  // not absolute: ignored
    EXPECT_EQ(specialFolderPath(csidlLocalAppData), text(home.dir / ".config"));
  }
  {
    ScopedEnv xdg("XDG_CONFIG_HOME", "/some/where/");
    EXPECT_EQ(specialFolderPath(csidlLocalAppData), u"/some/where");
  }
  EXPECT_EQ(specialFolderPath(csidlHistory), u"");  // no History folder here
}

TEST(SpecialFolder, XdgData) {
  FakeHome home;
  ScopedEnv noXdg("XDG_DATA_HOME", nullptr);
  EXPECT_EQ(specialFolderPath(xdgDataHome), text(home.dir / ".local/share"));
  {
    ScopedEnv xdg("XDG_DATA_HOME", "relative/dir");  // not absolute: ignored
    EXPECT_EQ(specialFolderPath(xdgDataHome), text(home.dir / ".local/share"));
  }
  {
    ScopedEnv xdg("XDG_DATA_HOME", "/some/data/");
    EXPECT_EQ(specialFolderPath(xdgDataHome), u"/some/data");
  }
}

TEST(SpecialFolder, WithoutHomeFallsBackToPasswordDatabase) {
  ScopedEnv noHome("HOME", nullptr);
  ScopedEnv noXdg("XDG_CONFIG_HOME", nullptr);
  const Text appData = specialFolderPath(csidlAppData);
  EXPECT_FALSE(appData.empty());
  EXPECT_EQ(specialFolderPath(csidlLocalAppData), appData + u"/.config");
}

TEST(ListFolder, ReportsKindsHiddenAndSortsByName) {
  TempDir dir;
  writeFile(dir / "b.txt");
  writeFile(dir / "A.txt");
  writeFile(dir / ".hidden");
  makeDir(dir / "sub");
  symlinkOrFail("sub", dir / "linkdir");
  symlinkOrFail("nowhere", dir / "dangling");

  std::vector<DirEntry> entries;
  ASSERT_TRUE(listFolder(folderText(dir.path()), u"*.*", entries));
  std::vector<std::string> expected = {".",     "..",       ".hidden", "A.txt",
                                       "b.txt", "dangling", "linkdir", "sub"};
  EXPECT_EQ(names(entries), expected);
  for (const auto& e : entries) {
    const std::string n = toUtf8(e.name);
    EXPECT_EQ(e.isDirectory, n == "." || n == ".." || n == "sub" || n == "linkdir") << n;
    EXPECT_EQ(e.isHidden, n[0] == '.') << n;
    EXPECT_FALSE(e.isSystem);
  }

  entries.clear();
  ASSERT_TRUE(listFolder(folderText(dir.path()), u"*.TXT", entries));
  EXPECT_EQ(names(entries), (std::vector<std::string>{"A.txt", "b.txt"}));
}

TEST(ListFolder, NamesThatAreNotUtf8AreListedAndNamedAgain) {
  // A file name is bytes: every name is listed, and its text names the same file again, as a folder
  // to list or as a path to open.
  const std::string byteNames[] = {
      "caf\xC3\xA9",         // valid UTF-8
      "bad\xFF",             // a byte that never begins UTF-8
      "cut\xC3",             // a sequence cut short
      "sur\xED\xA0\x80",     // an encoded surrogate
      "over\xC0\xAF",        // an overlong form
      "big\xF4\x90\x80\x80"  // beyond U+10FFFF
  };
  TempDir dir;
  const Text root = fromFileName(dir.path().string() + "/");
  for (const std::string& name : byteNames) {
    SCOPED_TRACE(name);
    const Text named = fromFileName(name);
    EXPECT_EQ(toFileName(named), name);
    writeFile(dir.path() / name / "inner");
    std::vector<DirEntry> entries;
    ASSERT_TRUE(listFolder(root, u"*", entries));
    const DirEntry* found = find(entries, named);
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(found->isDirectory);
    std::vector<DirEntry> inner;
    ASSERT_TRUE(listFolder(root + found->name + u"/", u"*.*", inner));
    EXPECT_NE(find(inner, u"inner"), nullptr);
    FolderId id;
    EXPECT_TRUE(folderIdentity(root + found->name, id));
  }
  // Texts that no file name gives are written as before: a lone high surrogate as U+FFFD.
  EXPECT_EQ(toFileName(Text(1, char16_t(0xD800))), "\xEF\xBF\xBD");
  EXPECT_EQ(fromUtf8("bad\xFF"), u"bad\uFFFD");  // contents are decoded as before
}

TEST(FolderIdentity, SameFolderThroughALink) {
  TempDir dir;
  makeDir(dir / "real");
  symlinkOrFail("real", dir / "alias");
  FolderId a, b, c;
  ASSERT_TRUE(folderIdentity(text(dir / "real"), a));
  ASSERT_TRUE(folderIdentity(folderText(dir / "alias"), b));
  ASSERT_TRUE(folderIdentity(text(dir.path()), c));
  EXPECT_EQ(a, b);
  EXPECT_FALSE(a == c);
}

TEST(IEHistory, NoHistoryFolderGivesAnEmptyList) {
  EXPECT_TRUE(listIEHistory().empty());
}

#endif  // !_WIN32
