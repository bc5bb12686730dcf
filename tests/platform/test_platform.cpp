#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "platform/platform.h"
#include "support/TestSupport.h"

#include <unistd.h>

using namespace norvik::platform;
using norvik::test::FakeHome;
using norvik::test::ScopedEnv;
using norvik::test::writeFile;

namespace {

Text t(const char* utf8) {
  return fromUtf8(utf8);
}

std::vector<std::string> names(const std::vector<DirEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(toUtf8(e.name));
  return out;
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
  EXPECT_EQ(specialFolderPath(csidlAppData), home.path().toStdU16String());
  EXPECT_EQ(specialFolderPath(csidlLocalAppData), home.configPath().toStdU16String());
  {
    ScopedEnv xdg("XDG_CONFIG_HOME", "relative/dir");  // not absolute: ignored
    EXPECT_EQ(specialFolderPath(csidlLocalAppData), (home.path() + "/.config").toStdU16String());
  }
  {
    ScopedEnv xdg("XDG_CONFIG_HOME", "/some/where/");
    EXPECT_EQ(specialFolderPath(csidlLocalAppData), u"/some/where");
  }
  EXPECT_EQ(specialFolderPath(12345), u"");
}

TEST(SpecialFolder, WithoutHomeFallsBackToPasswordDatabase) {
  ScopedEnv noHome("HOME", nullptr);
  ScopedEnv noXdg("XDG_CONFIG_HOME", nullptr);
  const Text appData = specialFolderPath(csidlAppData);
  EXPECT_FALSE(appData.empty());
  EXPECT_EQ(specialFolderPath(csidlLocalAppData), appData + u"/.config");
}

TEST(ListFolder, ReportsKindsHiddenAndSortsByName) {
  QTemporaryDir dir;
  writeFile(dir.path() + "/b.txt", "x");
  writeFile(dir.path() + "/A.txt", "x");
  writeFile(dir.path() + "/.hidden", "x");
  QDir().mkpath(dir.path() + "/sub");
  ASSERT_EQ(::symlink("sub", (dir.path() + "/linkdir").toUtf8().constData()), 0);
  ASSERT_EQ(::symlink("nowhere", (dir.path() + "/dangling").toUtf8().constData()), 0);

  std::vector<DirEntry> entries;
  ASSERT_TRUE(listFolder((dir.path() + "/").toStdU16String(), u"*.*", entries));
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
  ASSERT_TRUE(listFolder((dir.path() + "/").toStdU16String(), u"*.TXT", entries));
  EXPECT_EQ(names(entries), (std::vector<std::string>{"A.txt", "b.txt"}));
}

TEST(ListFolder, SkipsNamesThatAreNotUtf8) {
  QTemporaryDir dir;
  const QByteArray bad = dir.path().toUtf8() + "/bad\xff.txt";
  FILE* f = std::fopen(bad.constData(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  writeFile(dir.path() + "/good.txt", "x");
  std::vector<DirEntry> entries;
  ASSERT_TRUE(listFolder((dir.path() + "/").toStdU16String(), u"*.txt", entries));
  EXPECT_EQ(names(entries), (std::vector<std::string>{"good.txt"}));
}

TEST(ListFolder, FailuresLeaveOutputUntouched) {
  std::vector<DirEntry> entries{DirEntry{u"keep", false, false, false}};
  EXPECT_FALSE(listFolder(u"", u"*", entries));
  EXPECT_FALSE(listFolder(u"/no/such/folder/", u"*", entries));
  EXPECT_FALSE(listFolder(Text(100000, u'a') + u"/", u"*", entries));
  EXPECT_FALSE(listFolder(Text(u"/tmp\0x/", 7), u"*", entries));
  EXPECT_EQ(entries.size(), 1u);
}

TEST(FolderIdentity, SameFolderThroughALink) {
  QTemporaryDir dir;
  QDir().mkpath(dir.path() + "/real");
  ASSERT_EQ(::symlink("real", (dir.path() + "/alias").toUtf8().constData()), 0);
  FolderId a, b, c;
  ASSERT_TRUE(folderIdentity((dir.path() + "/real").toStdU16String(), a));
  ASSERT_TRUE(folderIdentity((dir.path() + "/alias/").toStdU16String(), b));
  ASSERT_TRUE(folderIdentity(dir.path().toStdU16String(), c));
  EXPECT_EQ(a, b);
  EXPECT_FALSE(a == c);
  writeFile(dir.path() + "/file", "x");
  EXPECT_FALSE(folderIdentity((dir.path() + "/file").toStdU16String(), a));
  EXPECT_FALSE(folderIdentity(u"", a));
}
