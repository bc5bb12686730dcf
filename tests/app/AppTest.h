// Shared pieces of the window tests: a fixture with the four windows, waiting for the event
// loop, answering modal boxes and dialogs, and catching the addresses handed to the system.
#pragma once

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

#include "app/UntMain.h"
#include "results/ResultModel.h"
#include "results/UntStats.h"

namespace norvik::test {

// Processes events until cond() holds or the time is up; gives cond()'s last answer.
bool waitFor(const std::function<bool()>& cond, int timeoutMs = 10000);

// A record text: one line per row, as a scan or a dump file gives it.
QString recordText(const QList<ResultRow>& rows);

// The rows a group of the result list shows, top to bottom, as "keyword|title|url".
QStringList groupRows(const TResultModel& model, int slot);
// The values of the statistics window's slices, in order.
QList<double> sliceValues(const TFrmStats& stats);

// Answers the modal windows that open while it lives, one step each, in order: a step is
// given the modal window, and closes it. What each window was is kept in `seen`.
class ModalAnswers : public QObject {
  Q_OBJECT

 public:
  using Step = std::function<void(QWidget*)>;
  struct Seen {
    QString className;  // "QMessageBox", "QFileDialog", ...
    QString title;
    QString text;  // a box's text; a file dialog's name box as it opened
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
  };

  explicit ModalAnswers(QList<Step> steps);
  int pending() const { return int(steps_.size()); }
  QList<Seen> seen;

  // A file dialog: the file picked and the dialog accepted, or the dialog cancelled.
  static Step pickFile(const QString& path);
  static Step cancel();
  // A message box: that button clicked.
  static Step click(QMessageBox::StandardButton button);

 private:
  void poll();

  QList<Step> steps_;
  QPointer<QWidget> current_;
  QElapsedTimer unexpected_;  // how long an unexpected window has been open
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
class WindowsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Runs a load-only job with the text and waits until it is gone.
  void displayText(const QString& text);

  std::unique_ptr<TFrmMain> main;
};

}  // namespace norvik::test
