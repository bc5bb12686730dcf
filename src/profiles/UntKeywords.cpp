// SPDX-License-Identifier: GPL-3.0-or-later
#include "profiles/UntKeywords.h"

#include <QHeaderView>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QToolButton>
#include <QTreeWidget>

#include "profiles/ProfileStore.h"
#include "text/Text.h"
#include "widgets/ErrorBox.h"
#include "widgets/ImageList.h"
#include "widgets/MessageBoxes.h"

namespace norvik {

namespace {

constexpr int clientWidth = 277;
constexpr int clientHeight = 289;
constexpr int topHeight = 35;     // Panel2
constexpr int bottomHeight = 63;  // Panel1

template <typename T>
T* named(T* object, const char* name) {
  object->setObjectName(QLatin1String(name));
  return object;
}

}  // namespace

RowColours keywordRowColours(int row, const QPalette& palette) {
  // The light look's colours in a light palette; in a dark one the palette's base and
  // alternate base, the text checked against either.
  const QColor even = lightOr(palette, QColor(255, 255, 255), palette.color(QPalette::Base));
  const QColor odd =
      lightOr(palette, QColor(249, 247, 244), palette.color(QPalette::AlternateBase));
  const QColor background = row % 2 == 0 ? even : odd;
  return {readableOn(Qt::black, background, palette.color(QPalette::Text)), background};
}

TFrmKey::TFrmKey(const ImageList* img, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      img_(img) {
  setObjectName(QStringLiteral("FrmKey"));
  setWindowTitle(QStringLiteral("Create a new profile"));
  setFont(norvikFont());
  setFixedSize(clientWidth, clientHeight);

  Panel2 = named(new Panel(this), "Panel2");
  Panel2->setGeometry(0, 0, clientWidth, topHeight);
  Image2 = named(topBarImage(Panel2), "Image2");
  Image2->setGeometry(Panel2->clientRect());
  SpeedButton2 = named(makeFlatButton(QString(), buttonIcon("plus"), Panel2), "SpeedButton2");
  SpeedButton2->setGeometry(4, 7, 25, 22);
  SpeedButton3 = named(makeFlatButton(QString(), buttonIcon("minus"), Panel2), "SpeedButton3");
  SpeedButton3->setGeometry(35, 7, 25, 22);
  SpeedButton4 = named(makeFlatButton(QString(), img_->icon(imgPen), Panel2), "SpeedButton4");
  SpeedButton4->setGeometry(66, 7, 25, 22);

  lstkeys = named(new QTreeWidget(this), "lstkeys");
  lstkeys->setGeometry(0, topHeight, clientWidth, clientHeight - topHeight - bottomHeight);
  lstkeys->setColumnCount(1);
  lstkeys->setHeaderHidden(true);
  lstkeys->header()->setStretchLastSection(true);
  lstkeys->setRootIsDecorated(false);
  lstkeys->setUniformRowHeights(true);
  lstkeys->setSelectionMode(QAbstractItemView::SingleSelection);
  lstkeys->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Editing in place: a click on the selected row, F2, or the edit button.
  lstkeys->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
  lstkeys->setFrameShape(QFrame::NoFrame);
  lstkeys->setIconSize(QSize(16, 16));
  lstkeys->setItemDelegate(new ListRowDelegate(
      [this](const QModelIndex& index) { return lstkeysAdvancedCustomDrawItem(index); }, lstkeys));

  Panel1 = named(new Panel(this), "Panel1");
  Panel1->setGeometry(0, clientHeight - bottomHeight, clientWidth, bottomHeight);
  Panel1->setBevelEdges(true, false);
  Image1 = named(bottomBarImage(Panel1), "Image1");
  Image1->setGeometry(Panel1->clientRect());
  Label1 = named(new QLabel(QStringLiteral("Profile name : "), Panel1), "Label1");
  Label1->move(8, 8);
  Label1->adjustSize();
  edtprof = named(new QLineEdit(Panel1), "edtprof");
  edtprof->setGeometry(83, 6, 182, 21);
  SpeedButton1 =
      named(makeFlatButton(QStringLiteral("Cancel"), img_->icon(imgCross), Panel1), "SpeedButton1");
  SpeedButton1->setGeometry(83, 33, 89, 22);
  spbtn = named(makeFlatButton(QStringLiteral("Create"), img_->icon(imgCheck), Panel1), "spbtn");
  spbtn->setGeometry(176, 33, 89, 22);
  // Every button is reached by Tab: the name box first, then the keyword buttons, the list
  // and the dialog's buttons. Enter in the name box saves; on the list Enter edits the row,
  // Insert adds one and Delete removes it.
  for (QToolButton* button : {SpeedButton2, SpeedButton3, SpeedButton4, SpeedButton1, spbtn})
    button->setFocusPolicy(Qt::TabFocus);
  SpeedButton2->setToolTip(QStringLiteral("Add new keyword (Insert)"));
  SpeedButton3->setToolTip(QStringLiteral("Remove the selected keyword (Delete)"));
  SpeedButton4->setToolTip(QStringLiteral("Edit the selected keyword (Enter)"));
  const QList<QWidget*> order = {edtprof, SpeedButton2, SpeedButton3, SpeedButton4,
                                 lstkeys, SpeedButton1, spbtn};
  for (qsizetype i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
  describeControl(SpeedButton2, QStringLiteral("Add keyword"), SpeedButton2->toolTip());
  describeControl(SpeedButton3, QStringLiteral("Remove keyword"), SpeedButton3->toolTip());
  describeControl(SpeedButton4, QStringLiteral("Edit keyword"), SpeedButton4->toolTip());
  describeControl(lstkeys, QStringLiteral("Keywords"),
                  QStringLiteral("The keywords of the profile; Insert adds one, Delete removes "
                                 "one, Enter edits one"));
  describeControl(edtprof, QStringLiteral("Profile name"),
                  QStringLiteral("The name of the profile; Enter saves it"));
  describeControl(SpeedButton1, SpeedButton1->text(),
                  QStringLiteral("Closes the editor without saving (Escape)"));
  describeControl(spbtn, QStringLiteral("Create or modify"),
                  QStringLiteral("Saves the profile with its keywords"));
  edtprof->setFocus();
  connect(edtprof, &QLineEdit::returnPressed, this, &TFrmKey::spbtnClick);
  const auto listKey = [this](const QKeySequence& key, void (TFrmKey::*slot)()) {
    auto* shortcut = new QShortcut(key, lstkeys);
    shortcut->setContext(Qt::WidgetShortcut);  // not while a row is edited in place
    connect(shortcut, &QShortcut::activated, this, slot);
  };
  listKey(QKeySequence(Qt::Key_Return), &TFrmKey::SpeedButton4Click);
  listKey(QKeySequence(Qt::Key_Enter), &TFrmKey::SpeedButton4Click);
  listKey(QKeySequence(Qt::Key_Insert), &TFrmKey::SpeedButton2Click);
  listKey(QKeySequence(Qt::Key_Delete), &TFrmKey::SpeedButton3Click);

  connect(spbtn, &QToolButton::clicked, this, &TFrmKey::spbtnClick);
  connect(SpeedButton1, &QToolButton::clicked, this, &TFrmKey::SpeedButton1Click);
  connect(SpeedButton2, &QToolButton::clicked, this, &TFrmKey::SpeedButton2Click);
  connect(SpeedButton3, &QToolButton::clicked, this, &TFrmKey::SpeedButton3Click);
  connect(SpeedButton4, &QToolButton::clicked, this, &TFrmKey::SpeedButton4Click);
}

void TFrmKey::setMainWindow(ProfileLists* lists) {
  lists_ = lists;
}

void TFrmKey::editMode(bool b) {
  edtprof->setEnabled(!b);
  spbtn->setText(b ? QStringLiteral("Modify") : QStringLiteral("Create"));
  spbtn->setAccessibleName(spbtn->text());
}

bool TFrmKey::preLoadFile(const QString& str, TextFileError* error) {
  const auto keywords = readTextLines(str, error, NulByte::refused);
  if (!keywords) return false;
  for (const QString& keyword : *keywords) addKeywordRow(keyword);
  return true;
}

QStringList TFrmKey::keywordRows() const {
  QStringList rows;
  rows.reserve(lstkeys->topLevelItemCount());
  for (int i = 0; i < lstkeys->topLevelItemCount(); ++i)
    rows.append(lstkeys->topLevelItem(i)->text(0));
  return rows;
}

void TFrmKey::setVisible(bool visible) {
  // Centred over the main window each time it opens; once more after showing, when the
  // frame around it is known.
  const bool opening = visible && !isVisible();
  if (opening) centreOverOwner(this);
  QDialog::setVisible(visible);
  if (opening) {
    centreOverOwner(this);
    shownName_ = edtprof->text();
    shownRows_ = keywordRows();
  }
  // The typing goes to the name box where it can be typed in, else to the list.
  if (visible) (edtprof->isEnabled() ? static_cast<QWidget*>(edtprof) : lstkeys)->setFocus();
}

bool TFrmKey::changed() const {
  return edtprof->text() != shownName_ || keywordRows() != shownRows_;
}

void TFrmKey::addKeywordRow(const QString& text) {
  auto* item = new QTreeWidgetItem(lstkeys, {text});
  item->setFlags(item->flags() | Qt::ItemIsEditable);
  item->setIcon(0, img_->icon(imgMagnet));
}

void TFrmKey::refuseName(const QString& text) {
  messageBox(this, QMessageBox::Critical, QStringLiteral("Chose a name"), text);
  edtprof->setFocus();
}

void TFrmKey::spbtnClick() {
  if (!lists_) return;
  const ProfileStore& store = lists_->profileStore();
  const bool creating = spbtn->text() == QLatin1StringView("Create");
  // A new name loses the blanks around it before the checks, so that "Work " is not listed
  // beside "Work"; a modified profile keeps the name of its file.
  const QString name = creating ? trimmedText(edtprof->text()).toString() : edtprof->text();
  // A new profile is "<name>.nvk" itself, even beside a "<name>.NVK"; a modified one is the
  // file of the row that was edited.
  const ProfileRow newProfile{name, name + QStringLiteral(".nvk")};
  if (creating) {
    if (isBlankProfileName(name))
      return refuseName(QStringLiteral("Please chose a profile name first !"));
    if (isReservedProfileName(name))
      return refuseName(
          edtprof->text() +
          QStringLiteral("is a reserved profile name, please chose another profile name !"));
    // A name that would put the file outside the profiles folder, or that no file name can
    // hold, is refused before anything is written.
    if (const ProfileNameCheck check = store.checkProfileName(name); !check.ok())
      return refuseName(check.message);
    if (store.rowExists(newProfile) &&
        !askYesNo(
            this, QMessageBox::Question, QStringLiteral("Overight ?"),
            QStringLiteral(
                "This profile file already exists, do you wan't to overight the existing one ?")))
      return;
  }
  TextFileError error;
  if (!store.writeRow(creating ? newProfile : ProfileRow{name, profileFile_}, keywordRows(),
                      &error)) {
    // Nothing was saved: the dialog stays open with the typed keywords, so that the user
    // can try again once the cause is gone, and the lists stay as they are.
    showFileError(this, error.message());
    return;
  }
  messageBox(this, QMessageBox::Information, QStringLiteral("Success"),
             creating ? QStringLiteral("New profile successfully saved !")
                      : QStringLiteral("New profile successfully modified !"));
  lists_->refreshProfiles();
  hide();
}

void TFrmKey::SpeedButton1Click() {
  lstkeys->clear();
  close();
}

void TFrmKey::SpeedButton2Click() {
  QString text;
  if (inputBox(this, QStringLiteral("Add new keyword"),
               QStringLiteral("Enter your desired keyword"), text))
    addKeywordRow(text);
}

QTreeWidgetItem* TFrmKey::selectedRowOrSay(const QString& title, const QString& text) {
  const QList<QTreeWidgetItem*> selected = lstkeys->selectedItems();
  if (!selected.isEmpty()) return selected.first();
  messageBox(this, QMessageBox::Critical, title, text);
  return nullptr;
}

void TFrmKey::SpeedButton3Click() {
  if (QTreeWidgetItem* row =
          selectedRowOrSay(QStringLiteral("Select item(s) first"),
                           QStringLiteral("Please select at least one item in the bellow list !")))
    delete row;
}

void TFrmKey::SpeedButton4Click() {
  if (QTreeWidgetItem* row = selectedRowOrSay(QStringLiteral("Chose a line"),
                                              QStringLiteral("Please chose a keyword to edit !"))) {
    lstkeys->setFocus();
    lstkeys->editItem(row, 0);
  }
}

void TFrmKey::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  // Hidden by the program or the user, not by the system minimising the main window.
  if (!event->spontaneous()) FormHide();
}

void TFrmKey::keyPressEvent(QKeyEvent* event) {
  // Escape is "Cancel", which empties the dialog: where anything was typed since it opened,
  // only after a question whose default is No.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->accept();
    if (!changed() || askYesNo(this, QMessageBox::Question, windowTitle(),
                               QStringLiteral("Discard the changes?"), QMessageBox::No))
      SpeedButton1Click();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TFrmKey::FormHide() {
  lstkeys->clear();
  edtprof->clear();
  profileFile_.clear();
}

RowColours TFrmKey::lstkeysAdvancedCustomDrawItem(const QModelIndex& index) const {
  return keywordRowColours(index.row(), lstkeys->palette());
}

}  // namespace norvik
