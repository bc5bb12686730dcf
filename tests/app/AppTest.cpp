#include "AppTest.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <sqlite3.h>

#include "app/Application.h"
#include "scan/UntCore.h"
#include "scan/UntScanThread.h"
#include "text/TextFile.h"

namespace norvik::test {

bool waitFor(const std::function<bool()>& cond, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (!cond()) {
    if (clock.elapsed() > timeoutMs) return cond();
    QTest::qWait(5);
  }
  return true;
}

QString recordText(const QList<ResultRow>& rows) {
  QString text;
  for (const ResultRow& row : rows) appendRecord(text, row.keyword, row.title, row.url, row.group);
  return text;
}

void makeLargeHistory(const QString& path, int rows, const char* title) {
  QDir().mkpath(QFileInfo(path).path());
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
  const QByteArray sql = QStringLiteral(
                             "CREATE TABLE urls(id INTEGER PRIMARY KEY, url LONGVARCHAR, title "
                             "LONGVARCHAR); INSERT INTO urls(url, title) WITH RECURSIVE n(i) AS "
                             "(SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) SELECT "
                             "'http://site.example/' || i, '%2' FROM n")
                             .arg(rows)
                             .arg(QString::fromUtf8(title))
                             .toUtf8();
  EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

// --- ModalBoxes ------------------------------------------------------------------------

ModalBoxes::ModalBoxes() {
  connect(&timer_, &QTimer::timeout, this, &ModalBoxes::poll);
  timer_.start(5);
}

ModalBoxes& ModalBoxes::answer(QMessageBox::StandardButton button) {
  answers_.append({false, button, std::nullopt});
  return *this;
}

ModalBoxes& ModalBoxes::type(std::optional<QString> text) {
  answers_.append({true, QMessageBox::NoButton, std::move(text)});
  return *this;
}

QStringList ModalBoxes::titles() const {
  QStringList out;
  for (const Box& box : seen) out << box.title;
  return out;
}

void ModalBoxes::poll() {
  QWidget* modal = QApplication::activeModalWidget();
  if (!modal || modal == last_ || !modal->isVisible()) return;
  auto* message = qobject_cast<QMessageBox*>(modal);
  auto* input = qobject_cast<QInputDialog*>(modal);
  if (!message && !input) return;
  last_ = modal;
  Box box;
  box.title = modal->windowTitle();
  box.hadOwner = modal->parentWidget() != nullptr;
  box.input = input != nullptr;
  if (message) {
    box.text = message->text();
    box.icon = message->icon();
    box.buttons = message->standardButtons();
  } else {
    box.text = input->labelText();
  }
  const bool fits = !answers_.isEmpty() && answers_.first().input == box.input;
  box.expected = fits;
  seen.append(box);
  if (!fits) {
    // Closed as Escape closes it.
    if (message && message->escapeButton())
      message->escapeButton()->click();
    else if (message)
      message->done(QMessageBox::Cancel);
    else
      input->reject();
    return;
  }
  const Answer a = answers_.takeFirst();
  if (message) {
    QAbstractButton* button = message->button(a.button);
    if (button)
      button->click();
    else
      message->done(a.button);
  } else if (a.text) {
    input->setTextValue(*a.text);
    input->accept();
  } else {
    input->reject();
  }
}

void expectBox(const ModalBoxes::Box& box, const QString& title, const QString& text,
               QMessageBox::Icon icon, QMessageBox::StandardButtons buttons) {
  EXPECT_EQ(box.title, title);
  EXPECT_EQ(box.text, text);
  EXPECT_EQ(box.icon, icon) << title.toStdString();
  EXPECT_EQ(box.buttons, buttons) << title.toStdString();
}

// --- RecordingCloser -------------------------------------------------------------------

void RecordingCloser::killProcessByName(const QString& imageName) {
  calls << imageName;
  lastNameAt = clock.elapsed();
}

void RecordingCloser::killSurvivors() {
  calls << QStringLiteral("survivors");
  survivorsAt = clock.elapsed();
}

// --- WindowsTest -----------------------------------------------------------------------

void WindowsTest::SetUp() {
  QCursor::setPos(3000, 3000);          // no flat button under the pointer
  home = std::make_unique<FakeHome>();  // a scan never reads the real home
  makeDir(profilesFolder());
  boxes = std::make_unique<ModalBoxes>();
  main = createWindows();
  main->setProfilesFolder(profilesFolder());
  closer = new RecordingCloser;
  main->browserCloser.reset(closer);
  main->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
}

void WindowsTest::TearDown() {
  // A job still running would display into a destroyed window.
  ASSERT_TRUE(waitFor([this] { return !main->jobRunning(); }));
  main.reset();
  boxes.reset();
  home.reset();
}

void WindowsTest::displayText(const QString& text) {
  QPointer<TScanThread> job = main->startLoadJob(text);
  ASSERT_TRUE(waitFor([&] { return job.isNull(); })) << "the load job did not end";
}

void WindowsTest::writeProfile(const QString& name, const QStringList& keywords) {
  writeFile(profilesFolder() + "/" + name + ".nvk", encodeLines(keywords));
}

QStringList captions(const QTreeWidget* list) {
  QStringList out;
  for (int i = 0; i < list->topLevelItemCount(); ++i) out << list->topLevelItem(i)->text(0);
  return out;
}

void WindowsTest::clickProfile(const QString& caption) {
  const QList<QTreeWidgetItem*> found = main->lstprof->findItems(caption, Qt::MatchExactly);
  ASSERT_FALSE(found.isEmpty()) << caption.toStdString();
  const QRect rect = main->lstprof->visualItemRect(found.first());
  QTest::mouseClick(main->lstprof->viewport(), Qt::LeftButton, {}, rect.center());
}

void WindowsTest::scanAndWait() {
  boxes->answer(QMessageBox::Yes);
  QTest::mouseClick(main->btnscan, Qt::LeftButton);
  ASSERT_FALSE(main->scanThread.isNull()) << "no scan started";
  QPointer<TScanThread> job = main->scanThread;
  ASSERT_TRUE(waitFor([&] { return job.isNull(); }, 60000)) << "the scan did not end";
}

}  // namespace norvik::test
