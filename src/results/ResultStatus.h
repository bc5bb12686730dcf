// SPDX-License-Identifier: GPL-3.0-or-later
// The texts of the status line under the result list.
#pragma once

#include <QString>

namespace norvik {

class ResultModel;

// The rows of every browser group that holds rows, by the caption its header shows, in the
// list's order of groups, then the rows in all: "Google chrome 120 · FireFox 30 · 150 rows".
// A folded group counts its rows all the same. Made from the groups' counts alone.
QString rowCountsText(const ResultModel& model);

// What a scan is reading: "File 3 of 7 · FireFox · PATH", with the caption of the store's
// browser group and its path in native separators.
QString storeReadingText(int number, int total, int group, const QString& path);

}  // namespace norvik
