// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/KeywordMatcher.h"

#include <QChar>
#include <QStringDecoder>

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

#include "text/Text.h"

namespace norvik {

namespace {

// Above this many table entries (16 MiB) the automaton keeps sparse transitions instead.
constexpr size_t denseLimit = size_t(1) << 22;

// Thrown inside the build when it is asked to stop.
struct BuildStopped {};

}  // namespace

KeywordMatcher::KeywordMatcher(const QStringList& keywords, Layout layout,
                               const std::function<bool()>& stop) {
  try {
    build(keywords, layout, stop);
  } catch (const BuildStopped&) {
    *this = KeywordMatcher(QStringList());
    stopped_ = true;
  }
}

void KeywordMatcher::build(const QStringList& keywords, Layout layout,
                           const std::function<bool()>& stop) {
  // Asked every 2^16 units of work, so that even one huge keyword is stopped at once.
  uint32_t work = 0;
  const auto tick = [&] {
    if ((++work & 0xFFFF) == 0 && stop && stop()) throw BuildStopped{};
  };

  // The upper-cased keywords one after the other; the empty keyword matches nothing.
  std::u16string units;
  std::vector<size_t> offsets;  // keyword k's units begin at offsets[k]
  {
    size_t total = 0;
    for (const QString& k : keywords) total += size_t(k.size());
    if (total > linkMask) throw std::length_error("too many keyword characters");
    units.reserve(total);
  }
  for (const QString& k : keywords) {
    offsets.push_back(units.size());
    forEachUpperUnit(reinterpret_cast<const char16_t*>(k.utf16()), k.size(), [&](char16_t u) {
      tick();
      units.push_back(u);
    });
  }
  offsets.push_back(units.size());
  const auto form = [&](int k) {
    return std::u16string_view(units).substr(offsets[size_t(k)],
                                             offsets[size_t(k) + 1] - offsets[size_t(k)]);
  };

  // The keywords in the order of their upper-cased forms, a form before its extensions, equal
  // ones by their place in the list. Each distinct form is searched once; a keyword listed
  // twice gives a hit for each of its places.
  std::vector<int> order;
  for (int k = 0; k < keywords.size(); ++k)
    if (!keywords[k].isEmpty()) order.push_back(k);
  std::sort(order.begin(), order.end(), [&](int a, int b) {
    tick();
    const int c = form(a).compare(form(b));
    return c != 0 ? c < 0 : a < b;
  });
  // The distinct forms in that order, one after the other.
  std::u16string sorted;
  sorted.reserve(units.size());
  std::vector<size_t> starts;  // distinct form p is sorted[starts[p] .. starts[p + 1])
  patternFirst_.clear();
  keywordOf_.clear();
  for (size_t i = 0; i < order.size(); ++i) {
    tick();
    if (i == 0 || form(order[i - 1]) != form(order[i])) {
      starts.push_back(sorted.size());
      sorted += form(order[i]);
      patternFirst_.push_back(uint32_t(keywordOf_.size()));
    }
    keywordOf_.push_back(order[i]);
  }
  starts.push_back(sorted.size());
  patternFirst_.push_back(uint32_t(keywordOf_.size()));
  order = {};
  std::u16string().swap(units);  // a string moved from an empty one may keep its buffer
  offsets = {};
  const size_t P = starts.size() - 1;
  const auto length = [&](size_t p) { return starts[p + 1] - starts[p]; };
  patternCount_ = int(P);

  // Alphabet: every code unit that occurs in an upper-cased keyword gets a class, in the
  // order of the units, so that a state's children come in the order of their classes. All
  // other units are class 0, which always leads back to the root.
  // The table ends after the highest unit in use: the units beyond it are all class 0.
  char16_t highest = 0x7F;
  for (const char16_t u : sorted) highest = std::max(highest, u);
  std::vector<uint64_t> used(size_t(highest) / 64 + 1, 0);
  for (const char16_t u : sorted) used[u / 64] |= uint64_t(1) << (u % 64);
  classLimit_ = size_t(highest) + 1;
  classOf_.reset(classLimit_);
  classCount_ = 1;
  for (size_t w = 0; w < used.size(); ++w)
    for (uint64_t bits = used[w]; bits != 0; bits &= bits - 1)
      classOf_[w * 64 + size_t(std::countr_zero(bits))] = classCount_++;
  for (int c = 0; c < 128; ++c) asciiClass_[c] = classOf_[asciiUpper(char16_t(c))];
  maxLength_ = 0;
  for (size_t p = 0; p < P; ++p) maxLength_ = std::max(maxLength_, int(length(p)));

  // The trie, breadth first: a state of depth d stands for the forms [lo, hi) that begin
  // with its d units; the one of them that is d units long, if any, comes first and ends
  // there. Its children split the rest by the unit at d.
  size_t states = 1;
  for (size_t p = 0; p < P; ++p) {
    size_t common = 0;
    if (p > 0) {
      const size_t n = std::min(length(p - 1), length(p));
      while (common < n && sorted[starts[p - 1] + common] == sorted[starts[p] + common]) {
        tick();
        ++common;
      }
    }
    states += length(p) - common;
  }
  first_.clear();
  first_.reserve(states + 1);
  label_.assign(1, 0);
  label_.reserve(states);
  out_.assign(states, 0);
  ends_.clear();
  struct Range {
    uint32_t lo, hi;
  };
  std::vector<Range> level{{0, uint32_t(P)}}, next;
  uint32_t levelStart = 0;
  for (size_t depth = 0; !level.empty(); ++depth) {
    next.clear();
    for (size_t k = 0; k < level.size(); ++k) {
      const uint32_t s = levelStart + uint32_t(k);
      uint32_t lo = level[k].lo;
      const uint32_t hi = level[k].hi;
      first_.push_back(uint32_t(label_.size()));
      if (lo < hi && length(lo) == depth) {
        out_[s] = endBit | outputBit;
        ends_.emplace_back(s, int(lo));
        ++lo;
      }
      while (lo < hi) {
        const char16_t unit = sorted[starts[lo] + depth];
        uint32_t end = lo + 1;
        while (end < hi && sorted[starts[end] + depth] == unit) {
          tick();
          ++end;
        }
        tick();
        label_.push_back(uint16_t(classOf_[unit] - 1));
        next.push_back({lo, end});
        lo = end;
      }
    }
    levelStart += uint32_t(level.size());
    std::swap(level, next);
  }
  first_.push_back(uint32_t(label_.size()));
  level = {};
  next = {};
  std::u16string().swap(sorted);
  starts = {};

  // Failure and dictionary links, breadth first: a state's failure link is shallower, so it
  // is known before the state's own.
  fail_.assign(states, 0);
  for (uint32_t u = 0; u < states; ++u)
    for (uint32_t v = first_[u]; v < first_[u + 1]; ++v) {
      tick();
      const uint32_t f = u == 0 ? 0 : uint32_t(stepSparse(int(fail_[u]), label_[v] + 1u));
      fail_[v] = f;
      const uint32_t link = (out_[f] & endBit) ? f + 1 : (out_[f] & linkMask);
      out_[v] |= link;
      if (link != 0) out_[v] |= outputBit;
    }

  dense_ = layout == Layout::dense ||
           (layout == Layout::automatic && states * size_t(classCount_) <= denseLimit);
  if (dense_) buildDense();
}

void KeywordMatcher::buildDense() {
  // States that have an output get the highest numbers, so one comparison with outputFrom_
  // tells whether a step has reached one; the table holds each next state's row offset.
  const size_t states = out_.size(), C = classCount_;
  std::vector<uint32_t> renumber(states);
  uint32_t next = 0;
  for (int pass = 0; pass < 2; ++pass)
    for (size_t s = 0; s < states; ++s)
      if (bool(out_[s] & outputBit) == bool(pass)) renumber[s] = next++;
  uint32_t firstOutput = uint32_t(states);
  for (size_t s = 0; s < states; ++s)
    if (out_[s] & outputBit) firstOutput = std::min(firstOutput, renumber[s]);
  outputFrom_ = uint32_t(size_t(firstOutput) * C);

  // Breadth first, so a state's failure row is filled before its own.
  std::vector<uint32_t> table(states * C, 0);
  for (size_t s = 0; s < states; ++s) {
    uint32_t* row = &table[size_t(renumber[s]) * C];
    if (s != 0) {
      const uint32_t* fallback = &table[size_t(renumber[fail_[s]]) * C];
      std::copy(fallback, fallback + C, row);
    }
    row[0] = 0;
    for (uint32_t c = first_[s]; c < first_[s + 1]; ++c)
      row[label_[c] + 1u] = uint32_t(size_t(renumber[c]) * C);
  }
  delta_ = std::move(table);

  std::vector<uint32_t> out(states);
  patternAt_.assign(states, -1);
  for (size_t s = 0; s < states; ++s) {
    const uint32_t link = out_[s] & linkMask;
    out[renumber[s]] = (out_[s] & ~linkMask) | (link ? renumber[link - 1] + 1 : 0);
  }
  for (const auto& [s, p] : ends_) patternAt_[renumber[s]] = p;
  out_ = std::move(out);
  ends_ = {};
  first_ = {};
  label_ = {};
  fail_ = {};
}

int KeywordMatcher::stepSparse(int state, uint32_t cls) const {
  if (cls == 0) return 0;
  const uint16_t label = uint16_t(cls - 1);
  for (;;) {
    const auto begin = label_.begin() + first_[size_t(state)];
    const auto end = label_.begin() + first_[size_t(state) + 1];
    const auto it = std::lower_bound(begin, end, label);
    if (it != end && *it == label) return int(it - label_.begin());
    if (state == 0) return 0;
    state = int(fail_[size_t(state)]);
  }
}

int KeywordMatcher::patternAt(int state) const {
  if (dense_) return patternAt_[size_t(state)];
  const auto it = std::lower_bound(ends_.begin(), ends_.end(), std::pair{uint32_t(state), 0});
  return it->second;
}

KeywordSearch::KeywordSearch(const KeywordMatcher& matcher)
    : matcher_(&matcher), seenStamp_(size_t(matcher.patternCount_), 0) {}

void KeywordSearch::beginRow() {
  hitPatterns_.clear();
  hits_.clear();
  hitsSorted_ = true;
  if (++stamp_ == 0) {
    std::fill(seenStamp_.begin(), seenStamp_.end(), 0);
    stamp_ = 1;
  }
}

void KeywordMatcher::markOutputs(Search& search, int state) const {
  const uint32_t here = out_[size_t(state)];
  int s = (here & endBit) ? state : int(here & linkMask) - 1;
  for (; s >= 0; s = int(out_[size_t(s)] & linkMask) - 1) {
    const int p = patternAt(s);
    if (search.seenStamp_[size_t(p)] == search.stamp_) continue;
    search.seenStamp_[size_t(p)] = search.stamp_;
    search.hitPatterns_.push_back(p);
    search.hitsSorted_ = false;
  }
}

uint32_t KeywordMatcher::walkUnits(Search& search, const char16_t* units, qsizetype n,
                                   uint32_t s) const {
  const uint32_t* delta = delta_.data();
  const uint32_t* classOf = classOf_.get();
  const size_t classLimit = classLimit_;
  const uint32_t C = uint32_t(classCount_), outputFrom = outputFrom_;
  forEachUpperUnit(units, n, [&](char16_t u) {
    s = delta[s + (u < 0x80 ? asciiClass_[u] : u < classLimit ? classOf[u] : 0)];
    if (s >= outputFrom) markOutputs(search, int(s / C));
  });
  return s;
}

void KeywordMatcher::feedUnits(Search& search, const char16_t* units, qsizetype n) const {
  if (dense_) {
    walkUnits(search, units, n, 0);
    return;
  }
  int s = 0;
  forEachUpperUnit(units, n, [&](char16_t u) {
    s = stepSparse(s, classOfUnit(u));
    if (hasOutput(s)) markOutputs(search, s);
  });
}

void KeywordMatcher::feed(Search& search, QStringView text) const {
  if (patternCount_ == 0 || text.isEmpty()) return;
  feedUnits(search, reinterpret_cast<const char16_t*>(text.utf16()), text.size());
}

// Each step of a walk waits for its table lookup. Two walks side by side overlap those waits,
// so a long text is cut in two halves that are walked together; the first half runs on for
// the length of the longest keyword, so that no occurrence across the cut is missed.
bool KeywordMatcher::walkAscii(Search& search, const unsigned char* p, qsizetype from, qsizetype n,
                               uint32_t s) const {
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
      if (s >= outputFrom) markOutputs(search, int(s / C));
      if (t >= outputFrom) markOutputs(search, int(t / C));
    }
    for (; j < n; ++j) {
      const unsigned char b = p[j];
      if (b >= 0x80) return false;
      t = delta[t + asciiClass_[b]];
      if (t >= outputFrom) markOutputs(search, int(t / C));
    }
    n = endA;
  }
  for (; i < n; ++i) {
    const unsigned char c = p[i];
    if (c >= 0x80) return false;
    s = delta[s + asciiClass_[c]];
    if (s >= outputFrom) markOutputs(search, int(s / C));
  }
  return true;
}

bool KeywordMatcher::walkUtf8(Search& search, const unsigned char* p, qsizetype i, qsizetype n,
                              uint32_t s) const {
  const uint32_t* delta = delta_.data();
  const uint32_t* classOf = classOf_.get();
  const size_t classLimit = classLimit_;
  const uint32_t C = uint32_t(classCount_), outputFrom = outputFrom_;
  auto step = [&](char16_t u) {
    s = delta[s + (u < 0x80 ? asciiClass_[u] : u < classLimit ? classOf[u] : 0)];
    if (s >= outputFrom) markOutputs(search, int(s / C));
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

void KeywordMatcher::finishUtf8(Search& search, const char* bytes, qsizetype size, qsizetype from,
                                uint32_t s) const {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes);
  if (walkAscii(search, p, from, size, s)) return;
  // Not ASCII after `from`. What lies before is ASCII, so the rest decodes as it would within
  // the whole text, and hits already marked beyond `from` are hits of the decoded text too.
  // Valid UTF-8 is decoded on the way; anything else is decoded as decodeUtf8 does.
  if (walkUtf8(search, p, from, size, s)) return;
  const QString rest = decodeUtf8(bytes + from, size - from);
  walkUnits(search, reinterpret_cast<const char16_t*>(rest.utf16()), rest.size(), s);
}

void KeywordMatcher::feedUtf8(Search& search, const char* bytes, qsizetype size) const {
  if (patternCount_ == 0 || size <= 0) return;
  if (dense_) {
    // ASCII text is its own UTF-16 form: it is searched as bytes, without decoding.
    finishUtf8(search, bytes, size, 0, 0);
    return;
  }
  const auto* b = reinterpret_cast<const unsigned char*>(bytes);
  qsizetype i = 0;
  while (i < size && b[i] < 0x80) ++i;
  if (i < size) {
    feed(search, decodeUtf8(bytes, size));
    return;
  }
  int s = 0;
  for (i = 0; i < size; ++i) {
    s = stepSparse(s, asciiClass_[b[i]]);
    if (hasOutput(s)) markOutputs(search, s);
  }
}

void KeywordMatcher::feedUtf8Pair(Search& search, const char* a, qsizetype sizeA, const char* b,
                                  qsizetype sizeB) const {
  if (patternCount_ == 0) return;
  if (!dense_) {
    feedUtf8(search, a, sizeA);
    feedUtf8(search, b, sizeB);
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
    if (sa >= outputFrom) markOutputs(search, int(sa / C));
    if (sb >= outputFrom) markOutputs(search, int(sb / C));
  }
  if (sizeA > 0) finishUtf8(search, a, sizeA, i, sa);
  if (sizeB > 0) finishUtf8(search, b, sizeB, i, sb);
}

const std::vector<int>& KeywordSearch::hits() {
  if (!hitsSorted_) {
    hits_.clear();
    const std::vector<uint32_t>& first = matcher_->patternFirst_;
    const std::vector<int>& keywordOf = matcher_->keywordOf_;
    for (int p : hitPatterns_)
      hits_.insert(hits_.end(), keywordOf.begin() + first[size_t(p)],
                   keywordOf.begin() + first[size_t(p) + 1]);
    std::sort(hits_.begin(), hits_.end());
    hitsSorted_ = true;
  }
  return hits_;
}

void KeywordMatcher::UnitClasses::reset(size_t size) {
  units_.reset(new uint32_t[size]);
  std::memset(units_.get(), 0, size * sizeof(uint32_t));
}

qsizetype KeywordMatcher::tooLongKeyword(const QStringList& keywords) {
  for (qsizetype i = 0; i < keywords.size(); ++i)
    if (keywords[i].size() > maxKeywordLength) return i + 1;
  return 0;
}

}  // namespace norvik
