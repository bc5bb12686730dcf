#include "profiles/UntKeywords.h"

#include "widgets/Widgets.h"

namespace norvik {

TFrmKey::TFrmKey(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("FrmKey"));
  setWindowTitle(QStringLiteral("Create a new profile"));
  setFont(norvikFont());
}

}  // namespace norvik
