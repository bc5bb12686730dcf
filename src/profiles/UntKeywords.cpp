#include "profiles/UntKeywords.h"

#include <QHeaderView>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeWidget>

#include "profiles/ProfileStore.h"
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

RowColours keywordRowColours(int row) {
  return {Qt::black, row % 2 == 0 ? QColor(255, 255, 255) : QColor(249, 247, 244)};
}

TFrmKey::TFrmKey(const TImageList* img, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      img_(img) {
  setObjectName(QStringLiteral("FrmKey"));
  setWindowTitle(QStringLiteral("Create a new profile"));
  setFont(norvikFont());
  setFixedSize(clientWidth, clientHeight);

  Panel2 = named(new TPanel(this), "Panel2");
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
  lstkeys->setItemDelegate(new TListRowDelegate(
      [this](const QModelIndex& index) { return lstkeysAdvancedCustomDrawItem(index); }, lstkeys));

  Panel1 = named(new TPanel(this), "Panel1");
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
  // The name box comes first in the tab order; the flat buttons never take the focus.
  setTabOrder(edtprof, lstkeys);
  edtprof->setFocus();

  connect(spbtn, &QToolButton::clicked, this, &TFrmKey::spbtnClick);
  connect(SpeedButton1, &QToolButton::clicked, this, &TFrmKey::SpeedButton1Click);
  connect(SpeedButton2, &QToolButton::clicked, this, &TFrmKey::SpeedButton2Click);
  connect(SpeedButton3, &QToolButton::clicked, this, &TFrmKey::SpeedButton3Click);
  connect(SpeedButton4, &QToolButton::clicked, this, &TFrmKey::SpeedButton4Click);
}

void TFrmKey::setMainWindow(TProfileLists* lists) {
  lists_ = lists;
}

void TFrmKey::editMode(bool b) {
  edtprof->setEnabled(!b);
  spbtn->setText(b ? QStringLiteral("Modify") : QStringLiteral("Create"));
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
  if (opening) centreOverOwner(this);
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
  const QString name = edtprof->text();  // as typed: blanks around it stay in the file name
  const bool creating = spbtn->text() == QLatin1StringView("Create");
  // A new profile is "<name>.nvk" itself, even beside a "<name>.NVK"; a modified one is the
  // file of the row that was edited.
  const ProfileRow newProfile{name, name + QStringLiteral(".nvk")};
  if (creating) {
    if (isBlankProfileName(name))
      return refuseName(QStringLiteral("Please chose a profile name first !"));
    if (isReservedProfileName(name))
      return refuseName(
          name + QStringLiteral("is a reserved profile name, please chose another profile name !"));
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
  // Escape does not hide the dialog: hiding empties it, and the typed keywords would be
  // lost. Only a save, "Cancel" or the close box hide it.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->ignore();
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
  return keywordRowColours(index.row());
}

}  // namespace norvik
