// The about box. Created hidden at start-up and only ever hidden again.
#pragma once

#include <QDialog>

namespace norvik {

class TFrmAbout : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmAbout(QWidget* parent = nullptr);
};

}  // namespace norvik
