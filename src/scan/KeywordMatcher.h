// Tests many keywords against a text in one pass.
//
// The result is exactly that of calling containsText(keyword, text) for every keyword: both
// sides are upper-cased with upperText's mapping (the keywords once, when the matcher is made;
// a text while it is read) and a keyword matches when its upper-cased form occurs in the
// upper-cased text as a run of UTF-16 code units. An Aho-Corasick automaton does the search,
// so the cost per text does not grow with the number of keywords.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <vector>

namespace norvik {

class KeywordMatcher {
 public:
  // Which table form the automaton takes; tests force each one.
  enum class Layout { automatic, dense, sparse };

  explicit KeywordMatcher(const QStringList& keywords, Layout layout = Layout::automatic);

  // True when no keyword can ever match (no keywords, or only empty ones).
  bool empty() const { return patternCount_ == 0; }
  bool isDense() const { return dense_; }

  // A new row: forgets the hits of the previous one.
  void beginRow();
  // Marks every keyword found in the text; may be called for several texts of one row.
  void feed(QStringView text);
  // The same for text in UTF-8 as SQLite gives it, decoded as decodeUtf8 does.
  void feedUtf8(const char* bytes, qsizetype size);
  // feedUtf8(a) then feedUtf8(b), in one pass over both.
  void feedUtf8Pair(const char* a, qsizetype sizeA, const char* b, qsizetype sizeB);

  bool hasHits() const { return !hitPatterns_.empty(); }
  // Indices into the keyword list of every keyword found since beginRow, ascending.
  const std::vector<int>& hits();

  // The one decoding of SQLite texts, for matching and for records alike: invalid bytes
  // become U+FFFD; every U+FEFF is kept, a leading one too.
  static QString decodeUtf8(const char* bytes, qsizetype size);

 private:
  void build(const std::vector<QString>& patterns, Layout layout);
  void markOutputs(int state);
  void feedUnits(const char16_t* units, qsizetype n);
  uint32_t walkUnits(const char16_t* units, qsizetype n, uint32_t state);
  bool walkAscii(const unsigned char* p, qsizetype from, qsizetype n, uint32_t state);
  bool walkUtf8(const unsigned char* p, qsizetype from, qsizetype n, uint32_t state);
  void finishUtf8(const char* bytes, qsizetype size, qsizetype from, uint32_t state);
  int stepSparse(int state, int cls) const;

  int patternCount_ = 0;
  int maxLength_ = 0;  // of the upper-cased keywords, in code units
  bool dense_ = true;
  int classCount_ = 1;
  std::vector<uint16_t> classOf_;  // code unit -> alphabet class (0: in no keyword)
  uint16_t asciiClass_[128] = {};  // ASCII byte -> class of its upper-case form

  // Dense: delta_[state * classCount_ + cls] = next * classCount_. The states that end a
  // keyword (themselves or through their dictionary links) are numbered last: a row offset
  // from outputFrom_ on is one of them.
  std::vector<uint32_t> delta_;
  uint32_t outputFrom_ = 0;
  // Sparse: each state's own transitions (sorted by class) and its failure link.
  struct Edge {
    int cls;
    int next;
  };
  std::vector<std::vector<Edge>> edges_;
  std::vector<int> fail_;

  std::vector<int> patternAt_;  // state -> unique keyword ending there, or -1
  std::vector<int> dictLink_;   // state -> next state on its failure chain that ends one
  std::vector<uint8_t> hasOutput_;
  std::vector<std::vector<int>> patternKeywords_;  // unique keyword -> keyword indices

  std::vector<uint32_t> seenStamp_;
  uint32_t stamp_ = 1;
  std::vector<int> hitPatterns_;
  std::vector<int> hits_;
  bool hitsSorted_ = true;
};

}  // namespace norvik
