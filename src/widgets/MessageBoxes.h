// SPDX-License-Identifier: GPL-3.0-or-later
// The message boxes of the windows (a fixed title, an icon and the buttons asked for, modal)
// and the input box.
#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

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

// A modal box with the standard `buttons` and, after them, buttons of the program's own
// captions (`more`). Gives the standard button clicked, or QMessageBox::NoButton with
// `chosen` set to the index of the own button clicked (-1 otherwise). Escape gives No where
// there is one, else `escapeMore` of the own ones. With `onTop` the box stays above every
// other window, a browser's too, and takes the focus.
QMessageBox::StandardButton askChoice(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                      const QString& text, QMessageBox::StandardButtons buttons,
                                      const QStringList& more, int& chosen, int escapeMore = -1,
                                      bool onTop = false);

// The single-line input box: the caption, the prompt and the text to start from. True, with
// the text exactly as typed, when the user confirms with OK.
bool inputBox(QWidget* parent, const QString& caption, const QString& prompt, QString& text);

}  // namespace norvik
