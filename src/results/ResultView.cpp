#include "results/ResultView.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPainter>
#include <QPolygonF>
#include <QStyledItemDelegate>

#include <algorithm>

namespace norvik {

namespace {

// Draws the rows as the list's default does, and the group headers over the whole width of
// the list: from its left edge to its right edge, past the last column.
class TRowDelegate : public QStyledItemDelegate {
 public:
  explicit TRowDelegate(TResultView* view) : QStyledItemDelegate(view), view_(view) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    if (!view_->resultModel()->isGroup(index)) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    const QRect row(0, option.rect.top(), view_->viewport()->width(), option.rect.height());
    view_->paintGroup(painter, row, index.siblingAtColumn(0));
  }

 private:
  TResultView* view_;
};

}  // namespace

TResultView::TResultView(TResultModel* model, QWidget* parent) : QTableView(parent), model_(model) {
  setItemDelegate(new TRowDelegate(this));
  setModel(model);
  setShowGrid(false);
  setWordWrap(false);
  setCornerButtonEnabled(false);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setFrameShape(QFrame::NoFrame);
  setIconSize(QSize(16, 16));
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);

  // Every row, header or record, has the same height, set once from the font: the view then
  // never asks a row for its size, and a row inserted moves the others without laying them out.
  QHeaderView* rows = verticalHeader();
  rows->hide();
  rows->setSectionResizeMode(QHeaderView::Fixed);
  const int height = std::max(18, fontMetrics().height() + 5);
  rows->setMinimumSectionSize(height);
  rows->setDefaultSectionSize(height);

  QHeaderView* columns = horizontalHeader();
  columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  columns->setHighlightSections(false);
  columns->setSectionsClickable(false);
  columns->setSectionsMovable(false);
  columns->setStretchLastSection(false);
  columns->setSectionResizeMode(QHeaderView::Interactive);
  columns->resizeSection(TResultModel::typeColumn, 100);
  columns->resizeSection(TResultModel::titleColumn, 200);
  columns->resizeSection(TResultModel::urlColumn, 300);
  columns->resizeSection(TResultModel::lastVisitColumn, 110);
  columns->resizeSection(TResultModel::visitsColumn, 50);
  columns->resizeSection(TResultModel::profileColumn, 110);

  spanHeaders();
  connect(model, &QAbstractItemModel::rowsInserted, this,
          [this](const QModelIndex&, int first, int) {
            // Only a new group's block starts with a header: the spans of the headers after it
            // move down with their rows.
            if (model_->isGroup(model_->index(first, 0)))
              setSpan(first, 0, 1, TResultModel::columnCount_);
          });
  connect(model, &QAbstractItemModel::modelReset, this, &TResultView::spanHeaders);
  connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
    if (model_->isGroup(index)) {
      const int slot = model_->slotOfIndex(index);
      model_->setFolded(slot, !model_->isFolded(slot));
    }
  });
}

void TResultView::spanHeaders() {
  clearSpans();
  for (int slot = 0; slot < TResultModel::slotCount; ++slot)
    if (model_->isGroupShown(slot))
      setSpan(model_->groupIndex(slot).row(), 0, 1, TResultModel::columnCount_);
}

bool TResultView::isGroupShown(int slot) const {
  return model_->isGroupShown(slot);
}

int TResultView::selectedRecord() const {
  // A range may cover the rows of several groups; within each group the rows are in append
  // order, so the ranges alone are looked at, not every selected row.
  int first = -1;
  for (const QItemSelectionRange& range : selectionModel()->selection()) {
    if (range.model() != model_) continue;
    const int ordinal = model_->firstOrdinalIn(range.top(), range.bottom());
    if (ordinal >= 0 && (first < 0 || ordinal < first)) first = ordinal;
  }
  return first;
}

void TResultView::keyPressEvent(QKeyEvent* event) {
  // On a group header, Left (or minus) folds the group and Right (or plus) unfolds it; on a
  // row, Left goes to its group's header. Other keys move as in any table.
  const QModelIndex current = currentIndex();
  const int slot = model_->slotOfIndex(current);
  if (slot >= 0 && event->modifiers() == Qt::NoModifier) {
    const bool header = model_->isGroup(current);
    switch (event->key()) {
      case Qt::Key_Left:
      case Qt::Key_Minus:
        if (header) {
          model_->setFolded(slot, true);
        } else if (event->key() == Qt::Key_Left) {
          setCurrentIndex(model_->groupIndex(slot));
        } else {
          break;
        }
        event->accept();
        return;
      case Qt::Key_Right:
      case Qt::Key_Plus:
        if (!header) break;
        if (model_->isFolded(slot))
          model_->setFolded(slot, false);
        else if (event->key() == Qt::Key_Right)
          setCurrentIndex(model_->groupRowIndex(slot, 0, current.column()));
        event->accept();
        return;
      default:
        break;
    }
  }
  QTableView::keyPressEvent(event);
}

void TResultView::paintGroup(QPainter* painter, const QRect& row, const QModelIndex& index) const {
  painter->save();
  painter->fillRect(row, palette().base());
  painter->setRenderHint(QPainter::Antialiasing);
  const double cy = row.top() + row.height() / 2.0;
  int x = row.left() + 4;

  // The fold mark: pointing down while the group is open, right while it is folded.
  QPolygonF mark;
  if (!model_->isFolded(model_->slotOfIndex(index)))
    mark << QPointF(x, cy - 2) << QPointF(x + 8, cy - 2) << QPointF(x + 4, cy + 2.5);
  else
    mark << QPointF(x + 2, cy - 4) << QPointF(x + 6.5, cy) << QPointF(x + 2, cy + 4);
  painter->setPen(Qt::NoPen);
  painter->setBrush(QColor(0x55, 0x55, 0x55));
  painter->drawPolygon(mark);
  x += 13;

  const QIcon icon = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
  icon.paint(painter, QRect(x, int(cy) - 8, 16, 16));
  x += 21;

  QFont bold = font();
  bold.setBold(true);
  const QString header = index.data(Qt::DisplayRole).toString();
  painter->setFont(bold);
  painter->setPen(QColor(0x1E, 0x39, 0x91));
  const QRect text(x, row.top(), std::max(0, row.right() - x), row.height());
  painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, header);
  x += QFontMetrics(bold).horizontalAdvance(header) + 8;

  const QString subtitle = index.data(TResultModel::SubtitleRole).toString();
  painter->setFont(font());
  painter->setPen(QColor(0x80, 0x80, 0x80));
  painter->drawText(QRect(x, row.top(), std::max(0, row.right() - x), row.height()),
                    Qt::AlignLeft | Qt::AlignVCenter, subtitle);
  x += fontMetrics().horizontalAdvance(subtitle) + 8;

  if (x < row.right() - 4) {
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(QColor(0xC5, 0xD2, 0xE5));
    painter->drawLine(x, int(cy), row.right() - 4, int(cy));
  }
  painter->restore();
}

}  // namespace norvik
