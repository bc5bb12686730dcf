// SPDX-License-Identifier: GPL-3.0-or-later
// The database of scans: its schema, the sightings each scan updates, a stopped scan that
// keeps nothing, the upgrade of an older schema and the refusal of a newer one. Each test
// runs against a SQLite file and against a PostgreSQL server: the server's address comes
// from NORVIK_TEST_POSTGRES, which tests/scripts/test_postgres.sh sets for a private server
// it starts; without it those cases are skipped, saying so.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <sqlite3.h>

#ifdef NORVIK_HAS_LIBPQ
#include <libpq-fe.h>
#endif

#include "scan/ScanDatabase.h"
#include "sources/ScanSources.h"

namespace norvik {
namespace {

enum class Kind { sqlite, postgres };

class Database : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    if (GetParam() == Kind::sqlite) {
      target = dir.filePath("scans.db");
      return;
    }
    target = qEnvironmentVariable("NORVIK_TEST_POSTGRES");
    if (target.isEmpty())
      GTEST_SKIP() << "no PostgreSQL server: NORVIK_TEST_POSTGRES is not set (run "
                      "tests/scripts/test_postgres.sh)";
#ifdef NORVIK_HAS_LIBPQ
    // Each test begins with a database without Norvik's tables.
    PGconn* conn = PQconnectdb(target.toUtf8().constData());
    ASSERT_EQ(PQstatus(conn), CONNECTION_OK) << PQerrorMessage(conn);
    PGresult* r = PQexec(conn,
                         "SET client_min_messages = warning;"
                         "DROP TABLE IF EXISTS sightings, matches, scans, norvik_schema CASCADE");
    EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQerrorMessage(conn);
    PQclear(r);
    PQfinish(conn);
#else
    GTEST_SKIP() << "this build has no PostgreSQL client library";
#endif
  }

  std::unique_ptr<ScanDatabase> open(int upTo = ScanDatabase::schemaVersion) {
    auto db = ScanDatabase::open(target, upTo);
    EXPECT_TRUE(db) << db.error().text.toStdString();
    return db ? std::move(db).value() : nullptr;
  }

  // The rows of a query, each as its values joined by "|", so that a failure reads well.
  std::vector<std::string> rows(ScanDatabase& db, const QString& sql) {
    const auto out = db.select(sql);
    EXPECT_TRUE(out) << out.error().text.toStdString();
    std::vector<std::string> joined;
    for (const QStringList& row : out.valueOr(QList<QStringList>()))
      joined.push_back(row.join(u'|').toStdString());
    return joined;
  }
  using Rows = std::vector<std::string>;

  // A time column as text in either kind: ISO 8601 UTC with milliseconds.
  QString timeText(const QString& column) const {
    return GetParam() == Kind::sqlite
               ? column
               : QStringLiteral("to_char(%1, 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"')").arg(column);
  }

  static MatchValues match(const char* keyword, const char* url, std::optional<qint64> visits,
                           std::optional<qint64> last) {
    MatchValues m{QString::fromUtf8(keyword),
                  QStringLiteral("Title of ") + url,
                  QString::fromUtf8(url),
                  6,
                  {}};
    m.details.visits = visits;
    m.details.lastVisit = last;
    m.details.profile = QStringLiteral("Default");
    m.details.store = QStringLiteral("/home/u/.config/chromium/Default/History");
    return m;
  }

  static ScanInfo info() {
    ScanInfo i;
    i.host = QStringLiteral("pc1");
    i.user = QStringLiteral("ann");
    i.version = QStringLiteral("2.0");
    i.profiles = {QStringLiteral("Gambling")};
    return i;
  }

  void scan(ScanDatabase& db, const QList<MatchValues>& matches, ScanEnd end = ScanEnd::done) {
    const Result<> begun = db.beginScan(info());
    ASSERT_TRUE(begun) << begun.error().text.toStdString();
    for (const MatchValues& m : matches) ASSERT_TRUE(db.addMatch(m));
    // Done, stopped or failed: the end is kept as asked.
    const Result<> ended = db.endScan(end, 0);
    EXPECT_TRUE(ended) << ended.error().text.toStdString();
    // A scan's times have milliseconds: the next one begins in a later one, as any real
    // scan of a history would.
    QThread::msleep(3);
  }

  QTemporaryDir dir;
  QString target;
};

TEST_P(Database, SchemaIsMadeWhenMissingAndKeptAsItIs) {
  {
    auto db = open();
    ASSERT_TRUE(db);
    EXPECT_EQ(db->version(), ScanDatabase::schemaVersion);
    EXPECT_EQ(rows(*db, "SELECT version FROM norvik_schema"),
              Rows{std::to_string(ScanDatabase::schemaVersion)});
    for (const char* table : {"scans", "matches", "sightings"})
      EXPECT_EQ(rows(*db, QStringLiteral("SELECT count(*) FROM %1").arg(table)), Rows{"0"})
          << table;
    scan(*db, {match("poker", "http://a/", 1, 1000)});
  }
  // Opened again: nothing made twice, nothing lost.
  auto db = open();
  ASSERT_TRUE(db);
  EXPECT_EQ(rows(*db, "SELECT count(*) FROM norvik_schema"), Rows{"1"});
  EXPECT_EQ(rows(*db, "SELECT count(*) FROM matches"), Rows{"1"});
}

TEST_P(Database, TwoScansUpdateTheSightingsInPlace) {
  auto db = open();
  ASSERT_TRUE(db);
  const qint64 day = 86400000;
  scan(*db, {match("poker", "http://a/", 1, 10 * day), match("poker", "http://b/", 3, 11 * day),
             match("bet", "http://a/", 1, 10 * day)});
  scan(*db, {match("poker", "http://a/", 4, 20 * day),
             match("poker", "http://c/", std::nullopt, std::nullopt)});
  EXPECT_EQ(rows(*db,
                 "SELECT id, status, rows_written, profiles, host, user_name FROM scans"
                 " ORDER BY id"),
            (Rows{"1|done|3|Gambling|pc1|ann", "2|done|2|Gambling|pc1|ann"}));
  const Rows started = rows(*db, "SELECT " + timeText("started") + " FROM scans ORDER BY id");
  ASSERT_EQ(started.size(), 2u);
  const std::string& first = started[0];
  const std::string& second = started[1];
  EXPECT_LT(first, second);
  // keyword, url, first seen, last seen, last visit, visits, last scan
  const Rows sightings = rows(
      *db, "SELECT keyword, url, " + timeText("first_seen") + ", " + timeText("last_seen") + ", " +
               (GetParam() == Kind::sqlite
                    ? QStringLiteral("last_visit")
                    : QStringLiteral("to_char(last_visit, 'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"')")) +
               ", visits, last_scan FROM sightings ORDER BY keyword, url");
  const Rows expected = {
      "bet|http://a/|" + first + "|" + first + "|1970-01-11T00:00:00Z|1|1",
      "poker|http://a/|" + first + "|" + second + "|1970-01-21T00:00:00Z|4|2",
      "poker|http://b/|" + first + "|" + first + "|1970-01-12T00:00:00Z|3|1",
      "poker|http://c/|" + second + "|" + second + "|||2",
  };
  EXPECT_EQ(sightings, expected);
  // "What is new since the first scan" is one query.
  EXPECT_EQ(rows(*db,
                 "SELECT url FROM sightings WHERE first_seen > (SELECT min(started) FROM "
                 "scans)"),
            Rows{"http://c/"});
}

TEST_P(Database, AStoppedOrFailedScanKeepsItsRowAndNoneOfItsMatches) {
  auto db = open();
  ASSERT_TRUE(db);
  scan(*db, {match("poker", "http://a/", 1, 1000)});
  // More matches than one batch, so some were written before the stop.
  QList<MatchValues> many;
  for (int i = 0; i < 2500; ++i)
    many << match("poker", QStringLiteral("http://x/%1").arg(i).toUtf8().constData(), 1, 1000);
  scan(*db, many, ScanEnd::stopped);
  scan(*db, many, ScanEnd::failed);
  EXPECT_EQ(rows(*db, "SELECT status, rows_written FROM scans ORDER BY id"),
            (Rows{"done|1", "stopped|0", "failed|0"}));
  EXPECT_EQ(rows(*db, "SELECT count(*) FROM matches"), Rows{"1"});
  EXPECT_EQ(rows(*db, "SELECT url FROM sightings"), Rows{"http://a/"});
}

// Every character a title may hold comes back as it went in (a NUL, which a server's text
// cannot hold, as U+FFFD there).
TEST_P(Database, TextsComeBackAsTheyWentIn) {
  auto db = open();
  ASSERT_TRUE(db);
  MatchValues m = match("k\\w", "http://a/?q=1\t2", 2, 1000);
  m.title = QString::fromUtf8(
      "tab\there; line\nbreak\r back\\slash \\N \xC3\xA9 \xE6\xBC\xA2 \xF0\x9F\x98\x80");
  m.title += QChar(0);
  m.details.profile = QStringLiteral("Profile 1");
  scan(*db, {m});
  QString expected = m.title;
  if (GetParam() == Kind::postgres) expected.replace(QChar(0), QChar(0xFFFD));
  const auto got = db->select("SELECT keyword, title, url, profile FROM matches");
  ASSERT_TRUE(got) << got.error().text.toStdString();
  ASSERT_EQ(got->size(), 1);
  EXPECT_EQ(got->at(0), (QStringList{m.keyword, expected, m.url, "Profile 1"}));
}

TEST_P(Database, AnOlderSchemaIsUpgradedWithItsScansKept) {
  {
    auto old = open(1);
    ASSERT_TRUE(old);
    EXPECT_EQ(old->version(), 1);
    // A scan of this version cannot be written into it; one written by the older program is
    // entered by hand.
    EXPECT_FALSE(old->beginScan(info()));
    const Result<> entered = old->run(
        "INSERT INTO scans (host, user_name, started, version, profiles,"
        " remove_duplicates, status) VALUES ('pc1', 'ann',"
        " '2026-12-01T10:00:00.000Z', '1.9', 'Gambling', 0, 'done');"
        "INSERT INTO matches (scan_id, keyword, title, url, browser, code,"
        " visits, last_visit, profile, store) VALUES (1, 'poker', 't',"
        " 'http://a/', 'Chromium', 6, 2, '2026-11-30T08:00:00Z', 'Default',"
        " '/home/u/.config/chromium/Default/History');");
    ASSERT_TRUE(entered) << entered.error().text.toStdString();
  }
  auto db = open();
  ASSERT_TRUE(db);
  EXPECT_EQ(db->version(), ScanDatabase::schemaVersion);
  EXPECT_EQ(rows(*db, "SELECT keyword, url, " + timeText("first_seen") + ", visits FROM sightings"),
            Rows{"poker|http://a/|2026-12-01T10:00:00.000Z|2"});
  scan(*db, {match("poker", "http://a/", 5, 1000)});
  EXPECT_EQ(rows(*db, "SELECT " + timeText("first_seen") + ", visits FROM sightings"),
            Rows{"2026-12-01T10:00:00.000Z|5"});
}

TEST_P(Database, ANewerSchemaIsRefusedAndLeftAsItIs) {
  {
    auto db = open();
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->run("UPDATE norvik_schema SET version = 7"));
  }
  const auto newer = ScanDatabase::open(target);
  ASSERT_FALSE(newer);
  EXPECT_EQ(newer.error().code, ScanDatabase::failed);
  const QString error = newer.error().text;
  EXPECT_TRUE(error.contains("version 7, made by a newer Norvik")) << error.toStdString();
  if (GetParam() == Kind::sqlite) {
    const auto db = ScanDatabase::openToRead(target);
    ASSERT_FALSE(db);
    EXPECT_TRUE(db.error().text.contains("not one this Norvik reads"))
        << db.error().text.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, Database, ::testing::Values(Kind::sqlite, Kind::postgres),
                         [](const auto& info) {
                           return info.param == Kind::sqlite ? std::string("SQLite")
                                                             : std::string("PostgreSQL");
                         });

// A SQLite file that is not Norvik's is never written into.
TEST(DatabaseFile, SomeOtherDatabaseOrFileIsRefusedUntouched) {
  QTemporaryDir dir;
  const QString other = dir.filePath("other.db"), text = dir.filePath("notes.txt");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(other.toUtf8().constData(), &db), SQLITE_OK);
  ASSERT_EQ(
      sqlite3_exec(db, "CREATE TABLE t (x); INSERT INTO t VALUES (1)", nullptr, nullptr, nullptr),
      SQLITE_OK);
  sqlite3_close(db);
  QFile f(text);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("not a database, but longer than a header of one would be...................\n");
  f.close();
  for (const QString& file : {other, text}) {
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray before = in.readAll();
    in.close();
    const auto opened = ScanDatabase::open(file);
    ASSERT_FALSE(opened) << file.toStdString();
    EXPECT_TRUE(opened.error().text.contains("cannot be used"))
        << opened.error().text.toStdString();
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll(), before) << file.toStdString();
    EXPECT_FALSE(QFile::exists(file + "-wal"));
  }
}

// A store the scan reads, its companions, and the --output file are refused as the database.
TEST(DatabaseFile, AStoreTheScanReadsIsRefused) {
  QTemporaryDir dir;
  const QString home = dir.filePath("home");
  const QString store = home + "/.config/chromium/Default/History";
  ASSERT_TRUE(QDir().mkpath(home + "/.config/chromium/Default"));
  QFile f(store);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  const QList<ScanSource> sources = homeSources(home);
  for (const QString& target : {store, store + "-journal"}) {
    const auto opened = openScanDatabase(target, QString(), sources);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().code, ScanDatabase::refused);
    EXPECT_TRUE(opened.error().text.contains("cannot be used"))
        << opened.error().text.toStdString();
  }
  EXPECT_EQ(QFileInfo(store).size(), 0);
  EXPECT_FALSE(QFile::exists(store + "-wal"));
  for (const auto& [target, output] :
       {std::pair{dir.filePath("out.db"), dir.filePath("out.db")}, {QString(), QString()}}) {
    const auto opened = openScanDatabase(target, output, sources);
    ASSERT_FALSE(opened) << target.toStdString();
    EXPECT_EQ(opened.error().code, ScanDatabase::refused);
  }
  const auto opened = openScanDatabase(dir.filePath("scans.db"), QString(), sources);
  EXPECT_TRUE(opened) << opened.error().text.toStdString();
}

TEST(DatabaseAddress, APasswordIsNeverShown) {
  if (!ScanDatabase::hasServerSupport()) GTEST_SKIP() << "no PostgreSQL client library";
  const auto opened = ScanDatabase::open(
      "postgresql://ann:s3cret@127.0.0.1:1/norvik?connect_timeout=2&password=s3cret");
  ASSERT_FALSE(opened);
  const QString error = opened.error().text;
  EXPECT_EQ(opened.error().code, ScanDatabase::failed);
  EXPECT_TRUE(error.contains("cannot be used")) << error.toStdString();
  EXPECT_FALSE(error.contains("s3cret")) << error.toStdString();
}

}  // namespace
}  // namespace norvik
