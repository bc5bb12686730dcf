#include "AppTest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QTest>

#include "app/Application.h"
#include "scan/UntCore.h"
#include "scan/UntScanThread.h"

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

ModalAnswer::ModalAnswer(QMessageBox::StandardButton button) : timer_(new QTimer) {
  QObject::connect(timer_, &QTimer::timeout, [this, button] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->button(button)) return;
    boxes.append({box->windowTitle(), box->text(), box->icon()});
    box->button(button)->click();
  });
  timer_->start(10);
}

ModalAnswer::~ModalAnswer() {
  delete timer_;
}

QString recordText(const QList<ResultRow>& rows) {
  QString text;
  for (const ResultRow& row : rows) appendRecord(text, row.keyword, row.title, row.url, row.group);
  return text;
}

void WindowsTest::SetUp() {
  QCursor::setPos(3000, 3000);  // no flat button under the pointer
  main = createWindows();
  main->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
}

void WindowsTest::TearDown() {
  // A job still running would display into a destroyed window.
  ASSERT_TRUE(waitFor([this] { return !main->jobRunning(); }));
  main.reset();
}

void WindowsTest::displayText(const QString& text) {
  QPointer<TScanThread> job = main->startLoadJob(text);
  ASSERT_TRUE(waitFor([&] { return job.isNull(); })) << "the load job did not end";
}

}  // namespace norvik::test
