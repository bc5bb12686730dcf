// SPDX-License-Identifier: GPL-3.0-or-later
// Builds Norvik's windows, loads a few records into them through a load-only job and saves
// pictures of the main window, the statistics window and the image list. Used by
// scripts/screenshot. With a result dump file (one that norvik-scan wrote, for instance) it
// loads that file's records instead of its own few. With --dark the windows are drawn by the
// Fusion style in a dark palette, as a dark desktop theme gives them. It also saves the
// profile editor with a few keywords typed.
// Usage: norvik_screenshot [--dark] OUTPUT-FOLDER [DUMP-FILE]
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QStyleFactory>
#include <QTabBar>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <cstdio>

#include "DarkPalette.h"
#include "app/Application.h"
#include "app/UntMain.h"
#include "profiles/UntKeywords.h"
#include "results/ExportFile.h"
#include "results/ResultModel.h"
#include "results/ResultView.h"
#include "results/UntStats.h"
#include "scan/UntScanThread.h"
#include "sources/UntCore.h"
#include "support/FindWidget.h"
#include "text/TextFile.h"

using norvik::test::widget;

namespace {

QList<norvik::ResultRow> sampleRows() {
  using norvik::ResultRow;
  return {
      {"news", "World news - Daily Courier", "https://www.dailycourier.example/world", 0},
      {"recipe", "Apple pie recipe", "https://cooking.example.org/apple-pie", 1},
      {"news", "Local news and weather", "http://www.townpaper.example/local", 0},
      {"travel", "Cheap flights to Lisbon", "https://flights.example.com/lisbon", 3},
      {"recipe", "Ten soups for winter\\comma\\ quick and easy", "https://soups.example/ten", 2},
      {"news", "Tech news roundup", "https://tech.example.net/roundup", 1},
      {"travel", "Hotel booking", "https://hotels.example.com/", 5},
      {"news", "Morning briefing", "https://briefing.example/today", 0},
  };
}

bool save(const QPixmap& picture, const QString& path) {
  if (picture.save(path)) {
    std::printf("saved %s\n", qPrintable(path));
    return true;
  }
  std::fprintf(stderr, "cannot save %s\n", qPrintable(path));
  return false;
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  if (argc > 1 && QByteArray(argv[1]) == "--dark") {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(norvik::test::darkPalette());
    --argc;
    ++argv;
  }
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s [--dark] OUTPUT-FOLDER [DUMP-FILE]\n", argv[0]);
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(out);

  // The pointer well away from the windows, so no flat button is drawn raised.
  QCursor::setPos(4000, 4000);
  auto FrmMain = norvik::createWindows();
  FrmMain->show();
  // A small load, as "Load data from file" does it: a load-only job displays the records.
  // A file given is loaded by the job of "Load data from file" itself.
  QPointer<norvik::TScanThread> job;
  if (argc == 3) {
    job = FrmMain->startFileLoadJob(QString::fromLocal8Bit(argv[2]));
  } else {
    QString text;
    for (const auto& row : sampleRows())
      norvik::appendRecord(text, row.keyword, row.title, row.url, row.group);
    job = FrmMain->startLoadJob(text);
  }

  bool ok = true;
  auto grabAll = [&] {
    ok = save(FrmMain->grab(), out + "/main.png") && ok;
    ok = save(FrmMain->statsWindow()->grab(), out + "/stats.png") && ok;
    // Each page of the statistics window after the pie, counted at once (a small load).
    for (const auto& [page, name] : {std::pair(norvik::TFrmStats::timePage, "time"),
                                     std::pair(norvik::TFrmStats::keywordsPage, "keywords"),
                                     std::pair(norvik::TFrmStats::sitesPage, "sites")}) {
      widget<QTabBar>(*FrmMain->statsWindow(), "tabs")->setCurrentIndex(page);
      for (int i = 0; i < 500 && !FrmMain->statsWindow()->pagesReady(); ++i) {
        QThread::msleep(10);
        QApplication::processEvents();
      }
      QApplication::processEvents();
      ok = save(FrmMain->statsWindow()->grab(), out + "/stats-" + name + ".png") && ok;
    }
    widget<QTabBar>(*FrmMain->statsWindow(), "tabs")->setCurrentIndex(norvik::TFrmStats::piePage);
    // The image list, enlarged, with each picture's index.
    const int cell = 48;
    const int columns = 9, rows = (norvik::ImageList::count + columns - 1) / columns;
    QPixmap sheet(cell * columns, cell * rows);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    for (int i = 0; i < norvik::ImageList::count; ++i) {
      const QRect box((i % columns) * cell, (i / columns) * cell, cell, cell);
      painter.drawPixmap(box.x() + 8, box.y() + 2, FrmMain->img.icon(i).pixmap(32, 32));
      painter.drawText(box.adjusted(0, 34, 0, 0), Qt::AlignHCenter, QString::number(i));
    }
    painter.end();
    ok = save(sheet, out + "/images.png") && ok;

    // The window wide, where the addresses take the width, and at its minimum size.
    FrmMain->resize(1200, 900);
    QApplication::processEvents();
    ok = save(FrmMain->grab(), out + "/main-1200x900.png") && ok;
    FrmMain->resize(FrmMain->minimumSize());
    QApplication::processEvents();
    ok = save(FrmMain->grab(), out + "/main-minimum.png") && ok;
    // Rows selected and the keyboard on Scan: its focus frame, at 1200 x 900.
    FrmMain->resize(1200, 900);
    FrmMain->activateWindow();
    widget<norvik::ResultView>(*FrmMain, "lstresult")
        ->selectionModel()
        ->select(QItemSelection(widget<norvik::ResultModel>(*FrmMain, "resultModel")->index(1, 0),
                                widget<norvik::ResultModel>(*FrmMain, "resultModel")->index(2, 0)),
                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    widget<QToolButton>(*FrmMain, "btnscan")->setFocus();
    QApplication::processEvents();
    ok = save(FrmMain->grab(), out + "/main-keys.png") && ok;
    // The profile editor with a name and a few keywords, the second row selected.
    norvik::TFrmKey* key = FrmMain->keyWindow();
    FrmMain->SpeedButton2Click();
    key->edtprof->setText(QStringLiteral("Travel"));
    for (const char* keyword : {"flights", "hotel", "lisbon", "visa"}) {
      auto* row =
          new QTreeWidgetItem(widget<QTreeWidget>(*key, "lstkeys"), {QString::fromLatin1(keyword)});
      row->setIcon(0, FrmMain->img.icon(norvik::imgMagnet));
    }
    widget<QTreeWidget>(*key, "lstkeys")
        ->setCurrentItem(widget<QTreeWidget>(*key, "lstkeys")->topLevelItem(1));
    key->edtprof->setFocus();
    QApplication::processEvents();
    ok = save(key->grab(), out + "/editor.png") && ok;
    // The box after an export of the rows as an HTML report.
    QTimer::singleShot(500, &app, [&] {
      if (QWidget* box = QApplication::activeModalWidget()) {
        ok = save(box->grab(), out + "/export-done.png") && ok;
        box->close();
      } else {
        std::fprintf(stderr, "no box after the export\n");
        ok = false;
      }
    });
    FrmMain->startExport(out + "/report.html", norvik::ExportFormat::html);
    while (FrmMain->exportRunning()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QApplication::quit();
  };
  // Once the job is gone, give the windows a moment to paint, then take the pictures.
  QObject::connect(job, &QObject::destroyed, &app, [&] { QTimer::singleShot(500, &app, grabAll); });
  QTimer::singleShot(20000, &app, [&] {
    std::fprintf(stderr, "the load did not end\n");
    ok = false;
    QApplication::quit();
  });
  QApplication::exec();
  return ok ? 0 : 1;
}
