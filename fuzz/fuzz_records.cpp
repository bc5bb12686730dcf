// SPDX-License-Identifier: GPL-3.0-or-later
// Record splitting: the lines and fields of any text, and the line of a record made of any
// fields, read back.
#include <QList>
#include <QSet>
#include <QStringList>
#include <QStringView>

#include "FuzzCheck.h"
#include "sources/UntCore.h"

using namespace norvik;

namespace {

QString flattened(QString text) {
  for (QChar& c : text)
    if (c == u'\r' || c == u'\n') c = u' ';
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = unitsOf(data, size);

  // Any text: no line holds a line break; the four fields and their separators are the line;
  // duplicate removal keeps each line once, first occurrences in order.
  const QList<QStringView> lines = splitLineViews(text);
  qsizetype covered = 0;
  for (const QStringView line : lines) {
    FUZZ_CHECK(!line.contains(u'\r') && !line.contains(u'\n'));
    covered += line.size();
    const RecordFields f = splitRecordFields(line);
    const qsizetype separators = std::min<qsizetype>(line.count(u';'), 3);
    FUZZ_CHECK(f.keyword.size() + f.title.size() + f.url.size() + f.group.size() + separators ==
               line.size());
    FUZZ_CHECK(!f.keyword.contains(u';') && !f.title.contains(u';') && !f.url.contains(u';'));
    if (separators == 3) {
      const QString rebuilt = f.keyword.toString() + u';' + f.title.toString() + u';' +
                              f.url.toString() + u';' + f.group.toString();
      FUZZ_CHECK(rebuilt == line);
    }
    if (const auto code = parseGroupCode(f.group)) {
      FUZZ_CHECK(parseGroupCode(QString::number(*code)) == *code);
    }
  }
  FUZZ_CHECK(covered <= text.size());
  QList<QStringView> unique = lines;
  removeDuplicateLines(unique);
  FUZZ_CHECK(QSet<QStringView>(lines.begin(), lines.end()).size() == unique.size());
  for (qsizetype i = 0, j = 0; i < lines.size(); ++i) {
    if (j < unique.size() && lines[i] == unique[j]) ++j;
    if (i == lines.size() - 1) FUZZ_CHECK(j == unique.size());
  }

  // A record of fields cut from the text at its first three NULs, and a group code from its
  // first four bytes: one line, whose fields are the escaped, flattened fields.
  const QStringList parts = text.split(QChar(u'\0'));
  const QString keyword = parts.value(0), title = parts.value(1), url = parts.value(2);
  int code = 0;
  for (size_t i = 0; i < 4 && i < size; ++i) code = int(unsigned(code) << 8 | data[i]);
  const QString record = recordLine(keyword, title, url, code);
  const QList<QStringView> recordLines = splitLineViews(record);
  FUZZ_CHECK(recordLines.size() == 1 && record.endsWith(QLatin1String("\r\n")));
  const RecordFields f = splitRecordFields(recordLines[0]);
  FUZZ_CHECK(f.keyword == escapeField(flattened(keyword)));
  FUZZ_CHECK(f.title == escapeField(flattened(title)));
  FUZZ_CHECK(f.url == escapeField(flattened(url)));
  FUZZ_CHECK(parseGroupCode(f.group) == code);
  return 0;
}
