#include "AppTest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QPieSeries>
#include <QPieSlice>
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

QString recordText(const QList<ResultRow>& rows) {
  QString text;
  for (const ResultRow& row : rows) appendRecord(text, row.keyword, row.title, row.url, row.group);
  return text;
}

QStringList groupRows(const TResultModel& model, int slot) {
  QStringList rows;
  const QModelIndex group = model.groupIndex(slot);
  for (int r = 0; r < model.rowCount(group); ++r) {
    QStringList cells;
    for (int c = 0; c < 3; ++c) cells << model.index(r, c, group).data().toString();
    rows << cells.join(u'|');
  }
  return rows;
}

QList<double> sliceValues(const TFrmStats& stats) {
  QList<double> values;
  for (const QPieSlice* slice : stats.Series1->slices()) values << slice->value();
  return values;
}

ModalAnswers::ModalAnswers(QList<Step> steps) : steps_(std::move(steps)) {
  connect(&timer_, &QTimer::timeout, this, &ModalAnswers::poll);
  timer_.start(10);
}

void ModalAnswers::poll() {
  QWidget* modal = QApplication::activeModalWidget();
  if (!modal || !modal->isVisible()) return;
  if (modal == current_ && current_->isVisible()) return;  // answered, still closing
  if (steps_.isEmpty()) {
    // A window no step expected: closed after a while, so that the test fails, not hangs.
    if (!unexpected_.isValid()) unexpected_.start();
    if (unexpected_.elapsed() < 2000) return;
    ADD_FAILURE() << "an unexpected modal window: " << modal->windowTitle().toStdString();
    if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    unexpected_.invalidate();
    return;
  }
  current_ = modal;
  Seen s;
  s.className = QString::fromLatin1(modal->metaObject()->className());
  s.title = modal->windowTitle();
  if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
    if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
      s.text = name->text();
  }
  if (auto* box = qobject_cast<QMessageBox*>(modal)) {
    s.text = box->text();
    s.icon = box->icon();
    s.buttons = box->standardButtons();
  }
  seen.append(s);
  steps_.takeFirst()(modal);
  if (modal->isVisible()) {
    ADD_FAILURE() << "a step left its window open: " << s.title.toStdString();
    if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
  }
}

ModalAnswers::Step ModalAnswers::pickFile(const QString& path) {
  return [path](QWidget* w) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    ASSERT_TRUE(dialog) << "not a file dialog: " << w->metaObject()->className();
    // Typed into the name box, as a user does; then the Save or Open button.
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(name);
    name->setText(path);
    static_cast<QDialog*>(dialog)->accept();
  };
}

ModalAnswers::Step ModalAnswers::cancel() {
  return [](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); };
}

ModalAnswers::Step ModalAnswers::click(QMessageBox::StandardButton button) {
  return [button](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_TRUE(box) << "not a message box: " << w->metaObject()->className();
    ASSERT_TRUE(box->button(button)) << "no such button";
    box->button(button)->click();
  };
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
