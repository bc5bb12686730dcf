// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/ResultCopy.h"

#include <QAbstractItemModel>

#include <algorithm>
#include <utility>

#include "results/ResultModel.h"

namespace norvik {

namespace {

// Appends a cell, a tab, CR or LF in it as a space.
void appendCell(QString& out, const QString& cell) {
  const qsizetype at = out.size();
  out += cell;
  QChar* p = out.data() + at;
  QChar* const end = out.data() + out.size();
  for (; p != end; ++p) {
    const char16_t c = p->unicode();
    if (c == u'\t' || c == u'\n' || c == u'\r') *p = QLatin1Char(' ');
  }
}

QString cellText(const QModelIndex& index) {
  const QVariant entry = index.data(ResultModel::EntryTextRole);
  return entry.isValid() ? entry.toString() : index.data(Qt::DisplayRole).toString();
}

}  // namespace

QList<std::pair<int, int>> selectedRowSpans(const QAbstractItemModel& model,
                                            const QItemSelection& selection) {
  // A range of a whole-row selection covers rows from top to bottom; ranges may overlap
  // (two selections of the same rows) and come in the order they were made.
  QList<std::pair<int, int>> spans;
  spans.reserve(selection.size());
  for (const QItemSelectionRange& range : selection)
    if (range.isValid() && range.model() == &model && !range.parent().isValid())
      spans.append({range.top(), range.bottom()});
  std::sort(spans.begin(), spans.end());
  QList<std::pair<int, int>> merged;
  for (const auto& span : spans) {
    if (!merged.isEmpty() && span.first <= merged.last().second + 1)
      merged.last().second = std::max(merged.last().second, span.second);
    else
      merged.append(span);
  }
  return merged;
}

QString selectedRowsText(const QAbstractItemModel& model, const QItemSelection& selection,
                         const QList<int>& columns, qsizetype* rows) {
  if (rows) *rows = 0;
  QString out;
  for (qsizetype c = 0; c < columns.size(); ++c) {
    if (c > 0) out += QLatin1Char('\t');
    appendCell(out, model.headerData(columns[c], Qt::Horizontal).toString());
  }
  out += QLatin1Char('\n');
  if (columns.isEmpty()) return out;
  const QList<std::pair<int, int>> spans = selectedRowSpans(model, selection);
  qsizetype spanned = 0;
  for (const auto& span : spans) spanned += span.second - span.first + 1;
  // A guess of a row's length, so that the text grows a few times, not once per row.
  out.reserve(out.size() + spanned * 24 * columns.size());
  for (const auto& [top, bottom] : spans) {
    for (int row = top; row <= bottom; ++row) {
      const QModelIndex first = model.index(row, columns[0]);
      if (!(model.flags(first) & Qt::ItemIsSelectable)) continue;  // a group header
      for (qsizetype c = 0; c < columns.size(); ++c) {
        if (c > 0) out += QLatin1Char('\t');
        appendCell(out, cellText(c == 0 ? first : model.index(row, columns[c])));
      }
      out += QLatin1Char('\n');
      if (rows) ++*rows;
    }
  }
  return out;
}

}  // namespace norvik
