#include "scan/UntScanThread.h"

#include <QMetaObject>

#include <climits>
#include <exception>
#include <new>

#include "records/RecordFormat.h"
#include "records/RecordSink.h"
#include "records/ResultRows.h"
#include "scan/KeywordMatcher.h"
#include "scan/ScanEngine.h"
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
// batches, everything else in a call of its own after what is pending.
class TScanThread::JobEvents : public ScanEvents {
 public:
  explicit JobEvents(TScanThread& job) : job_(job) {}

  void storeStarted(int number, int total, int group, const QString& path) override {
    job_.callTarget([&] { job_.target_->storeStarted(number, total, group, path); });
  }
  void progressSetMax(int max) override {
    job_.callTarget([this, max] { job_.target_->progressSetMax(max); });
  }
  void progressStep() override { job_.queueStep(); }
  void progressReset() override {
    job_.callTarget([this] { job_.target_->progressReset(); });
  }
  void storeNotCopied(const QString& path, const QString& reason) override {
    job_.callTarget([&] { job_.target_->storeNotCopied(path, reason); });
  }
  void storeChangedWhileRead(const QString& path) override {
    job_.callTarget([&] { job_.target_->storeChangedWhileRead(path); });
  }
  void storeCutShort(const QString& path, const QString& reason, bool outOfMemory) override {
    job_.callTarget([&] { job_.target_->storeCutShort(path, reason, outOfMemory); });
  }
  void noStoreCopied(const QString& temporaryFolder, const QString& reason) override {
    job_.callTarget([&] { job_.target_->noStoreCopied(temporaryFolder, reason); });
  }
  void folderNotListed(const QString& path, const QString& reason) override {
    job_.callTarget([&] { job_.target_->folderNotListed(path, reason); });
  }

 private:
  TScanThread& job_;
};

TScanThread::TScanThread(TScanTarget* target) : target_(target) {}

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
    if (!doneSent_)
      callTarget([this] { loadonly ? target_->progressReset() : target_->scanDone(); });
    if (outOfMemory) ranOutOfMemory();
  }
}

template <class F>
void TScanThread::callTarget(F&& fn) {
  if (!target_) {
    pendingRows_.clear();
    pendingSteps_ = 0;
    return;
  }
  const bool batch = !pendingRows_.isEmpty() || pendingSteps_ > 0;
  auto call = [this, &fn] {
    deliverPending();
    fn();
  };
  QObject* context = target_->targetContext();
  if (context && context->thread() != QThread::currentThread())
    QMetaObject::invokeMethod(context, call, Qt::BlockingQueuedConnection);
  else
    call();
  if (batch) sinceBatch_.restart();
  sinceClockCheck_ = 0;
}

void TScanThread::deliverPending() {
  // At most one kind is pending at a time (queueStep and queueRow see to it), so the order
  // of rows and steps stays that of the calls one by one.
  if (!pendingRows_.isEmpty()) {
    target_->appendRows(pendingRows_);
    pendingRows_.clear();
  }
  if (pendingSteps_ > 0) {
    target_->progressStep(pendingSteps_);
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
  if (!pendingRows_.isEmpty()) callTarget([] {});
  ++pendingSteps_;
  if (batchDue(pendingSteps_)) callTarget([] {});
}

void TScanThread::queueRow(const ResultRows& from, qsizetype i, size_t& chunk) {
  if (pendingSteps_ > 0) callTarget([] {});
  pendingRows_.appendFrom(from, i, chunk);
  if (pendingRows_.size() >= maxBatchRows || batchDue(pendingRows_.size())) callTarget([] {});
}

void TScanThread::Execute() {
  if (loadonly) {
    DisplayResult(data);
    // A file that holds something other than records is said to be loaded in part: the
    // display alone would show its statistics as if it were loaded whole.
    if (stopLine_ > 0 && !dataFile.isEmpty())
      callTarget([this] { target_->loadStopped(dataFile, stopLine_, rowsShown_); });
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
  strList.clear();
  doneSent_ = false;
  {
    JobEvents events(*this);
    std::optional<VisitRangeFilter> inRange;
    if (range_.bounded()) inRange.emplace(records(), range_);
    RecordSink& sink = inRange ? static_cast<RecordSink&>(*inRange) : records();
    ScanEngine engine(sink, events, [this] { return Terminated(); });
    engine.setIEHistoryNames([this] { return ieHistoryNames(); });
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
  callTarget([this] { target_->scanDone(); });
  doneSent_ = true;
  strkey.clear();
  strList.clear();
}

bool TScanThread::duplicatesWanted() {
  bool checked = false;
  callTarget([this, &checked] { checked = target_->duplicatesChecked(); });
  return checked;
}

RecordSink& TScanThread::records() {
  return sink_ ? *sink_ : *rowSink_;
}

QStringList TScanThread::ieHistoryNames() {
  return shellHistoryNames();
}

void TScanThread::DisplayResult(const QString& text) {
  GroupCounts counts = {};  // chromec, ffc, opc, iec, rmc, cdc and the added groups, by code
  QList<QStringView> lines = splitLineViews(text);
  bool isscan = false;
  callTarget([this, &isscan] { isscan = target_->duplicatesChecked(); });
  if (isscan) removeDuplicateLines(lines);
  const int max = clampToInt(lines.size());
  callTarget([this, max] { target_->progressSetMax(max); });
  stopLine_ = rowsShown_ = 0;
  sinceBatch_.invalidate();  // the first rows are shown at once
  ResultRows rows;           // the rows of the text, made as they are shown
  rows.reserve(size_t(lines.size()));
  std::string entry;
  const RowKeyword* keyword = nullptr;
  size_t chunk = 0;
  for (const QStringView line : lines) {
    if (Terminated()) break;
    const RecordFields f = splitRecordFields(line);
    const auto code = parseGroupCode(f.group);
    if (!code) {  // not a record: the display ends here
      stopLine_ = lineNumberAt(text, line.data() - text.data());
      break;
    }
    entry.clear();
    formEntryText(entry, f.title, f.url, *code);
    // The lines of a file mostly repeat the keyword of the line before.
    if (!keyword || keyword->field != f.keyword) keyword = rows.keywords().intern(f.keyword);
    rows.addRow(rows.putEntry(entry), keyword);
    queueRow(rows, rows.size() - 1, chunk);
    ++rowsShown_;
    if (isBrowserGroup(*code)) ++counts[*code];
  }
  // The last rows in a call of their own, so that the window lays them out before it opens
  // the statistics window; then the end steps, in one call.
  if (!pendingRows_.isEmpty()) callTarget([] {});
  callTarget([this, &counts] {
    target_->progressReset();
    target_->showStats(counts);
  });
}

void TScanThread::DisplayRows(ResultRows& rows) {
  GroupCounts counts = {};
  const int max = clampToInt(rows.size());
  callTarget([this, max] { target_->progressSetMax(max); });
  stopLine_ = rowsShown_ = 0;
  sinceBatch_.invalidate();  // the first rows are shown at once
  size_t chunk = 0;
  for (qsizetype i = 0; i < rows.size(); ++i) {
    if (Terminated()) break;
    queueRow(rows, i, chunk);
    ++rowsShown_;
    const int code = rows.at(i).group();
    if (isBrowserGroup(code)) ++counts[code];
  }
  if (!pendingRows_.isEmpty()) callTarget([] {});
  callTarget([this, &counts] {
    target_->progressReset();
    target_->showStats(counts);
  });
}

}  // namespace norvik
