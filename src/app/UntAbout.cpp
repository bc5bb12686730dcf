// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/UntAbout.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolButton>

#include "NorvikVersion.h"
#include "widgets/BuildSettings.h"
#include "widgets/ImageList.h"
#include "widgets/OpenPage.h"
#include "widgets/Widgets.h"

// The pictures live in a static library: register them explicitly.
static void initAboutResources() {
  Q_INIT_RESOURCE(about);
}

namespace norvik {

namespace {

// A picture of the resources at its own size over white, three bytes a pixel.
QImage resourcePicture(const QString& path) {
  static const bool registered = (initAboutResources(), true);
  (void)registered;
  const QImage source(path);
  if (source.isNull()) return {};
  QImage picture(source.size(), QImage::Format_RGB32);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  painter.drawImage(0, 0, source);
  painter.end();
  return picture.convertToFormat(QImage::Format_RGB888);
}

// A panel whose flat bevel is a two-pixel frame: a grey line outside, a light one inside.
class BevelPanel : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(QColor(0xA0, 0xA0, 0xA0));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setPen(QColor(0xF8, 0xF8, 0xF8));
    painter.drawRect(rect().adjusted(1, 1, -2, -2));
  }
};

QString aboutText() {
  const QString hyphens(72, QLatin1Char('-'));
  return QStringList{
      QStringLiteral("Norvik v" NORVIK_VERSION ", made by Kestrune Tools."),
      QStringLiteral("Built in our workshop to see what browsers keep."),
      hyphens,
      QStringLiteral("Written in C++ with Qt and SQLite."),
      QStringLiteral("Support Chrome, Opera, Firefox, Dragon, RockMelt"),
      QStringLiteral("and Internet Explorer browsers."),
      QStringLiteral("It will scan all history even archived ones."),
      hyphens,
      QStringLiteral("Follow Kestrune Tools for our news and tools:"),
      QStringLiteral("press \"Open websites\" to visit our pages."),
      QStringLiteral("Contact: contact@kestrune.example"),
  }
      .join(QLatin1Char('\n'));
}

template <typename T>
T* named(T* widget, const char* name) {
  widget->setObjectName(QLatin1String(name));
  return widget;
}

}  // namespace

QImage aboutLogo() {
  return resourcePicture(QStringLiteral(":/about/logo.png"));
}

QImage aboutBackground() {
  return resourcePicture(QStringLiteral(":/about/back.png"));
}

QImage aboutBarBackground() {
  return resourcePicture(QStringLiteral(":/about/bar.png"));
}

// --- Image ----------------------------------------------------------------------------

Image::Image(QWidget* parent) : QWidget(parent) {}

void Image::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (stretch) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), picture);
  } else {
    painter.drawImage(0, 0, picture);
  }
}

void Image::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  emit mouseMoved(at.x(), at.y());
}

// --- TFrmAbout ------------------------------------------------------------------------

TFrmAbout::TFrmAbout(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("FrmAbout"));
  setWindowTitle(QStringLiteral("About NVK"));
  setFont(norvikFont());
  resize(317, 307);

  Image3 = named(new Image(this), "Image3");
  Image3->stretch = true;
  Image3->picture = aboutBackground();

  Panel1 = named(new BevelPanel(this), "Panel1");
  Panel1->setGeometry(8, 8, 300, 97);
  img = named(new Image(Panel1), "img");
  img->setGeometry(2, 2, 296, 93);
  img->setMouseTracking(true);  // every pointer move over the logo stirs the water
  img->picture = aboutLogo();
  connect(img, &Image::mouseMoved, this, &TFrmAbout::imgMouseMove);

  Memo1 = named(new QPlainTextEdit(this), "Memo1");
  Memo1->setGeometry(8, 111, 301, 154);
  Memo1->setFrameStyle(QFrame::Box | QFrame::Plain);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setPlainText(aboutText());

  pbottom = named(new Panel(this), "pbottom");
  Image2 = named(new Image(pbottom), "Image2");
  Image2->stretch = true;
  Image2->picture = aboutBarBackground();
  SpeedButton2 = named(makeFlatButton(QStringLiteral("Close me ;-("), buttonIcon("close"), pbottom),
                       "SpeedButton2");
  SpeedButton2->setGeometry(8, 5, 105, 30);
  connect(SpeedButton2, &QToolButton::clicked, this, &TFrmAbout::SpeedButton2Click);

  Panel3 = named(new Panel(pbottom), "Panel3");
  Image1 = named(new Image(Panel3), "Image1");
  Image1->stretch = true;
  Image1->picture = Image2->picture;
  SpeedButton1 =
      named(makeFlatButton(QStringLiteral("Open websites"), buttonIcon("websites"), Panel3),
            "SpeedButton1");
  SpeedButton1->setGeometry(83, 5, 105, 30);
  connect(SpeedButton1, &QToolButton::clicked, this, &TFrmAbout::SpeedButton1Click);
  // Tab goes from the text to the two buttons; Escape is the close button's.
  Memo1->setTabChangesFocus(true);
  for (QToolButton* button : {SpeedButton2, SpeedButton1}) button->setFocusPolicy(Qt::TabFocus);
  SpeedButton2->setToolTip(QStringLiteral("Close me ;-( (Escape)"));
  describeControl(SpeedButton2, SpeedButton2->text(), QStringLiteral("Closes the about box"));
  describeControl(SpeedButton1, SpeedButton1->text(),
                  QStringLiteral("Opens the maker's pages in the browser"));
  describeControl(Memo1, QStringLiteral("About Norvik"),
                  QStringLiteral("What the program is and who made it"));
  describeControl(img, QStringLiteral("Logo"), QStringLiteral("The logo under a water ripple"));
  setTabOrder(Memo1, SpeedButton2);
  setTabOrder(SpeedButton2, SpeedButton1);

  Timer1 = named(new QTimer(this), "Timer1");
  Timer1->setInterval(70);
  connect(Timer1, &QTimer::timeout, this, &TFrmAbout::Timer1Timer);
  timebye = named(new QTimer(this), "timebye");
  timebye->setInterval(40);
  connect(timebye, &QTimer::timeout, this, &TFrmAbout::timebyeTimer);

  alignControls();
  FormCreate();
  Timer1->start();
}

TFrmAbout::~TFrmAbout() = default;

void TFrmAbout::alignControls() {
  Image3->setGeometry(rect());
  pbottom->setGeometry(0, height() - 37, width(), 37);
  Image2->setGeometry(pbottom->rect());
  Panel3->setGeometry(pbottom->width() - 195, 0, 195, 37);
  Image1->setGeometry(Panel3->rect());
}

void TFrmAbout::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  alignControls();
}

void TFrmAbout::FormCreate() {
  // No title bar, the sizeable frame kept; the client area keeps its size, since Qt sizes
  // the client area and not the frame. The close button goes with the title bar (Qt would
  // bring the title bar back for it); the system menu stays for the close key.
  const Qt::WindowFlags flags = windowFlags();
  if (flags.testFlag(Qt::WindowTitleHint))
    setWindowFlags((flags & ~(Qt::WindowTitleHint | Qt::WindowCloseButtonHint)) |
                   Qt::CustomizeWindowHint);

  // The logo becomes the source of every frame; img gets an empty picture of its size
  // that every frame is drawn into.
  Bmp = img->picture;
  img->picture = QImage(Bmp.size(), Bmp.format());
  img->picture.fill(0);

  Water.SetSize(Bmp.width(), Bmp.height());
}

void TFrmAbout::FormShow() {}

void TFrmAbout::FormHide() {
  setAlphaBlend(false);
  // A fade cut short by closing the box must not hide it again once it is shown anew.
  timebye->stop();
}

void TFrmAbout::showEvent(QShowEvent* event) {
  // Centred over the main window each time it is shown.
  if (QWidget* owner = parentWidget()) {
    QRect frame = frameGeometry();
    frame.moveCenter(owner->window()->frameGeometry().center());
    move(frame.topLeft());
  }
  QDialog::showEvent(event);
  FormShow();
}

void TFrmAbout::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  if (!event->spontaneous()) FormHide();  // not when the system merely minimises it
}

void TFrmAbout::keyPressEvent(QKeyEvent* event) {
  // Escape is "Close me ;-(", with its fade.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->accept();
    if (!timebye->isActive()) SpeedButton2Click();  // a fade under way goes on
    return;
  }
  QDialog::keyPressEvent(event);
}

void TFrmAbout::setAlphaBlend(bool on) {
  AlphaBlend = on;
  setWindowOpacity(on ? AlphaBlendValue / 255.0 : 1.0);
}

void TFrmAbout::setAlphaBlendValue(quint8 value) {
  AlphaBlendValue = value;
  if (AlphaBlend) setWindowOpacity(value / 255.0);
}

void TFrmAbout::Timer1Timer() {
  // A drop in a random place about one tick in six, then the next frame.
  if (randomInt(6) == 1) Water.Blob(-1, -1, 1, 50 + randomInt(500));
  Water.Render(Bmp, img->picture);
  img->update();
}

void TFrmAbout::imgMouseMove(int X, int Y) {
  Water.Blob(X, Y, 1, 500);
}

void TFrmAbout::SpeedButton2Click() {
  setAlphaBlendValue(255);
  setAlphaBlend(true);
  timebye->start();
}

void TFrmAbout::timebyeTimer() {
  setAlphaBlendValue(quint8(AlphaBlendValue - 10));
  if (AlphaBlendValue <= 20) {
    timebye->stop();
    close();
  }
}

void TFrmAbout::SpeedButton1Click() {
  for (const char* url : {settings::aboutToolsUrl, settings::aboutFacebookUrl,
                          settings::aboutTwitterUrl, settings::aboutYoutubeUrl})
    openPage(QString::fromUtf8(url));
}

}  // namespace norvik
