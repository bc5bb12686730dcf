// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/UntStats.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>
#include <QSaveFile>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#ifdef NORVIK_HAVE_SVG
#include <QBuffer>
#include <QSvgGenerator>
#endif

#include <utility>

#include "sources/ScanSources.h"
#include "sources/UntCore.h"
#include "widgets/BarChart.h"
#include "widgets/ErrorBox.h"
#include "widgets/ImageList.h"
#include "widgets/PieChart.h"
#include "widgets/Widgets.h"

namespace norvik {

namespace {
constexpr int clientWidth = 480;
constexpr int tabHeight = 24;
constexpr int chartHeight = 313;
constexpr int bottomHeight = 37;
constexpr int clientHeight = tabHeight + chartHeight + bottomHeight;

QString noProfileCaption() {
  return QStringLiteral("(no profile)");
}

QList<Bar> namedBars(const QList<NamedCount>& counts) {
  QList<Bar> bars;
  for (const NamedCount& c : counts) bars.append({c.name, {{double(c.count), QColor()}}});
  return bars;
}

QString unitCaption(TimeUnit unit) {
  switch (unit) {
    case TimeUnit::day:
      return QStringLiteral("By day");
    case TimeUnit::week:
      return QStringLiteral("By week");
    case TimeUnit::month:
      return QStringLiteral("By month");
  }
  return {};
}

}  // namespace

StatsPages countStatsPages(const ResultRows& rows,
                           const QHash<QString, QStringList>& keywordProfiles) {
  StatsPages pages;
  pages.rows = rows.size();
  pages.days = countDays(rows);
  pages.keywords = countKeywords(rows);
  pages.profiles = countProfiles(rows, keywordProfiles, noProfileCaption());
  pages.sites = countSites(rows);
  return pages;
}

QColor TFrmStats::sliceColor(int code) {
  if (!isBrowserGroup(code)) return {};
  const unsigned rgb = browserGroup(code).sliceRgb;
  return QColor(int(rgb >> 16) & 0xFF, int(rgb >> 8) & 0xFF, int(rgb) & 0xFF);
}

TFrmStats::TFrmStats(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("FrmStats"));
  setWindowTitle(QStringLiteral("Browsers Statistics"));
  setFont(norvikFont());
  // The pages scale with the window; it opens, and never gets smaller than, its start size.
  setMinimumSize(clientWidth, clientHeight);
  resize(clientWidth, clientHeight);
  pool_.setMaxThreadCount(1);

  tabs = new QTabBar(this);
  tabs->setObjectName(QStringLiteral("tabs"));
  tabs->setDrawBase(false);
  tabs->setExpanding(false);
  for (const char* caption : {"Browsers", "Over time", "Keywords and profiles", "Sites"})
    tabs->addTab(QString::fromLatin1(caption));
  describeControl(tabs, QStringLiteral("Statistics pages"),
                  QStringLiteral("Browsers, over time, keywords and profiles, sites"));
  // The tab bar's own scroll buttons, shown only where its pages do not fit.
  for (QToolButton* scroll : tabs->findChildren<QToolButton*>()) {
    const bool left = scroll->objectName().contains(QLatin1String("Left"));
    describeControl(scroll, left ? QStringLiteral("Earlier pages") : QStringLiteral("Later pages"),
                    left ? QStringLiteral("Shows the tabs of the pages before")
                         : QStringLiteral("Shows the tabs of the pages after"));
  }
  stack = new QStackedWidget(this);
  stack->setObjectName(QStringLiteral("stack"));
  connect(tabs, &QTabBar::currentChanged, this, [this](int page) {
    stack->setCurrentIndex(page);
    if (page != piePage) countPages();
  });

  Series1 = new PieSeries(this);
  Series1->setObjectName(QStringLiteral("Series1"));
  // No border; the legend right of the pie shows each slice's value and share, then its label.
  chart = new PieChart(Series1);
  chart->setObjectName(QStringLiteral("chart"));
  chart->setTitle(QStringLiteral("Browsers Matchs Chart"));
  stack->addWidget(chart);

  timeBox = new QWidget;
  timeBox->setObjectName(QStringLiteral("timeBox"));
  timeChart = new BarChart(BarChart::Layout::columns, timeBox);
  timeChart->setObjectName(QStringLiteral("timeChart"));
  timeChart->setTitle(QStringLiteral("Matches by their last visit"));
  timeChart->setEmptyText(QStringLiteral("No match has a visit time"));
  cbunit = new QComboBox(timeBox);
  cbunit->setObjectName(QStringLiteral("cbunit"));
  for (TimeUnit unit : {TimeUnit::day, TimeUnit::week, TimeUnit::month})
    cbunit->addItem(unitCaption(unit), int(unit));
  connect(cbunit, &QComboBox::activated, this, [this] { fillTimeChart(); });
  stack->addWidget(timeBox);

  keywordsBox = new QWidget;
  keywordsBox->setObjectName(QStringLiteral("keywordsBox"));
  auto* column = new QVBoxLayout(keywordsBox);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  keywordChart = new BarChart(BarChart::Layout::rows);
  keywordChart->setObjectName(QStringLiteral("keywordChart"));
  keywordChart->setTitle(QStringLiteral("Matches per keyword"));
  profileChart = new BarChart(BarChart::Layout::rows);
  profileChart->setObjectName(QStringLiteral("profileChart"));
  profileChart->setTitle(QStringLiteral("Matches per profile"));
  for (BarChart* c : {keywordChart, profileChart}) {
    c->setEmptyText(QStringLiteral("No matches"));
    column->addWidget(c);
  }
  stack->addWidget(keywordsBox);

  siteChart = new BarChart(BarChart::Layout::rows);
  siteChart->setObjectName(QStringLiteral("siteChart"));
  siteChart->setTitle(QStringLiteral("Matches per site"));
  siteChart->setEmptyText(QStringLiteral("No matches"));
  stack->addWidget(siteChart);

  pbottom = new QWidget(this);
  pbottom->setObjectName(QStringLiteral("pbottom"));
  Image2 = bottomBarImage(pbottom);
  Image2->setObjectName(QStringLiteral("Image2"));
  spbtnsave = makeFlatButton(QStringLiteral("Save picture\u2026"), QIcon(), pbottom);
  spbtnsave->setObjectName(QStringLiteral("spbtnsave"));
  connect(spbtnsave, &QToolButton::clicked, this, &TFrmStats::spbtnsaveClick);
  spbtn = makeFlatButton(QStringLiteral("Fine"), buttonIcon("fine"), pbottom);
  spbtn->setObjectName(QStringLiteral("spbtn"));
  spbtn->setFocusPolicy(Qt::TabFocus);
  spbtn->setToolTip(QStringLiteral("Fine (Enter, Escape)"));
  describeControl(spbtn, spbtn->text(), QStringLiteral("Closes the statistics (Enter, Escape)"));
  describeControl(chart, chart->title(),
                  QStringLiteral("A pie chart of the matches of each browser"));
  spbtnsave->setFocusPolicy(Qt::TabFocus);
  describeControl(spbtnsave, spbtnsave->text(),
                  QStringLiteral("Saves the page shown as a picture (PNG or SVG)"));
  connect(spbtn, &QToolButton::clicked, this, &TFrmStats::spbtnClick);
  // Tab goes through the pages' tabs and the page's own choice, then the buttons.
  setTabOrder(tabs, cbunit);
  setTabOrder(cbunit, spbtnsave);
  setTabOrder(spbtnsave, spbtn);
  layOut();
}

TFrmStats::~TFrmStats() {
  pool_.waitForDone();  // a count under way reads the rows held here
}

void TFrmStats::layOut() {
  const int w = width(), h = height();
  tabs->setGeometry(0, 0, w, tabHeight);
  stack->setGeometry(0, tabHeight, w, std::max(0, h - tabHeight - bottomHeight));
  timeChart->setGeometry(0, 0, stack->width(), stack->height());
  cbunit->adjustSize();
  cbunit->move(stack->width() - cbunit->width() - 6, 4);
  pbottom->setGeometry(0, h - bottomHeight, w, bottomHeight);
  Image2->setGeometry(0, 0, w, bottomHeight);
  spbtnsave->setGeometry(8, 8, 110, 22);
  spbtn->setGeometry(w - clientWidth + 383, 8, 89, 22);
}

void TFrmStats::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  layOut();
}

void TFrmStats::showStats(int chromec, int ffc, int opc, int iec, int rmc, int cdc) {
  GroupCounts counts = {};
  counts[groupChrome] = chromec;
  counts[groupFirefox] = ffc;
  counts[groupOpera] = opc;
  counts[groupInternetExplorer] = iec;
  counts[groupRockMelt] = rmc;
  counts[groupDragon] = cdc;
  showStats(counts);
}

void TFrmStats::showStats(const GroupCounts& counts) {
  Series1->clear();
  for (int code = 0; code < browserGroupCount; ++code) {
    // The six classic slices are added also with the value 0, so the legend always lists
    // them; an added group gets its slice only when it has matches.
    if (!hasChartSlice(code, counts[code])) continue;
    Series1->append(QString::fromLatin1(browserGroup(code).chartLabel), counts[code],
                    sliceColor(code));
  }
  show();
  raise();
  activateWindow();
  spbtn->setFocus();
}

void TFrmStats::setRows(ResultRows rows, const QHash<QString, QStringList>& keywordProfiles) {
  rows_ = std::make_shared<const ResultRows>(std::move(rows));  // the list's copy, taken over
  keywordProfiles_ = keywordProfiles;
  ++generation_;
  // Counted at once where a page of them is shown, else when one is.
  if (tabs->currentIndex() != piePage) countPages();
}

void TFrmStats::countPages() {
  if (pagesReady() || counting_) return;
  const quint64 generation = generation_;
  if (rows_->size() < threadedRows) {
    showPages(countStatsPages(*rows_, keywordProfiles_));
    shownGeneration_ = generation;
    emit pagesShown();
    return;
  }
  // Many rows: counted on the pool's thread, from the rows shared (not copied: 16 bytes a
  // row would hold the window up) and a copy of the profiles; the window stays free. Rows
  // given meanwhile are counted once this count is in.
  counting_ = true;
  setCursor(Qt::BusyCursor);
  const std::shared_ptr<const ResultRows> rows = rows_;
  const QHash<QString, QStringList> origin = keywordProfiles_;
  pool_.start([this, rows, origin, generation] {
    StatsPages pages = countStatsPages(*rows, origin);
    QMetaObject::invokeMethod(
        this,
        [this, generation, pages = std::move(pages)] {
          counting_ = false;
          unsetCursor();
          showPages(pages);
          shownGeneration_ = generation;
          if (pagesReady())
            emit pagesShown();
          else
            countPages();
        },
        Qt::QueuedConnection);
  });
}

void TFrmStats::showPages(const StatsPages& pages) {
  pages_ = pages;
  // The unit the span of the days suits; the choice switches it.
  if (!pages_.days.days.empty()) {
    const TimeUnit unit =
        timeUnitFor(pages_.days.days.begin()->first, pages_.days.days.rbegin()->first);
    cbunit->setCurrentIndex(cbunit->findData(int(unit)));
  }
  fillTimeChart();
  keywordChart->setBars(namedBars(pages_.keywords));
  keywordChart->setWhole(double(pages_.rows));
  profileChart->setBars(namedBars(pages_.profiles));
  profileChart->setWhole(double(pages_.rows));
  siteChart->setBars(namedBars(pages_.sites));
  siteChart->setWhole(double(pages_.rows));
}

void TFrmStats::fillTimeChart() {
  const TimeUnit unit = TimeUnit(cbunit->currentData().toInt());
  QList<Bar> bars;
  GroupCounts seen = {};
  for (const TimeBar& bar : timeBars(pages_.days, unit)) {
    Bar column{timeBarCaption(bar, unit), {}};
    for (int code = 0; code < browserGroupCount; ++code) {
      column.parts.append({double(bar.counts[size_t(code)]), sliceColor(code)});
      seen[size_t(code)] += bar.counts[size_t(code)];
    }
    bars.append(column);
  }
  QList<BarLegendEntry> legend;
  for (int code = 0; code < browserGroupCount; ++code)
    if (seen[size_t(code)] > 0)
      legend.append({QString::fromLatin1(browserGroup(code).chartLabel), sliceColor(code)});
  timeChart->setBars(bars);
  timeChart->setLegend(legend);
  timeChart->setNote(pages_.days.noTime > 0
                         ? QStringLiteral("no visit time: %1").arg(pages_.days.noTime)
                         : QString());
}

QFileDialog* TFrmStats::pictureDialog() {
  if (PD) return PD;
  PD = new QFileDialog(this);
  PD->setObjectName(QStringLiteral("PD"));
  PD->setWindowTitle(QStringLiteral("Save picture"));
  PD->setAcceptMode(QFileDialog::AcceptSave);
  QStringList filters = {QStringLiteral("PNG picture (*.png)")};
#ifdef NORVIK_HAVE_SVG
  filters.append(QStringLiteral("SVG picture (*.svg)"));
#endif
  PD->setNameFilters(filters);
  PD->setDefaultSuffix(QStringLiteral("png"));
  connect(PD, &QFileDialog::filterSelected, PD, [dialog = PD](const QString& filter) {
    dialog->setDefaultSuffix(filter.contains(QLatin1String("*.svg")) ? QStringLiteral("svg")
                                                                     : QStringLiteral("png"));
  });
  PD->setOption(QFileDialog::DontConfirmOverwrite, false);
  return PD;
}

bool TFrmStats::savePicture(const QString& path, QString* error) {
  QWidget* page = stack->currentWidget();
  if (QString store; isScannedFile(path, &store)) {
    *error = scannedFileReason(store);
    return false;
  }
  // Written aside and put in place when whole: a picture that fails leaves the old file.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    *error = file.errorString();
    return false;
  }
  const bool svg = path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive);
#ifdef NORVIK_HAVE_SVG
  if (svg) {
    QSvgGenerator generator;
    generator.setOutputDevice(&file);
    generator.setSize(page->size());
    generator.setViewBox(QRect(QPoint(0, 0), page->size()));
    generator.setTitle(windowTitle());
    QPainter painter(&generator);
    page->render(&painter);
    painter.end();
  }
#else
  if (svg) {
    *error = QStringLiteral("this build writes PNG pictures only");
    file.cancelWriting();
    return false;
  }
#endif
  if (!svg && !page->grab().save(&file, "PNG")) {
    *error = QStringLiteral("the picture could not be made");
    file.cancelWriting();
    return false;
  }
  if (!file.commit()) {
    *error = file.errorString();
    return false;
  }
  return true;
}

void TFrmStats::spbtnsaveClick() {
  QFileDialog* dialog = pictureDialog();
  if (dialog->exec() != QDialog::Accepted) return;
  const QString name = dialog->selectedFiles().value(0);
  if (name.isEmpty()) return;
  QString error;
  if (!savePicture(name, &error))
    showFileError(this, QStringLiteral("Cannot write the picture \"%1\": %2")
                            .arg(QDir::toNativeSeparators(name), error));
}

void TFrmStats::setVisible(bool visible) {
  // Centred over the main window each time it opens; once more after showing, when the
  // frame around it is known.
  const bool opening = visible && !isVisible();
  if (opening) centreOverOwner(this);
  QDialog::setVisible(visible);
  if (opening) centreOverOwner(this);
}

void TFrmStats::keyPressEvent(QKeyEvent* event) {
  // Enter and Escape are "Fine".
  const int key = event->key();
  if ((key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) &&
      (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    event->accept();
    spbtnClick();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TFrmStats::spbtnClick() {
  hide();
}

}  // namespace norvik
