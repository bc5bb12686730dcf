// Shared pieces of the window tests: a fixture with the four windows, a catcher of opened
// addresses, and waiting for the event loop.
#pragma once

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

#include "app/UntMain.h"

namespace norvik::test {

// Processes events until cond() holds or the time is up; gives cond()'s last answer.
bool waitFor(const std::function<bool()>& cond, int timeoutMs = 10000);

// A record text: one line per row, as a scan or a dump file gives it.
QString recordText(const QList<ResultRow>& rows);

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
