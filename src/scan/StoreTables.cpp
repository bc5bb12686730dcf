#include "scan/StoreTables.h"

#include <cstring>

#include "text/Text.h"

namespace norvik {

bool StoreTable::operator==(const StoreTable& o) const {
  return std::strcmp(table, o.table) == 0 && std::strcmp(titleColumn, o.titleColumn) == 0 &&
         std::strcmp(urlColumn, o.urlColumn) == 0;
}

std::optional<StoreTable> chromiumTable(const QString& fileName) {
  if (equalsAsciiUpper(fileName, QLatin1StringView("HISTORY")))
    return StoreTable{"urls", "title", "url"};
  if (containsText(QStringLiteral("Index"), fileName))
    return StoreTable{"pages_content", "c1title", "c0url"};
  return std::nullopt;
}

std::optional<StoreTable> firefoxTable(const QString& fileName) {
  if (equalsAsciiUpper(fileName, QLatin1StringView("PLACES.SQLITE")))
    return StoreTable{"moz_places", "title", "url"};
  return std::nullopt;
}

}  // namespace norvik
