// SPDX-License-Identifier: GPL-3.0-or-later
// The one record writer in every format, and the export of rows through it to a file.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <ctime>
#include <new>
#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "platform/platform.h"
#include "records/OutputFile.h"
#include "records/RecordWriter.h"
#include "records/RowExport.h"
#include "support/Printers.h"
#include "support/TestSupport.h"
#include "text/Text.h"

using namespace norvik;
using norvik::test::readFile;
using norvik::test::writeFile;

namespace {

// What the writer writes in the format for one entry of these title bytes (as SQLite gives
// them) matched by "kw"; with `text`, the entry comes as that text instead.
std::string written(OutputFormat format, const std::string& title, const QString* text = nullptr) {
  QBuffer out;
  out.open(QIODevice::ReadWrite);
  RecordWriter writer(&out, false, RecordWriter::Form::dumpFile);
  writer.setFormat(format);
  writer.begin({"kw"});
  if (text)
    writer.entry(*text, "u", 0);
  else
    writer.entryUtf8(title.data(), qsizetype(title.size()), "u", 1, 0);
  writer.add(0);
  EXPECT_TRUE(writer.finish());
  return out.data().toStdString();
}

}  // namespace

// Each format with a field that leads with a formula, quotes, line breaks, a NUL, invalid
// UTF-8 and a lone surrogate: only CSV neutralises the formula; every output is valid UTF-8.
TEST(RecordWriterFormats, EveryFormatKeepsOrEscapesEachHardField) {
  const QString surrogate = QString(QChar(0xD800)) + "x";
  struct Case {
    const char* what;
    std::string bytes;
    const QString* text;
    std::string csv, json, html, dump;
  } cases[] = {
      {"formula", "=1+2", nullptr, "'=1+2", "\"=1+2\"", "=1+2", "=1+2"},
      {"at sign", "@cmd", nullptr, "'@cmd", "\"@cmd\"", "@cmd", "@cmd"},
      {"quotes", "say \"hi\"", nullptr, "\"say \"\"hi\"\"\"", "\"say \\\"hi\\\"\"",
       "say &quot;hi&quot;", "say \"hi\""},
      {"line breaks", "a\r\nb", nullptr, "\"a\r\nb\"", "\"a\\r\\nb\"", "a  b", "a  b"},
      {"a NUL", std::string("a\0b", 3), nullptr, std::string("a\0b", 3), "\"a\\u0000b\"", "a b",
       "a b"},
      {"invalid UTF-8",
       "a\xFF"
       "b",
       nullptr,
       "a\xEF\xBF\xBD"
       "b",
       "\"a\xEF\xBF\xBD"
       "b\"",
       "a\xEF\xBF\xBD"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"a lone surrogate",
       {},
       &surrogate,
       "\xEF\xBF\xBDx",
       "\"\xEF\xBF\xBDx\"",
       "\xEF\xBF\xBDx",
       {}},
      {"markup", "<b>&'", nullptr, "<b>&'", "\"<b>&'\"", "&lt;b&gt;&amp;&#39;", "<b>&'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(written(OutputFormat::csv, c.bytes, c.text),
              csvHeader() + "kw," + c.csv + ",u,Google Chrome,0,,,,\r\n");
    EXPECT_EQ(written(OutputFormat::jsonl, c.bytes, c.text),
              "{\"keyword\":\"kw\",\"title\":" + c.json +
                  ",\"url\":\"u\",\"browser\":\"Google Chrome\",\"code\":0,\"visits\":null,"
                  "\"last_visit\":null,\"profile\":\"\",\"store\":\"\"}\n");
    const std::string page = written(OutputFormat::html, c.bytes, c.text);
    EXPECT_NE(page.find("<tr><td>kw</td><td>" + c.html + "</td><td class=\"url\">u</td>"),
              std::string::npos)
        << page;
    EXPECT_TRUE(isValidUtf8(page));
    if (platform::ansiIsUtf8() && !c.text) {
      EXPECT_EQ(written(OutputFormat::dump, c.bytes), "kw;" + c.dump + ";u;0\r\n");
    }
  }
}

// The bytes are scanned a word at a time: a character to escape or quote at any place of a
// longer field, in any word and at any offset in it, is written as the same field given as
// its text.
TEST(RecordWriterFormats, AHardCharacterAnywhereInALongFieldIsWrittenAsItsText) {
  const std::string hard[] = {"\"", "\\", "\x01",         "\x1F",         "\t",           "\r",
                              "\n", ",",  "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x82\xAC", "\xFF"};
  for (const OutputFormat format : {OutputFormat::csv, OutputFormat::jsonl}) {
    for (const std::string& h : hard) {
      for (size_t at = 0; at <= 20; ++at) {
        std::string title(24, 'a');
        title.insert(at, h);
        SCOPED_TRACE(testing::Message() << int(format) << " at " << at << ": " << h);
        const QString text = decodeUtf8(title.data(), qsizetype(title.size()));
        ASSERT_EQ(written(format, title), written(format, title, &text));
      }
    }
  }
}

// The report's rows go into their group's table in the order they came, however the groups
// are mixed and however many rows a group has (past the budget kept in memory).
TEST(RecordWriterFormats, TheReportGroupsRowsThatComeMixedInTheirOrder) {
  QBuffer out;
  out.open(QIODevice::ReadWrite);
  RecordWriter writer(&out, false, RecordWriter::Form::dumpFile);
  writer.setFormat(OutputFormat::html);
  writer.begin({"kw"});
  const int n = 30000;
  const int groups[] = {1, 0, 42, 0};  // Firefox, Chrome, another code, Chrome again
  std::string byGroup[htmlGroupSlots];
  const std::string longTitle(40, 't');
  for (int i = 0; i < n; ++i) {
    const int group = groups[i % 4];
    const std::string title = longTitle + std::to_string(i);
    writer.entryUtf8(title.data(), qsizetype(title.size()), "u", 1, group);
    writer.add(0);
    byGroup[htmlGroupSlot(group)] += "<tr><td>kw</td><td>" + title +
                                     "</td><td class=\"url\">u</td><td class=\"when\"></td>"
                                     "<td class=\"num\"></td><td></td></tr>\n";
  }
  ASSERT_TRUE(writer.finish());
  ASSERT_GT(byGroup[0].size(), size_t(1) << 20);  // past what a group keeps in memory
  std::string expected = htmlPageHead(n);
  for (int slot : {0, 1, htmlGroupSlot(42)}) {
    expected += htmlGroupHead(slot, slot == 0 ? n / 2 : n / 4);
    expected += byGroup[slot];
    expected += htmlGroupTail();
  }
  expected += htmlPageTail();
  EXPECT_TRUE(out.data().toStdString() == expected);
  EXPECT_NE(expected.find("<h2>Other</h2>"), std::string::npos);
}

// The report keeps the address readable whatever a title's length: fixed column widths, long
// texts wrapping within their column, the whole title kept.
TEST(RecordWriterFormats, TheReportHasFixedColumnWidthsAndKeepsALongTitleWhole) {
  const std::string title(4096, 'W');
  const std::string page = written(OutputFormat::html, title);
  EXPECT_NE(page.find("table-layout:fixed"), std::string::npos);
  EXPECT_NE(page.find("overflow-wrap:anywhere"), std::string::npos);
  for (const char* col : {"type", "title", "url", "when", "num", "profile"}) {
    EXPECT_NE(page.find(std::string("<col class=\"") + col + "\">"), std::string::npos) << col;
    EXPECT_NE(page.find(std::string("col.") + col + "{width:"), std::string::npos) << col;
  }
  EXPECT_NE(page.find("<td>" + title + "</td>"), std::string::npos);
}

namespace {

ResultRows someRows(int n) {
  RowSink sink;
  sink.begin({"kw"});
  for (int i = 0; i < n; ++i) {
    sink.entry(QStringLiteral("title %1").arg(i), QStringLiteral("http://u.example/%1").arg(i),
               i % 3);
    sink.add(0);
  }
  return sink.rows();
}

}  // namespace

// Memory that runs out part-way ends the export alone: the old file as it was, nothing
// beside it, and the box's text says why.
TEST(RowExport, MemoryRunningOutPartWayKeepsTheOldFileAndSaysSo) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/found.csv";
  writeFile(path, "an;older;file;0\r\n");
  const ResultRows rows = someRows(20000);
  for (const OutputFormat format : {OutputFormat::dump, OutputFormat::csv, OutputFormat::html}) {
    SCOPED_TRACE(int(format));
    int calls = 0;
    const FileResult<ExportEnd> end = exportRows(path, format, false, rows, [&](qsizetype) {
      if (++calls == 3) throw std::bad_alloc();
      return true;
    });
    ASSERT_FALSE(end);
    EXPECT_EQ(end.error().code, TextFileError::outOfMemory);
    EXPECT_EQ(end.error().message(),
              "Cannot create file \"" + QDir::toNativeSeparators(path) + "\". Out of memory.");
    EXPECT_EQ(readFile(path), "an;older;file;0\r\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"found.csv"});
  }
  EXPECT_EQ(outOfMemoryMessage("The export to", path),
            "The export to \"" + QDir::toNativeSeparators(path) +
                "\" could not be finished: out of memory.");
}

// An export that is stopped part-way, or that cannot be written, leaves the old file as it
// was and nothing beside it; one that ends replaces it.
TEST(RowExport, AStoppedExportKeepsTheOldFileAndLeavesNothing) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/found.csv";
  writeFile(path, "an;older;file;0\r\n");
  const ResultRows rows = someRows(20000);
  for (const OutputFormat format : {OutputFormat::dump, OutputFormat::csv, OutputFormat::html}) {
    SCOPED_TRACE(int(format));
    int calls = 0;
    const FileResult<ExportEnd> end =
        exportRows(path, format, false, rows, [&](qsizetype) { return ++calls < 3; });
    ASSERT_TRUE(end);
    EXPECT_EQ(*end, ExportEnd::stopped);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(readFile(path), "an;older;file;0\r\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"found.csv"});
  }
  const FileResult<ExportEnd> missing =
      exportRows(dir.path() + "/missing/x.csv", OutputFormat::csv, true, rows);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, TextFileError::cannotCreate);
  EXPECT_TRUE(missing.error().message().contains("missing"))
      << missing.error().message().toStdString();
  qsizetype last = -1;
  const FileResult<ExportEnd> written = exportRows(
      path, OutputFormat::csv, true, rows, [&](qsizetype done) { return (last = done), true; });
  ASSERT_TRUE(written);
  EXPECT_EQ(*written, ExportEnd::written);
  EXPECT_EQ(last, rows.size());
  const QByteArray csv = readFile(path);
  EXPECT_TRUE(csv.startsWith("\xEF\xBB\xBFkeyword,title,url,"));
  EXPECT_EQ(csv.count("\r\n"), 20001);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"found.csv"});
}

// A new file that a process which no longer runs left beside its target is removed by the
// next write to that folder; one of a process that runs, and any other file, stay.
TEST(RowExport, AStaleNewFileOfAnEndedProcessIsSwept) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/found.csv";
  // A process id that no process has: past the system's largest (and, on Windows, no
  // multiple of four).
  const QString dead = ".old.csv.norvik-2147483646-AbC123";
#ifdef _WIN32
  const qint64 running = QCoreApplication::applicationPid();  // this one
#else
  const qint64 running = ::getppid();  // the one that started this one
#endif
  const QString alive = QStringLiteral(".old.csv.norvik-%1-AbC123").arg(running);
  const QStringList others = {".old.csv-AbC123", "notes.norvik-2147483646-AbC123",
                              ".x.norvik-2147483646-AbC12", ".x.norvik-2147483646-AbC1234"};
  for (const QString& name : QStringList{dead, alive} + others)
    writeFile(dir.path() + "/" + name, "x");
  const FileResult<ExportEnd> written = exportRows(path, OutputFormat::dump, false, someRows(3));
  ASSERT_TRUE(written);
  ASSERT_EQ(*written, ExportEnd::written);
  QStringList left = QStringList{alive, "found.csv"} + others;
  left.sort();
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), left);
}

// The report's last visits, made from the zone's offset of each quarter hour, are the list's
// texts: around the clocks' changes too, in a zone of half hours, and before 1970.
TEST(RecordWriterFormats, TheReportsLocalTimesAreTheListsAroundEveryChange) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows' C run-time takes no zone rules from TZ";
#endif
  if (!QFile::exists("/usr/share/zoneinfo/Europe/Berlin")) GTEST_SKIP() << "no zone data";
  for (const char* zone : {"Europe/Berlin", "Australia/Lord_Howe", "IST-5:30"}) {
    SCOPED_TRACE(zone);
    norvik::test::ScopedEnv tz("TZ", zone);
    tzset();
    LocalVisitTexts texts;
    // Berlin's changes of 2026 (01:00 UTC) and Lord Howe's (its half hour: 15:00 and 15:30
    // UTC), minute by minute around them; and times far apart.
    std::vector<qint64> at;
    for (const qint64 base : {1774746000000LL, 1792890000000LL, 1775314800000LL, 1791041400000LL})
      for (qint64 m = -90; m <= 90; ++m) at.push_back(base + m * 60000 + 59999);
    for (const qint64 ms : {0LL, -1LL, -86400000LL * 365 * 80, 1797801147000LL, 253402300799000LL})
      at.push_back(ms);
    for (const qint64 ms : at) {
      std::string out;
      texts.append(out, ms);
      ASSERT_EQ(QString::fromStdString(out), localVisitText(ms)) << ms;
    }
  }
  tzset();
}
