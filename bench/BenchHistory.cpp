// SPDX-License-Identifier: GPL-3.0-or-later
#include "BenchHistory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace norvik::bench {

namespace {

constexpr int vocabularySize = 5000;
constexpr int hostCount = 3000;

// Inserts end in SQLITE_DONE, the other calls in SQLITE_OK; any other result ends the whole
// process.
void check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE) {
    std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
    std::exit(1);
  }
}

}  // namespace

Words::Words(quint32 seed) : rng_(seed) {
  static const char* syllables[] = {"ka",  "lo",  "mi",  "ne",  "ra",  "to",  "su",  "vi",
                                    "pe",  "da",  "ri",  "mo",  "la",  "ze",  "fo",  "gu",
                                    "ba",  "chi", "ter", "son", "ver", "mar", "lin", "dor",
                                    "pra", "stu", "ex",  "in",  "on"};
  const int ns = int(std::size(syllables));
  for (int i = 0; i < vocabularySize; ++i) {
    std::string w;
    const int parts = 2 + int(rng_.bounded(3));
    for (int p = 0; p < parts; ++p) w += syllables[rng_.bounded(ns)];
    vocabulary_.push_back(w);
  }
  // Zipf-like frequencies: the word of rank r is used about 1/r as often as the first.
  double sum = 0;
  // Running sums of 1/r: 1, 1.5, 1.83 and so on, about 9.09 at rank 5,000. Divided by that total
  // they rise to exactly 1, and the first word holds about 11% of the range.
  for (int r = 1; r <= int(vocabulary_.size()); ++r) cumulative_.push_back(sum += 1.0 / r);
  for (double& c : cumulative_) c /= sum;
  for (int i = 0; i < hostCount; ++i) {
    // word() works only now that the vocabulary and its sums are complete. This first word is also
    // kept without the hyphenated second one, so that it occurs as it stands in the host.
    std::string host = word();
    hostWords_.push_back(host);
    if (rng_.bounded(3) == 0) host += "-" + word();
    static const char* tlds[] = {".com", ".org", ".net", ".de", ".fr", ".co.uk", ".io"};
    static const char* subs[] = {"www.", "", "news.", "shop.", "blog.", "m.", "forum."};
    hosts_.push_back(std::string(subs[rng_.bounded(7)]) + host + tlds[rng_.bounded(7)]);
  }
}

const std::string& Words::word() {
  const double x = rng_.generateDouble();
  // The first sum not below x marks the word: with sums starting 0.110, 0.165, a draw of 0.12
  // skips the first word and picks the second.
  const auto it = std::lower_bound(cumulative_.begin(), cumulative_.end(), x);
  return vocabulary_[size_t(
      std::min<ptrdiff_t>(it - cumulative_.begin(), ptrdiff_t(vocabulary_.size()) - 1))];
}

const std::string& Words::rareWord() {
  // Even odds over indexes 1000 to 4999, which fits only while vocabularySize is at least 5,000.
  return vocabulary_[1000 + rng_.bounded(4000)];
}

std::string Words::url() {
  std::string u = rng_.bounded(5) == 0 ? "http://" : "https://";
  // The smaller of two draws favours the front of the list: about three addresses in four fall on
  // the first 1,500 hosts.
  u += hosts_[size_t(std::min<quint32>(rng_.bounded(hostCount), rng_.bounded(hostCount)))];
  const int segments = int(rng_.bounded(5));
  for (int s = 0; s < segments; ++s) {
    u += '/';
    u += word();
    if (rng_.bounded(2)) u += "-" + word();
  }
  if (rng_.bounded(3) == 0) u += "?id=" + std::to_string(rng_.bounded(1000000)) + "&ref=" + word();
  return u;
}

std::string Words::title() {
  static const char* accented[] = {"Caf\xC3\xA9", "M\xC3\xBCller", "\xC3\xA9t\xC3\xA9",
                                   "\xE4\xB8\x96\xE7\x95\x8C",
                                   "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0"};
  std::string t;
  const int n = 2 + int(rng_.bounded(10));
  for (int i = 0; i < n; ++i) {
    if (i) t += ' ';
    std::string w = (rng_.bounded(25) == 0) ? accented[rng_.bounded(5)] : word();
    // The first byte of an accented word can be above 0x7F; without the cast it could reach
    // toupper as a negative number, which is undefined.
    if (i == 0 || rng_.bounded(4) == 0) w[0] = char(std::toupper(static_cast<unsigned char>(w[0])));
    t += w;
  }
  if (rng_.bounded(2)) t += " - " + hosts_[rng_.bounded(hostCount)];
  return t;
}

QStringList Words::sparseKeywords(int n) {
  QStringList keys;
  static const char* other[] = {"qua", "xy", "jo", "wee", "ply", "zin", "kro", "vax", "fje"};
  for (int i = 0; i < n; ++i) {
    if (i % 20 == 19) {
      std::string w;
      while (w.size() < 8) w = rareWord();
      keys << QString::fromStdString(w);
      continue;
    }
    std::string w;
    const int parts = 2 + int(rng_.bounded(3));
    for (int p = 0; p < parts; ++p) w += other[rng_.bounded(9)];
    keys << QString::fromStdString(w);
  }
  // A single keyword would otherwise be an invented one, so it is swapped for a rare word that the
  // vocabulary holds.
  if (n == 1) keys = {QString::fromStdString(rareWord())};
  if (n == 0) keys.clear();
  return keys;
}

QStringList Words::realisticKeywords(int n) {
  // One keyword in four is the name of a site, one a common word (ranks 50 to 250), the other
  // two words of the long tail. No keyword is listed twice; short words (under seven letters)
  // are left out, as they would match inside most other words of this vocabulary, and so are
  // words that occur inside one of the fifty most common ones.
  auto insideCommonWord = [&](const std::string& w) {
    for (int r = 0; r < 50; ++r)
      if (vocabulary_[size_t(r)].find(w) != std::string::npos) return true;
    return false;
  };
  QStringList keys;
  QSet<QString> seen;
  int misses = 0;  // in a row: when the common words run out, the long tail takes over
  // Gives up after 100,000 misses in a row, so fewer than n keywords may come back.
  while (keys.size() < n && misses < 100000) {
    // The count of keys kept chooses the kind, so a miss retries the same kind and the mix holds.
    // For 1,000 keywords a quarter means 250 common words, but indexes 50 to 249 offer 200 at
    // most; after fifty misses in a row the long tail fills that place.
    const int kind = misses >= 50 ? 2 : int(keys.size()) % 4;
    std::string w;
    if (kind == 1)
      w = hostWords_[rng_.bounded(hostCount)];
    else if (kind == 0)
      w = vocabulary_[50 + rng_.bounded(200)];
    else
      w = vocabulary_[500 + rng_.bounded(vocabularySize - 500)];
    const QString key = QString::fromStdString(w);
    if (w.size() < 7 || insideCommonWord(w) || seen.contains(key)) {
      ++misses;
      continue;
    }
    misses = 0;
    seen.insert(key);
    keys << key;
  }
  return keys;
}

void makeHistory(const QString& path, int rows) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile::remove(path);
  sqlite3* db = nullptr;
  check(sqlite3_open(path.toUtf8().constData(), &db), db, "open");
  // The tables and indexes of a Chromium History that hold the visited pages.
  check(sqlite3_exec(
            db,
            "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
            "CREATE TABLE meta(key LONGVARCHAR NOT NULL UNIQUE PRIMARY KEY, value LONGVARCHAR);"
            "CREATE TABLE urls(id INTEGER PRIMARY KEY AUTOINCREMENT, url LONGVARCHAR,"
            " title LONGVARCHAR, visit_count INTEGER DEFAULT 0 NOT NULL,"
            " typed_count INTEGER DEFAULT 0 NOT NULL, last_visit_time INTEGER NOT NULL,"
            " hidden INTEGER DEFAULT 0 NOT NULL);"
            "CREATE INDEX urls_url_index ON urls (url);"
            "CREATE TABLE visits(id INTEGER PRIMARY KEY AUTOINCREMENT, url INTEGER NOT NULL,"
            " visit_time INTEGER NOT NULL, from_visit INTEGER, transition INTEGER DEFAULT 0"
            " NOT NULL, segment_id INTEGER, visit_duration INTEGER DEFAULT 0 NOT NULL,"
            " incremented_omnibox_typed_score BOOLEAN DEFAULT FALSE NOT NULL,"
            " opener_visit INTEGER, originator_cache_guid TEXT, originator_visit_id INTEGER,"
            " originator_from_visit INTEGER, originator_opener_visit INTEGER,"
            " is_known_to_sync BOOLEAN DEFAULT FALSE NOT NULL);"
            "CREATE INDEX visits_url_index ON visits (url);"
            "CREATE INDEX visits_from_index ON visits (from_visit);"
            "CREATE INDEX visits_time_index ON visits (visit_time);"
            "CREATE TABLE visit_source(id INTEGER PRIMARY KEY, source INTEGER NOT NULL);"
            "CREATE TABLE keyword_search_terms (keyword_id INTEGER NOT NULL,"
            " url_id INTEGER NOT NULL, term LONGVARCHAR NOT NULL,"
            " normalized_term LONGVARCHAR NOT NULL);"
            "CREATE INDEX keyword_search_terms_index1 ON keyword_search_terms"
            " (keyword_id, normalized_term);"
            "CREATE INDEX keyword_search_terms_index2 ON keyword_search_terms (url_id);"
            "BEGIN;",
            nullptr, nullptr, nullptr),
        db, "schema");
  sqlite3_stmt* url = nullptr;
  sqlite3_stmt* visit = nullptr;
  // Both statements are compiled once and reused. The schema text ended in BEGIN, so all inserts
  // share one transaction.
  check(sqlite3_prepare_v2(db,
                           "INSERT INTO urls(url, title, visit_count, typed_count, last_visit_time)"
                           " VALUES(?, ?, ?, ?, ?)",
                           -1, &url, nullptr),
        db, "prepare");
  check(sqlite3_prepare_v2(db,
                           "INSERT INTO visits(url, visit_time, from_visit, transition,"
                           " segment_id, visit_duration) VALUES(?, ?, ?, ?, ?, ?)",
                           -1, &visit, nullptr),
        db, "prepare");
  Words words(historySeed);
  QRandomGenerator rng(historySeed + 1);
  // Ids in the new visits table start at 1 without gaps, so this count is also the id of the last
  // visit written.
  qint64 visitId = 0;
  for (int i = 0; i < rows; ++i) {
    const std::string u = words.url(), t = words.title();
    const int visits = 1 + int(rng.bounded(3));
    // Widened before multiplying: an int product would overflow from row 2148 on. The visits of a
    // row add only 0 to 2, so times keep rising from row to row.
    const qint64 time = 13300000000000000LL + qint64(i) * 1000000;
    sqlite3_bind_text(url, 1, u.data(), int(u.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(url, 2, t.data(), int(t.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(url, 3, visits);
    sqlite3_bind_int(url, 4, i % 3 == 0 ? 1 : 0);
    sqlite3_bind_int64(url, 5, time);
    check(sqlite3_step(url), db, "insert");
    sqlite3_reset(url);
    // Read before the visits go in, as each of those inserts changes the last row id.
    const qint64 urlId = sqlite3_last_insert_rowid(db);
    for (int v = 0; v < visits; ++v) {
      sqlite3_bind_int64(visit, 1, urlId);
      sqlite3_bind_int64(visit, 2, time + v);
      // In about half the cases this is the visit written just before, of this row or the previous
      // one. Otherwise, and for the very first visit, it is 0, which no visit has as its id.
      sqlite3_bind_int64(visit, 3, visitId > 0 && rng.bounded(2) ? visitId : 0);
      sqlite3_bind_int(visit, 4, 805306368 + int(rng.bounded(10)));
      sqlite3_bind_int(visit, 5, int(rng.bounded(5000)));
      sqlite3_bind_int64(visit, 6, rng.bounded(100000000));
      check(sqlite3_step(visit), db, "insert");
      sqlite3_reset(visit);
      ++visitId;
    }
  }
  // An open statement would make sqlite3_close refuse to close.
  sqlite3_finalize(url);
  sqlite3_finalize(visit);
  // The journal mode cannot change inside a transaction, so COMMIT comes first.
  check(sqlite3_exec(db, "COMMIT; PRAGMA journal_mode=DELETE;", nullptr, nullptr, nullptr), db,
        "commit");
  sqlite3_close(db);
}

}  // namespace norvik::bench
