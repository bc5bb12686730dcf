#include <QApplication>

#include "app/Application.h"
#include "app/UntMain.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  auto FrmMain = norvik::createWindows();
  return norvik::runApplication(app, *FrmMain);
}
