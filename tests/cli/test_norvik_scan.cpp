// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "cli/ConsoleTarget.h"
#include "cli/ScannerProcess.h"
#include "cli/TerminalText.h"
#include "platform/platform.h"
#include "results/DumpFile.h"
#include "scan/ScanTestSupport.h"
#include "sources/ScanSources.h"
#include "support/Printers.h"
#include "support/TestSupport.h"

using namespace norvik;
using namespace norvik::test;

namespace {

using Result = ScannerRun;

Result runScanner(const QStringList& args,
                  const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
  return runScannerProcess(args, env);
}

// This environment with the temporary folder, where the private copies are made, set to
// `folder` (TMPDIR; on Windows TMP and TEMP). Not every test that uses it is built for Windows.
[[maybe_unused]] QProcessEnvironment withTemporaryFolder(const QString& folder) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("TMPDIR", folder);
#ifdef _WIN32
  env.insert("TMP", QDir::toNativeSeparators(folder));
  env.insert("TEMP", QDir::toNativeSeparators(folder));
#endif
  return env;
}

// The start of the line of the Firefox match, "radio;Caf\u00E9", in the code page the scanner
// writes (UTF-8 on Linux, Windows-1252 in the Windows tests).
// Standard error is text: its lines end as the system's text lines do.
const char* const errorLineEnd =
#ifdef _WIN32
    "\r\n";
#else
    "\n";
#endif

std::string cafe() {
  return platform::ansiIsUtf8() ? "radio;Caf\xC3\xA9" : "radio;Caf\xE9";
}

class ConsoleScanner : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString chrome = storePlaces(home.path(), home.configPath()).chrome + "";
    makeChromiumHistory(chrome + "Default/History", {{"http://news.example/tv", "TV news; today"},
                                                     {"http://shop/", "nothing"}});
    makeChromiumHistory(
        chrome + "Profile 1/History",
        {{"http://radio.example/", "Radio and TV"}, {"http://news.example/tv", "TV news; today"}});
    makeFirefoxPlaces(
        storePlaces(home.path(), home.configPath()).firefox + "abcd.default-release/places.sqlite",
        {{"http://ff.example/radio", QString::fromUtf16(u"Caf\u00E9 radio").toUtf8()}});
    writeFile(storePlaces(home.path(), home.configPath()).opera + "global_history.dat",
              "Opera radio page\nhttp://opera.example/\n1370000000\n-1\n");
  }
  FakeHome home;
};

}  // namespace

TEST_F(ConsoleScanner, PrintsTheRecordsInTheOrderOfSourcesStoresRowsAndKeywords) {
  const Result r = runScanner({"radio", "tv"});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(r.out.toStdString(),
            "tv;TV news\\comma\\ today;http://news.example/tv;0\r\n"
            "radio;Radio and TV;http://radio.example/;0\r\n"
            "tv;Radio and TV;http://radio.example/;0\r\n"
            "tv;TV news\\comma\\ today;http://news.example/tv;0\r\n" +
                cafe() + " radio;http://ff.example/radio;1\r\n" +
                "radio;Opera radio page;http://opera.example/;2\r\n");
  EXPECT_TRUE(r.err.isEmpty());  // not a terminal: no progress
}

TEST_F(ConsoleScanner, AddedPlacesFollowTheClassicSourcesAndAreListedWithTheirGroups) {
#ifdef _WIN32
  GTEST_SKIP() << "the added places tried here are Linux's (a snap folder, Edge's Linux folder)";
#endif
  const QString edge = home.configPath() + "/microsoft-edge/Default/History";
  const QString snap =
      home.path() + "/snap/firefox/common/.mozilla/firefox/s.default/places.sqlite";
  makeChromiumHistory(edge, {{"http://edge.example/radio", "Edge radio"}});
  makeFirefoxPlaces(snap, {{"http://snap.example/", "Snap radio"}});
  writeFile(home.configPath() + "/microsoft-edge/Default/History-journal", "not read");

  const Result r = runScanner({"radio"});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(r.out.toStdString(), "radio;Radio and TV;http://radio.example/;0\r\n" + cafe() +
                                     " radio;http://ff.example/radio;1\r\n" +
                                     "radio;Opera radio page;http://opera.example/;2\r\n"
                                     "radio;Snap radio;http://snap.example/;1\r\n"
                                     "radio;Edge radio;http://edge.example/radio;7\r\n");

  const Result list = runScanner({"--list-sources"});
  EXPECT_EQ(list.exitCode, 0) << list.err.toStdString();
  const QString c = home.configPath(), h = home.path();
  EXPECT_EQ(QString::fromUtf8(list.out).toStdString(),
            ("0\tGoogle chrome\t" + c + "/google-chrome/Default/History\n" + "0\tGoogle chrome\t" +
             c + "/google-chrome/Profile 1/History\n" + "1\tFireFox\t" + h +
             "/.mozilla/firefox/abcd.default-release/places.sqlite\n" + "2\tOpera\t" + h +
             "/.opera/global_history.dat\n" + "1\tFireFox\t" + snap + "\n" + "7\tMicrosoft Edge\t" +
             edge + "\n")
                .toStdString());
  EXPECT_TRUE(list.err.isEmpty());

  const Result bad = runScanner({"--list-sources", "radio"});
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_TRUE(bad.out.isEmpty());
}

TEST_F(ConsoleScanner, RemoveDuplicatesAndAProfileFile) {
  // A profile file in UTF-16 with its mark, as the profile store may read it.
  QByteArray profile("\xFF\xFE", 2);
  for (char c : QByteArray("TV\r\n")) profile += QByteArray(1, c) + QByteArray(1, '\0');
  writeFile(home.path() + "/tv.nvk", profile);
  const Result r = runScanner({"--remove-duplicates", "--profile", home.path() + "/tv.nvk"});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(r.out.toStdString(),
            "TV;TV news\\comma\\ today;http://news.example/tv;0\r\n"
            "TV;Radio and TV;http://radio.example/;0\r\n");
}

#ifndef _WIN32  // a file name of bytes, passed by a POSIX shell
TEST_F(ConsoleScanner, AProfileWhoseNameIsNotUtf8IsRead) {
  // A file name is bytes. QProcess would pass the name as text, so a shell passes its bytes.
  const QByteArray raw = QFile::encodeName(home.path()) + "/tv\xFF.nvk";
  std::FILE* f = std::fopen(raw.constData(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("TV\r\n", f);
  std::fclose(f);
  QProcess p;
  p.start("/bin/sh",
          {"-c", "exec \"$0\" --remove-duplicates --profile \"$1/tv$(printf '\\377').nvk\"",
           QStringLiteral(NORVIK_SCAN_EXE), home.path()});
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  EXPECT_EQ(p.readAllStandardOutput().toStdString(),
            "TV;TV news\\comma\\ today;http://news.example/tv;0\r\n"
            "TV;Radio and TV;http://radio.example/;0\r\n");
}
#endif

TEST_F(ConsoleScanner, BadArgumentsGiveExitCodeTwo) {
  writeFile(home.path() + "/empty.nvk", "");
  writeFile(home.path() + "/blank.nvk", "\r\n\n\r\n");
  const struct {
    QStringList args;
    const char* message;
  } cases[] = {
      {{}, "no keywords given"},
      {{"--profile"}, "Missing value after '--profile'"},
      {{"--profile", home.path() + "/missing.nvk"}, "Cannot open file"},
      {{"--profile", home.path()}, "Cannot open file"},
      {{"--profile", home.path() + "/empty.nvk"}, "holds no keywords"},
      {{"--profile", home.path() + "/empty.nvk", "tv"}, "not both"},
      {{"--unknown", "tv"}, "Unknown option"},
      {{"--profile", ""}, "--profile needs a file name"},
      {{"--profile", home.path() + "/blank.nvk"}, "holds no keywords, only empty lines"},
      {{"--", ""}, "no keywords given, only empty ones"},
      {{"", "", ""}, "no keywords given, only empty ones"},
      {{"tv\nradio"}, "a keyword cannot hold a line break"},
      {{"radio", "tv\r"}, "a keyword cannot hold a line break"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const Result r = runScanner(c.args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
    EXPECT_TRUE(r.err.startsWith("norvik-scan: ")) << r.err.toStdString();  // no other voice
  }
  const Result help = runScanner({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.out.startsWith("Usage: norvik-scan [OPTION...] (--profile FILE | KEYWORD...)"));
  // "--" ends the options: what follows is a keyword.
  EXPECT_EQ(runScanner({"--", "--radio"}).exitCode, 0);
}

TEST_F(ConsoleScanner, VersionIsTheProjectsAndScansNothing) {
  for (const QStringList& args : {QStringList{"--version"}, QStringList{"--version", "radio"}}) {
    SCOPED_TRACE(args.join(' ').toStdString());
    const Result r = runScanner(args);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, consoleLines("norvik-scan " NORVIK_TEST_VERSION "\n"));
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
  }
  const Result help = runScanner({"--help"});
  EXPECT_TRUE(help.out.contains(consoleLines("\n       norvik-scan --help | --version\n")));
  EXPECT_TRUE(help.out.contains(consoleLines("\n  --version             show the version\n")));
  // An option it does not know still fails, --version or not.
  EXPECT_EQ(runScanner({"--version", "--bogus"}).exitCode, 2);
}

std::string contents(std::FILE* f) {
  std::rewind(f);
  std::string s;
  for (int c; (c = std::fgetc(f)) != EOF;) s += char(c);
  std::fclose(f);
  return s;
}

#ifndef _WIN32  // the temporary folder as TMPDIR names it
TEST_F(ConsoleScanner, NamesTheStoresItCannotCopyAndSaysWhenItReadNone) {
  // Each history database has a journal beside it, so it is copied, not read in place.
  for (const QString& store :
       {storePlaces(home.path(), home.configPath()).chrome + "Default/History",
        storePlaces(home.path(), home.configPath()).chrome + "Profile 1/History",
        storePlaces(home.path(), home.configPath()).firefox + "abcd.default-release/places.sqlite"})
    writeFile(store + "-journal", "");
  QTemporaryDir tmp;
  const QString missing = tmp.path() + "/missing";
  const Result r = runScanner({"radio"}, withTemporaryFolder(missing));
  EXPECT_EQ(r.exitCode, 3);
  // The Opera file needs no copy: its match is still written.
  EXPECT_EQ(r.out.toStdString(), "radio;Opera radio page;http://opera.example/;2\r\n");
  const QString reason =
      " no private copy of it can be made in \"" + missing + "\": No such file or directory\n";
  EXPECT_EQ(QString::fromLocal8Bit(r.err),
            "norvik-scan: passed over \"" + home.configPath() +
                "/google-chrome/Default/History\":" + reason + "norvik-scan: passed over \"" +
                storePlaces(home.path(), home.configPath()).chrome +
                "Profile 1/History\":" + reason + "norvik-scan: passed over \"" + home.path() +
                "/.mozilla/firefox/abcd.default-release/places.sqlite\":" + reason +
                "norvik-scan: not one history database could be read: no private copy can be "
                "made in \"" +
                missing + "\": No such file or directory\n");

  const Result fine = runScanner({"radio"}, withTemporaryFolder(tmp.path()));
  EXPECT_EQ(fine.exitCode, 0);
  EXPECT_EQ(fine.err, "");
}
#endif

TEST(ConsoleTarget, ProgressIsClearedBeforeTheRecords) {
  QBuffer out;
  out.open(QIODevice::WriteOnly);
  std::FILE* progress = std::tmpfile();
  ASSERT_TRUE(progress);
  {
    RecordWriter records(&out, true);
    ConsoleTarget target(&records, progress);
    target.progressSetMax(4);
    target.progressStep(2);
    target.progressStep(2);
    target.progressReset();
    target.beginDisplay();
    target.progressSetMax(1);  // the display's own progress is not drawn
    target.appendRows(ResultRows::fromRows({{"k", "t;", "u", -3}}));
    target.showStats(0, 0, 0, 0, 0, 0);
    target.scanDone();
    EXPECT_FALSE(records.failed());
  }
  EXPECT_EQ(out.data().toStdString(), "k;t;;u;-3\r\n");  // written as the row holds it
  EXPECT_EQ(contents(progress),
            "\rProgress : 0%\rProgress : 50%\rProgress : 100%\rProgress : 0%\r                 \r");
}

TEST(ConsoleTarget, RecordsOnTheProgressTerminalGoAboveTheProgressLine) {
  // One stream stands for the terminal that shows both.
  std::FILE* terminal = std::tmpfile();
  ASSERT_TRUE(terminal);
  QFile out;
#ifdef _WIN32
  const int descriptor = _fileno(terminal);
#else
  const int descriptor = ::fileno(terminal);
#endif
  ASSERT_TRUE(out.open(descriptor, QIODevice::WriteOnly | QIODevice::Unbuffered));
  {
    RecordWriter records(&out, false);
    ConsoleTarget target(&records, terminal);
    records.setLineByLine([&] { target.stepAside(); }, [&] { target.stepBack(); });
    records.begin({"kw"});
    target.progressSetMax(2);
    target.progressStep(1);
    records.entry("t", "u", 0);
    records.add(0);
    target.progressStep(1);
    target.scanDone();
  }
  EXPECT_EQ(contents(terminal),
            "\rProgress : 0%\rProgress : 50%\r                 \rkw;t;u;0\r\n"
            "\rProgress : 50%\rProgress : 100%\r                 \r");
}

#ifndef _WIN32  // stopped with a POSIX signal
namespace {

// Whether the scanner has a private copy in `tmp`: one with a name there, or one it holds open
// whose name has gone already.
bool holdsCopy(const QProcess& p, const QString& tmp) {
  return !QDir(tmp).isEmpty(QDir::Dirs | QDir::NoDotAndDotDot) ||
         !openFilesUnder(tmp, p.processId()).isEmpty();
}

bool waitForCopy(const QProcess& p, const QString& tmp) {
  QElapsedTimer waited;
  waited.start();
  while (!holdsCopy(p, tmp) && waited.elapsed() < 30000) QThread::msleep(1);
  return holdsCopy(p, tmp);
}

}  // namespace

TEST(ConsoleScannerStop, ASignalStopsTheScanAndLeavesNoCopyBehind) {
  // Once with a store that is copied (an empty journal lies beside it, as Chromium leaves
  // one), once with one read in place, whose records come out while it is read.
  for (const bool copied : {true, false}) {
    SCOPED_TRACE(copied ? "copied" : "read in place");
    FakeHome home;
    QTemporaryDir tmp;
    const QString history = storePlaces(home.path(), home.configPath()).chrome + "Default/History";
    // A million rows, so the scan is still reading when the signal comes.
    makeNumberedChromiumHistory(history, 1000000);
    if (copied) writeFile(history + "-journal", "");
    QProcess p;
    const QProcessEnvironment env = withTemporaryFolder(tmp.path());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(NORVIK_SCAN_EXE), {"page"});
    ASSERT_TRUE(p.waitForStarted());
    // Wait until the scan has its private copy, or has written records, then ask it to stop.
    auto reading = [&] { return copied ? holdsCopy(p, tmp.path()) : p.bytesAvailable() > 0; };
    QElapsedTimer waited;
    waited.start();
    while (!reading() && waited.elapsed() < 30000) {
      if (copied)
        QThread::msleep(1);
      else
        p.waitForReadyRead(100);
    }
    ASSERT_TRUE(reading());
    ::kill(pid_t(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);  // ended by the signal, as it asked
    EXPECT_TRUE(QDir(tmp.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        << QDir(tmp.path())
               .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
               .join(", ")
               .toStdString();
    const QByteArray out = p.readAllStandardOutput();
    if (!copied) {
      // Whole lines only, each a record of the store, and not all of them.
      ASSERT_TRUE(out.endsWith("\r\n"));
      EXPECT_TRUE(out.startsWith("page;A page title;http://site.example/page/1;0\r\n"));
      EXPECT_LT(out.count("\r\n"), 1000000);
    }
  }
}

TEST(ConsoleScannerStop, SignalsStopTheScanAndLeaveNoCopyBehind) {
  // One signal asks the scan to stop; a second one, right after, ends the program at once.
  // Either way the private copy is gone.
  const struct {
    const char* what;
    std::vector<int> sent;
  } cases[] = {
      {"one SIGTERM", {SIGTERM}},
      {"SIGINT and SIGTERM", {SIGINT, SIGTERM}},
      {"SIGINT twice, as a double Ctrl-C", {SIGINT, SIGINT}},
      {"SIGTERM twice", {SIGTERM, SIGTERM}},
      {"SIGHUP twice", {SIGHUP, SIGHUP}},
      {"SIGUSR1", {SIGUSR1}},
      {"SIGUSR2", {SIGUSR2}},
      {"SIGALRM", {SIGALRM}},
      {"SIGUSR1 twice", {SIGUSR1, SIGUSR1}},
  };
  FakeHome home;
  const QString history = storePlaces(home.path(), home.configPath()).chrome + "Default/History";
  // A million rows, so the scan is still reading when the signals come.
  makeNumberedChromiumHistory(history, 1000000);
  writeFile(history + "-journal", "");  // copied, as a store beside its journal is
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir tmp;
    QProcess p;
    const QProcessEnvironment env = withTemporaryFolder(tmp.path());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(NORVIK_SCAN_EXE), {"kw"});
    ASSERT_TRUE(p.waitForStarted());
    // Wait until the scan has its private copy, then ask it to stop.
    ASSERT_TRUE(waitForCopy(p, tmp.path()));
    for (size_t i = 0; i < c.sent.size(); ++i) {
      if (i > 0) QThread::usleep(200);  // two alike signals pending at once would be one
      ::kill(pid_t(p.processId()), c.sent[i]);
    }
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);  // ended by a signal, as asked
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList());
  }
}

TEST(ConsoleScannerStop, AReaderThatGoesAwayEndsTheScanAndLeavesNoCopyBehind) {
  FakeHome home;
  QTemporaryDir tmp;
  const QString history = storePlaces(home.path(), home.configPath()).chrome + "Default/History";
  makeNumberedChromiumHistory(history, 1000000);
  writeFile(history + "-journal", "");  // copied
  QProcess p;
  const QProcessEnvironment env = withTemporaryFolder(tmp.path());
  p.setProcessEnvironment(env);
  // The reader takes the first bytes and goes; the pipeline's status is the scanner's.
  p.start("bash", {"-c", "set -o pipefail; \"$0\" page | head -c 100 > /dev/null",
                   QStringLiteral(NORVIK_SCAN_EXE)});
  ASSERT_TRUE(p.waitForFinished(30000));
  EXPECT_EQ(p.exitCode(), 128 + SIGPIPE);  // ended by the broken pipe's signal
  EXPECT_TRUE(QDir(tmp.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}
#endif

TEST_F(ConsoleScanner, OutputWritesTheDumpFileTheWindowLoads) {
  const QString path = home.path() + "/found.csv";
  writeFile(path, "an;older;file;0\r\n");
  const Result toFile = runScanner({"--output", path, "radio", "tv"});
  EXPECT_EQ(toFile.exitCode, 0) << toFile.err.toStdString();
  EXPECT_TRUE(toFile.out.isEmpty());
  const Result toStdout = runScanner({"radio", "tv"});
  const QByteArray written = readFile(path);
  EXPECT_EQ(written, toStdout.out);  // the same lines, replacing the old file

  // Loaded as the window loads a file, and written again as the window exports the rows:
  // the same bytes.
  FakeTarget target;
  LoadFileThread job(&target, path);
  job.setLoadOnly(true);
  TextFileError error;
  ASSERT_TRUE(job.readData(&error)) << error.message().toStdString();
  job.Execute();
  ASSERT_EQ(target.rows.size(), 6);
  EXPECT_EQ(target.rows[4],
            (ResultRow{"radio", u"Caf\u00E9 radio"_qs, "http://ff.example/radio", 1}));
  const QString again = home.path() + "/again.csv";
  ASSERT_TRUE(writeDumpFile(again, target.rows));
  EXPECT_EQ(readFile(again), written);

  // No match: an empty file.
  EXPECT_EQ(runScanner({"--output", path, "nothing-matches-this"}).exitCode, 0);
  EXPECT_EQ(QFileInfo(path).size(), 0);
}

#ifdef _WIN32
// The null device by its names is written into as /dev/null is on Linux: the scan runs,
// nothing is printed, and no file is made, neither in its place nor beside it.
TEST_F(ConsoleScanner, OutputToTheNullDeviceWritesIntoItAndMakesNoFile) {
  const QString folder = home.path() + "/out";
  makeDir(folder);
  const auto madeBeside = [&] {
    QStringList made = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                              QDir::NoDotAndDotDot);
    made += QDir::current().entryList({"NUL*", ".NUL*", "nul*", ".nul*"},
                                      QDir::AllEntries | QDir::Hidden | QDir::System);
    return made;
  };
  const QString names[] = {"NUL", "nul", "\\\\.\\NUL", QDir::toNativeSeparators(folder + "/NUL")};
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    const Result r = runScanner({"--output", name, "radio", "tv"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    EXPECT_EQ(madeBeside(), QStringList());
  }
  // The lines went somewhere: without --output they are printed.
  EXPECT_FALSE(runScanner({"radio", "tv"}).out.isEmpty());
}
#endif

TEST_F(ConsoleScanner, AnOutputFileThatCannotBeWrittenKeepsTheOldOneAndGivesExitCodeOne) {
  const QString missing = home.path() + "/missing/found.csv";
  const Result r = runScanner({"--output", missing, "radio"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(
      r.err.contains("Cannot create file \"" + QDir::toNativeSeparators(missing).toUtf8() + "\". "))
      << r.err.toStdString();
  EXPECT_FALSE(QFileInfo::exists(missing));

  const QString path = home.path() + "/found.csv";
  writeFile(path, "an;older;file;0\r\n");
#ifndef _WIN32  // a file size limit and a child process modifier are POSIX's
  // A full disk, as a file size limit in the scanner's process makes it: more lines than
  // the limit holds.
  QByteArray opera;
  for (int i = 0; i < 500; ++i)
    opera += "Opera radio page " + QByteArray::number(i) + "\nhttp://opera.example/\n1\n-1\n";
  writeFile(storePlaces(home.path(), home.configPath()).opera + "global_history.dat", opera);
  QProcess p;
  p.setChildProcessModifier([] {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &limit);
  });
  p.start(QStringLiteral(NORVIK_SCAN_EXE), {"--output", path, "radio", "tv"});
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 1);
  EXPECT_TRUE(p.readAllStandardError().contains(std::strerror(EFBIG)));
  EXPECT_EQ(readFile(path), "an;older;file;0\r\n");
  EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"found.csv"}));
#endif

  for (const QStringList& args :
       {QStringList{"--output", path, "--output", path, "tv"}, QStringList{"--output", "", "tv"}}) {
    const Result bad = runScanner(args);
    EXPECT_EQ(bad.exitCode, 2) << args.join(' ').toStdString();
    EXPECT_TRUE(bad.err.contains("--output")) << bad.err.toStdString();
  }
  const Result listing = runScanner({"--list-sources", "--output", path});
  EXPECT_EQ(listing.exitCode, 2);
  EXPECT_EQ(readFile(path), "an;older;file;0\r\n");
}

TEST_F(ConsoleScanner, AHistoryThatCannotBeReadToItsEndIsNamedAndGivesExitCodeFour) {
  // The Chrome store of the second profile is spoiled; the other stores are read as before,
  // their lines written (with --output, into the file, committed).
  const QString spoiled = storePlaces(home.path(), home.configPath()).chrome + "Profile 1/History";
  const struct {
    const char* what;
    std::function<void()> spoil;
    const char* reason;
  } cases[] = {
      {"a file that is no database", [&] { writeFile(spoiled, QByteArray(8192, 'x')); },
       "file is not a database"},
      {"a store damaged before its first row",
       [&] {
         QFile::remove(spoiled);
         {
           Db db(spoiled);
           db.exec("PRAGMA page_size=1024");
           db.exec(
               "CREATE TABLE urls(id INTEGER PRIMARY KEY, url LONGVARCHAR, title "
               "LONGVARCHAR)");
           for (int i = 0; i < 50; ++i)
             db.insert("INSERT INTO urls(url, title) VALUES(?, ?)",
                       "http://radio.example/" + QByteArray(100, 'r'), "radio");
         }
         QByteArray bytes = readFile(spoiled);
         for (int i = 1024; i < bytes.size(); ++i) bytes[i] = char(0xFF);  // every row's page
         writeFile(spoiled, bytes);
       },
       "database disk image is malformed"},
  };
  // What the other stores give: the lines of a scan without the spoiled store.
  QFile::remove(spoiled);
  const Result without = runScanner({"radio", "tv"});
  ASSERT_EQ(without.exitCode, 0);
  ASSERT_EQ(without.out.count("\r\n"), 3);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.spoil();
    const QString message = "norvik-scan: \"" + QDir::toNativeSeparators(spoiled) +
                            "\" could not be read to its end: " + c.reason + errorLineEnd;
    const Result r = runScanner({"radio", "tv"});
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_EQ(QString::fromLocal8Bit(r.err), message);
    EXPECT_EQ(r.out, without.out);

    const QString path = home.path() + "/found.csv";
    writeFile(path, "an;older;file;0\r\n");
    const Result toFile = runScanner({"--output", path, "radio", "tv"});
    EXPECT_EQ(toFile.exitCode, 4);
    EXPECT_EQ(QString::fromLocal8Bit(toFile.err), message);
    EXPECT_EQ(readFile(path), r.out);  // what was found, committed
  }
  const Result help = runScanner({"--help"});
  EXPECT_TRUE(help.out.contains(consoleLines("4 some history was read only in part or not\n")));
}

TEST_F(ConsoleScanner, AKeywordLongerThanTheLimitIsRefusedBeforeTheScan) {
  const QString profile = home.path() + "/long.nvk";
  writeFile(profile, "tv\r\n" + QByteArray((1 << 25) + 1, 'k') + "\r\n");
  const Result r = runScanner({"--profile", profile});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_TRUE(r.out.isEmpty());
  EXPECT_TRUE(
      r.err.contains("keyword 2 is too long: a keyword may hold at most 33554432 "
                     "characters"))
      << r.err.left(200).toStdString();
}

TEST(TerminalText, ControlCharactersBecomeEscapesWhateverThePieces) {
  const struct {
    QByteArray in, out;
  } cases[] = {
      {"plain text; \xC3\xA9t\xC3\xA9", "plain text; \xC3\xA9t\xC3\xA9"},
      {"tab\tand lines\r\n\n", "tab\tand lines\r\n\n"},
      {"\x1b]0;title\x07", "\\x1b]0;title\\x07"},
      {"\x1b[2J\x1b[31mred", "\\x1b[2J\\x1b[31mred"},
      {"a lone\rCR", "a lone\\x0dCR"},
      {"at the end\r", "at the end\\x0d"},
      {B("NUL\0 and DEL\x7F"), "NUL\\x00 and DEL\\x7f"},
      {"C1 CSI \xC2\x9B"
       "2J, NEL \xC2\x85, NBSP \xC2\xA0",
       "C1 CSI \\x9b"
       "2J, NEL \\x85, NBSP \xC2\xA0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in.toHex().toStdString());
    // In pieces of every small size: a CR or a C2 byte at a piece's end waits for the next.
    for (const qsizetype piece : {qsizetype(1), qsizetype(2), qsizetype(3), c.in.size() + 1}) {
      TerminalText text(true);
      std::string out;
      for (qsizetype at = 0; at < c.in.size(); at += piece)
        text.feed(
            std::string_view(c.in.constData() + at, size_t(std::min(piece, c.in.size() - at))),
            out);
      text.finish(out);
      EXPECT_EQ(out, c.out.toStdString()) << "in pieces of " << piece;
    }
  }
  // Where the text is a code page, C2 9B is two characters of it, not C1.
  std::string out;
  TerminalText codePage(false);
  codePage.feed("\xC2\x9B\x1b", out);
  codePage.finish(out);
  EXPECT_EQ(out, "\xC2\x9B\\x1b");
}

#ifndef _WIN32  // a pseudo-terminal is POSIX's
TEST_F(ConsoleScanner, ControlCharactersReachATerminalAsEscapesAndAPipeAsTheyAre) {
  const QString chrome = storePlaces(home.path(), home.configPath()).chrome;
  makeChromiumHistory(chrome + "Bell/History",
                      {{"http://bell.example/\x07radio", "radio \x1b]0:owned\x07 \x1b[2J"}});
  const QString folder = chrome + "Bad\x1b[31mProfile";
  writeFile(folder + "/History", QByteArray(8192, 'x'));  // named on standard error

  // Through a pipe: the bytes as they are.
  const Result piped = runScanner({"radio"});
  EXPECT_TRUE(
      piped.out.contains("radio;radio \x1b]0:owned\x07 \x1b[2J;http://bell.example/\x07radio;0"))
      << piped.out.toStdString();
  EXPECT_TRUE(piped.err.contains("Bad\x1b[31mProfile")) << piped.err.toStdString();

  // On a pseudo-terminal, standard output and standard error alike: escapes, never an ESC
  // or a BEL.
  for (const QStringList& args : {QStringList{"radio"}, QStringList{"--list-sources"}}) {
    SCOPED_TRACE(args.join(' ').toStdString());
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const QByteArray slaveName(::ptsname(master));
    QProcess p;
    p.setChildProcessModifier([slaveName] {
      const int slave = ::open(slaveName.constData(), O_RDWR);
      ::dup2(slave, 1);
      ::dup2(slave, 2);
      ::close(slave);
    });
    p.start(QStringLiteral(NORVIK_SCAN_EXE), args);
    ASSERT_TRUE(p.waitForFinished(60000));
    QByteArray seen;
    for (char buffer[4096];;) {
      pollfd fd{master, POLLIN, 0};
      if (::poll(&fd, 1, 200) <= 0) break;
      const ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      seen.append(buffer, n);
    }
    ::close(master);
    EXPECT_FALSE(seen.contains('\x1b')) << seen.toStdString();
    EXPECT_FALSE(seen.contains('\x07')) << seen.toStdString();
    EXPECT_TRUE(seen.contains("Bad\\x1b[31mProfile")) << seen.toStdString();
    if (args.first() == "radio") {
      EXPECT_TRUE(seen.contains("radio \\x1b]0:owned\\x07 \\x1b[2J;http://bell.example/\\x07radio"))
          << seen.toStdString();
    }
  }
}
#endif

TEST(ConsoleTarget, AHistoryWrittenWhileReadOrAFolderNotListedIsAHistoryReadInPart) {
  // Each of these says the scan read less than there is: exit code 4.
  const std::function<void(ConsoleTarget&)> events[] = {
      [](ConsoleTarget& t) { t.events().storeChangedWhileRead("/h/History"); },
      [](ConsoleTarget& t) {
        t.events().folderNotListed("/h/.config/chromium", "Permission denied");
      },
      [](ConsoleTarget& t) { t.events().storeNotCopied("/h/History", "it cannot be read: x"); },
      [](ConsoleTarget& t) { t.events().storeCutShort("/h/History", "damaged", false); },
  };
  for (const auto& event : events) {
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    std::FILE* messages = std::tmpfile();
    ASSERT_TRUE(messages);
    RecordWriter records(&out, false);
    ConsoleTarget target(&records, nullptr, messages);
    EXPECT_FALSE(target.someStoreCutShort());
    event(target);
    EXPECT_TRUE(target.someStoreCutShort());
    EXPECT_FALSE(target.noStoreRead());
    EXPECT_TRUE(contents(messages).starts_with("norvik-scan: "));
  }
}

TEST_F(ConsoleScanner, HomesThatCannotBeReadAreNamedAndNoneReadGivesExitCodeThree) {
  QTemporaryDir other;
  const QString missing = other.path() + "/no such home";
  const QString file = other.path() + "/a file";
  writeFile(file, "x");
  QString fifo;
#ifndef _WIN32
  fifo = other.path() + "/a fifo";
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
#endif
  // A home of the Linux layout, which --home reads on every system.
  const QString readable = other.path() + "/readable";
  makeChromiumHistory(readable + "/.config/google-chrome/Default/History",
                      {{"http://a.example/radio", "A radio page"}});
  const QByteArray all = runScanner({"--home", readable, "radio"}).out;
  ASSERT_FALSE(all.isEmpty());
  const struct {
    QStringList homes;
    int exitCode;
    bool lines;  // the lines of the fixture's home
  } cases[] = {
      {{missing}, 3, false},          {{file}, 3, false},          {{missing, file}, 3, false},
      {{missing, readable}, 4, true}, {{readable, file}, 4, true}, {{readable}, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(u8(c.homes.join(", ")));
    QStringList args;
    for (const QString& h : c.homes) args << "--home" << h;
    const Result r = runScanner(args + QStringList{"radio"});
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
    EXPECT_EQ(r.out, c.lines ? all : QByteArray());
    const QString err = QString::fromLocal8Bit(r.err);
    for (const QString& h : c.homes)
      EXPECT_EQ(err.contains("the home folder \"" + h + "\" cannot be read"), h != readable);
    EXPECT_EQ(err.contains("nothing could be read"), c.exitCode == 3);
  }
  if (!fifo.isEmpty()) {
    const Result r = runScanner({"--home", fifo, "radio"});  // never opened, so never waited on
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_TRUE(r.err.contains("it is no folder")) << r.err.toStdString();
  }
}

TEST_F(ConsoleScanner, AHomeWhoseEveryHistoryDatabaseIsUnreadableGivesExitCodeThree) {
  // Every database spoiled: the Opera text file is still read, but not one history database.
  const StorePlaces places = storePlaces(home.path(), home.configPath());
  for (const QString& store :
       {places.chrome + "Default/History", places.chrome + "Profile 1/History",
        places.firefox + "abcd.default-release/places.sqlite"})
    writeFile(store, QByteArray(8192, 'x'));
  const Result r = runScanner({"radio"});
  EXPECT_EQ(r.exitCode, 3) << r.err.toStdString();
  EXPECT_EQ(r.out, "radio;Opera radio page;http://opera.example/;2\r\n");
  EXPECT_EQ(r.err.count("file is not a database"), 3);
  EXPECT_TRUE(r.err.contains("not one history database could be read"));
  // One read at all: read in part.
  QFile::remove(places.chrome + "Default/History");
  makeChromiumHistory(places.chrome + "Default/History", {{"http://a.example/radio", "A"}});
  EXPECT_EQ(runScanner({"radio"}).exitCode, 4);
}

#ifndef _WIN32  // the file of the lines kept is POSIX's
TEST(ConsoleScannerDuplicates, LinesKeptInMemoryForWantOfATemporaryFileAreSaidOnce) {
  // More distinct lines than the memory budget of 2 MiB holds: past it they go to a file in
  // TMPDIR, or, where none can be made there, stay in memory, as said once. All are written.
  FakeHome home;
  const QString history = storePlaces(home.path(), home.configPath()).chrome + "Default/History";
  constexpr int rows = 40000;
  makeNumberedChromiumHistory(history, rows, "'http://site.example/page/' || i",
                              "'A page title that is long enough to take room ' || i");
  QTemporaryDir tmp;
  const QString missing = tmp.path() + "/missing";
  for (const QString& folder : {missing, tmp.path()}) {
    SCOPED_TRACE(folder.toStdString());
    const Result r = runScanner({"--remove-duplicates", "page"}, withTemporaryFolder(folder));
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.count("\r\n"), rows);
    EXPECT_EQ(QString::fromLocal8Bit(r.err),
              folder == missing ? "norvik-scan: the lines kept to remove duplicates cannot go to "
                                  "a temporary file in \"" +
                                      missing + "\": " + systemReason(ENOENT) +
                                      "; they are kept in memory from now on\n"
                                : QString());
  }
}
#endif

#ifndef _WIN32  // PATH_MAX and modes are POSIX's
TEST_F(ConsoleScanner, AFolderThatCannotBeListedIsNamedOnceAndGivesExitCodeFour) {
  // A folder deeper than the system allows, with a history below it: named, the rest read.
  const QString chrome = storePlaces(home.path(), home.configPath()).chrome;
  const DeepFolders deep(chrome + "Default/deep");
  const Result r = runScanner({"radio", "tv"});
  EXPECT_EQ(r.exitCode, 4);
  EXPECT_EQ(QString::fromLocal8Bit(r.err),
            "norvik-scan: the folder \"" + deep.tooDeep() +
                "\" could not be listed, so the histories in it were not read: its path is "
                "longer than the system allows\n");
  EXPECT_EQ(r.out.count("\r\n"), 6);

  // A profile folder of mode 000, where the permission is checked (not for root).
  if (::geteuid() != 0) {
    const QString locked = chrome + "Profile 1";
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);
    const Result denied = runScanner({"radio", "tv"});
    ::chmod(QFile::encodeName(locked).constData(), 0700);
    EXPECT_EQ(denied.exitCode, 4);
    EXPECT_EQ(denied.err.count("could not be listed"), 2) << denied.err.toStdString();
    EXPECT_TRUE(QString::fromLocal8Bit(denied.err)
                    .contains("the folder \"" + locked + "\" could not be listed"));
  }
}
#endif

#ifndef _WIN32  // memory limits and signals are POSIX's
namespace {

struct Limited {
  QProcess::ExitStatus status = QProcess::NormalExit;
  int exitCode = -1;
  QByteArray err;
};

// The scanner run with its address space limited to `bytes`.
Limited runLimited(const QStringList& args, rlim_t bytes,
                   const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
  QProcess p;
  p.setProcessEnvironment(env);
  p.setChildProcessModifier([bytes] {
    rlimit limit{bytes, bytes};
    setrlimit(RLIMIT_AS, &limit);
  });
  p.setStandardOutputFile(QProcess::nullDevice());
  p.start(QStringLiteral(NORVIK_SCAN_EXE), args);
  EXPECT_TRUE(p.waitForFinished(120000));
  return {p.exitStatus(), p.exitCode(), p.readAllStandardError()};
}

}  // namespace

TEST(ConsoleScannerMemory, MemoryRunningOutPartWayNamesTheStoreAndKeepsTheLinesFound) {
  if (addressSanitizer) GTEST_SKIP() << "an address space limit cannot hold a sanitized build";
  // Removing duplicates keeps every line seen: over a store of 400,000 distinct matches, a
  // limit on the scanner's memory makes it run out part-way. The limit is raised step by
  // step from where the program cannot even start: at every step the scanner ends normally,
  // and once it has written lines but not all, it has named the store and given exit code
  // 4, and the output file holds the lines found, in order.
  FakeHome home;
  const QString history = storePlaces(home.path(), home.configPath()).chrome + "Default/History";
  constexpr int rows = 400000;
  makeNumberedChromiumHistory(history, rows, "'http://site.example/page/' || i",
                              "'A page title that is long enough to take room ' || i");
  const QString path = home.path() + "/found.csv";
  // Past a few megabytes the lines kept for duplicate removal go on in a temporary file; with
  // no temporary folder they stay in memory, and the store (read where it lies) is what grows.
  const QProcessEnvironment env = withTemporaryFolder(home.path() + "/no such folder");
  bool partWay = false;
  for (rlim_t mib = 64; mib <= 4096 && !partWay; mib += 32) {
    SCOPED_TRACE(std::to_string(mib) + " MiB");
    QFile::remove(path);
    const Limited r = runLimited({"--remove-duplicates", "--output", path, "page"}, mib << 20, env);
    ASSERT_EQ(r.status, QProcess::NormalExit) << r.err.toStdString();  // never an abort
    if (r.exitCode == 0) break;  // enough memory for all of it
    ASSERT_EQ(r.exitCode, 4) << r.err.toStdString();
    ASSERT_TRUE(r.err.startsWith("norvik-scan: ")) << r.err.toStdString();
    const QByteArray lines = readFile(path);
    const qsizetype n = lines.count("\r\n");
    if (n == 0) continue;
    partWay = n < rows;
    if (!partWay) break;
    // The lines kept stay in memory, as said once; then the memory runs out.
    EXPECT_TRUE(QString::fromLocal8Bit(r.err).endsWith(
        "norvik-scan: \"" + history + "\" could not be read to its end: out of memory\n"))
        << r.err.toStdString();
    EXPECT_LE(r.err.count("they are kept in memory"), 1);
    EXPECT_TRUE(lines.startsWith(
        "page;A page title that is long enough to take room 1;http://site.example/page/1;0\r\n"));
    EXPECT_TRUE(lines.endsWith("\r\n"));
  }
  EXPECT_TRUE(partWay) << "no limit made the scan run out of memory part-way";
}

TEST(ConsoleScannerMemory, AKeywordTooLargeForTheMemoryIsNamedNeverAnAbort) {
  if (addressSanitizer) GTEST_SKIP() << "an address space limit cannot hold a sanitized build";
  // A 20 MB keyword from a profile file, under limits from where the program cannot start
  // to where it has memory enough: never an abort; where the keywords could be read but
  // their matcher not built, the store is named with that reason and the exit code is 4.
  FakeHome home;
  makeChromiumHistory(storePlaces(home.path(), home.configPath()).chrome + "Default/History",
                      {{"http://kkk/", "k"}});
  const QString profile = home.path() + "/huge.nvk";
  writeFile(profile, QByteArray(20 << 20, 'k') + "\r\n");
  bool named = false;
  for (rlim_t mib = 64; mib <= 4096; mib += 32) {
    SCOPED_TRACE(std::to_string(mib) + " MiB");
    const Limited r = runLimited({"--profile", profile}, mib << 20);
    ASSERT_EQ(r.status, QProcess::NormalExit) << r.err.toStdString();
    if (r.exitCode == 0) break;
    ASSERT_EQ(r.exitCode, 4) << r.err.toStdString();
    named = named || r.err.contains(
                         "/google-chrome/Default/History\" could not be read to its "
                         "end: out of memory while the keywords were prepared");
  }
  EXPECT_TRUE(named);
}

#ifdef NORVIK_ROWS_RUN_OUT
TEST(ConsoleScannerMemory, MemoryRunningOutOnTheThreadThatStepsTheRowsNamesTheStoreNeverAnAbort) {
  if (addressSanitizer) GTEST_SKIP() << "the sanitizer's runtime must be loaded before all else";
  // Every request for memory of the thread that steps a store's rows fails from its first
  // large one on, in its handler of the failure too: the rows thread gives up that store
  // without asking for memory, the store is named as cut short by memory running out, and the
  // lines of the small store, whose rows thread never asks for that much, are written.
  FakeHome home;
  const QString chrome = storePlaces(home.path(), home.configPath()).chrome;
  makeChromiumHistory(chrome + "Default/History", {{"http://kw.example/small", "small"}});
  const QString large = chrome + "Profile 1/History";
  makeNumberedChromiumHistory(large, 2000, "'http://kw.example/page/' || i",
                              "'A page title that is long enough to take room ' || i");
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("LD_PRELOAD", QStringLiteral(NORVIK_ROWS_RUN_OUT));
  for (const QStringList& extra : {QStringList(), QStringList{"--remove-duplicates"}}) {
    SCOPED_TRACE(extra.join(' ').toStdString());
    const Result r = runScanner(extra + QStringList{"kw"}, env);  // a crash fails here
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_EQ(r.out, "kw;small;http://kw.example/small;0\r\n");
    EXPECT_EQ(QString::fromLocal8Bit(r.err),
              "norvik-scan: \"" + large + "\" could not be read to its end: out of memory\n");
  }
}
#endif

TEST(ConsoleScannerStop, AFileSizeLimitNeverEndsTheScanNorLeavesACopy) {
  // A history larger than the file size limit cannot be copied: it is passed over and named,
  // the copy's folder goes, and the scan goes on; a SIGXFSZ sent to it changes nothing.
  FakeHome home;
  QTemporaryDir tmp;
  const QString history = storePlaces(home.path(), home.configPath()).chrome + "Default/History";
  makeNumberedChromiumHistory(history, 200000);
  writeFile(history + "-journal", "");  // copied
  writeFile(storePlaces(home.path(), home.configPath()).opera + "global_history.dat",
            "Opera page\nhttp://opera.example/page\n1\n-1\n");
  QProcess p;
  const QProcessEnvironment env = withTemporaryFolder(tmp.path());
  p.setProcessEnvironment(env);
  p.setChildProcessModifier([] {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 1 << 20;  // the store is larger
    setrlimit(RLIMIT_FSIZE, &limit);
  });
  p.start(QStringLiteral(NORVIK_SCAN_EXE), {"page"});
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 3);  // not one history database read
  EXPECT_EQ(p.readAllStandardOutput(), "page;Opera page;http://opera.example/page;2\r\n");
  EXPECT_TRUE(p.readAllStandardError().contains(std::strerror(EFBIG)));
  EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList());

  // Sent while the scan reads its copy: the scan reads on to its end.
  QProcess q;
  q.setProcessEnvironment(env);
  q.start(QStringLiteral(NORVIK_SCAN_EXE), {"page"});
  ASSERT_TRUE(q.waitForStarted());
  ASSERT_TRUE(waitForCopy(q, tmp.path()));
  ::kill(pid_t(q.processId()), SIGXFSZ);
  ASSERT_TRUE(q.waitForFinished(60000));
  EXPECT_EQ(q.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(q.exitCode(), 0);
  EXPECT_EQ(q.readAllStandardOutput().count("\r\n"), 200000 + 1);
  EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList());
}
TEST(ConsoleScannerStop, AScanKilledOutrightWhileItCopiesAStoreLeavesNothing) {
  // The copy is written into a file without a name and named only once whole: killed with
  // SIGKILL the moment the copy shows in the temporary folder (a folder or a file held open
  // there), the scanner leaves nothing behind.
  FakeHome home;
  QTemporaryDir tmp;
  const QString history = storePlaces(home.path(), home.configPath()).chrome + "Default/History";
  makeNumberedChromiumHistory(history, 1000000);
  writeFile(history + "-journal", "");  // copied
  QProcess p;
  const QProcessEnvironment env = withTemporaryFolder(tmp.path());
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(NORVIK_SCAN_EXE), {"page"});
  ASSERT_TRUE(p.waitForStarted());
  QElapsedTimer waited;
  waited.start();
  while (!holdsCopy(p, tmp.path()) && waited.elapsed() < 30000) {
  }
  ::kill(pid_t(p.processId()), SIGKILL);
  ASSERT_TRUE(p.waitForFinished(30000));
  EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
  EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList());
}

TEST(ConsoleScannerStop, AScanKilledOutrightWhileItWritesItsOutputLeavesTheOldFileAndNothingElse) {
  // The new output file has no name until it takes the old one's place: killed with SIGKILL
  // while it is written, the scanner leaves the old file as it was and nothing beside it.
  FakeHome home;
  QTemporaryDir out;
  const QString history = storePlaces(home.path(), home.configPath()).chrome + "Default/History";
  makeNumberedChromiumHistory(history, 1000000);
  const QString path = out.path() + "/found.csv";
  writeFile(path, "an;older;file;0\r\n");
  for (const char* format : {"dump", "html"}) {
    SCOPED_TRACE(format);
    QProcess p;
    p.start(QStringLiteral(NORVIK_SCAN_EXE), {"--format", format, "--output", path, "page"});
    ASSERT_TRUE(p.waitForStarted());
    QElapsedTimer waited;
    waited.start();
    while (openFilesUnder(out.path(), p.processId()).isEmpty() && waited.elapsed() < 30000) {
    }
    ASSERT_FALSE(openFilesUnder(out.path(), p.processId()).isEmpty());
    QThread::msleep(200);  // well into the rows
    ::kill(pid_t(p.processId()), SIGKILL);
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"found.csv"});
    EXPECT_EQ(readFile(path), "an;older;file;0\r\n");
  }
}

TEST(ConsoleScannerStop, ACopyLeftByAProcessKilledOutrightIsRemovedByTheNextScan) {
  // A process killed outright while it made a copy (the one moment a copy has a name) leaves
  // its folder: the next scan that makes a copy there removes it. Only a folder named after
  // a process that no longer runs, holding nothing but a copy's files, is removed.
  FakeHome home;
  QTemporaryDir tmp;
  const QString history = storePlaces(home.path(), home.configPath()).chrome + "Default/History";
  makeChromiumHistory(history, {{"http://kw/", "t"}});
  writeFile(history + "-journal", "");  // copied
  const pid_t gone = ::fork();          // a process that has ended
  if (gone == 0) ::_exit(0);
  ASSERT_GT(gone, 0);
  ::waitpid(gone, nullptr, 0);
  const QString dead = tmp.path() + "/norvik-copy-" + QString::number(gone) + "-";
  writeFile(dead + "a/store", "copy");
  writeFile(dead + "a/store-journal", "");
  writeFile(dead + "b/store", "copy");
  writeFile(dead + "b/notes.txt", "not a copy's");
  writeFile(dead + "c", "a file, not a folder");
  const QString running =
      tmp.path() + "/norvik-copy-" + QString::number(QCoreApplication::applicationPid()) + "-d";
  writeFile(running + "/store", "copy");
  const QProcessEnvironment env = withTemporaryFolder(tmp.path());
  const Result r = runScanner({"kw"}, env);
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(r.out, "kw;t;http://kw/;0\r\n");
  QStringList kept = {QFileInfo(dead + "b").fileName(), QFileInfo(dead + "c").fileName(),
                      QFileInfo(running).fileName()};
  kept.sort();
  EXPECT_EQ(QDir(tmp.path())
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name),
            kept);
  EXPECT_EQ(readFile(dead + "b/notes.txt"), "not a copy's");
}
#endif

#ifndef _WIN32  // FIFOs, device nodes, links and file names of bytes are POSIX's
namespace {

struct FileType {
  bool exists = false;
  mode_t type = 0;
};
FileType fileType(const QString& path) {
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return {};
  return {true, mode_t(st.st_mode & S_IFMT)};
}

// Reads a FIFO on a thread of its own while the scanner writes, as a reader process would.
// It is opened before the scanner starts, without waiting, so that a scanner that replaced
// the node instead of writing into it cannot leave the reader waiting for ever.
class FifoReader {
 public:
  explicit FifoReader(const QString& path)
      : fd_(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK)), thread_([this] {
          while (!stop_.load()) {
            if (!readSome()) QThread::msleep(5);
          }
        }) {}
  ~FifoReader() { wait(); }
  // Everything read, once the writer is done.
  QByteArray wait() {
    if (thread_.joinable()) {
      stop_.store(true);
      thread_.join();
      while (readSome()) {
      }
      if (fd_ >= 0) ::close(fd_);
      fd_ = -1;
    }
    return bytes_;
  }
  bool opened() const { return fd_ >= 0; }

 private:
  bool readSome() {
    char buffer[4096];
    const ssize_t n = fd_ >= 0 ? ::read(fd_, buffer, sizeof buffer) : -1;
    if (n > 0) bytes_.append(buffer, n);
    return n > 0;
  }
  int fd_;
  QByteArray bytes_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace

TEST_F(ConsoleScanner, OutputNeverWritesAFileTheScanReadsAndWritesIntoWhatIsNoRegularFile) {
  const QString chrome = storePlaces(home.path(), home.configPath()).chrome + "";
  const QString store = chrome + "Default/History", other = chrome + "Profile 1/History";
  const QByteArray lines = runScanner({"radio", "tv"}).out;
  ASSERT_FALSE(lines.isEmpty());
  ASSERT_EQ(::symlink(QFile::encodeName(store).constData(),
                      QFile::encodeName(home.path() + "/link.csv").constData()),
            0);
  ASSERT_EQ(::link(QFile::encodeName(other).constData(),
                   QFile::encodeName(home.path() + "/hard.csv").constData()),
            0);
  ASSERT_EQ(::mkfifo(QFile::encodeName(home.path() + "/fifo").constData(), 0600), 0);
  makeDir(home.path() + "/folder");
  writeFile(home.path() + "/old.csv", "an;older;file;0\r\n");
  // The system's own nodes are never put at risk: a scanner that replaced them would break
  // the machine for root. Root gets a null device of its own; others may use /dev/null,
  // which they cannot replace. /dev/stdout is a link like this one.
  QString null = "/dev/null";
  if (::geteuid() == 0) {
    null = home.path() + "/null";
    ASSERT_EQ(::mknod(QFile::encodeName(null).constData(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
  }
  const QString stdoutLink = home.path() + "/stdout";
  ASSERT_EQ(::symlink("/proc/self/fd/1", QFile::encodeName(stdoutLink).constData()), 0);

  enum class Expect { refused, folder, written, intoNode, toStdout };
  const struct {
    const char* what;
    QString target;
    QString companion;  // made beside the store first, and left as it is
    Expect expect;
    QString store;  // the store named when refused
  } cases[] = {
      {"a store", store, {}, Expect::refused, store},
      {"a link to a store", home.path() + "/link.csv", {}, Expect::refused, store},
      {"a hard link to a store", home.path() + "/hard.csv", {}, Expect::refused, other},
      {"its -wal", store + "-wal", store + "-wal", Expect::refused, store},
      {"its -journal", other + "-journal", other + "-journal", Expect::refused, other},
      {"its -shm", store + "-shm", store + "-shm", Expect::refused, store},
      // Made there, it would be taken for the store's journal.
      {"its -journal, not there yet", store + "-journal", {}, Expect::refused, store},
      {"a FIFO with a reader", home.path() + "/fifo", {}, Expect::intoNode, {}},
      {"a null device", null, {}, Expect::intoNode, {}},
      {"a link to standard output, a pipe here", stdoutLink, {}, Expect::toStdout, {}},
      {"a folder", home.path() + "/folder", {}, Expect::folder, {}},
      {"a new regular file", home.path() + "/new.csv", {}, Expect::written, {}},
      {"an existing regular file", home.path() + "/old.csv", {}, Expect::written, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.companion.isEmpty()) writeFile(c.companion, "");
    const QByteArray before = QFileInfo(c.target).isFile() ? readFile(c.target) : QByteArray();
    const FileType typeBefore = fileType(c.target);
    std::optional<FifoReader> reader;
    if (typeBefore.type == S_IFIFO) {
      reader.emplace(c.target);
      ASSERT_TRUE(reader->opened());
    }
    const Result r = runScanner({"--output", c.target, "radio", "tv"});
    const QByteArray read = reader ? reader->wait() : QByteArray();
    switch (c.expect) {
      case Expect::refused:
        EXPECT_EQ(r.exitCode, 2);
        {
          const TextFileError refusal{c.target, scannedFileReason(c.store), true};
          EXPECT_EQ(QString::fromUtf8(r.err), "norvik-scan: " + refusal.message() + "\n");
        }
        EXPECT_EQ(readFile(c.target), before);
        EXPECT_EQ(fileType(c.target).type, typeBefore.type);
        break;
      case Expect::folder:
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains("It is a folder")) << r.err.toStdString();
        EXPECT_EQ(fileType(c.target).type, mode_t(S_IFDIR));
        break;
      case Expect::written:
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(readFile(c.target), lines);
        EXPECT_EQ(fileType(c.target).type, mode_t(S_IFREG));
        break;
      case Expect::intoNode:
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(fileType(c.target).type, typeBefore.type);  // the node itself stays
        if (reader) {
          EXPECT_EQ(read, lines);  // every line, in order
        }
        break;
      case Expect::toStdout:
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, lines);
        break;
    }
    if (c.expect != Expect::toStdout) {
      EXPECT_TRUE(r.out.isEmpty());
    }
    if (!c.companion.isEmpty()) QFile::remove(c.companion);
  }
  // Nothing was left beside the files written.
  QStringList left = {"fifo", "hard.csv", "link.csv", "new.csv", "old.csv", "stdout"};
  if (null != "/dev/null") left.append("null");
  left.sort();
  EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), left);
}

TEST_F(ConsoleScanner, OutputNeverWritesTheProfileTheKeywordsComeFrom) {
  const QString profile = home.path() + "/tv.nvk";
  const QByteArray keywords = "radio\r\ntv\r\n";
  writeFile(profile, keywords);
  ASSERT_EQ(::symlink("tv.nvk", QFile::encodeName(home.path() + "/link.nvk").constData()), 0);
  ASSERT_EQ(::link(QFile::encodeName(profile).constData(),
                   QFile::encodeName(home.path() + "/hard.csv").constData()),
            0);
  for (const QString& target :
       {profile, home.path() + "/link.nvk", home.path() + "/hard.csv", home.path() + "/./tv.nvk"}) {
    SCOPED_TRACE(target.toStdString());
    for (const char* format : {"dump", "csv"}) {
      const Result r = runScanner({"--format", format, "--profile", profile, "--output", target});
      EXPECT_EQ(r.exitCode, 2);
      EXPECT_TRUE(r.err.contains("It is the profile the keywords are read from")) << r.err.data();
      EXPECT_EQ(readFile(profile), keywords);
    }
  }
  // Another file is written as ever.
  const Result r = runScanner({"--profile", profile, "--output", home.path() + "/found.csv"});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(readFile(home.path() + "/found.csv"), runScanner({"radio", "tv"}).out);
  QStringList left = {"found.csv", "hard.csv", "link.nvk", "tv.nvk"};
  EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), left);
}

TEST_F(ConsoleScanner, StandardOutputByNameIsWrittenThroughItsOwnDescriptor) {
  // A socket, like a pipe that another user made, cannot be opened again by its name: the
  // names of standard output are written through the descriptor itself.
  const QByteArray lines = runScanner({"radio", "tv"}).out;
  ASSERT_FALSE(lines.isEmpty());
  for (const char* name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
    SCOPED_TRACE(name);
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::dup2(ends[1], STDOUT_FILENO);
      ::execl(NORVIK_SCAN_EXE, NORVIK_SCAN_EXE, "--output", name, "radio", "tv", nullptr);
      ::_exit(127);
    }
    ::close(ends[1]);
    QByteArray got;
    char buffer[4096];
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) got.append(buffer, n);
    ::close(ends[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(got, lines);
  }
}

TEST_F(ConsoleScanner, AnOutputNameAndATemporaryFolderThatAreNotUtf8KeepTheirBytes) {
  // Every Chrome store has a journal beside it, so it is read from a private copy in TMPDIR.
  const QString chrome = storePlaces(home.path(), home.configPath()).chrome + "";
  writeFile(chrome + "Default/History-journal", "");
  writeFile(chrome + "Profile 1/History-journal", "");
  const QByteArray lines = runScanner({"radio", "tv"}).out;
  const QByteArray base = QFile::encodeName(home.path());
  ASSERT_EQ(::mkdir(base + "/tmp\xFF", 0700), 0);
  // QProcess passes texts: a shell passes the bytes.
  QProcess p;
  p.start("/bin/sh", {"-c",
                      "TMPDIR=\"$1/tmp$(printf '\\377')\" exec \"$0\" --output "
                      "\"$1/found$(printf '\\377').csv\" radio tv",
                      QStringLiteral(NORVIK_SCAN_EXE), home.path()});
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  std::FILE* f = std::fopen(base + "/found\xFF.csv", "rb");
  ASSERT_NE(f, nullptr) << "no file of that name";
  EXPECT_EQ(contents(f), lines.toStdString());
  // The lines of the copied stores are there, and the copies are gone.
  EXPECT_TRUE(lines.contains("Radio and TV"));
  EXPECT_TRUE(QDir(decodeFileName(base + "/tmp\xFF"))
                  .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
  // That one file, under that name alone, and nothing left beside it.
  std::vector<platform::DirEntry> found;
  ASSERT_TRUE(platform::listFolder(decodeFileName(base + "/").toStdU16String(), u"*found*", found));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(platform::toFileName(found[0].name), "found\xFF.csv");
  // Names that the temporary folder's own removal cannot give.
  ::unlink(base + "/found\xFF.csv");
  ::rmdir(base + "/tmp\xFF");
}
#endif
