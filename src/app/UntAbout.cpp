#include "app/UntAbout.h"

#include "widgets/Widgets.h"

namespace norvik {

TFrmAbout::TFrmAbout(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("FrmAbout"));
  setWindowTitle(QStringLiteral("About NVK"));
  setFont(norvikFont());
}

}  // namespace norvik
