#include "results/UntStats.h"

#include <QKeyEvent>
#include <QToolButton>

#include "sources/UntCore.h"
#include "widgets/ImageList.h"
#include "widgets/PieChart.h"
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

  Series1 = new TPieSeries(this);
  Series1->setObjectName(QStringLiteral("Series1"));

  // No border; the legend right of the pie shows each slice's value, then its label.
  chart = new TPieChart(Series1, this);
  chart->setObjectName(QStringLiteral("chart"));
  chart->setTitle(QStringLiteral("Browsers Matchs Chart"));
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
  spbtn->setFocusPolicy(Qt::TabFocus);
  spbtn->setToolTip(QStringLiteral("Fine (Enter, Escape)"));
  describeControl(spbtn, spbtn->text(), QStringLiteral("Closes the statistics (Enter, Escape)"));
  describeControl(chart, chart->title(),
                  QStringLiteral("A pie chart of the matches of each browser"));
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
    Series1->append(QString::fromLatin1(browserGroup(code).chartLabel), counts[code],
                    sliceColor(code));
  }
  show();
  raise();
  activateWindow();
  spbtn->setFocus();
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
