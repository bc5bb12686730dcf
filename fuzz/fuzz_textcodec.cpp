// SPDX-License-Identifier: GPL-3.0-or-later
// The text file codec: any bytes decode; the lines written back read as the same lines, but
// for what the code page cannot hold (here UTF-8: a lone surrogate, written as U+FFFD).
#include <QByteArray>
#include <QStringList>

#include "FuzzCheck.h"
#include "text/TextFile.h"

using namespace norvik;

namespace {

QString writable(QString text) {
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
      ++i;
      continue;
    }
    if (c.isSurrogate()) text[i] = QChar(0xFFFD);
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  const QString text = decodeText(bytes);
  FUZZ_CHECK(!text.contains(QChar(u'\0')));  // the text ends at the first NUL
  const QStringList lines = splitLines(text);
  for (const QString& line : lines) FUZZ_CHECK(!line.contains(u'\r') && !line.contains(u'\n'));

  const QByteArray written = encodeLines(lines);
  FUZZ_CHECK(lines.isEmpty() ? written.isEmpty() : written.endsWith("\r\n"));
  QStringList expected;
  for (const QString& line : lines) expected << writable(line);
  FUZZ_CHECK(splitLines(decodeText(written)) == expected);
  // What was written once is written alike again.
  FUZZ_CHECK(encodeLines(splitLines(decodeText(written))) == written);
  return 0;
}
