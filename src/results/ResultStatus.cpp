#include "results/ResultStatus.h"

#include <QDir>

#include "results/ResultModel.h"

namespace norvik {

namespace {

const QString separator = QStringLiteral(" \u00B7 ");

}  // namespace

QString rowCountsText(const TResultModel& model) {
  QString text;
  qsizetype all = 0;
  for (int slot = 0; slot < TResultModel::slotCount; ++slot) {
    const int rows = model.groupRowCount(slot);
    if (rows == 0) continue;
    all += rows;
    text += TResultModel::groupHeader(slot) + QLatin1Char(' ') + QString::number(rows) + separator;
  }
  text += all == 1 ? QStringLiteral("1 row") : QStringLiteral("%1 rows").arg(all);
  return text;
}

QString storeReadingText(int number, int total, int group, const QString& path) {
  return QStringLiteral("File %1 of %2").arg(number).arg(total) + separator +
         TResultModel::groupHeader(TResultModel::slotOf(group)) + separator +
         QDir::toNativeSeparators(path);
}

}  // namespace norvik
