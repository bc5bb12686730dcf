#include <QApplication>

#include "app/UntMain.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  norvik::TFrmMain FrmMain;
  FrmMain.show();
  return app.exec();
}
