// SPDX-License-Identifier: GPL-3.0-or-later
// The profile editor dialog. Created hidden at start-up and only ever hidden again; shown
// modeless by the main window, in create mode or in modify mode.
#pragma once

#include <QDialog>
#include <QModelIndex>
#include <QPalette>

#include "text/TextFile.h"
#include "widgets/Widgets.h"

class QHideEvent;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace norvik {

class ProfileStore;
class GradientImage;
class ImageList;
class Panel;

// What the editor needs of the main window: the profile store it lists and the rebuild of
// its lists after a save.
class ProfileLists {
 public:
  virtual ~ProfileLists() = default;
  virtual const ProfileStore& profileStore() const = 0;
  virtual void refreshProfiles() = 0;
};

// The colours of a row of a keywords list (the main window's and the editor's): in a light
// palette black text, white on rows 0, 2, 4, ..., red 249, green 247, blue 244 on the others;
// in a dark one the palette's base and alternate base with a text that reads on them.
RowColours keywordRowColours(int row, const QPalette& palette);

class TFrmKey : public QDialog {
  Q_OBJECT

 public:
  // The pictures come from the main window's image list, which outlives the dialog.
  TFrmKey(const ImageList* img, QWidget* parent);

  // The main window; set once, at start-up.
  void setMainWindow(ProfileLists* lists);

  // Modify mode (true): the name box disabled, "Modify"; create mode (false): the name box
  // enabled, "Create". The rows and the name stay as they are.
  void editMode(bool b);
  // Appends one row per keyword of the profile file at path `str`, in file order; the rows
  // already there stay. False, and the error naming the file, when it cannot be read.
  bool preLoadFile(const QString& str, TextFileError* error = nullptr);
  // The name of the file that "Modify" writes: the file of the row being edited, whose
  // extension may be in other letter case than ".nvk". Empty: the name box's profilePath.
  void setProfileFile(const QString& fileName) { profileFile_ = fileName; }

  // The texts of the rows, in order.
  QStringList keywordRows() const;

  // Opening centres it over the main window; every showing puts the focus in the name box,
  // or in the list where the name cannot be changed.
  void setVisible(bool visible) override;
  // Whether the name or the rows differ from what they were when the dialog opened.
  bool changed() const;

  // The name box, which the main window fills and focuses when it opens the editor.
  QLineEdit* edtprof;

 private:
  // The editor's other controls: from outside it they are found by their object names,
  // each its field's name.
  Panel* Panel2;
  GradientImage* Image2;
  QToolButton* SpeedButton2;
  QToolButton* SpeedButton3;
  QToolButton* SpeedButton4;
  QTreeWidget* lstkeys;
  Panel* Panel1;
  GradientImage* Image1;
  QLabel* Label1;
  QToolButton* SpeedButton1;
  QToolButton* spbtn;

 public slots:
  void spbtnClick();
  void SpeedButton1Click();
  void SpeedButton2Click();
  void SpeedButton3Click();
  void SpeedButton4Click();

 protected:
  void hideEvent(QHideEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void FormHide();
  RowColours lstkeysAdvancedCustomDrawItem(const QModelIndex& index) const;
  void addKeywordRow(const QString& text);
  // The error box "Chose a name" with the text; the focus goes back to the name box.
  void refuseName(const QString& text);
  // The selected row; with none, the error box with this title and text, and null.
  QTreeWidgetItem* selectedRowOrSay(const QString& title, const QString& text);

  const ImageList* img_;
  ProfileLists* lists_ = nullptr;
  QString profileFile_;
  QString shownName_;
  QStringList shownRows_;
};

}  // namespace norvik
