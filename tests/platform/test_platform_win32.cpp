// SPDX-License-Identifier: GPL-3.0-or-later
// Windows' own platform behaviour: the shell's special folders, file attributes, links, the
// ANSI code page, shell display names, the History folder and the process list. Built with
// MinGW-w64 and run under Wine by scripts/test-windows; it runs on a real Windows as well.
#ifdef _WIN32

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// The headers below build on windows.h.
#include <shlobj.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/PlatformTestSupport.h"
#include "platform/platform.h"

using namespace norvik::platform;
using namespace norvik::test;

namespace {

Text fromWide(const wchar_t* text) {
  return Text(reinterpret_cast<const char16_t*>(text));
}

Text env(const wchar_t* name) {
  wchar_t buffer[32768];
  const DWORD n = GetEnvironmentVariableW(name, buffer, DWORD(std::size(buffer)));
  return n > 0 && n < std::size(buffer) ? fromWide(buffer) : Text{};
}

bool underWine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// Sets file attributes and checks that the file system kept them, so a file system that
// cannot hold them shows here and not as a test that passes without testing.
void setAttributes(const fs::path& p, DWORD attributes) {
  ASSERT_TRUE(SetFileAttributesW(p.c_str(), attributes)) << p.string();
  const DWORD kept = GetFileAttributesW(p.c_str());
  ASSERT_NE(kept, INVALID_FILE_ATTRIBUTES) << p.string();
  const DWORD wanted =
      attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY);
  ASSERT_EQ(kept & wanted, wanted) << p.string();
}

// Points one of the current user's shell folders ("AppData", "History") somewhere else for
// the lifetime of the object, then puts the old value back.
class ShellFolderRedirect {
 public:
  ShellFolderRedirect(const wchar_t* name, const fs::path& to) : name_(name) {
    const wchar_t* key =
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key_) !=
        ERROR_SUCCESS) {
      key_ = nullptr;
      ADD_FAILURE() << "cannot open the user's shell folders";
      return;
    }
    DWORD size = sizeof(old_);
    had_ = RegQueryValueExW(key_, name_, nullptr, &oldType_, reinterpret_cast<BYTE*>(old_),
                            &size) == ERROR_SUCCESS;
    oldSize_ = size;
    const std::wstring value = to.wstring();
    EXPECT_EQ(
        RegSetValueExW(key_, name_, 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       DWORD((value.size() + 1) * sizeof(wchar_t))),
        ERROR_SUCCESS);
  }
  ~ShellFolderRedirect() {
    if (!key_) return;
    if (had_)
      RegSetValueExW(key_, name_, 0, oldType_, reinterpret_cast<const BYTE*>(old_), oldSize_);
    else
      RegDeleteValueW(key_, name_);
    RegCloseKey(key_);
  }
  ShellFolderRedirect(const ShellFolderRedirect&) = delete;
  ShellFolderRedirect& operator=(const ShellFolderRedirect&) = delete;

 private:
  const wchar_t* name_;
  HKEY key_ = nullptr;
  bool had_ = false;
  DWORD oldType_ = 0, oldSize_ = 0;
  wchar_t old_[MAX_PATH * 2] = {};
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Special folders

TEST(WinSpecialFolder, RoamingAndLocalAppDataAreTheUsersOwn) {
  EXPECT_EQ(specialFolderPath(csidlAppData), env(L"APPDATA"));
  EXPECT_EQ(specialFolderPath(csidlLocalAppData), env(L"LOCALAPPDATA"));
}

TEST(WinSpecialFolder, HistoryLiesInLocalAppData) {
  const Text local = specialFolderPath(csidlLocalAppData);
  const Text history = specialFolderPath(csidlHistory);
  ASSERT_FALSE(local.empty());
  ASSERT_GT(history.size(), local.size() + 1);
  EXPECT_EQ(history.substr(0, local.size() + 1), local + u"\\") << toUtf8(history);
  for (int csidl : {csidlAppData, csidlLocalAppData, csidlHistory}) {
    const Text p = specialFolderPath(csidl);
    EXPECT_FALSE(isPathSeparator(p.back())) << toUtf8(p);
    EXPECT_TRUE(fs::is_directory(toPath(p))) << toUtf8(p);
  }
}

TEST(WinSpecialFolder, GivesTheCurrentPathNotTheDefault) {
  if (!underWine())
    GTEST_SKIP() << "moves the user's roaming folder for a moment: only in a throwaway Wine prefix";
  TempDir moved;
  const Text before = specialFolderPath(csidlAppData);
  {
    ShellFolderRedirect redirect(L"AppData", moved.path());
    EXPECT_EQ(specialFolderPath(csidlAppData), text(moved.path()));
    EXPECT_EQ(specialFolderPath(csidlLocalAppData), env(L"LOCALAPPDATA"));  // others stay
  }
  EXPECT_EQ(specialFolderPath(csidlAppData), before);
}

// ---------------------------------------------------------------------------------------------
// Folder listing

TEST(WinListFolder, HiddenAndSystemAttributes) {
  TempDir dir;
  struct Case {
    const char* name;
    DWORD attributes;
    bool folder;
  } cases[] = {
      {"plain", FILE_ATTRIBUTE_NORMAL, false},
      {"hidden", FILE_ATTRIBUTE_HIDDEN, false},
      {"system", FILE_ATTRIBUTE_SYSTEM, false},
      {"hidden system", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, false},
      {"read-only", FILE_ATTRIBUTE_READONLY, false},
      {"archive", FILE_ATTRIBUTE_ARCHIVE, false},
      {"folder", FILE_ATTRIBUTE_DIRECTORY, true},
      {"hidden folder", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN, true},
      {"system folder", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_SYSTEM, true},
  };
  for (const auto& c : cases) {
    if (c.folder)
      makeDir(dir / c.name);
    else
      writeFile(dir / c.name);
    setAttributes(dir / c.name, c.attributes);
  }

  std::vector<DirEntry> entries;
  ASSERT_TRUE(listFolder(folderText(dir.path()), u"*.*", entries));
  EXPECT_EQ(entries.size(), std::size(cases) + 2);  // and "." and ".."
  for (const auto& c : cases) {
    const DirEntry* e = find(entries, t(c.name));
    ASSERT_NE(e, nullptr) << c.name;
    EXPECT_EQ(e->isDirectory, c.folder) << c.name;
    EXPECT_EQ(e->isHidden, (c.attributes & FILE_ATTRIBUTE_HIDDEN) != 0) << c.name;
    EXPECT_EQ(e->isSystem, (c.attributes & FILE_ATTRIBUTE_SYSTEM) != 0) << c.name;
  }
  for (const auto& c : cases) SetFileAttributesW((dir / c.name).c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The masks the program uses select the same names through the file system as through
// wildcardMatch, which the POSIX listing relies on.
TEST(WinListFolder, FileSystemMaskAgreesWithWildcardMatch) {
  TempDir dir;
  const char* files[] = {"History",
                         "History-journal",
                         "Archived History",
                         "History Index 2013-05",
                         "history.bak",
                         "Histor",
                         "places.sqlite",
                         "PLACES.SQLITE-wal",
                         "placesX",
                         "global_history.dat",
                         "Global_History2.dat",
                         "global history.dat",
                         "news.nvk",
                         "Sports.NVK",
                         "news.nvk.bak",
                         "Favicons",
                         "Top Sites",
                         "caf\u00e9 history"};
  for (const char* f : files) writeFile(dir / toPath(t(f)));
  for (const char* mask : {"*history*", "*places*", "*global_history*", "*.nvk", "*"}) {
    std::vector<std::string> expected;
    for (const char* f : files)
      if (wildcardMatch(t(mask), t(f))) expected.push_back(f);
    std::vector<DirEntry> entries;
    ASSERT_TRUE(listFolder(folderText(dir.path()), t(mask), entries)) << mask;
    std::vector<std::string> listed;
    for (const auto& n : names(entries))
      if (n != "." && n != "..") listed.push_back(n);
    EXPECT_EQ(sorted(listed), sorted(expected)) << mask;
  }
}

// Wine cannot make a link itself (CreateSymbolicLinkW is a stub there), so scripts/test-windows
// makes one on the POSIX side and names it in NORVIK_TEST_LINK_FOLDER: a folder holding
// "real\inside.txt" and "alias", a link to "real", reached through drive Z:.
TEST(WinLinks, AFolderLinkIsAFolderWithItsTargetsIdentity) {
  TempDir made;
  fs::path fixture = toPath(env(L"NORVIK_TEST_LINK_FOLDER"));
  if (fixture.empty()) {
    makeDir(made / "real");
    writeFile(made / "real" / "inside.txt");
    const fs::path alias = made / "alias";
    CreateSymbolicLinkW(
        alias.c_str(), (made / "real").c_str(),
        SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
    if (GetFileAttributesW(alias.c_str()) == INVALID_FILE_ATTRIBUTES)
      GTEST_SKIP() << "no folder link can be made here; set NORVIK_TEST_LINK_FOLDER";
    fixture = made.path();
  }
  std::vector<DirEntry> entries;
  ASSERT_TRUE(listFolder(folderText(fixture), u"*", entries)) << fixture.string();
  const DirEntry* alias = find(entries, u"alias");
  ASSERT_NE(alias, nullptr);
  EXPECT_TRUE(alias->isDirectory);

  std::vector<DirEntry> inside;
  ASSERT_TRUE(listFolder(folderText(fixture / "alias"), u"*.txt", inside));
  EXPECT_EQ(names(inside), (std::vector<std::string>{"inside.txt"}));

  FolderId real, linked, top;
  ASSERT_TRUE(folderIdentity(text(fixture / "real"), real));
  ASSERT_TRUE(folderIdentity(text(fixture / "alias"), linked));
  ASSERT_TRUE(folderIdentity(text(fixture), top));
  EXPECT_EQ(real, linked);
  EXPECT_FALSE(real == top);
}

TEST(WinFolderIdentity, EverySpellingOfOneFolder) {
  TempDir dir;
  makeDir(dir / "Real Folder");
  makeDir(dir / "Other");
  const Text base = text(dir / "Real Folder");
  Text upper = base, slashed = base;
  for (auto& c : upper)
    if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
  std::replace(slashed.begin(), slashed.end(), u'\\', u'/');
  FolderId id;
  ASSERT_TRUE(folderIdentity(base, id));
  for (const Text& spelling : {upper, slashed, base + u"\\", slashed + u"/",
                               text(dir.path()) + u"\\Other\\..\\Real Folder"}) {
    FolderId other;
    ASSERT_TRUE(folderIdentity(spelling, other)) << toUtf8(spelling);
    EXPECT_EQ(other, id) << toUtf8(spelling);
  }
  FolderId other;
  ASSERT_TRUE(folderIdentity(text(dir / "Other"), other));
  EXPECT_FALSE(other == id);
}

// ---------------------------------------------------------------------------------------------
// The ANSI code page

TEST(WinAnsi, CodePageIsWindows1252) {
  // Wine takes the ANSI code page from the locale: scripts/test-windows runs with C.UTF-8.
  ASSERT_EQ(GetACP(), 1252u);
}

TEST(WinAnsi, EveryByteRoundTrips) {
  std::string all;
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, char(b));
    EXPECT_EQ(toAnsi(fromAnsi(byte)), byte) << "byte " << b;
    all += byte;
  }
  EXPECT_EQ(fromAnsi(all), fromWindows1252(all));
  EXPECT_EQ(toAnsi(fromWindows1252(all)), all);
}

// What the code page cannot hold becomes its default character "?", never a look-alike
// letter: a keyword made of such characters must not match a name that merely resembles it.
TEST(WinAnsi, WhatTheCodePageCannotHoldBecomesQuestionMarks) {
  struct Case {
    const char16_t* text;
    const char* ansi;
  } cases[] = {
      {u"caf\u00e9 \u20ac \u0178", "caf\xe9 \x80 \x9f"},  // held by the code page
      {u"\u4e2d\u6587", "??"},
      {u"\u0101", "?"},  // a with macron: not "a"
      {u"\u0141", "?"},  // L with stroke: not "L"
      {u"\u2212", "?"},  // minus sign: not "-"
      {u"\u221e", "?"},  // infinity: not "8"
      {u"\uff21", "?"},  // fullwidth A: not "A"
  };
  for (const auto& c : cases) EXPECT_EQ(toAnsi(c.text), c.ansi) << toUtf8(c.text);
  const std::string pair = toAnsi(u"a\U0001F600b");  // a surrogate pair
  ASSERT_GE(pair.size(), 3u);
  EXPECT_EQ(pair.front(), 'a');
  EXPECT_EQ(pair.back(), 'b');
  EXPECT_EQ(pair.find_first_not_of('?', 1), pair.size() - 1) << pair;
}

// A file without a mark is read as UTF-8 when its bytes are valid UTF-8 as a whole, as on
// Linux, so that a file written there loads here unchanged; otherwise in the code page.
TEST(WinAnsi, BytesThatAreValidUtf8AreReadAsUtf8) {
  struct Case {
    const char* bytes;
    const char16_t* text;
  } cases[] = {
      {"caf\xc3\xa9", u"caf\u00e9"},                  // UTF-8, from a Linux export
      {"\xe6\x9d\xb1\xe4\xba\xac", u"\u6771\u4eac"},  // beyond the code page
      {"caf\xe9 \x80", u"caf\u00e9 \u20ac"},          // not UTF-8: the code page
      {"\xc3\xa9 \xe9", u"\u00c3\u00a9 \u00e9"},      // one invalid byte decides for all
      {"plain", u"plain"},
  };
  for (const auto& c : cases) EXPECT_EQ(fromAnsi(c.bytes), c.text) << c.bytes;
}

TEST(WinAnsi, PiecesTellTheFirstPassWrongOnBytesThatAreNotUtf8) {
  bool wrongPass = true;
  EXPECT_EQ(fromAnsiPiece("caf\xc3\xa9", 5, AnsiPass::first, &wrongPass), u"caf\u00e9");
  EXPECT_FALSE(wrongPass);
  fromAnsiPiece("caf\xe9", 4, AnsiPass::first, &wrongPass);
  EXPECT_TRUE(wrongPass);
  EXPECT_EQ(fromAnsiPiece("caf\xe9", 4, AnsiPass::fallback, &wrongPass), u"caf\u00e9");
  EXPECT_FALSE(wrongPass);
  // The first pass cuts a piece before a UTF-8 sequence that goes on in the next one.
  EXPECT_EQ(ansiPieceLength("ab\xe6\x9d", 4, AnsiPass::first), 2u);
  EXPECT_EQ(ansiPieceLength("ab\xe6\x9d", 4, AnsiPass::fallback), 4u);
}

TEST(WinAnsi, TellsWhenTheCodePageCannotHoldTheText) {
  struct Case {
    const char16_t* text;
    bool lost;
  } cases[] = {
      {u"", false},
      {u"caf\u00e9 \u20ac", false},
      {u"\u6771\u4eac", true},
      {u"keyword \u0101", true},
      {u"a\U0001F600b", true},
  };
  for (const auto& c : cases) {
    bool lost = !c.lost;
    toAnsi(c.text, &lost);
    EXPECT_EQ(lost, c.lost) << toUtf8(c.text);
  }
}

// ---------------------------------------------------------------------------------------------
// Shell display names

// The shell's wide text is taken whole: no character goes through the ANSI code page.
TEST(WinStrRet, WideTextStaysWhole) {
  const std::u16string cases[] = {
      u"caf\u00e9 \u4e2d \u0101",
      u"\u6771\u4eac widget page",                  // CJK: was "?? widget page"
      u"http://example.com/\u6771\u4eac?q=\u00fc",  // an address
      u"party \U0001F389 \U0001F600",               // emoji, surrogate pairs
      u"\u00c3\u00a9",                // code-page look-alike of UTF-8: stays itself, not "\u00e9"
      u"\u0410\u0411 \u05d0 \u0627",  // Cyrillic, Hebrew, Arabic
  };
  for (const std::u16string& text : cases) {
    STRRET value = {};
    value.uType = STRRET_WSTR;
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    value.pOleStr = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    ASSERT_NE(value.pOleStr, nullptr);
    std::memcpy(value.pOleStr, text.c_str(), bytes);
    EXPECT_EQ(strRetToText(value), Text(text)) << toUtf8(text);
    EXPECT_EQ(value.uType, UINT(STRRET_WSTR));  // the caller frees the text, as before
    CoTaskMemFree(value.pOleStr);
  }

  STRRET none = {};
  none.uType = STRRET_WSTR;
  EXPECT_EQ(strRetToText(none), u"");
}

TEST(WinStrRet, AnsiTextUpToItsNul) {
  STRRET value = {};
  value.uType = STRRET_CSTR;
  std::strcpy(value.cStr, "caf\xe9 \x80");
  EXPECT_EQ(strRetToText(value), u"caf\u00e9 \u20ac");
  std::strcpy(value.cStr, "\xc3\xa9");
  EXPECT_EQ(strRetToText(value), u"\u00c3\u00a9");

  STRRET full = {};  // a text that fills the whole field has no NUL: it ends at the field
  full.uType = STRRET_CSTR;
  std::memset(full.cStr, 'a', sizeof(full.cStr));
  EXPECT_EQ(strRetToText(full), Text(sizeof(full.cStr), u'a'));
}

TEST(WinStrRet, OffsetAndUnknownKindsAreEmpty) {
  for (UINT kind : {UINT(STRRET_OFFSET), 3u, 7u}) {
    STRRET value = {};
    value.uType = kind;
    value.uOffset = 4;
    EXPECT_EQ(strRetToText(value), u"") << kind;
  }
}

// ---------------------------------------------------------------------------------------------
// The Internet Explorer history: the shell's History folder, moved for the test to a folder
// of its own and populated there, so that no user's History is written and tests run side
// by side see nothing of each other. Whatever the folder holds besides is subtracted from
// the results.

class WinIEHistory : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!underWine())
      GTEST_SKIP() << "moves the user's History folder for a moment: only in a throwaway Wine "
                      "prefix";
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    com_ = true;
    redirect_.emplace(L"History", own_.path());
    root_ = toPath(specialFolderPath(csidlHistory));
    ASSERT_EQ(root_, own_.path());
    ASSERT_FALSE(root_.empty());
    ASSERT_TRUE(fs::is_directory(root_)) << root_.string();
    before_ = listIEHistory();
  }
  void TearDown() override {
    for (const auto& p : made_) {
      std::error_code ec;
      fs::remove_all(p, ec);
    }
    if (com_) CoUninitialize();
  }

  fs::path folder(const char* name, DWORD attributes = 0) {
    const fs::path p = root_ / toPath(t(name));
    made_.push_back(p);
    makeDir(p);
    if (attributes) setAttributes(p, attributes | FILE_ATTRIBUTE_DIRECTORY);
    return p;
  }
  void item(const fs::path& p, DWORD attributes = 0) {
    writeFile(p);
    if (attributes) setAttributes(p, attributes);
  }
  // The names listIEHistory gives now, less those the folder held before the test.
  std::vector<std::string> added(int* count = nullptr) {
    std::vector<Text> list = listIEHistory();
    if (count) *count = int(list.size());
    for (const auto& old : before_) {
      auto it = std::find(list.begin(), list.end(), old);
      if (it != list.end()) list.erase(it);
    }
    std::vector<std::string> out;
    for (const auto& n : list) out.push_back(toUtf8(n));
    return sorted(out);
  }

  TempDir own_;
  std::optional<ShellFolderRedirect> redirect_;
  fs::path root_;
  std::vector<Text> before_;
  std::vector<fs::path> made_;
  bool com_ = false;
};

TEST_F(WinIEHistory, SecondLevelNamesOnlyHiddenIncludedSubfoldersNotEntered) {
  const fs::path today = folder("Norvik Today");
  item(today / "http___news.example.com_today");
  item(today / toPath(t("caf\u00e9 page")));
  item(today / toPath(t("\u6771\u4eac widget page")));  // outside the code page: kept whole
  item(today / toPath(t("party \U0001F389 page")));
  item(today / "hidden page", FILE_ATTRIBUTE_HIDDEN);
  item(today / "system page", FILE_ATTRIBUTE_SYSTEM);
  const fs::path sub = today / "Norvik Sub";
  makeDir(sub);
  item(sub / "deep page");                                             // a third level: never read
  const fs::path week = folder("Norvik Week", FILE_ATTRIBUTE_HIDDEN);  // hidden, still entered
  item(week / "weekly page");
  folder("Norvik Empty");                 // gives nothing
  item(root_ / "Norvik top-level file");  // not a folder: neither listed nor entered
  made_.push_back(root_ / "Norvik top-level file");

  int count = 0;
  const std::vector<std::string> names = added(&count);
  EXPECT_EQ(names, sorted({"http___news.example.com_today", "caf\xc3\xa9 page",
                           "\xe6\x9d\xb1\xe4\xba\xac widget page", "party \xf0\x9f\x8e\x89 page",
                           "hidden page", "system page", "Norvik Sub", "weekly page"}));
  EXPECT_EQ(count, int(before_.size() + names.size()));
}

TEST_F(WinIEHistory, FoldersWithoutItemsGiveNothing) {
  folder("Norvik Empty");
  folder("Norvik Empty Hidden", FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(added(), std::vector<std::string>{});
}

// ---------------------------------------------------------------------------------------------
// The process list. The test starts copies of a small sleeper program under names of its own
// and ends them itself: no other process is touched.

namespace {

fs::path besideThisTest(const wchar_t* name) {
  wchar_t self[MAX_PATH * 4];
  const DWORD n = GetModuleFileNameW(nullptr, self, DWORD(std::size(self)));
  return fs::path(std::wstring(self, n)).parent_path() / name;
}

class Sleepers {
 public:
  ~Sleepers() {
    for (auto& p : started_) {
      if (WaitForSingleObject(p.process, 0) == WAIT_TIMEOUT) {
        TerminateProcess(p.process, 1);
        WaitForSingleObject(p.process, 5000);
      }
      CloseHandle(p.process);
    }
  }

  // Starts the sleeper (or another program beside this test) copied to
  // <own folder>\<folder>\<image>, with the arguments; returns its index.
  std::size_t start(const char* folder, const char* image, const wchar_t* program = L"sleeper.exe",
                    const wchar_t* args = L"") {
    const fs::path exe = dir_ / folder / image;
    std::error_code ec;
    fs::create_directories(exe.parent_path(), ec);
    fs::copy_file(besideThisTest(program), exe, ec);
    EXPECT_FALSE(ec) << exe.string() << ": " << ec.message();
    std::wstring command = L"\"" + exe.wstring() + L"\"";
    if (*args) command += std::wstring(L" ") + args;
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    // Wine now and then loses a process while it starts (ERROR_INTERNAL_ERROR): try again.
    BOOL ok = FALSE;
    DWORD error = 0;
    for (int attempt = 0; attempt < 3 && !ok; ++attempt) {
      ok = CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &si, &pi);
      error = ok ? 0 : GetLastError();
      if (error != ERROR_INTERNAL_ERROR) break;
    }
    EXPECT_TRUE(ok) << exe.string() << ": error " << error;
    if (ok) CloseHandle(pi.hThread);
    started_.push_back({ok ? pi.hProcess : nullptr, ok ? pi.dwProcessId : 0});
    return started_.size() - 1;
  }

  DWORD pid(std::size_t i) const { return started_[i].pid; }
  bool running(std::size_t i) const {
    return started_[i].process && WaitForSingleObject(started_[i].process, 0) == WAIT_TIMEOUT;
  }
  // Waits up to `ms` for the process to end; its exit code, or -1 while it still runs.
  long exitCode(std::size_t i, DWORD ms) const {
    if (!started_[i].process || WaitForSingleObject(started_[i].process, ms) != WAIT_OBJECT_0)
      return -1;
    DWORD code = 0;
    GetExitCodeProcess(started_[i].process, &code);
    return long(code);
  }

 private:
  struct Started {
    HANDLE process;
    DWORD pid;
  };
  TempDir dir_;
  std::vector<Started> started_;
};

// The process ids whose image name in a ToolHelp snapshot is exactly `image`.
std::vector<DWORD> snapshotPids(const wchar_t* image) {
  std::vector<DWORD> pids;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return pids;
  PROCESSENTRY32W entry;
  entry.dwSize = sizeof(entry);
  for (BOOL ok = Process32FirstW(snapshot, &entry); ok; ok = Process32NextW(snapshot, &entry))
    if (std::wcscmp(entry.szExeFile, image) == 0) pids.push_back(entry.th32ProcessID);
  CloseHandle(snapshot);
  std::sort(pids.begin(), pids.end());
  return pids;
}

}  // namespace

TEST(WinProcesses, EntryRecordSize) {
#ifdef _WIN64
  EXPECT_EQ(sizeof(PROCESSENTRY32W), 568u);
#else
  EXPECT_EQ(sizeof(PROCESSENTRY32W), 556u);
#endif
}

TEST(WinProcesses, SnapshotNamesEveryProcessByItsImageFileName) {
  Sleepers s;
  const auto a = s.start("one", "nvsleep.exe");
  const auto b = s.start("two", "nvsleep.exe");
  const auto longer = s.start("one", "nvsleepy.exe");
  ASSERT_TRUE(s.running(a) && s.running(b) && s.running(longer));
  std::vector<DWORD> same = {s.pid(a), s.pid(b)};
  std::sort(same.begin(), same.end());
  EXPECT_EQ(snapshotPids(L"nvsleep.exe"), same);
  EXPECT_EQ(snapshotPids(L"nvsleepy.exe"), std::vector<DWORD>{s.pid(longer)});
  EXPECT_EQ(s.exitCode(a, 0), -1);  // still sleeping
}

TEST(WinProcesses, TheCommandLineOfAProcessIsReadAsOneText) {
  Sleepers s;
  const auto i =
      s.start("one", "nvcmdline.exe", L"sleeper.exe", LR"(--user-data-dir="C:\x y" -profile)");
  ASSERT_TRUE(s.running(i));
  const std::vector<EndingProcess> found = findProcesses(u"nvcmdline.exe");
  ASSERT_EQ(found.size(), 1u);
  std::vector<Text> args;
  Text folder;
  ASSERT_TRUE(processCommandLine(found[0], args, folder));
  ASSERT_EQ(args.size(), 1u);
  const std::string line = toUtf8(args[0]);
  EXPECT_NE(line.find("nvcmdline.exe\" "), std::string::npos) << line;
  EXPECT_NE(line.find(R"( --user-data-dir="C:\x y" -profile)"), std::string::npos) << line;
  EXPECT_TRUE(folder.empty());
  // Another process that got the id since tells nothing.
  EXPECT_FALSE(processCommandLine({found[0].pid, found[0].startTime + 1, 0}, args, folder));
  terminateProcess(found[0]);
  EXPECT_EQ(s.exitCode(i, 5000), 0);
}

TEST(WinProcesses, ImageNameRule) {
  struct Case {
    const char16_t* imageName;
    const char16_t* processImage;
    bool matches;
  } const cases[] = {
      {u"chrome.exe", u"chrome.exe", true},
      {u"chrome.exe", u"CHROME.EXE", true},
      {u"CHROME.exe", u"C:\\Program Files\\Google\\Chrome\\chrome.exe", true},
      {u"chrome.exe", u"c:chrome.exe", true},  // the part after a colon
      {u"chrome.exe", u"xchrome.exe", false},
      {u"chrome.exe", u"chrome.exe.bak", false},
      {u"chrome", u"chrome.exe", false},  // Windows compares the whole image name
      {u"dragon.exe", u"dragon.exe", true},
      {u"\u00e9.exe", u"\u00c9.exe", false},  // only ASCII letters without case
  };
  for (const Case& c : cases)
    EXPECT_EQ(imageNameMatches(c.imageName, c.processImage), c.matches)
        << toUtf8(c.imageName) << " / " << toUtf8(c.processImage);
}

TEST(WinProcesses, EveryProcessOfTheNameIsEndedAndLongerNamesAreLeftAlone) {
  Sleepers s;
  const auto a = s.start("one", "nvkillme.exe");
  const auto b = s.start("two", "nvkillme.exe");
  const auto longer = s.start("one", "nvkillmex.exe");
  const auto prefixed = s.start("two", "xnvkillme.exe");
  ASSERT_TRUE(s.running(a) && s.running(b) && s.running(longer) && s.running(prefixed));
  std::vector<EndingProcess> asked;
  killProcessByName(u"NvKillMe.EXE", &asked);
  EXPECT_EQ(s.exitCode(a, 5000), 0);  // ended at once, exit code 0
  EXPECT_EQ(s.exitCode(b, 5000), 0);
  EXPECT_TRUE(asked.empty());  // nothing is left for killSurvivors
  killSurvivors(asked);
  EXPECT_TRUE(s.running(longer));
  EXPECT_TRUE(s.running(prefixed));
}

// ---------------------------------------------------------------------------------------------
// Asking processes to close by their windows (WM_CLOSE), on copies of a small program with one
// window of its own.

namespace {

// Whether the process shows a visible top-level window, after waiting up to `ms` for one.
bool hasVisibleWindow(DWORD pid, DWORD ms) {
  struct Search {
    DWORD pid;
    bool found;
  } search{pid, false};
  for (DWORD waited = 0;; waited += 20) {
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
          auto* s = reinterpret_cast<Search*>(data);
          DWORD owner = 0;
          GetWindowThreadProcessId(window, &owner);
          if (owner == s->pid && IsWindowVisible(window)) s->found = true;
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    if (search.found || waited >= ms) return search.found;
    Sleep(20);
  }
}

}  // namespace

TEST(WinClose, AWindowIsAskedToCloseAndTheRestIsEndedByTheSignalPath) {
  struct Case {
    const char* what;
    const wchar_t* program;
    const wchar_t* args;
    bool asked;         // a window was asked to close
    bool closesItself;  // it ended on the request
  } const cases[] = {
      {"a window that closes when asked", L"windowed.exe", L"", true, true},
      {"a window that ignores the request", L"windowed.exe", L"--ignore", true, false},
      {"a process without a window", L"sleeper.exe", L"", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sleepers s;
    const auto i = s.start("one", "nvclose.exe", c.program, c.args);
    ASSERT_TRUE(s.running(i));
    if (c.asked) {
      ASSERT_TRUE(hasVisibleWindow(s.pid(i), 10000)) << "the window did not show";
    }
    const std::vector<EndingProcess> found = findProcesses(u"nvclose.exe");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].pid, s.pid(i));
    EXPECT_NE(found[0].startTime, 0u);
    EXPECT_EQ(askToClose(found), std::vector<bool>{c.asked});
    if (c.closesItself) {
      EXPECT_EQ(s.exitCode(i, 10000), 0);
      EXPECT_FALSE(isRunning(found[0]));
      continue;
    }
    EXPECT_EQ(s.exitCode(i, 300), -1);
    EXPECT_TRUE(isRunning(found[0]));
    // Another process that got the id since is left alone.
    terminateProcess({found[0].pid, found[0].startTime + 1, 0});
    EXPECT_EQ(s.exitCode(i, 300), -1);
    terminateProcess(found[0]);
    EXPECT_EQ(s.exitCode(i, 5000), 0);
    EXPECT_FALSE(isRunning(found[0]));
  }
}

#endif  // _WIN32
