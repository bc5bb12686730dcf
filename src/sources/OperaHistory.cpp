#include "sources/OperaHistory.h"

namespace norvik {

std::optional<qint64> operaVisitMs(const QString& line) {
  bool ok = false;
  const qint64 seconds = line.trimmed().toLongLong(&ok);
  if (!ok || seconds <= 0 || seconds > (qint64(1) << 40)) return std::nullopt;
  return seconds * 1000;
}

}  // namespace norvik
