// The profile editor dialog. Created hidden at start-up and only ever hidden again.
#pragma once

#include <QDialog>

namespace norvik {

class TFrmKey : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmKey(QWidget* parent = nullptr);
};

}  // namespace norvik
