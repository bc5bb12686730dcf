// SPDX-License-Identifier: GPL-3.0-or-later
#include "sources/OperaHistory.h"

#include "sources/StoreTables.h"  // visitTimeInYears

namespace norvik {

std::optional<qint64> operaVisitMs(const QString& line) {
  bool ok = false;
  const qint64 seconds = line.trimmed().toLongLong(&ok);
  if (!ok || seconds <= 0 || seconds > (qint64(1) << 40)) return std::nullopt;
  return visitTimeInYears(seconds * 1000);
}

}  // namespace norvik
