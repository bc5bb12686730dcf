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
#include <memory>

#include "app/BrowserCloser.h"
#include "app/UntMain.h"
#include "results/ResultModel.h"
#include "results/UntStats.h"
#include "support/Printers.h"
#include "support/TestSupport.h"

class QTreeWidget;

namespace norvik::test {

// Processes events until cond() holds or the time is up; gives cond()'s last answer.
bool waitFor(const std::function<bool()>& cond, int timeoutMs = 10000);

// A record text: one line per row, as a scan or a dump file gives it.
QString recordText(const QList<ResultRow>& rows);

// The rows a group of the result list shows, top to bottom, as "keyword|title|url".
QStringList groupRows(const TResultModel& model, int slot);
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

// Stands where the window ends the browsers: records what it was asked, and when.
class RecordingCloser : public TBrowserCloser {
 public:
  RecordingCloser() { clock.start(); }
  void killProcessByName(const QString& imageName) override;
  void killSurvivors() override;

  QStringList calls;  // image names, and "survivors" for killSurvivors
  qint64 lastNameAt = -1;
  qint64 survivorsAt = -1;
  QElapsedTimer clock;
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

  std::unique_ptr<FakeHome> home;
  std::unique_ptr<TFrmMain> main;
  RecordingCloser* closer = nullptr;  // owned by the main window
  std::unique_ptr<ModalAnswers> boxes;

 private:
  QTemporaryDir profilesRoot_;
};

}  // namespace norvik::test
