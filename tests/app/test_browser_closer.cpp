// Closing the browsers: the order and schedule of what TBrowserCloser asks of the processes,
// on made-up processes (the recorder of AppTest.h) and a clock the test turns itself.
#include <gtest/gtest.h>

#include "AppTest.h"

namespace norvik::test {

namespace {

using Fake = RecordingCloser::Fake;

// Runs the closing of the processes found by `names` as the window's wait does, looking every
// 50 ms of the test's clock; gives the time of the look that found it over (-1: never).
qint64 runClosing(RecordingCloser& closer, const QStringList& names) {
  closer.askToClose(names);
  for (qint64 t = 0; t <= 20000; t += 50)
    if (closer.closed(t)) return t;
  return -1;
}

TEST(BrowserCloser, AsksByTheWindowsFirstAndSignalsOnlyWhatIsLeft) {
  const QStringList names = {"chrome.exe", "opera.exe", "opera"};
  struct Case {
    const char* what;
    std::vector<Fake> fakes;
    QStringList events;
    qint64 doneAt;
  } const cases[] = {
      {"no browser runs: the wait still lasts its second", {}, {}, 1000},
      {"a browser that closes with its window, its helpers with it",
       {{.pid = 10, .names = {"chrome.exe"}},
        {.pid = 11, .names = {"chrome.exe"}, .parentPid = 10, .hasWindow = false},
        {.pid = 12, .names = {"chrome.exe"}, .parentPid = 11, .hasWindow = false}},
       {"ask 10 @0"},
       1000},
      {"one process that two names match is asked once",
       {{.pid = 20, .names = {"opera.exe", "opera"}}},
       {"ask 20 @0"},
       1000},
      {"...and signalled once where it has no window",
       {{.pid = 21, .names = {"opera.exe", "opera"}, .hasWindow = false}},
       {"term 21 @0"},
       1000},
      {"a window that ignores the request: signalled after ten seconds",
       {{.pid = 30, .names = {"chrome.exe"}, .closesOnWindow = false}},
       {"ask 30 @0", "term 30 @10000"},
       10050},  // seen gone at the next look
      {"...and one that ignores the signal too: killed a second later",
       {{.pid = 31, .names = {"chrome.exe"}, .closesOnWindow = false, .endsOnSignal = false}},
       {"ask 31 @0", "term 31 @10000", "kill 31 @11000"},
       11000},
      {"no window reached and the signal ignored: killed after a second",
       {{.pid = 40, .names = {"opera"}, .hasWindow = false, .endsOnSignal = false}},
       {"term 40 @0", "kill 40 @1000"},
       1000},
      {"every window is asked before any signal; a windowless stray is signalled at once",
       {{.pid = 50, .names = {"opera"}, .hasWindow = false, .endsOnSignal = false},
        {.pid = 51, .names = {"chrome.exe"}},
        {.pid = 52, .names = {"opera.exe"}},
        {.pid = 53, .names = {"chrome.exe"}, .parentPid = 51, .hasWindow = false}},
       {"ask 51 @0", "ask 52 @0", "term 50 @0", "kill 50 @1000"},
       1000},
      {"the helper of a browser that will not close is signalled with it",
       {{.pid = 60, .names = {"chrome.exe"}, .closesOnWindow = false, .endsOnSignal = false},
        {.pid = 61,
         .names = {"chrome.exe"},
         .parentPid = 60,
         .hasWindow = false,
         .endsOnSignal = false}},
       {"ask 60 @0", "term 60 @10000", "term 61 @10000", "kill 60 @11000", "kill 61 @11000"},
       11000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingCloser closer;
    closer.fakes = c.fakes;
    EXPECT_EQ(runClosing(closer, names), c.doneAt);
    EXPECT_EQ(closer.events, c.events);
    // Each name is looked up once, in order, before anything is asked.
    EXPECT_EQ(closer.calls.mid(0, names.size()), names);
  }
}

TEST(BrowserCloser, AClosingStartsAfreshEachTime) {
  RecordingCloser closer;
  closer.fakes = {{.pid = 70, .names = {"chrome.exe"}, .closesOnWindow = false}};
  EXPECT_EQ(runClosing(closer, {"chrome.exe"}), 10050);
  // The process has ended: a second scan finds nothing and signals nothing.
  closer.events.clear();
  EXPECT_EQ(closer.askToClose({"chrome.exe"}), 0);
  EXPECT_TRUE(closer.closed(1000));
  EXPECT_TRUE(closer.events.isEmpty()) << closer.events.join(", ").toStdString();
}

}  // namespace

}  // namespace norvik::test
