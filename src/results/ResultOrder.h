// SPDX-License-Identifier: GPL-3.0-or-later
// The orders and the filter of the result list, over its compact rows: what a column sorts
// by, how two rows compare, a stable sort of many rows, and the filter test. Qt Core only.
//
// Texts sort by their letters with letter case folded as the keyword matcher folds it (each
// character's simple upper-case mapping, upperText's), then by their bytes, so that "apple"
// and "Apple" stand together and always in the same order; numbers sort as numbers. Rows
// that tie keep their append order, in either direction.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "records/ResultRows.h"
#include "scan/VisitRange.h"

namespace norvik {

class KeywordMatcher;

// What a column sorts a row by: a text (a record field's UTF-8 bytes) or a number.
struct SortKey {
  std::string_view text;
  std::int64_t number = 0;
  bool isNumber = false;
};

// The one place that says what each column of the list sorts by. A column that holds a
// number gives it as a number, so that 9 comes before 10.
SortKey sortKey(const CompactRow& row, int column);

// <0, 0 or >0 as text a sorts before, with or after text b: letters folded, then bytes.
int compareSortTexts(std::string_view a, std::string_view b);
// The same for two rows by a column's keys; 0 only when the keys are equal.
int compareRows(const CompactRow& a, const CompactRow& b, int column);

// Sorts `ordinals` (places of `rows`, ascending) by a column's keys, ascending or descending;
// rows whose keys are equal keep their order. The work is a radix sort on eight bytes of the
// folded keys at a time, held beside the places, so that the rows' bytes are read a few
// times in all rather than once per comparison.
void sortOrdinals(std::vector<int>& ordinals, const ResultRows& rows, int column, bool descending);

// Merges `added` (places after every one in `sorted`, sorted by sortOrdinals) into `sorted`:
// a row that ties with one already there comes after it.
void mergeSorted(std::vector<int>& sorted, const std::vector<int>& added, const ResultRows& rows,
                 int column, bool descending);

// The filter: a row passes when its keyword, title or address holds the text, letter case
// folded as the keyword matcher folds it. The text is taken as the list shows it, so that
// a ";" finds the titles shown with "\comma\".
// With a bounded range of visits, a row passes only when its last visit lies in it as well
// (a row without one does not); an empty text then lets every such row through.
class RowFilter {
 public:
  explicit RowFilter(const QString& text, VisitRange range = {});
  ~RowFilter();
  RowFilter(const RowFilter&) = delete;
  RowFilter& operator=(const RowFilter&) = delete;

  const QString& text() const { return text_; }
  // Whether every row that passes this filter passes `wider` too (this text holds that one).
  bool narrows(const RowFilter& wider) const;
  // Sets pass[i] to 1 or 0 for each row i from `first` on; with `onlyPassed`, rows whose
  // pass is 0 already are not tested again. Many rows are shared among a few threads.
  void test(const ResultRows& rows, qsizetype first, std::vector<uint8_t>& pass,
            bool onlyPassed) const;

 private:
  QString text_;
  VisitRange range_;
  QString folded_;
  std::unique_ptr<KeywordMatcher> matcher_;
};

}  // namespace norvik
