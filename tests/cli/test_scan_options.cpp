// SPDX-License-Identifier: GPL-3.0-or-later
// norvik-scan's options as the command line gives them: what each run is asked to do, and
// every refusal with its message and exit status (the subprocess tests see the same through
// the program).
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>

#include "cli/ScanOptions.h"
#include "scan/KeywordMatcher.h"
#include "support/TestSupport.h"

namespace norvik {
namespace {

Expected<ScanOptions, ArgumentError> parse(const QStringList& args) {
  return parseScanOptions(QStringList{QStringLiteral("norvik-scan")} + args);
}

class ScanOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }
  QString file(const QString& name, const QByteArray& bytes) {
    QString path = dir.filePath(name);
    test::writeFile(path, bytes);
    return path;
  }
  QTemporaryDir dir;
};

TEST_F(ScanOptionsTest, EveryRefusalHasItsMessageAndExitStatusTwo) {
  const QString empty = file(QStringLiteral("empty.nvk"), "");
  const QString blank = file(QStringLiteral("blank.nvk"), "\r\n\n\r\n");
  const QString tv = file(QStringLiteral("tv.nvk"), "tv\r\n");
  const QString missing = dir.filePath(QStringLiteral("missing.nvk"));
  const QString tooLong(KeywordMatcher::maxKeywordLength + 1, u'a');
  const struct {
    QStringList args;
    QString message;  // the whole message, or its start where it names a system's reason
    bool whole;
  } cases[] = {
      {{}, "no keywords given", true},
      {{"--unknown", "tv"}, "Unknown option 'unknown'.", true},
      {{"--profile"}, "Missing value after '--profile'.", true},
      {{"--home", "", "tv"}, "--home needs a folder name", true},
      {{"--list-sources", "tv"},
       "--list-sources takes no keywords and no other option than --home",
       true},
      {{"--list-sources", "--format", "csv"},
       "--list-sources takes no keywords and no other option than --home",
       true},
      {{"--format", "csv", "--format", "jsonl", "tv"}, "--format may be given once only", true},
      {{"--format", "xml", "tv"}, "unknown --format \"xml\": give dump, csv, jsonl or html", true},
      {{"--since", "2026-01-01", "--since", "2026-01-02", "tv"},
       "--since may be given once only",
       true},
      {{"--until", "yesterday", "tv"},
       "--until \"yesterday\" is no date: give YYYY-MM-DD, or a date and a time such as "
       "2026-01-01 18:30 or 2026-01-01T18:30:00Z",
       true},
      {{"--since", "2026-02-01", "--until", "2026-01-01", "tv"}, "--since is after --until", true},
      {{"--profile", tv, "--profile", tv}, "--profile may be given once only", true},
      {{"--profile", tv, "radio"}, "give either --profile or keywords, not both", true},
      {{"--profile", ""}, "--profile needs a file name", true},
      {{"--profile", missing},
       QStringLiteral("Cannot open file \"%1\"").arg(QDir::toNativeSeparators(missing)),
       false},
      {{"--profile", empty},
       QStringLiteral("the profile \"%1\" holds no keywords").arg(empty),
       true},
      {{"--profile", blank},
       QStringLiteral("the profile \"%1\" holds no keywords, only empty lines").arg(blank),
       true},
      {{"--", ""}, "no keywords given, only empty ones", true},
      {{"radio", "tv\r"},
       "a keyword cannot hold a line break; give each keyword as an argument of its own",
       true},
      {{"tv", tooLong},
       "keyword 2 is too long: a keyword may hold at most 33554432 characters",
       true},
      {{"--output", "a", "--output", "b", "tv"}, "--output may be given once only", true},
      {{"--output", "", "tv"}, "--output needs a file name", true},
      {{"--database", "a.db", "--database", "b.db", "tv"},
       "--database may be given once only",
       true},
  };
  for (const auto& c : cases) {
    const QString args = c.args.join(u' ').left(80);
    const auto parsed = parse(c.args);
    const ArgumentError* error = parsed ? nullptr : &parsed.error();
    ASSERT_NE(error, nullptr) << args.toStdString();
    EXPECT_EQ(error->exitCode, 2) << args.toStdString();
    if (c.whole)
      EXPECT_EQ(error->message, c.message) << args.toStdString();
    else
      EXPECT_TRUE(error->message.startsWith(c.message)) << error->message.toStdString();
  }
}

TEST_F(ScanOptionsTest, WhatARunIsAskedToDo) {
  const QString profile = file(QStringLiteral("News.nvk"), "weather\r\n\r\nsport\r\n");
  {
    // Help and version go before any other rule, save that of the parser itself.
    const auto help = parse({"--help", "--format", "xml"});
    ASSERT_TRUE(help.ok());
    EXPECT_EQ(help.value().action, ScanOptions::Action::help);
    const auto version = parse({"-version"});
    ASSERT_TRUE(version.ok());
    EXPECT_EQ(version.value().action, ScanOptions::Action::version);
  }
  {
    const auto parsed = parse({"--home", "/a", "--home", "/b", "--list-sources"});
    ASSERT_TRUE(parsed.ok());
    const ScanOptions& o = parsed.value();
    EXPECT_EQ(o.action, ScanOptions::Action::listSources);
    EXPECT_EQ(o.homes, QStringList({"/a", "/b"}));
  }
  {
    // The defaults: the dump lines on standard output, every visit, every line.
    const auto parsed = parse({"--", "--radio", "tv"});
    ASSERT_TRUE(parsed.ok());
    const ScanOptions& o = parsed.value();
    EXPECT_EQ(o.action, ScanOptions::Action::scan);
    EXPECT_EQ(o.keywords, QStringList({"--radio", "tv"}));
    EXPECT_EQ(o.format, OutputFormat::dump);
    EXPECT_FALSE(o.range.bounded());
    EXPECT_TRUE(o.outputFile.isEmpty());
    EXPECT_FALSE(o.database.has_value());
    EXPECT_FALSE(o.removeDuplicates);
    EXPECT_TRUE(o.homes.isEmpty());
    EXPECT_TRUE(o.profileFile.isEmpty());
  }
  {
    const auto parsed =
        parse({"--profile", profile, "--format", "jsonl", "--since", "2026-01-01", "--until",
               "2026-01-31", "--output", "out.jsonl", "--database", "", "--remove-duplicates"});
    ASSERT_TRUE(parsed.ok());
    const ScanOptions& o = parsed.value();
    EXPECT_EQ(o.profileFile, profile);
    EXPECT_EQ(o.keywords, QStringList({"weather", "", "sport"}));  // the profile's lines
    EXPECT_EQ(o.format, OutputFormat::jsonl);
    // Local days: from the start of the first to the end of the last.
    EXPECT_EQ(o.range.from, QDateTime(QDate(2026, 1, 1), QTime(0, 0)).toMSecsSinceEpoch());
    EXPECT_EQ(o.range.to, QDateTime(QDate(2026, 2, 1), QTime(0, 0)).toMSecsSinceEpoch() - 1);
    EXPECT_EQ(o.outputFile, "out.jsonl");
    ASSERT_TRUE(o.database.has_value());  // given, if empty: the database names the fault
    EXPECT_TRUE(o.database->isEmpty());
    EXPECT_TRUE(o.removeDuplicates);
  }
}

}  // namespace
}  // namespace norvik
