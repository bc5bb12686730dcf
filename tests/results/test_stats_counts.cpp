// SPDX-License-Identifier: GPL-3.0-or-later
// What the statistics pages count: matches by their last visit per day, week or month,
// per keyword, per keyword profile and per site.
#include <gtest/gtest.h>

#include <QFile>

#include <ctime>
#include <optional>

#include "records/ResultRows.h"
#include "results/StatsCounts.h"
#include "support/TestSupport.h"

namespace norvik {

void PrintTo(const NamedCount& c, std::ostream* os) {
  *os << c.name.toStdString() << "=" << c.count;
}

namespace test {

namespace {

struct Made {
  const char* keyword;
  const char* url;
  std::optional<qint64> lastVisit;  // ms since 1970
  int group = 0;
};

ResultRows makeRows(const QList<Made>& list) {
  ResultRows rows;
  for (const Made& m : list) {
    std::string entry;
    formEntryText(entry, u"a title", QString::fromUtf8(m.url), m.group);
    RowDetails details;
    details.visits = 1;
    details.lastVisit = m.lastVisit.value_or(RowDetails{}.lastVisit);
    rows.addRow(rows.putEntry(entry, &details),
                rows.keywords().intern(QString::fromUtf8(m.keyword)));
  }
  return rows;
}

qint64 utc(int y, int mo, int d, int h = 0, int mi = 0) {
  return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC).toMSecsSinceEpoch();
}

}  // namespace

TEST(StatsCounts, DaysAreLocalCalendarDaysAtTheirMidnights) {
  const ScopedEnv tz("TZ", "UTC-5:45");  // Nepal's offset: a quarter-hour zone, east of UTC
  tzset();
  const ResultRows rows = makeRows({
      {"k", "http://a/", utc(2026, 12, 31, 18, 14)},  // 23:59 local, Dec 31
      {"k", "http://a/", utc(2026, 12, 31, 18, 15)},  // 00:00 local, Jan 1
      {"k", "http://a/", utc(2027, 1, 1, 3), 1},
      {"k", "http://a/", std::nullopt},
      {"k", "http://a/", std::nullopt, 3},
      {"k", "http://a/", utc(2026, 12, 31, 18, 14)},  // back to the day before
  });
  const DayCounts days = countDays(rows);
  EXPECT_EQ(days.noTime, 2);
  ASSERT_EQ(days.days.size(), 2u);
  GroupCounts dec31 = {}, jan1 = {};
  dec31[0] = 2;
  jan1[0] = 1;
  jan1[1] = 1;
  EXPECT_EQ(days.days.at(QDate(2026, 12, 31)), dec31);
  EXPECT_EQ(days.days.at(QDate(2027, 1, 1)), jan1);
  tzset();
}

TEST(StatsCounts, ADayTheClocksChangeOnTakesEachInstantsOwnOffset) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows takes its time zone from the system, not from TZ";
#endif
  if (!QFile::exists("/usr/share/zoneinfo/Europe/Berlin")) GTEST_SKIP() << "no zone data";
  const ScopedEnv tz("TZ", "Europe/Berlin");  // summer time from 2026-03-29 01:00 UTC
  tzset();
  const ResultRows rows = makeRows({
      {"k", "http://a/", utc(2026, 3, 28, 23, 30)},  // 00:30 winter time, March 29
      {"k", "http://a/", utc(2026, 3, 29, 21, 59)},  // 23:59 summer time, March 29
      {"k", "http://a/", utc(2026, 3, 29, 22, 30)},  // 00:30 summer time, March 30
      {"k", "http://a/", utc(1800, 1, 1, 12)},       // far out of the usual years
  });
  const DayCounts days = countDays(rows);
  ASSERT_EQ(days.days.size(), 3u);
  EXPECT_EQ(days.days.at(QDate(2026, 3, 29))[0], 2);
  EXPECT_EQ(days.days.at(QDate(2026, 3, 30))[0], 1);
  EXPECT_EQ(days.days.at(QDate(1800, 1, 1))[0], 1);
  tzset();
}

TEST(StatsCounts, TheUnitFollowsTheSpanAndBarsCoverItWithTheEmptyOnes) {
  const struct {
    QDate first, last;
    TimeUnit unit;
  } spans[] = {
      {QDate(2027, 1, 1), QDate(2027, 1, 1), TimeUnit::day},
      {QDate(2027, 1, 1), QDate(2027, 1, 31), TimeUnit::day},
      {QDate(2027, 1, 1), QDate(2027, 2, 1), TimeUnit::week},
      {QDate(2027, 1, 1), QDate(2027, 7, 1), TimeUnit::week},  // 182 days
      {QDate(2027, 1, 1), QDate(2027, 7, 2), TimeUnit::month},
      {QDate(2026, 1, 1), QDate(2027, 1, 1), TimeUnit::month},
  };
  for (const auto& s : spans)
    EXPECT_EQ(timeUnitFor(s.first, s.last), s.unit) << s.first.daysTo(s.last);

  // Weeks begin on Monday; the week of New Year's Day 2027 (a Friday) began in 2026.
  EXPECT_EQ(unitStart(QDate(2027, 1, 1), TimeUnit::week), QDate(2026, 12, 28));
  EXPECT_EQ(unitStart(QDate(2027, 1, 4), TimeUnit::week), QDate(2027, 1, 4));
  EXPECT_EQ(unitStart(QDate(2027, 1, 10), TimeUnit::week), QDate(2027, 1, 4));
  EXPECT_EQ(unitStart(QDate(2028, 2, 29), TimeUnit::month), QDate(2028, 2, 1));

  DayCounts days;
  days.days[QDate(2026, 11, 30)][0] = 2;
  days.days[QDate(2027, 1, 1)][1] = 3;
  days.days[QDate(2027, 1, 2)][0] = 1;
  const QList<TimeBar> months = timeBars(days, TimeUnit::month);
  ASSERT_EQ(months.size(), 3);  // November, an empty December, January
  EXPECT_EQ(timeBarCaption(months[0], TimeUnit::month), "2026-11");
  EXPECT_EQ(months[0].total, 2);
  EXPECT_EQ(months[1].total, 0);
  EXPECT_EQ(months[2].total, 4);
  EXPECT_EQ(months[2].counts[0], 1);
  EXPECT_EQ(months[2].counts[1], 3);
  const QList<TimeBar> weeks = timeBars(days, TimeUnit::week);
  ASSERT_EQ(weeks.size(), 5);  // from the week of Nov 30 to that of Dec 28
  EXPECT_EQ(timeBarCaption(weeks.back(), TimeUnit::week), "2026-12-28");
  EXPECT_EQ(weeks.back().total, 4);
  EXPECT_EQ(timeBars(days, TimeUnit::day).size(), 34);
  EXPECT_TRUE(timeBars(DayCounts{}, TimeUnit::day).isEmpty());
}

TEST(StatsCounts, KeywordsAndProfilesLargestFirstAKeywordListedTwiceCountedOnce) {
  // "tv" is listed twice (two profiles hold it): one keyword of the table, or two.
  ResultRows rows = makeRows({{"tv", "http://a/", {}},
                              {"news", "http://b/", {}},
                              {"tv", "http://c/", {}},
                              {"radio", "http://d/", {}},
                              {"old", "http://e/", {}}});
  std::string entry;
  formEntryText(entry, u"t", u"http://f/", 0);
  rows.addRow(rows.putEntry(entry), rows.keywords().add("tv"));  // a second "tv" of the table
  const QList<NamedCount> keywords = countKeywords(rows);
  EXPECT_EQ(keywords, QList<NamedCount>({{"tv", 3}, {"news", 1}, {"old", 1}, {"radio", 1}}));

  const QHash<QString, QStringList> origin = {
      {"tv", {"Media", "Home", "Media"}}, {"news", {"Media"}}, {"radio", {"Home"}}};
  EXPECT_EQ(countProfiles(rows, origin, "No profile"),
            QList<NamedCount>({{"Home", 4}, {"Media", 4}, {"No profile", 1}}));
  EXPECT_TRUE(countKeywords(ResultRows()).isEmpty());
}

TEST(StatsCounts, TheSiteOfAnAddress) {
  const struct {
    const char* url;
    const char* site;
  } cases[] = {
      {"https://www.Example.org/a?b", "example.org"},
      {"http://example.org:8080/x", "example.org"},
      {"HTTP://user:pw@WWW.example.org:81", "example.org"},
      {"https://news.example.org/", "news.example.org"},
      {"https://www./", "www"},
      {"ftp://ftp.example.net/pub", "ftp.example.net"},
      {"http://[::1]:8080/", "[::1]"},
      // One site in either form; in its letters where the domain keeps look-alikes out.
      {"https://xn--bcher-kva.de/", "b\u00FCcher.de"},
      {"https://www.B\u00FCcher.de/", "b\u00FCcher.de"},
      {"https://xn--bcher-kva.example/", "xn--bcher-kva.example"},
      {"https://b\u00FCcher.example:8443/", "xn--bcher-kva.example"},
      {"https://example.org./", "example.org"},
      {"file:///home/a/page.html", "file:"},
      {"FILE:///C:/x.html", "file:"},
      {"about:blank", "about:"},
      {"chrome://settings/", "chrome:"},
      {"www.example.org/a", "example.org"},
      {"localhost:3000/app", "localhost"},
      {"", ""},
  };
  for (const auto& c : cases) {
    std::string bytes;
    appendFieldBytes(bytes, QString::fromUtf8(c.url));
    EXPECT_EQ(siteOf(bytes), QString::fromUtf8(c.site)) << c.url;
  }
}

TEST(StatsCounts, TheTopSitesThenOthers) {
  // Sites of 1 to 25 rows, each written two ways (letter case, "www.", a port).
  QList<Made> known;
  QList<QByteArray> urls;
  for (int site = 1; site <= 25; ++site)
    for (int n = 0; n < site; ++n)
      urls.append(QByteArray(n % 2 ? "http://X" : "https://www.x") + QByteArray::number(site) +
                  QByteArray(n % 2 ? ".example/" : ".example:443/a"));
  for (const QByteArray& u : std::as_const(urls)) known.append({"k", u.constData(), {}});
  const QList<NamedCount> sites = countSites(makeRows(known), 20);
  ASSERT_EQ(sites.size(), 21);
  EXPECT_EQ(sites[0], (NamedCount{"x25.example", 25}));
  EXPECT_EQ(sites[19], (NamedCount{"x6.example", 6}));
  EXPECT_EQ(sites[20], (NamedCount{"others", 1 + 2 + 3 + 4 + 5}));
  EXPECT_EQ(countSites(makeRows(known), 30).size(), 25);  // no "others" when all are listed

  EXPECT_EQ(percentText(1, 8), "12.5 %");
  EXPECT_EQ(percentText(2, 3), "66.7 %");
  EXPECT_EQ(percentText(0, 0), "0 %");
  EXPECT_EQ(percentText(5, 5), "100.0 %");
}

}  // namespace test
}  // namespace norvik

namespace norvik::test {

// Enough rows for the counts to share them among threads: each run's counts add up to the
// whole.
TEST(StatsCounts, ManyRowsCountedInRunsGiveTheWholeCounts) {
  const ScopedEnv tz("TZ", "UTC0");
  tzset();
  ResultRows rows;
  const qint64 start = utc(2026, 1, 1);
  constexpr int count = 600000;
  const RowKeyword* keyword = rows.keywords().intern(u"k");
  for (int i = 0; i < count; ++i) {
    std::string entry;
    formEntryText(entry, u"t", QStringLiteral("https://s%1.example/").arg(i % 7), i % 2);
    RowDetails details;
    if (i % 10 != 0) details.lastVisit = start + qint64(i % 5) * 86400000;
    rows.addRow(rows.putEntry(entry, &details), keyword);
  }
  const QList<NamedCount> sites = countSites(rows);
  ASSERT_EQ(sites.size(), 7);
  qint64 total = 0;
  for (const NamedCount& s : sites) {
    total += s.count;
    EXPECT_GE(s.count, count / 7) << s.name.toStdString();
  }
  EXPECT_EQ(total, count);
  const DayCounts days = countDays(rows);
  EXPECT_EQ(days.noTime, count / 10);
  ASSERT_EQ(days.days.size(), 5u);
  qint64 timed = 0;
  for (const auto& [day, counts] : days.days) timed += counts[0] + counts[1];
  EXPECT_EQ(timed, count - count / 10);
  // i % 5 == 0 and i % 10 != 0: the odd multiples of 5, all of group 1, on the first day.
  EXPECT_EQ(days.days.at(QDate(2026, 1, 1))[0], 0);
  EXPECT_EQ(days.days.at(QDate(2026, 1, 1))[1], count / 10);
  tzset();
}

}  // namespace norvik::test
