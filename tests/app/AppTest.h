// SPDX-License-Identifier: GPL-3.0-or-later
// Shared pieces of the window tests: a fixture with the four windows, waiting for the event
// loop, answering modal boxes and dialogs, a recorder in place of ending the browsers, and
// catching the addresses handed to the system.
#pragma once

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/BrowserCloser.h"
#include "app/UntMain.h"
#include "results/ResultModel.h"
#include "results/UntStats.h"
#include "support/FindWidget.h"
#include "support/Printers.h"
#include "support/TestSupport.h"

class QTreeWidget;

namespace norvik::test {

// Processes events until cond() holds or the time is up; gives cond()'s last answer.
bool waitFor(const std::function<bool()>& cond, int timeoutMs = 10000);
// Runs what the event loop holds now: the zero timers started and the events posted before
// the call (deleteLater's included) have run when it returns; fails the test when they have
// not within a bounded wait. A zero timer started here runs after those started before.
void runQueuedWork();

// A record text: one line per row, as a scan or a dump file gives it.
QString recordText(const QList<ResultRow>& rows);

// The rows a group of the result list shows, top to bottom, as "keyword|title|url".
QStringList groupRows(const ResultModel& model, int slot);
// The values of the statistics window's slices, in order.
QList<double> sliceValues(const TFrmStats& stats);
// The captions of a list's rows, in order.
QStringList captions(const QTreeWidget* list);

// A Chromium History with `rows` rows in its urls table, made quickly by SQLite itself:
// addresses "http://site.example/<n>", every title `title`.
void makeLargeHistory(const QString& path, int rows, const char* title);

// Answers the modal windows that open while it lives, one step each, in order: a step is
// given the modal window, and closes it. What each window was is kept in `seen`.
class ModalAnswers : public QObject {
  Q_OBJECT

 public:
  using Step = std::function<void(QWidget*)>;
  struct Seen {
    QString className;  // "QMessageBox", "QFileDialog", ...
    QString title;
    QString text;  // a box's text; an input box's prompt; a file dialog's name box as it opened
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QStringList ownButtons;  // the captions of a box's buttons of the program's own, in order
    bool onTop = false;      // it stays above every other window
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;  // what Enter presses
    bool hadOwner = false;  // opened over a window of the program
  };

  explicit ModalAnswers(QList<Step> steps = {});
  // One more step, after those given so far.
  ModalAnswers& then(Step step);
  int pending() const { return int(steps_.size()); }
  QList<Seen> seen;
  // The titles of the windows seen, in order.
  QStringList titles() const;

  // A file dialog: the file picked and the dialog accepted, or the dialog cancelled (any
  // dialog: an input box too).
  static Step pickFile(const QString& path);
  // The step, after which its window is open still and is answered by the next step (a
  // file dialog that a No to its question returned to).
  static Step returnsToWindow(Step step);
  static Step cancel();
  // A message box: that button clicked.
  static Step click(QMessageBox::StandardButton button);
  // A message box: the button of the program's own with this caption clicked.
  static Step clickText(const QString& caption);
  // An input box: the text typed and OK pressed.
  static Step type(const QString& text);

 private:
  void poll();

  QList<Step> steps_;
  QPointer<QWidget> current_;
  QElapsedTimer unexpected_;  // how long an unexpected window has been open
  QPointer<QWidget> unexpectedWindow_;
  QTimer timer_;
};

// Catches the addresses handed to the system instead of opening a browser.
class UrlCatcher : public QObject {
  Q_OBJECT

 public:
  UrlCatcher() {
    for (const char* scheme : schemes) QDesktopServices::setUrlHandler(scheme, this, "open");
  }
  ~UrlCatcher() override {
    for (const char* scheme : schemes) QDesktopServices::unsetUrlHandler(scheme);
  }
  QList<QUrl> opened;

 public slots:
  void open(const QUrl& url) { opened.append(url); }

 private:
  static constexpr const char* schemes[] = {"http",   "https",      "ftp", "file",
                                            "mailto", "javascript", "calc"};
};

// The four windows as start-up creates them, the main window shown.
// Checks a message box that was seen: its title, text, icon and buttons.
void expectBox(const ModalAnswers::Seen& box, const QString& title, const QString& text,
               QMessageBox::Icon icon,
               QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No);

// Stands where the window reaches processes: knows only the made-up processes it is given,
// and records what it was asked, and when. No real process is ever found or signalled.
class RecordingCloser : public BrowserCloser {
 public:
  // A made-up process and how it ends.
  struct Fake {
    std::uint64_t pid = 0;
    QStringList names;            // the image names that find it
    std::uint64_t parentPid = 0;  // a helper ends when its parent has ended
    bool hasWindow = true;        // it can be reached: its windows, or its request to quit
    bool closesOnWindow = true;   // it ends when so asked
    bool endsOnSignal = true;     // it ends when asked to end (SIGTERM)
    int closesAfter = 0;          // milliseconds it takes to close once asked (real time)
    QStringList args = {};        // its command line; none: it cannot be read
    QString workingFolder = {};
  };

  RecordingCloser() { clock.start(); }

  std::vector<platform::EndingProcess> findProcesses(const QString& imageName) override;
  bool askToQuit(const platform::EndingProcess& process) override;
  std::vector<bool> askWindowsToClose(const std::vector<platform::EndingProcess>& list) override;
  bool isRunning(const platform::EndingProcess& process) override;
  void terminateProcess(const platform::EndingProcess& process) override;
  void killProcess(const platform::EndingProcess& process) override;
  // The made-up process ends now, as its user would end it.
  void endNow(std::uint64_t pid) { states_[pid].ended = true; }
  Wait poll(qint64 elapsed) override;
  bool commandLine(const platform::EndingProcess& process, QStringList& args,
                   QString& workingFolder) override;
  QStringList defaultFolders(int group) override;

  std::vector<Fake> fakes;
  // The default folders of every browser, when set; else those of the place tables.
  std::optional<QStringList> defaults;
  // The image names looked up, then "quit PID" (a browser asked to quit), "ask PID" (its
  // windows asked to close), "term PID" (SIGTERM) and "kill PID" (SIGKILL).
  QStringList calls;
  // The same without the look-ups, each with the time of the schedule it happened at
  // ("term 30 @10000"; "@0" while asking).
  QStringList events;
  std::function<void()> duringWait;  // run once, at the first look during the wait
  qint64 lastNameAt = -1;
  qint64 survivorsAt = -1;  // when the wait was over, or the user was first asked
  QElapsedTimer clock;

 private:
  struct State {
    qint64 askedAt = -1;
    bool ended = false;
  };
  const Fake* fake(std::uint64_t pid) const;
  void note(const QString& what, std::uint64_t pid);
  std::map<std::uint64_t, State> states_;
  qint64 now_ = 0;
};

// The four windows as start-up creates them, over an empty profiles folder and a fake home,
// with a recorder in place of ending the browsers and a modal answerer without steps; the
// main window shown.
class WindowsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Runs a load-only job with the text and waits until it is gone.
  void displayText(const QString& text);

  // A profile file in the windows' profiles folder, keywords followed by CR LF.
  void writeProfile(const QString& name, const QStringList& keywords);
  QString profilesFolder() const { return profilesRoot_.path() + QStringLiteral("/Profiles"); }
  // Clicks the row of the profiles list with this caption, as the user does.
  void clickProfile(const QString& caption);
  // Starts a scan with Scan and Yes, and waits until the job has ended and freed itself.
  void scanAndWait();
  // "Export data to file", as the user picks it, and the wait until the export has ended and
  // its box has been answered.
  void exportAndWait();

  std::unique_ptr<FakeHome> home;
  std::unique_ptr<TFrmMain> main;
  RecordingCloser* closer = nullptr;  // owned by the main window
  std::unique_ptr<ModalAnswers> boxes;

 private:
  QTemporaryDir profilesRoot_;
};

}  // namespace norvik::test
