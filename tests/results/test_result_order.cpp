// SPDX-License-Identifier: GPL-3.0-or-later
// The list's order and filter over compact rows, without a window: the text order, the
// radix sort against a plain stable sort with the same comparison, merging rows into a
// sorted list, and the filter's letter-case rule.
#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <algorithm>
#include <numeric>
#include <vector>

#include "records/ResultRows.h"
#include "results/ResultOrder.h"

namespace norvik::test {

namespace {

std::string utf8(const QString& text) {
  std::string out;
  appendFieldBytes(out, text);
  return out;
}

std::vector<int> iota(size_t n) {
  std::vector<int> v(n);
  std::iota(v.begin(), v.end(), 0);
  return v;
}

// The order a plain stable sort gives with compareRows: what the radix sort must give.
std::vector<int> referenceOrder(const ResultRows& rows, std::vector<int> places, int column,
                                bool descending) {
  std::stable_sort(places.begin(), places.end(), [&](int a, int b) {
    const int c = compareRows(rows.at(a), rows.at(b), column);
    return descending ? c > 0 : c < 0;
  });
  return places;
}

// Texts that share long beginnings, differ in letter case only, repeat, hold letters outside
// ASCII (whose upper-case forms are longer or shorter in UTF-8), or are empty.
QString randomText(QRandomGenerator& random) {
  static const char16_t* const pieces[] = {u"https://www.example.com/",
                                           u"HTTPS://WWW.EXAMPLE.COM/",
                                           u"news",
                                           u"News",
                                           u"NEWS",
                                           u"\u00E9cole",
                                           u"\u00C9COLE",
                                           u"stra\u00DFe",
                                           u"\u0131",
                                           u"I",
                                           u"i",
                                           u"\u0250",
                                           u"\U0001D400",
                                           u"z",
                                           u"Z",
                                           u"",
                                           u"page ",
                                           u"\u00FF",
                                           u"~",
                                           u"a"};
  QString text;
  const int n = int(random.bounded(5));
  for (int i = 0; i < n; ++i) text += QString::fromUtf16(pieces[random.bounded(20)]);
  return text;
}

ResultRows randomRows(int n, quint32 seed) {
  QRandomGenerator random(seed);
  QList<ResultRow> rows;
  for (int i = 0; i < n; ++i)
    rows.append({randomText(random), randomText(random), randomText(random), 0});
  return ResultRows::fromRows(rows);
}

}  // namespace

TEST(ResultOrder, TextsSortByFoldedLettersThenByTheirBytes) {
  struct Case {
    const char16_t* a;
    const char16_t* b;
    int order;  // the sign of compareSortTexts(a, b)
  } const cases[] = {
      {u"apple", u"Banana", -1},          // letters folded: not "B" < "a" as bytes are
      {u"Zebra", u"apple", 1},            //
      {u"Apple", u"apple", -1},           // equal when folded: the bytes decide, "A" before "a"
      {u"apple", u"apple", 0},            //
      {u"ab", u"abc", -1},                // a beginning before the longer text
      {u"", u"a", -1},                    //
      {u"abcdefgh1", u"ABCDEFGH2", -1},   // past the first eight bytes
      {u"\u00E9cole", u"\u00C9COLE", 1},  // folded equal; the bytes of "É" come first
      {u"\u00E9cole", u"f", 1},           // "É" after the ASCII letters, as its code point
      {u"stra\u00DFe", u"STRASSE", 1},    // a sharp s stays one letter, after "S"
      {u"\u0131", u"I", 1},               // dotless i folds to "I"; the bytes decide
      {u"\u0131", u"J", -1},              //
      {u"\U0001D400", u"\uFFFD", 1},      // code point order, not the order of UTF-16 units
  };
  for (const Case& c : cases) {
    const std::string a = utf8(QString::fromUtf16(c.a)), b = utf8(QString::fromUtf16(c.b));
    const int got = compareSortTexts(a, b);
    EXPECT_EQ((got > 0) - (got < 0), c.order) << a << " | " << b;
    const int back = compareSortTexts(b, a);
    EXPECT_EQ((back > 0) - (back < 0), -c.order) << b << " | " << a;
  }
}

TEST(ResultOrder, TheRadixSortGivesThePlainStableSortsOrderForEveryColumnAndDirection) {
  // Small sets, and one large enough to be shared among threads (its runs too).
  for (const int n : {2, 17, 1000, 150000}) {
    const ResultRows rows = randomRows(n, quint32(n));
    for (int column = 0; column < 3; ++column)
      for (const bool descending : {false, true}) {
        // Every row, and every third row (places that are not 0, 1, 2...).
        std::vector<int> all = iota(size_t(n)), some;
        for (int i = 0; i < n; i += 3) some.push_back(i);
        for (std::vector<int>* places : {&all, &some}) {
          std::vector<int> sorted = *places;
          sortOrdinals(sorted, rows, column, descending);
          ASSERT_EQ(sorted, referenceOrder(rows, *places, column, descending))
              << n << " rows, column " << column << (descending ? " descending" : " ascending");
        }
      }
  }
}

TEST(ResultOrder, RowsMergedIntoASortedListGoWhereASortOfAllWouldPutThem) {
  const ResultRows rows = randomRows(3000, 7);
  for (const bool descending : {false, true}) {
    for (const size_t split : {size_t(0), size_t(1), size_t(1500), size_t(2999)}) {
      std::vector<int> before(iota(split)), added;
      for (int i = int(split); i < 3000; ++i) added.push_back(i);
      sortOrdinals(before, rows, 1, descending);
      sortOrdinals(added, rows, 1, descending);
      mergeSorted(before, added, rows, 1, descending);
      EXPECT_EQ(before, referenceOrder(rows, iota(3000), 1, descending)) << split;
    }
  }
}

TEST(ResultOrder, TheFilterFindsTheTextInKeywordTitleOrAddressWithLetterCaseFolded) {
  const ResultRows rows = ResultRows::fromRows({
      {"news", "Morning paper", "http://a.example/", 0},          // 0: the keyword
      {"tv", "Evening NEWS", "http://b.example/", 0},             // 1: the title
      {"tv", "Weather", "http://NEWS.example/", 1},               // 2: the address
      {"tv", "Sport", "http://c.example/", 1},                    // 3: none
      {"tv", "Caf\u00C9 \\comma\\ bar", "http://d.example/", 2},  // 4: escaped ";"
      {"radio", "\u0131nfo", "http://e.example/", 2},             // 5: dotless i
  });
  struct Case {
    const char16_t* text;
    std::vector<uint8_t> pass;
  } const cases[] = {
      {u"news", {1, 1, 1, 0, 0, 0}},      {u"NeWs", {1, 1, 1, 0, 0, 0}},
      {u"caf\u00E9", {0, 0, 0, 0, 1, 0}},  // outside ASCII, folded both ways
      {u"; bar", {0, 0, 0, 0, 1, 0}},      // a ";" finds what the list shows as "\comma\"
      {u"\\comma\\", {0, 0, 0, 0, 1, 0}},  // and so does the escape itself
      {u"INFO", {0, 0, 0, 0, 0, 1}},       // "ı" folds to "I", as the matcher folds it
      {u"radio", {0, 0, 0, 0, 0, 1}},      //
      {u"nothing", {0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    RowFilter filter(QString::fromUtf16(c.text));
    std::vector<uint8_t> pass(6, 0);
    filter.test(rows, 0, pass, false);
    EXPECT_EQ(pass, c.pass) << QString::fromUtf16(c.text).toStdString();
  }
}

TEST(ResultOrder, ANarrowerFilterTestsOnlyTheRowsThatPassedAndGivesWhatAFullTestGives) {
  const ResultRows rows = randomRows(400000, 3);  // shared among threads
  RowFilter wide(QStringLiteral("new")), narrow(QStringLiteral("NEWS\u00E9"));
  EXPECT_TRUE(narrow.narrows(wide));
  EXPECT_FALSE(wide.narrows(narrow));
  EXPECT_FALSE(RowFilter(QStringLiteral("ews")).narrows(RowFilter(QStringLiteral("new"))));
  std::vector<uint8_t> step(size_t(rows.size()), 0), full(size_t(rows.size()), 0);
  wide.test(rows, 0, step, false);
  const auto wideCount = std::count(step.begin(), step.end(), 1);
  narrow.test(rows, 0, step, true);
  narrow.test(rows, 0, full, false);
  EXPECT_EQ(step, full);
  const auto narrowCount = std::count(full.begin(), full.end(), 1);
  EXPECT_GT(narrowCount, 0);
  EXPECT_LT(narrowCount, wideCount);
  // Rows that failed the wider filter are not looked at again: one marked as passing stays.
  std::vector<uint8_t> marked(size_t(rows.size()), 0);
  narrow.test(rows, 0, marked, true);
  EXPECT_EQ(std::count(marked.begin(), marked.end(), 1), 0);
}

}  // namespace norvik::test
