// The message boxes of the windows (a fixed title, an icon and the buttons asked for, modal)
// and the input box.
#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

namespace norvik {

// Shows a modal box and gives the button that closed it (Escape gives No, or Ok). Enter
// presses the default button: Yes where the box has it, unless another is given.
QMessageBox::StandardButton messageBox(
    QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
    QMessageBox::StandardButtons buttons = QMessageBox::Ok,
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

// Whether the user answered Yes to a question with the buttons Yes and No; Yes is the default
// button unless No is given.
bool askYesNo(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
              QMessageBox::StandardButton defaultButton = QMessageBox::Yes);

// The single-line input box: the caption, the prompt and the text to start from. True, with
// the text exactly as typed, when the user confirms with OK.
bool inputBox(QWidget* parent, const QString& caption, const QString& prompt, QString& text);

}  // namespace norvik
