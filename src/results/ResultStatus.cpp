// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/ResultStatus.h"

#include <QDir>

#include "results/ResultModel.h"

namespace norvik {

namespace {

QString separator() {
  return QStringLiteral(" \u00B7 ");
}

}  // namespace

QString rowCountsText(const ResultModel& model) {
  // While a filter is set, each count says how many of the group's rows it lets through.
  const bool filtered = model.isFiltered();
  auto count = [filtered](qsizetype shown, qsizetype all) {
    return filtered ? QStringLiteral("%1 of %2").arg(shown).arg(all) : QString::number(all);
  };
  QString text;
  qsizetype shownTotal = 0, allTotal = 0;
  for (int slot = 0; slot < ResultModel::slotCount; ++slot) {
    const int all = model.groupTotalCount(slot);
    if (all == 0) continue;
    const int shown = model.groupRowCount(slot);
    allTotal += all;
    shownTotal += shown;
    text += ResultModel::groupHeader(slot) + QLatin1Char(' ') + count(shown, all) + separator();
  }
  text += count(shownTotal, allTotal) +
          (allTotal == 1 ? QStringLiteral(" row") : QStringLiteral(" rows"));
  return text;
}

QString storeReadingText(int number, int total, int group, const QString& path) {
  return QStringLiteral("File %1 of %2").arg(number).arg(total) + separator() +
         ResultModel::groupHeader(ResultModel::slotOf(group)) + separator() +
         QDir::toNativeSeparators(path);
}

}  // namespace norvik
