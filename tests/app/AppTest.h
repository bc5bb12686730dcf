// Shared pieces of the window tests: a fixture with the four windows, and waiting for the
// event loop.
#pragma once

#include <gtest/gtest.h>

#include <QList>
#include <QMessageBox>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

#include "app/UntMain.h"

namespace norvik::test {

// Processes events until cond() holds or the time is up; gives cond()'s last answer.
bool waitFor(const std::function<bool()>& cond, int timeoutMs = 10000);

// Answers every modal message box that opens while the object lives by pressing `button`,
// and keeps the title and text of each.
class ModalAnswer {
 public:
  explicit ModalAnswer(QMessageBox::StandardButton button);
  ~ModalAnswer();
  ModalAnswer(const ModalAnswer&) = delete;
  ModalAnswer& operator=(const ModalAnswer&) = delete;

  struct Box {
    QString title, text;
    QMessageBox::Icon icon;
  };
  QList<Box> boxes;

 private:
  QTimer* timer_;
};

// A record text: one line per row, as a scan or a dump file gives it.
QString recordText(const QList<ResultRow>& rows);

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
