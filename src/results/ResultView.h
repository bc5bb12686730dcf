// SPDX-License-Identifier: GPL-3.0-or-later
// The result list's view: a table over the flat model, the browser groups as headers that
// span the row (fold mark, icon, bold header, grey subtitle) with their rows below them. A
// group is shown only while it holds rows, as the system's grouped lists do; every group
// starts unfolded, the user may fold it, and it is unfolded again whenever rows arrive in it.
// Every row has the same height, so that rows arriving never make the view lay out the rows
// it already holds. A click on a column's header sorts every group by it, ascending; a second
// click sorts descending and a third lists the rows in the order found again; the header's
// sort mark shows which.
#pragma once

#include <QTableView>

class QMenu;

#include <vector>

#include "results/ResultModel.h"

namespace norvik {

class ResultView : public QTableView {
  Q_OBJECT

 public:
  explicit ResultView(ResultModel* model, QWidget* parent = nullptr);

  ResultModel* resultModel() const { return model_; }
  bool isGroupShown(int slot) const;
  bool isGroupFolded(int slot) const { return model_->isFolded(slot); }
  void setGroupFolded(int slot, bool folded) { model_->setFolded(slot, folded); }

  // "The selected row": of the selected rows, the one appended first (not the topmost on
  // screen, since the rows are shown by group); -1 when no row is selected.
  int selectedRecord() const;
  // The columns the header shows, as the model's columns, in the order shown.
  QList<int> visibleColumns() const;
  // "Copy selected rows": the header texts of the visible columns, then every selected row
  // in the order the list shows it (selectedRowsText); `rows` gets how many.
  QString selectedRowsText(qsizetype* rows = nullptr) const;

  // The header's menu (its pop-up): one checked item per column shown. Hiding the last
  // column shown is refused.
  QMenu* columnsMenu();
  void setColumnShown(int column, bool shown);

  // What a click on a column's header does: the next of ascending, descending and the order
  // found, for that column.
  void sortClicked(int column);

  // The colours of a group header's caption and of its grey subtitle, read on the base.
  static QColor groupCaptionColour(const QPalette& palette);
  static QColor groupSubtitleColour(const QPalette& palette);

  // Paints a group header over the whole width of the list, as `row` gives it.
  void paintGroup(QPainter* painter, const QRect& row, const QModelIndex& index) const;

 signals:
  // Enter or Return on a row, or a double-click on it: the row appended at `ordinal` is to
  // be opened.
  void recordActivated(int ordinal);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void spanHeaders();  // every header row over all the columns
  // Title and URL share the width the other columns leave, in the proportion of their
  // starting widths or of the Title width the user set, never less than their starting
  // 200 and 300 px: in a narrow window the visit columns after them are scrolled to.
  void fitTextColumns();
  int leftOverWidth() const;  // the viewport's width less that of the other columns shown
  static constexpr int leastTitleWidth = 200;
  static constexpr int leastUrlWidth = 300;
  double titleShare_ = 0.4;  // Title's part of the width left over
  bool fitting_ = false;
  void showSortMark();
  // The selection goes over a change of the rows' places by the rows' places in append
  // order; one too large to be kept cheaply is given up for the current row.
  void saveSelection();
  void restoreSelection();
  std::vector<int> savedSelection_;
  // A click on a group header, or Enter on it: the group folds or unfolds.
  void toggleGroup(const QModelIndex& index);

  ResultModel* model_;
  QMenu* columnsMenu_ = nullptr;
};

}  // namespace norvik
