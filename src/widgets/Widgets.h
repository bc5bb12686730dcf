// SPDX-License-Identifier: GPL-3.0-or-later
// Small own widgets of the windows: the progress bar, the glow label, the gradient strips,
// the panels, the docking splitter and the flat buttons.
#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QWidget>

#include <functional>

class QPainter;

namespace norvik {

// Tahoma 8 pt where it is installed, else the system's sans-serif at the same size.
QFont norvikFont();

// The contrast ratio of two colours, as the guidelines for readable screens measure it: 1
// for the same colour, 21 for black on white.
double contrastRatio(const QColor& a, const QColor& b);
// The least contrast a text needs against its background, and a mark or line.
inline constexpr double textContrast = 4.5;
inline constexpr double markContrast = 3.0;
// `wanted` where it stands out from `background` by at least `least`; else `fallback` where
// that does; else black or white, whichever stands out more.
QColor readableOn(const QColor& wanted, const QColor& background, const QColor& fallback,
                  double least = textContrast);
// Whether a palette is a light one: its base lighter than its text.
bool isLightPalette(const QPalette& palette);
// A colour of the program's light look where the palette is a light one, else `dark`.
QColor lightOr(const QPalette& palette, const QColor& light, const QColor& dark);

// The percentage the progress bar shows: the position within the range, rounded to a whole
// number; 0 when maximum and minimum are equal.
int progressPercent(int min, int max, int position);

// The progress bar that writes "Progress : N%" over its light-green fill.
class TVistaProBar : public QWidget {
  Q_OBJECT

 public:
  explicit TVistaProBar(QWidget* parent = nullptr);

  int min() const { return min_; }
  int max() const { return max_; }
  int position() const { return position_; }
  void setMax(int max);
  void setPosition(int position);  // kept within the range
  // A text shown in place of the percentage until it is set empty again.
  void setCaption(const QString& caption);
  QString text() const;  // the caption, else "Progress : N%"

  // Draws the bar into rect; nothing at all when the rect has no width or height.
  void paintBar(QPainter& painter, const QRect& rect) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int min_ = 0;
  int max_ = 100;
  int position_ = 0;
  QString caption_;
};

// A label with a soft silver halo around its letters and no background of its own.
class GlowLabel : public QLabel {
  Q_OBJECT

 public:
  explicit GlowLabel(const QString& text, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A background picture one pixel wide stretched over its bar: a vertical gradient through
// three colours (top row, middle row, bottom row). The picture is light in every palette, so
// the bar it lies on takes text and button colours that read on it (barPalette).
class GradientImage : public QWidget {
  Q_OBJECT

 public:
  GradientImage(QColor top, QColor middle, QColor bottom, QWidget* parent = nullptr);
  QColor top() const { return top_; }
  QColor middle() const { return middle_; }
  QColor bottom() const { return bottom_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor top_, middle_, bottom_;
};

// A palette for the controls on a light bar: the texts of `palette` where they read on each
// of the bar's colours, else black, and button faces of the bar's middle colour.
QPalette barPalette(const QPalette& palette, const GradientImage& bar);

// The two strips of the windows: the bottom bars and the top bar.
GradientImage* bottomBarImage(QWidget* parent);  // B4B4B4, E5E5E5, D8D8D8
GradientImage* topBarImage(QWidget* parent);     // D8D8D8, E5E5E5, B4B4B4
GradientImage* headerBarImage(QWidget* parent);  // E1E1E1, EEEEEE, D7D7D7

// A panel on the button-face colour, optionally with a flat bevel line on its top and bottom.
class Panel : public QWidget {
  Q_OBJECT

 public:
  explicit Panel(QWidget* parent = nullptr);
  void setFlatBevel(bool on) { setBevelEdges(on, on); }  // a line at the top and the bottom
  void setBevelEdges(bool top, bool bottom);
  bool flatBevel() const { return top_ && bottom_; }
  QRect clientRect() const;  // inside the bevel lines

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool top_ = false;
  bool bottom_ = false;
};

// The status line: a text at its left (what a list holds) and one at its right (what is
// under way), the right one cut short in its middle where the line is too narrow for both;
// counts wider than the whole line are cut at their end with an ellipsis.
class StatusLine : public Panel {
  Q_OBJECT

 public:
  explicit StatusLine(QWidget* parent = nullptr);
  QString text() const { return text_; }
  void setText(const QString& text);
  QString activity() const { return activity_; }
  void setActivity(const QString& activity);
  // The text as it fits in the line's width: whole, or cut at its end with an ellipsis.
  QString shownText() const;
  // The activity as it fits beside the text in the line's width; empty when none is set.
  QString shownActivity() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QRect textRect() const;
  QString text_, activity_;
};

// A splitter between two docked controls: dragging it reports how far the pointer has moved
// since the button went down, so the owner can clamp the size it derives from it. It draws a
// line along its middle and a grip of dots at its centre, so that it can be seen and found.
class Splitter : public QWidget {
  Q_OBJECT

 public:
  Splitter(Qt::Orientation orientation, QWidget* parent = nullptr);
  Qt::Orientation orientation() const { return orientation_; }
  // Its line and grip in the light look; in a palette, the grip stands out from the window.
  static QColor lineColour() { return QColor(0xB4, 0xB4, 0xB4); }
  static QColor gripColour() { return QColor(0x60, 0x60, 0x60); }
  static QColor lineColour(const QPalette& palette);
  static QColor gripColour(const QPalette& palette);
  static constexpr int gripLength = 41;  // pixels along the splitter

 signals:
  void dragStarted();
  // The pointer is delta pixels (down or right positive) away from where the drag began.
  void dragged(int delta);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  int along(const QPointF& globalPos) const;
  Qt::Orientation orientation_;
  bool dragging_ = false;
  int start_ = 0;
};

// A flat button: a small picture beside the caption, no border until the pointer is over
// it; it never takes the keyboard focus and reacts to a mouse click only, unless a window
// gives it a focus policy: then Tab reaches it, it shows a focus frame while it has the
// focus, and Space, Enter or Return press it.
class SpeedButton : public QToolButton {
  Q_OBJECT

 public:
  explicit SpeedButton(QWidget* parent = nullptr);
  static QColor focusColour() { return QColor(0x22, 0x55, 0xBB); }  // reads on every bar

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

QToolButton* makeFlatButton(const QString& caption, const QIcon& icon, QWidget* parent);
// The width a flat button needs to show its picture and caption whole in its own font: both
// and the gap between them (it draws them without the style's margins).
int flatButtonWidth(const QToolButton& button);

// The colours a list sets for one row before it is painted; an invalid colour leaves the
// list's own.
struct RowColours {
  QColor text;
  QColor background;
};

// Paints the rows of a report-style list in the colours that `colours` gives for each row,
// with a grid line under every row. The colours are asked for whenever a row is painted, so
// they follow rows that are added or removed. A selected row is painted as selected.
class ListRowDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using Colours = std::function<RowColours(const QModelIndex&)>;
  ListRowDelegate(Colours colours, QObject* parent);
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;

  static QColor gridColour() { return QColor(0xE2, 0xE2, 0xE2); }  // in the light look
  static QColor gridColour(const QPalette& palette);

 private:
  Colours colours_;
};

// What a screen reader says of a control: its name (a button's caption, a list's role) and
// what it does.
void describeControl(QWidget* control, const QString& name, const QString& description);

// Moves a secondary window so that its frame is centred over the main window it belongs to.
void centreOverOwner(QWidget* window);

// Waits on the main thread without reacting to the user while painting, timers and the calls
// of running jobs go on. What the user clicks or types into any window of the program
// meanwhile is dropped, not kept for later: nothing of it reaches a window after the wait.
void waitWithoutInput(int milliseconds);
// The same, until done() gives true; it is asked every pollMilliseconds.
void waitWithoutInput(const std::function<bool()>& done, int pollMilliseconds = 50);

}  // namespace norvik
