// SPDX-License-Identifier: GPL-3.0-or-later
// "Copy selected rows" over 1,000,000 selected rows in the main window (offscreen): the time
// from the menu item to the text on the clipboard, as a ratio of forming the same lines
// straight from the rows in memory (the floor: the entries' own texts, tab-separated, in the
// list's order, with no model or view between), and the size of the text. The window does not
// answer while it copies: that time is the longest gap a user feels.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <cstdio>
#include <cstring>
#include <string_view>

#include "BenchWindow.h"
#include "app/UntMain.h"
#include "records/RecordFormat.h"
#include "records/ResultRows.h"
#include "results/ResultModel.h"
#include "results/ResultView.h"
#include "support/FindWidget.h"

using norvik::test::widget;

namespace {

constexpr int rowCount = 1000000;
constexpr int rounds = 3;  // the best of each kind kept

// A field as the entry has it, the escape looked for only where a backslash is.
QString own(std::string_view bytes) {
  const QString text = norvik::fieldText(bytes);
  return std::memchr(bytes.data(), '\\', bytes.size()) ? norvik::unescapeField(text) : text;
}

// The floor: the same text from the rows alone, group by group in append order, with the
// columns the view shows. The rows are loaded ones: their last visit, visits and profile cells
// are empty.
QString formDirectly(const norvik::ResultModel& model, const QList<int>& columns) {
  QString out;
  for (const int c : columns) {
    if (!out.isEmpty()) out += QLatin1Char('\t');
    out += model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
  }
  out += QLatin1Char('\n');
  out.reserve(qsizetype(rowCount) * 80);
  for (int slot = 0; slot < norvik::ResultModel::slotCount; ++slot)
    for (int n = 0; n < model.groupRowCount(slot); ++n) {
      const int ordinal = model.ordinalOf(model.groupRowIndex(slot, n));
      const norvik::CompactRow& row = model.rows().at(ordinal);
      bool first = true;
      for (const int c : columns) {
        if (!first) out += QLatin1Char('\t');
        first = false;
        if (c == norvik::ResultModel::typeColumn)
          out += norvik::unescapeField(row.keyword->field);
        else if (c == norvik::ResultModel::titleColumn)
          out += own(row.title());
        else if (c == norvik::ResultModel::urlColumn)
          out += own(row.url());
      }
      out += QLatin1Char('\n');
    }
  return out;
}

}  // namespace

int main(int argc, char* argv[]) {
  norvik::bench::Windows windows(argc, argv);
  norvik::TFrmMain* FrmMain = windows.FrmMain.get();

  // Rows as a scan of two browsers gives them: realistic titles and addresses.
  QList<norvik::ResultRow> rows;
  rows.reserve(rowCount);
  for (int i = 0; i < rowCount; ++i)
    rows.append({QStringLiteral("news"),
                 QStringLiteral("Today's news about the weather, page %1 - Example News").arg(i),
                 QStringLiteral("https://news.example.com/articles/2026/12/%1?ref=home").arg(i),
                 i % 4 == 0 ? 1 : 0});
  FrmMain->appendRows(rows);
  rows.clear();
  auto* view = widget<norvik::ResultView>(*FrmMain, "lstresult");
  view->selectAll();
  const QList<int> shown = view->visibleColumns();
  QApplication::processEvents();

  double copyMs = 0, floorMs = 0;
  qsizetype copied = 0, floorSize = 0;
  bool same = true;
  for (int round = 0; round < rounds; ++round) {
    QGuiApplication::clipboard()->clear();
    QElapsedTimer clock;
    clock.start();
    widget<QAction>(*FrmMain, "Copyselectedrows1")->trigger();
    const double ms = clock.nsecsElapsed() / 1e6;
    const QString text = QGuiApplication::clipboard()->text();
    copied = text.size();
    if (round == 0 || ms < copyMs) copyMs = ms;

    clock.restart();
    const QString direct =
        formDirectly(*widget<norvik::ResultModel>(*FrmMain, "resultModel"), shown);
    const double floor = clock.nsecsElapsed() / 1e6;
    floorSize = direct.size();
    if (round == 0 || floor < floorMs) floorMs = floor;
    same = same && direct == text;
  }
  std::printf("rows selected: %d, text copied: %.1f M characters (%s the direct text)\n", rowCount,
              copied / 1e6, same ? "equal to" : "DIFFERENT FROM");
  std::printf("Copy selected rows: %.0f ms (best of %d), the window not answering meanwhile\n",
              copyMs, rounds);
  std::printf("forming the same text from the rows alone: %.0f ms\n", floorMs);
  std::printf("ratio copy / direct: %.2f\n", floorMs > 0 ? copyMs / floorMs : 0.0);
  return same && floorSize == copied ? 0 : 1;
}
