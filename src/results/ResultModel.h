// The result list's model: the browser groups as top-level rows, the result rows as their
// children. The rows are kept in append order as well, because export and "the selected row"
// are defined on that order, not on the order on screen. A group is a top-level row only
// while it holds rows, in code order among the others, so that the view hides no row; the
// rows are kept compact (ResultRows) and their texts made when they are asked for.
#pragma once

#include <QAbstractItemModel>
#include <QIcon>
#include <QList>

#include <vector>

#include "scan/ScanTarget.h"
#include "scan/UntCore.h"

namespace norvik {

class TImageList;

class TResultModel : public QAbstractItemModel {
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
  };

  static constexpr int columnCount_ = 3;  // "Type", "Title", "URL"

  explicit TResultModel(const TImageList* images = nullptr, QObject* parent = nullptr);

  // Appends the rows after those already there, in order: one insertion per group.
  void appendRows(const ResultRows& rows);
  void appendRows(const QList<ResultRow>& rows) { appendRows(ResultRows::fromRows(rows)); }
  // Removes every row and so every group.
  void clear();

  // The rows in append order.
  const ResultRows& rows() const { return records_; }
  // The four texts of the row appended at that place.
  ResultRow record(int ordinal) const { return records_.row(ordinal); }
  int recordCount() const { return int(records_.size()); }

  static int slotOf(int groupId);        // the slot of a browser code, otherSlot otherwise
  static QString groupHeader(int slot);  // "Google chrome", ..., "Other"
  static QString groupSubtitle(int slot);
  static int groupImage(int slot);  // index in the image list

  // The top-level row of a group; invalid while the group holds no row.
  QModelIndex groupIndex(int slot) const;
  bool isGroupShown(int slot) const { return groupRowCount(slot) > 0; }
  bool isGroup(const QModelIndex& index) const;
  int slotOfIndex(const QModelIndex& index) const;  // the group an index shows or belongs to
  int groupRowCount(int slot) const;
  // A row's place in append order; -1 for a group or an invalid index.
  int ordinalOf(const QModelIndex& index) const;
  // The index that shows the row appended at that place.
  QModelIndex indexOfRecord(int ordinal, int column = 0) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool hasChildren(const QModelIndex& parent = {}) const override;

 private:
  QIcon groupIcons_[slotCount];  // copies: the model may outlive the image list
  QIcon recordIcon_;
  // The top-level row of a group: how many groups before it hold rows.
  int groupRow(int slot) const;

  ResultRows records_;                   // append order
  std::vector<int> members_[slotCount];  // per group: ordinals, ascending
  std::vector<int> shown_;               // the slots that hold rows, ascending
};

}  // namespace norvik
