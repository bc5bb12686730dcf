// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/TargetQueue.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

#include "scan/ScanTarget.h"

namespace norvik {

struct TargetQueue::State {
  ScanTarget* target = nullptr;
  mutable std::mutex mutex;
  std::condition_variable read;  // a batch was read
  std::deque<std::vector<Call>> batches;
  int unread = 0;           // batches sent and not run to their end
  bool readPosted = false;  // a read is queued on the target's thread and has not begun
  bool reading = false;     // a read is running its batches
  bool dropped = false;     // the queue is gone: nothing more runs
};

// Lives on the target's thread and runs the batches there. The event that wakes it carries
// no data, and is never looked into: the batches pass through the mutex alone.
class TargetQueue::Reader : public QObject {
 public:
  explicit Reader(std::shared_ptr<State> state) : state_(std::move(state)) {}

  static constexpr QEvent::Type wake = QEvent::User;

 protected:
  void customEvent(QEvent* /*event*/) override { readAll(); }

 public:
  // Runs the next batch, then leaves the event loop its turn (painting, timers, input)
  // before the one after: a job that keeps the queue full never holds the loop. A call may
  // open a box whose own event loop reads again: that read leaves the batches to this one,
  // so that no call runs inside another; and it may end the reader, so this keeps the state
  // alive itself.
  void readAll() {
    const std::shared_ptr<State> state = state_;
    std::vector<Call> batch;
    {
      std::lock_guard lock(state->mutex);
      state->readPosted = false;
      if (state->reading || state->dropped || state->batches.empty()) return;
      state->reading = true;
      batch = std::move(state->batches.front());
      state->batches.pop_front();
    }
    for (const Call& call : batch) {
      {
        std::lock_guard lock(state->mutex);
        if (state->dropped) return;  // a call before closed the target
      }
      call(*state->target);
    }
    {
      std::lock_guard lock(state->mutex);
      if (state->dropped) return;
      state->reading = false;
      --state->unread;
      if (!state->batches.empty() && !state->readPosted) {
        state->readPosted = true;
        QCoreApplication::postEvent(this, new QEvent(wake));
      }
    }
    state->read.notify_all();
  }

  // What is left, at once.
  void readRest() {
    for (;;) {
      {
        std::lock_guard lock(state_->mutex);
        if (state_->dropped || state_->batches.empty()) return;
        state_->reading = false;  // a read under way in a box's loop leaves the rest to this
      }
      readAll();
    }
  }

 private:
  std::shared_ptr<State> state_;
};

TargetQueue::TargetQueue(ScanTarget* target) : state_(std::make_shared<State>()) {
  state_->target = target;
  QObject* context = target ? target->targetContext() : nullptr;
  if (!context) return;
  reader_ = new Reader(state_);
  if (context->thread() != reader_->thread()) reader_->moveToThread(context->thread());
}

TargetQueue::~TargetQueue() {
  // A job goes once its thread has ended, when a few batches may still be unread: on the
  // target's thread they run now, in order, so that none is lost.
  if (reader_ && reader_->thread() == QThread::currentThread()) reader_->readRest();
  drop();
  if (!reader_) return;
  // A read already queued finds the reader gone (Qt drops it) or the queue dropped.
  if (reader_->thread() == QThread::currentThread())
    delete reader_;
  else
    reader_->deleteLater();
}

void TargetQueue::send(std::vector<Call> batch, const StopCheck& stopped) {
  if (batch.empty() || !state_->target) return;
  if (!reader_) {
    for (const Call& call : batch) call(*state_->target);
    return;
  }
  std::unique_lock lock(state_->mutex);
  if (state_->dropped) return;
  state_->batches.push_back(std::move(batch));
  ++state_->unread;
  if (!state_->readPosted) {
    state_->readPosted = true;
    // Posted under the mutex: the destructor takes it before the reader goes.
    QCoreApplication::postEvent(reader_, new QEvent(Reader::wake));
  }
  using namespace std::chrono_literals;
  while (state_->unread > maxUnread && !state_->dropped && !(stopped && stopped()))
    state_->read.wait_for(lock, 20ms);
}

void TargetQueue::drop() {
  {
    std::lock_guard lock(state_->mutex);
    state_->dropped = true;
    state_->batches.clear();
    state_->unread = 0;
  }
  state_->read.notify_all();
}

int TargetQueue::unread() const {
  std::lock_guard lock(state_->mutex);
  return state_->unread;
}

}  // namespace norvik
