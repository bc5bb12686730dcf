// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/StatsCounts.h"

#include <QDateTime>
#include <QUrl>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "results/Threads.h"

namespace norvik {

namespace {

constexpr qint64 dayMs = 86400000;
constexpr qint64 julianOf1970 = 2440588;  // the Julian day number of 1970-01-01

qint64 floorDiv(qint64 a, qint64 b) {
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// The local day of an instant, as a day number since 1970-01-01. The zone's offset is asked
// once per UTC day, at its start and its end: where they agree (most days), every instant of
// the day takes that offset; on a day the clocks change, each instant is asked on its own.
class LocalDays {
 public:
  LocalDays(qint64 firstMs, qint64 lastMs)
      : firstDay_(floorDiv(firstMs, dayMs)),
        offsets_(size_t(floorDiv(lastMs, dayMs) - firstDay_ + 1), unknown) {}

  qint64 dayOf(qint64 ms) {
    const qint64 utcDay = floorDiv(ms, dayMs);
    qint32& offset = offsets_[size_t(utcDay - firstDay_)];
    if (offset == unknown) {
      const qint64 start = utcDay * dayMs;
      const int a = QDateTime::fromMSecsSinceEpoch(start).offsetFromUtc();
      const int b = QDateTime::fromMSecsSinceEpoch(start + dayMs - 1).offsetFromUtc();
      offset = a == b ? a : mixed;
    }
    const qint64 seconds =
        offset != mixed ? offset : QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc();
    return floorDiv(ms + seconds * 1000, dayMs);
  }

 private:
  static constexpr qint32 unknown = std::numeric_limits<qint32>::min();
  static constexpr qint32 mixed = unknown + 1;
  qint64 firstDay_;
  std::vector<qint32> offsets_;
};

// Counts per byte string in one flat open-addressed table, kept at most half full: a lookup
// is a hash of a few bytes and, mostly, one probe.
class ByteCounts {
 public:
  ByteCounts() : slots_(1024) {}
  qint64& operator[](std::string_view key) {
    const std::uint64_t h = hashOf(key);
    size_t mask = slots_.size() - 1;
    for (size_t at = size_t(h) & mask;; at = (at + 1) & mask) {
      Slot& slot = slots_[at];
      if (!slot.used) {
        if (2 * (used_ + 1) > slots_.size()) {
          grow();
          return (*this)[key];
        }
        slot = {h, key, 0, true};
        ++used_;
        return slot.count;
      }
      if (slot.hash == h && slot.key == key) return slot.count;
    }
  }
  template <class F>
  void forEach(F&& f) const {
    for (const Slot& slot : slots_)
      if (slot.used) f(slot.key, slot.count);
  }

 private:
  struct Slot {
    std::uint64_t hash = 0;
    std::string_view key;
    qint64 count = 0;
    bool used = false;
  };
  static std::uint64_t hashOf(std::string_view key) {
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (const char c : key) h = (h ^ std::uint8_t(c)) * 1099511628211ull;
    return h ^ (h >> 29);
  }
  void grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    const size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (!slot.used) continue;
      size_t at = size_t(slot.hash) & mask;
      while (slots_[at].used) at = (at + 1) & mask;
      slots_[at] = slot;
    }
  }
  std::vector<Slot> slots_;
  size_t used_ = 0;
};

// The rows each thread of a count takes at least.
constexpr size_t perThread = 1 << 18;

size_t runCount(size_t n) {
  return threadsFor(n, perThread);
}

bool lessByName(const QString& a, const QString& b) {
  const int folded = QString::compare(a, b, Qt::CaseInsensitive);
  return folded != 0 ? folded < 0 : a < b;
}

bool asciiEqualFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The site of an address as bytes, before its letters are folded and its name decoded: the
// host (no "www.", port or user) or the scheme with its colon.
std::string_view siteBytes(std::string_view url) {
  // A scheme: letters, digits, "+", "-", "." before the first ":", which a "/" does not
  // come before.
  size_t colon = std::string_view::npos;
  for (size_t i = 0; i < url.size(); ++i) {
    const char c = url[i];
    if (c == ':') {
      colon = i;
      break;
    }
    const bool schemeChar = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                            (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
    if (!schemeChar) break;
  }
  std::string_view rest = url;
  if (colon != std::string_view::npos && colon > 0) {
    const std::string_view scheme = url.substr(0, colon);
    const bool web = asciiEqualFolded(scheme, "http") || asciiEqualFolded(scheme, "https") ||
                     asciiEqualFolded(scheme, "ftp");
    // "localhost:8080/x" has no "//" after its colon and a port of digits: a host.
    const bool hostAndPort =
        !web && colon + 1 < url.size() && url[colon + 1] >= '0' && url[colon + 1] <= '9';
    if (!web && !hostAndPort) return url.substr(0, colon + 1);
    if (web) rest = url.substr(colon + 1);
  }
  while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\')) rest.remove_prefix(1);
  size_t end = 0;
  while (end < rest.size() && rest[end] != '/' && rest[end] != '\\' && rest[end] != '?' &&
         rest[end] != '#')
    ++end;
  std::string_view authority = rest.substr(0, end);
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos)
    authority.remove_prefix(at + 1);
  std::string_view host = authority;
  if (!host.empty() && host.front() == '[') {  // an IPv6 address keeps its colons
    const size_t close = host.find(']');
    host = host.substr(0, close == std::string_view::npos ? host.size() : close + 1);
  } else if (const size_t port = host.find(':'); port != std::string_view::npos) {
    host = host.substr(0, port);
  }
  while (!host.empty() && host.back() == '.') host.remove_suffix(1);
  if (host.size() > 4 && asciiEqualFolded(host.substr(0, 4), "www.")) host.remove_prefix(4);
  return host;
}

QString siteName(std::string_view bytes) {
  QString text = fieldText(bytes).toLower();
  if (text.endsWith(u':')) return text;
  // An international name is one site in either form: through its ASCII form back to the
  // letters where its domain vouches for them (Qt's list of domains that keep look-alike
  // letters out), else shown in the ASCII form ("xn--bcher-kva.example").
  const bool ascii =
      std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
  if (!ascii || text.contains(QLatin1String("xn--"))) {
    const QByteArray ace = QUrl::toAce(text);
    if (!ace.isEmpty()) return QUrl::fromAce(ace);
  }
  return text;
}

}  // namespace

DayCounts countDays(const ResultRows& rows) {
  DayCounts out;
  const std::vector<CompactRow>& all = rows.rows();
  qint64 first = std::numeric_limits<qint64>::max(), last = std::numeric_limits<qint64>::min();
  for (const CompactRow& row : all) {
    if (const std::optional<qint64> visit = row.lastVisit()) {
      first = std::min(first, *visit);
      last = std::max(last, *visit);
    } else {
      ++out.noTime;
    }
  }
  if (first > last) return out;
  // The table holds the years 1900 to 2199; an instant outside them is left to the map below.
  first = std::max(first, qint64(-2208988800000));
  last = std::min(last, qint64(7258118400000) - 1);
  // The rows of each local day in a table from the first day to the last, a day's offset
  // asked once; per run of rows a table of its own, added up after.
  LocalDays local(first, last);
  const qint64 firstLocal = floorDiv(first, dayMs) - 1, lastLocal = floorDiv(last, dayMs) + 1;
  const size_t span = size_t(lastLocal - firstLocal + 1);
  const size_t runs = runCount(all.size());
  std::vector<std::vector<GroupCounts>> tables(runs);
  // The zone is asked on the first thread alone: the offsets first, for every day a row has.
  for (const CompactRow& row : all)
    if (const std::optional<qint64> visit = row.lastVisit())
      if (*visit >= first && *visit <= last) local.dayOf(*visit);
  inRuns(all.size(), perThread, [&](size_t run, size_t from, size_t to) {
    std::vector<GroupCounts>& table = tables[run];
    table.assign(span, GroupCounts{});
    for (size_t i = from; i < to; ++i) {
      const std::optional<qint64> visit = all[i].lastVisit();
      if (!visit || *visit < first || *visit > last) continue;
      const int group = all[i].group();
      if (isBrowserGroup(group)) ++table[size_t(local.dayOf(*visit) - firstLocal)][size_t(group)];
    }
  });
  for (size_t d = 0; d < span; ++d) {
    GroupCounts sum = {};
    bool any = false;
    for (const auto& table : tables)
      for (size_t g = 0; g < sum.size(); ++g) {
        sum[g] += table[d][g];
        any = any || table[d][g] != 0;
      }
    if (any) out.days.emplace(QDate::fromJulianDay(julianOf1970 + firstLocal + qint64(d)), sum);
  }
  // A row far out of the calendar's years keeps its own day.
  for (const CompactRow& row : all) {
    const std::optional<qint64> visit = row.lastVisit();
    if (!visit || (*visit >= first && *visit <= last) || !isBrowserGroup(row.group())) continue;
    ++out.days[QDateTime::fromMSecsSinceEpoch(*visit).date()][size_t(row.group())];
  }
  return out;
}

TimeUnit timeUnitFor(QDate first, QDate last) {
  const qint64 days = first.daysTo(last) + 1;
  if (days <= 31) return TimeUnit::day;
  if (days <= 26 * 7) return TimeUnit::week;
  return TimeUnit::month;
}

QDate unitStart(QDate day, TimeUnit unit) {
  switch (unit) {
    case TimeUnit::day:
      return day;
    case TimeUnit::week:
      return day.addDays(1 - day.dayOfWeek());
    case TimeUnit::month:
      return QDate(day.year(), day.month(), 1);
  }
  return day;
}

namespace {

QDate nextUnit(QDate start, TimeUnit unit) {
  switch (unit) {
    case TimeUnit::day:
      return start.addDays(1);
    case TimeUnit::week:
      return start.addDays(7);
    case TimeUnit::month:
      return start.addMonths(1);
  }
  return start.addDays(1);
}

}  // namespace

QList<TimeBar> timeBars(const DayCounts& days, TimeUnit unit) {
  QList<TimeBar> bars;
  if (days.days.empty()) return bars;
  const QDate last = unitStart(days.days.rbegin()->first, unit);
  for (QDate at = unitStart(days.days.begin()->first, unit); at <= last; at = nextUnit(at, unit))
    bars.append({at, {}, 0});
  qsizetype i = 0;
  for (const auto& [day, counts] : days.days) {
    const QDate start = unitStart(day, unit);
    while (bars[i].start != start) ++i;
    for (size_t g = 0; g < counts.size(); ++g) {
      bars[i].counts[g] += counts[g];
      bars[i].total += counts[g];
    }
  }
  return bars;
}

QString timeBarCaption(const TimeBar& bar, TimeUnit unit) {
  return bar.start.toString(unit == TimeUnit::month ? QStringLiteral("yyyy-MM")
                                                    : QStringLiteral("yyyy-MM-dd"));
}

void sortLargestFirst(QList<NamedCount>& counts) {
  std::stable_sort(counts.begin(), counts.end(), [](const NamedCount& a, const NamedCount& b) {
    return a.count != b.count ? a.count > b.count : lessByName(a.name, b.name);
  });
}

QList<NamedCount> countKeywords(const ResultRows& rows) {
  // By the keyword's place in its table first (a row points at it), then by its text: two
  // tables, or a keyword listed twice, give one line.
  std::unordered_map<const RowKeyword*, qint64> byKeyword;
  for (const CompactRow& row : rows.rows()) ++byKeyword[row.keyword];
  QHash<QString, qint64> byText;
  for (const auto& [keyword, n] : byKeyword) byText[fieldText(keyword->bytes)] += n;
  QList<NamedCount> out;
  for (auto it = byText.cbegin(); it != byText.cend(); ++it) out.append({it.key(), it.value()});
  sortLargestFirst(out);
  return out;
}

QList<NamedCount> countProfiles(const ResultRows& rows,
                                const QHash<QString, QStringList>& keywordProfiles,
                                const QString& noProfile) {
  QHash<QString, qint64> byProfile;
  for (const NamedCount& keyword : countKeywords(rows)) {
    const auto it = keywordProfiles.constFind(keyword.name);
    if (it == keywordProfiles.cend() || it->isEmpty()) {
      byProfile[noProfile] += keyword.count;
      continue;
    }
    QStringList profiles = *it;
    profiles.removeDuplicates();
    for (const QString& profile : std::as_const(profiles)) byProfile[profile] += keyword.count;
  }
  QList<NamedCount> out;
  for (auto it = byProfile.cbegin(); it != byProfile.cend(); ++it)
    out.append({it.key(), it.value()});
  sortLargestFirst(out);
  return out;
}

QString siteOf(std::string_view url) {
  return siteName(siteBytes(url));
}

QList<NamedCount> countSites(const ResultRows& rows, int top) {
  // By the host's bytes first, the rows of one entry (side by side) at once; then by the
  // name, which folds letter case and decodes international names.
  const std::vector<CompactRow>& list = rows.rows();
  std::vector<ByteCounts> maps(runCount(list.size()));
  inRuns(list.size(), perThread, [&](size_t run, size_t from, size_t to) {
    ByteCounts& byBytes = maps[run];
    const char* lastEntry = nullptr;
    qint64* lastCount = nullptr;
    for (size_t i = from; i < to; ++i) {
      const CompactRow& row = list[i];
      if (row.entry != lastEntry || !lastCount) {
        lastCount = &byBytes[siteBytes(row.url())];
        lastEntry = row.entry;
      }
      ++*lastCount;
    }
  });
  ByteCounts byBytes;
  for (const ByteCounts& map : maps)
    map.forEach([&byBytes](std::string_view bytes, qint64 n) { byBytes[bytes] += n; });
  QHash<QString, qint64> byName;
  byBytes.forEach([&byName](std::string_view bytes, qint64 n) { byName[siteName(bytes)] += n; });
  QList<NamedCount> all;
  for (auto it = byName.cbegin(); it != byName.cend(); ++it) all.append({it.key(), it.value()});
  sortLargestFirst(all);
  if (all.size() <= top) return all;
  NamedCount others{othersCaption.toString(), 0};
  for (qsizetype i = top; i < all.size(); ++i) others.count += all[i].count;
  all.resize(top);
  all.append(others);
  return all;
}

QString percentText(qint64 part, qint64 whole) {
  if (whole <= 0 || part <= 0) return QStringLiteral("0 %");
  return QStringLiteral("%1 %").arg(QString::number(100.0 * double(part) / double(whole), 'f', 1));
}

}  // namespace norvik
