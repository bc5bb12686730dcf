// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/MessageBoxes.h"

#include <QInputDialog>
#include <QPushButton>

#include "widgets/Widgets.h"

namespace norvik {

QMessageBox::StandardButton messageBox(QWidget* parent, QMessageBox::Icon icon,
                                       const QString& title, const QString& text,
                                       QMessageBox::StandardButtons buttons,
                                       QMessageBox::StandardButton defaultButton) {
  QMessageBox box(icon, title, text, buttons, parent);
  box.setFont(norvikFont());
  if (defaultButton != QMessageBox::NoButton && buttons.testFlag(defaultButton))
    box.setDefaultButton(defaultButton);
  else if (buttons.testFlag(QMessageBox::Yes))
    box.setDefaultButton(QMessageBox::Yes);
  if (buttons.testFlag(QMessageBox::No)) box.setEscapeButton(QMessageBox::No);
  return QMessageBox::StandardButton(box.exec());
}

bool askYesNo(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
              QMessageBox::StandardButton defaultButton) {
  return messageBox(parent, icon, title, text, QMessageBox::Yes | QMessageBox::No, defaultButton) ==
         QMessageBox::Yes;
}

QMessageBox::StandardButton askChoice(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                      const QString& text, QMessageBox::StandardButtons buttons,
                                      const QStringList& more, int& chosen, int escapeMore,
                                      bool onTop) {
  QMessageBox box(icon, title, text, buttons, parent);
  box.setFont(norvikFont());
  if (buttons.testFlag(QMessageBox::Yes)) box.setDefaultButton(QMessageBox::Yes);
  QList<QPushButton*> own;
  for (const QString& caption : more) own << box.addButton(caption, QMessageBox::ActionRole);
  if (buttons.testFlag(QMessageBox::No))
    box.setEscapeButton(QMessageBox::No);
  else if (escapeMore >= 0 && escapeMore < own.size())
    box.setEscapeButton(own[escapeMore]);
  if (!buttons && !own.isEmpty()) box.setDefaultButton(own.first());
  if (onTop) {
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.show();
    box.raise();
    box.activateWindow();
  }
  box.exec();
  chosen = int(own.indexOf(qobject_cast<QPushButton*>(box.clickedButton())));
  return chosen >= 0 ? QMessageBox::NoButton : box.standardButton(box.clickedButton());
}

bool inputBox(QWidget* parent, const QString& caption, const QString& prompt, QString& text) {
  QInputDialog box(parent);
  box.setFont(norvikFont());
  box.setWindowTitle(caption);
  box.setLabelText(prompt);
  box.setTextValue(text);
  // On Cancel or Escape the caller's text stays as it was; only OK overwrites it.
  if (box.exec() != QDialog::Accepted) return false;
  text = box.textValue();
  return true;
}

}  // namespace norvik
