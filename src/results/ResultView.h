// The result list's view: a table over the flat model, the browser groups as headers that
// span the row (fold mark, icon, bold header, grey subtitle) with their rows below them. A
// group is shown only while it holds rows, as the system's grouped lists do; every group
// starts unfolded, the user may fold it, and it is unfolded again whenever rows arrive in it.
// Every row has the same height, so that rows arriving never make the view lay out the rows
// it already holds.
#pragma once

#include <QTableView>

#include "results/ResultModel.h"

namespace norvik {

class TResultView : public QTableView {
  Q_OBJECT

 public:
  explicit TResultView(TResultModel* model, QWidget* parent = nullptr);

  TResultModel* resultModel() const { return model_; }
  bool isGroupShown(int slot) const;
  bool isGroupFolded(int slot) const { return model_->isFolded(slot); }
  void setGroupFolded(int slot, bool folded) { model_->setFolded(slot, folded); }

  // "The selected row": of the selected rows, the one appended first (not the topmost on
  // screen, since the rows are shown by group); -1 when no row is selected.
  int selectedRecord() const;

  // Paints a group header over the whole width of the list, as `row` gives it.
  void paintGroup(QPainter* painter, const QRect& row, const QModelIndex& index) const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void spanHeaders();  // every header row over all the columns

  TResultModel* model_;
};

}  // namespace norvik
