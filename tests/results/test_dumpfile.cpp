// SPDX-License-Identifier: GPL-3.0-or-later
// Result dump files: the written form, reading back through a load job, and writes that fail.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <new>
#include <string>

#include "platform/platform.h"
#include "results/DumpFile.h"
#include "scan/ScanTestSupport.h"
#include "support/Printers.h"
#include "support/TestSupport.h"

namespace norvik {
// Stays in ResultRow's namespace because gtest finds PrintTo by argument-dependent lookup.
inline void PrintTo(const ResultRow& row, std::ostream* os) {
  *os << '{' << row.keyword.toStdString() << " | " << row.title.toStdString() << " | "
      << row.url.toStdString() << " | " << row.group << '}';
}
}  // namespace norvik

using namespace norvik;
using test::B;
using test::FakeTarget;
using test::readFile;
using test::systemReason;
using test::writeFile;

namespace {

// The last log line of a load: how many rows fell into each of the groups 0 to 5, in that order.
// Each arg call fills the lowest marker left, and a number cannot bring in a new one.
QString stats(int a, int b, int c, int d, int e, int f) {
  return QString("stats %1 %2 %3 %4 %5 %6").arg(a).arg(b).arg(c).arg(d).arg(e).arg(f);
}

// What one load gave. If read is false, only error is set; rows and log stay empty because load
// returns before Execute.
struct Loaded {
  bool read = false;
  QString error;
  QList<ResultRow> rows;
  QStringList log;
};

// A target that notes where a load stopped as well.
class LoadTarget : public FakeTarget {
 public:
  void loadStopped(const QString& fileName, qsizetype lineNumber, qsizetype rows) override {
    Q_UNUSED(fileName);
    log.append(QString("stopped at %1 after %2").arg(lineNumber).arg(rows));
  }
};

// Loads a file as the window's load job does, on this thread, decoding `pieceSize` bytes at
// a time (0: the job's own size).
Loaded load(const QString& path, bool duplicates = false, qsizetype pieceSize = 0) {
  LoadTarget target;
  LoadFileThread job(&target, path);
  job.setRemoveDuplicates(duplicates);
  if (pieceSize > 0) job.setPieceSize(pieceSize);
  job.setStrKey(QString());
  job.setLoadOnly(true);
  Loaded out;
  TextFileError error;
  out.read = job.readData(&error);
  if (!out.read) {
    out.error = error.message();
    return out;
  }
  job.Execute();
  out.rows = target.rows;
  out.log = target.log;
  return out;
}

// Rows as a display leaves them: the fields are escaped already.
const QList<ResultRow> tableRows = {
    {"tv", "News\\comma\\ sport", "http://a.example/x\\comma\\y", 0},
    {"kw", "", "http://empty-title.example/", 1},
    {u"caf\u00E9"_qs, u"Cr\u00E8me br\u00FBl\u00E9e \u2013 5 \u20AC"_qs,
     u"http://b.example/\u00E9t\u00E9"_qs, 4},
    {"kw", "unknown group", "http://c.example/", 42},
    {"kw", "negative group", "http://d.example/", -3},
    {"kw", "largest", "http://e.example/", 2147483647},
    {"tv", "", "", 2},
    {"ie", "--", "history item", 3},
    {"tv", "News\\comma\\ sport", "http://a.example/x\\comma\\y", 0},  // the same line again
    {"radio", "back\\slash \\comma\\", "http://f.example/", 5},
};

}  // namespace

// The accented literals are split before an "e" because a hex escape takes in every hex digit
// after it: "\xA9e" would be read as one escape.
TEST(DumpFile, WrittenFormIsOneRecordLinePerRowWithCrLfAndNoMark) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/dump.csv";
  ASSERT_TRUE(writeDumpFile(path, tableRows));
  // The code page's bytes (UTF-8 on Linux, Windows-1252 in the Windows tests): no mark, no
  // other escape, CR LF after every line.
  const std::string accented =
      platform::ansiIsUtf8()
          ? "caf\xC3\xA9;Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
            "e \xE2\x80\x93 5 \xE2\x82\xAC;http://b.example/\xC3\xA9t\xC3\xA9;4\r\n"
          : "caf\xE9;Cr\xE8me br\xFBl\xE9"
            "e \x96 5 \x80;http://b.example/\xE9t\xE9;4\r\n";
  // Groups outside 0 to 5 (42, -3, 2147483647) are written as plain decimals, and an empty field
  // keeps its separator, so the row with neither title nor address becomes "tv;;;2".
  EXPECT_EQ(readFile(path).toStdString(),
            "tv;News\\comma\\ sport;http://a.example/x\\comma\\y;0\r\n"
            "kw;;http://empty-title.example/;1\r\n" +
                accented +
                "kw;unknown group;http://c.example/;42\r\n"
                "kw;negative group;http://d.example/;-3\r\n"
                "kw;largest;http://e.example/;2147483647\r\n"
                "tv;;;2\r\n"
                "ie;--;history item;3\r\n"
                "tv;News\\comma\\ sport;http://a.example/x\\comma\\y;0\r\n"
                "radio;back\\slash \\comma\\;http://f.example/;5\r\n");
  EXPECT_EQ(dumpText(tableRows).count("\r\n"), tableRows.size());

  // An empty list gives an empty file, replacing what was there.
  ASSERT_TRUE(writeDumpFile(path, QList<ResultRow>()));
  EXPECT_EQ(QFileInfo(path).size(), 0);
}

// Rows the code page cannot hold are not lost: the file is UTF-8 with a mark then.
TEST(DumpFile, RowsBeyondTheCodePageLoadBackUnchanged) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/dump.csv";
  // One row outside Windows-1252 changes the encoding of the whole file, so the second row, which
  // would fit by itself, has to survive that as well.
  const QList<ResultRow> rows = {
      {u"\u6771\u4eac"_qs, u"\u6771\u4eac \u30cb\u30e5\u30fc\u30b9"_qs, "http://tokyo.example/", 0},
      {"kw", u"caf\u00E9"_qs, "http://a.example/", 1},
  };
  ASSERT_TRUE(writeDumpFile(path, rows));
  const Loaded back = load(path);
  ASSERT_TRUE(back.read) << back.error.toStdString();
  EXPECT_EQ(back.rows, rows);
  // With UTF-8 as the code page no character here lies beyond it, so the mark is looked for only
  // elsewhere.
  if (!platform::ansiIsUtf8()) {
    EXPECT_TRUE(readFile(path).startsWith("\xEF\xBB\xBF"));
  }
}

TEST(DumpFile, RoundTripGivesTheSameRowsInTheSameOrderAndCountsTheGroups) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/dump.csv";
  ASSERT_TRUE(writeDumpFile(path, tableRows));
  const Loaded off = load(path, false);
  ASSERT_TRUE(off.read) << off.error.toStdString();
  EXPECT_EQ(off.rows, tableRows);
  EXPECT_EQ(off.log,
            QStringList({"expect 10", "max 10", "rows 10", "reset", stats(2, 1, 1, 1, 1, 1)}));
  // With duplicates removed, the repeated line goes, among the loaded lines only.
  const Loaded on = load(path, true);
  QList<ResultRow> once = tableRows;
  once.removeAt(8);
  EXPECT_EQ(on.rows, once);
  EXPECT_EQ(on.log.last(), stats(1, 1, 1, 1, 1, 1));
}

struct ReadCase {
  const char* what;
  QByteArray file;
  QList<ResultRow> rows;
};

// gtest prints the parameter with this, so a failure shows the case's description and not its raw
// bytes.
std::ostream& operator<<(std::ostream& os, const ReadCase& c) {
  return os << c.what;
}

class DumpFileRead : public ::testing::TestWithParam<ReadCase> {};

// These rows have to stand above readCases, which copies them: objects at file scope are
// initialised in the order of their definition.
const ResultRow rowA{"kw", "A", "http://a/", 0};
const ResultRow rowB{"kw", "B", "http://b/", 1};
const ResultRow rowCafe{"kw", u"Caf\u00E9 \u20AC"_qs, "http://c/", 2};

const ReadCase readCases[] = {
    {"CR LF", B("kw;A;http://a/;0\r\nkw;B;http://b/;1\r\n"), {rowA, rowB}},
    {"LF only", B("kw;A;http://a/;0\nkw;B;http://b/;1\n"), {rowA, rowB}},
    {"CR only", B("kw;A;http://a/;0\rkw;B;http://b/;1\r"), {rowA, rowB}},
    {"no break after the last line", B("kw;A;http://a/;0\r\nkw;B;http://b/;1"), {rowA, rowB}},
    {"a blank line in the middle ends the display",
     B("kw;A;http://a/;0\r\n\r\nkw;B;http://b/;1\r\n"),
     {rowA}},
    {"UTF-8 mark",
     B("\xEF\xBB\xBF"
       "kw;Caf\xC3\xA9 \xE2\x82\xAC;http://c/;2\r\n"),
     {rowCafe}},
    {"UTF-16 LE mark",
     B("\xFF\xFEk\0w\0;\0C\0a\0f\0\xE9\0 \0\xAC\x20;\0h\0t\0t\0p\0:\0/\0/\0c\0/\0;\0"
       "2\0\r\0\n\0"),
     {rowCafe}},
    {"UTF-16 BE mark",
     B("\xFE\xFF\0k\0w\0;\0C\0a\0f\0\xE9\0 \x20\xAC\0;\0h\0t\0t\0p\0:\0/\0/\0c\0/\0;\0"
       "2\0\r\0\n"),
     {rowCafe}},
    {"Windows-1252 without a mark", B("kw;Caf\xE9 \x80;http://c/;2\r\n"), {rowCafe}},
    {"UTF-8 without a mark", B("kw;Caf\xC3\xA9 \xE2\x82\xAC;http://c/;2\r\n"), {rowCafe}},
    {"Windows-1252 after a line of ASCII",
     B("kw;A;http://a/;0\r\nkw;Caf\xE9 \x80;http://c/;2\r\n"),
     {rowA, rowCafe}},
    {"CR LF, CR and LF mixed, the same line twice",
     B("kw;A;http://a/;0\rkw;B;http://b/;1\r\nkw;A;http://a/;0\nkw;Caf\xC3\xA9 "
       "\xE2\x82\xAC;http://c/;2"),
     {rowA, rowB, rowA, rowCafe}},
    {"a line that is no record after two",
     B("kw;A;http://a/;0\r\nkw;B;http://b/;1\r\nkw;A;x;y\r\n"),
     {rowA, rowB}},
    {"0 bytes", B(""), {}},
    {"not a record at all", B("some text file\r\n"), {}},
};

INSTANTIATE_TEST_SUITE_P(Files, DumpFileRead, ::testing::ValuesIn(readCases));

TEST_P(DumpFileRead, GivesTheRecordsBeforeTheFirstLineThatIsNone) {
  const ReadCase& c = GetParam();
  QTemporaryDir dir;
  const QString path = dir.path() + "/in.csv";
  writeFile(path, c.file);
  const Loaded l = load(path);
  ASSERT_TRUE(l.read) << l.error.toStdString();
  EXPECT_EQ(l.rows, c.rows);
  // The statistics come at the end whatever the file held.
  int counts[6] = {};
  for (const ResultRow& r : c.rows) ++counts[r.group];
  ASSERT_FALSE(l.log.isEmpty());
  const QString endStats = stats(counts[0], counts[1], counts[2], counts[3], counts[4], counts[5]);
  const bool inPart = l.log.last().startsWith("stopped at");
  EXPECT_EQ(l.log[l.log.size() - (inPart ? 2 : 1)], endStats);

  // The file decoded a few bytes at a time, so that lines, line breaks, characters and
  // marks are cut across pieces, loads as the file decoded whole, duplicates taken out or
  // not: the same rows, the same statistics, the same line where it stopped, and the bar's
  // last maximum that of the rows shown when every line was.
  for (const bool duplicates : {false, true}) {
    const Loaded whole = load(path, duplicates);
    for (const qsizetype pieceSize : {1, 2, 3, 5, 16}) {
      SCOPED_TRACE(
          QString("%1 bytes a piece, duplicates %2").arg(pieceSize).arg(duplicates).toStdString());
      const Loaded pieces = load(path, duplicates, pieceSize);
      ASSERT_TRUE(pieces.read) << pieces.error.toStdString();
      QList<ResultRow> expected = c.rows;
      if (duplicates)
        for (qsizetype i = expected.size() - 1; i > 0; --i)
          if (expected.indexOf(expected[i]) < i) expected.removeAt(i);
      EXPECT_EQ(pieces.rows, expected);
      EXPECT_EQ(whole.rows, expected);
      EXPECT_EQ(pieces.log.last(), whole.log.last());
      if (!inPart && !expected.isEmpty()) {
        const qsizetype reset = pieces.log.lastIndexOf("reset");
        ASSERT_GT(reset, 1);
        const QStringList maxima = pieces.log.first(reset).filter(QRegularExpression("^max "));
        ASSERT_FALSE(maxima.isEmpty());
        EXPECT_EQ(maxima.last(), QString("max %1").arg(expected.size()));
      }
    }
  }
}

// Stop during a load: the rows shown so far stay, the file is read no further, and the
// display ends as a stopped one does (the bar at rest, the statistics of what was shown).
TEST(DumpFileRead, AStopPartWayKeepsTheRowsShownAndReadsNoFurther) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/dump.csv";
  QByteArray file;
  for (int i = 0; i < 5000; ++i) file += "kw;t" + QByteArray::number(i) + ";http://a/;1\r\n";
  writeFile(path, file);
  LoadTarget target;
  LoadFileThread job(&target, path);
  job.setLoadOnly(true);
  job.setPieceSize(1000);
  target.onRows = [&] { job.Terminate(); };  // at the first batch
  TextFileError error;
  ASSERT_TRUE(job.readData(&error));
  job.Execute();
  ASSERT_FALSE(target.rows.isEmpty());
  EXPECT_LT(target.rows.size(), 100);  // a piece holds about 80 lines
  EXPECT_EQ(target.rows.last().title, QString("t%1").arg(target.rows.size() - 1));
  ASSERT_GE(target.log.size(), 2);
  EXPECT_EQ(target.log.last(), stats(0, int(target.rows.size()), 0, 0, 0, 0));
  EXPECT_EQ(target.log[target.log.size() - 2], "reset");
}

// A file without a mark whose bytes stop being UTF-8 past its first pieces is in the code
// page: the rows shown of it as UTF-8 are taken back, and the list holds each row once.
TEST(DumpFileRead, AFileReadAgainInTheCodePageShowsEachRowOnce) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/in.csv";
  QByteArray file;
  for (int i = 0; i < 20; ++i) file += "kw;t" + QByteArray::number(i) + ";http://a/;0\r\n";
  file += "kw;Caf\xE9;http://c/;1\r\n";
  writeFile(path, file);
  const Loaded l = load(path, false, 64);
  ASSERT_TRUE(l.read);
  ASSERT_EQ(l.rows.size(), 21);
  EXPECT_EQ(l.rows[20], (ResultRow{"kw", u"Caf\u00E9"_qs, "http://c/", 1}));
  EXPECT_EQ(l.rows[19].title, "t19");
  EXPECT_TRUE(std::any_of(l.log.begin(), l.log.end(), [](const QString& e) {
    return e.startsWith("drop ");
  })) << l.log.join(", ").toStdString();
}

TEST(DumpFileRead, AFileThatCannotBeReadDisplaysNothingAndSaysWhy) {
  QTemporaryDir dir;
  const QString missing = dir.path() + "/missing.csv";
  FakeTarget target;
  LoadFileThread job(&target, missing);
  job.setLoadOnly(true);
  QString message;
  QObject::connect(&job, &LoadFileThread::readFailed, [&](const QString& m) { message = m; });
  job.start();
  ASSERT_TRUE(job.wait(10000));
  EXPECT_EQ(message, "Cannot open file \"" + QDir::toNativeSeparators(missing) + "\". " +
                         test::fileReason(ENOENT, test::win32::fileNotFound));
  EXPECT_EQ(target.calls, 0);  // no rows, no progress, no statistics

  // A folder is no dump file either.
  const Loaded folder = load(dir.path());
  EXPECT_FALSE(folder.read);
  EXPECT_TRUE(folder.error.startsWith("Cannot open file \"" + QDir::toNativeSeparators(dir.path()) +
                                      "\". "));
}

// A load job whose rows run out of memory as they are made, after `linesBefore` lines.
class RunsOutLoad : public LoadFileThread {
 public:
  using LoadFileThread::LoadFileThread;
  int linesBefore = 0;
  // Taken at the end of run(): a test that takes it after wait() sees all that the job
  // did (Qt's own wait is not watched by the thread sanitizer).
  std::mutex ended;

  void run() override {
    LoadFileThread::run();
    const std::lock_guard lock(ended);
  }

 protected:
  bool displayLine(QStringView line) override {
    if (linesBefore-- <= 0) throw std::bad_alloc();
    return LoadFileThread::displayLine(line);
  }
};

QString outOfMemoryBox(const QString& path) {
  return "The load of \"" + QDir::toNativeSeparators(path) +
         "\" could not be finished: out of memory.";
}

TEST(DumpFileRead, MemoryRunningOutEndsTheLoadWithItsBoxAndNoRows) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/dump.csv";
  writeFile(path, "kw;title;http://a.example/;0\r\nkw;other;http://b.example/;1\r\n");
  FakeTarget target;
  RunsOutLoad job(&target, path);
  job.setLoadOnly(true);
  QStringList messages;
  QObject::connect(&job, &LoadFileThread::readFailed,
                   [&](const QString& m) { messages.append(m); });
  job.start();
  ASSERT_TRUE(job.wait(10000));
  const std::lock_guard lock(job.ended);
  EXPECT_EQ(messages, QStringList({outOfMemoryBox(path)}));
  EXPECT_TRUE(target.rows.isEmpty());
  EXPECT_EQ(target.log, QStringList({"expect 2", "max 2", "reset"}));  // no rows, no statistics
}

TEST(DumpFileRead, MemoryRunningOutAfterRowsWereShownLeavesTheListAsItWas) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/dump.csv";
  QByteArray file;
  for (int i = 0; i < 50; ++i) file += "kw;t" + QByteArray::number(i) + ";http://a/;0\r\n";
  writeFile(path, file);
  FakeTarget target;
  const QList<ResultRow> before = {{"old", "row", "http://old/", 1}};
  target.appendRows(ResultRows::fromRows(before));
  RunsOutLoad job(&target, path);
  job.setLoadOnly(true);
  job.setPieceSize(100);
  job.linesBefore = 30;
  QStringList messages;
  QObject::connect(&job, &LoadFileThread::readFailed,
                   [&](const QString& m) { messages.append(m); });
  job.start();
  ASSERT_TRUE(job.wait(10000));
  EXPECT_EQ(messages, QStringList({outOfMemoryBox(path)}));
  // Rows went over before memory ran out, and were taken back.
  const QStringList drops = target.log.filter(QRegularExpression("^drop [1-9]"));
  ASSERT_EQ(drops.size(), 1) << target.log.join(", ").toStdString();
  EXPECT_EQ(target.rows, before);
  EXPECT_EQ(target.compact.toList(), before);
  EXPECT_FALSE(target.log.last().startsWith("stats"));
}

// Access rights and a file size limit in a child process: POSIX calls.
#ifndef _WIN32
TEST(DumpFileWrite, AReadOnlyFolderKeepsTheOldFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
  QTemporaryDir dir;
  const QString folder = dir.path() + "/ro";
  const QString path = folder + "/dump.csv";
  writeFile(path, "old;dump;file;0\r\n");
  ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
  TextFileError error;
  const bool written = writeDumpFile(path, tableRows, &error);
  QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  EXPECT_FALSE(written);
  EXPECT_EQ(error.message(), "Cannot create file \"" + path + "\". " + systemReason(EACCES));
  EXPECT_EQ(readFile(path), "old;dump;file;0\r\n");
}

TEST(DumpFileWrite, AFullDiskKeepsTheOldFileAndLeavesNoPartOfTheNewOne) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/dump.csv";
  const QByteArray old = "old;dump;file;0\r\n";
  QList<ResultRow> many;
  for (int i = 0; i < 50000; ++i)
    many.append({"kw", QString("title %1").arg(i), QString("http://x.example/%1").arg(i), i % 6});
  for (const QList<ResultRow>& rows : {tableRows, many}) {
    SCOPED_TRACE(rows.size());
    writeFile(path, old);
    // A file size limit in a child of its own fails the write part-way as a full disk does.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::signal(SIGXFSZ, SIG_IGN);
      rlimit limit{};
      getrlimit(RLIMIT_FSIZE, &limit);
      limit.rlim_cur = 64;
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(3);
      TextFileError error;
      if (writeDumpFile(path, rows, &error)) ::_exit(1);
      ::_exit(error.reason == systemReason(EFBIG) ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: written anyway, 2: another reason, 3: no limit";
    EXPECT_EQ(readFile(path), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"dump.csv"}));
  }
}

// The address space this process holds now, from /proc/self/status; 0 when unknown.
rlim_t addressSpaceInUse() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmSize:", 0) == 0) return rlim_t(std::stoll(line.substr(7))) * 1024;
  return 0;
}

TEST(DumpFileRead, AnAddressSpaceLimitEndsTheLoadWithItsBoxAndNoRows) {
  if (norvik::test::sanitizedBuild)
    GTEST_SKIP() << "an address space limit cannot hold a sanitized build";
  QTemporaryDir dir;
  const QString path = dir.path() + "/dump.csv";
  // 48 MB of records: their rows alone take more than the 32 MB the child may add.
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray line = "kw;a title of some length;http://a.example/some/page;0\r\n";
    QByteArray block;
    while (block.size() < (1 << 20)) block += line;
    for (int i = 0; i < 48; ++i) ASSERT_EQ(file.write(block), block.size());
  }
  const QByteArray expected = outOfMemoryBox(path).toUtf8();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlim_t inUse = addressSpaceInUse();
    if (inUse == 0) ::_exit(3);
    rlimit limit{inUse + (rlim_t(32) << 20), inUse + (rlim_t(32) << 20)};
    if (setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(3);
    FakeTarget target;
    RunsOutLoad job(&target, path);
    job.linesBefore = INT_MAX;  // memory runs out of itself
    job.setLoadOnly(true);
    QString message;
    QObject::connect(&job, &LoadFileThread::readFailed, [&](const QString& m) { message = m; });
    job.run();  // on this thread: a new one would need room for its stack
    if (message.toUtf8() != expected) ::_exit(1);
    // Rows went over before the memory ran out; they were all taken back.
    // (No regular expression here: its compiler may find no room under the limit.)
    if (std::none_of(target.log.begin(), target.log.end(),
                     [](const QString& e) { return e.startsWith("rows "); })) {
      std::fprintf(stderr, "%s\n", qPrintable(target.log.join(", ")));
      ::_exit(4);
    }
    ::_exit(target.rows.isEmpty() && target.compact.isEmpty() ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "1: another message, 2: rows left in the list, 3: no limit, 4: no rows shown first";
}
#endif  // !_WIN32
