#include "widgets/MessageBoxes.h"

#include "widgets/Widgets.h"

namespace norvik {

QMessageBox::StandardButton messageBox(QWidget* parent, QMessageBox::Icon icon,
                                       const QString& title, const QString& text,
                                       QMessageBox::StandardButtons buttons) {
  QMessageBox box(icon, title, text, buttons, parent);
  box.setFont(norvikFont());
  if (buttons.testFlag(QMessageBox::Yes)) box.setDefaultButton(QMessageBox::Yes);
  if (buttons.testFlag(QMessageBox::No)) box.setEscapeButton(QMessageBox::No);
  return QMessageBox::StandardButton(box.exec());
}

bool askYesNo(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text) {
  return messageBox(parent, icon, title, text, QMessageBox::Yes | QMessageBox::No) ==
         QMessageBox::Yes;
}

void showFileError(QWidget* parent, const TextFileError& error) {
  messageBox(parent, QMessageBox::Critical, QString::fromLatin1(fileErrorTitle), error.message());
}

}  // namespace norvik
