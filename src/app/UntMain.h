// The main window.
#pragma once

#include <QWidget>

namespace norvik {

class TFrmMain : public QWidget {
  Q_OBJECT

 public:
  explicit TFrmMain(QWidget* parent = nullptr);
};

}  // namespace norvik
