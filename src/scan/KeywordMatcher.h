// SPDX-License-Identifier: GPL-3.0-or-later
// Tests many keywords against a text in one pass.
//
// The result is exactly that of calling containsText(keyword, text) for every keyword: both
// sides are upper-cased with upperText's mapping (the keywords once, when the matcher is made;
// a text while it is read) and a keyword matches when its upper-cased form occurs in the
// upper-cased text as a run of UTF-16 code units. An Aho-Corasick automaton does the search,
// so the cost per text does not grow with the number of keywords. Building it costs at most
// 14 bytes per keyword character beside a bounded table, and can be stopped.
//
// A built matcher never changes: the threads that match a store's rows share one, each with
// a KeywordSearch of its own that holds what one search notes on the way (the hits of a row).
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace norvik {

class KeywordSearch;

class KeywordMatcher {
 public:
  // Which table form the automaton takes; tests force each one.
  enum class Layout { automatic, dense, sparse };

  // `stop` is asked now and then while the automaton is built; once it says so, the build
  // ends and the matcher matches nothing (stopped() tells).
  explicit KeywordMatcher(const QStringList& keywords, Layout layout = Layout::automatic,
                          const std::function<bool()>& stop = {});

  // True when no keyword can ever match (no keywords, only empty ones, or a stopped build).
  bool empty() const { return patternCount_ == 0; }
  bool stopped() const { return stopped_; }
  bool isDense() const { return dense_; }

  // The longest keyword searched for, in UTF-16 code units (32 Mi): the automaton costs up
  // to 17 bytes per keyword unit, so one at the limit takes some 570 MB. A longer keyword
  // is refused before a scan (tooLongKeyword).
  static constexpr qsizetype maxKeywordLength = qsizetype(1) << 25;
  // The first keyword longer than maxKeywordLength, by its number (from 1); 0 when none is.
  static qsizetype tooLongKeyword(const QStringList& keywords);

 private:
  friend class KeywordSearch;
  using Search = KeywordSearch;

  void build(const QStringList& keywords, Layout layout, const std::function<bool()>& stop);
  void buildDense();
  // The walks read the automaton alone; what they find goes to the search that walks.
  void markOutputs(Search& search, int state) const;
  int patternAt(int state) const;
  void feed(Search& search, QStringView text) const;
  void feedUtf8(Search& search, const char* bytes, qsizetype size) const;
  void feedUtf8Pair(Search& search, const char* a, qsizetype sizeA, const char* b,
                    qsizetype sizeB) const;
  void feedUnits(Search& search, const char16_t* units, qsizetype n) const;
  uint32_t walkUnits(Search& search, const char16_t* units, qsizetype n, uint32_t state) const;
  bool walkAscii(Search& search, const unsigned char* p, qsizetype from, qsizetype n,
                 uint32_t state) const;
  bool walkUtf8(Search& search, const unsigned char* p, qsizetype i, qsizetype n,
                uint32_t state) const;
  void finishUtf8(Search& search, const char* bytes, qsizetype size, qsizetype from,
                  uint32_t state) const;
  int stepSparse(int state, uint32_t cls) const;
  bool hasOutput(int state) const { return (out_[size_t(state)] & outputBit) != 0; }

  int patternCount_ = 0;
  int maxLength_ = 0;  // of the upper-cased keywords, in code units
  bool dense_ = true;
  bool stopped_ = false;
  uint32_t classCount_ = 1;
  // An array that is cleared at once when made, not unit by unit as a vector is.
  class UnitClasses {
   public:
    void reset(size_t size);  // `size` entries of 0
    uint32_t* get() const { return units_.get(); }
    uint32_t& operator[](size_t i) const { return units_[i]; }

   private:
    std::unique_ptr<uint32_t[]> units_;
  };
  // Code unit -> alphabet class (0: in no keyword), up to the highest unit in a keyword.
  UnitClasses classOf_;
  size_t classLimit_ = 0;
  uint32_t classOfUnit(char16_t u) const { return u < classLimit_ ? classOf_[u] : 0; }
  uint32_t asciiClass_[128] = {};  // ASCII byte -> class of its upper-case form

  // Per state, numbered breadth first (so a state's children are numbered one after the
  // other, in the order of their classes): the end bit (a keyword ends here), the output bit
  // (one ends here or on its failure chain), and below them its dictionary link plus one
  // (the next state on its failure chain where a keyword ends; 0 for none).
  static constexpr uint32_t endBit = 1u << 31, outputBit = 1u << 30, linkMask = outputBit - 1;
  std::vector<uint32_t> out_;

  // Dense: delta_[state * classCount_ + cls] = next * classCount_. The states that have an
  // output are numbered last: a row offset from outputFrom_ on is one of them.
  std::vector<uint32_t> delta_;
  uint32_t outputFrom_ = 0;
  std::vector<int> patternAt_;  // state -> unique keyword ending there, or -1

  // Sparse: the children of state s are first_[s] .. first_[s + 1] - 1, label_[c] + 1 is the
  // class on the way into c, fail_ the failure links; and the states where a keyword ends,
  // ascending, with that keyword.
  std::vector<uint32_t> first_;
  std::vector<uint16_t> label_;
  std::vector<uint32_t> fail_;
  std::vector<std::pair<uint32_t, int>> ends_;

  // Unique keyword p stands for the keywords keywordOf_[patternFirst_[p] .. [p + 1] - 1].
  std::vector<uint32_t> patternFirst_;
  std::vector<int> keywordOf_;
};

// One search through a matcher: the hits of the row being matched. Each thread that matches
// has its own; the matcher it reads may be shared by any number of them, and must outlive it.
class KeywordSearch {
 public:
  explicit KeywordSearch(const KeywordMatcher& matcher);

  // A new row: forgets the hits of the previous one.
  void beginRow();
  // Marks every keyword found in the text; may be called for several texts of one row.
  void feed(QStringView text) { matcher_->feed(*this, text); }
  // The same for text in UTF-8 as SQLite gives it, decoded as decodeUtf8 does.
  void feedUtf8(const char* bytes, qsizetype size) { matcher_->feedUtf8(*this, bytes, size); }
  // feedUtf8(a) then feedUtf8(b), in one pass over both.
  void feedUtf8Pair(const char* a, qsizetype sizeA, const char* b, qsizetype sizeB) {
    matcher_->feedUtf8Pair(*this, a, sizeA, b, sizeB);
  }

  bool hasHits() const { return !hitPatterns_.empty(); }
  // Indices into the keyword list of every keyword found since beginRow, ascending.
  const std::vector<int>& hits();

 private:
  friend class KeywordMatcher;

  const KeywordMatcher* matcher_;
  std::vector<uint32_t> seenStamp_;  // per unique keyword: the row that found it last
  uint32_t stamp_ = 1;
  std::vector<int> hitPatterns_;
  std::vector<int> hits_;
  bool hitsSorted_ = true;
};

}  // namespace norvik
