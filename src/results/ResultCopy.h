// SPDX-License-Identifier: GPL-3.0-or-later
// The text that "Copy selected rows" puts on the clipboard, formed from any model of the
// result list (the list's own or one that sorts or filters it) and its selection, so that it
// needs no window.
#pragma once

#include <QItemSelection>
#include <QList>
#include <QString>

#include <utility>

class QAbstractItemModel;

namespace norvik {

// A header line of the columns' header texts, then one line per selected row of `model`, in
// the model's row order, which is the order a view over it shows; rows that cannot be
// selected (the group headers) are left out, however the selection was made. A cell is the
// model's ResultModel::EntryTextRole, the entry's own text (";", not "\comma\"), or its
// display text where a column has none. Cells are joined by tabs and lines end with "\n";
// a tab, CR or LF inside a cell becomes a space, so that every row stays one line of cells.
// `columns` are the model's columns to copy, in the order they are shown; `rows`, when
// given, gets the number of rows copied.
QString selectedRowsText(const QAbstractItemModel& model, const QItemSelection& selection,
                         const QList<int>& columns, qsizetype* rows = nullptr);

// The rows of the selection, ascending and each once, however its ranges overlap.
QList<std::pair<int, int>> selectedRowSpans(const QAbstractItemModel& model,
                                            const QItemSelection& selection);

}  // namespace norvik
