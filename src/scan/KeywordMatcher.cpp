#include "scan/KeywordMatcher.h"

#include <QChar>
#include <QHash>

#include <algorithm>
#include <cstring>

#include "text/Text.h"

namespace norvik {

namespace {

// Above this many table entries (16 MiB) the automaton keeps sparse transitions instead.
constexpr size_t denseLimit = size_t(1) << 22;

}  // namespace

KeywordMatcher::KeywordMatcher(const QStringList& keywords, Layout layout) {
  // Each distinct upper-cased keyword is searched once; a keyword listed twice gives a hit
  // for each of its places in the list.
  std::vector<QString> patterns;
  QHash<QString, int> ids;
  for (int k = 0; k < keywords.size(); ++k) {
    if (keywords[k].isEmpty()) continue;  // the empty keyword matches nothing
    const QString up = upperText(keywords[k]);
    auto it = ids.find(up);
    if (it == ids.end()) {
      it = ids.insert(up, int(patterns.size()));
      patterns.push_back(up);
      patternKeywords_.emplace_back();
    }
    patternKeywords_[size_t(*it)].push_back(k);
  }
  patternCount_ = int(patterns.size());
  for (const QString& p : patterns) maxLength_ = std::max(maxLength_, int(p.size()));
  seenStamp_.assign(patterns.size(), 0);
  build(patterns, layout);
}

void KeywordMatcher::build(const std::vector<QString>& patterns, Layout layout) {
  // Alphabet: every code unit that occurs in a keyword gets a class; all others are class 0,
  // which always leads back to the root.
  classOf_.assign(0x10000, 0);
  for (const QString& p : patterns)
    for (QChar ch : p) {
      uint16_t& cls = classOf_[ch.unicode()];
      if (cls == 0) cls = uint16_t(classCount_++);
    }
  for (int c = 0; c < 128; ++c) {
    const char16_t up = asciiUpper(char16_t(c));
    asciiClass_[c] = classOf_[up];
  }

  // The trie.
  edges_.assign(1, {});
  patternAt_.assign(1, -1);
  for (size_t pi = 0; pi < patterns.size(); ++pi) {
    int s = 0;
    for (QChar ch : patterns[pi]) {
      const int cls = classOf_[ch.unicode()];
      int next = -1;
      for (const Edge& e : edges_[size_t(s)])
        if (e.cls == cls) next = e.next;
      if (next < 0) {
        next = int(edges_.size());
        edges_[size_t(s)].push_back({cls, next});
        edges_.emplace_back();
        patternAt_.push_back(-1);
      }
      s = next;
    }
    patternAt_[size_t(s)] = int(pi);
  }
  const size_t states = edges_.size();
  for (auto& list : edges_)
    std::sort(list.begin(), list.end(), [](const Edge& a, const Edge& b) { return a.cls < b.cls; });

  dense_ = layout == Layout::dense ||
           (layout == Layout::automatic && states * size_t(classCount_) <= denseLimit);

  // Failure and dictionary links, breadth first.
  fail_.assign(states, 0);
  dictLink_.assign(states, -1);
  hasOutput_.assign(states, 0);
  std::vector<int> order;
  order.reserve(states);
  order.push_back(0);
  for (size_t at = 0; at < order.size(); ++at) {
    const int u = order[at];
    for (const Edge& e : edges_[size_t(u)]) {
      const int v = e.next;
      if (u == 0) {
        fail_[size_t(v)] = 0;
      } else {
        int f = fail_[size_t(u)];
        fail_[size_t(v)] = stepSparse(f, e.cls);
      }
      const int f = fail_[size_t(v)];
      dictLink_[size_t(v)] = patternAt_[size_t(f)] >= 0 ? f : dictLink_[size_t(f)];
      hasOutput_[size_t(v)] = patternAt_[size_t(v)] >= 0 || dictLink_[size_t(v)] >= 0;
      order.push_back(v);
    }
  }

  if (!dense_) return;
  // States that end a keyword get the highest numbers, so one comparison with outputFrom_
  // tells whether a step has reached one; the table holds each next state's row offset.
  const size_t C = size_t(classCount_);
  std::vector<int> renumber(states);
  int next = 0;
  for (int pass = 0; pass < 2; ++pass)
    for (int s : order)
      if (bool(hasOutput_[size_t(s)]) == bool(pass)) renumber[size_t(s)] = next++;
  int firstOutput = int(states);
  for (size_t s = 0; s < states; ++s)
    if (hasOutput_[s]) firstOutput = std::min(firstOutput, renumber[s]);
  outputFrom_ = uint32_t(size_t(firstOutput) * C);

  std::vector<uint32_t> table(states * C, 0);
  for (int s : order) {
    uint32_t* row = &table[size_t(renumber[size_t(s)]) * C];
    if (s != 0) {
      const uint32_t* fallback = &table[size_t(renumber[size_t(fail_[size_t(s)])]) * C];
      std::copy(fallback, fallback + C, row);
    }
    row[0] = 0;
    for (const Edge& e : edges_[size_t(s)])
      row[e.cls] = uint32_t(size_t(renumber[size_t(e.next)]) * C);
  }
  delta_ = std::move(table);

  std::vector<int> patternAt(states), dictLink(states);
  std::vector<uint8_t> hasOutput(states);
  for (size_t s = 0; s < states; ++s) {
    const size_t n = size_t(renumber[s]);
    patternAt[n] = patternAt_[s];
    dictLink[n] = dictLink_[s] >= 0 ? renumber[size_t(dictLink_[s])] : -1;
    hasOutput[n] = hasOutput_[s];
  }
  patternAt_ = std::move(patternAt);
  dictLink_ = std::move(dictLink);
  hasOutput_ = std::move(hasOutput);
  edges_.clear();
  edges_.shrink_to_fit();
  fail_.clear();
  fail_.shrink_to_fit();
}

int KeywordMatcher::stepSparse(int state, int cls) const {
  if (cls == 0) return 0;
  for (;;) {
    const auto& list = edges_[size_t(state)];
    auto it = std::lower_bound(list.begin(), list.end(), cls,
                               [](const Edge& e, int c) { return e.cls < c; });
    if (it != list.end() && it->cls == cls) return it->next;
    if (state == 0) return 0;
    state = fail_[size_t(state)];
  }
}

void KeywordMatcher::beginRow() {
  hitPatterns_.clear();
  hits_.clear();
  hitsSorted_ = true;
  if (++stamp_ == 0) {
    std::fill(seenStamp_.begin(), seenStamp_.end(), 0);
    stamp_ = 1;
  }
}

void KeywordMatcher::markOutputs(int state) {
  int s = patternAt_[size_t(state)] >= 0 ? state : dictLink_[size_t(state)];
  for (; s >= 0; s = dictLink_[size_t(s)]) {
    const int p = patternAt_[size_t(s)];
    if (seenStamp_[size_t(p)] == stamp_) continue;
    seenStamp_[size_t(p)] = stamp_;
    hitPatterns_.push_back(p);
    hitsSorted_ = false;
  }
}

uint32_t KeywordMatcher::walkUnits(const char16_t* units, qsizetype n, uint32_t s) {
  const uint32_t* delta = delta_.data();
  const uint16_t* classOf = classOf_.data();
  const uint32_t C = uint32_t(classCount_), outputFrom = outputFrom_;
  forEachUpperUnit(units, n, [&](char16_t u) {
    s = delta[s + (u < 0x80 ? asciiClass_[u] : classOf[u])];
    if (s >= outputFrom) markOutputs(int(s / C));
  });
  return s;
}

void KeywordMatcher::feedUnits(const char16_t* units, qsizetype n) {
  if (dense_) {
    walkUnits(units, n, 0);
    return;
  }
  int s = 0;
  forEachUpperUnit(units, n, [&](char16_t u) {
    s = stepSparse(s, classOf_[u]);
    if (hasOutput_[size_t(s)]) markOutputs(s);
  });
}

void KeywordMatcher::feed(QStringView text) {
  if (patternCount_ == 0 || text.isEmpty()) return;
  feedUnits(reinterpret_cast<const char16_t*>(text.utf16()), text.size());
}

// Each step of a walk waits for its table lookup. Two walks side by side overlap those waits,
// so a long text is cut in two halves that are walked together; the first half runs on for
// the length of the longest keyword, so that no occurrence across the cut is missed.
bool KeywordMatcher::walkAscii(const unsigned char* p, qsizetype from, qsizetype n, uint32_t s) {
  const uint32_t* delta = delta_.data();
  const uint32_t C = uint32_t(classCount_), outputFrom = outputFrom_;
  qsizetype i = from;
  const qsizetype rest = n - from;
  if (rest >= 2 * qsizetype(maxLength_) + 32) {
    const qsizetype mid = from + rest / 2;
    const qsizetype endA = mid + maxLength_ - 1;
    uint32_t t = 0;
    qsizetype j = mid;
    for (; i < endA && j < n; ++i, ++j) {
      const unsigned char a = p[i], b = p[j];
      if ((a | b) >= 0x80) return false;
      s = delta[s + asciiClass_[a]];
      t = delta[t + asciiClass_[b]];
      if (s >= outputFrom) markOutputs(int(s / C));
      if (t >= outputFrom) markOutputs(int(t / C));
    }
    for (; j < n; ++j) {
      const unsigned char b = p[j];
      if (b >= 0x80) return false;
      t = delta[t + asciiClass_[b]];
      if (t >= outputFrom) markOutputs(int(t / C));
    }
    n = endA;
  }
  for (; i < n; ++i) {
    const unsigned char c = p[i];
    if (c >= 0x80) return false;
    s = delta[s + asciiClass_[c]];
    if (s >= outputFrom) markOutputs(int(s / C));
  }
  return true;
}

bool KeywordMatcher::walkUtf8(const unsigned char* p, qsizetype i, qsizetype n, uint32_t s) {
  const uint32_t* delta = delta_.data();
  const uint16_t* classOf = classOf_.data();
  const uint32_t C = uint32_t(classCount_), outputFrom = outputFrom_;
  auto step = [&](char16_t u) {
    s = delta[s + (u < 0x80 ? asciiClass_[u] : classOf[u])];
    if (s >= outputFrom) markOutputs(int(s / C));
  };
  auto continuation = [&](qsizetype at) { return at < n && (p[at] & 0xC0) == 0x80; };
  while (i < n) {
    const unsigned c = p[i];
    if (c < 0x80) {
      step(char16_t(c));
      ++i;
      continue;
    }
    char32_t cp;
    if (c >= 0xC2 && c <= 0xDF) {
      if (!continuation(i + 1)) return false;
      cp = char32_t((c & 0x1F) << 6 | (p[i + 1] & 0x3F));
      i += 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      if (!continuation(i + 1) || !continuation(i + 2)) return false;
      const unsigned c1 = p[i + 1];
      if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 > 0x9F))
        return false;  // overlong; surrogate
      cp = char32_t((c & 0x0F) << 12 | (c1 & 0x3F) << 6 | (p[i + 2] & 0x3F));
      i += 3;
    } else if (c >= 0xF0 && c <= 0xF4) {
      if (!continuation(i + 1) || !continuation(i + 2) || !continuation(i + 3)) return false;
      const unsigned c1 = p[i + 1];
      if ((c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 > 0x8F))
        return false;  // overlong; too large
      cp = char32_t((c & 0x07) << 18 | (c1 & 0x3F) << 12 | (p[i + 2] & 0x3F) << 6 |
                    (p[i + 3] & 0x3F));
      i += 4;
    } else {
      return false;
    }
    // The units that upperText gives for this character.
    const char32_t up = QChar::toUpper(cp);
    if (cp < 0x10000) {
      step(QChar::requiresSurrogates(up) ? char16_t(cp) : char16_t(up));
    } else {
      const char32_t u = QChar::requiresSurrogates(up) ? up : cp;
      step(QChar::highSurrogate(u));
      step(QChar::lowSurrogate(u));
    }
  }
  return true;
}

void KeywordMatcher::finishUtf8(const char* bytes, qsizetype size, qsizetype from, uint32_t s) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes);
  if (walkAscii(p, from, size, s)) return;
  // Not ASCII after `from`. What lies before is ASCII, so the rest decodes as it would within
  // the whole text, and hits already marked beyond `from` are hits of the decoded text too.
  // Valid UTF-8 is decoded on the way; anything else is decoded as decodeUtf8 does.
  if (walkUtf8(p, from, size, s)) return;
  const QString rest = decodeUtf8(bytes + from, size - from);
  walkUnits(reinterpret_cast<const char16_t*>(rest.utf16()), rest.size(), s);
}

void KeywordMatcher::feedUtf8(const char* bytes, qsizetype size) {
  if (patternCount_ == 0 || size <= 0) return;
  if (dense_) {
    // ASCII text is its own UTF-16 form: it is searched as bytes, without decoding.
    finishUtf8(bytes, size, 0, 0);
    return;
  }
  const auto* b = reinterpret_cast<const unsigned char*>(bytes);
  qsizetype i = 0;
  while (i < size && b[i] < 0x80) ++i;
  if (i < size) {
    feed(decodeUtf8(bytes, size));
    return;
  }
  int s = 0;
  for (i = 0; i < size; ++i) {
    s = stepSparse(s, asciiClass_[b[i]]);
    if (hasOutput_[size_t(s)]) markOutputs(s);
  }
}

void KeywordMatcher::feedUtf8Pair(const char* a, qsizetype sizeA, const char* b, qsizetype sizeB) {
  if (patternCount_ == 0) return;
  if (!dense_) {
    feedUtf8(a, sizeA);
    feedUtf8(b, sizeB);
    return;
  }
  // The two texts are walked side by side while both last.
  const auto* pa = reinterpret_cast<const unsigned char*>(a);
  const auto* pb = reinterpret_cast<const unsigned char*>(b);
  const uint32_t* delta = delta_.data();
  const uint32_t C = uint32_t(classCount_), outputFrom = outputFrom_;
  uint32_t sa = 0, sb = 0;
  const qsizetype n = std::max<qsizetype>(0, std::min(sizeA, sizeB));
  qsizetype i = 0;
  for (; i < n; ++i) {
    const unsigned char ca = pa[i], cb = pb[i];
    if ((ca | cb) >= 0x80) break;
    sa = delta[sa + asciiClass_[ca]];
    sb = delta[sb + asciiClass_[cb]];
    if (sa >= outputFrom) markOutputs(int(sa / C));
    if (sb >= outputFrom) markOutputs(int(sb / C));
  }
  if (sizeA > 0) finishUtf8(a, sizeA, i, sa);
  if (sizeB > 0) finishUtf8(b, sizeB, i, sb);
}

const std::vector<int>& KeywordMatcher::hits() {
  if (!hitsSorted_) {
    hits_.clear();
    for (int p : hitPatterns_)
      hits_.insert(hits_.end(), patternKeywords_[size_t(p)].begin(),
                   patternKeywords_[size_t(p)].end());
    std::sort(hits_.begin(), hits_.end());
    hitsSorted_ = true;
  }
  return hits_;
}

QString KeywordMatcher::decodeUtf8(const char* bytes, qsizetype size) {
  // A value is not a file: a leading byte-order mark is a character of it, kept as such.
  if (size >= 3 && std::memcmp(bytes, "\xEF\xBB\xBF", 3) == 0)
    return QChar(0xFEFF) + QString::fromUtf8(bytes + 3, size - 3);
  return QString::fromUtf8(bytes, size);
}

}  // namespace norvik
