#include "cli/ConsoleTarget.h"

namespace norvik {

ConsoleTarget::ConsoleTarget(RecordWriter* records, std::FILE* progress)
    : records_(records), progress_(progress) {}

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
  return records_->removesDuplicates();
}

void ConsoleTarget::appendRows(const QList<ResultRow>& rows) {
  for (const ResultRow& row : rows) records_->addLine(row.keyword, row.title, row.url, row.group);
}

void ConsoleTarget::showStats(int, int, int, int, int, int) {
  records_->flush();
}

}  // namespace norvik
