// SPDX-License-Identifier: GPL-3.0-or-later
#include "sources/UntIEHistory.h"

#include <vector>

#include "platform/platform.h"
#include "text/Text.h"

namespace norvik {

QStringList shellHistoryNames() {
  const std::vector<platform::Text> names = platform::listIEHistory();
  QStringList list;
  list.reserve(qsizetype(names.size()));
  for (const auto& n : names) list.append(toQString(n));
  return list;
}

}  // namespace norvik
