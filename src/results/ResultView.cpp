#include "results/ResultView.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPainter>
#include <QPolygonF>
#include <QStyledItemDelegate>

#include <algorithm>

namespace norvik {

namespace {

// Every row, header or record, has the same height: the view can then lay out a hundred
// thousand rows without asking each one for its size.
class TRowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(std::max(18, option.fontMetrics.height() + 5));
    return size;
  }
};

}  // namespace

TResultView::TResultView(TResultModel* model, QWidget* parent) : QTreeView(parent), model_(model) {
  setItemDelegate(new TRowDelegate(this));
  setModel(model);
  setUniformRowHeights(true);
  setRootIsDecorated(false);
  setIndentation(0);
  setExpandsOnDoubleClick(false);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setAllColumnsShowFocus(true);
  setFrameShape(QFrame::NoFrame);
  setIconSize(QSize(16, 16));
  header()->setStretchLastSection(false);
  header()->setSectionsMovable(false);
  header()->resizeSection(0, 100);
  header()->resizeSection(1, 200);
  header()->resizeSection(2, 300);

  for (int slot = 0; slot < TResultModel::slotCount; ++slot)
    if (model->isGroupShown(slot)) expand(model->groupIndex(slot));
  connect(
      model, &QAbstractItemModel::rowsInserted, this,
      [this](const QModelIndex& parent, int first, int last) { rowsArrived(parent, first, last); });
  connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
    if (model_->isGroup(index)) setExpanded(index.siblingAtColumn(0), !isExpanded(index));
  });
}

bool TResultView::isGroupShown(int slot) const {
  return model_->isGroupShown(slot);
}

int TResultView::selectedRecord() const {
  // Within one group the rows are in append order, so the first row of every selected range
  // is the earliest of that range: the ranges alone are looked at, not every selected row.
  int first = -1;
  for (const QItemSelectionRange& range : selectionModel()->selection()) {
    const int ordinal = model_->ordinalOf(range.topLeft());
    if (ordinal >= 0 && (first < 0 || ordinal < first)) first = ordinal;
  }
  return first;
}

void TResultView::rowsArrived(const QModelIndex& parent, int first, int last) {
  // New rows are never hidden in a group folded earlier: a folded group after "Clean list",
  // a new scan or a load would look like nothing was found. A group comes with its first rows.
  if (!parent.isValid()) {
    for (int row = first; row <= last; ++row) expand(model_->index(row, 0));
    return;
  }
  if (model_->isGroup(parent) && !isExpanded(parent)) expand(parent);
}

void TResultView::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
  if (!model_->isGroup(index)) {
    QTreeView::drawRow(painter, option, index);
    return;
  }
  paintGroup(painter, QRect(0, option.rect.top(), viewport()->width(), option.rect.height()),
             index.siblingAtColumn(0));
}

void TResultView::paintGroup(QPainter* painter, const QRect& row, const QModelIndex& index) const {
  painter->save();
  painter->fillRect(row, palette().base());
  painter->setRenderHint(QPainter::Antialiasing);
  const double cy = row.top() + row.height() / 2.0;
  int x = row.left() + 4;

  // The fold mark: pointing down while the group is open, right while it is folded.
  QPolygonF mark;
  if (isExpanded(index))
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
