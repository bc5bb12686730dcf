// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ScanOptions.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <algorithm>
#include <utility>

#include "scan/KeywordMatcher.h"
#include "text/TextFile.h"

namespace norvik {

namespace {

// An empty keyword matches nothing: a list of empty ones would search for nothing.
bool hasKeyword(const QStringList& keywords) {
  return std::any_of(keywords.begin(), keywords.end(),
                     [](const QString& k) { return !k.isEmpty(); });
}

ArgumentError refused(const QString& message) {
  return {message, exitBadArguments};
}

}  // namespace

Expected<ScanOptions, ArgumentError> parseScanOptions(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
  const QCommandLineOption version(QStringLiteral("version"), QString());
  const QCommandLineOption profile(QStringLiteral("profile"), QString(), QStringLiteral("FILE"));
  const QCommandLineOption duplicates(QStringLiteral("remove-duplicates"), QString());
  const QCommandLineOption output(QStringLiteral("output"), QString(), QStringLiteral("FILE"));
  const QCommandLineOption sources(QStringLiteral("list-sources"), QString());
  const QCommandLineOption format(QStringLiteral("format"), QString(), QStringLiteral("FORMAT"));
  const QCommandLineOption since(QStringLiteral("since"), QString(), QStringLiteral("DATE"));
  const QCommandLineOption until(QStringLiteral("until"), QString(), QStringLiteral("DATE"));
  const QCommandLineOption home(QStringLiteral("home"), QString(), QStringLiteral("DIR"));
  const QCommandLineOption database(QStringLiteral("database"), QString(),
                                    QStringLiteral("TARGET"));
  for (const QCommandLineOption* option : {&help, &version, &profile, &duplicates, &output,
                                           &sources, &format, &since, &until, &home, &database})
    parser.addOption(*option);
  parser.addPositionalArgument(QStringLiteral("keyword"), QString());

  ScanOptions options;
  if (!parser.parse(arguments)) return refused(parser.errorText());
  if (parser.isSet(help)) {
    options.action = ScanOptions::Action::help;
    return options;
  }
  if (parser.isSet(version)) {
    options.action = ScanOptions::Action::version;
    return options;
  }

  options.homes = parser.values(home);
  for (const QString& dir : std::as_const(options.homes))
    if (dir.isEmpty()) return refused(QStringLiteral("--home needs a folder name"));

  if (parser.isSet(sources)) {
    if (parser.isSet(profile) || parser.isSet(duplicates) || parser.isSet(output) ||
        parser.isSet(format) || parser.isSet(since) || parser.isSet(until) ||
        parser.isSet(database) || !parser.positionalArguments().isEmpty())
      return refused(
          QStringLiteral("--list-sources takes no keywords and no other option than --home"));
    options.action = ScanOptions::Action::listSources;
    return options;
  }

  const QStringList formats = parser.values(format);
  if (formats.size() > 1) return refused(QStringLiteral("--format may be given once only"));
  if (!formats.isEmpty()) {
    const std::optional<OutputFormat> named = parseOutputFormat(formats.constFirst());
    if (!named)
      return refused(QStringLiteral("unknown --format \"%1\": give dump, csv, jsonl or html")
                         .arg(formats.constFirst()));
    options.format = *named;
  }

  for (const auto& [option, last] : {std::pair(&since, false), std::pair(&until, true)}) {
    const QStringList values = parser.values(*option);
    const QString name = option->names().constFirst();
    if (values.size() > 1) return refused(QStringLiteral("--%1 may be given once only").arg(name));
    if (values.isEmpty()) continue;
    const auto bound = parseVisitBound(values.constFirst(), last);
    if (!bound)
      return refused(QStringLiteral("--%1 \"%2\" is no date: give YYYY-MM-DD, or a date and a "
                                    "time such as 2026-01-01 18:30 or 2026-01-01T18:30:00Z")
                         .arg(name, values.constFirst()));
    (last ? options.range.to : options.range.from) = *bound;
  }
  if (options.range.from && options.range.to && *options.range.from > *options.range.to)
    return refused(QStringLiteral("--since is after --until"));

  QStringList keywords = parser.positionalArguments();
#ifndef _WIN32
  // Keywords are texts, not names: their bytes are decoded as the system's texts are.
  for (QString& k : keywords) k = QString::fromLocal8Bit(encodeFileName(k));
#endif
  if (parser.isSet(profile)) {
    const QStringList files = parser.values(profile);
    if (files.size() > 1) return refused(QStringLiteral("--profile may be given once only"));
    if (!keywords.isEmpty())
      return refused(QStringLiteral("give either --profile or keywords, not both"));
    options.profileFile = files.constFirst();
    if (options.profileFile.isEmpty())
      return refused(QStringLiteral("--profile needs a file name"));
    const auto lines = readTextLines(options.profileFile, NulByte::refused);
    if (!lines) return refused(lines.error().message());
    if (lines->isEmpty())
      return refused(
          QStringLiteral("the profile \"%1\" holds no keywords").arg(options.profileFile));
    if (!hasKeyword(*lines))
      return refused(QStringLiteral("the profile \"%1\" holds no keywords, only empty lines")
                         .arg(options.profileFile));
    keywords = *lines;
  } else if (keywords.isEmpty()) {
    return refused(QStringLiteral("no keywords given"));
  } else {
    // The keyword text is cut into lines again by the scan: a line break would make two
    // keywords of one.
    for (const QString& k : std::as_const(keywords))
      if (k.contains(u'\r') || k.contains(u'\n'))
        return refused(
            QStringLiteral("a keyword cannot hold a line break; give each keyword as an "
                           "argument of its own"));
    if (!hasKeyword(keywords)) return refused(QStringLiteral("no keywords given, only empty ones"));
  }
  if (const qsizetype tooLong = KeywordMatcher::tooLongKeyword(keywords))
    return refused(
        QStringLiteral("keyword %1 is too long: a keyword may hold at most %2 "
                       "characters")
            .arg(QString::number(tooLong), QString::number(KeywordMatcher::maxKeywordLength)));
  options.keywords = std::move(keywords);

  const QStringList outputs = parser.values(output);
  if (outputs.size() > 1) return refused(QStringLiteral("--output may be given once only"));
  options.outputFile = outputs.value(0);
  if (parser.isSet(output) && options.outputFile.isEmpty())
    return refused(QStringLiteral("--output needs a file name"));

  const QStringList databases = parser.values(database);
  if (databases.size() > 1) return refused(QStringLiteral("--database may be given once only"));
  if (!databases.isEmpty()) options.database = databases.constFirst();
  options.removeDuplicates = parser.isSet(duplicates);
  return options;
}

}  // namespace norvik
