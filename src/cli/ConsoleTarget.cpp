#include "cli/ConsoleTarget.h"

#include "platform/platform.h"
#include "scan/UntCore.h"

namespace norvik {

ConsoleTarget::ConsoleTarget(std::FILE* out, bool removeDuplicates, std::FILE* progress,
                             std::FILE* messages)
    : out_(out), removeDuplicates_(removeDuplicates), progress_(progress), messages_(messages) {}

std::string ConsoleTarget::dumpLine(const ResultRow& row) {
  QString line;
  line.reserve(row.keyword.size() + row.title.size() + row.url.size() + 16);
  joinRecord(line, row.keyword, row.title, row.url, row.group);
  return platform::toAnsi(line.toStdU16String());
}

void ConsoleTarget::drawProgress() {
  if (!progress_ || displaying_) return;
  const int percent = max_ > 0 ? int(qint64(position_) * 100 / max_) : 0;
  if (percent == shownPercent_) return;
  shownPercent_ = percent;
  std::fprintf(progress_, "\rProgress : %d%%", percent);
  std::fflush(progress_);
}

void ConsoleTarget::clearProgress() {
  if (!progress_ || shownPercent_ < 0) return;
  std::fputs("\r                 \r", progress_);
  std::fflush(progress_);
  shownPercent_ = -1;
}

void ConsoleTarget::progressSetMax(int max) {
  max_ = max;
  drawProgress();
}

void ConsoleTarget::progressStep(int count) {
  position_ += count;
  drawProgress();
}

void ConsoleTarget::progressReset() {
  position_ = 0;
  drawProgress();
}

void ConsoleTarget::scanDone() {
  clearProgress();
}

bool ConsoleTarget::duplicatesChecked() {
  // The display writes the records now: the progress line must not run into them.
  clearProgress();
  displaying_ = true;
  return removeDuplicates_;
}

void ConsoleTarget::appendRows(const QList<ResultRow>& rows) {
  rowCount_ += int(rows.size());
  if (!out_) {
    rows_.append(rows);
    return;
  }
  std::string bytes;
  for (const ResultRow& row : rows) bytes += dumpLine(row);
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), out_) != bytes.size())
    writeFailed_ = true;
}

void ConsoleTarget::showStats(int, int, int, int, int, int) {
  if (out_ && std::fflush(out_) != 0) writeFailed_ = true;
}

void ConsoleTarget::message(const QString& text) {
  clearProgress();
  const std::string line =
      platform::toAnsi((QStringLiteral("norvik-scan: ") + text).toStdU16String());
  std::fprintf(messages_, "%s\n", line.c_str());
  std::fflush(messages_);
  drawProgress();
}

void ConsoleTarget::storeNotCopied(const QString& path, const QString& reason) {
  message(QStringLiteral("passed over \"%1\": %2").arg(path, reason));
}

void ConsoleTarget::noStoreCopied(const QString& temporaryFolder, const QString& reason) {
  noStoreRead_ = true;
  message(temporaryFolder.isEmpty()
              ? QStringLiteral("not one history database could be read")
              : QStringLiteral("not one history database could be read: no private copy can "
                               "be made in \"%1\": %2")
                    .arg(temporaryFolder, reason));
}

}  // namespace norvik
