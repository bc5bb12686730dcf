// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/ScanTestSupport.h"

#include <new>

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>

#include "support/TestSupport.h"

namespace norvik::test {

void FakeTarget::note(const QString& entry) {
  ++calls;
  threads.append(QThread::currentThread());
  log.append(entry);
}

// Folds a run of one kind into its last entry: "rows 3" followed by merge("rows", 2) becomes "rows
// 5". Only the last entry is looked at, so rows, step, rows stay three entries. The call count and
// thread list still grow with every call.
void FakeTarget::merge(const QString& kind, int n) {
  ++calls;
  threads.append(QThread::currentThread());
  // The space keeps a kind from matching a longer word that begins with it.
  if (!log.isEmpty() && log.back().startsWith(kind + ' ')) {
    const int before = log.back().mid(kind.size() + 1).toInt();
    log.back() = kind + ' ' + QString::number(before + n);
  } else {
    log.append(kind + ' ' + QString::number(n));
  }
}

void FakeTarget::progressSetMax(int m) {
  max = m;
  note("max " + QString::number(m));
  // Hooks run last, so a hook already sees the new state and log entry.
  if (onSetMax) onSetMax();
}

void FakeTarget::progressStep(int count) {
  EXPECT_GT(count, 0);
  position += count;
  merge("step", count);
  if (onStep) onStep();
}

void FakeTarget::progressReset() {
  position = 0;
  note("reset");
}

void FakeTarget::scanDone() {
  position = 0;
  note("done");
}

void FakeTarget::expectRows(qsizetype rows) {
  note(QStringLiteral("expect %1").arg(rows));
}

// Rows move the position just as steps do, so the position is the sum of both since the last reset
// or scanDone.
void FakeTarget::appendRows(const ResultRows& r) {
  EXPECT_FALSE(r.isEmpty());
  rows += r.toList();
  compact.append(r);
  position += int(r.size());
  merge("rows", int(r.size()));
  if (onRows) onRows();
}

void FakeTarget::appendRowsFound(const ResultRows& r) {
  EXPECT_FALSE(r.isEmpty());
  rows += r.toList();
  compact.append(r);
  merge("found", int(r.size()));
  if (onRows) onRows();
}

void FakeTarget::dropLastRows(qsizetype count) {
  EXPECT_GT(count, 0);
  EXPECT_LE(count, rows.size());
  rows.resize(rows.size() - std::min(count, rows.size()));
  compact.keepFirst(rows.size());
  note(QString("drop %1").arg(count));
}

void FakeTarget::showStats(int chromec, int ffc, int opc, int iec, int rmc, int cdc) {
  note(
      QString("stats %1 %2 %3 %4 %5 %6").arg(chromec).arg(ffc).arg(opc).arg(iec).arg(rmc).arg(cdc));
}

void FakeTarget::showStats(const GroupCounts& counts) {
  ScanTarget::showStats(counts);  // the six, logged as above
  QStringList added;
  bool any = false;
  for (int code = classicGroupCount; code < browserGroupCount; ++code) {
    added << QString::number(counts[code]);
    any = any || counts[code] != 0;
  }
  if (any) log.back() += " + " + added.join(' ');
}

void FakeTarget::storeNotCopied(const QString& path, const QString& reason) {
  note("not copied " + path + ": " + reason);
}

void FakeTarget::storeChangedWhileRead(const QString& path) {
  note("changed " + path);
}

void FakeTarget::storeCutShort(const QString& path, const QString& reason, bool outOfMemory) {
  note((outOfMemory ? "cut short by memory " : "cut short ") + path + ": " + reason);
}

void FakeTarget::noStoreCopied(const QString& temporaryFolder, const QString& reason) {
  note("none copied " + temporaryFolder + ": " + reason);
}

void TestJob::DisplayResult(const QString& text) {
  // Recorded before the throw, so a test can still see the text whose display failed.
  displayed.append(text);
  if (displayThrows) throw std::bad_alloc();
  TScanThread::DisplayResult(text);
}

void TestJob::DisplayRows(ResultRows& rows) {
  // The text is taken before the base class gets the rows, since it receives them by non-const
  // reference and may change them.
  displayed.append(rows.dumpText());
  if (displayThrows) throw std::bad_alloc();
  TScanThread::DisplayRows(rows);
}

bool TestJob::intervalPassed(qint64 ms) const {
  if (batchEvery == 0) return TScanThread::intervalPassed(ms);
  // With batchEvery 3, looks 1 and 2 answer false and look 3 true. A negative value stops at the
  // first test and counts no look.
  return batchEvery > 0 && ++looks_ % batchEvery == 0;
}

QStringList TestJob::ieHistoryNames() {
  ++ieCalls;
  if (ieThrows) throw std::bad_alloc();
  return ieNames;
}

void RunOutSink::entryUtf8(const char* title, qsizetype titleSize, const char* url,
                           qsizetype urlSize, int group) {
  // Both forms of an entry end in the same fields, so add() needs only one way to build a line.
  entry(QString::fromUtf8(title, titleSize), QString::fromUtf8(url, urlSize), group);
}

// Holds the current entry until the next one; each add() that follows writes one line for it, so
// an entry can match several keywords.
void RunOutSink::entry(const QString& title, const QString& url, int group) {
  title_ = title;
  url_ = url;
  group_ = group;
}

void RunOutSink::add(int keyword) {
  // Counted before the comparison, so failAt 3 keeps two lines and throws on the third record,
  // which is not kept. Only that one call throws. begin() must have set the keywords that the
  // index below refers to.
  if (++added_ == failAt_) throw std::bad_alloc();
  lines << keywords_[keyword] + ";" + title_ + ";" + url_ + ";" + QString::number(group_);
}

Scan scan(const QString& keys, const std::function<void(FakeTarget&, TestJob&)>& setup) {
  // Declared before the job, which holds a pointer to it, so that it is destroyed after the job.
  FakeTarget target;
  TestJob job(&target);
  job.setStrKey(keys);
  if (setup) setup(target, job);
  job.Execute();
  EXPECT_EQ(job.displayed.size(), 1);
  // value(0) gives an empty text when nothing was displayed, where an index would be out of range.
  return {job.displayed.value(0), target.log, job.ieCalls};
}

qsizetype displayStart(const QStringList& log) {
  for (qsizetype i = 0; i < log.size(); ++i)
    if (log[i].startsWith(QStringLiteral("expect "))) return i;
  return -1;
}

QStringList storeLog(const QStringList& log) {
  const qsizetype start = displayStart(log);
  return start < 0 ? log : log.mid(0, start);
}

Db::Db(const QString& path) {
  // SQLite creates a missing file but not a missing folder.
  QDir().mkpath(QFileInfo(path).absolutePath());
  const int rc = sqlite3_open(path.toUtf8().constData(), &db_);
  EXPECT_EQ(rc, SQLITE_OK) << path.toStdString();
}

Db::~Db() {
  if (db_) sqlite3_close(db_);
}

// Runs every statement in the text, so a whole schema can go in one call.
void Db::exec(const char* sql) {
  char* err = nullptr;
  const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &err);
  EXPECT_EQ(rc, SQLITE_OK) << sql << ": " << (err ? err : "");
  sqlite3_free(err);
}

// Only the first statement of the text is run. Lengths are passed explicitly, so a NUL inside a
// value does not end it, and SQLITE_TRANSIENT makes SQLite take its own copy. ASSERT leaves the
// function when preparing fails, with no statement to finalize.
void Db::insert(const char* sql, const QByteArray& a, const QByteArray& b) {
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db_, sql, -1, &st, nullptr), SQLITE_OK) << sql;
  sqlite3_bind_text(st, 1, a.constData(), int(a.size()), SQLITE_TRANSIENT);
  sqlite3_bind_text(st, 2, b.constData(), int(b.size()), SQLITE_TRANSIENT);
  EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << sql;
  sqlite3_finalize(st);
}

// Opens its own transaction, so the caller must not have one open on this connection; SQLite does
// not nest BEGIN.
void addChromiumEntries(Db& db, const QList<Entry>& entries) {
  db.exec("BEGIN");
  for (const Entry& e : entries) {
    db.insert(
        "INSERT INTO urls(url, title, visit_count, last_visit_time) VALUES(?, ?, 1, "
        "13300000000000000)",
        e.url, e.title);
    // last_insert_rowid() is the urls row just added, so nothing may be inserted between the two
    // statements.
    db.exec("INSERT INTO visits(url, visit_time) VALUES(last_insert_rowid(), 13300000000000000)");
  }
  db.exec("COMMIT");
}

void makeSmallPagedHistory(const QString& path, int rows) {
  QDir().mkpath(QFileInfo(path).path());
  Db db(path);
  // The page size only takes effect while the database is still empty, so it is set before the
  // first table.
  db.exec("PRAGMA page_size=" + QByteArray::number(smallPageSize));
  db.exec("CREATE TABLE urls(id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR)");
  db.exec("BEGIN");
  // The padding makes each row at least 87 bytes of text (80 of address, 7 of title), so at most
  // 11 rows fit on a 1024-byte page and the table soon spreads over many.
  for (int i = 0; i < rows; ++i)
    db.insert("INSERT INTO urls(url, title) VALUES(?, ?)",
              "http://kw.example/" + QByteArray::number(i) + "/" + QByteArray(60, 'p'),
              "title " + QByteArray::number(i));
  db.exec("COMMIT");
}

void makeChromiumHistory(const QString& path, const QList<Entry>& entries) {
  Db db(path);
  db.exec(
      "CREATE TABLE meta(key LONGVARCHAR NOT NULL UNIQUE PRIMARY KEY, value LONGVARCHAR);"
      "CREATE TABLE urls(id INTEGER PRIMARY KEY AUTOINCREMENT, url LONGVARCHAR, title LONGVARCHAR,"
      " visit_count INTEGER DEFAULT 0 NOT NULL, typed_count INTEGER DEFAULT 0 NOT NULL,"
      " last_visit_time INTEGER NOT NULL, hidden INTEGER DEFAULT 0 NOT NULL);"
      "CREATE TABLE visits(id INTEGER PRIMARY KEY AUTOINCREMENT, url INTEGER NOT NULL,"
      " visit_time INTEGER NOT NULL, from_visit INTEGER, transition INTEGER DEFAULT 0 NOT NULL,"
      " segment_id INTEGER, visit_duration INTEGER DEFAULT 0 NOT NULL);"
      "CREATE INDEX visits_url_index ON visits (url);");
  addChromiumEntries(db, entries);
}

// The url and title are pasted into the SQL as expressions, so literal text needs its own single
// quotes. The recursion starts at 1 and stops at the row count: 3 gives i = 1, 2, 3, while 0 still
// gives the starting row. No visits are written.
void makeNumberedChromiumHistory(const QString& path, int rows, const char* url,
                                 const char* title) {
  makeChromiumHistory(path, {});
  Db db(path);
  const QByteArray sql = QByteArray(
                             "INSERT INTO urls(url, title, last_visit_time) WITH RECURSIVE n(i) AS "
                             "(SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ") +
                         QByteArray::number(rows) + ") SELECT " + url + ", " + title + ", 0 FROM n";
  db.exec(sql.constData());
}

void makeHistoryIndex(const QString& path, const QList<Entry>& entries) {
  Db db(path);
  db.exec("CREATE VIRTUAL TABLE pages USING fts3(url, title, body);");
  db.exec("BEGIN");
  for (const Entry& e : entries)
    db.insert("INSERT INTO pages(url, title, body) VALUES(?, ?, 'page text')", e.url, e.title);
  db.exec("COMMIT");
}

void makeFirefoxPlaces(const QString& path, const QList<Entry>& entries) {
  Db db(path);
  // Set outside the transaction, where SQLite allows the change; the mode is stored in the file
  // and outlasts this connection.
  db.exec("PRAGMA journal_mode=WAL;");
  db.exec(
      "CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR,"
      " rev_host LONGVARCHAR, visit_count INTEGER DEFAULT 0, hidden INTEGER DEFAULT 0 NOT NULL,"
      " typed INTEGER DEFAULT 0 NOT NULL, frecency INTEGER DEFAULT -1 NOT NULL,"
      " last_visit_date INTEGER, guid TEXT, foreign_count INTEGER DEFAULT 0 NOT NULL,"
      " url_hash INTEGER DEFAULT 0 NOT NULL, description TEXT, preview_image_url TEXT,"
      " origin_id INTEGER);"
      "CREATE TABLE moz_historyvisits (id INTEGER PRIMARY KEY, from_visit INTEGER,"
      " place_id INTEGER, visit_date INTEGER, visit_type INTEGER, session INTEGER);");
  db.exec("BEGIN");
  for (const Entry& e : entries)
    db.insert("INSERT INTO moz_places(url, title, visit_count) VALUES(?, ?, 1)", e.url, e.title);
  db.exec("COMMIT");
}

void makeGnomeWebHistory(const QString& path, const QList<Entry>& entries) {
  Db db(path);
  db.exec(
      "CREATE TABLE hosts (id INTEGER PRIMARY KEY,url LONGVARCAR,title LONGVARCAR,"
      "visit_count INTEGER DEFAULT 0 NOT NULL,zoom_level REAL DEFAULT 0.0);"
      "CREATE TABLE urls (id INTEGER PRIMARY KEY,host INTEGER NOT NULL REFERENCES hosts(id) ON "
      "DELETE CASCADE,url LONGVARCAR,title LONGVARCAR,sync_id LONGVARCAR,visit_count INTEGER "
      "DEFAULT 0 NOT NULL,typed_count INTEGER DEFAULT 0 NOT NULL,last_visit_time INTEGER,"
      "thumbnail_update_time INTEGER DEFAULT 0,hidden_from_overview INTEGER DEFAULT 0);"
      "INSERT INTO hosts(id, url) VALUES(1, 'http://host.example');");
  db.exec("BEGIN");
  for (const Entry& e : entries)
    db.insert(
        "INSERT INTO urls(host, url, title, visit_count, last_visit_time) "
        "VALUES(1, ?, ?, 1, 1797801147000000)",
        e.url, e.title);
  db.exec("COMMIT");
}

void makeFalkonHistory(const QString& path, const QList<Entry>& entries) {
  Db db(path);
  db.exec(
      "CREATE TABLE history (id INTEGER PRIMARY KEY, url TEXT NOT NULL, title TEXT,"
      " date INTEGER DEFAULT 0 NOT NULL, count INTEGER DEFAULT 0 NOT NULL);"
      "CREATE INDEX history_titleindex ON history (title);"
      "CREATE UNIQUE INDEX history_urluniqueindex ON history (url);");
  db.exec("BEGIN");
  for (const Entry& e : entries)
    db.insert("INSERT INTO history(url, title, date, count) VALUES(?, ?, 1797801147000, 1)", e.url,
              e.title);
  db.exec("COMMIT");
}

void makeQutebrowserHistory(const QString& path, const QList<Entry>& entries, int visits) {
  Db db(path);
  db.exec(
      "CREATE TABLE History (url NOT NULL, title NOT NULL, atime NOT NULL, redirect NOT NULL);"
      "CREATE TABLE CompletionHistory (url PRIMARY KEY, title NOT NULL, last_atime NOT NULL);"
      "CREATE INDEX HistoryAtimeIndex ON History (atime);");
  db.exec("BEGIN");
  for (int visit = 0; visit < visits; ++visit)
    for (const Entry& e : entries)
      db.insert("INSERT INTO History(url, title, atime, redirect) VALUES(?, ?, 1797801147, 0)",
                e.url, e.title);
  db.exec("COMMIT");
}

void makeStore(StoreKind kind, const QString& path, const QList<Entry>& entries) {
  switch (kind) {
    case StoreKind::firefox:
      makeFirefoxPlaces(path, entries);
      break;
    case StoreKind::epiphany:
      makeGnomeWebHistory(path, entries);
      break;
    case StoreKind::falkon:
      makeFalkonHistory(path, entries);
      break;
    case StoreKind::qutebrowser:
      makeQutebrowserHistory(path, entries);
      break;
    default:
      makeChromiumHistory(path, entries);
      break;
  }
}

QList<std::pair<QString, QByteArray>> snapshot(const QString& folder) {
  QList<std::pair<QString, QByteArray>> files;
  // Hidden is needed to enter dot folders such as ".mozilla" on Linux.
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    files.append({path, readFile(path)});
  }
  // The iterator promises no order, so sorting by path makes two snapshots comparable with ==.
  // Paths start with the folder as given, so both must use the same spelling of it.
  std::sort(files.begin(), files.end());
  return files;
}

StorePlaces storePlaces(const QString& home, const QString& config) {
#ifdef _WIN32
  // Filled by position in the order of the struct's fields; the empty text holds the place of
  // firefoxXdg.
  return {config + "/Google/Chrome/",
          config + "/RockMelt/",
          config + "/COMODO/Dragon/",
          home + "/Mozilla/FireFox/",
          QString(),
          home + "/Opera/",
          config + "/Chromium/User Data/"};
#else
  return {config + "/google-chrome/",  config + "/rockmelt/",        config + "/comodo-dragon/",
          home + "/.mozilla/firefox/", config + "/mozilla/firefox/", home + "/.opera/",
          config + "/chromium/"};
#endif
}

BrowserStores placeBrowserStores(const QString& home, const QString& config,
                                 const QString& fixtures) {
  const StorePlaces places = storePlaces(home, config);
  BrowserStores stores{places.chromium + "Default/History",
                       places.firefox + "fixture.default-esr/places.sqlite"};
  const std::pair<QString, QString> copies[] = {
      {fixtures + "/chromium/History", stores.chromium},
      {fixtures + "/firefox/places.sqlite", stores.firefox}};
  for (const auto& [from, to] : copies) {
    EXPECT_TRUE(QDir().mkpath(QFileInfo(to).path())) << u8(to);
    // QFile::copy does not overwrite, so the fake home must not hold these stores yet.
    EXPECT_TRUE(QFile::copy(from, to)) << u8(from) << " to " << u8(to);
  }
  return stores;
}

MoreBrowserStores placeMoreBrowserStores(const QString& home, const QString& config,
                                         const QString& fixtures) {
#ifdef _WIN32
  MoreBrowserStores stores{QString(), config + "/falkon/profiles/default/browsedata.db",
                           home + "/qutebrowser/data/history.sqlite"};
#else
  MoreBrowserStores stores{home + "/.local/share/epiphany/ephy-history.db",
                           config + "/falkon/profiles/default/browsedata.db",
                           home + "/.local/share/qutebrowser/history.sqlite"};
#endif
  const std::pair<QString, QString> copies[] = {
      {fixtures + "/epiphany/ephy-history.db", stores.gnomeWeb},
      {fixtures + "/falkon/browsedata.db", stores.falkon},
      {fixtures + "/qutebrowser/history.sqlite", stores.qutebrowser}};
  for (const auto& [from, to] : copies) {
    if (to.isEmpty()) continue;
    EXPECT_TRUE(QDir().mkpath(QFileInfo(to).path())) << u8(to);
    EXPECT_TRUE(QFile::copy(from, to)) << u8(from) << " to " << u8(to);
  }
  return stores;
}

QList<StoreVisit> storeVisits(const QString& store, const char* like) {
  // Each store's own columns and time unit, in the order the scan reads its rows: rowid order,
  // and qutebrowser's visits gathered by address.
  const QString name = QFileInfo(store).fileName();
  const char* sql =
      name == "places.sqlite" ? "SELECT url, visit_count, last_visit_date / 1000 FROM moz_places"
                                " WHERE url LIKE ?1 OR title LIKE ?1 ORDER BY id"
      : name == "ephy-history.db" ? "SELECT url, visit_count, last_visit_time / 1000 FROM urls"
                                    " WHERE url LIKE ?1 OR title LIKE ?1 ORDER BY id"
      : name == "browsedata.db"
          ? "SELECT url, count, date FROM history WHERE url LIKE ?1 OR title LIKE ?1 ORDER BY id"
      : name == "history.sqlite"
          ? "SELECT url, COUNT(*), MAX(atime) * 1000 FROM History"
            " WHERE url LIKE ?1 OR title LIKE ?1 GROUP BY url ORDER BY url"
          : "SELECT url, visit_count, CASE WHEN last_visit_time = 0 THEN NULL ELSE"
            " last_visit_time / 1000 - 11644473600000 END FROM urls"
            " WHERE url LIKE ?1 OR title LIKE ?1 ORDER BY id";
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(store.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr),
            SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_bind_text(st, 1, like, -1, SQLITE_STATIC);
  QList<StoreVisit> visits;
  while (sqlite3_step(st) == SQLITE_ROW) {
    StoreVisit v;
    v.url = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    v.visits = sqlite3_column_int64(st, 1);
    if (sqlite3_column_type(st, 2) != SQLITE_NULL) v.lastVisit = sqlite3_column_int64(st, 2);
    visits.append(v);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return visits;
}

// An empty optional stays distinct from 0: no count known is not the same as zero visits.
EntryDetails detailsOf(std::optional<qint64> visits, std::optional<qint64> last,
                       const char* profile, const char* store) {
  EntryDetails d;
  d.visits = visits;
  d.lastVisit = last;
  d.profile = QString::fromUtf8(profile);
  d.store = QString::fromUtf8(store);
  return d;
}

}  // namespace norvik::test
