// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/ScanDatabase.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUrl>
#include <QVariant>

#include <sqlite3.h>

#include <type_traits>

#ifdef NORVIK_HAS_LIBPQ
#include <libpq-fe.h>
#endif

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

#include "records/ExportFormats.h"
#include "records/RecordFormat.h"
#include "text/Text.h"
#include "text/TextFile.h"

namespace norvik {

namespace {

// Rows a batch of matches holds before it is written.
constexpr qsizetype batchRows = 1000;

QStringList matchColumns() {
  return {QStringLiteral("scan_id"), QStringLiteral("keyword"),    QStringLiteral("title"),
          QStringLiteral("url"),     QStringLiteral("browser"),    QStringLiteral("code"),
          QStringLiteral("visits"),  QStringLiteral("last_visit"), QStringLiteral("profile"),
          QStringLiteral("store")};
}

// A time of this machine's clock as the database keeps it: UTC, ISO 8601, with milliseconds,
// so that two scans in one second still come in order.
QString nowUtc() {
  return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

QVariant timeValue(const std::optional<qint64>& ms) {
  if (!ms) return QVariant();
  const QString text = isoUtc(*ms);
  return text.isEmpty() ? QVariant() : QVariant(text);
}

}  // namespace

// One connection to a database, of either kind. The statements use "?" for their
// parameters, "{id}" for the key column of a table of rows and "{time}" for the type of an
// instant; a link puts in its own forms.
class DatabaseLink {
 public:
  virtual ~DatabaseLink() = default;
  // Statements without parameters, one after the other.
  virtual Result<> script(const QString& sql) = 0;
  // One statement, and its rows (a null value as a null QVariant).
  virtual Result<QList<QVariantList>> exec(const QString& sql, const QVariantList& params) = 0;
  // Rows into a table, in one statement or a few.
  virtual Result<> insertRows(const QString& table, const QStringList& columns,
                              const QList<QVariantList>& rows) = 0;
  // Enters a row and gives its key.
  virtual Result<qint64> insertReturningId(const QString& sql, const QVariantList& params) = 0;
  virtual Result<bool> hasTable(const QString& name) = 0;
  // Opens a transaction that writes; the schema's is taken whole, so that two scanners
  // that meet an empty database do not both create its tables.
  virtual Result<> beginWrite(bool schema) = 0;
  virtual QString idType() const = 0;
  virtual QString timeType() const = 0;

  // A statement's success, its rows left out.
  static Result<> withoutRows(const Result<QList<QVariantList>>& done) {
    if (!done) return done.error();
    return {};
  }

  QString sqlOf(QString sql) const {
    sql.replace(QLatin1String("{id}"), idType());
    sql.replace(QLatin1String("{time}"), timeType());
    return sql;
  }
};

namespace {

class SqliteLink : public DatabaseLink {
 public:
  ~SqliteLink() override {
    if (db_) sqlite3_close_v2(db_);
  }

  Result<> open(const QString& file, bool readOnly) {
    file_ = file;
    const int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    if (sqlite3_open_v2(encodeFileName(file).constData(), &db_, flags, nullptr) != SQLITE_OK)
      return fail();
    // Another scanner writing the same file is waited for, not taken for a failure.
    sqlite3_busy_timeout(db_, 60000);
    return {};
  }

  Result<> script(const QString& sql) override {
    if (sqlite3_exec(db_, sqlOf(sql).toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
      return fail();
    return {};
  }

  Result<QList<QVariantList>> exec(const QString& sql, const QVariantList& params) override {
    const Result<sqlite3_stmt*> st = prepare(sql);
    if (!st) return st.error();
    bind(*st, params);
    QList<QVariantList> rows;
    const bool ok = stepAll(*st, &rows);
    std::optional<Error> failure;
    if (!ok) failure = fail();  // before the statement goes, which would reset the message
    sqlite3_finalize(*st);
    if (failure) return *failure;
    return rows;
  }

  Result<> insertRows(const QString& table, const QStringList& columns,
                      const QList<QVariantList>& rows) override {
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i) marks << QStringLiteral("?");
    const Result<sqlite3_stmt*> st = prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                 .arg(table, columns.join(u','), marks.join(u',')));
    if (!st) return st.error();
    bool ok = true;
    for (const QVariantList& row : rows) {
      bind(*st, row);
      ok = stepAll(*st, nullptr);
      sqlite3_reset(*st);
      if (!ok) break;
    }
    std::optional<Error> failure;
    if (!ok) failure = fail();
    sqlite3_finalize(*st);
    if (failure) return *failure;
    return {};
  }

  Result<qint64> insertReturningId(const QString& sql, const QVariantList& params) override {
    if (const auto done = exec(sql, params); !done) return done.error();
    return qint64(sqlite3_last_insert_rowid(db_));
  }

  Result<bool> hasTable(const QString& name) override {
    const auto rows = exec(
        QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"), {name});
    if (!rows) return rows.error();
    return !rows->isEmpty();
  }

  // Whether the file holds tables of any kind.
  Result<bool> isEmpty() {
    const auto rows = exec(QStringLiteral("SELECT count(*) FROM sqlite_master"), {});
    if (!rows) return rows.error();
    return rows->value(0).value(0).toLongLong() == 0;
  }

  Result<> beginWrite(bool) override { return script(QStringLiteral("BEGIN IMMEDIATE")); }
  QString idType() const override { return QStringLiteral("INTEGER PRIMARY KEY"); }
  QString timeType() const override { return QStringLiteral("TEXT"); }

 private:
  Error fail() const {
    return {ScanDatabase::failed, QStringLiteral("the database \"%1\" cannot be used: %2")
                                      .arg(file_, db_ ? QString::fromUtf8(sqlite3_errmsg(db_))
                                                      : QStringLiteral("out of memory"))};
  }

  Result<sqlite3_stmt*> prepare(const QString& sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sqlOf(sql).toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK ||
        !st)
      return fail();
    return st;
  }

  static void bind(sqlite3_stmt* st, const QVariantList& params) {
    for (int i = 0; i < params.size(); ++i) {
      const QVariant& v = params[i];
      if (v.isNull()) {
        sqlite3_bind_null(st, i + 1);
      } else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int ||
                 v.typeId() == QMetaType::Bool) {
        sqlite3_bind_int64(st, i + 1, v.toLongLong());
      } else {
        const QByteArray text = v.toString().toUtf8();
        sqlite3_bind_text(st, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
      }
    }
  }

  static bool stepAll(sqlite3_stmt* st, QList<QVariantList>* rows) {
    for (;;) {
      const int rc = sqlite3_step(st);
      if (rc == SQLITE_DONE) return true;
      if (rc != SQLITE_ROW) return false;
      if (!rows) continue;
      QVariantList row;
      for (int c = 0; c < sqlite3_column_count(st); ++c) {
        switch (sqlite3_column_type(st, c)) {
          case SQLITE_NULL:
            row << QVariant();
            break;
          case SQLITE_INTEGER:
            row << QVariant(qint64(sqlite3_column_int64(st, c)));
            break;
          default:
            row << QVariant(decodeUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                       sqlite3_column_bytes(st, c)));
        }
      }
      rows->append(row);
    }
  }

  sqlite3* db_ = nullptr;
  QString file_;
};

#ifdef NORVIK_HAS_LIBPQ
// libpq, loaded when a scan first names a server: a console that writes SQLite files or
// nothing at all never loads it and the dozen libraries it needs (TLS, Kerberos, LDAP).
struct PqApi {
  decltype(&::PQclear) PQclear = nullptr;
  decltype(&::PQconnectdb) PQconnectdb = nullptr;
  decltype(&::PQerrorMessage) PQerrorMessage = nullptr;
  decltype(&::PQexec) PQexec = nullptr;
  decltype(&::PQexecParams) PQexecParams = nullptr;
  decltype(&::PQfinish) PQfinish = nullptr;
  decltype(&::PQgetResult) PQgetResult = nullptr;
  decltype(&::PQgetisnull) PQgetisnull = nullptr;
  decltype(&::PQgetvalue) PQgetvalue = nullptr;
  decltype(&::PQnfields) PQnfields = nullptr;
  decltype(&::PQntuples) PQntuples = nullptr;
  decltype(&::PQputCopyData) PQputCopyData = nullptr;
  decltype(&::PQputCopyEnd) PQputCopyEnd = nullptr;
  decltype(&::PQresultStatus) PQresultStatus = nullptr;
  decltype(&::PQsetClientEncoding) PQsetClientEncoding = nullptr;
  decltype(&::PQstatus) PQstatus = nullptr;
  QString error;  // why it could not be loaded; empty once it is
};

const PqApi& pq() {
  static const PqApi api = [] {
    PqApi a;
#ifdef _WIN32
    QLibrary lib(QStringLiteral("libpq"));
#else
    QLibrary lib(QStringLiteral("pq"), 5);
#endif
    if (!lib.load()) {
      a.error = QStringLiteral("the PostgreSQL client library cannot be loaded (%1)")
                    .arg(lib.errorString());
      return a;
    }
    bool all = true;
    const auto take = [&lib, &all](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(lib.resolve(name));
      all = all && fn;
    };
    take(a.PQclear, "PQclear");
    take(a.PQconnectdb, "PQconnectdb");
    take(a.PQerrorMessage, "PQerrorMessage");
    take(a.PQexec, "PQexec");
    take(a.PQexecParams, "PQexecParams");
    take(a.PQfinish, "PQfinish");
    take(a.PQgetResult, "PQgetResult");
    take(a.PQgetisnull, "PQgetisnull");
    take(a.PQgetvalue, "PQgetvalue");
    take(a.PQnfields, "PQnfields");
    take(a.PQntuples, "PQntuples");
    take(a.PQputCopyData, "PQputCopyData");
    take(a.PQputCopyEnd, "PQputCopyEnd");
    take(a.PQresultStatus, "PQresultStatus");
    take(a.PQsetClientEncoding, "PQsetClientEncoding");
    take(a.PQstatus, "PQstatus");
    if (!all) a.error = QStringLiteral("the PostgreSQL client library lacks a function it needs");
    return a;
  }();
  return api;
}

class PostgresLink : public DatabaseLink {
 public:
  explicit PostgresLink(QString shown) : shown_(std::move(shown)) {}
  ~PostgresLink() override {
    if (conn_) pq().PQfinish(conn_);
  }

  Result<> open(const QString& address) {
    if (!pq().error.isEmpty())
      return Error{
          ScanDatabase::failed,
          QStringLiteral("the database \"%1\" cannot be used: %2").arg(shown_, pq().error)};
    // libpq reads the password from the address, PGPASSFILE or PGPASSWORD itself.
    conn_ = pq().PQconnectdb(address.toUtf8().constData());
    if (!conn_ || pq().PQstatus(conn_) != CONNECTION_OK) return fail();
    if (pq().PQsetClientEncoding(conn_, "UTF8") != 0) return fail();
    return script(QStringLiteral("SET TIME ZONE 'UTC'"));
  }

  Result<> script(const QString& sql) override {
    PGresult* r = pq().PQexec(conn_, sqlOf(sql).toUtf8().constData());
    return withoutRows(finish(r));
  }

  Result<QList<QVariantList>> exec(const QString& sql, const QVariantList& params) override {
    std::vector<QByteArray> texts;
    std::vector<const char*> values;
    texts.reserve(size_t(params.size()));
    for (const QVariant& v : params) {
      texts.push_back(v.isNull() ? QByteArray() : v.toString().toUtf8());
      values.push_back(v.isNull() ? nullptr : texts.back().constData());
    }
    PGresult* r =
        pq().PQexecParams(conn_, numbered(sqlOf(sql)).toUtf8().constData(), int(values.size()),
                          nullptr, values.data(), nullptr, nullptr, 0);
    return finish(r);
  }

  Result<> insertRows(const QString& table, const QStringList& columns,
                      const QList<QVariantList>& rows) override {
    // COPY in its text form: one round trip for the batch, no statement to parse per row.
    PGresult* r = pq().PQexec(conn_, QStringLiteral("COPY %1 (%2) FROM STDIN")
                                         .arg(table, columns.join(u','))
                                         .toUtf8()
                                         .constData());
    if (!r || pq().PQresultStatus(r) != PGRES_COPY_IN) return withoutRows(finish(r));
    pq().PQclear(r);
    QByteArray data;
    for (const QVariantList& row : rows) {
      for (qsizetype c = 0; c < row.size(); ++c) {
        if (c > 0) data += '\t';
        if (row[c].isNull()) {
          data += "\\N";
          continue;
        }
        const QByteArray bytes = row[c].toString().toUtf8();
        for (const char ch : bytes) {
          switch (ch) {
            case '\\':
              data += "\\\\";
              break;
            case '\t':
              data += "\\t";
              break;
            case '\n':
              data += "\\n";
              break;
            case '\r':
              data += "\\r";
              break;
            case '\0':
              // A server's text cannot hold a NUL: it stands as U+FFFD there.
              data += "\xEF\xBF\xBD";
              break;
            default:
              data += ch;
          }
        }
      }
      data += '\n';
    }
    const bool sent = pq().PQputCopyData(conn_, data.constData(), int(data.size())) == 1;
    if (pq().PQputCopyEnd(conn_, sent ? nullptr : "the rows could not be sent") != 1) return fail();
    // The COPY's own result, then the end of the results.
    Result<> done = withoutRows(finish(pq().PQgetResult(conn_)));
    while (PGresult* rest = pq().PQgetResult(conn_)) pq().PQclear(rest);
    return done;
  }

  Result<qint64> insertReturningId(const QString& sql, const QVariantList& params) override {
    const auto rows = exec(sql + QStringLiteral(" RETURNING id"), params);
    if (!rows) return rows.error();
    if (rows->isEmpty()) return fail();
    return rows->at(0).value(0).toLongLong();
  }

  Result<bool> hasTable(const QString& name) override {
    const auto rows = exec(QStringLiteral("SELECT 1 FROM information_schema.tables WHERE "
                                          "table_schema = current_schema() AND table_name = ?"),
                           {name});
    if (!rows) return rows.error();
    return !rows->isEmpty();
  }

  Result<> beginWrite(bool schema) override {
    if (Result<> begun = script(QStringLiteral("BEGIN")); !begun || !schema) return begun;
    // One scanner at a time looks at the schema and makes it; the others wait for it.
    return script(QStringLiteral("SELECT pg_advisory_xact_lock(7216471504)"));
  }
  QString idType() const override { return QStringLiteral("BIGSERIAL PRIMARY KEY"); }
  QString timeType() const override { return QStringLiteral("TIMESTAMPTZ"); }

 private:
  // "?" as $1, $2 ... in order; the statements hold no "?" of their own.
  static QString numbered(const QString& sql) {
    QString out;
    out.reserve(sql.size() + sql.size() / 2);
    int n = 0;
    for (QChar c : sql) {
      if (c == u'?')
        out += u'$' + QString::number(++n);
      else
        out += c;
    }
    return out;
  }

  // The rows of a result, which goes.
  Result<QList<QVariantList>> finish(PGresult* r) {
    const ExecStatusType status = r ? pq().PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
      if (r) pq().PQclear(r);
      return fail();
    }
    QList<QVariantList> rows;
    for (int i = 0; i < pq().PQntuples(r); ++i) {
      QVariantList row;
      for (int c = 0; c < pq().PQnfields(r); ++c)
        row << (pq().PQgetisnull(r, i, c) ? QVariant()
                                          : QVariant(QString::fromUtf8(pq().PQgetvalue(r, i, c))));
      rows.append(row);
    }
    pq().PQclear(r);
    return rows;
  }

  Error fail() const {
    return {ScanDatabase::failed,
            QStringLiteral("the database \"%1\" cannot be used: %2")
                .arg(shown_, conn_ ? QString::fromUtf8(pq().PQerrorMessage(conn_)).trimmed()
                                   : QStringLiteral("out of memory"))};
  }

  PGconn* conn_ = nullptr;
  QString shown_;
};
#endif

// The address as it may be shown: without a password, in the address or in its options.
QString shownAddress(const QString& address) {
  QUrl url(address);
  if (!url.isValid()) return QStringLiteral("postgresql://…");
  url.setPassword(QString());
  QString shown = url.toString();
  static const QRegularExpression password(QStringLiteral("([?&]password=)[^&]*"),
                                           QRegularExpression::CaseInsensitiveOption);
  shown.replace(password, QStringLiteral("\\1***"));
  return shown;
}

// The steps from one version of the schema to the next: step i makes version i + 1.
const QStringList& schemaSteps() {
  static const QStringList steps = {
      // 1: the scans and their matches.
      QStringLiteral(
          "CREATE TABLE norvik_schema (version INTEGER NOT NULL);"
          "INSERT INTO norvik_schema (version) VALUES (0);"
          "CREATE TABLE scans (id {id}, host TEXT NOT NULL, user_name TEXT NOT NULL,"
          " started {time} NOT NULL, finished {time}, version TEXT NOT NULL,"
          " profiles TEXT NOT NULL, remove_duplicates INTEGER NOT NULL, since {time},"
          " until {time}, rows_written BIGINT NOT NULL DEFAULT 0, status TEXT NOT NULL,"
          " exit_status INTEGER);"
          "CREATE TABLE matches (scan_id BIGINT NOT NULL REFERENCES scans (id),"
          " keyword TEXT NOT NULL, title TEXT NOT NULL, url TEXT NOT NULL,"
          " browser TEXT NOT NULL, code INTEGER NOT NULL, visits BIGINT, last_visit {time},"
          " profile TEXT NOT NULL, store TEXT NOT NULL);"
          "CREATE INDEX matches_scan ON matches (scan_id);"
          "CREATE INDEX scans_host ON scans (host, user_name, started);"),
      // 2: the sightings, made from the matches of the scans kept so far.
      QStringLiteral(
          "CREATE TABLE sightings (host TEXT NOT NULL, user_name TEXT NOT NULL,"
          " store TEXT NOT NULL, url TEXT NOT NULL, keyword TEXT NOT NULL,"
          " first_seen {time} NOT NULL, last_seen {time} NOT NULL, last_visit {time},"
          " visits BIGINT, last_scan BIGINT NOT NULL REFERENCES scans (id),"
          " PRIMARY KEY (host, user_name, store, url, keyword));"
          "CREATE INDEX sightings_first_seen ON sightings (first_seen);"
          "INSERT INTO sightings (host, user_name, store, url, keyword, first_seen, last_seen,"
          " last_visit, visits, last_scan)"
          " SELECT s.host, s.user_name, m.store, m.url, m.keyword, min(s.started),"
          " max(s.started), max(m.last_visit), max(m.visits), max(s.id)"
          " FROM matches m JOIN scans s ON s.id = m.scan_id WHERE s.status = 'done'"
          " GROUP BY s.host, s.user_name, m.store, m.url, m.keyword;"),
  };
  return steps;
}

}  // namespace

ScanInfo ScanInfo::here() {
  ScanInfo info;
  info.host = QSysInfo::machineHostName();
  info.user = qEnvironmentVariable("USER");
  if (info.user.isEmpty()) info.user = qEnvironmentVariable("USERNAME");
  if (info.user.isEmpty()) info.user = qEnvironmentVariable("LOGNAME");
#ifndef _WIN32
  // A timer's service may run without a login's environment.
  if (info.user.isEmpty())
    if (const passwd* pw = getpwuid(geteuid())) info.user = QString::fromLocal8Bit(pw->pw_name);
#endif
  return info;
}

Result<std::unique_ptr<ScanDatabase>> openScanDatabase(const QString& target,
                                                       const QString& outputFile,
                                                       const QList<ScanSource>& sources) {
  const auto refuse = [](const QString& message) { return Error{ScanDatabase::refused, message}; };
  if (target.isEmpty()) return refuse(QStringLiteral("--database needs a file name or an address"));
  if (!ScanDatabase::isServerAddress(target)) {
    // The database and its companions are written: none of them may be a file the scan
    // reads, and the database is no output file either.
    for (const QString& suffix :
         {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")}) {
      QString store;
      if (isScannedFile(target + suffix, &store, sources))
        return refuse(QStringLiteral("the database \"%1\" cannot be used: %2")
                          .arg(target, scannedFileReason(store)));
    }
    if (!outputFile.isEmpty() &&
        (QFileInfo(outputFile).absoluteFilePath() == QFileInfo(target).absoluteFilePath() ||
         (QFileInfo::exists(target) &&
          QFileInfo(outputFile).canonicalFilePath() == QFileInfo(target).canonicalFilePath())))
      return refuse(
          QStringLiteral("the database \"%1\" cannot be the --output file too").arg(target));
    if (QFileInfo(target).isDir())
      return refuse(
          QStringLiteral("the database \"%1\" cannot be used: it is a folder").arg(target));
  }
  return ScanDatabase::open(target);
}

bool ScanDatabase::isServerAddress(const QString& target) {
  return target.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
         target.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

bool ScanDatabase::hasServerSupport() {
#ifdef NORVIK_HAS_LIBPQ
  return true;
#else
  return false;
#endif
}

bool ScanDatabase::looksLikeSqliteFile(const QString& file) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return false;
  return f.read(16) == QByteArray("SQLite format 3", 16);
}

ScanDatabase::ScanDatabase(std::unique_ptr<DatabaseLink> link) : link_(std::move(link)) {}
ScanDatabase::~ScanDatabase() {
  // A scan still open is one that never ended: its matches go.
  if (inScan_) (void)endScan(ScanEnd::failed, -1);
}

Result<std::unique_ptr<ScanDatabase>> ScanDatabase::open(const QString& target, int upTo) {
  std::unique_ptr<DatabaseLink> link;
  if (isServerAddress(target)) {
#ifdef NORVIK_HAS_LIBPQ
    auto pg = std::make_unique<PostgresLink>(shownAddress(target));
    if (Result<> opened = pg->open(target); !opened) return opened.error();
    link = std::move(pg);
#else
    return Error{failed, QStringLiteral("the database \"%1\" cannot be used: this build of "
                                        "norvik-scan has no PostgreSQL support")
                             .arg(shownAddress(target))};
#endif
  } else {
    auto lite = std::make_unique<SqliteLink>();
    if (Result<> opened = lite->open(target, false); !opened) return opened.error();
    // Some other program's database is never written into.
    const Result<bool> empty = lite->isEmpty();
    if (!empty.ok()) return empty.error();
    if (!*empty) {
      const Result<bool> ours = lite->hasTable(QStringLiteral("norvik_schema"));
      if (!ours.ok()) return ours.error();
      if (!*ours)
        return Error{failed, QStringLiteral("the database \"%1\" cannot be used: it is a "
                                            "database of another program")
                                 .arg(target)};
    }
    // WAL: readers (the window) never wait for a scan that writes; with it, NORMAL syncing
    // keeps the file whole on a crash and loses at most the last scan on a power cut.
    if (Result<> set = lite->script(QStringLiteral("PRAGMA journal_mode = WAL; PRAGMA synchronous"
                                                   " = NORMAL; PRAGMA cache_size = -65536"));
        !set)
      return set.error();
    link = std::move(lite);
  }
  std::unique_ptr<ScanDatabase> db(new ScanDatabase(std::move(link)));
  if (Result<> prepared = db->prepareSchema(upTo); !prepared) return prepared.error();
  return db;
}

Result<std::unique_ptr<ScanDatabase>> ScanDatabase::openToRead(const QString& file) {
  auto lite = std::make_unique<SqliteLink>();
  if (Result<> opened = lite->open(file, true); !opened) return opened.error();
  const Result<bool> ours = lite->hasTable(QStringLiteral("norvik_schema"));
  if (!ours.ok()) return ours.error();
  if (!*ours)
    return Error{
        failed,
        QStringLiteral("the database \"%1\" cannot be used: it is no Norvik database").arg(file)};
  const auto rows = lite->exec(QStringLiteral("SELECT version FROM norvik_schema"), {});
  if (!rows) return rows.error();
  std::unique_ptr<ScanDatabase> db(new ScanDatabase(std::move(lite)));
  db->version_ = int(rows->value(0).value(0).toLongLong());
  if (db->version_ < 1 || db->version_ > schemaVersion)
    return Error{failed, QStringLiteral("the database \"%1\" cannot be used: its schema (version "
                                        "%2) is not one this Norvik reads (version 1 to %3)")
                             .arg(file)
                             .arg(db->version_)
                             .arg(schemaVersion)};
  return db;
}

Result<> ScanDatabase::prepareSchema(int upTo) {
  if (Result<> begun = link_->beginWrite(true); !begun) return begun;
  const auto rollback = [this] { (void)link_->script(QStringLiteral("ROLLBACK")); };
  const Result<bool> has = link_->hasTable(QStringLiteral("norvik_schema"));
  if (!has.ok()) {
    rollback();
    return has.error();
  }
  int version = 0;
  if (*has) {
    const auto rows = link_->exec(QStringLiteral("SELECT version FROM norvik_schema"), {});
    if (!rows) {
      rollback();
      return rows.error();
    }
    version = int(rows->value(0).value(0).toLongLong());
  }
  if (version > schemaVersion) {
    rollback();
    return Error{failed, QStringLiteral("the database cannot be used: its schema is of version "
                                        "%1, made by a newer Norvik; this one knows version %2 "
                                        "and older")
                             .arg(version)
                             .arg(schemaVersion)};
  }
  for (int v = version; v < upTo; ++v) {
    Result<> step = link_->script(schemaSteps()[v]);
    if (step)
      step = DatabaseLink::withoutRows(
          link_->exec(QStringLiteral("UPDATE norvik_schema SET version = ?"), {qint64(v + 1)}));
    if (!step) {
      rollback();
      return step;
    }
  }
  if (Result<> committed = link_->script(QStringLiteral("COMMIT")); !committed) {
    rollback();
    return committed;
  }
  version_ = std::max(version, upTo);
  return {};
}

Result<> ScanDatabase::beginScan(const ScanInfo& info) {
  if (version_ < schemaVersion)
    return Error{failed, QStringLiteral("the database's schema is of an older version")};
  scanHost_ = info.host;
  scanUser_ = info.user;
  scanStarted_ = nowUtc();
  const Result<qint64> id = link_->insertReturningId(
      QStringLiteral("INSERT INTO scans (host, user_name, started, version, profiles,"
                     " remove_duplicates, since, until, status)"
                     " VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'running')"),
      {info.host, info.user, scanStarted_, info.version, info.profiles.join(u','),
       qint64(info.removeDuplicates), timeValue(info.since), timeValue(info.until)});
  scanId_ = id.valueOr(0);
  if (!id) return id.error();
  if (Result<> begun = link_->beginWrite(false); !begun) return begun;
  inScan_ = true;
  written_ = 0;
  error_.clear();
  return {};
}

bool ScanDatabase::addMatch(const MatchValues& match) {
  if (!inScan_ || !error_.isEmpty()) return false;
  batch_.append(match);
  if (batch_.size() >= batchRows) {
    if (Result<> flushed = flushBatch(); !flushed) {
      error_ = flushed.error().text;
      return false;
    }
  }
  return true;
}

Result<> ScanDatabase::flushBatch() {
  if (batch_.isEmpty()) return {};
  QList<QVariantList> rows;
  rows.reserve(batch_.size());
  for (const MatchValues& m : std::as_const(batch_)) {
    rows.append({scanId_, m.keyword, m.title, m.url, browserName(m.group), qint64(m.group),
                 m.details.visits ? QVariant(*m.details.visits) : QVariant(),
                 timeValue(m.details.lastVisit), m.details.profile, m.details.store});
  }
  Result<> inserted = link_->insertRows(QStringLiteral("matches"), matchColumns(), rows);
  if (inserted) written_ += batch_.size();
  batch_.clear();
  return inserted;
}

Result<> ScanDatabase::endScan(ScanEnd end, int exitStatus) {
  if (!inScan_) return Error{failed, QStringLiteral("no scan is running")};
  inScan_ = false;
  const QString finished = nowUtc();
  if (end == ScanEnd::done && error_.isEmpty()) {
    Result<> done = flushBatch();
    if (done)
      done = DatabaseLink::withoutRows(link_->exec(
          QStringLiteral(
              "INSERT INTO sightings (host, user_name, store, url, keyword, first_seen,"
              " last_seen, last_visit, visits, last_scan)"
              " SELECT CAST(? AS TEXT), CAST(? AS TEXT), store, url, keyword,"
              " CAST(? AS {time}), CAST(? AS {time}), max(last_visit), max(visits),"
              " CAST(? AS BIGINT) FROM matches WHERE scan_id = ? GROUP BY store, url, keyword"
              " ON CONFLICT (host, user_name, store, url, keyword) DO UPDATE SET"
              " last_seen = excluded.last_seen, last_visit = excluded.last_visit,"
              " visits = excluded.visits, last_scan = excluded.last_scan"),
          {scanHost_, scanUser_, scanStarted_, scanStarted_, scanId_, scanId_}));
    if (done)
      done = DatabaseLink::withoutRows(
          link_->exec(QStringLiteral("UPDATE scans SET finished = ?, rows_written = ?,"
                                     " status = 'done', exit_status = ? WHERE id = ?"),
                      {finished, written_, qint64(exitStatus), scanId_}));
    if (done) done = link_->script(QStringLiteral("COMMIT"));
    if (done) return {};
    error_ = done.error().text;
  }
  // Stopped or failed: none of its matches stay, and its row says how it ended.
  (void)link_->script(QStringLiteral("ROLLBACK"));
  batch_.clear();
  written_ = 0;
  Result<> marked = DatabaseLink::withoutRows(
      link_->exec(QStringLiteral("UPDATE scans SET finished = ?, rows_written = 0, status = ?,"
                                 " exit_status = ? WHERE id = ?"),
                  {finished,
                   end == ScanEnd::stopped && error_.isEmpty() ? QStringLiteral("stopped")
                                                               : QStringLiteral("failed"),
                   qint64(exitStatus), scanId_}));
  if (!error_.isEmpty()) return Error{failed, error_};
  return marked;
}

Result<> ScanDatabase::run(const QString& sql) {
  return link_->script(sql);
}

Result<QList<QStringList>> ScanDatabase::select(const QString& sql) {
  const auto rows = link_->exec(sql, {});
  if (!rows) return rows.error();
  QList<QStringList> out;
  for (const QVariantList& r : *rows) {
    QStringList row;
    for (const QVariant& v : r) row << (v.isNull() ? QString() : v.toString());
    out << row;
  }
  return out;
}

Result<QList<ScanSummary>> ScanDatabase::scans() {
  const auto rows = link_->exec(QStringLiteral("SELECT id, host, user_name, started, finished,"
                                               " status, profiles, rows_written FROM scans"
                                               " ORDER BY started DESC, id DESC"),
                                {});
  if (!rows) return rows.error();
  QList<ScanSummary> out;
  for (const QVariantList& r : *rows)
    out.append({r[0].toLongLong(), r[1].toString(), r[2].toString(), r[3].toString(),
                r[4].toString(), r[5].toString(), r[6].toString(), r[7].toLongLong()});
  return out;
}

Result<QList<MatchValues>> ScanDatabase::matches(qint64 scanId) {
  const auto rows = link_->exec(QStringLiteral("SELECT keyword, title, url, code, visits,"
                                               " last_visit, profile, store FROM matches"
                                               " WHERE scan_id = ? ORDER BY rowid"),
                                {scanId});
  if (!rows) return rows.error();
  QList<MatchValues> out;
  out.reserve(rows->size());
  for (const QVariantList& r : *rows) {
    MatchValues m{r[0].toString(), r[1].toString(), r[2].toString(), int(r[3].toLongLong()), {}};
    if (!r[4].isNull()) m.details.visits = r[4].toLongLong();
    if (!r[5].isNull()) {
      const QDateTime t = QDateTime::fromString(r[5].toString(), Qt::ISODate);
      if (t.isValid()) m.details.lastVisit = t.toMSecsSinceEpoch();
    }
    m.details.profile = r[6].toString();
    m.details.store = r[7].toString();
    out.append(std::move(m));
  }
  return out;
}

void DatabaseSink::entryUtf8(const char* title, qsizetype titleSize, const char* url,
                             qsizetype urlSize, int group) {
  entry(decodeUtf8(title, titleSize), decodeUtf8(url, urlSize), group);
}

void DatabaseSink::entry(const QString& title, const QString& url, int group) {
  current_.title = title;
  current_.url = url;
  current_.group = group;
  current_.details = hasNextDetails_ ? nextDetails_ : EntryDetails();
  hasNextDetails_ = false;
}

void DatabaseSink::add(int keyword) {
  current_.keyword = keywords_.value(keyword);
  if (removeDuplicates_) {
    QString line;
    joinRecord(line, recordField(current_.keyword), recordField(current_.title),
               recordField(current_.url), current_.group);
    if (!seen_.insert(line.toStdString()).second) return;
  }
  if (!database_.addMatch(current_)) failed_ = true;
}

void TeeSink::begin(const QStringList& keywords) {
  first_.begin(keywords);
  second_.begin(keywords);
}
void TeeSink::entryDetails(const EntryDetails& details) {
  first_.entryDetails(details);
  second_.entryDetails(details);
}
void TeeSink::entryUtf8(const char* title, qsizetype titleSize, const char* url, qsizetype urlSize,
                        int group) {
  first_.entryUtf8(title, titleSize, url, urlSize, group);
  second_.entryUtf8(title, titleSize, url, urlSize, group);
}
void TeeSink::entry(const QString& title, const QString& url, int group) {
  first_.entry(title, url, group);
  second_.entry(title, url, group);
}
void TeeSink::add(int keyword) {
  first_.add(keyword);
  second_.add(keyword);
}

}  // namespace norvik
