// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QRandomGenerator>

#include "scan/KeywordMatcher.h"
#include "scan/UntScanThread.h"
#include "support/Printers.h"

using namespace norvik;

namespace {

std::vector<int> expectedHits(const QStringList& keywords, const QStringList& texts) {
  std::vector<int> hits;
  for (int k = 0; k < keywords.size(); ++k) {
    bool found = false;
    for (const QString& t : texts) found = found || containsText(keywords[k], t);
    if (found) hits.push_back(k);
  }
  return hits;
}

// Letters whose case mappings are odd: sharp s, dotless and dotted i, a title-case digraph,
// capital sharp s, a letter whose upper case is longer in UTF-8, noncharacters, the mark,
// and the halves of letters outside the basic plane (U+10428 and its upper case U+10400), so
// that random texts hold both surrogate pairs and lone surrogates.
const char16_t alphabetUnits[] = {u'a',   u'A',   u'b',   u'B',   u' ',   0x00DF, 0x00E9,
                                  0x00C9, 0x0131, 0x0130, u'i',   0x01C5, 0x01C6, 0xD801,
                                  0xDC28, 0xD801, 0xDC00, 0xDC28, u'x'};
const QString alphabet = QString::fromUtf16(alphabetUnits, std::size(alphabetUnits));

QString randomText(QRandomGenerator& rng, int maxLen) {
  QString s;
  const int n = int(rng.bounded(maxLen + 1));
  for (int i = 0; i < n; ++i) s += alphabet[int(rng.bounded(int(alphabet.size())))];
  return s;
}

}  // namespace

TEST(KeywordMatcher, OverlappingKeywordsDuplicatesAndEmptyOnes) {
  const QStringList keys = {"he", "she", "", "his", "HERS", "He", "she"};
  KeywordMatcher m(keys);
  KeywordSearch mSearch(m);
  mSearch.beginRow();
  mSearch.feed(u"uSHers");
  EXPECT_EQ(mSearch.hits(), std::vector<int>({0, 1, 4, 5, 6}));
  mSearch.beginRow();
  mSearch.feed(u"nothing");
  EXPECT_FALSE(mSearch.hasHits());
  EXPECT_TRUE(mSearch.hits().empty());
  EXPECT_TRUE(KeywordMatcher(QStringList{"", ""}).empty());
}

TEST(KeywordMatcher, TwoTextsOfOneRowGiveOneHitPerKeyword) {
  KeywordMatcher m({"tv", "news", "zz"});
  KeywordSearch mSearch(m);
  mSearch.beginRow();
  mSearch.feedUtf8("http://tv.example/news", 22);
  mSearch.feed(u"TV News");
  EXPECT_EQ(mSearch.hits(), std::vector<int>({0, 1}));
}

TEST(KeywordMatcher, EqualsContainsTextOnRandomTexts) {
  QRandomGenerator rng(42);
  for (auto layout : {KeywordMatcher::Layout::dense, KeywordMatcher::Layout::sparse}) {
    for (int round = 0; round < 300; ++round) {
      QStringList keys;
      const int nk = 1 + int(rng.bounded(12));
      for (int i = 0; i < nk; ++i) keys << randomText(rng, 4);
      KeywordMatcher m(keys, layout);
      KeywordSearch mSearch(m);
      EXPECT_EQ(m.isDense(), layout == KeywordMatcher::Layout::dense);
      for (int t = 0; t < 20; ++t) {
        const QString a = randomText(rng, 30), b = randomText(rng, 30);
        mSearch.beginRow();
        mSearch.feed(a);
        mSearch.feed(b);
        ASSERT_EQ(mSearch.hits(), expectedHits(keys, {a, b}))
            << keys.join('|').toStdString() << " / " << a.toStdString() << " / " << b.toStdString();
      }
    }
  }
}

TEST(KeywordMatcher, Utf8TextEqualsContainsTextOnItsDecodedForm) {
  QRandomGenerator rng(5);
  for (auto layout : {KeywordMatcher::Layout::dense, KeywordMatcher::Layout::sparse}) {
    for (int round = 0; round < 200; ++round) {
      QStringList keys;
      for (int i = 0; i < 6; ++i) keys << randomText(rng, 3);
      KeywordMatcher m(keys, layout);
      KeywordSearch mSearch(m);
      auto randomBytes = [&] {
        // Mostly ASCII, as most addresses and titles are; now and then other letters, and
        // bytes that are not UTF-8 at all.
        QByteArray bytes = rng.bounded(2) ? randomText(rng, 20).toUtf8() : QByteArray();
        // Long runs too: a long ASCII text is walked in two halves.
        const int run = int(rng.bounded(4) == 0 ? rng.bounded(400) : rng.bounded(20));
        for (int i = run; i > 0; --i) bytes += "aAbBx "[rng.bounded(6)];
        if (rng.bounded(3) == 0)
          bytes.insert(int(rng.bounded(int(bytes.size()) + 1)), char(0x80 + rng.bounded(0x80)));
        return bytes;
      };
      for (int t = 0; t < 20; ++t) {
        const QByteArray a = randomBytes(), b = randomBytes();
        const QString da = decodeUtf8(a.constData(), a.size());
        const QString db = decodeUtf8(b.constData(), b.size());
        mSearch.beginRow();
        mSearch.feedUtf8(a.constData(), a.size());
        ASSERT_EQ(mSearch.hits(), expectedHits(keys, {da})) << a.toHex().toStdString();
        mSearch.beginRow();
        mSearch.feedUtf8Pair(a.constData(), a.size(), b.constData(), b.size());
        ASSERT_EQ(mSearch.hits(), expectedHits(keys, {da, db}))
            << a.toHex().toStdString() << " / " << b.toHex().toStdString();
      }
    }
  }
  EXPECT_EQ(decodeUtf8("a\xFF"
                       "b",
                       3),
            QString::fromUtf16(u"a\uFFFDb"));
}

TEST(KeywordMatcher, ManyKeywordsStillMatchExactly) {
  QStringList keys;
  for (int i = 0; i < 1000; ++i) keys << QString("word%1").arg(i * 7919 % 100000);
  KeywordMatcher m(keys);
  KeywordSearch mSearch(m);
  EXPECT_TRUE(m.isDense());
  const QString text = "http://example.com/WORD7919/and/word15838x";
  mSearch.beginRow();
  mSearch.feed(text);
  EXPECT_EQ(mSearch.hits(), expectedHits(keys, {text}));
  EXPECT_FALSE(mSearch.hits().empty());
}

TEST(KeywordMatcher, AKeywordAnywhereInALongTextIsFound) {
  // A long text is walked in two halves; a keyword across the cut must not be missed.
  KeywordMatcher m({"AbCdEfG", "zz"});
  KeywordSearch mSearch(m);
  for (int n : {80, 81, 200, 201}) {
    for (int at = 0; at + 7 <= n; ++at) {
      QByteArray text(n, 'x');
      text.replace(at, 7, "aBcDeFg");
      for (const QByteArray& tail : {QByteArray(), QByteArray("\xC3\xA9z")}) {
        const QByteArray bytes = text + tail;
        mSearch.beginRow();
        mSearch.feedUtf8(bytes.constData(), bytes.size());
        ASSERT_EQ(mSearch.hits(), std::vector<int>({0})) << n << " " << at;
        mSearch.beginRow();
        mSearch.feedUtf8Pair("zz", 2, bytes.constData(), bytes.size());
        ASSERT_EQ(mSearch.hits(), std::vector<int>({0, 1})) << n << " " << at;
      }
    }
  }
}

TEST(KeywordMatcher, AByteOrderMarkIsMatchedAsItIsDecoded) {
  // A text is walked from its start and, past a byte that is not UTF-8, decoded for the rest;
  // a mark at the start of that rest is a character as anywhere else.
  const struct {
    QStringView keyword;
    QByteArray text, other;  // fed together, as the address and title of one row
    bool hit;
  } cases[] = {
      {u"*\uFEFF\uFFFD", "*\xEF\xBB\xBF\xEF\xBB\xBF\xFF", "*", false},
      {u"*\uFEFF\uFEFF\uFFFD", "*\xEF\xBB\xBF\xEF\xBB\xBF\xFF", "*", true},
      {u"\uFEFF\uFEFF", "\xEF\xBB\xBF\xEF\xBB\xBFx", "", true},
      {u"\uFEFFx", "\xEF\xBB\xBF\xEF\xBB\xBFx\xFF", "", true},
  };
  for (const auto& c : cases) {
    const QString keyword = c.keyword.toString();
    const QString text = decodeUtf8(c.text.constData(), c.text.size());
    EXPECT_EQ(containsText(keyword, text), c.hit) << c.text.toHex().toStdString();
    for (auto layout : {KeywordMatcher::Layout::dense, KeywordMatcher::Layout::sparse}) {
      KeywordMatcher m({keyword}, layout);
      KeywordSearch mSearch(m);
      mSearch.beginRow();
      mSearch.feedUtf8Pair(c.text.constData(), c.text.size(), c.other.constData(), c.other.size());
      EXPECT_EQ(mSearch.hasHits(), c.hit) << c.text.toHex().toStdString();
    }
  }
  EXPECT_EQ(decodeUtf8("\xEF\xBB\xBF\xEF\xBB\xBFx", 7), QStringView(u"\uFEFF\uFEFFx").toString());
}

TEST(KeywordMatcher, ABuildAskedToStopEndsThereAndMatchesNothing) {
  // One huge keyword: the build asks now and then whether to go on.
  const QStringList keys = {QString(1 << 22, u'a'), "b"};
  int asked = 0;
  KeywordMatcher stopped(keys, KeywordMatcher::Layout::automatic, [&] { return ++asked == 2; });
  EXPECT_TRUE(stopped.stopped());
  EXPECT_TRUE(stopped.empty());
  EXPECT_EQ(asked, 2);  // not asked again once it said so
  KeywordSearch stoppedSearch(stopped);
  stoppedSearch.beginRow();
  stoppedSearch.feed(u"ab");
  EXPECT_FALSE(stoppedSearch.hasHits());

  asked = 0;
  KeywordMatcher built(keys, KeywordMatcher::Layout::automatic, [&] { return ++asked < 0; });
  EXPECT_FALSE(built.stopped());
  EXPECT_GT(asked, 2);
  KeywordSearch builtSearch(built);
  builtSearch.beginRow();
  builtSearch.feed(u"xbx");
  EXPECT_EQ(builtSearch.hits(), std::vector<int>({1}));
}

TEST(KeywordMatcher, AKeywordPastTheLimitIsFoundBeforeAnythingIsBuilt) {
  const qsizetype limit = KeywordMatcher::maxKeywordLength;
  EXPECT_EQ(limit, qsizetype(33554432));  // as --help and README say
  EXPECT_EQ(KeywordMatcher::tooLongKeyword({}), 0);
  EXPECT_EQ(KeywordMatcher::tooLongKeyword({"a", QString(limit, u'k')}), 0);
  EXPECT_EQ(KeywordMatcher::tooLongKeyword({"a", "b", QString(limit + 1, u'k'), "c"}), 3);
}
