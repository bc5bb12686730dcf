// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/Widgets.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace norvik {

QFont norvikFont() {
  // Worked out once, on the first call, and then kept. The font database needs the application
  // object, so that call must come after it is built.
  static const QFont font = [] {
    const QString tahoma = QStringLiteral("Tahoma");
    if (QFontDatabase::families().contains(tahoma, Qt::CaseInsensitive)) return QFont(tahoma, 8);
    QFont sans = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    sans.setPointSize(8);
    return sans;
  }();
  return font;
}

int progressPercent(int min, int max, int position) {
  if (max == min) return 0;
  // Taken in double, since max - min can overflow an int. A position of 3 in 0 to 8 is 37.5 and
  // gives 38. Nothing is clamped here: a position outside the range gives less than 0 or more than
  // 100.
  const double share = (double(position) - double(min)) / (double(max) - double(min));
  return qRound(share * 100.0);
}

// --- TVistaProBar ---------------------------------------------------------------------

TVistaProBar::TVistaProBar(QWidget* parent) : QWidget(parent) {}

void TVistaProBar::setMax(int max) {
  // A maximum below the minimum is raised to it, because std::clamp needs its bounds in order. A
  // position of 80 drops to 50 on setMax(50), and a later setMax(100) leaves it there.
  max_ = std::max(max, min_);
  position_ = std::clamp(position_, min_, max_);
  update();
}

void TVistaProBar::setPosition(int position) {
  position_ = std::clamp(position, min_, max_);
  update();
}

void TVistaProBar::setCaption(const QString& caption) {
  caption_ = caption;
  update();
}

QString TVistaProBar::text() const {
  if (!caption_.isEmpty()) return caption_;
  return QStringLiteral("Progress : %1%").arg(progressPercent(min_, max_, position_));
}

void TVistaProBar::paintBar(QPainter& painter, const QRect& rect) const {
  if (rect.width() <= 0 || rect.height() <= 0) return;
  painter.save();
  painter.fillRect(rect, QColor(0xF4, 0xF4, 0xF4));
  if (max_ > min_ && position_ > min_) {
    const QRect inner = rect.adjusted(1, 1, -1, -1);
    // The product is taken in 64 bits, as it can pass the range of an int. The division rounds
    // down, so only the maximum fills the bar: of 98 pixels, 99 of 100 gives 97.
    const int fill = int(qint64(inner.width()) * (position_ - min_) / (max_ - min_));
    painter.fillRect(QRect(inner.left(), inner.top(), fill, inner.height()), QColor(128, 255, 0));
  }
  painter.setPen(QColor(0x9A, 0x9A, 0x9A));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(rect.adjusted(0, 0, -1, -1));
  painter.setPen(Qt::black);
  painter.drawText(rect, Qt::AlignCenter, text());
  painter.restore();
}

void TVistaProBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintBar(painter, rect());
}

// --- GlowLabel ------------------------------------------------------------------------

GlowLabel::GlowLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setAlignment(Qt::AlignCenter);
  setAttribute(Qt::WA_TranslucentBackground);
  setAutoFillBackground(false);
}

void GlowLabel::paintEvent(QPaintEvent*) {
  // The halo: the letters' outlines stroked in silver, widest and faintest first, so it
  // fades out from the letters; then the letters themselves.
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QFontMetricsF metrics(font());
  const QString caption = text();
  const QPointF origin((width() - metrics.horizontalAdvance(caption)) / 2.0,
                       (height() - metrics.height()) / 2.0 + metrics.ascent());
  QPainterPath letters;
  letters.addText(origin, font(), caption);
  static constexpr struct {
    double width;
    int alpha;
  } rings[] = {{7.0, 40}, {5.0, 60}, {3.0, 110}, {1.6, 200}};
  for (const auto& ring : rings) {
    painter.strokePath(letters, QPen(QColor(0xC0, 0xC0, 0xC0, ring.alpha), ring.width,
                                     Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  }
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(origin, caption);
}

// --- colours -------------------------------------------------------------------------

namespace {

double luminance(const QColor& colour) {
  const auto channel = [](double c) {
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  const QColor rgb = colour.toRgb();
  return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) +
         0.0722 * channel(rgb.blueF());
}

}  // namespace

double contrastRatio(const QColor& a, const QColor& b) {
  const double la = luminance(a);
  const double lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor& wanted, const QColor& background, const QColor& fallback,
                  double least) {
  if (contrastRatio(wanted, background) >= least) return wanted;
  if (fallback.isValid() && contrastRatio(fallback, background) >= least) return fallback;
  const QColor black(Qt::black);
  const QColor white(Qt::white);
  return contrastRatio(black, background) >= contrastRatio(white, background) ? black : white;
}

bool isLightPalette(const QPalette& palette) {
  return luminance(palette.color(QPalette::Base)) >= luminance(palette.color(QPalette::Text));
}

QColor lightOr(const QPalette& palette, const QColor& light, const QColor& dark) {
  return isLightPalette(palette) ? light : dark;
}

// --- GradientImage --------------------------------------------------------------------

GradientImage::GradientImage(QColor top, QColor middle, QColor bottom, QWidget* parent)
    : QWidget(parent), top_(top), middle_(middle), bottom_(bottom) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  if (parent) parent->setPalette(barPalette(parent->palette(), *this));
}

QPalette barPalette(const QPalette& palette, const GradientImage& bar) {
  QPalette onBar = palette;
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText}) {
      QColor text = palette.color(group, role);
      for (const QColor& row : {bar.top(), bar.middle(), bar.bottom()})
        if (contrastRatio(text, row) < textContrast) text = Qt::black;
      onBar.setColor(group, role, text);
    }
    onBar.setColor(group, QPalette::Button, bar.middle());
  }
  return onBar;
}

void GradientImage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QLinearGradient gradient(0, 0, 0, height());
  gradient.setColorAt(0.0, top_);
  gradient.setColorAt(0.5, middle_);
  gradient.setColorAt(1.0, bottom_);
  painter.fillRect(rect(), gradient);
}

GradientImage* bottomBarImage(QWidget* parent) {
  return new GradientImage(QColor(0xB4B4B4), QColor(0xE5E5E5), QColor(0xD8D8D8), parent);
}

GradientImage* topBarImage(QWidget* parent) {
  return new GradientImage(QColor(0xD8D8D8), QColor(0xE5E5E5), QColor(0xB4B4B4), parent);
}

GradientImage* headerBarImage(QWidget* parent) {
  return new GradientImage(QColor(0xE1E1E1), QColor(0xEEEEEE), QColor(0xD7D7D7), parent);
}

// --- Panel ----------------------------------------------------------------------------

Panel::Panel(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(true);
}

void Panel::setBevelEdges(bool top, bool bottom) {
  top_ = top;
  bottom_ = bottom;
  update();
}

QRect Panel::clientRect() const {
  return rect().adjusted(0, top_ ? 1 : 0, 0, bottom_ ? -1 : 0);
}

void Panel::paintEvent(QPaintEvent*) {
  if (!top_ && !bottom_) return;
  QPainter painter(this);
  painter.setPen(QColor(0xA0, 0xA0, 0xA0));
  if (top_) painter.drawLine(0, 0, width() - 1, 0);
  if (bottom_) painter.drawLine(0, height() - 1, width() - 1, height() - 1);
}

// --- StatusLine -----------------------------------------------------------------------

StatusLine::StatusLine(QWidget* parent) : Panel(parent) {
  setBevelEdges(true, false);
}

void StatusLine::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  update();
}

void StatusLine::setActivity(const QString& activity) {
  if (activity == activity_) return;
  activity_ = activity;
  update();
}

QRect StatusLine::textRect() const {
  return clientRect().adjusted(4, 0, -4, 0);
}

QString StatusLine::shownText() const {
  return fontMetrics().elidedText(text_, Qt::ElideRight, std::max(0, textRect().width()));
}

QString StatusLine::shownActivity() const {
  if (activity_.isEmpty()) return {};
  const QString shown = shownText();
  const int room =
      textRect().width() - fontMetrics().horizontalAdvance(shown) - (shown.isEmpty() ? 0 : 16);
  return fontMetrics().elidedText(activity_, Qt::ElideMiddle, std::max(0, room));
}

void StatusLine::paintEvent(QPaintEvent* event) {
  Panel::paintEvent(event);
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  const QRect rect = textRect();
  painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText());
  painter.drawText(rect, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, shownActivity());
}

// --- Splitter -------------------------------------------------------------------------

Splitter::Splitter(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent), orientation_(orientation) {
  setCursor(orientation == Qt::Vertical ? Qt::SplitVCursor : Qt::SplitHCursor);
}

QColor Splitter::lineColour(const QPalette& palette) {
  return lightOr(palette, lineColour(), palette.color(QPalette::Mid));
}

QColor Splitter::gripColour(const QPalette& palette) {
  return readableOn(gripColour(), palette.color(QPalette::Window), palette.color(QPalette::Light),
                    markContrast);
}

void Splitter::paintEvent(QPaintEvent*) {
  // Drawn along the splitter: a line over its middle, and at its centre a grip gripLength
  // pixels long of dark dots on every other pixel of the middle line and, between them, on
  // the lines beside it, where the splitter is thick enough.
  QPainter painter(this);
  const bool across = orientation_ == Qt::Vertical;  // a bar across the window
  const int length = across ? width() : height();
  const int thickness = across ? height() : width();
  if (length <= 0 || thickness <= 0) return;
  const int middle = thickness / 2;
  auto at = [across](int along, int off) {
    return across ? QPoint(along, off) : QPoint(off, along);
  };
  painter.setPen(lineColour(palette()));
  painter.drawLine(at(0, middle), at(length - 1, middle));
  const int first = std::max(0, (length - gripLength) / 2);
  const int last = std::min(length - 1, first + gripLength - 1);
  painter.setPen(gripColour(palette()));
  for (int along = first; along <= last; ++along) {
    if ((along - first) % 2 == 0) {
      painter.drawPoint(at(along, middle));
    } else {
      if (middle > 0) painter.drawPoint(at(along, middle - 1));
      if (middle + 1 < thickness) painter.drawPoint(at(along, middle + 1));
    }
  }
}

int Splitter::along(const QPointF& globalPos) const {
  return qRound(orientation_ == Qt::Vertical ? globalPos.y() : globalPos.x());
}

void Splitter::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  dragging_ = true;
  start_ = along(event->globalPosition());
  emit dragStarted();
}

void Splitter::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_) emit dragged(along(event->globalPosition()) - start_);
}

void Splitter::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !dragging_) return;
  emit dragged(along(event->globalPosition()) - start_);
  dragging_ = false;
}

// --- flat buttons ---------------------------------------------------------------------

SpeedButton::SpeedButton(QWidget* parent) : QToolButton(parent) {
  setIconSize(QSize(16, 16));
  setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  setAutoRaise(true);
  setFocusPolicy(Qt::NoFocus);
}

namespace {

// Picture, gap and caption of a flat button, side by side.
int contentWidth(const QToolButton& button) {
  const QString caption = button.text();
  const QSize iconSz = button.icon().isNull() ? QSize(0, 0) : button.iconSize();
  const int gap = iconSz.isEmpty() || caption.isEmpty() ? 0 : 4;
  return iconSz.width() + gap + button.fontMetrics().horizontalAdvance(caption);
}

}  // namespace

int flatButtonWidth(const QToolButton& button) {
  return contentWidth(button);
}

void SpeedButton::paintEvent(QPaintEvent*) {
  // The style draws the button's face (only while the pointer is over it or it is down);
  // picture and caption are centred together with 4 pixels between them, without the
  // style's own margins, so a long caption still fits a narrow button.
  QStylePainter painter(this);
  QStyleOptionToolButton option;
  initStyleOption(&option);
  option.text.clear();
  option.icon = QIcon();
  painter.save();  // the style may leave its painter shifted by half a pixel
  painter.drawComplexControl(QStyle::CC_ToolButton, option);
  painter.restore();
  // The focus frame: a line of the focus colour just inside the button's edge, over a faint
  // tint of it, so that a button reached by Tab stands out at rest too.
  if (hasFocus() && width() > 4 && height() > 4) {
    QColor tint = focusColour();
    tint.setAlpha(40);
    const QRect inner = rect().adjusted(1, 1, -1, -1);
    painter.fillRect(inner.adjusted(1, 1, -1, -1), tint);
    painter.fillRect(QRect(inner.left(), inner.top(), inner.width(), 1), focusColour());
    painter.fillRect(QRect(inner.left(), inner.bottom(), inner.width(), 1), focusColour());
    painter.fillRect(QRect(inner.left(), inner.top(), 1, inner.height()), focusColour());
    painter.fillRect(QRect(inner.right(), inner.top(), 1, inner.height()), focusColour());
  }

  const QString caption = text();
  const QSize iconSz = icon().isNull() ? QSize(0, 0) : iconSize();
  const int gap = iconSz.isEmpty() || caption.isEmpty() ? 0 : 4;
  const int textWidth = fontMetrics().horizontalAdvance(caption);
  const int shift = isDown() ? 1 : 0;
  int x = (width() - contentWidth(*this)) / 2 + shift;
  if (!iconSz.isEmpty()) {
    const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
    icon().paint(
        &painter,
        QRect(x, (height() - iconSz.height()) / 2 + shift, iconSz.width(), iconSz.height()),
        Qt::AlignCenter, mode);
    x += iconSz.width() + gap;
  }
  painter.setPen(
      palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
  painter.drawText(QRect(x, shift, std::max(0, textWidth), height()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, caption);
}

void SpeedButton::keyPressEvent(QKeyEvent* event) {
  // Space presses it as any button; Enter and Return as well, as on a dialog's buttons.
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && isEnabled()) {
    event->accept();
    click();
    return;
  }
  QToolButton::keyPressEvent(event);
}

QToolButton* makeFlatButton(const QString& caption, const QIcon& icon, QWidget* parent) {
  auto* button = new SpeedButton(parent);
  button->setText(caption);
  button->setIcon(icon);
  return button;
}

// --- list rows ------------------------------------------------------------------------

QColor ListRowDelegate::gridColour(const QPalette& palette) {
  return lightOr(palette, gridColour(), palette.color(QPalette::Mid));
}

ListRowDelegate::ListRowDelegate(Colours colours, QObject* parent)
    : QStyledItemDelegate(parent), colours_(std::move(colours)) {}

void ListRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
  QStyleOptionViewItem row = option;
  if (colours_) {
    const RowColours c = colours_(index);
    if (c.text.isValid()) {
      row.palette.setColor(QPalette::Text, c.text);
      row.palette.setColor(QPalette::WindowText, c.text);
    }
    if (c.background.isValid()) painter->fillRect(option.rect, c.background);
  }
  QStyledItemDelegate::paint(painter, row, index);
  painter->save();
  painter->setPen(gridColour(option.palette));
  painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
  painter->restore();
}

// --- windows --------------------------------------------------------------------------

void describeControl(QWidget* control, const QString& name, const QString& description) {
  control->setAccessibleName(name);
  control->setAccessibleDescription(description);
}

void centreOverOwner(QWidget* window) {
  const QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
  if (!owner) return;
  // Frames include title bar and borders, and move() places a window by its frame's corner, so the
  // two agree. The window's size should be settled before the call.
  QRect frame = window->frameGeometry();
  frame.moveCenter(owner->frameGeometry().center());
  window->move(frame.topLeft());
}

namespace {

// Eats the user's input to every window of the program while it is installed.
class InputDropper : public QObject {
 public:
  // A filter on the application object sees events before their receivers do, whichever window
  // they are meant for.
  InputDropper() { QCoreApplication::instance()->installEventFilter(this); }
  ~InputDropper() override { QCoreApplication::instance()->removeEventFilter(this); }

  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::NonClientAreaMouseButtonPress:
      case QEvent::NonClientAreaMouseButtonRelease:
      case QEvent::NonClientAreaMouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      // A key can trigger an action through this event with no KeyPress reaching a widget, so
      // dropping key presses alone would not be enough.
      case QEvent::Shortcut:
      case QEvent::InputMethod:
      case QEvent::ContextMenu:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::TouchCancel:
      case QEvent::TabletPress:
      case QEvent::TabletRelease:
      case QEvent::Drop:
        return true;
      default:
        return false;
    }
  }
};

}  // namespace

void waitWithoutInput(int milliseconds) {
  QElapsedTimer clock;
  clock.start();
  // The poll is as long as the wait, within 1 to 50. The end falls on a tick, so a wait of 120
  // ends near 150, not before 120. With 0 or less the condition already holds and no loop runs.
  waitWithoutInput([&] { return clock.elapsed() >= milliseconds; },
                   std::clamp(milliseconds, 1, 50));
}

void waitWithoutInput(const std::function<bool()>& done, int pollMilliseconds) {
  // The loop takes input out of the queue, and the dropper eats it: a loop that excluded
  // input would only defer it, and every click of the wait would act after it.
  const InputDropper dropper;
  QEventLoop loop;
  QTimer timer;
  timer.setTimerType(Qt::PreciseTimer);  // a coarse timer may end the wait early
  QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  // Asked once before the loop, so a condition that already holds does not cost a poll.
  if (done()) return;
  timer.start(pollMilliseconds);
  // Timers and queued calls run in here, so the caller's state may have changed on return. Waits
  // can nest, and an outer one cannot return before the inner one has.
  loop.exec();
}

}  // namespace norvik
