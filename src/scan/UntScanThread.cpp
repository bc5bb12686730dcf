// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/UntScanThread.h"

#include <QMetaObject>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <new>
#include <utility>

#include "records/LineSet.h"
#include "records/RecordFormat.h"
#include "records/RecordSink.h"
#include "records/ResultRows.h"
#include "scan/KeywordMatcher.h"
#include "scan/ScanEngine.h"
#include "scan/TargetQueue.h"
#include "sources/UntCore.h"
#include "sources/UntIEHistory.h"
#include "text/TextFile.h"

namespace norvik {

namespace {

int clampToInt(qint64 n) {
  return n > INT_MAX ? INT_MAX : int(n);
}

}  // namespace

// What the engine tells, as the job's calls onto the target: the steps in the time-bounded
// batches, everything else in a batch of its own after what is pending.
class TScanThread::JobEvents : public ScanEvents {
 public:
  explicit JobEvents(TScanThread& job) : job_(job) {}

  void storeStarted(int number, int total, int group, const QString& path) override {
    job_.callTarget([=](ScanTarget& t) { t.storeStarted(number, total, group, path); });
  }
  void progressSetMax(int max) override {
    job_.callTarget([max](ScanTarget& t) { t.progressSetMax(max); });
  }
  void progressStep() override { job_.queueStep(); }
  void progressReset() override {
    job_.callTarget([](ScanTarget& t) { t.progressReset(); });
  }
  void storeNotCopied(const QString& path, const QString& reason) override {
    job_.callTarget([=](ScanTarget& t) { t.storeNotCopied(path, reason); });
  }
  void storeChangedWhileRead(const QString& path) override {
    job_.callTarget([=](ScanTarget& t) { t.storeChangedWhileRead(path); });
  }
  void storeCutShort(const QString& path, const QString& reason, bool outOfMemory) override {
    job_.callTarget([=](ScanTarget& t) { t.storeCutShort(path, reason, outOfMemory); });
  }
  void noStoreCopied(const QString& temporaryFolder, const QString& reason) override {
    job_.callTarget([=](ScanTarget& t) { t.noStoreCopied(temporaryFolder, reason); });
  }
  void folderNotListed(const QString& path, const QString& reason) override {
    job_.callTarget([=](ScanTarget& t) { t.folderNotListed(path, reason); });
  }

 private:
  TScanThread& job_;
};

TScanThread::TScanThread(ScanTarget* target)
    : target_(target), queue_(std::make_unique<TargetQueue>(target)) {}

TScanThread::~TScanThread() = default;

void TScanThread::setStrKey(const QString& str) {
  strkey = splitLines(str);
}

void TScanThread::setLoadOnly(bool b) {
  loadonly = b;
}

void TScanThread::setData(const QString& str) {
  data = str;
}

void TScanThread::Terminate() {
  stop_.store(true, std::memory_order_release);
  requestInterruption();
}

bool TScanThread::Terminated() const {
  return stop_.load(std::memory_order_acquire) || isInterruptionRequested();
}

namespace {

bool isOutOfMemory(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::bad_alloc&) {
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

void TScanThread::run() {
  try {
    Execute();
  } catch (...) {
    // Out of memory, most likely: the window still gets its buttons back. The calls onto
    // the window run on its own thread, so nothing they do is caught here.
    const bool outOfMemory = isOutOfMemory(std::current_exception());
    // A load that cannot be finished leaves the list as it was before it.
    lines_.reset();
    if (loadonly) dropDelivered();
    // A scan that fails before its display lists none of the rows it handed over meanwhile.
    if (const qsizetype found = std::exchange(rowsAhead_, 0); found > 0)
      callTarget([found](ScanTarget& t) { t.dropLastRows(found); });
    if (!doneSent_) {
      const bool load = loadonly;
      callTarget([load](ScanTarget& t) { load ? t.progressReset() : t.scanDone(); });
    }
    if (outOfMemory) ranOutOfMemory();
  }
}

void TScanThread::callTarget(TargetQueue::Call fn) {
  std::vector<TargetQueue::Call> batch;
  takePending(batch);
  const bool rows = !batch.empty();  // rows or steps went with it
  if (fn) batch.push_back(std::move(fn));
  if (!target_ || batch.empty()) return;
  queue_->send(std::move(batch), [this] { return Terminated(); });
  if (rows) sinceBatch_.restart();
  sinceClockCheck_ = 0;
}

void TScanThread::flushPending() {
  callTarget({});
}

void TScanThread::takePending(std::vector<TargetQueue::Call>& batch) {
  // At most one kind is pending at a time (queueStep and queueRow see to it), so the order
  // of rows and steps stays that of the calls one by one.
  if (!pendingRows_.isEmpty()) {
    delivered_ += pendingRows_.size();
    auto rows = std::make_shared<const ResultRows>(std::move(pendingRows_));
    pendingRows_.clear();
    batch.emplace_back([rows](ScanTarget& t) { t.appendRows(*rows); });
  }
  if (pendingSteps_ > 0) {
    batch.emplace_back([n = pendingSteps_](ScanTarget& t) { t.progressStep(n); });
    pendingSteps_ = 0;
  }
}

bool TScanThread::batchDue(qsizetype pending) {
  if (!sinceBatch_.isValid()) return true;  // the first batch goes at once
  // The first item after a pause goes at once too; after that, the clock is read now and
  // then only, as reading it per row would cost more than the row.
  if (pending > 1 && ++sinceClockCheck_ < clockEvery) return false;
  sinceClockCheck_ = 0;
  return intervalPassed(sinceBatch_.elapsed());
}

void TScanThread::queueStep() {
  if (!pendingRows_.isEmpty()) flushPending();
  ++pendingSteps_;
  if (rowSink_ && rowSink_->rows().size() - rowsAhead_ >= maxBatchRows)
    showFound();
  else if (batchDue(pendingSteps_))
    flushPending();
}

void TScanThread::showFound() {
  const ResultRows& rows = rowSink_->rows();
  auto batch = std::make_shared<ResultRows>();
  batch->appendRange(rows, rowsAhead_, rows.size(), aheadChunk_);
  rowsAhead_ = rows.size();
  // After the steps pending, in the same hand-over.
  callTarget([batch = std::shared_ptr<const ResultRows>(std::move(batch))](ScanTarget& t) {
    t.appendRowsFound(*batch);
  });
}

void TScanThread::queueRow(const ResultRows& from, qsizetype i, size_t& chunk) {
  if (pendingSteps_ > 0) flushPending();
  pendingRows_.appendFrom(from, i, chunk);
  if (pendingRows_.size() >= maxBatchRows || batchDue(pendingRows_.size())) flushPending();
}

void TScanThread::Execute() {
  if (loadonly) {
    displayLoad();
    // A file that holds something other than records is said to be loaded in part: the
    // display alone would show its statistics as if it were loaded whole.
    if (stopLine_ > 0 && !dataFile.isEmpty())
      callTarget([file = dataFile, line = stopLine_, rows = rowsShown_](ScanTarget& t) {
        t.loadStopped(file, line, rows);
      });
    strkey.clear();
    strList.clear();
    data = QString();
    return;
  }

  [[maybe_unused]] ComApartment com;
  if (!sink_) {
    // Duplicates are left out as the stores are read: the check box is asked once, first.
    rowSink_ = std::make_unique<RowSink>();
    rowSink_->setRemoveDuplicates(duplicatesWanted());
  }
  rowsAhead_ = 0;
  aheadChunk_ = 0;
  strList.clear();
  doneSent_ = false;
  {
    JobEvents events(*this);
    std::optional<VisitRangeFilter> inRange;
    if (range_.bounded()) inRange.emplace(records(), range_);
    RecordSink& sink = inRange ? static_cast<RecordSink&>(*inRange) : records();
    ScanEngine engine(sink, events, [this] { return Terminated(); });
    engine.setIEHistoryNames([this] { return ieHistoryNames(); });
    engine.setVisitRange(range_);
    if (sources_) engine.setSources(*sources_);
    engine.run(strkey);
  }

  // Whatever ended the scan, the records found so far are displayed (a sink has them all
  // already) and the buttons restored.
  if (rowSink_) {
    rowSink_->end();
    DisplayRows(rowSink_->rows());
    rowSink_.reset();
  }
  callTarget([](ScanTarget& t) { t.scanDone(); });
  doneSent_ = true;
  strkey.clear();
  strList.clear();
}

RecordSink& TScanThread::records() {
  return sink_ ? *sink_ : *rowSink_;
}

QStringList TScanThread::ieHistoryNames() {
  return shellHistoryNames();
}

void TScanThread::displayLoad() {
  DisplayResult(data);
}

struct TScanThread::LineDisplay {
  std::unique_ptr<LineSet> seen;  // the lines so far, when duplicates are taken out
  GroupCounts counts = {};        // chromec, ffc, opc, iec, rmc, cdc and the added groups, by code
  ResultRows rows;                // the rows of the lines, made as they are shown
  std::string entry, key;
  const RowKeyword* keyword = nullptr;
  size_t chunk = 0;
  qsizetype lineNumber = 0;  // lines come so far
  int max = 0;               // the bar's maximum
  bool ended = false;        // at a stop or at a line that is no record
};

void TScanThread::beginLines(qint64 expectedLines, QList<QStringView>* whole) {
  lines_ = std::make_unique<LineDisplay>();
  if (removeDuplicates_ && whole) {
    removeDuplicateLines(*whole);
    expectedLines = whole->size();
  } else if (removeDuplicates_) {
    lines_->seen = std::make_unique<LineSet>(LineSet::besideCopies());
  }
  if (whole) lines_->rows.reserve(size_t(whole->size()));
  const int max = lines_->max = clampToInt(expectedLines);
  const qint64 expected = std::max<qint64>(expectedLines, 0);
  callTarget([max, expected](ScanTarget& t) {
    t.expectRows(qsizetype(expected));
    t.progressSetMax(max);
  });
  stopLine_ = rowsShown_ = 0;
  delivered_ = 0;
  sinceBatch_.invalidate();  // the first rows are shown at once
}

void TScanThread::expectLines(qint64 lines) {
  const int max = clampToInt(lines);
  // A few calls a load: a new maximum only once it is off by more than a sixty-fourth.
  if (!lines_ || std::abs(qint64(max) - lines_->max) <= lines_->max / 64) return;
  lines_->max = max;
  callTarget([max](ScanTarget& t) { t.progressSetMax(max); });
}

bool TScanThread::displayLine(QStringView line) {
  LineDisplay& d = *lines_;
  if (Terminated()) {
    d.ended = true;
    return false;
  }
  ++d.lineNumber;
  const RecordFields f = splitRecordFields(line);
  const auto code = parseGroupCode(f.group);
  if (!code) {  // not a record: the display ends here
    stopLine_ = d.lineNumber;
    d.ended = true;
    return false;
  }
  d.entry.clear();
  formEntryText(d.entry, f.title, f.url, *code);
  // The lines of a file mostly repeat the keyword of the line before.
  if (!d.keyword || d.keyword->field != f.keyword) d.keyword = d.rows.keywords().intern(f.keyword);
  if (d.seen) {
    // The line as bytes that tell every other line apart: the keyword's bytes after their
    // length, the entry (title, address and code), and the code as the line writes it.
    d.key.clear();
    const auto keywordSize = std::uint32_t(d.keyword->bytes.size());
    d.key.append(reinterpret_cast<const char*>(&keywordSize), sizeof keywordSize);
    d.key += d.keyword->bytes;
    d.key += d.entry;
    for (const QChar c : f.group) d.key += char(c.unicode());  // a sign and digits
    if (!d.seen->insert('L', d.key)) return true;
  }
  d.rows.addRow(d.rows.putEntry(d.entry), d.keyword);
  queueRow(d.rows, d.rows.size() - 1, d.chunk);
  ++rowsShown_;
  if (isBrowserGroup(*code)) ++d.counts[*code];
  return true;
}

void TScanThread::endLines() {
  LineDisplay& d = *lines_;
  // The last rows in a call of their own, so that the window lays them out before it opens
  // the statistics window; then the end steps, in one call.
  if (!pendingRows_.isEmpty()) flushPending();
  // Every line shown, whatever the maximum said: the bar full before it goes back to rest.
  if (!d.ended && d.max != clampToInt(rowsShown_)) {
    const int max = clampToInt(rowsShown_);
    callTarget([max](ScanTarget& t) { t.progressSetMax(max); });
  }
  callTarget([counts = d.counts](ScanTarget& t) {
    t.progressReset();
    t.showStats(counts);
  });
  lines_.reset();
}

void TScanThread::dropDelivered() {
  pendingRows_ = ResultRows();
  pendingSteps_ = 0;
  if (delivered_ == 0) return;
  const qsizetype n = delivered_;
  delivered_ = 0;
  callTarget([n](ScanTarget& t) { t.dropLastRows(n); });
}

void TScanThread::abandonLines() {
  lines_.reset();
  dropDelivered();
  stopLine_ = rowsShown_ = 0;
  callTarget([](ScanTarget& t) { t.progressReset(); });
}

void TScanThread::undoLines() {
  dropDelivered();
  LineDisplay& d = *lines_;
  if (d.seen) d.seen = std::make_unique<LineSet>(LineSet::besideCopies());
  d.counts = {};
  d.rows = ResultRows();
  d.keyword = nullptr;
  d.chunk = 0;
  d.lineNumber = 0;
  d.ended = false;
  stopLine_ = rowsShown_ = 0;
  callTarget([](ScanTarget& t) { t.progressReset(); });
}

void TScanThread::DisplayResult(const QString& text) {
  QList<QStringView> lines = splitLineViews(text);
  beginLines(lines.size(), &lines);
  for (const QStringView line : lines) {
    if (displayLine(line)) continue;
    // Counted in the text, where the duplicates taken out still stand.
    if (stopLine_ > 0) stopLine_ = lineNumberAt(text, line.data() - text.data());
    break;
  }
  endLines();
}

void TScanThread::DisplayRows(ResultRows& rows) {
  GroupCounts counts = {};
  // The rows the list took while the stores were read: after a stop they are taken back, as
  // a stopped scan lists none; else the bar starts past them and the statistics count them.
  qsizetype ahead = std::min(std::exchange(rowsAhead_, 0), rows.size());
  if (ahead > 0 && Terminated()) {
    callTarget([ahead](ScanTarget& t) { t.dropLastRows(ahead); });
    ahead = 0;
  }
  const int max = clampToInt(rows.size());
  const qsizetype expected = rows.size() - ahead;
  callTarget([max, expected](ScanTarget& t) {
    t.expectRows(expected);
    t.progressSetMax(max);
  });
  if (ahead > 0) callTarget([n = clampToInt(ahead)](ScanTarget& t) { t.progressStep(n); });
  stopLine_ = 0;
  rowsShown_ = ahead;
  for (qsizetype i = 0; i < ahead; ++i) {
    const int code = rows.at(i).group();
    if (isBrowserGroup(code)) ++counts[code];
  }
  sinceBatch_.invalidate();  // the first rows are shown at once
  size_t chunk = std::exchange(aheadChunk_, 0);
  for (qsizetype i = ahead; i < rows.size(); ++i) {
    if (Terminated()) break;
    queueRow(rows, i, chunk);
    ++rowsShown_;
    const int code = rows.at(i).group();
    if (isBrowserGroup(code)) ++counts[code];
  }
  if (!pendingRows_.isEmpty()) flushPending();
  callTarget([counts](ScanTarget& t) {
    t.progressReset();
    t.showStats(counts);
  });
}

}  // namespace norvik
