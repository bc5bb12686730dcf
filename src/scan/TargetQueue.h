// SPDX-License-Identifier: GPL-3.0-or-later
// The calls of a job onto the window that shows its results, handed over without waiting
// for the window: in batches, queued to the target's thread, at most a few unread at a time.
#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace norvik {

class ScanTarget;

// One per job. The job sends batches of calls from its own thread; they run in order on the
// thread of the target's context (targetContext()), each batch in one go, between that
// thread's other events. A target without a context has each batch run at once, on the
// sender's thread. The sender never waits for a call to run, only, when more than
// maxUnread batches are still unread, for the target to read one (or for a stop).
// Everything the two threads share is guarded by one mutex, so a race checker sees the
// hand-over whole.
class TargetQueue {
 public:
  using Call = std::function<void(ScanTarget&)>;
  using StopCheck = std::function<bool()>;

  static constexpr int maxUnread = 4;

  // Made on the thread that owns `target` (or any thread, for a target without a context).
  explicit TargetQueue(ScanTarget* target);
  // Batches still unread run now when this is the target's thread (a job freed once its
  // thread has ended); elsewhere they are dropped.
  ~TargetQueue();
  TargetQueue(const TargetQueue&) = delete;
  TargetQueue& operator=(const TargetQueue&) = delete;

  // Hands the batch over; while more than maxUnread batches are unread, waits for the
  // target to read one, unless `stopped` says the job is to stop (its target may then be
  // waiting for the job to end, and read nothing more).
  void send(std::vector<Call> batch, const StopCheck& stopped);
  // Batches sent and not yet run.
  int unread() const;
  // From the target's thread, as the target goes: nothing sent runs any more, and the
  // sender no longer waits.
  void drop();

 private:
  struct State;
  class Reader;

  std::shared_ptr<State> state_;
  Reader* reader_ = nullptr;  // on the target's thread; null for a target without a context
};

}  // namespace norvik
