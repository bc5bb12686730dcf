// SPDX-License-Identifier: GPL-3.0-or-later
// The application's common error box: what a window command shows when a file cannot be
// opened, read, created or written.
#pragma once

#include <QString>

class QWidget;

namespace norvik {

// The title of the common error box.
inline constexpr const char* applicationTitle = "Norvik";

// A modal box with the error icon, an OK button and the text, which names the file and gives
// the system's reason (TextFileError::message()).
void showFileError(QWidget* parent, const QString& message);

}  // namespace norvik
