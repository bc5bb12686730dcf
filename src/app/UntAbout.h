// SPDX-License-Identifier: GPL-3.0-or-later
// The about box: the logo under a live water ripple, a short text about the program, a
// button that opens the maker's pages and one that closes the box with a fade. Created
// hidden at start-up and only ever hidden again.
#pragma once

#include <QDialog>
#include <QImage>

#include "app/untWaterEffect.h"

class QPlainTextEdit;
class QTimer;
class QToolButton;

namespace norvik {

class Panel;

// A picture control: shows its picture from the top-left corner, or stretched over the
// whole control, and reports pointer moves in its own coordinates.
class Image : public QWidget {
  Q_OBJECT

 public:
  explicit Image(QWidget* parent = nullptr);
  QImage picture;
  bool stretch = false;

 signals:
  void mouseMoved(int x, int y);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
};

// The pictures of the box, drawn for this program: the logo (24-bit, 297 x 94) and the
// two background gradients one pixel wide (24-bit, 1 x 237 and 1 x 43).
QImage aboutLogo();
QImage aboutBackground();
QImage aboutBarBackground();

class TFrmAbout : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmAbout(QWidget* parent = nullptr);
  ~TFrmAbout() override;

 private:
  // The box's own controls and timers: from outside it they are found by their object
  // names, each its field's name.
  Image* Image3;  // the background of the whole box
  QWidget* Panel1;
  Image* img;  // the logo, under the water
  QPlainTextEdit* Memo1;
  Panel* pbottom;
  Image* Image2;
  QToolButton* SpeedButton2;  // "Close me ;-("
  Panel* Panel3;
  Image* Image1;
  QToolButton* SpeedButton1;  // "Open websites"
  QTimer* Timer1;             // the ripple, every 70 ms from creation on
  QTimer* timebye;            // the fade, every 40 ms while it runs

 public:
  QImage Bmp;          // the undisturbed logo: the source of every frame
  TWaterEffect Water;  // a grid of the size of Bmp

  // The box's transparency: with AlphaBlend on, the window shows at AlphaBlendValue of 255.
  bool AlphaBlend = false;
  quint8 AlphaBlendValue = 255;
  void setAlphaBlend(bool on);
  void setAlphaBlendValue(quint8 value);

 public slots:
  void FormCreate();
  void FormShow();
  void FormHide();
  void Timer1Timer();
  void imgMouseMove(int X, int Y);
  void SpeedButton2Click();
  void timebyeTimer();
  void SpeedButton1Click();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void alignControls();  // docking
};

}  // namespace norvik
