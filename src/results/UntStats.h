// The statistics window: a pie chart of the rows each browser contributed to the last display.
#pragma once

#include <QColor>
#include <QDialog>

#include "sources/UntCore.h"  // GroupCounts

class QKeyEvent;
class QToolButton;

namespace norvik {

class TGradientImage;
class TPieChart;
class TPieSeries;

class TFrmStats : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmStats(QWidget* parent = nullptr);

  // Refills the pie with the six counts (Chrome, FireFox, Opera, IExplorer, RockMelt,
  // Dragon) and shows the window, modeless and in front. An open window stays open.
  void showStats(int chromec, int ffc, int opc, int iec, int rmc, int cdc);
  // The same with the counts of every group, by code: the six slices, then a slice for each
  // added group (Chromium, Edge, Brave, Vivaldi, GNOME Web and the others) that has matches.
  void showStats(const GroupCounts& counts);

  // The slice colour of a group code.
  static QColor sliceColor(int code);

  void setVisible(bool visible) override;

  TPieChart* chart;
  TPieSeries* Series1;
  QWidget* pbottom;
  TGradientImage* Image2;
  QToolButton* spbtn;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private slots:
  void spbtnClick();
};

}  // namespace norvik
