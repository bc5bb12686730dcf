// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/FilterBox.h"

#include <QKeyEvent>

namespace norvik {

FilterBox::FilterBox(QWidget* parent) : QLineEdit(parent) {
  setPlaceholderText(QStringLiteral("Filter"));
  setClearButtonEnabled(true);
  settle_.setSingleShot(true);
  settle_.setInterval(settleTime);
  connect(&settle_, &QTimer::timeout, this, &FilterBox::handOn);
  connect(this, &QLineEdit::textChanged, this, [this] { settle_.start(); });
}

bool FilterBox::event(QEvent* event) {
  // Escape with a filter set is the box's own, before any shortcut of the window; with none
  // set, it is left to the window.
  if (event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && escapeClears()) {
      event->accept();
      return true;
    }
  }
  return QLineEdit::event(event);
}

void FilterBox::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    if (!escapeClears()) {
      QLineEdit::keyPressEvent(event);
      return;
    }
    clear();
    handOn();
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void FilterBox::handOn() {
  settle_.stop();
  if (text() == handed_) return;
  handed_ = text();
  emit filterChanged(handed_);
}

}  // namespace norvik
