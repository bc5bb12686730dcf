// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>

#include "scan/ScanTestSupport.h"
#include "scan/UntScanThread.h"
#include "support/TestSupport.h"

using namespace norvik;
using test::FakeHome;
using test::FakeTarget;
using test::TestJob;

TEST(ScanJob, SetStrKeySplitsLines) {
  struct Case {
    QString text;
    QStringList keys;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},
      {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
      {"a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"\r\n", {""}},
  };
  FakeTarget target;
  TestJob job(&target);
  job.setStrKey("old\r\n");
  for (const Case& c : cases) {
    job.setStrKey(c.text);
    EXPECT_EQ(job.strkey, c.keys) << c.text.toStdString();
  }
  // The keys set last are what the scan searches for (what a load-only job does with its data
  // is LoadOnlyDisplaysTheDataAndNothingElse's).
  FakeHome home;
  job.setStrKey("zz\r\nkw");
  job.ieNames = {"http://example.com/other", "http://example.com/kw"};
  job.Execute();
  EXPECT_EQ(job.displayed, QStringList({"kw;--;http://example.com/kw;3\r\n"}));
}

TEST(ScanJob, TerminateSetsTheStopFlag) {
  TestJob job(nullptr);
  EXPECT_FALSE(job.Terminated());
  job.Terminate();
  EXPECT_TRUE(job.Terminated());
}

TEST(ScanJob, LoadOnlyDisplaysTheDataAndNothingElse) {
  FakeHome home;  // a scan would find nothing here either; the point is what is called
  for (const QString& data : {QString(), QString("k;t;u;2\r\n")}) {
    FakeTarget target;
    TestJob job(&target);
    job.setStrKey("");
    job.setLoadOnly(true);
    job.setData(data);
    job.Execute();
    EXPECT_EQ(job.displayed, QStringList({data}));
    EXPECT_EQ(job.ieCalls, 0);
    EXPECT_FALSE(target.log.contains("done"));  // the buttons are left alone
    EXPECT_TRUE(target.log.first().startsWith("expect ")) << target.log.first().toStdString();
    EXPECT_EQ(target.rows.size(), data.isEmpty() ? 0 : 1);
  }
}

TEST(ScanJob, AScanWithNoStoresDisplaysNothingThenSaysDone) {
  FakeHome home;
  FakeTarget target;
  TestJob job(&target);
  job.setStrKey("kw\r\n");
  job.ieNames = {"http://example.com/kw"};
  job.Execute();
  EXPECT_EQ(job.ieCalls, 1);
  EXPECT_EQ(job.displayed, QStringList({"kw;--;http://example.com/kw;3\r\n"}));
  EXPECT_EQ(target.log,
            QStringList({"expect 1", "max 1", "rows 1", "reset", "stats 0 0 0 1 0 0", "done"}));
  EXPECT_TRUE(job.strkey.isEmpty());  // released at the end
}

namespace {

// Jobs run on their own threads, their calls onto a target that lives on this thread.
class ThreadedJobs : public ::testing::Test {
 protected:
  // A job set up as the window sets one up: freeing itself at its end.
  QPointer<TestJob> makeJob(bool loadOnly) {
    QPointer<TestJob> job = new TestJob(&target);
    QObject::connect(job, &QThread::finished, job, &QObject::deleteLater);
    job->setStrKey(loadOnly ? "" : "kw\r\n");
    job->setLoadOnly(loadOnly);
    job->setData(loadOnly ? "a;b;c;1\r\n" : "");
    return job;
  }
  // Starts the job and serves its calls until it has freed itself.
  void runToEnd(QPointer<TestJob>& job) {
    job->start(QThread::HighestPriority);
    QDeadlineTimer deadline(20000);
    while (job && !deadline.hasExpired())
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }

  FakeHome home;
  int argc = 1;
  char name[5] = "test";
  char* argv[2] = {name, nullptr};
  QCoreApplication app{argc, argv};
  QObject context;
  FakeTarget target;
  void SetUp() override { target.context = &context; }
};

}  // namespace

TEST_F(ThreadedJobs, EveryCallRunsOnTheTargetThread) {
  for (bool loadOnly : {false, true}) {
    target.log.clear();
    target.threads.clear();
    QPointer<TestJob> job = makeJob(loadOnly);
    job->ieNames = {"kw one", "other", "KW two"};
    runToEnd(job);
    ASSERT_TRUE(job.isNull()) << "the job did not end and free itself";
    for (QThread* t : target.threads) EXPECT_EQ(t, app.thread());
    if (loadOnly)
      EXPECT_EQ(target.log,
                QStringList({"expect 1", "max 1", "rows 1", "reset", "stats 0 1 0 0 0 0"}));
    else
      EXPECT_EQ(target.log,
                QStringList({"expect 2", "max 2", "rows 2", "reset", "stats 0 0 0 2 0 0", "done"}));
  }
}

// A store that throws ends that store alone: what the other stores found is displayed and
// the buttons come back, as after a store that cannot be read.
TEST(ScanJob, AStoreThatThrowsIsPassedOver) {
  FakeHome home;
  test::writeFile(test::storePlaces(home.path(), home.configPath()).opera + "global_history.dat",
                  "Kw title\nhttp://op/\n1\n");
  FakeTarget target;
  TestJob job(&target);
  job.setStrKey("kw\r\n");
  job.ieThrows = true;
  job.Execute();
  EXPECT_EQ(job.ieCalls, 1);
  EXPECT_EQ(job.displayed, QStringList({"kw;Kw title;http://op/;2\r\n"}));
  EXPECT_EQ(target.log.last(), "done");
}

// What a job throws outside the stores ends the job, on its own thread, without ending the
// program; a scan still gives the window its buttons back, a load its progress bar.
TEST_F(ThreadedJobs, AJobThatThrowsStillRestoresTheWindow) {
  for (bool loadOnly : {false, true}) {
    target.log.clear();
    QPointer<TestJob> job = makeJob(loadOnly);
    job->displayThrows = true;
    runToEnd(job);
    ASSERT_TRUE(job.isNull()) << "the job did not end and free itself";
    EXPECT_EQ(target.log, loadOnly ? QStringList({"reset"}) : QStringList({"done"}));
  }
}

// The job hands the engine's store starts on to its target, in order with the progress.
TEST(ScanJob, EachStoreStartedReachesTheTargetBeforeItsProgress) {
  class StartTarget : public FakeTarget {
   public:
    void storeStarted(int number, int total, int group, const QString& path) override {
      log << QStringLiteral("start %1/%2 %3 %4").arg(number).arg(total).arg(group).arg(path);
    }
  };
  FakeHome home;
  const QString opera =
      test::storePlaces(home.path(), home.configPath()).opera + "global_history.dat";
  test::writeFile(opera, "Kw title\nhttp://op/kw\n1\n");
  const QString chrome =
      test::storePlaces(home.path(), home.configPath()).chrome + "Default/History";
  test::makeChromiumHistory(chrome, {{"http://kw/c", "c"}});
  StartTarget target;
  TestJob job(&target);
  job.setStrKey("kw");
  job.Execute();
  // Paths as the program forms them, with the system's separator.
  const QString chromePath = QDir::toNativeSeparators(chrome);
  const QString operaPath = QDir::toNativeSeparators(opera);
#ifdef _WIN32
  // The shell's History folder (Internet Explorer's) is one more store on Windows, the last.
  const QStringList log = test::storeLog(target.log);
  ASSERT_EQ(log.size(), 6);
  EXPECT_EQ(log.mid(0, 5), QStringList({"start 1/3 0 " + chromePath, "max 1", "step 1", "reset",
                                        "start 2/3 2 " + operaPath}));
  EXPECT_TRUE(log[5].startsWith("start 3/3 3 ")) << log[5].toStdString();
#else
  EXPECT_EQ(test::storeLog(target.log), QStringList({"start 1/2 0 " + chromePath, "max 1", "step 1",
                                                     "reset", "start 2/2 2 " + operaPath}));
#endif
}

namespace {

// The sum of the log's entries of that kind ("found 3", "rows 2": 5), and where the first is.
std::pair<int, qsizetype> logged(const QStringList& log, const QString& kind) {
  int sum = 0;
  qsizetype first = -1;
  for (qsizetype i = 0; i < log.size(); ++i)
    if (log[i].startsWith(kind + ' ')) {
      sum += log[i].mid(kind.size() + 1).toInt();
      if (first < 0) first = i;
    }
  return {sum, first};
}

}  // namespace

TEST(ScanJob, ManyRowsReachTheListWhileTheStoresAreRead) {
  // More rows than two full batches: the first batches go over while the store is read, the
  // rest after it; the list then holds the rows of the record text, in its order, with a
  // keyword listed twice and with duplicates removed or not. The bar counts the store's rows
  // while it is read and the rows shown after.
  FakeHome home;
  const int entries = 2 * TScanThread::maxBatchRows + 500;
  test::makeNumberedChromiumHistory(
      test::storePlaces(home.path(), home.configPath()).chrome + "Default/History", entries);
  for (const bool duplicates : {false, true}) {
    SCOPED_TRACE(duplicates);
    FakeTarget target;
    TestJob job(&target);
    job.setRemoveDuplicates(duplicates);
    job.setStrKey("page\r\npage\r\ntitle\r\n");
    job.Execute();
    ASSERT_EQ(job.displayed.size(), 1);
    const int total = entries * (duplicates ? 2 : 3);
    EXPECT_EQ(target.rows.size(), total);
    EXPECT_EQ(target.compact.dumpText(), job.displayed[0]);
    const auto [found, firstFound] = logged(target.log, "found");
    const auto [shown, firstShown] = logged(target.log, "rows");
    EXPECT_GE(found, 2 * TScanThread::maxBatchRows);
    EXPECT_EQ(found + shown, total);
    const qsizetype start = test::displayStart(target.log);
    ASSERT_GT(start, 0);
    EXPECT_LT(firstFound, start);
    EXPECT_GT(firstShown, start);
    EXPECT_EQ(target.log.mid(start, 3),
              QStringList({QString("expect %1").arg(total - found), QString("max %1").arg(total),
                           QString("step %1").arg(found)}));
    EXPECT_EQ(target.log.mid(target.log.size() - 3),
              QStringList({"reset", QString("stats %1 0 0 0 0 0").arg(total), "done"}));
    EXPECT_EQ(target.position, 0);
  }
}

TEST(ScanJob, AStopAfterRowsWentOverTakesThemBack) {
  // A stopped scan lists none of its rows, those handed over while the store was read too.
  FakeHome home;
  const int entries = 3 * TScanThread::maxBatchRows;
  test::makeNumberedChromiumHistory(
      test::storePlaces(home.path(), home.configPath()).chrome + "Default/History", entries);
  FakeTarget target;
  TestJob job(&target);
  target.onRows = [&] { job.Terminate(); };
  job.setStrKey("page\r\n");
  job.Execute();
  const int found = logged(target.log, "found").first;
  EXPECT_GE(found, TScanThread::maxBatchRows);
  EXPECT_LT(found, entries);
  EXPECT_TRUE(target.rows.isEmpty());
  EXPECT_EQ(target.compact.size(), 0);
  EXPECT_EQ(logged(target.log, "rows").first, 0);
  const qsizetype drop = target.log.indexOf(QString("drop %1").arg(found));
  EXPECT_GT(drop, logged(target.log, "found").second);
  EXPECT_LT(drop, test::displayStart(target.log));
  EXPECT_EQ(target.log.mid(target.log.size() - 3),
            QStringList({"reset", "stats 0 0 0 0 0 0", "done"}));
}

// A scan that throws once rows went over while the stores were read takes them back: the
// list is as a scan that throws before its display always left it.
TEST_F(ThreadedJobs, AScanThatThrowsTakesBackTheRowsFoundWhileReading) {
  const int entries = 2 * TScanThread::maxBatchRows;
  test::makeNumberedChromiumHistory(
      test::storePlaces(home.path(), home.configPath()).chrome + "Default/History", entries);
  QPointer<TestJob> job = makeJob(false);
  job->setStrKey("page\r\n");
  job->displayThrows = true;
  runToEnd(job);
  ASSERT_TRUE(job.isNull());
  const int found = logged(target.log, "found").first;
  EXPECT_GE(found, TScanThread::maxBatchRows);
  EXPECT_TRUE(target.rows.isEmpty());
  EXPECT_EQ(target.log.mid(target.log.size() - 2),
            QStringList({QString("drop %1").arg(found), "done"}));
}
