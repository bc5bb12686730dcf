// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/ErrorBox.h"

#include <QMessageBox>

namespace norvik {

void showFileError(QWidget* parent, const QString& message) {
  QMessageBox box(QMessageBox::Critical, QString::fromLatin1(applicationTitle), message,
                  QMessageBox::Ok, parent);
  box.setObjectName(QStringLiteral("fileErrorBox"));
  box.exec();
}

}  // namespace norvik
