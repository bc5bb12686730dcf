// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/DatabaseLoad.h"

#include <QHash>

#include "records/ResultRows.h"

namespace norvik {

QString scanChoiceText(const ScanSummary& scan) {
  QString started = scan.started.left(19);
  started.replace(u'T', u' ');
  QString text = QStringLiteral("%1 UTC  %2@%3").arg(started, scan.user, scan.host);
  if (!scan.profiles.isEmpty()) text += QStringLiteral("  %1").arg(scan.profiles);
  text += scan.status == QLatin1String("done")
              ? (scan.rows == 1 ? QStringLiteral("  1 match")
                                : QStringLiteral("  %1 matches").arg(scan.rows))
              : QStringLiteral("  (%1, no matches kept)").arg(scan.status);
  return text;
}

LoadDatabaseThread::LoadDatabaseThread(ScanTarget* target, const QString& path, qint64 scanId)
    : TScanThread(target), path_(path), scanId_(scanId) {
  setLoadOnly(true);
}

bool LoadDatabaseThread::load(QString* error) {
  const auto db = ScanDatabase::openToRead(path_, error);
  if (!db) return false;
  const auto matches = db->matches(scanId_, error);
  if (!matches) return false;
  // The records as a scan hands them on: the keywords once each, every match an entry with
  // its details and its one keyword.
  QStringList keywords;
  QHash<QString, int> index;
  for (const MatchValues& m : *matches)
    if (!index.contains(m.keyword)) {
      index.insert(m.keyword, int(keywords.size()));
      keywords << m.keyword;
    }
  RowSink sink;
  sink.setRemoveDuplicates(duplicatesWanted());
  sink.begin(keywords);
  for (const MatchValues& m : *matches) {
    sink.entryDetails(m.details);
    sink.entry(m.title, m.url, m.group);
    sink.add(index.value(m.keyword));
  }
  sink.end();
  DisplayRows(sink.rows());
  return true;
}

void LoadDatabaseThread::run() {
  QString error;
  try {
    if (!load(&error)) emit readFailed(error);
  } catch (const std::bad_alloc&) {
    emit readFailed(
        QStringLiteral("the database \"%1\" cannot be read: Not enough memory.").arg(path_));
  }
}

}  // namespace norvik
