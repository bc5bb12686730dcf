// SPDX-License-Identifier: GPL-3.0-or-later
// The keyword matcher against containsText, the one match test: for keywords of letters
// with odd case mappings, marks and surrogate halves, and two texts of any bytes (as SQLite
// gives them) or of those letters, every layout finds exactly the keywords that
// containsText finds in the decoded texts.
#include <QStringList>

#include <vector>

#include "FuzzCheck.h"
#include "scan/KeywordMatcher.h"
#include "text/Text.h"

using namespace norvik;

namespace {

// Letters whose upper case is odd (sharp s, dotless and dotted i, a title-case digraph,
// final sigma, the Kelvin sign), the mark and the replacement character, and the halves of
// U+10428 and of its upper case U+10400.
const char16_t letters[] = {u'*',   u'a',   u'A',   u'b',   u' ',   u';',   0x00DF, 0x00E9,
                            0x00C9, 0x0131, 0x0130, u'i',   0x01C5, 0x01C6, 0x03C2, 0x03A3,
                            0x212A, u'k',   0xFEFF, 0xFFFD, 0xD801, 0xDC28, 0xDC00};

struct Reader {
  const uint8_t* data;
  size_t size, at = 0;
  bool more() const { return at < size; }
  uint8_t next() { return at < size ? data[at++] : 0; }
  QString letterText(int length) {
    QString s;
    for (int i = 0; i < length; ++i) s += QChar(letters[next() % std::size(letters)]);
    return s;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  QStringList keywords;
  const int count = 1 + in.next() % 6;
  for (int k = 0; k < count; ++k) keywords << in.letterText(in.next() % 6);
  // The texts: the rest of the input, cut where the next byte says; a byte that is odd
  // before it asks for texts of the letters above, as UTF-8, rather than for raw bytes.
  const bool asLetters = in.next() & 1;
  const uint8_t cutByte = in.next();
  const size_t rest = size - std::min(size, in.at);
  const size_t cut = cutByte % (rest + 1);
  QByteArray a, b;
  if (asLetters) {
    a = in.letterText(int(cut)).toUtf8();
    b = in.letterText(int(rest - cut)).toUtf8();
  } else {
    a = QByteArray(reinterpret_cast<const char*>(data + in.at), qsizetype(cut));
    b = QByteArray(reinterpret_cast<const char*>(data + in.at + cut), qsizetype(rest - cut));
  }
  const QString ta = decodeUtf8(a.constData(), a.size());
  const QString tb = decodeUtf8(b.constData(), b.size());

  std::vector<int> both, first;
  for (int k = 0; k < keywords.size(); ++k) {
    const bool inA = containsText(keywords[k], ta);
    if (inA) first.push_back(k);
    if (inA || containsText(keywords[k], tb)) both.push_back(k);
  }
  for (auto layout : {KeywordMatcher::Layout::dense, KeywordMatcher::Layout::sparse}) {
    const KeywordMatcher matcher(keywords, layout);
    KeywordSearch m(matcher);
    m.beginRow();
    m.feedUtf8Pair(a.constData(), a.size(), b.constData(), b.size());
    FUZZ_CHECK(m.hits() == both);
    m.beginRow();
    m.feedUtf8(a.constData(), a.size());
    FUZZ_CHECK(m.hits() == first);
    m.beginRow();
    m.feed(ta);
    m.feed(tb);
    FUZZ_CHECK(m.hits() == both);
  }
  return 0;
}
