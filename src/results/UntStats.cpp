#include "results/UntStats.h"

#include <QChart>
#include <QChartView>
#include <QGraphicsLayout>
#include <QKeyEvent>
#include <QLegend>
#include <QLegendMarker>
#include <QPieLegendMarker>
#include <QPieSeries>
#include <QPieSlice>
#include <QScreen>
#include <QToolButton>

#include "scan/UntCore.h"
#include "widgets/ImageList.h"
#include "widgets/Widgets.h"

namespace norvik {

namespace {
constexpr int clientWidth = 480;
constexpr int clientHeight = 350;
constexpr int bottomHeight = 37;
}  // namespace

QColor TFrmStats::sliceColor(int code) {
  if (!isBrowserGroup(code)) return {};
  const unsigned rgb = browserGroup(code).sliceRgb;
  return QColor(int(rgb >> 16) & 0xFF, int(rgb >> 8) & 0xFF, int(rgb) & 0xFF);
}

TFrmStats::TFrmStats(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("FrmStats"));
  setWindowTitle(QStringLiteral("Browsers Statistics"));
  setFont(norvikFont());
  setFixedSize(clientWidth, clientHeight);

  Series1 = new QPieSeries();
  Series1->setObjectName(QStringLiteral("Series1"));
  Series1->setPieSize(0.8);

  auto* pie = new QChart();
  pie->setTitle(QStringLiteral("Browsers Matchs Chart"));
  QFont titleFont = norvikFont();
  titleFont.setBold(true);
  pie->setTitleFont(titleFont);
  pie->setAnimationOptions(QChart::NoAnimation);
  pie->setDropShadowEnabled(false);
  pie->setBackgroundRoundness(0);
  pie->layout()->setContentsMargins(0, 0, 0, 0);  // the chart fills its area, no border
  pie->addSeries(Series1);
  pie->legend()->setAlignment(Qt::AlignRight);
  pie->legend()->setFont(norvikFont());
  pie->legend()->setShowToolTips(false);

  chart = new QChartView(pie, this);
  chart->setObjectName(QStringLiteral("chart"));
  chart->setFrameShape(QFrame::NoFrame);
  chart->setRenderHint(QPainter::Antialiasing);
  chart->setGeometry(0, 0, clientWidth, clientHeight - bottomHeight);

  pbottom = new QWidget(this);
  pbottom->setObjectName(QStringLiteral("pbottom"));
  pbottom->setGeometry(0, clientHeight - bottomHeight, clientWidth, bottomHeight);
  Image2 = bottomBarImage(pbottom);
  Image2->setObjectName(QStringLiteral("Image2"));
  Image2->setGeometry(0, 0, clientWidth, bottomHeight);
  spbtn = makeFlatButton(QStringLiteral("Fine"), buttonIcon("fine"), pbottom);
  spbtn->setObjectName(QStringLiteral("spbtn"));
  spbtn->setGeometry(383, 8, 89, 22);
  connect(spbtn, &QToolButton::clicked, this, &TFrmStats::spbtnClick);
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
    auto* slice = new QPieSlice(QString::fromLatin1(browserGroup(code).chartLabel), counts[code]);
    slice->setColor(sliceColor(code));
    slice->setBorderColor(sliceColor(code));
    slice->setLabelVisible(false);
    Series1->append(slice);
  }
  // The legend shows the value, then the label.
  const auto markers = chart->chart()->legend()->markers(Series1);
  for (QLegendMarker* marker : markers) {
    auto* pieMarker = qobject_cast<QPieLegendMarker*>(marker);
    if (!pieMarker) continue;
    const QPieSlice* slice = pieMarker->slice();
    pieMarker->setLabel(QStringLiteral("%1 %2").arg(qRound64(slice->value())).arg(slice->label()));
  }
  show();
  raise();
  activateWindow();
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
  // Escape does not hide the window: "Fine" and the close box do.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->ignore();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TFrmStats::spbtnClick() {
  hide();
}

}  // namespace norvik
