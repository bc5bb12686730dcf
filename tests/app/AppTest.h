// Shared pieces of the window tests: a fixture with the four windows, the answering of modal
// boxes, a recorder in place of ending the browsers, a catcher of opened addresses, and
// waiting for the event loop.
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
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

#include "app/BrowserCloser.h"
#include "app/UntMain.h"
#include "support/Printers.h"
#include "support/TestSupport.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace norvik::test {

// Processes events until cond() holds or the time is up; gives cond()'s last answer.
bool waitFor(const std::function<bool()>& cond, int timeoutMs = 10000);

// A record text: one line per row, as a scan or a dump file gives it.
QString recordText(const QList<ResultRow>& rows);

// The captions of a list's rows, in order.
QStringList captions(const QTreeWidget* list);

// A Chromium History with `rows` rows in its urls table, made quickly by SQLite itself:
// addresses "http://site.example/<n>", every title `title`.
void makeLargeHistory(const QString& path, int rows, const char* title);

// Answers the modal boxes (message boxes and input boxes) that open while it lives, in the
// order the answers were given, and records every box it saw. A box that opens when no
// answer is left is closed as Escape would close it, and recorded all the same, so a test
// never hangs on a box it did not expect.
class ModalBoxes : public QObject {
  Q_OBJECT

 public:
  struct Box {
    QString title;
    QString text;  // an input box: its prompt
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    bool input = false;  // an input box
    bool hadOwner = false;
    bool expected = true;  // an answer was waiting for it
  };

  ModalBoxes();
  // The next message box is closed with this button.
  ModalBoxes& answer(QMessageBox::StandardButton button);
  // The next input box is confirmed with this text (std::nullopt: cancelled).
  ModalBoxes& type(std::optional<QString> text);

  QList<Box> seen;
  int pending() const { return int(answers_.size()); }
  // The titles of the boxes seen, in order.
  QStringList titles() const;

 private:
  void poll();
  struct Answer {
    bool input = false;
    QMessageBox::StandardButton button = QMessageBox::NoButton;
    std::optional<QString> text;
  };
  QList<Answer> answers_;
  QTimer timer_;
  QPointer<QWidget> last_;
};

// Checks a box that was seen: its title, text, icon and buttons.
void expectBox(const ModalBoxes::Box& box, const QString& title, const QString& text,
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

// The four windows as start-up creates them, over an empty profiles folder and a fake home,
// with a recorder in place of ending the browsers; the main window shown.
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
  std::unique_ptr<ModalBoxes> boxes;

 private:
  QTemporaryDir profilesRoot_;
};

}  // namespace norvik::test
