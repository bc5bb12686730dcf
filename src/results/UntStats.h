// SPDX-License-Identifier: GPL-3.0-or-later
// The statistics window: the pie of the rows each browser contributed to the last display,
// and pages of the rows listed: over time, per keyword and profile, per site.
#pragma once

#include <QColor>
#include <QDialog>
#include <QHash>
#include <QStringList>
#include <QThreadPool>

#include <memory>

#include "records/ResultRows.h"
#include "results/StatsCounts.h"
#include "sources/UntCore.h"  // GroupCounts

class QComboBox;
class QFileDialog;
class QKeyEvent;
class QResizeEvent;
class QStackedWidget;
class QTabBar;
class QToolButton;

namespace norvik {

class BarChart;
class GradientImage;
class PieChart;
class PieSeries;

// What the pages show, counted off the main thread for many rows.
struct StatsPages {
  qint64 rows = 0;
  DayCounts days;
  QList<NamedCount> keywords, profiles, sites;
};
// Counts the pages of these rows; `keywordProfiles` names the profiles each keyword came from.
StatsPages countStatsPages(const ResultRows& rows,
                           const QHash<QString, QStringList>& keywordProfiles);

class TFrmStats : public QDialog {
  Q_OBJECT

 public:
  enum Page { piePage, timePage, keywordsPage, sitesPage };
  // Rows from this many on are counted on a thread of the pool.
  static constexpr qsizetype threadedRows = 50000;

  explicit TFrmStats(QWidget* parent = nullptr);
  ~TFrmStats() override;

  // Refills the pie with the six counts (Chrome, FireFox, Opera, IExplorer, RockMelt,
  // Dragon) and shows the window, modeless and in front. An open window stays open.
  void showStats(int chromec, int ffc, int opc, int iec, int rmc, int cdc);
  // The same with the counts of every group, by code: the six slices, then a slice for each
  // added group (Chromium, Edge, Brave, Vivaldi, GNOME Web and the others) that has matches.
  void showStats(const GroupCounts& counts);
  // The rows the other pages count (those listed, the filter applied) and the profiles each
  // keyword came from. The pages follow once counted.
  void setRows(ResultRows rows, const QHash<QString, QStringList>& keywordProfiles);
  // Whether the pages show the rows last given (false while they are counted).
  bool pagesReady() const { return shownGeneration_ == generation_; }
  const StatsPages& pages() const { return pages_; }

  // The slice colour of a group code.
  static QColor sliceColor(int code);

  // The page shown, as a picture: PNG, or SVG for a name ending in ".svg". False, with the
  // reason, when it cannot be written.
  bool savePicture(const QString& path, QString* error);
  QFileDialog* pictureDialog();

  void setVisible(bool visible) override;

 private:
  // The window's own controls: from outside it they are found by their object names, each
  // its field's name.
  QTabBar* tabs;
  QStackedWidget* stack;
  PieChart* chart;
  PieSeries* Series1;
  QWidget* timeBox;
  QComboBox* cbunit;  // days, weeks or months
  BarChart* timeChart;
  QWidget* keywordsBox;
  BarChart* keywordChart;
  BarChart* profileChart;
  BarChart* siteChart;
  QWidget* pbottom;
  GradientImage* Image2;
  QToolButton* spbtnsave;
  QToolButton* spbtn;
  QFileDialog* PD = nullptr;

 signals:
  // The pages show the rows last given.
  void pagesShown();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private slots:
  void spbtnClick();
  void spbtnsaveClick();

 private:
  void layOut();
  void countPages();
  void showPages(const StatsPages& pages);
  void fillTimeChart();

  // The rows last given, shared with a count on the pool: never copied, never changed.
  std::shared_ptr<const ResultRows> rows_ = std::make_shared<const ResultRows>();
  QHash<QString, QStringList> keywordProfiles_;
  StatsPages pages_;
  quint64 generation_ = 0;       // of the rows last given
  quint64 shownGeneration_ = 0;  // of the rows the pages show
  bool counting_ = false;
  QThreadPool pool_;
};

}  // namespace norvik
