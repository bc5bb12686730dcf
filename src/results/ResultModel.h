// SPDX-License-Identifier: GPL-3.0-or-later
// The result list's model: one flat list of rows, the browser groups in code order, each as a
// header row followed by its rows in append order. The rows are kept in append order as well,
// because export and "the selected row" are defined on that order, not on the order on
// screen. A group has a header only while it holds rows, so that no header stands over
// nothing; a folded group keeps its header and counts its rows, but its rows are taken out of
// the list until it is unfolded. The rows are kept compact (ResultRows) and their texts made
// when they are asked for.
//
// The list may be sorted by a column and narrowed by a filter: each group then lists its rows
// through an order of its own (places in append order), while the rows themselves stay in
// append order. A row appended while the list is sorted goes to its sorted place; one that
// does not pass the filter is kept, and listed once the filter lets it through.
#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QList>

#include <memory>
#include <vector>

#include "scan/ScanTarget.h"
#include "scan/VisitRange.h"
#include "sources/UntCore.h"

namespace norvik {

class ImageList;
class RowFilter;

class ResultModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  // The browser groups in code order, then one more group for rows whose group id is none
  // of the browser codes, so that no appended row is ever out of sight.
  static constexpr int otherSlot = browserGroupCount;
  static constexpr int slotCount = browserGroupCount + 1;
  static constexpr int recordImage = 3;  // a green check mark
  static constexpr int otherImage = 1;   // a blue globe

  enum Role {
    SubtitleRole = Qt::UserRole + 1,  // a group's subtitle
    GroupIdRole,                      // a row's group id; a group's browser code (-1: other)
    OrdinalRole,                      // a row's place in append order; -1 for a group
    FoldedRole,                       // a group header: whether its rows are folded away
    CountRole,  // a group header while a filter is set: "n of m", its rows listed of all
    // A row's cell as the entry has it, ";" where the list shows "\comma\": what is copied.
    EntryTextRole,
  };

  // The columns. A row loaded from a dump file leaves the last three empty.
  static constexpr int typeColumn = 0;       // "Type": the keyword
  static constexpr int titleColumn = 1;      // "Title"
  static constexpr int urlColumn = 2;        // "URL"
  static constexpr int lastVisitColumn = 3;  // "Last visit", local time
  static constexpr int visitsColumn = 4;     // "Visits"
  static constexpr int profileColumn = 5;    // "Profile": the browser profile's folder
  static constexpr int columnCount_ = 6;

  // A last visit as the list shows it: local time, "yyyy-MM-dd HH:mm".
  static QString lastVisitText(qint64 msSince1970);

  explicit ResultModel(const ImageList* images = nullptr, QObject* parent = nullptr);
  ~ResultModel() override;

  // Appends the rows after those already there, in order: one insertion per group, at the
  // end of that group's block. A group that gets rows is unfolded (its folded rows come back
  // in the same insertion), so that new rows are never out of sight.
  void appendRows(const ResultRows& rows);
  // Room for `more` rows appended after those listed, made at once: a job says how many
  // its display will append, so that no batch pays for copying the rows shown before it.
  void reserveRows(qsizetype more);
  void appendRows(const QList<ResultRow>& rows) { appendRows(ResultRows::fromRows(rows)); }
  // Removes every row and so every group; the sort and the filter stay as they are.
  void clear();
  // Removes the rows from `count` on (in append order), as if they had never come; a group
  // left without rows goes with them. The sort and the filter stay as they are.
  void keepFirst(int count);

  // Sorts every group by a column, ascending or descending; column -1 lists the rows in the
  // order found (append order). Rows whose keys are equal keep their append order.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
  int sortColumn() const { return sortColumn_; }
  // While a job hands rows over, sorting each batch into a large sorted list would hold the
  // window every time: between holdOrder() and its releaseOrder() (they nest), rows appended
  // to a sorted list go after their group's rows, and the last release sorts them in at once.
  void holdOrder();
  void releaseOrder();
  bool orderHeld() const { return orderHolds_ > 0; }
  Qt::SortOrder sortOrder() const { return sortOrder_; }
  // Lists only the rows whose keyword, title or address holds the text (letter case folded
  // as the keyword matcher folds it); an empty text lists every row.
  void setFilterText(const QString& text);
  QString filterText() const;
  // Lists only the rows last visited in the range as well (a row without a visit time is not
  // listed while the range is bounded); an open range lists them all.
  void setVisitRange(VisitRange range);
  VisitRange visitRange() const { return range_; }
  bool isFiltered() const { return filter_ != nullptr; }

  // The rows shown, in the list's order: group by group, each in its sort order, the filter
  // applied; a folded group's rows too. What Copy and the exports act on.
  std::vector<int> shownRecords() const;
  // What the dump export writes: the rows shown, in the list's order while it is sorted and
  // in append order while it lists the rows in the order found, so that a file written of
  // an unsorted list loads back into the same list, "the selected row" included.
  ResultRows exportRows() const;

  // The rows in append order.
  const ResultRows& rows() const { return records_; }
  // The four texts of the row appended at that place.
  ResultRow record(int ordinal) const { return records_.row(ordinal); }
  int recordCount() const { return int(records_.size()); }
  // The visits, last visit, profile and store of the row appended at that place; all empty
  // for a row without them (a loaded one).
  EntryDetails details(int ordinal) const { return records_.at(ordinal).details(); }

  static int slotOf(int groupId);        // the slot of a browser code, otherSlot otherwise
  static QString groupHeader(int slot);  // "Google chrome", ..., "Other"
  static QString groupSubtitle(int slot);
  static int groupImage(int slot);  // index in the image list

  // The header row of a group; invalid while the group holds no row.
  QModelIndex groupIndex(int slot) const;
  bool isGroupShown(int slot) const { return groupTotalCount(slot) > 0; }
  bool isGroup(const QModelIndex& index) const;
  int slotOfIndex(const QModelIndex& index) const;  // the group an index shows or belongs to
  // The rows a group lists (the filter applied), folded or not.
  int groupRowCount(int slot) const;
  // Every row of a group, whether the filter lists it or not.
  int groupTotalCount(int slot) const;
  // Folding takes a group's rows out of the list, unfolding puts them back; the header stays.
  bool isFolded(int slot) const;
  void setFolded(int slot, bool folded);
  // The index of a group's n-th row in the list's order; invalid while the group is folded.
  QModelIndex groupRowIndex(int slot, int n, int column = 0) const;
  // A row's place in append order; -1 for a group or an invalid index.
  int ordinalOf(const QModelIndex& index) const;
  // The index that shows the row appended at that place; invalid while its group is folded.
  QModelIndex indexOfRecord(int ordinal, int column = 0) const;
  // Of the rows shown from list row `top` to `bottom`, the earliest appended; -1 if none.
  int firstOrdinalIn(int top, int bottom) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 signals:
  // Around a change of the rows' places in the list (a sort, the filter, rows appended into
  // a sorted list), which the model announces as a change of layout: a view keeps its
  // selection over it by these, since keeping a large selection through the model's own
  // persistent indexes would cost an index per selected row.
  void orderAboutToChange();
  void orderChanged();

 private:
  // The places a group lists, in order: its own order while sorted or filtered, else its
  // members in append order.
  const std::vector<int>& listed(int slot) const;
  // Makes a group's listed places again from its order and the filter.
  void listGroup(int slot);
  // A change of the places as a change of layout: indexes kept pointing at their rows.
  template <class Change>
  void relayout(Change&& change);
  // The place of each row in its group's list, -1 when not listed; made when asked for.
  const std::vector<int>& placesInList() const;
  void sortGroups();  // every group in the order of sortColumn_ and sortOrder_
  void appendSorted(size_t first, const std::vector<std::uint8_t>& slotOfRow, const size_t* counts);

  // The list row of a group's header: the rows of the groups shown before it.
  int headerRow(int slot) const;
  // The block (place in shown_) that holds a list row; -1 outside the list.
  int blockOf(int row) const;
  void placeBlocks();  // recomputes starts_ and rowTotal_ after a change

  QIcon groupIcons_[slotCount];  // copies: the model may outlive the image list
  QIcon recordIcon_;

  ResultRows records_;                    // append order
  std::vector<int> members_[slotCount];   // per group: ordinals, ascending
  std::vector<int> sorted_[slotCount];    // while sorted: the members in sort order
  std::vector<int> filtered_[slotCount];  // while filtered: the members listed, in order
  std::vector<std::uint8_t> pass_;        // while filtered: per row, 1 when it passes
  std::unique_ptr<RowFilter> filter_;
  VisitRange range_;  // of the filter
  void setFilter(const QString& text, VisitRange range);
  // The filters typed before this one, each held by the next (widest first), with the rows
  // each let through: a letter taken back lists those again without a test.
  struct EarlierFilter {
    QString text;
    std::vector<std::uint8_t> pass;
  };
  static constexpr size_t earlierKept = 8;
  std::vector<EarlierFilter> earlier_;
  int sortColumn_ = -1;
  int orderHolds_ = 0;
  bool unsortedTail_ = false;  // rows appended while the order was held, not yet sorted in
  Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
  mutable std::vector<int> places_;
  mutable bool placesValid_ = false;
  bool folded_[slotCount] = {};
  std::vector<int> shown_;   // the slots that hold rows, ascending
  std::vector<int> starts_;  // per shown slot: its header's list row
  int rowTotal_ = 0;
};

}  // namespace norvik
