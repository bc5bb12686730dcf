// SPDX-License-Identifier: GPL-3.0-or-later
// "Load data from file" on a Norvik database (norvik-scan --database): a chooser of its scans,
// newest first, and the matches of the one chosen listed with their visit details.
#include <gtest/gtest.h>

#include <QInputDialog>
#include <QThread>

#include "AppTest.h"
#include "results/DatabaseLoad.h"
#include "scan/ScanDatabase.h"

namespace norvik::test {

namespace {

MatchValues dbMatch(const char* keyword, const char* url, int group, qint64 visits) {
  MatchValues m{QString::fromUtf8(keyword),
                QStringLiteral("Title; of ") + url,
                QString::fromUtf8(url),
                group,
                {}};
  m.details.visits = visits;
  m.details.lastVisit = 1766265147000;  // 2025-12-20T21:12:27Z
  m.details.profile = QStringLiteral("Default");
  m.details.store = QStringLiteral("/home/u/.config/google-chrome/Default/History");
  return m;
}

// A database of two scans, the older of three matches, the newer of one.
QString makeDatabase(const QString& path) {
  QString error;
  auto db = ScanDatabase::open(path, &error);
  EXPECT_TRUE(db) << error.toStdString();
  if (!db) return QString();
  ScanInfo info = ScanInfo::here();
  info.profiles = {QStringLiteral("Gambling")};
  const QList<QList<MatchValues>> scans = {
      {dbMatch("poker", "http://a.example/", 0, 3), dbMatch("bet", "http://b.example/", 1, 1),
       dbMatch("poker", "http://c.example/", 0, 9)},
      {dbMatch("casino", "http://d.example/", 0, 2)}};
  for (const auto& matches : scans) {
    EXPECT_TRUE(db->beginScan(info, &error)) << error.toStdString();
    for (const MatchValues& m : matches) db->addMatch(m);
    EXPECT_TRUE(db->endScan(ScanEnd::done, 0, &error)) << error.toStdString();
    QThread::msleep(3);  // the next scan begins in a later millisecond
  }
  return path;
}

}  // namespace

TEST_F(WindowsTest, ADatabaseLoadsTheChosenScanWithItsDetails) {
  const QTemporaryDir dir;
  const QString path = makeDatabase(dir.filePath("scans.db"));
  ASSERT_FALSE(path.isEmpty());
  QStringList offered;
  boxes = std::make_unique<ModalAnswers>(QList<ModalAnswers::Step>{[&offered](QWidget* w) {
    auto* input = qobject_cast<QInputDialog*>(w);
    ASSERT_TRUE(input);
    offered = input->comboBoxItems();
    ASSERT_EQ(offered.size(), 2);
    input->setTextValue(offered[1]);  // the older scan
    input->accept();
  }});
  QPointer<TScanThread> job = main->startDatabaseLoadJob(path);
  ASSERT_TRUE(job);
  ASSERT_TRUE(waitFor([&] { return job.isNull(); }));
  // Newest first: the scan of one match, then the one of three.
  EXPECT_TRUE(offered[0].endsWith("Gambling  1 match")) << offered[0].toStdString();
  EXPECT_TRUE(offered[1].endsWith("Gambling  3 matches")) << offered[1].toStdString();

  ResultModel& model = *widget<ResultModel>(*main, "resultModel");
  ASSERT_EQ(model.recordCount(), 3);
  // The rows keep the stored form of a record: ";" as "\comma\".
  EXPECT_EQ(groupRows(model, 0), QStringList({"poker|Title\\comma\\ of http://a.example/|"
                                              "http://a.example/",
                                              "poker|Title\\comma\\ of http://c.example/|"
                                              "http://c.example/"}));
  EXPECT_EQ(groupRows(model, 1),
            QStringList({"bet|Title\\comma\\ of http://b.example/|http://b.example/"}));
  for (int i = 0; i < 3; ++i) {
    const EntryDetails d = model.details(i);
    EXPECT_EQ(d.lastVisit, std::optional<qint64>(1766265147000)) << i;
    EXPECT_EQ(d.profile, "Default") << i;
    EXPECT_EQ(d.store, "/home/u/.config/google-chrome/Default/History") << i;
  }
  EXPECT_EQ(model.details(0).visits, std::optional<qint64>(3));
  EXPECT_EQ(model.details(2).visits, std::optional<qint64>(9));
}

TEST_F(WindowsTest, ADatabaseChooserCancelledLoadsNothing) {
  const QTemporaryDir dir;
  const QString path = makeDatabase(dir.filePath("scans.db"));
  boxes = std::make_unique<ModalAnswers>(QList<ModalAnswers::Step>{ModalAnswers::cancel()});
  EXPECT_FALSE(main->startDatabaseLoadJob(path));
  EXPECT_EQ(widget<ResultModel>(*main, "resultModel")->recordCount(), 0);
}

}  // namespace norvik::test
