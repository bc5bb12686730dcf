// Which table of a history store is read, chosen by the store's file name.
#pragma once

#include <QString>

#include <optional>

namespace norvik {

// The table and columns a history store is read from, chosen by its file name.
struct StoreTable {
  const char* table;
  const char* titleColumn;
  const char* urlColumn;
  bool operator==(const StoreTable& o) const;
};
// Chromium family: "History" (any case) is urls; a name holding "Index" is pages_content.
std::optional<StoreTable> chromiumTable(const QString& fileName);
// Firefox: "places.sqlite" (any case) is moz_places.
std::optional<StoreTable> firefoxTable(const QString& fileName);

}  // namespace norvik
