// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppTest.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>
#include <utility>

#include <sqlite3.h>

#include "app/Application.h"
#include "scan/UntScanThread.h"
#include "sources/UntCore.h"
#include "text/TextFile.h"
#include "widgets/PieChart.h"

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

void runQueuedWork() {
  const auto ran = std::make_shared<bool>(false);
  QTimer::singleShot(0, qApp, [ran] { *ran = true; });
  EXPECT_TRUE(waitFor([&] { return *ran; }, 10000)) << "the event loop did not get to it";
  QCoreApplication::sendPostedEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QString recordText(const QList<ResultRow>& rows) {
  QString text;
  for (const ResultRow& row : rows) appendRecord(text, row.keyword, row.title, row.url, row.group);
  return text;
}

QStringList groupRows(const ResultModel& model, int slot) {
  QStringList rows;
  // A group without rows is not in the list; a folded one shows none of its rows.
  for (int r = 0; r < model.groupRowCount(slot); ++r) {
    QStringList cells;
    for (int c = 0; c < 3; ++c) cells << model.groupRowIndex(slot, r, c).data().toString();
    rows << cells.join(u'|');
  }
  return rows;
}

QList<double> sliceValues(const TFrmStats& stats) {
  QList<double> values;
  for (const PieSlice& slice : widget<PieSeries>(stats, "Series1")->slices()) values << slice.value;
  return values;
}

QStringList captions(const QTreeWidget* list) {
  QStringList out;
  for (int i = 0; i < list->topLevelItemCount(); ++i) out << list->topLevelItem(i)->text(0);
  return out;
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

namespace {
// Set by a step made with returnsToWindow: the window it answered stays open on purpose.
bool stepLeftWindowOpen = false;
}  // namespace

ModalAnswers::ModalAnswers(QList<Step> steps) : steps_(std::move(steps)) {
  connect(&timer_, &QTimer::timeout, this, &ModalAnswers::poll);
  timer_.start(10);
}

void ModalAnswers::poll() {
  QWidget* modal = QApplication::activeModalWidget();
  if (!modal || !modal->isVisible()) {
    // The while of an unexpected window is counted for each time it is shown: a dialog
    // shown again later (the file dialogs are made once and kept) starts a new while.
    unexpected_.invalidate();
    return;
  }
  if (modal == current_ && current_->isVisible()) return;  // answered, still closing
  if (steps_.isEmpty()) {
    // A window no step expected: closed after a while, so that the test fails, not hangs.
    // The while is counted for each window (another answerer may be answering them).
    if (!unexpected_.isValid() || modal != unexpectedWindow_) {
      unexpectedWindow_ = modal;
      unexpected_.start();
    }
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
    for (QAbstractButton* b : box->buttons())
      if (box->standardButton(b) == QMessageBox::NoButton) s.ownButtons << b->text();
    if (box->defaultButton()) s.defaultButton = box->standardButton(box->defaultButton());
  }
  s.onTop = modal->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
  if (auto* input = qobject_cast<QInputDialog*>(modal)) s.text = input->labelText();
  s.hadOwner = modal->parentWidget() != nullptr;
  seen.append(s);
  {
    // A step may open a window of its own (the save dialog's question before it replaces a
    // file, say); a timer of the step's own answers that one, since this timer does not fire
    // again before the step returns.
    QTimer nested;
    connect(&nested, &QTimer::timeout, this, &ModalAnswers::poll);
    nested.start(10);
    stepLeftWindowOpen = false;
    steps_.takeFirst()(modal);
  }
  if (std::exchange(stepLeftWindowOpen, false)) {
    current_ = nullptr;  // the window is answered again by the next step
    return;
  }
  if (modal->isVisible()) {
    ADD_FAILURE() << "a step left its window open: " << s.title.toStdString();
    if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
  }
}

ModalAnswers& ModalAnswers::then(Step step) {
  steps_.append(std::move(step));
  return *this;
}

QStringList ModalAnswers::titles() const {
  QStringList out;
  for (const Seen& s : seen) out << s.title;
  return out;
}

ModalAnswers::Step ModalAnswers::type(const QString& text) {
  return [text](QWidget* w) {
    auto* input = qobject_cast<QInputDialog*>(w);
    ASSERT_TRUE(input) << "not an input box: " << w->metaObject()->className();
    input->setTextValue(text);
    input->accept();
  };
}

void expectBox(const ModalAnswers::Seen& box, const QString& title, const QString& text,
               QMessageBox::Icon icon, QMessageBox::StandardButtons buttons) {
  EXPECT_EQ(box.className, "QMessageBox") << title.toStdString();
  EXPECT_EQ(box.title, title);
  EXPECT_EQ(box.text, text);
  EXPECT_EQ(box.icon, icon) << title.toStdString();
  EXPECT_EQ(box.buttons, buttons) << title.toStdString();
}

// --- RecordingCloser -------------------------------------------------------------------

const RecordingCloser::Fake* RecordingCloser::fake(std::uint64_t pid) const {
  for (const Fake& f : fakes)
    if (f.pid == pid) return &f;
  return nullptr;
}

void RecordingCloser::note(const QString& what, std::uint64_t pid) {
  const QString call = what + QStringLiteral(" %1").arg(pid);
  calls << call;
  events << call + QStringLiteral(" @%1").arg(now_);
}

std::vector<platform::EndingProcess> RecordingCloser::findProcesses(const QString& imageName) {
  calls << imageName;
  lastNameAt = clock.elapsed();
  survivorsAt = -1;
  now_ = 0;
  std::vector<platform::EndingProcess> found;
  for (const Fake& f : fakes)
    if (f.names.contains(imageName) && isRunning({f.pid, 1, f.parentPid}))
      found.push_back({f.pid, 1, f.parentPid});
  return found;
}

bool RecordingCloser::askToQuit(const platform::EndingProcess& process) {
  const Fake* f = fake(process.pid);
  if (!f || !f->hasWindow) return false;
  note(QStringLiteral("quit"), process.pid);
  if (f->closesOnWindow) states_[process.pid].askedAt = clock.elapsed();
  return true;
}

std::vector<bool> RecordingCloser::askWindowsToClose(
    const std::vector<platform::EndingProcess>& list) {
  std::vector<bool> asked;
  for (const platform::EndingProcess& p : list) {
    const Fake* f = fake(p.pid);
    asked.push_back(f && f->hasWindow);
    if (!asked.back()) continue;
    note(QStringLiteral("ask"), p.pid);
    if (f->closesOnWindow) states_[p.pid].askedAt = clock.elapsed();
  }
  return asked;
}

bool RecordingCloser::isRunning(const platform::EndingProcess& process) {
  const Fake* f = fake(process.pid);
  if (!f) return false;
  State& state = states_[process.pid];
  if (state.askedAt >= 0 && clock.elapsed() - state.askedAt >= f->closesAfter) state.ended = true;
  if (!state.ended && f->parentPid != 0 && !isRunning({f->parentPid, 1, 0})) state.ended = true;
  return !state.ended;
}

void RecordingCloser::terminateProcess(const platform::EndingProcess& process) {
  note(QStringLiteral("term"), process.pid);
  const Fake* f = fake(process.pid);
  if (f && f->endsOnSignal) states_[process.pid].ended = true;
}

void RecordingCloser::killProcess(const platform::EndingProcess& process) {
  note(QStringLiteral("kill"), process.pid);
  states_[process.pid].ended = true;
}

BrowserCloser::Wait RecordingCloser::poll(qint64 elapsed) {
  now_ = elapsed;
  if (duringWait) std::exchange(duringWait, nullptr)();
  const Wait state = BrowserCloser::poll(elapsed);
  if (state != Wait::going && survivorsAt < 0) survivorsAt = clock.elapsed();
  return state;
}

bool RecordingCloser::commandLine(const platform::EndingProcess& process, QStringList& args,
                                  QString& workingFolder) {
  const Fake* f = fake(process.pid);
  if (!f || f->args.isEmpty()) return false;
  args = f->args;
  workingFolder = f->workingFolder;
  return true;
}

QStringList RecordingCloser::defaultFolders(int group) {
  return defaults ? *defaults : BrowserCloser::defaultFolders(group);
}

// --- ModalAnswers' steps ----------------------------------------------------------------

ModalAnswers::Step ModalAnswers::pickFile(const QString& path) {
  return [path](QWidget* w) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    ASSERT_TRUE(dialog) << "not a file dialog: " << w->metaObject()->className();
    // Typed into the name box, as a user does; then the Save or Open button.
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(name);
    // Typing in the name box drops the file picked before (one the dialog returned to after
    // a No to its question); without the focus there, the dialog keeps it: done here.
    if (auto* files = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView")))
      files->clearSelection();
    name->setText(path);
    static_cast<QDialog*>(dialog)->accept();
  };
}

ModalAnswers::Step ModalAnswers::returnsToWindow(Step step) {
  return [step = std::move(step)](QWidget* w) {
    QPointer<QWidget> window = w;
    step(w);
    EXPECT_TRUE(window && window->isVisible()) << "the window closed";
    stepLeftWindowOpen = true;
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

ModalAnswers::Step ModalAnswers::clickText(const QString& caption) {
  return [caption](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_TRUE(box) << "not a message box: " << w->metaObject()->className();
    for (QAbstractButton* b : box->buttons())
      if (b->text() == caption) return b->click();
    FAIL() << "no button " << caption.toStdString();
  };
}

void WindowsTest::SetUp() {
  QCursor::setPos(3000, 3000);          // no flat button under the pointer
  home = std::make_unique<FakeHome>();  // a scan never reads the real home
  makeDir(profilesFolder());
  boxes = std::make_unique<ModalAnswers>();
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

void WindowsTest::clickProfile(const QString& caption) {
  const QList<QTreeWidgetItem*> found =
      widget<QTreeWidget>(*main, "lstprof")->findItems(caption, Qt::MatchExactly);
  ASSERT_FALSE(found.isEmpty()) << caption.toStdString();
  const QRect rect = widget<QTreeWidget>(*main, "lstprof")->visualItemRect(found.first());
  QTest::mouseClick(widget<QTreeWidget>(*main, "lstprof")->viewport(), Qt::LeftButton, {},
                    rect.center());
}

void WindowsTest::scanAndWait() {
  boxes->then(ModalAnswers::click(QMessageBox::Yes));
  QTest::mouseClick(widget<QToolButton>(*main, "btnscan"), Qt::LeftButton);
  ASSERT_FALSE(main->scanThread.isNull()) << "no scan started";
  QPointer<TScanThread> job = main->scanThread;
  ASSERT_TRUE(waitFor([&] { return job.isNull(); }, 60000)) << "the scan did not end";
}

void WindowsTest::exportAndWait() {
  widget<QAction>(*main, "Exportdatatofile1")->trigger();
  ASSERT_TRUE(waitFor([&] { return !main->exportRunning(); }, 60000)) << "the export did not end";
}

}  // namespace norvik::test
