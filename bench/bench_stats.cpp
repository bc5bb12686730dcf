// SPDX-License-Identifier: GPL-3.0-or-later
// The statistics pages' counts over 2,000,000 rows (a page each: over time, keywords and
// profiles, sites), against the floor of one pass that reads each row's address and visit.
// The goal is a page within 200 ms of 2,000,000 rows: the ratio to the floor says how far a
// page is from what reading the rows costs at least.
#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <string>

#include "records/ResultRows.h"
#include "results/StatsCounts.h"

using namespace norvik;

namespace {

ResultRows makeRows(int count) {
  ResultRows rows;
  rows.reserve(size_t(count));
  const QStringList words = {"news", "weather", "tv", "radio", "shop", "sport", "music", "film"};
  std::vector<const RowKeyword*> keywords;
  for (const QString& w : words) keywords.push_back(rows.keywords().intern(w));
  const qint64 start = 1735689600000;  // 2025-01-01T00:00:00Z
  std::string entry;
  std::uint64_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return seed >> 33;
  };
  for (int i = 0; i < count;) {
    entry.clear();
    const QString url = QStringLiteral("https://%1site%2.example:8443/path/%3?q=%4")
                            .arg(next() % 3 ? QStringLiteral("www.") : QString())
                            .arg(next() % 20000)
                            .arg(i)
                            .arg(next() % 1000);
    formEntryText(entry, u"A page title of some length", url, int(next() % 10));
    RowDetails details;
    details.visits = 1;
    if (next() % 50) details.lastVisit = start + qint64(next() % (2ull * 365 * 86400)) * 1000;
    const char* at = rows.putEntry(entry, &details);
    // One keyword or two per entry, as a scan's rows have them.
    const int hits = next() % 4 ? 1 : 2;
    for (int h = 0; h < hits && i < count; ++h, ++i)
      rows.addRow(at, keywords[(next() + size_t(h)) % keywords.size()]);
  }
  return rows;
}

template <class F>
double timed(F&& f) {
  QElapsedTimer clock;
  clock.start();
  f();
  return double(clock.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  constexpr int count = 2000000;
  const ResultRows rows = makeRows(count);
  volatile std::uint64_t sink = 0;
  const double floor = timed([&] {
    std::uint64_t sum = 0;
    for (const CompactRow& row : rows.rows())
      sum += row.url().size() + std::uint64_t(row.lastVisit().value_or(0));
    sink = sum;
  });
  const QHash<QString, QStringList> origin = {{"news", {"Media"}}, {"tv", {"Media", "Home"}}};
  qint64 bars = 0, sites = 0, keywords = 0;
  const double overTime = timed([&] {
    const DayCounts days = countDays(rows);
    const QList<TimeBar> list =
        timeBars(days, timeUnitFor(days.days.begin()->first, days.days.rbegin()->first));
    bars = list.size();
  });
  const double keywordPage = timed(
      [&] { keywords = countKeywords(rows).size() + countProfiles(rows, origin, "none").size(); });
  const double sitePage = timed([&] { sites = countSites(rows).size(); });
  std::printf("rows: %d (%lld bars, %lld keyword and profile lines, %lld site lines)\n", count,
              static_cast<long long>(bars), static_cast<long long>(keywords),
              static_cast<long long>(sites));
  std::printf("floor: one pass reading address and visit  %8.1f ms\n", floor);
  const struct {
    const char* page;
    double ms;
  } pages[] = {
      {"over time", overTime}, {"keywords and profiles", keywordPage}, {"sites", sitePage}};
  for (const auto& p : pages)
    std::printf("%-22s %8.1f ms  %5.1f x the floor  %s the 200 ms goal\n", p.page, p.ms,
                p.ms / floor, p.ms <= 200 ? "within" : "OVER");
  (void)sink;
  return 0;
}
