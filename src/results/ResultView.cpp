// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/ResultView.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPainter>
#include <QPolygonF>
#include <QStyledItemDelegate>

#include <QMenu>
#include <QSignalBlocker>

#include <algorithm>

#include "results/ResultCopy.h"
#include "widgets/Widgets.h"

namespace norvik {

namespace {

// Draws the rows as the list's default does, and the group headers over the whole width of
// the list: from its left edge to its right edge, past the last column.
class RowDelegate : public QStyledItemDelegate {
 public:
  explicit RowDelegate(ResultView* view) : QStyledItemDelegate(view), view_(view) {}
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
  ResultView* view_;
};

}  // namespace

ResultView::ResultView(ResultModel* model, QWidget* parent) : QTableView(parent), model_(model) {
  setItemDelegate(new RowDelegate(this));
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
  columns->setSectionsClickable(true);
  columns->setSortIndicatorShown(true);
  columns->setSectionsMovable(false);
  columns->setStretchLastSection(false);
  columns->setSectionResizeMode(QHeaderView::Interactive);
  columns->resizeSection(ResultModel::typeColumn, 100);
  columns->resizeSection(ResultModel::titleColumn, 200);
  columns->resizeSection(ResultModel::urlColumn, 300);
  columns->resizeSection(ResultModel::lastVisitColumn, 110);
  columns->resizeSection(ResultModel::visitsColumn, 50);
  columns->resizeSection(ResultModel::profileColumn, 110);
  // Title and URL share the width the other columns leave; a column the user widens or
  // narrows gives or takes it from them, and a Title set by hand sets the share it keeps.
  connect(columns, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
    if (fitting_) return;
    if (section == ResultModel::titleColumn) {
      const int left = leftOverWidth();
      if (left > 0) titleShare_ = std::clamp(double(size) / left, 0.05, 0.95);
      fitting_ = true;
      horizontalHeader()->resizeSection(ResultModel::urlColumn,
                                        std::max(leastUrlWidth, left - size));
      fitting_ = false;
    } else if (section != ResultModel::urlColumn) {
      fitTextColumns();
    }
  });
  // Tab leaves the list for the next control, as in the window's other lists.
  setTabKeyNavigation(false);

  showSortMark();
  connect(columns, &QHeaderView::sectionClicked, this, &ResultView::sortClicked);
  connect(model, &ResultModel::orderAboutToChange, this, &ResultView::saveSelection);
  connect(model, &ResultModel::orderChanged, this, [this] {
    spanHeaders();
    showSortMark();
    restoreSelection();
  });

  spanHeaders();
  connect(model, &QAbstractItemModel::rowsInserted, this,
          [this](const QModelIndex&, int first, int) {
            // Only a new group's block starts with a header: the spans of the headers after it
            // move down with their rows.
            if (model_->isGroup(model_->index(first, 0)))
              setSpan(first, 0, 1, ResultModel::columnCount_);
          });
  connect(model, &QAbstractItemModel::modelReset, this, &ResultView::spanHeaders);
  connect(this, &QAbstractItemView::clicked, this, &ResultView::toggleGroup);
  connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
    const int ordinal = index.data(ResultModel::OrdinalRole).toInt();
    if (index.isValid() && ordinal >= 0) emit recordActivated(ordinal);
  });

  // The header's own menu shows and hides columns; the last one shown stays.
  columns->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(columns, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { columnsMenu()->popup(horizontalHeader()->mapToGlobal(at)); });
}

QMenu* ResultView::columnsMenu() {
  if (!columnsMenu_) {
    columnsMenu_ = new QMenu(this);
    columnsMenu_->setObjectName(QStringLiteral("popcolumns"));
    for (int c = 0; c < ResultModel::columnCount_; ++c) {
      QAction* item = columnsMenu_->addAction(model_->headerData(c, Qt::Horizontal).toString());
      item->setCheckable(true);
      connect(item, &QAction::toggled, this, [this, c](bool shown) { setColumnShown(c, shown); });
    }
  }
  const QList<QAction*> items = columnsMenu_->actions();
  const int shown = int(visibleColumns().size());
  for (int c = 0; c < items.size(); ++c) {
    const QSignalBlocker quiet(items[c]);
    const bool on = !horizontalHeader()->isSectionHidden(c);
    items[c]->setChecked(on);
    items[c]->setEnabled(!on || shown > 1);
  }
  return columnsMenu_;
}

void ResultView::setColumnShown(int column, bool shown) {
  if (!shown && visibleColumns().size() <= 1) return;
  horizontalHeader()->setSectionHidden(column, !shown);
  fitTextColumns();
}

void ResultView::toggleGroup(const QModelIndex& index) {
  if (!model_->isGroup(index)) return;
  const int slot = model_->slotOfIndex(index);
  model_->setFolded(slot, !model_->isFolded(slot));
}

QList<int> ResultView::visibleColumns() const {
  const QHeaderView* header = horizontalHeader();
  QList<int> columns;
  for (int visual = 0; visual < header->count(); ++visual) {
    const int logical = header->logicalIndex(visual);
    if (!header->isSectionHidden(logical)) columns.append(logical);
  }
  return columns;
}

QString ResultView::selectedRowsText(qsizetype* rows) const {
  return norvik::selectedRowsText(*model(), selectionModel()->selection(), visibleColumns(), rows);
}

void ResultView::spanHeaders() {
  clearSpans();
  for (int slot = 0; slot < ResultModel::slotCount; ++slot)
    if (model_->isGroupShown(slot))
      setSpan(model_->groupIndex(slot).row(), 0, 1, ResultModel::columnCount_);
}

namespace {

// Of a selection this large, only the current row is kept over a change of the order: the
// rows would come back as as many ranges, scattered over the list.
constexpr int selectionKeptAtMost = 10000;

}  // namespace

void ResultView::sortClicked(int column) {
  if (model_->sortColumn() != column)
    model_->sort(column, Qt::AscendingOrder);
  else if (model_->sortOrder() == Qt::AscendingOrder)
    model_->sort(column, Qt::DescendingOrder);
  else
    model_->sort(-1);
  showSortMark();
}

void ResultView::showSortMark() {
  // The header flips its mark on a click by itself: it is set again from the model's order.
  QHeaderView* columns = horizontalHeader();
  const QSignalBlocker quiet(columns);
  if (model_->sortColumn() < 0)
    columns->setSortIndicator(-1, Qt::AscendingOrder);
  else
    columns->setSortIndicator(model_->sortColumn(), model_->sortOrder());
}

void ResultView::saveSelection() {
  savedSelection_.clear();
  const QItemSelection selection = selectionModel()->selection();
  qsizetype rows = 0;
  for (const QItemSelectionRange& range : selection) rows += range.height();
  if (rows <= selectionKeptAtMost) {
    for (const QItemSelectionRange& range : selection)
      for (int row = range.top(); row <= range.bottom(); ++row) {
        const int ordinal = model_->ordinalOf(model_->index(row, 0));
        if (ordinal >= 0) savedSelection_.push_back(ordinal);
      }
  } else if (const int current = model_->ordinalOf(currentIndex()); current >= 0) {
    savedSelection_.push_back(current);
  }
  // Cleared before the change, so that no index is kept per selected row.
  selectionModel()->clearSelection();
}

void ResultView::restoreSelection() {
  std::vector<int> rows;
  rows.reserve(savedSelection_.size());
  for (const int ordinal : savedSelection_) {
    const QModelIndex index = model_->indexOfRecord(ordinal);
    if (index.isValid()) rows.push_back(index.row());  // a row no longer listed is dropped
  }
  savedSelection_.clear();
  std::sort(rows.begin(), rows.end());
  QItemSelection selection;
  for (size_t i = 0; i < rows.size();) {
    size_t j = i + 1;
    while (j < rows.size() && rows[j] == rows[j - 1] + 1) ++j;
    selection.select(model_->index(rows[i], 0),
                     model_->index(rows[j - 1], model_->columnCount() - 1));
    i = j;
  }
  if (!selection.isEmpty()) selectionModel()->select(selection, QItemSelectionModel::Select);
}

bool ResultView::isGroupShown(int slot) const {
  return model_->isGroupShown(slot);
}

int ResultView::selectedRecord() const {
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

void ResultView::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  fitTextColumns();
}

int ResultView::leftOverWidth() const {
  const QHeaderView* columns = horizontalHeader();
  int others = 0;
  for (int c = 0; c < ResultModel::columnCount_; ++c)
    if (c != ResultModel::urlColumn && c != ResultModel::titleColumn &&
        !columns->isSectionHidden(c))
      others += columns->sectionSize(c);
  return viewport()->width() - others;
}

void ResultView::fitTextColumns() {
  if (fitting_) return;
  fitting_ = true;
  QHeaderView* columns = horizontalHeader();
  const int left = leftOverWidth();
  const int title = std::clamp(int(left * titleShare_), leastTitleWidth,
                               std::max(leastTitleWidth, left - leastUrlWidth));
  if (!columns->isSectionHidden(ResultModel::titleColumn))
    columns->resizeSection(ResultModel::titleColumn, title);
  const int titleShown = columns->isSectionHidden(ResultModel::titleColumn) ? 0 : title;
  columns->resizeSection(ResultModel::urlColumn, std::max(leastUrlWidth, left - titleShown));
  fitting_ = false;
}

void ResultView::keyPressEvent(QKeyEvent* event) {
  // Enter or Return opens a row, as a double-click does, and folds or unfolds a group
  // header, as a click does.
  const QModelIndex current = currentIndex();
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && current.isValid()) {
    event->accept();
    const int ordinal = current.data(ResultModel::OrdinalRole).toInt();
    if (ordinal >= 0)
      emit recordActivated(ordinal);
    else
      toggleGroup(current);
    return;
  }
  // On a group header, Left (or minus) folds the group and Right (or plus) unfolds it; on a
  // row, Left goes to its group's header. Other keys move as in any table.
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

QColor ResultView::groupCaptionColour(const QPalette& palette) {
  return readableOn(QColor(0x1E, 0x39, 0x91), palette.color(QPalette::Base),
                    palette.color(QPalette::Link));
}

QColor ResultView::groupSubtitleColour(const QPalette& palette) {
  return readableOn(QColor(0x6E, 0x6E, 0x6E), palette.color(QPalette::Base),
                    palette.color(QPalette::PlaceholderText));
}

void ResultView::paintGroup(QPainter* painter, const QRect& row, const QModelIndex& index) const {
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
  const QPalette& colours = palette();
  const QColor base = colours.color(QPalette::Base);
  painter->setBrush(
      readableOn(QColor(0x55, 0x55, 0x55), base, colours.color(QPalette::Text), markContrast));
  painter->drawPolygon(mark);
  x += 13;

  const QIcon icon = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
  icon.paint(painter, QRect(x, int(cy) - 8, 16, 16));
  x += 21;

  QFont bold = font();
  bold.setBold(true);
  const QString header = index.data(Qt::DisplayRole).toString();
  painter->setFont(bold);
  const QColor caption = groupCaptionColour(colours);
  painter->setPen(caption);
  const QRect text(x, row.top(), std::max(0, row.right() - x), row.height());
  painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, header);
  x += QFontMetrics(bold).horizontalAdvance(header) + 8;

  // While a filter is set: how many of the group's rows it lists.
  const QString count = index.data(ResultModel::CountRole).toString();
  if (!count.isEmpty()) {
    painter->setPen(caption);
    painter->drawText(QRect(x, row.top(), std::max(0, row.right() - x), row.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, count);
    x += QFontMetrics(bold).horizontalAdvance(count) + 8;
  }

  const QString subtitle = index.data(ResultModel::SubtitleRole).toString();
  painter->setFont(font());
  painter->setPen(groupSubtitleColour(colours));
  painter->drawText(QRect(x, row.top(), std::max(0, row.right() - x), row.height()),
                    Qt::AlignLeft | Qt::AlignVCenter, subtitle);
  x += fontMetrics().horizontalAdvance(subtitle) + 8;

  if (x < row.right() - 4) {
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(lightOr(colours, QColor(0xC5, 0xD2, 0xE5), colours.color(QPalette::Mid)));
    painter->drawLine(x, int(cy), row.right() - 4, int(cy));
  }
  painter->restore();
}

}  // namespace norvik
