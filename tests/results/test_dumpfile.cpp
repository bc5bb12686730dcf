// Result dump files: the written form, reading back through a load job, and writes that fail.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <csignal>
#include <fstream>
#include <new>
#include <string>

#include "platform/platform.h"
#include "results/DumpFile.h"
#include "scan/ScanTestSupport.h"
#include "support/Printers.h"
#include "support/TestSupport.h"

namespace norvik {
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

QString stats(int a, int b, int c, int d, int e, int f) {
  return QString("stats %1 %2 %3 %4 %5 %6").arg(a).arg(b).arg(c).arg(d).arg(e).arg(f);
}

struct Loaded {
  bool read = false;
  QString error;
  QList<ResultRow> rows;
  QStringList log;
};

// Loads a file as the window's load job does, on this thread.
Loaded load(const QString& path, bool duplicates = false) {
  FakeTarget target;
  target.duplicates = duplicates;
  TLoadFileThread job(&target, path);
  job.setStrKey(QString());
  job.setLoadOnly(true);
  Loaded out;
  const FileResult<> read = job.readData();
  out.read = read.ok();
  if (!out.read) {
    out.error = read.error().message();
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
  const QList<ResultRow> rows = {
      {u"\u6771\u4eac"_qs, u"\u6771\u4eac \u30cb\u30e5\u30fc\u30b9"_qs, "http://tokyo.example/", 0},
      {"kw", u"caf\u00E9"_qs, "http://a.example/", 1},
  };
  ASSERT_TRUE(writeDumpFile(path, rows));
  const Loaded back = load(path);
  ASSERT_TRUE(back.read) << back.error.toStdString();
  EXPECT_EQ(back.rows, rows);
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
  EXPECT_EQ(off.log, QStringList({"dup", "max 10", "rows 10", "reset", stats(2, 1, 1, 1, 1, 1)}));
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

std::ostream& operator<<(std::ostream& os, const ReadCase& c) {
  return os << c.what;
}

class DumpFileRead : public ::testing::TestWithParam<ReadCase> {};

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
  EXPECT_EQ(l.log.last(), stats(counts[0], counts[1], counts[2], counts[3], counts[4], counts[5]));
}

TEST(DumpFileRead, AFileThatCannotBeReadDisplaysNothingAndSaysWhy) {
  QTemporaryDir dir;
  const QString missing = dir.path() + "/missing.csv";
  FakeTarget target;
  TLoadFileThread job(&target, missing);
  job.setLoadOnly(true);
  QString message;
  QObject::connect(&job, &TLoadFileThread::readFailed, [&](const QString& m) { message = m; });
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

// A load job whose rows run out of memory as they are made.
class RunsOutLoad : public TLoadFileThread {
 public:
  using TLoadFileThread::run;
  using TLoadFileThread::TLoadFileThread;

 protected:
  void DisplayResult(const QString& text) override {
    Q_UNUSED(text);
    throw std::bad_alloc();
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
  QObject::connect(&job, &TLoadFileThread::readFailed,
                   [&](const QString& m) { messages.append(m); });
  job.start();
  ASSERT_TRUE(job.wait(10000));
  EXPECT_EQ(messages, QStringList({outOfMemoryBox(path)}));
  EXPECT_TRUE(target.rows.isEmpty());
  EXPECT_EQ(target.log, QStringList({"reset"}));  // the bar back at rest, nothing else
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
  const FileResult<> written = writeDumpFile(path, tableRows);
  QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().message(),
            "Cannot create file \"" + path + "\". " + systemReason(EACCES));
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
      const FileResult<> written = writeDumpFile(path, rows);
      if (written) ::_exit(1);
      ::_exit(written.error().text == systemReason(EFBIG) ? 0 : 2);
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
  // 48 MB of records: their text alone takes 96 MB, over the 32 MB the child may add.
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
    RunsOutLoad job(&target, path);  // its display is never reached: the read runs out
    job.setLoadOnly(true);
    QString message;
    QObject::connect(&job, &TLoadFileThread::readFailed, [&](const QString& m) { message = m; });
    job.run();  // on this thread: a new one would need room for its stack
    if (message.toUtf8() != expected) ::_exit(1);
    ::_exit(target.calls == 0 ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: another message, 2: rows or steps shown, 3: no limit";
}
#endif  // !_WIN32
