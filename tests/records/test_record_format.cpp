// SPDX-License-Identifier: GPL-3.0-or-later
// The record format: odd fields through a line and back, the UTF-8 form of a line against its
// text form, and the dump file's bytes written whole against written line by line.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QString>

#include <climits>
#include <cstring>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "records/RecordFormat.h"
#include "records/RecordWriter.h"
#include "scan/KeywordMatcher.h"
#include "scan/ScanTestSupport.h"
#include "text/Text.h"
#include "text/TextFile.h"

using namespace norvik;
using namespace norvik::test;

TEST(RecordFormat, OddFieldsMakeOneLineOfFourFieldsThatReadBack) {
  const QString nul = QString(QChar(u'\0'));
  const QString lone = QString(QChar(0xD800));  // a lone surrogate
  const QString mark = QString(QChar(0xFEFF));
  const struct {
    QString text;
    QString field;  // as the line holds it
    QString back;   // unescaped: what is opened or copied
  } cases[] = {
      {"plain", "plain", "plain"},
      {"", "", ""},
      {"a;b", "a\\comma\\b", "a;b"},
      {";", "\\comma\\", ";"},
      {";;", "\\comma\\\\comma\\", ";;"},
      {"line\rbreak", "line break", "line break"},
      {"line\nbreak", "line break", "line break"},
      {"\r\n", "  ", "  "},
      // A "\comma\" that was there already cannot be told from an escaped ";".
      {"x\\comma\\y", "x\\comma\\y", "x;y"},
      {"nul" + nul + "inside", "nul" + nul + "inside", "nul" + nul + "inside"},
      {"half " + lone, "half " + lone, "half " + lone},
      {mark + "mark", mark + "mark", mark + "mark"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(u8(c.text));
    EXPECT_EQ(recordField(c.text), c.field);
    EXPECT_EQ(unescapeField(c.field), c.back);
    for (const int code : {0, 9, -3, 2147483647}) {
      // The same odd text in every field.
      const QString line = recordLine(c.text, c.text, c.text, code);
      const QList<QStringView> lines = splitLineViews(line);
      ASSERT_EQ(lines.size(), 1);
      EXPECT_EQ(lines[0].size() + 2, line.size());  // the CR LF alone ends it
      const RecordFields f = splitRecordFields(lines[0]);
      EXPECT_EQ(f.keyword.toString(), c.field);
      EXPECT_EQ(f.title.toString(), c.field);
      EXPECT_EQ(f.url.toString(), c.field);
      EXPECT_EQ(parseGroupCode(f.group), code);
      // The line of fields escaped already is the same line.
      QString joined;
      joinRecord(joined, f.keyword, f.title, f.url, *parseGroupCode(f.group));
      EXPECT_EQ(joined, line);
    }
  }
}

TEST(RecordFormat, TheGroupCodeIsAThirtyTwoBitIntegerOrNothing) {
  const struct {
    const char* text;
    std::optional<int> code;
  } cases[] = {
      {"0", 0},
      {"9", 9},
      {"+5", 5},
      {"-2147483648", INT_MIN},
      {"2147483647", INT_MAX},
      {"2147483648", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"1 ", std::nullopt},
      {"d;2", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parseGroupCode(QString::fromLatin1(c.text)), c.code);
  }
}

TEST(RecordFormat, TheUtf8LineIsTheTextLineInUtf8) {
  // SQLite's bytes, valid or not: the line formed from them without decoding is the UTF-8
  // of the line formed from their text, so the console and the window cannot disagree.
  const char* const bytes[] = {
      "plain",
      "semi;colon;",
      "cr\rlf\nboth\r\n",
      "\\comma\\",
      "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",  // two, three and four bytes
      "\xEF\xBB\xBFmark first",
      "bad \xFF byte",
      "cut \xE2\x82",        // a sequence cut short
      "over \xC0\xAF long",  // an overlong "/"
      "surrogate \xED\xA0\x80",
      "above \xF4\x90\x80\x80",
      "bad;and\rodd \xFE",
  };
  for (const char* keyword : {"kw", "k;w", "k\rw"}) {
    for (const char* title : bytes) {
      for (const char* url : bytes) {
        SCOPED_TRACE(std::string(keyword) + " | " + title + " | " + url);
        std::string utf8 = recordHeadUtf8(QString::fromUtf8(keyword));
        appendRecordTailUtf8(utf8, title, qsizetype(std::strlen(title)), url,
                             qsizetype(std::strlen(url)), 7);
        const QString line =
            recordLine(QString::fromUtf8(keyword), decodeUtf8(title, qsizetype(std::strlen(title))),
                       decodeUtf8(url, qsizetype(std::strlen(url))), 7);
        ASSERT_EQ(utf8, platform::toUtf8(line.toStdU16String()));
      }
    }
  }
}

TEST(RecordFormat, ADumpFileWrittenLineByLineHasTheBytesOfTheTextWrittenWhole) {
  if (!platform::ansiIsUtf8()) GTEST_SKIP() << "the lines below are UTF-8";
  const QString nul = QString(QChar(u'\0'));
  const struct {
    const char* what;
    QList<ResultRow> rows;
  } cases[] = {
      {"no rows", {}},
      {"plain rows", {{"kw", "t", "u", 0}, {"kw2", "t2", "u2", 9}}},
      {"a NUL in a title", {{"kw", "a" + nul + "b", "u", 1}, {"kw", nul, nul, 2}}},
      // A first line whose bytes begin like a mark: the file is UTF-8 with a mark.
      {"a mark first", {{QString(QChar(0xFEFF)) + "kw", "t", "u", 0}, {"kw", "t", "u", 3}}},
      {"a mark later", {{"kw", "t", "u", 0}, {QString(QChar(0xFEFF)) + "kw", "t", "u", 3}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    RecordWriter writer(&out, false, RecordWriter::Form::dumpFile);
    QString text;
    for (const ResultRow& r : c.rows) {
      writer.addLine(r.keyword, r.title, r.url, r.group);
      joinRecord(text, r.keyword, r.title, r.url, r.group);
    }
    ASSERT_TRUE(writer.flush());
    const QByteArray whole = dumpFileBytes(text);
    EXPECT_EQ(out.data(), whole);
    // Read back, the text is the rows' lines, a NUL as a space.
    QString expected = text;
    expected.replace(QChar(u'\0'), QChar(u' '));
    EXPECT_EQ(decodeText(whole), expected);
  }
}
