// The result list's view: the browser groups as collapsible headers (icon, bold header, grey
// subtitle) with their rows below them. A group is shown only while it holds rows, as the
// system's grouped lists do; every group starts expanded, the user may fold it, and it is
// expanded again whenever rows arrive in it.
#pragma once

#include <QTreeView>

#include "results/ResultModel.h"

namespace norvik {

class TResultView : public QTreeView {
  Q_OBJECT

 public:
  explicit TResultView(TResultModel* model, QWidget* parent = nullptr);

  TResultModel* resultModel() const { return model_; }
  bool isGroupShown(int slot) const;

  // "The selected row": of the selected rows, the one appended first (not the topmost on
  // screen, since the rows are shown by group); -1 when no row is selected.
  int selectedRecord() const;

 protected:
  void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

 private:
  // After rows were inserted: groups at the top level, or rows into a group.
  void rowsArrived(const QModelIndex& parent, int first, int last);
  void paintGroup(QPainter* painter, const QRect& row, const QModelIndex& index) const;

  TResultModel* model_;
};

}  // namespace norvik
