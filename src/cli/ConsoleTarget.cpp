// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ConsoleTarget.h"

#include "cli/TerminalText.h"
#include "platform/platform.h"
#include "text/TextFile.h"  // temporaryFolder

namespace norvik {

ConsoleTarget::ConsoleTarget(RecordWriter* records, std::FILE* progress, std::FILE* messages)
    : records_(records), progress_(progress), messages_(messages) {}

void ConsoleTarget::drawProgress() {
  if (!progress_ || displaying_) return;
  // Multiplied in 64 bits, since a position above about 21 million times 100 would overflow an
  // int. With a maximum of 200, position 50 gives 25; a maximum of 0 gives 0.
  const int percent = max_ > 0 ? int(qint64(position_) * 100 / max_) : 0;
  // Steps that leave the whole percentage unchanged print nothing: of 1000 steps, about one in ten
  // writes.
  if (percent == shownPercent_) return;
  shownPercent_ = percent;
  std::fprintf(progress_, "\rProgress : %d%%", percent);
  std::fflush(progress_);
}

void ConsoleTarget::clearProgress() {
  // A negative shownPercent_ means that no line is on the terminal, so clearing twice writes
  // nothing the second time.
  if (!progress_ || shownPercent_ < 0) return;
  std::fputs("\r                 \r", progress_);
  std::fflush(progress_);
  // Makes the next drawProgress() print even when the percentage has not changed.
  shownPercent_ = -1;
}

void ConsoleTarget::progressSetMax(int max) {
  max_ = max;
  drawProgress();
}

void ConsoleTarget::progressStep(int count) {
  position_ += count;
  drawProgress();
  if (!duplicatesInMemoryTold_ && records_->duplicatesFileFailure() != 0) sayDuplicatesInMemory();
}

void ConsoleTarget::sayDuplicatesInMemory() {
  duplicatesInMemoryTold_ = true;
  message(QStringLiteral("the lines kept to remove duplicates cannot go to a temporary file in "
                         "\"%1\": %2; they are kept in memory from now on")
              .arg(temporaryFolder(), qt_error_string(records_->duplicatesFileFailure())));
}

void ConsoleTarget::progressReset() {
  position_ = 0;
  drawProgress();
}

void ConsoleTarget::scanDone() {
  clearProgress();
  if (!duplicatesInMemoryTold_ && records_->duplicatesFileFailure() != 0) sayDuplicatesInMemory();
}

void ConsoleTarget::beginDisplay() {
  // The display writes the records now: the progress line must not run into them.
  clearProgress();
  displaying_ = true;
}

void ConsoleTarget::appendRows(const ResultRows& rows) {
  for (const CompactRow& row : rows.rows())
    records_->addLine(row.keyword->field, fieldText(row.title()), fieldText(row.url()),
                      row.group());
}

void ConsoleTarget::showStats(int, int, int, int, int, int) {
  records_->flush();
}

void ConsoleTarget::message(const QString& text) {
  clearProgress();
  const std::u16string whole = (QStringLiteral("norvik-scan: ") + text).toStdU16String();
#ifdef _WIN32
  const std::string line = platform::toAnsi(whole);
#else
  // The file names in it keep their bytes, as the locale's UTF-8 has the rest.
  const std::string line = platform::toFileName(whole);
#endif
  // A terminal gets the control characters of a file name as escapes.
  std::fprintf(messages_, "%s\n", (isTerminal(messages_) ? terminalText(line) : line).c_str());
  std::fflush(messages_);
  drawProgress();
}

void ConsoleTarget::storeNotCopied(const QString& path, const QString& reason) {
  cutShort_ = true;  // a history not read is a history read in part
  message(QStringLiteral("passed over \"%1\": %2").arg(path, reason));
}

void ConsoleTarget::storeChangedWhileRead(const QString& path) {
  cutShort_ = true;  // the entries after the write were never read
  message(QStringLiteral("\"%1\" was written while it was read: only the lines of the entries read "
                         "before that are written")
              .arg(path));
}

void ConsoleTarget::storeCutShort(const QString& path, const QString& reason, bool outOfMemory) {
  Q_UNUSED(outOfMemory);  // named alike: the reason says it
  cutShort_ = true;       // first: the message itself may find no memory
  message(QStringLiteral("\"%1\" could not be read to its end: %2").arg(path, reason));
}

void ConsoleTarget::folderNotListed(const QString& path, const QString& reason) {
  cutShort_ = true;  // whatever history is below it was not read
  message(QStringLiteral("the folder \"%1\" could not be listed, so the histories in it were "
                         "not read: %2")
              .arg(path, reason));
}

void ConsoleTarget::noStoreCopied(const QString& temporaryFolder, const QString& reason) {
  noStoreRead_ = true;
  // An empty folder name selects the short text, which leaves the reason out.
  message(temporaryFolder.isEmpty()
              ? QStringLiteral("not one history database could be read")
              : QStringLiteral("not one history database could be read: no private copy can "
                               "be made in \"%1\": %2")
                    .arg(temporaryFolder, reason));
}

}  // namespace norvik
