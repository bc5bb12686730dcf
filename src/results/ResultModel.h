// The result list's model: one flat list of rows, the browser groups in code order, each as a
// header row followed by its rows in append order. The rows are kept in append order as well,
// because export and "the selected row" are defined on that order, not on the order on
// screen. A group has a header only while it holds rows, so that no header stands over
// nothing; a folded group keeps its header and counts its rows, but its rows are taken out of
// the list until it is unfolded. The rows are kept compact (ResultRows) and their texts made
// when they are asked for.
#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QList>

#include <vector>

#include "scan/ScanTarget.h"
#include "scan/UntCore.h"

namespace norvik {

class TImageList;

class TResultModel : public QAbstractTableModel {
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

  explicit TResultModel(const TImageList* images = nullptr, QObject* parent = nullptr);

  // Appends the rows after those already there, in order: one insertion per group, at the
  // end of that group's block. A group that gets rows is unfolded (its folded rows come back
  // in the same insertion), so that new rows are never out of sight.
  void appendRows(const ResultRows& rows);
  void appendRows(const QList<ResultRow>& rows) { appendRows(ResultRows::fromRows(rows)); }
  // Removes every row and so every group.
  void clear();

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
  bool isGroupShown(int slot) const { return groupRowCount(slot) > 0; }
  bool isGroup(const QModelIndex& index) const;
  int slotOfIndex(const QModelIndex& index) const;  // the group an index shows or belongs to
  // The rows of a group, folded or not.
  int groupRowCount(int slot) const;
  // Folding takes a group's rows out of the list, unfolding puts them back; the header stays.
  bool isFolded(int slot) const;
  void setFolded(int slot, bool folded);
  // The index of a group's n-th row (in append order); invalid while the group is folded.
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

 private:
  // The list row of a group's header: the rows of the groups shown before it.
  int headerRow(int slot) const;
  // The block (place in shown_) that holds a list row; -1 outside the list.
  int blockOf(int row) const;
  void placeBlocks();  // recomputes starts_ and rowTotal_ after a change

  QIcon groupIcons_[slotCount];  // copies: the model may outlive the image list
  QIcon recordIcon_;

  ResultRows records_;                   // append order
  std::vector<int> members_[slotCount];  // per group: ordinals, ascending
  bool folded_[slotCount] = {};
  std::vector<int> shown_;   // the slots that hold rows, ascending
  std::vector<int> starts_;  // per shown slot: its header's list row
  int rowTotal_ = 0;
};

}  // namespace norvik
