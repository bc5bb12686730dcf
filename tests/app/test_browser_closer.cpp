// SPDX-License-Identifier: GPL-3.0-or-later
// Closing the browsers: which processes BrowserCloser asks, in what order and on what
// schedule, and what the user's answers do, on made-up processes (the recorder of AppTest.h)
// and a clock the test turns itself.
#include <gtest/gtest.h>

#include "AppTest.h"

namespace norvik::test {

namespace {

using Fake = RecordingCloser::Fake;
using Wait = BrowserCloser::Wait;

// Every made-up browser reads its default folder here, and the scan reads one store in it.
const QString defaultFolder = QStringLiteral("/home/u/.config/browser");
const QStringList defaultStores = {defaultFolder + "/Default/History"};

enum class Answer { wait, endIt, scanWithoutClosing, cancel };

// Runs the closing of the processes found by `names` as the window's wait does, looking every
// 50 ms of the test's clock; each time the user is to be asked, the box is noted among the
// events ("box Google Chrome @10000") and the next answer given. Gives the time of the look
// that found the wait over; -1 when the user chose to scan without closing, -2 on Cancel or
// when the answers ran out.
qint64 runClosing(RecordingCloser& closer, const QStringList& names, QList<Answer> answers = {},
                  const QStringList& stores = defaultStores) {
  closer.askToClose(names, stores);
  for (qint64 t = 0; t <= 40000; t += 50) {
    const Wait state = closer.poll(t);
    if (state == Wait::over) return t;
    if (state != Wait::askUser) continue;
    closer.events << QStringLiteral("box %1 @%2").arg(closer.stillOpen().join(", ")).arg(t);
    if (answers.isEmpty()) return -2;
    switch (answers.takeFirst()) {
      case Answer::wait:
        closer.waitLonger(t);
        break;
      case Answer::endIt:
        closer.endStillOpen(t);
        break;
      case Answer::scanWithoutClosing:
        return -1;
      case Answer::cancel:
        return -2;
    }
  }
  return -3;
}

TEST(BrowserCloser, AsksByTheWindowsAndSignalsNothingWithoutTheUsersWord) {
  const QStringList names = {"chrome.exe", "opera.exe", "opera"};
  struct Case {
    const char* what;
    std::vector<Fake> fakes;
    QList<Answer> answers;
    QStringList events;
    qint64 doneAt;
  } const cases[] = {
      {"no browser runs: no wait at all", {}, {}, {}, 0},
      {"a browser that closes with its window, its helpers with it: the wait lasts its second",
       {{.pid = 10, .names = {"chrome.exe"}},
        {.pid = 11, .names = {"chrome.exe"}, .parentPid = 10, .hasWindow = false},
        {.pid = 12, .names = {"chrome.exe"}, .parentPid = 11, .hasWindow = false}},
       {},
       {"quit 10 @0"},
       1000},
      {"one process that two names match is asked once",
       {{.pid = 20, .names = {"opera.exe", "opera"}}},
       {},
       {"ask 20 @0"},
       1000},
      {"no window reached: the user is asked at once, and End it signals it",
       {{.pid = 21, .names = {"opera.exe", "opera"}, .hasWindow = false}},
       {Answer::endIt},
       {"box Opera @0", "term 21 @0"},
       1000},
      {"a window that ignores the request: asked after ten seconds, and again after Wait",
       {{.pid = 30, .names = {"chrome.exe"}, .closesOnWindow = false}},
       {Answer::wait, Answer::endIt},
       {"quit 30 @0", "box Google Chrome @10000", "box Google Chrome @20000", "term 30 @20000"},
       20050},  // seen gone at the next look
      {"...and one that ignores the signal too: killed a second after it",
       {{.pid = 31, .names = {"chrome.exe"}, .closesOnWindow = false, .endsOnSignal = false}},
       {Answer::endIt},
       {"quit 31 @0", "box Google Chrome @10000", "term 31 @10000", "kill 31 @11000"},
       11000},
      {"no window reached and the signal ignored: killed after a second",
       {{.pid = 40, .names = {"opera"}, .hasWindow = false, .endsOnSignal = false}},
       {Answer::endIt},
       {"box Opera @0", "term 40 @0", "kill 40 @1000"},
       1000},
      {"every window is asked before the box; it names each browser still open once",
       {{.pid = 50, .names = {"opera"}, .hasWindow = false, .closesOnWindow = false},
        {.pid = 51, .names = {"chrome.exe"}, .closesOnWindow = false},
        {.pid = 52, .names = {"opera.exe"}},
        {.pid = 53, .names = {"chrome.exe"}, .parentPid = 51, .hasWindow = false}},
       {Answer::wait},
       {"quit 51 @0", "ask 52 @0", "box Google Chrome, Opera @0",
        "box Google Chrome, Opera @10000"},
       -2},
      {"the helper of a browser that will not close is signalled with it",
       {{.pid = 60, .names = {"chrome.exe"}, .closesOnWindow = false, .endsOnSignal = false},
        {.pid = 61,
         .names = {"chrome.exe"},
         .parentPid = 60,
         .hasWindow = false,
         .endsOnSignal = false}},
       {Answer::endIt},
       {"quit 60 @0", "box Google Chrome @10000", "term 60 @10000", "term 61 @10000",
        "kill 60 @11000", "kill 61 @11000"},
       11000},
      {"a Chromium helper whose browser was not found is no browser process: its windows",
       {{.pid = 73,
         .names = {"chrome.exe"},
         .parentPid = 74,
         .hasWindow = false,
         .args = {"chrome", "--type=renderer"}},
        {.pid = 74, .names = {"some-launcher"}}},
       {Answer::cancel},
       {"box Google Chrome @0"},
       -2},
      {"Scan without closing leaves it running, unsignalled",
       {{.pid = 70, .names = {"chrome.exe"}, .closesOnWindow = false}},
       {Answer::scanWithoutClosing},
       {"quit 70 @0", "box Google Chrome @10000"},
       -1},
      {"Cancel leaves it running, unsignalled",
       {{.pid = 71, .names = {"chrome.exe"}, .hasWindow = false}},
       {Answer::cancel},
       {"box Google Chrome @0"},
       -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingCloser closer;
    closer.defaults = QStringList{defaultFolder};
    closer.fakes = c.fakes;
    EXPECT_EQ(runClosing(closer, names, c.answers), c.doneAt);
    EXPECT_EQ(closer.events, c.events);
    // Each name is looked up once, in order, before anything is asked.
    EXPECT_EQ(closer.calls.mid(0, names.size()), names);
  }
}

TEST(BrowserCloser, TheCaptionsCountdownFollowsTheWait) {
  RecordingCloser closer;
  closer.defaults = QStringList{defaultFolder};
  closer.fakes = {{.pid = 80, .names = {"firefox.exe"}, .closesOnWindow = false}};
  ASSERT_EQ(closer.askToClose({"firefox.exe"}, defaultStores), 1);
  EXPECT_EQ(closer.poll(0), Wait::going);
  EXPECT_EQ(closer.secondsLeft(0), 10);
  EXPECT_EQ(closer.secondsLeft(9001), 1);
  EXPECT_EQ(closer.stillOpen(), QStringList({"Firefox"}));
  EXPECT_EQ(closer.poll(10000), Wait::askUser);
  EXPECT_EQ(closer.secondsLeft(10000), 0);
  closer.waitLonger(12500);
  EXPECT_EQ(closer.secondsLeft(12500), 10);
  EXPECT_EQ(closer.poll(22499), Wait::going);
  EXPECT_EQ(closer.poll(22500), Wait::askUser);
}

TEST(BrowserCloser, AClosingStartsAfreshEachTime) {
  RecordingCloser closer;
  closer.defaults = QStringList{defaultFolder};
  closer.fakes = {{.pid = 70, .names = {"chrome.exe"}, .closesOnWindow = false}};
  EXPECT_EQ(runClosing(closer, {"chrome.exe"}, {Answer::endIt}), 10050);
  // The process has ended: a second scan finds nothing and signals nothing.
  closer.events.clear();
  EXPECT_EQ(closer.askToClose({"chrome.exe"}, defaultStores), 0);
  EXPECT_EQ(closer.poll(0), Wait::over);
  EXPECT_TRUE(closer.events.isEmpty()) << closer.events.join(", ").toStdString();
}

TEST(BrowserCloser, TheProfileFolderComesFromTheCommandLine) {
  struct Case {
    QStringList args;
    QString working;
    QString folder;
  } const cases[] = {
      {{"/usr/lib/chromium/chromium", "--user-data-dir=/tmp/x"}, "/w", "/tmp/x"},
      {{"chromium", "--user-data-dir=data/../run/x/", "--headless"}, "/home/u", "/home/u/run/x"},
      {{"chromium", "-user-data-dir=/a", "--user-data-dir=/b"}, "/", "/b"},  // the last wins
      {{"chromium", "--profile-directory=Profile 1"}, "/w", ""},
      {{"chromium", "--", "--user-data-dir=/a"}, "/w", ""},
      {{"chromium", "http://x/--user-data-dir=/a"}, "/w", ""},
      {{"chromium"}, "/w", ""},
      {{"firefox-esr", "-profile", "/p/work"}, "/w", "/p/work"},
      {{"firefox", "--profile", "rel"}, "/w", "/w/rel"},
      {{"firefox", "-PROFILE", "/p/x"}, "/w", "/p/x"},
      {{"firefox", "--profile=/p/y"}, "/w", "/p/y"},
      {{"firefox", "-profile"}, "/w", ""},
      {{"firefox", "-P", "work"}, "/w", ""},
      {{"firefox-esr", "-contentproc", "-childID", "1", "-isForBrowser"}, "/w", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    EXPECT_EQ(profileFolderOf(c.args, c.working), c.folder);
  }
}

TEST(BrowserCloser, AWindowsCommandLineIsCutAsTheRuntimeCutsIt) {
  EXPECT_EQ(splitWindowsCommandLine(
                R"("C:\Program Files\Google\Chrome\chrome.exe" --user-data-dir="C:\Users\me\My )"
                R"(Data" --flag)"),
            QStringList({R"(C:\Program Files\Google\Chrome\chrome.exe)",
                         R"(--user-data-dir=C:\Users\me\My Data)", "--flag"}));
  EXPECT_EQ(splitWindowsCommandLine(R"(a\\\"b "c\\" d  "" e\\f)"),
            QStringList({R"(a\"b)", R"(c\)", "d", "", R"(e\\f)"}));
  EXPECT_EQ(splitWindowsCommandLine(R"(firefox.exe -profile "D:\P r""o")"),
            QStringList({"firefox.exe", "-profile", R"(D:\P r"o)"}));
  EXPECT_TRUE(splitWindowsCommandLine("   ").isEmpty());
}

TEST(BrowserCloser, AStoreLiesUnderItsFolderOnly) {
  EXPECT_TRUE(liesUnder("/data/a/Default/History", "/data/a"));
  EXPECT_TRUE(liesUnder("/data/a/Default/History", "/data/a/"));
  EXPECT_TRUE(liesUnder("/data/x/../a/History", "/data/a"));
  EXPECT_FALSE(liesUnder("/data/ab/History", "/data/a"));
  EXPECT_FALSE(liesUnder("/data/History", "/data/a"));
#ifndef _WIN32  // QFile::link makes a shortcut there, which no path goes through
  // Through a link to the folder too.
  QTemporaryDir dir;
  ASSERT_TRUE(QDir().mkpath(dir.path() + "/real/Default"));
  writeFile(dir.path() + "/real/Default/History", "");
  ASSERT_TRUE(QFile::link(dir.path() + "/real", dir.path() + "/link"));
  EXPECT_TRUE(liesUnder(dir.path() + "/real/Default/History", dir.path() + "/link"));
#endif
}

TEST(BrowserCloser, OnlyBrowsersWhoseProfileFolderHoldsAStoreReadAreAsked) {
  RecordingCloser closer;
  closer.defaults = QStringList{"/home/u/.mozilla/firefox/"};
  const QStringList stores = {"/data/a/Default/History",
                              "/home/u/.mozilla/firefox/abc.default/places.sqlite"};
  closer.fakes = {
      // A browser of its own folder, whose store is read.
      {.pid = 10, .names = {"chromium"}, .args = {"chromium", "--user-data-dir=/data/a"}},
      {.pid = 11,
       .names = {"chromium"},
       .parentPid = 10,
       .hasWindow = false,
       .args = {"chromium", "--type=zygote"}},
      // A headless one of a test suite, on a folder of its own: left alone, its helper too.
      {.pid = 20,
       .names = {"chromium"},
       .hasWindow = false,
       .closesOnWindow = false,
       .args = {"chromium", "--headless", "--user-data-dir=/tmp/x", "--remote-debugging-port=9"}},
      {.pid = 21,
       .names = {"chromium"},
       .parentPid = 20,
       .hasWindow = false,
       .closesOnWindow = false,
       .args = {"chromium", "--type=renderer", "--user-data-dir=/data/a"}},
      // Firefox on its default profiles, its command line unreadable, and a content process.
      {.pid = 30, .names = {"firefox.exe"}},
      {.pid = 31,
       .names = {"firefox.exe"},
       .parentPid = 30,
       .hasWindow = false,
       .args = {"firefox-esr", "-contentproc", "-childID", "1"}},
      // Firefox on a profile elsewhere; Chromium on a folder that holds no store read.
      {.pid = 40,
       .names = {"firefox.exe"},
       .closesOnWindow = false,
       .args = {"firefox-esr", "-profile", "/srv/p"}},
      {.pid = 50,
       .names = {"chromium"},
       .closesOnWindow = false,
       .args = {"chromium", "--user-data-dir=/home/u/.config/chromium"}},
  };
  EXPECT_EQ(runClosing(closer, {"firefox.exe", "chromium"}, {}, stores), 1000);
  EXPECT_EQ(closer.events, QStringList({"quit 10 @0", "ask 30 @0"}));
}

}  // namespace

}  // namespace norvik::test
