// SPDX-License-Identifier: GPL-3.0-or-later
// The console scanner's export formats, its range of last visits and its other homes, run as
// a user runs it.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <sqlite3.h>

#include <algorithm>
#include <limits>

#include "cli/ScannerProcess.h"
#include "platform/platform.h"
#include "records/ExportFormats.h"
#include "records/RecordFormat.h"
#include "scan/ScanTestSupport.h"
#include "support/Printers.h"
#include "support/TestSupport.h"
#include "text/Text.h"
#include "text/TextFile.h"

using namespace norvik;
using namespace norvik::test;

namespace {

// The scanner in UTC, so that local dates are those of the test.
QProcessEnvironment utcEnvironment() {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("TZ", "UTC");
  return env;
}

ScannerRun runScanner(const QStringList& args, const QProcessEnvironment& env = utcEnvironment()) {
  return runScannerProcess(args, env);
}

// The records of an RFC 4180 text (CR LF between records), each as its fields.
QList<QStringList> parseCsv(const QByteArray& bytes) {
  const QString text = QString::fromUtf8(bytes);
  QList<QStringList> rows;
  QStringList row;
  QString field;
  bool quoted = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (quoted) {
      if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
        field += u'"';
        ++i;
      } else if (c == u'"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == u'"') {
      quoted = true;
    } else if (c == u',') {
      row << field;
      field.clear();
    } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
      row << field;
      rows << row;
      row.clear();
      field.clear();
      ++i;
    } else {
      field += c;
    }
  }
  EXPECT_TRUE(row.isEmpty() && field.isEmpty() && !quoted) << "the text ends mid-record";
  return rows;
}

const QStringList csvKeys = {"keyword", "title",      "url",     "browser", "code",
                             "visits",  "last_visit", "profile", "store"};

// The JSON lines as rows of the CSV's fields: null as the empty field, numbers as text.
QList<QStringList> parseJsonLines(const QByteArray& bytes) {
  QList<QStringList> rows;
  for (const QByteArray& line : bytes.split('\n')) {
    if (line.isEmpty()) continue;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
    const QJsonObject o = doc.object();
    EXPECT_EQ(o.keys().size(), csvKeys.size());
    QStringList row;
    for (const QString& key : csvKeys) {
      const QJsonValue v = o.value(key);
      EXPECT_FALSE(v.isUndefined()) << key.toStdString();
      if (key == "code") {
        EXPECT_TRUE(v.isDouble());
      } else if (key == "visits") {
        EXPECT_TRUE(v.isNull() || v.isDouble());
      } else if (key == "last_visit") {
        EXPECT_TRUE(v.isNull() || v.isString());
      }
      row << (v.isNull()     ? QString()
              : v.isDouble() ? QString::number(v.toInteger())
                             : v.toString());
    }
    rows << row;
  }
  return rows;
}

// The visit count and last visit a store keeps for an address, as its own SQL gives them.
QStringList storeValues(const QString& store, const QString& url) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(store.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr),
            SQLITE_OK);
  const bool firefox = store.endsWith("places.sqlite");
  const char* sql = firefox
                        ? "SELECT visit_count, strftime('%Y-%m-%dT%H:%M:%SZ', last_visit_date / "
                          "1000000, 'unixepoch') FROM moz_places WHERE url = ?"
                        : "SELECT visit_count, CASE WHEN last_visit_time = 0 THEN NULL ELSE "
                          "strftime('%Y-%m-%dT%H:%M:%SZ', last_visit_time / 1000000 - "
                          "11644473600, 'unixepoch') END FROM urls WHERE url = ?";
  sqlite3_stmt* st = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), SQLITE_OK);
  const QByteArray u = url.toUtf8();
  sqlite3_bind_text(st, 1, u.constData(), int(u.size()), SQLITE_TRANSIENT);
  QStringList values;
  if (sqlite3_step(st) == SQLITE_ROW)
    for (int i = 0; i < 2; ++i) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
      values << (text ? QString::fromUtf8(text) : QString());
    }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return values;
}

class ScanFormats : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString chrome = storePlaces(home.path(), home.configPath()).chrome + "";
    defaultHistory = chrome + "Default/History";
    makeChromiumHistory(defaultHistory, {{"http://news.example/tv", "TV news; today"},
                                         {"http://radio.example/", "Radio, \"live\"\r\nand TV"},
                                         {"http://never.example/tv", "TV never visited"}});
    {
      Db db(defaultHistory);
      db.exec("UPDATE urls SET visit_count = 4, last_visit_time = 13411000000123456 WHERE id = 1");
      db.exec("UPDATE urls SET visit_count = 9, last_visit_time = 13300000000000000 WHERE id = 2");
      db.exec("UPDATE urls SET visit_count = 0, last_visit_time = 0 WHERE id = 3");
    }
    makeChromiumHistory(chrome + "Profile 1/History",
                        {{"http://news.example/tv", "TV news; today"}});
    places =
        storePlaces(home.path(), home.configPath()).firefox + "abcd.default-release/places.sqlite";
    makeFirefoxPlaces(places,
                      {{"http://ff.example/tv", QString::fromUtf16(u"Caf\u00E9 TV").toUtf8()},
                       {"http://ff.example/bookmark-tv", "Bookmarked TV"}});
    {
      Db db(places);
      db.exec(
          "UPDATE moz_places SET visit_count = 2, last_visit_date = 1797801147654321 "
          "WHERE id = 1");
      db.exec("UPDATE moz_places SET visit_count = 0, last_visit_date = NULL WHERE id = 2");
    }
    writeFile(storePlaces(home.path(), home.configPath()).opera + "global_history.dat",
              "Opera TV page\nhttp://opera.example/\n1370000000\n-1\n");
  }
  FakeHome home;
  QString defaultHistory, places;
};

}  // namespace

TEST_F(ScanFormats, CsvAndJsonLinesGiveTheSameRowsWithTheStoresOwnValues) {
  const ScannerRun dump = runScanner({"tv"});
  const ScannerRun csv = runScanner({"--format", "csv", "tv"});
  const ScannerRun jsonl = runScanner({"--format", "jsonl", "tv"});
  ASSERT_EQ(csv.exitCode, 0) << csv.err.toStdString();
  ASSERT_EQ(jsonl.exitCode, 0) << jsonl.err.toStdString();
  EXPECT_EQ(runScanner({"--format", "dump", "tv"}).out, dump.out);

  QList<QStringList> csvRows = parseCsv(csv.out);
  ASSERT_FALSE(csvRows.isEmpty());
  EXPECT_EQ(csvRows.takeFirst(), csvKeys);
  const QList<QStringList> jsonRows = parseJsonLines(jsonl.out);
  EXPECT_EQ(csvRows, jsonRows);

  // One row per dump line, with the entry's own texts.
  const QList<QByteArray> lines = dump.out.split('\n');
  ASSERT_EQ(qsizetype(csvRows.size()), lines.size() - 1);
  // The stores as the system names them; Opera's profile is the folder of its history
  // (".opera", "Opera" on Windows).
  const QString operaFolder = storePlaces(home.path(), home.configPath()).opera;
  const QString opera = QDir::toNativeSeparators(operaFolder + "global_history.dat");
  const QString chromeDefault = QDir::toNativeSeparators(defaultHistory);
  const QString chromeProfile1 = QDir::toNativeSeparators(
      storePlaces(home.path(), home.configPath()).chrome + "Profile 1/History");
  const QString firefox = QDir::toNativeSeparators(places);
  const QList<QStringList> expected = {
      {"tv", "TV news; today", "http://news.example/tv", "Google Chrome", "0", "4",
       "2025-12-23T21:46:40Z", "Default", chromeDefault},
      {"tv", "Radio, \"live\"\r\nand TV", "http://radio.example/", "Google Chrome", "0", "9",
       "2022-06-18T04:26:40Z", "Default", chromeDefault},
      {"tv", "TV never visited", "http://never.example/tv", "Google Chrome", "0", "0", "",
       "Default", chromeDefault},
      {"tv", "TV news; today", "http://news.example/tv", "Google Chrome", "0", "1",
       "2022-06-18T04:26:40Z", "Profile 1", chromeProfile1},
      {"tv", QString::fromUtf16(u"Caf\u00E9 TV"), "http://ff.example/tv", "Firefox", "1", "2",
       "2026-12-20T21:12:27Z", "abcd.default-release", firefox},
      {"tv", "Bookmarked TV", "http://ff.example/bookmark-tv", "Firefox", "1", "0", "",
       "abcd.default-release", firefox},
      {"tv", "Opera TV page", "http://opera.example/", "Opera", "2", "", "2013-05-31T11:33:20Z",
       QDir(operaFolder).dirName(), opera},
  };
  EXPECT_EQ(csvRows, expected);

  // The SQLite stores' own values, as their own SQL reads them.
  for (const QStringList& row : csvRows) {
    if (row[4] == "2") continue;  // the old Opera's text history
    EXPECT_EQ(storeValues(row[8], row[2]), QStringList({row[5], row[6]})) << u8(row.join('|'));
  }
}

TEST_F(ScanFormats, ARangeOfVisitsKeepsTheEntriesLastVisitedInIt) {
  const QList<QStringList> all = parseJsonLines(runScanner({"--format", "jsonl", "tv"}).out);
  QList<QStringList> visited;
  for (const QStringList& row : all)
    if (!row[6].isEmpty()) visited << row;
  ASSERT_EQ(visited.size(), 5);

  struct Case {
    QStringList range;
    qsizetype rows;  // the first ones of `visited` in order, or all of them
    QList<int> which;
  } cases[] = {
      {{"--since", "2099-01-01"}, 0, {}},
      {{"--since", "1990-01-01", "--until", "2098-12-31"}, 5, {0, 1, 2, 3, 4}},
      {{"--since", "2026-01-01"}, 1, {3}},
      {{"--until", "2022-06-18"}, 3, {1, 2, 4}},
      {{"--until", "2022-06-17"}, 1, {4}},
      {{"--since", "2022-06-18T04:26:40Z", "--until", "2022-06-18 04:26:40"}, 2, {1, 2}},
      {{"--since", "2026-12-20T22:12:27+01:00", "--until", "2026-12-20T21:12:27Z"}, 1, {3}},
  };
  for (const Case& c : cases) {
    const ScannerRun r = runScanner(c.range + QStringList{"--format", "jsonl", "tv"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    QList<QStringList> expected;
    for (int i : c.which) expected << visited[i];
    EXPECT_EQ(parseJsonLines(r.out), expected) << u8(c.range.join(' '));
    EXPECT_EQ(qsizetype(expected.size()), c.rows);
  }
  // Nothing at all: the CSV is its header alone, the dump file empty.
  EXPECT_EQ(runScanner({"--since", "2099-01-01", "--format", "csv", "tv"}).out,
            "keyword,title,url,browser,code,visits,last_visit,profile,store\r\n");
  EXPECT_EQ(runScanner({"--since", "2099-01-01", "tv"}).out, "");
  // The dump lines of a range are those of its entries.
  const ScannerRun dump = runScanner({"--since", "2026-01-01", "tv"});
  // A dump file is in the system's code page (Windows-1252 in the Windows tests).
  EXPECT_EQ(dump.out.toStdString(),
            std::string(platform::ansiIsUtf8() ? "tv;Caf\xC3\xA9" : "tv;Caf\xE9") +
                " TV;http://ff.example/tv;1\r\n");
}

TEST_F(ScanFormats, ABadDateOrFormatExitsWithTwo) {
  const QStringList cases[] = {
      {"--since", "2026-13-01", "tv"},
      {"--until", "yesterday", "tv"},
      {"--since", "2026-01-01 25:00", "tv"},
      {"--since", "", "tv"},
      {"--since", "2026-02-01", "--until", "2026-01-01", "tv"},
      {"--since", "2026-01-01", "--since", "2026-01-02", "tv"},
      {"--format", "xml", "tv"},
      {"--format", "csv", "--format", "jsonl", "tv"},
      {"--home", "", "tv"},
      {"--list-sources", "--format", "csv"},
  };
  for (const QStringList& args : cases) {
    const ScannerRun r = runScanner(args);
    EXPECT_EQ(r.exitCode, 2) << u8(args.join(' '));
    EXPECT_TRUE(r.out.isEmpty()) << u8(args.join(' '));
    EXPECT_TRUE(r.err.startsWith("norvik-scan: ")) << r.err.toStdString();
  }
  EXPECT_TRUE(
      runScanner({"--since", "2026-13-01", "tv"}).err.contains("\"2026-13-01\" is no date"));
}

TEST_F(ScanFormats, OutputAndDuplicateRemovalWorkInEveryFormat) {
  QTemporaryDir out;
  for (const QString format : {"csv", "jsonl"}) {
    const ScannerRun printed = runScanner({"--format", format, "tv"});
    const QString file = out.path() + "/found." + format;
    const ScannerRun written = runScanner({"--format", format, "--output", file, "tv"});
    EXPECT_EQ(written.exitCode, 0) << written.err.toStdString();
    EXPECT_TRUE(written.out.isEmpty());
    EXPECT_EQ(readFile(file), printed.out);
    // "TV news; today" of both Chrome profiles has one dump line: it is written once.
    const ScannerRun once = runScanner({"--format", format, "--remove-duplicates", "tv"});
    const QList<QStringList> all =
        format == "csv" ? parseCsv(printed.out).mid(1) : parseJsonLines(printed.out);
    const QList<QStringList> kept =
        format == "csv" ? parseCsv(once.out).mid(1) : parseJsonLines(once.out);
    ASSERT_EQ(all.size(), 7);
    QList<QStringList> expected = all;
    expected.removeAt(3);
    EXPECT_EQ(kept, expected) << u8(format);
  }
  // A history file is never written over, in any format.
  const ScannerRun refused = runScanner({"--format", "csv", "--output", places, "tv"});
  EXPECT_EQ(refused.exitCode, 2);
}

TEST_F(ScanFormats, TheHtmlReportHasEveryRowInItsBrowsersTable) {
  QTemporaryDir out;
  const ScannerRun printed = runScanner({"--format", "html", "tv"});
  ASSERT_EQ(printed.exitCode, 0) << printed.err.toStdString();
  const QString file = out.path() + "/found.html";
  const ScannerRun written = runScanner({"--format", "html", "--output", file, "tv"});
  EXPECT_EQ(written.exitCode, 0) << written.err.toStdString();
  EXPECT_EQ(readFile(file), printed.out);
  const QByteArray page = printed.out;
  EXPECT_TRUE(page.startsWith("<!DOCTYPE html>\n"));
  EXPECT_TRUE(page.endsWith("</body>\n</html>\n"));
  const QList<QStringList> rows = parseCsv(runScanner({"--format", "csv", "tv"}).out).mid(1);
  ASSERT_EQ(rows.size(), 7);
  EXPECT_TRUE(page.contains("<h1>Norvik report</h1>\n<p class=\"sub\">Rows: 7</p>\n"));
  EXPECT_EQ(page.count("<tr><td>"), 7);
  // The groups in the list's order: Chrome's table before Firefox's.
  EXPECT_LT(page.indexOf("<h2>Google chrome</h2>"), page.indexOf("<h2>FireFox</h2>"));
  const auto escaped = [](const QString& text) {
    // A line break of a title is a space in a page's text.
    return text.toHtmlEscaped().replace("'", "&#39;").replace('\r', ' ').replace('\n', ' ');
  };
  for (const QStringList& row : rows)
    EXPECT_TRUE(page.contains(
        ("<td>" + escaped(row[1]) + "</td><td class=\"url\">" + escaped(row[2]) + "</td>")
            .toUtf8()))
        << u8(row[1]);
  const ScannerRun once = runScanner({"--format", "html", "--remove-duplicates", "tv"});
  EXPECT_TRUE(once.out.contains("<p class=\"sub\">Rows: 6</p>"));
}

TEST_F(ScanFormats, AnotherHomeGivesWhatThatHomeAsHomeGives) {
#ifdef _WIN32
  GTEST_SKIP() << "HOME names the current home on POSIX alone; Windows' is its shell folders";
#endif
  FakeHome other;  // the current home now, without a history
  QProcessEnvironment asHome = utcEnvironment();
  asHome.insert("HOME", home.path());
  asHome.remove("XDG_CONFIG_HOME");
  for (const QStringList& args :
       {QStringList{"tv"}, QStringList{"--format", "csv", "tv"},
        QStringList{"--remove-duplicates", "--format", "jsonl", "radio", "tv"},
        QStringList{"--list-sources"}}) {
    const ScannerRun viaHome = runScanner(QStringList{"--home", home.path()} + args);
    const ScannerRun viaEnv = runScanner(args, asHome);
    EXPECT_EQ(viaHome.exitCode, 0) << viaHome.err.toStdString();
    EXPECT_EQ(viaHome.out, viaEnv.out) << u8(args.join(' '));
    EXPECT_FALSE(viaHome.out.isEmpty());
    EXPECT_TRUE(viaHome.err.isEmpty()) << viaHome.err.toStdString();
  }
  // Without --home the current home is searched, and has nothing.
  EXPECT_TRUE(runScanner({"tv"}).out.isEmpty());
  // Two homes: the first one's lines, then the second one's.
  QTemporaryDir second;
  makeChromiumHistory(second.path() + "/.config/google-chrome/Default/History",
                      {{"http://second.example/", "Second TV"}});
  const ScannerRun both = runScanner({"--home", home.path(), "--home", second.path(), "tv"});
  EXPECT_EQ(both.out, runScanner({"tv"}, asHome).out + "tv;Second TV;http://second.example/;0\r\n");
}

TEST_F(ScanFormats, AWindowsUserFolderIsSearchedAsOnItsDisk) {
  QTemporaryDir disk;
  const QString user = disk.path() + "/Users/alice";
  makeChromiumHistory(user + "/AppData/Local/Google/Chrome/User Data/Default/History",
                      {{"http://chrome.example/tv", "Chrome TV"}});
  // The disk's letter case, not the table's "FireFox".
  makeFirefoxPlaces(user + "/AppData/Roaming/Mozilla/Firefox/Profiles/x.default/places.sqlite",
                    {{"http://firefox.example/tv", "Firefox TV"}});
  makeChromiumHistory(user + "/AppData/Local/Microsoft/Edge/User Data/Default/History",
                      {{"http://edge.example/tv", "Edge TV"}});
  const auto before = snapshot(disk.path());

  const ScannerRun r = runScanner({"--home", user, "tv"});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(r.out.toStdString(),
            "tv;Chrome TV;http://chrome.example/tv;0\r\n"
            "tv;Firefox TV;http://firefox.example/tv;1\r\n"
            "tv;Edge TV;http://edge.example/tv;7\r\n");
  const ScannerRun json = runScanner({"--home", user, "--format", "jsonl", "tv"});
  const QList<QStringList> rows = parseJsonLines(json.out);
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(rows[1][7], "x.default");
  // The store as the system names it; a Windows disk is blind to letter case.
#ifdef _WIN32
  const Qt::CaseSensitivity diskCase = Qt::CaseInsensitive;
#else
  const Qt::CaseSensitivity diskCase = Qt::CaseSensitive;
#endif
  const QString firefox = QDir::toNativeSeparators(
      user + "/AppData/Roaming/Mozilla/Firefox/Profiles/x.default/places.sqlite");
  EXPECT_EQ(rows[1][8].compare(firefox, diskCase), 0)
      << u8(rows[1][8]) << " is not " << u8(firefox);
  const ScannerRun list = runScanner({"--home", user, "--list-sources"});
  EXPECT_EQ(list.out.count('\n'), 3);
  // Nothing was written below the folder.
  EXPECT_EQ(snapshot(disk.path()), before);
}

// A title the ANSI code page cannot hold, after more lines than are gathered before the first
// write: the output file is what the window exports for the same rows (on Windows UTF-8 with
// a mark, the lines before it written again), and standard output, which is not written
// again, says which lines it could not keep. Where the code page is UTF-8 both are UTF-8.
TEST_F(ScanFormats, ATitleTheCodePageCannotHoldIsKeptInTheOutputFileAndNamedOnStandardOutput) {
  QTemporaryDir disk;
  const QString user = disk.path() + "/Users/alice";
  QList<Entry> entries;
  for (int i = 0; i < 3000; ++i)
    entries.append({"http://plain.example/tv/" + QByteArray::number(i), "A plain TV page"});
  entries.append(Entry{"http://tokyo.example/tv", "\xE6\x9D\xB1\xE4\xBA\xAC TV"});
  entries.append(Entry{"http://cafe.example/tv", "Caf\xC3\xA9 TV"});
  makeChromiumHistory(user + "/AppData/Local/Google/Chrome/User Data/Default/History", entries);
  QString text;
  for (const Entry& e : entries)
    appendRecord(text, "tv", QString::fromUtf8(e.title), QString::fromUtf8(e.url), 0);

  QTemporaryDir out;
  const QString file = out.path() + "/found.csv";
  const ScannerRun written = runScanner({"--home", user, "--output", file, "tv"});
  EXPECT_EQ(written.exitCode, 0) << written.err.toStdString();
  EXPECT_TRUE(written.err.isEmpty()) << written.err.toStdString();
  const QByteArray bytes = readFile(file);
  EXPECT_TRUE(bytes == encodeText(text));
  EXPECT_EQ(bytes.startsWith("\xEF\xBB\xBF"), !platform::ansiIsUtf8());
  EXPECT_EQ(decodeText(bytes), text);

  const ScannerRun printed = runScanner({"--home", user, "tv"});
  EXPECT_EQ(printed.exitCode, 0);
  if (platform::ansiIsUtf8()) {
    EXPECT_TRUE(printed.out == text.toUtf8());
    EXPECT_TRUE(printed.err.isEmpty()) << printed.err.toStdString();
  } else {
    EXPECT_TRUE(
        printed.out.endsWith("tv;?? TV;http://tokyo.example/tv;0\r\n"
                             "tv;Caf\xE9 TV;http://cafe.example/tv;0\r\n"));
    EXPECT_TRUE(
        printed.err.contains("norvik-scan: 1 of the lines are not written whole: the "
                             "ANSI code page cannot hold some of their characters"))
        << printed.err.toStdString();
  }
}

// Titles formed ahead on the matching threads, valid UTF-8 or not, with what each format
// quotes or escapes, are the fields the writer forms of their texts.
TEST_F(ScanFormats, ScannedTitlesOfEveryKindAreTheFieldsOfTheirTexts) {
  QTemporaryDir disk;
  const QString user = disk.path() + "/Users/alice";
  // Past the rows a scan holds back while it counts them, so that the matching threads form
  // these.
  QList<Entry> entries;
  for (int i = 0; i < 20000; ++i)
    entries.append({"http://plain.example/tv/" + QByteArray::number(i), "A plain TV page"});
  const QList<Entry> hard = {
      {"http://a.example/tv", "Bad \xFF byte, \"quoted\" TV"},
      {"http://b.example/tv?x=\xC3",
       "=1+2 TV\\ line\xE2\x80\xA8"
       "end"},
      {"http://c.example/tv", "Caf\xC3\xA9 TV, plain enough to pass eight bytes at a time"},
  };
  entries += hard;
  makeChromiumHistory(user + "/AppData/Local/Google/Chrome/User Data/Default/History", entries);
  for (const OutputFormat format : {OutputFormat::csv, OutputFormat::jsonl}) {
    const QString name = format == OutputFormat::csv ? "csv" : "jsonl";
    SCOPED_TRACE(name.toStdString());
    const ScannerRun r = runScanner({"--home", user, "--format", name, "tv"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    for (const Entry& e : hard) {
      MatchRow row;
      const QString title = decodeUtf8(e.title.constData(), e.title.size());
      const QString url = decodeUtf8(e.url.constData(), e.url.size());
      row.title = title;
      row.url = url;
      std::string fields;
      appendRowTail(fields, format, row);
      // The tail up to the browser's name: the title's and the address's fields, and what
      // follows them.
      const std::string after = format == OutputFormat::csv ? ",Google" : ",\"browser\"";
      const std::string part = fields.substr(0, fields.find(after) + after.size());
      EXPECT_TRUE(r.out.contains(QByteArray::fromStdString(part))) << part;
    }
  }
}

TEST_F(ScanFormats, AHomeThatCannotBeReadIsNamed) {
  QTemporaryDir dir;
  const QString missing = dir.path() + "/nobody";
  const QString file = dir.path() + "/a-file";
  writeFile(file, "not a folder");
  struct Case {
    QString home;
    QString reason;
  } cases[] = {
      {missing, "it does not exist"},
      {file, "it is no folder"},
  };
  for (const Case& c : cases) {
    const ScannerRun r = runScanner({"--home", c.home, "--home", home.path(), "tv"});
    EXPECT_TRUE(r.err.contains(QString("norvik-scan: the home folder \"%1\" cannot be read: %2")
                                   .arg(c.home, c.reason)
                                   .toUtf8()))
        << r.err.toStdString();
    // The other home is searched all the same.
    EXPECT_EQ(r.out, runScanner({"--home", home.path(), "tv"}).out);
  }
}

TEST_F(ScanFormats, AHomeThatMayNotBeReadIsNamed) {
#ifdef _WIN32
  GTEST_SKIP() << "no mode bits";
#else
  if (geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  QTemporaryDir dir;
  const QString locked = dir.path() + "/locked";
  makeDir(locked);
  ASSERT_EQ(chmod(locked.toUtf8().constData(), 0), 0);
  const ScannerRun r = runScanner({"--home", locked, "tv"});
  chmod(locked.toUtf8().constData(), 0700);
  EXPECT_TRUE(r.err.contains(
      QString("the home folder \"%1\" cannot be read: permission denied").arg(locked).toUtf8()))
      << r.err.toStdString();
#endif
}

// --- the stores that the real browsers wrote ------------------------------------------------

namespace {

// Rows of the stores' own SQL: "url|visits|last visit (ISO UTC, empty for none)", for every
// entry whose address or title holds `like` (an SQL LIKE pattern).
QStringList storeRows(const QString& store, const char* like) {
  QStringList rows;
  for (const StoreVisit& v : storeVisits(store, like))
    rows << QStringList{v.url, QString::number(v.visits),
                        v.lastVisit ? QDateTime::fromMSecsSinceEpoch(*v.lastVisit, Qt::UTC)
                                              .toString("yyyy-MM-ddTHH:mm:ss") +
                                          "Z"
                                    : QString()}
                .join(u'|');
  return rows;
}

class RealStores : public ::testing::Test {
 protected:
  void SetUp() override {
    stores = placeBrowserStores(home.path(), home.configPath(), NORVIK_BROWSER_FIXTURES);
  }
  // The CSV rows of a scan (the header checked and taken off), and the same scan's JSON
  // lines, which must give the same rows.
  QList<QStringList> scan(const QStringList& args) {
    const ScannerRun csv = runScanner(QStringList{"--format", "csv"} + args);
    const ScannerRun jsonl = runScanner(QStringList{"--format", "jsonl"} + args);
    EXPECT_EQ(csv.exitCode, 0) << csv.err.toStdString();
    EXPECT_EQ(jsonl.exitCode, 0) << jsonl.err.toStdString();
    QList<QStringList> rows = parseCsv(csv.out);
    EXPECT_FALSE(rows.isEmpty());
    if (rows.isEmpty()) return rows;
    EXPECT_EQ(rows.takeFirst(), csvKeys);
    EXPECT_EQ(parseJsonLines(jsonl.out), rows);
    return rows;
  }
  FakeHome home;
  BrowserStores stores;
};

// "url|visits|last_visit" of CSV rows.
QStringList visitsOf(const QList<QStringList>& rows) {
  QStringList out;
  for (const QStringList& r : rows) out << QStringList{r[2], r[5], r[6]}.join(u'|');
  return out;
}

}  // namespace

// Every fixture page in both browsers, with the visits and last visits that the stores
// themselves hold, in the stores' order (Firefox's group is read before Chromium's); the
// title with ";" as the browser wrote it.
TEST_F(RealStores, CsvAndJsonLinesGiveTheStoresOwnVisitsAndTitles) {
  const QList<QStringList> rows = scan({"Norvik fixture"});
  ASSERT_EQ(rows.size(), 6);
  const QStringList chromium = storeRows(stores.chromium, "%Norvik fixture%");
  const QStringList firefox = storeRows(stores.firefox, "%Norvik fixture%");
  ASSERT_EQ(chromium.size(), 3);
  ASSERT_EQ(firefox.size(), 3);
  EXPECT_EQ(visitsOf(rows), firefox + chromium);
  for (qsizetype i = 0; i < rows.size(); ++i) {
    const bool ff = i < 3;
    EXPECT_EQ(rows[i][3], ff ? "Firefox" : "Chromium") << i;
    EXPECT_EQ(rows[i][4], ff ? "1" : "6") << i;
    EXPECT_EQ(rows[i][7], ff ? "fixture.default-esr" : "Default") << i;
    EXPECT_EQ(rows[i][8], QDir::toNativeSeparators(ff ? stores.firefox : stores.chromium)) << i;
    EXPECT_FALSE(rows[i][6].isEmpty()) << i;  // every page was visited
  }
  QStringList titles;
  for (const QStringList& r : rows) titles << r[1];
  EXPECT_EQ(titles.count("Norvik fixture; a title with a semicolon"), 2);
  // The page visited twice says so in both stores.
  for (const QStringList& r : rows) {
    if (r[1] == "Norvik fixture visited twice") {
      EXPECT_EQ(r[5], "2") << r.join(u',').toStdString();
    }
  }
}

// A range far ahead keeps nothing; a range around every visit keeps every entry that has a
// visit time, and only those (a fresh Firefox has bookmarks never visited).
TEST_F(RealStores, ARangeAroundEveryVisitKeepsEveryVisitedEntry) {
  const QList<QStringList> all = scan({"http"});
  QList<QStringList> visited;
  qint64 first = std::numeric_limits<qint64>::max(), last = std::numeric_limits<qint64>::min();
  for (const QStringList& r : all) {
    if (r[6].isEmpty()) continue;
    visited << r;
    const qint64 s = QDateTime::fromString(r[6], Qt::ISODate).toSecsSinceEpoch();
    first = std::min(first, s);
    last = std::max(last, s);
  }
  ASSERT_GE(visited.size(), 6);
  ASSERT_LT(visited.size(), all.size()) << "the stores should hold entries never visited";
  EXPECT_EQ(qsizetype(visited.size()),
            storeRows(stores.chromium, "%http%").filter(QRegularExpression("\\|[^|]+$")).size() +
                storeRows(stores.firefox, "%http%").filter(QRegularExpression("\\|[^|]+$")).size());
  const auto at = [](qint64 s) {
    return QDateTime::fromSecsSinceEpoch(s, Qt::UTC).toString("yyyy-MM-ddTHH:mm:ss") + "Z";
  };
  EXPECT_EQ(scan({"--since", at(first), "--until", at(last), "http"}), visited);
  // One second short at either end leaves out the entries visited first or last.
  EXPECT_LT(scan({"--since", at(first + 1), "--until", at(last), "http"}).size(), visited.size());
  EXPECT_LT(scan({"--since", at(first), "--until", at(last - 1), "http"}).size(), visited.size());
  EXPECT_TRUE(scan({"--since", "2099-01-01", "http"}).isEmpty());
  const ScannerRun jsonl = runScanner({"--format", "jsonl", "--since", "2099-01-01", "http"});
  EXPECT_EQ(jsonl.exitCode, 0);
  EXPECT_TRUE(jsonl.out.isEmpty());
}

namespace {

// The rows of a query on a SQLite file, each as its values (a null as an empty text).
QList<QStringList> sqliteRows(const QString& file, const char* sql) {
  QList<QStringList> rows;
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr),
            SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  while (st && sqlite3_step(st) == SQLITE_ROW) {
    QStringList row;
    for (int i = 0; i < sqlite3_column_count(st); ++i) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
      row << (text ? QString::fromUtf8(text) : QString());
    }
    rows << row;
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return rows;
}

}  // namespace

// Two scans into a database: each keeps the rows --format csv gives, nothing goes to standard
// output, and the second updates the first one's sightings in place.
TEST_F(RealStores, ADatabaseKeepsTheCsvRowsOfEachScanAndTheirSightings) {
  const QList<QStringList> csv = scan({"Norvik fixture"});
  ASSERT_EQ(csv.size(), 6);
  const QTemporaryDir dir;
  const QString db = dir.filePath("scans.db");
  for (int round = 0; round < 2; ++round) {
    const ScannerRun run = runScanner({"--database", db, "Norvik fixture"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "");
  }
  const char* matches =
      "SELECT keyword, title, url, browser, code, visits, last_visit, profile, store"
      " FROM matches WHERE scan_id = %1 ORDER BY rowid";
  for (int id : {1, 2})
    EXPECT_EQ(sqliteRows(db, QString::fromLatin1(matches).arg(id).toUtf8().constData()), csv) << id;
  EXPECT_EQ(sqliteRows(db, "SELECT id, status, rows_written, exit_status FROM scans"),
            (QList<QStringList>{{"1", "done", "6", "0"}, {"2", "done", "6", "0"}}));
  const QList<QStringList> sightings = sqliteRows(
      db,
      "SELECT url, keyword, visits, first_seen = (SELECT started FROM scans WHERE id = 1),"
      " last_seen = (SELECT started FROM scans WHERE id = 2), last_scan FROM sightings"
      " ORDER BY store, url");
  ASSERT_EQ(sightings.size(), 6);
  for (const QStringList& s : sightings)
    EXPECT_EQ(s.mid(3), (QStringList{"1", "1", "2"})) << s.join(u'|').toStdString();

  // With --output as well, the file gets its rows as ever.
  const QString out = dir.filePath("out.csv");
  const ScannerRun both =
      runScanner({"--format", "csv", "--output", out, "--database", db, "Norvik fixture"});
  EXPECT_EQ(both.exitCode, 0) << both.err.toStdString();
  QFile file(out);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QList<QStringList> written = parseCsv(file.readAll());
  ASSERT_FALSE(written.isEmpty());
  written.removeFirst();
  EXPECT_EQ(written, csv);
  EXPECT_EQ(sqliteRows(db, "SELECT count(*) FROM matches WHERE scan_id = 3"),
            QList<QStringList>{{"6"}});
}

// A history the scan reads is never taken for the database, nor is the --output file, nor a
// database of another program; none of them is changed.
TEST_F(RealStores, AStoreTheScanReadsOrTheOutputIsRefusedAsTheDatabase) {
  const QByteArray before = readFile(stores.chromium);
  const ScannerRun store = runScanner({"--database", stores.chromium, "Norvik fixture"});
  EXPECT_EQ(store.exitCode, 2);
  EXPECT_TRUE(store.err.contains("cannot be used")) << store.err.toStdString();
  EXPECT_EQ(readFile(stores.chromium), before);
  EXPECT_FALSE(QFile::exists(stores.chromium + "-wal"));

  const QTemporaryDir dir;
  const ScannerRun same = runScanner(
      {"--output", dir.filePath("x.db"), "--database", dir.filePath("x.db"), "Norvik fixture"});
  EXPECT_EQ(same.exitCode, 2);
  EXPECT_FALSE(QFile::exists(dir.filePath("x.db")));

  const ScannerRun list = runScanner({"--list-sources", "--database", dir.filePath("y.db")});
  EXPECT_EQ(list.exitCode, 2);
  EXPECT_FALSE(QFile::exists(dir.filePath("y.db")));
}

// The stores that GNOME Web, Falkon and qutebrowser wrote: every fixture page of each, with the
// visits and the last visit the store itself holds (qutebrowser's visits counted by address),
// in CSV and JSON lines alike, each under its browser's name and code, and the dump lines with
// the same codes; the console's list names each store with its browser.
TEST(MoreRealStores, EachStoreGivesItsOwnVisitsUnderItsBrowsersName) {
  FakeHome home;
  const MoreBrowserStores stores =
      placeMoreBrowserStores(home.path(), home.configPath(), NORVIK_BROWSER_FIXTURES);
  struct Browser {
    QString store, name;
    int code;
    const char* profile;
  };
  QList<Browser> browsers = {{stores.gnomeWeb, "GNOME Web", 10, "epiphany"},
                             {stores.falkon, "Falkon", 11, "default"},
                             {stores.qutebrowser, "qutebrowser", 12, "qutebrowser"}};
#ifdef _WIN32
  browsers.removeFirst();  // GNOME Web has no Windows build
  browsers.last().profile = "data";
#endif
  QStringList expected, names, codes, profiles, paths;
  for (const Browser& b : browsers) {
    const QStringList rows = storeRows(b.store, "%Norvik fixture%");
    ASSERT_EQ(rows.size(), 3) << u8(b.store);
    expected += rows;
    for (int i = 0; i < 3; ++i) {
      names << b.name;
      codes << QString::number(b.code);
      profiles << b.profile;
      paths << QDir::toNativeSeparators(b.store);
    }
  }
  const ScannerRun csv = runScanner({"--format", "csv", "Norvik fixture"});
  const ScannerRun jsonl = runScanner({"--format", "jsonl", "Norvik fixture"});
  ASSERT_EQ(csv.exitCode, 0) << csv.err.toStdString();
  ASSERT_EQ(jsonl.exitCode, 0) << jsonl.err.toStdString();
  QList<QStringList> rows = parseCsv(csv.out);
  ASSERT_FALSE(rows.isEmpty());
  EXPECT_EQ(rows.takeFirst(), csvKeys);
  EXPECT_EQ(parseJsonLines(jsonl.out), rows);
  EXPECT_EQ(visitsOf(rows), expected);
  ASSERT_EQ(rows.size(), expected.size());
  QStringList titles;
  for (qsizetype i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i][3], names[i]) << i;
    EXPECT_EQ(rows[i][4], codes[i]) << i;
    EXPECT_EQ(rows[i][7], profiles[i]) << i;
    EXPECT_EQ(rows[i][8], paths[i]) << i;
    EXPECT_FALSE(rows[i][6].isEmpty()) << i;  // every page was visited
    titles << rows[i][1];
  }
  EXPECT_EQ(titles.count("Norvik fixture; a title with a semicolon"), browsers.size());
  EXPECT_EQ(titles.count("Norvik fixture visited twice"), browsers.size());

  // The dump lines: the same entries with the same codes, the ";" escaped.
  const ScannerRun dump = runScanner({"Norvik fixture"});
  EXPECT_EQ(dump.exitCode, 0);
  const QStringList lines = splitLines(QString::fromUtf8(dump.out));
  ASSERT_EQ(lines.size(), rows.size());
  for (qsizetype i = 0; i < lines.size(); ++i)
    EXPECT_EQ(lines[i],
              "Norvik fixture;" + escapeField(rows[i][1]) + ";" + rows[i][2] + ";" + codes[i])
        << i;

  // The list has the shell's History folder besides, where the system has one.
  const ScannerRun list = runScanner({"--list-sources"});
  EXPECT_EQ(list.exitCode, 0);
  QStringList listed = splitLines(QString::fromUtf8(list.out));
  listed.removeIf([](const QString& line) { return line.startsWith("3\t"); });
  QStringList expectedList;
  for (const Browser& b : browsers)
    expectedList << QString::number(b.code) + "\t" + b.name + "\t" +
                        QDir::toNativeSeparators(b.store);
  EXPECT_EQ(listed, expectedList);
}
