// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <chrono>
#include <thread>

#include "scan/ScanTestSupport.h"
#include "scan/TargetQueue.h"

using namespace norvik;
using test::FakeTarget;

namespace {

// A target on this thread, batches sent from another.
class TargetQueueTest : public ::testing::Test {
 protected:
  void SetUp() override { target.context = &context; }

  // A batch of one call that the log names.
  static std::vector<TargetQueue::Call> batch(const QString& name) {
    std::vector<TargetQueue::Call> calls;
    calls.emplace_back([name](ScanTarget& t) { t.storeChangedWhileRead(name); });
    return calls;
  }
  // Serves this thread's events until `done` holds or 10 s have passed.
  template <class F>
  bool serveUntil(F done) {
    QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired())
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
  }

  int argc = 1;
  char name[5] = "test";
  char* argv[2] = {name, nullptr};
  QCoreApplication app{argc, argv};
  QObject context;
  FakeTarget target;
};

}  // namespace

TEST_F(TargetQueueTest, BatchesRunInOrderOnTheTargetThreadAndTheSenderGoesOn) {
  TargetQueue queue(&target);
  std::atomic<bool> sent{false};
  std::thread sender([&] {
    for (int i = 0; i < TargetQueue::maxUnread; ++i) queue.send(batch(QString::number(i)), {});
    sent = true;
  });
  sender.join();  // no event of this thread served meanwhile: the sender never waited for one
  EXPECT_TRUE(sent);
  EXPECT_TRUE(target.log.isEmpty());
  EXPECT_EQ(queue.unread(), TargetQueue::maxUnread);
  ASSERT_TRUE(serveUntil([&] { return queue.unread() == 0; }));
  EXPECT_EQ(target.log, QStringList({"changed 0", "changed 1", "changed 2", "changed 3"}));
  for (QThread* t : target.threads) EXPECT_EQ(t, app.thread());
}

TEST_F(TargetQueueTest, TheSenderWaitsOnlyWhileMoreThanMaxUnreadAreUnread) {
  TargetQueue queue(&target);
  std::atomic<int> sent{0};
  std::thread sender([&] {
    for (int i = 0; i <= TargetQueue::maxUnread; ++i) {
      queue.send(batch(QString::number(i)), {});
      ++sent;
    }
  });
  // The last send waits for a read: none comes while this thread serves nothing.
  QDeadlineTimer settle(10000);
  while (queue.unread() <= TargetQueue::maxUnread && !settle.hasExpired())
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(sent, TargetQueue::maxUnread);
  EXPECT_TRUE(serveUntil([&] { return sent == TargetQueue::maxUnread + 1; }));
  sender.join();
  ASSERT_TRUE(serveUntil([&] { return queue.unread() == 0; }));
  EXPECT_EQ(target.log.size(), TargetQueue::maxUnread + 1);
}

// A job asked to stop no longer waits: the window may be waiting for it to end.
TEST_F(TargetQueueTest, AStopEndsTheWait) {
  TargetQueue queue(&target);
  std::atomic<bool> stop{false}, sent{false};
  std::thread sender([&] {
    for (int i = 0; i <= TargetQueue::maxUnread; ++i)
      queue.send(batch(QString::number(i)), [&] { return stop.load(); });
    sent = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(sent);
  stop = true;
  sender.join();
  EXPECT_TRUE(sent);
}

TEST_F(TargetQueueTest, DroppedCallsNeverRunAndTheSenderNoLongerWaits) {
  TargetQueue queue(&target);
  std::thread first([&] {
    queue.send(batch("before"), {});
    queue.send(batch("before"), {});
  });
  first.join();
  queue.drop();
  std::thread after([&] {
    for (int i = 0; i <= 2 * TargetQueue::maxUnread; ++i) queue.send(batch("after"), {});
  });
  after.join();  // would hang if a dropped queue still held the sender
  QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
  EXPECT_TRUE(target.log.isEmpty()) << target.log.join(", ").toStdString();
  EXPECT_EQ(queue.unread(), 0);
}

// Without a context the calls run at once, on the sender's thread.
TEST(TargetQueue, ATargetWithoutContextIsCalledAtOnce) {
  FakeTarget target;
  TargetQueue queue(&target);
  std::vector<TargetQueue::Call> calls;
  calls.emplace_back([](ScanTarget& t) { t.progressSetMax(3); });
  calls.emplace_back([](ScanTarget& t) { t.progressReset(); });
  queue.send(std::move(calls), {});
  EXPECT_EQ(target.log, QStringList({"max 3", "reset"}));
  EXPECT_EQ(queue.unread(), 0);
}

// One batch at a time: what the event loop has to do between two batches (a paint, a timer,
// a click) is done in between, however full the job keeps the queue.
TEST_F(TargetQueueTest, TheEventLoopHasItsTurnBetweenTwoBatches) {
  TargetQueue queue(&target);
  std::vector<TargetQueue::Call> first;
  first.emplace_back([this](ScanTarget& t) {
    t.storeChangedWhileRead("0");
    QMetaObject::invokeMethod(
        &context, [this] { target.log << "between"; }, Qt::QueuedConnection);
  });
  std::thread sender([&] {
    queue.send(std::move(first), {});
    queue.send(batch("1"), {});
  });
  sender.join();
  ASSERT_TRUE(serveUntil([&] { return queue.unread() == 0; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(target.log, QStringList({"changed 0", "between", "changed 1"}));
}

// A job is freed once its thread has ended, maybe before its last batches were read: they
// run as it goes, in order.
TEST_F(TargetQueueTest, BatchesUnreadWhenTheQueueGoesRunThen) {
  {
    TargetQueue queue(&target);
    std::thread sender([&] {
      for (int i = 0; i < 3; ++i) queue.send(batch(QString::number(i)), {});
    });
    sender.join();
    EXPECT_TRUE(target.log.isEmpty());
  }
  EXPECT_EQ(target.log, QStringList({"changed 0", "changed 1", "changed 2"}));
  QCoreApplication::processEvents();  // the wake left behind finds nothing
  EXPECT_EQ(target.log.size(), 3);
}
