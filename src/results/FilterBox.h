// SPDX-License-Identifier: GPL-3.0-or-later
// The result list's filter box: the text is handed on a moment after the last key typed, so
// that a word typed quickly filters the list once, not once per letter. Escape in the box
// clears it, and the list shows every row again at once.
#pragma once

#include <QLineEdit>
#include <QTimer>

namespace norvik {

class FilterBox : public QLineEdit {
  Q_OBJECT

 public:
  // How long the box waits after a key before it hands the text on, in milliseconds.
  static constexpr int settleTime = 150;

  explicit FilterBox(QWidget* parent = nullptr);

  // The timer that hands the text on; running while a change waits.
  QTimer* settleTimer() { return &settle_; }

 signals:
  // The text to filter by, once it has settled (or at once, when Escape cleared it).
  void filterChanged(const QString& text);

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void handOn();
  bool escapeClears() const { return !text().isEmpty() || !handed_.isEmpty(); }

  QTimer settle_;
  QString handed_;  // the text handed on last
};

}  // namespace norvik
