#include "app/UntMain.h"

namespace norvik {

TFrmMain::TFrmMain(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("FrmMain"));
  setWindowTitle(QStringLiteral("Norvik v2.0 - Kestrune Tools"));
  resize(640, 587);
}

}  // namespace norvik
