#include "app/UntMain.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QResizeEvent>
#include <QShortcut>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <limits>

#include "NorvikVersion.h"
#include "app/MainLayout.h"
#include "app/UntAbout.h"
#include "profiles/UntKeywords.h"
#include "results/DumpFile.h"
#include "results/ExportFile.h"
#include "results/FilterBox.h"
#include "results/ResultModel.h"
#include "results/ResultStatus.h"
#include "results/ResultView.h"
#include "results/UntStats.h"
#include "scan/ScanSources.h"
#include "scan/UntCore.h"
#include "scan/UntScanThread.h"
#include "widgets/BuildSettings.h"
#include "widgets/ErrorBox.h"
#include "widgets/MessageBoxes.h"
#include "widgets/OpenPage.h"
#include "widgets/Widgets.h"

namespace norvik {

namespace {

template <typename T>
T* named(T* object, const char* name) {
  object->setObjectName(QLatin1String(name));
  return object;
}

// Empties the name box of a file dialog before it is shown again (selectFile ignores an
// empty name). The dialogs are Qt's own where the platform has no native one.
void clearFileName(QFileDialog* dialog) {
  if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->clear();
}

QAction* menuItem(QMenu* menu, const char* name, const QString& caption, const QIcon& icon) {
  QAction* action = menu->addAction(icon, caption);
  action->setObjectName(QLatin1String(name));
  return action;
}

// A report-style list of the keyword panel: one column, whole rows, one row at a time.
QTreeWidget* makeKeywordList(const char* name, const QString& column, QWidget* parent) {
  auto* list = named(new QTreeWidget(parent), name);
  list->setColumnCount(1);
  list->setHeaderLabels({column});
  list->header()->setStretchLastSection(true);
  list->setRootIsDecorated(false);
  list->setUniformRowHeights(true);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setFrameShape(QFrame::NoFrame);
  list->setIconSize(QSize(16, 16));
  return list;
}

}  // namespace

TFrmMain::TFrmMain(QWidget* parent)
    : QWidget(parent),
      browserCloser(std::make_unique<TBrowserCloser>()),
      keywordsHeight_(keywordsStartHeight),
      profilesWidth_(profilesStartWidth) {
  setObjectName(QStringLiteral("FrmMain"));
  setWindowTitle(QStringLiteral("Norvik v" NORVIK_VERSION " - Kestrune Tools"));
  setFont(norvikFont());
  setWindowIcon(img.icon(imgMagnifier));

  createTopBar();
  createResultList();
  createKeywordPanel();
  createBottomBar();
  createMenus();
  createKeys();

  setMinimumSize(minimumClientSize());
  resize(mainStartClientSize);
  alignControls();
  FormResize();
}

TFrmMain::~TFrmMain() {
  // An export under way ends first: its unfinished file goes, the old one stays.
  if (exportThread_) {
    exportThread_->requestStop();
    exportThread_->wait();
  }
}

void TFrmMain::setWindows(TFrmKey* key, TFrmAbout* about, TFrmStats* stats) {
  FrmKey = key;
  FrmAbout = about;
  FrmStats = stats;
  if (FrmKey) FrmKey->setMainWindow(this);
}

void TFrmMain::setProfilesFolder(const QString& folder) {
  profiles_ = ProfileStore(folder);
  profilesUserFolder_.clear();
  profilesProblem_.clear();
}

void TFrmMain::setProfilesFolder(const ProfilesFolder& found) {
  setProfilesFolder(found.folder);
  profilesUserFolder_ = found.userFolder;
  profilesProblem_ = found.problem;
}

void TFrmMain::createTopBar() {
  ptop = named(new TPanel(this), "ptop");
  Image4 = named(topBarImage(ptop), "Image4");
  SpeedButton2 = named(
      makeFlatButton(QStringLiteral("Create a new keyword category"), buttonIcon("create"), ptop),
      "SpeedButton2");
  SpeedButton2->setGeometry(4, 3, 197, 22);
  Label1 = named(new QLabel(QStringLiteral("|"), ptop), "Label1");
  Label1->move(200, 8);
  Label1->adjustSize();
  checkdoublons =
      named(new QCheckBox(QStringLiteral("Remove duplicates entries"), ptop), "checkdoublons");
  checkdoublons->setGeometry(212, 7, 169, 17);
  checkdoublons->setChecked(true);
  btnnet = named(makeFlatButton(QStringLiteral("Network"), img.icon(imgGlobe), ptop), "btnnet");
  btnnet->setGeometry(0, 3, btnnetWidth, 22);
  connect(btnnet, &QToolButton::clicked, this, &TFrmMain::btnnetClick);
  connect(SpeedButton2, &QToolButton::clicked, this, &TFrmMain::SpeedButton2Click);
}

void TFrmMain::createResultList() {
  resultModel = new TResultModel(&img, this);
  lstresult = named(new TResultView(resultModel, this), "lstresult");
  edtfilter = named(new TFilterBox(this), "edtfilter");
  connect(edtfilter, &TFilterBox::filterChanged, resultModel, &TResultModel::setFilterText);
  // Ctrl+F anywhere in the window goes to the filter box, its text selected to be typed over.
  Filter1 = named(new QAction(QStringLiteral("Filter"), this), "Filter1");
  Filter1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  Filter1->setShortcutContext(Qt::WindowShortcut);
  addAction(Filter1);
  connect(Filter1, &QAction::triggered, this, [this] {
    edtfilter->setFocus(Qt::ShortcutFocusReason);
    edtfilter->selectAll();
  });
  connect(lstresult, &TResultView::recordActivated, this, &TFrmMain::openRecord);
  lblstatus = named(new TStatusLine(this), "lblstatus");
  // The counts come from the groups alone, so a batch of rows costs the line nothing per row.
  connect(resultModel, &QAbstractItemModel::rowsInserted, this, &TFrmMain::updateRowCounts);
  connect(resultModel, &QAbstractItemModel::rowsRemoved, this, &TFrmMain::updateRowCounts);
  connect(resultModel, &QAbstractItemModel::modelReset, this, &TFrmMain::updateRowCounts);
  connect(resultModel, &QAbstractItemModel::layoutChanged, this, &TFrmMain::updateRowCounts);
  updateRowCounts();
}

void TFrmMain::updateRowCounts() {
  lblstatus->setText(rowCountsText(*resultModel));
}

void TFrmMain::createKeywordPanel() {
  Panel5 = named(new TPanel(this), "Panel5");
  Panel5->setFlatBevel(true);
  Panel5->setAccessibleName(QStringLiteral("Keywords"));  // its caption lies under the picture
  Image3 = named(headerBarImage(Panel5), "Image3");
  lblkey = named(new TGlowLabel(QStringLiteral("Keywords categories"), Panel5), "lblkey");
  lblkey->setGeometry(0, lblkeyTop, lblkeyWidth, lblkeyHeight);

  Splitter1 = named(new TSplitter(Qt::Vertical, this), "Splitter1");
  // A drag starts from the size shown, which a small window may have made smaller.
  connect(Splitter1, &TSplitter::dragStarted, this,
          [this] { dragStartSize_ = pkeywords->height(); });
  connect(Splitter1, &TSplitter::dragged, this, [this](int delta) {
    // Dragging upward (negative delta) enlarges the keyword panel.
    keywordsHeight_ = clampKeywordsHeight(dragStartSize_ - delta, height());
    alignControls();
  });

  pkeywords = named(new TPanel(this), "pkeywords");
  lstprof = makeKeywordList("lstprof", QStringLiteral("Profiles type"), pkeywords);
  Splitter2 = named(new TSplitter(Qt::Horizontal, pkeywords), "Splitter2");
  connect(Splitter2, &TSplitter::dragStarted, this, [this] { dragStartSize_ = lstprof->width(); });
  connect(Splitter2, &TSplitter::dragged, this, [this](int delta) {
    profilesWidth_ = clampProfilesWidth(dragStartSize_ + delta, pkeywords->width());
    alignControls();
  });
  lstkeys = makeKeywordList("lstkeys", QStringLiteral("Keywords"), pkeywords);
  lstprof->setItemDelegate(new TListRowDelegate(
      [this](const QModelIndex& index) { return lstprofAdvancedCustomDrawItem(index); }, lstprof));
  lstkeys->setItemDelegate(new TListRowDelegate(
      [this](const QModelIndex& index) { return lstkeysAdvancedCustomDrawItem(index); }, lstkeys));
  // The keywords follow the current row of the profiles list, moved by the arrow keys as
  // well as by the mouse. A row made current otherwise than by a press is selected with it:
  // its keywords are shown at once. A press makes a row current before it selects it: the
  // keywords are shown once the press is done, or by its click if that comes first; a click
  // on the row that is current already shows them again, as every click does.
  connect(lstprof, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
    if (!current) return;
    if (profilePressing_)
      profileMovedInPress_ = true;
    else if (current->isSelected())
      lstprofClick();
  });
  connect(lstprof, &QTreeWidget::itemClicked, this, [this] {
    if (profileShownForPress_) {
      profileShownForPress_ = false;
      return;
    }
    profileMovedInPress_ = false;
    lstprofClick();
  });
  lstprof->viewport()->installEventFilter(this);
}

void TFrmMain::createBottomBar() {
  pbottom = named(new TPanel(this), "pbottom");
  Image2 = named(bottomBarImage(pbottom), "Image2");
  p = named(new TVistaProBar(pbottom), "p");
  p->setGeometry(4, 6, 0, 27);
  Panel3 = named(new TPanel(pbottom), "Panel3");
  Image1 = named(bottomBarImage(Panel3), "Image1");
  btnabout =
      named(makeFlatButton(QStringLiteral("About"), buttonIcon("about"), Panel3), "btnabout");
  btnabout->setGeometry(8, 7, 87, 26);
  btnscan =
      named(makeFlatButton(QStringLiteral("Scan"), img.icon(imgMagnifier), Panel3), "btnscan");
  btnscan->setGeometry(101, 7, 87, 26);
  btnstop = named(makeFlatButton(QStringLiteral("Stop"), buttonIcon("stop"), Panel3), "btnstop");
  btnstop->setGeometry(101, 7, 87, 26);
  btnstop->hide();
  connect(btnabout, &QToolButton::clicked, this, &TFrmMain::btnaboutClick);
  connect(btnscan, &QToolButton::clicked, this, &TFrmMain::btnscanClick);
  connect(btnstop, &QToolButton::clicked, this, &TFrmMain::btnstopClick);
  btnscan->installEventFilter(this);
  btnstop->installEventFilter(this);
}

namespace {

QString keyName(const QKeySequence& key) {
  return key.toString(QKeySequence::NativeText);
}

}  // namespace

void TFrmMain::createKeys() {
  scanKey = new QShortcut(QKeySequence(Qt::Key_F5), this);
  connect(scanKey, &QShortcut::activated, this, &TFrmMain::btnscanClick);
  stopKey = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(stopKey, &QShortcut::activated, this, &TFrmMain::btnstopClick);
  newKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), this);
  connect(newKey, &QShortcut::activated, this, &TFrmMain::SpeedButton2Click);
  for (QShortcut* key : {scanKey, stopKey, newKey}) key->setContext(Qt::WindowShortcut);
  followScanButtons();

  // The menu items' own keys, shown beside them in the menu: Export and Load anywhere in the
  // window, Copy selected rows in the result list, whose Ctrl+C it replaces.
  Exportdatatofile1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
  Loaddatafromfile1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  for (QAction* item : {Exportdatatofile1, Loaddatafromfile1}) {
    item->setShortcutContext(Qt::WindowShortcut);
    addAction(item);
  }
  Copyselectedrows1->setShortcut(QKeySequence::Copy);
  Copyselectedrows1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  lstresult->addAction(Copyselectedrows1);

  // Every button is reached by Tab (a click leaves the focus where it was), with the key it
  // has in its tooltip.
  for (QToolButton* button : {SpeedButton2, btnnet, btnabout, btnscan, btnstop})
    button->setFocusPolicy(Qt::TabFocus);
  SpeedButton2->setToolTip(
      QStringLiteral("Create a new keyword category (%1)").arg(keyName(newKey->key())));
  btnscan->setToolTip(QStringLiteral("Scan (%1)").arg(keyName(scanKey->key())));
  btnstop->setToolTip(QStringLiteral("Stop (%1)").arg(keyName(stopKey->key())));

  // Top to bottom, left to right; the hidden one of Scan and Stop is passed over.
  const QList<QWidget*> order = {SpeedButton2, checkdoublons, btnnet,   edtfilter, lstresult,
                                 lstprof,      lstkeys,       btnabout, btnscan,   btnstop};
  for (qsizetype i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

void TFrmMain::followScanButtons() {
  scanKey->setEnabled(!btnscan->isHidden());
  stopKey->setEnabled(!btnstop->isHidden());
}

bool TFrmMain::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if ((watched == btnscan || watched == btnstop) &&
      (type == QEvent::ShowToParent || type == QEvent::HideToParent)) {
    followScanButtons();
  } else if (watched == lstprof->viewport() &&
             (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)) {
    // Seen before the list handles the press; the timer runs once it has.
    profilePressing_ = true;
    profileMovedInPress_ = profileShownForPress_ = false;
    QTimer::singleShot(0, this, [this] {
      profilePressing_ = false;
      if (!profileMovedInPress_) return;
      profileMovedInPress_ = false;
      profileShownForPress_ = true;
      lstprofClick();
    });
  } else if (watched == lstprof->viewport() && type == QEvent::MouseButtonRelease) {
    profilePressing_ = false;  // what moves the current row from now on is no press
  }
  return QWidget::eventFilter(watched, event);
}

void TFrmMain::createMenus() {
  popprof = named(new QMenu(this), "popprof");
  Editprofile1 =
      menuItem(popprof, "Editprofile1", QStringLiteral("Edit profile"), img.icon(imgPen));
  Deleteprofile1 =
      menuItem(popprof, "Deleteprofile1", QStringLiteral("Delete profile"), img.icon(imgCross));
  connect(Editprofile1, &QAction::triggered, this, &TFrmMain::Editprofile1Click);
  connect(Deleteprofile1, &QAction::triggered, this, &TFrmMain::Deleteprofile1Click);
  lstprof->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(lstprof, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    popprofPopup();
    // A menu whose items are all hidden does not open.
    if (Editprofile1->isVisible() || Deleteprofile1->isVisible())
      popprof->popup(lstprof->viewport()->mapToGlobal(pos));
  });

  popnet = named(new QMenu(this), "popnet");
  Facebook1 = menuItem(popnet, "Facebook1", QStringLiteral("Facebook"), img.icon(imgFacebook));
  witter1 = menuItem(popnet, "witter1", QStringLiteral("Twitter"), img.icon(imgTwitter));
  Youtube1 = menuItem(popnet, "Youtube1", QStringLiteral("Youtube"), img.icon(imgYoutube));
  Linkedin1 = menuItem(popnet, "Linkedin1", QStringLiteral("Linkedin"), img.icon(imgLinkedin));
  Google1 = menuItem(popnet, "Google1", QStringLiteral("Google+"), img.icon(imgGoogle));
  N1 = named(popnet->addSeparator(), "N1");
  Officialwebsite1 = menuItem(popnet, "Officialwebsite1", QStringLiteral("Official website"),
                              img.icon(imgWebsite));
  connect(Facebook1, &QAction::triggered, this, &TFrmMain::Facebook1Click);
  connect(witter1, &QAction::triggered, this, &TFrmMain::witter1Click);
  connect(Youtube1, &QAction::triggered, this, &TFrmMain::Youtube1Click);
  connect(Linkedin1, &QAction::triggered, this, &TFrmMain::Linkedin1Click);
  connect(Google1, &QAction::triggered, this, &TFrmMain::Google1Click);
  connect(Officialwebsite1, &QAction::triggered, this, &TFrmMain::Officialwebsite1Click);

  popresult = named(new QMenu(this), "popresult");
  Openinbrowser1 = menuItem(popresult, "Openinbrowser1", QStringLiteral("Open in browser"),
                            img.icon(imgBrowserWindow));
  popresult->addSeparator();
  CopyTitle1 = menuItem(popresult, "CopyTitle1", QStringLiteral("Copy Title"), img.icon(imgCopy));
  CopyURL1 = menuItem(popresult, "CopyURL1", QStringLiteral("Copy URL"), img.icon(imgCopy));
  Copyselectedrows1 = menuItem(popresult, "Copyselectedrows1", QStringLiteral("Copy selected rows"),
                               img.icon(imgCopy));
  popresult->addSeparator();
  Exportdatatofile1 = menuItem(popresult, "Exportdatatofile1",
                               QStringLiteral("Export data to file"), img.icon(imgExport));
  Loaddatafromfile1 = menuItem(popresult, "Loaddatafromfile1",
                               QStringLiteral("Load data from file"), img.icon(imgImport));
  popresult->addSeparator();
  Cleanlist1 = menuItem(popresult, "Cleanlist1", QStringLiteral("Clean list"), img.icon(imgEraser));
  connect(Openinbrowser1, &QAction::triggered, this, &TFrmMain::Openinbrowser1Click);
  connect(CopyTitle1, &QAction::triggered, this, &TFrmMain::CopyTitle1Click);
  connect(CopyURL1, &QAction::triggered, this, &TFrmMain::CopyURL1Click);
  connect(Copyselectedrows1, &QAction::triggered, this, &TFrmMain::Copyselectedrows1Click);
  connect(Exportdatatofile1, &QAction::triggered, this, &TFrmMain::Exportdatatofile1Click);
  connect(Loaddatafromfile1, &QAction::triggered, this, &TFrmMain::Loaddatafromfile1Click);
  connect(Cleanlist1, &QAction::triggered, this, &TFrmMain::Cleanlist1Click);
  lstresult->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(lstresult, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { popresult->popup(lstresult->viewport()->mapToGlobal(pos)); });
}

QFileDialog* TFrmMain::saveDialog() {
  if (SD) return SD;
  SD = named(new QFileDialog(this), "SD");
  SD->setAcceptMode(QFileDialog::AcceptSave);
  // The dump file first and by default; a spreadsheet's CSV and a report besides. The
  // extension that a bare name gets follows the filter chosen.
  SD->setNameFilters(exportFilters());
  SD->setDefaultSuffix(exportSuffix(exportFilters().constFirst()));
  connect(SD, &QFileDialog::filterSelected, SD,
          [dialog = SD](const QString& filter) { dialog->setDefaultSuffix(exportSuffix(filter)); });
  // The dialog asks before it replaces an existing file (No returns to it): an earlier
  // export is never lost to one Return.
  SD->setOption(QFileDialog::DontConfirmOverwrite, false);
  return SD;
}

QFileDialog* TFrmMain::openDialog() {
  if (OD) return OD;
  OD = named(new QFileDialog(this), "OD");
  OD->setAcceptMode(QFileDialog::AcceptOpen);
  OD->setFileMode(QFileDialog::AnyFile);
  return OD;
}

void TFrmMain::alignControls() {
  const MainDock d = dockMain(size(), keywordsHeight_, profilesWidth_);
  ptop->setGeometry(d.ptop);
  Image4->setGeometry(ptop->clientRect());
  edtfilter->setGeometry(d.edtfilter);
  lstresult->setGeometry(d.lstresult);
  lblstatus->setGeometry(d.status);
  Panel5->setGeometry(d.Panel5);
  Image3->setGeometry(Panel5->clientRect());
  Splitter1->setGeometry(d.Splitter1);
  pkeywords->setGeometry(d.pkeywords);
  lstprof->setGeometry(d.lstprof);
  Splitter2->setGeometry(d.Splitter2);
  lstkeys->setGeometry(d.lstkeys);
  pbottom->setGeometry(d.pbottom);
  Image2->setGeometry(pbottom->clientRect());
  Panel3->setGeometry(d.Panel3);
  Image1->setGeometry(Panel3->clientRect());
}

void TFrmMain::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  alignControls();
  FormResize();
}

void TFrmMain::FormResize() {
  const ResizeRule rule = resizeRule(width(), Panel3->width(), lblkey->width(), btnnet->width());
  // A width of zero or less leaves the bar without a width: it then draws nothing.
  p->setGeometry(p->x(), p->y(), std::max(0, rule.pWidth), p->height());
  lblkey->move(rule.lblkeyLeft, lblkey->y());
  btnnet->move(rule.btnnetLeft, btnnet->y());
}

void TFrmMain::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!shown_ && !event->spontaneous()) {
    shown_ = true;
    FormShow();
  }
}

// --- profiles and keywords lists ------------------------------------------------------

namespace {

// The item data of a profiles-list row that holds the name of its file.
constexpr int profileFileRole = Qt::UserRole + 1;

}  // namespace

void TFrmMain::FormShow() {
  fillProfiles();
}

void TFrmMain::fillProfiles() {
  const ProfileListing listing = profiles_.listProfiles();
  if (listing.folderMissing) {
    // No owner window: the box may come before the main window is on the screen.
    const QString download = QString::fromUtf8(settings::downloadUrl);
    const QString text =
        profilesProblem_.isEmpty()
            ? QStringLiteral(
                  "Norvik cannot find its profiles folder:\n%1\n\nThe folder "
                  "\"Profiles\" comes with the program and must lie beside it. "
                  "Please download the whole package again from %2")
                  .arg(profiles_.folder(), download)
            : QStringLiteral(
                  "Norvik cannot find its profiles folder:\n%1\n\nnor make one "
                  "for you in:\n%2\n(%3)\n\nThe folder \"Profiles\" comes with "
                  "the program. Please download the whole package again from %4")
                  .arg(profiles_.folder(), profilesUserFolder_, profilesProblem_, download);
    messageBox(nullptr, QMessageBox::Critical, QStringLiteral("Can't find profiles"), text);
    return;
  }
  if (listing.names.isEmpty()) return;
  auto* all = new QTreeWidgetItem(lstprof, {allProfilesCaption.toString()});
  all->setIcon(0, img.icon(imgPersons));
  for (qsizetype i = 0; i < listing.names.size(); ++i) {
    auto* row = new QTreeWidgetItem(lstprof, {listing.names[i]});
    row->setIcon(0, img.icon(imgPersons));
    // "Case.nvk" and "Case.NVK" share a caption; each row reads, edits and deletes its own.
    row->setData(0, profileFileRole, listing.fileNames.value(i));
  }
}

void TFrmMain::refreshProfiles() {
  lstkeys->clear();
  lstprof->clear();
  resultModel->clear();
  fillProfiles();
}

QTreeWidgetItem* TFrmMain::selectedProfile() const {
  const QList<QTreeWidgetItem*> selected = lstprof->selectedItems();
  return selected.isEmpty() ? nullptr : selected.first();
}

ProfileRow TFrmMain::profileRow(const QTreeWidgetItem* item) {
  return {item->text(0), item->data(0, profileFileRole).toString()};
}

QList<ProfileRow> TFrmMain::profileRows() const {
  QList<ProfileRow> rows;
  for (int i = 0; i < lstprof->topLevelItemCount(); ++i)
    rows.append(profileRow(lstprof->topLevelItem(i)));
  return rows;
}

QStringList TFrmMain::keywordRows() const {
  QStringList rows;
  for (int i = 0; i < lstkeys->topLevelItemCount(); ++i)
    rows.append(lstkeys->topLevelItem(i)->text(0));
  return rows;
}

void TFrmMain::showKeywords(const QStringList& keywords) {
  lstkeys->clear();
  QList<QTreeWidgetItem*> rows;
  rows.reserve(keywords.size());
  for (const QString& keyword : keywords) {
    auto* row = new QTreeWidgetItem({keyword});
    row->setIcon(0, img.icon(imgMagnet));
    rows.append(row);
  }
  lstkeys->addTopLevelItems(rows);
}

void TFrmMain::lstprofClick() {
  QTreeWidgetItem* clicked = selectedProfile();
  if (!clicked) return;
  for (int i = 0; i < lstprof->topLevelItemCount(); ++i)
    lstprof->topLevelItem(i)->setIcon(0, img.icon(imgPersons));
  clicked->setIcon(0, img.icon(imgCheck));

  const QString caption = clicked->text(0);
  const KeywordSet set = profiles_.keywordSet(profileRow(clicked), profileRows());
  switch (set.status) {
    case KeywordSet::Status::Ok:
      showKeywords(set.keywords);
      break;
    case KeywordSet::Status::ProfileMissing:
      messageBox(this, QMessageBox::Critical, QStringLiteral("Load profile error"),
                 QStringLiteral("Can't find the profile, are you sure it stills in the Profiles "
                                "path ?"));
      break;
    case KeywordSet::Status::ReadError:
      // "All profiles" keeps what it gathered before the file that failed; a profile row
      // leaves the list as it was.
      if (caption == allProfilesCaption) showKeywords(set.keywords);
      showFileError(this, set.error.message());
      break;
  }
}

void TFrmMain::popprofPopup() {
  Editprofile1->setVisible(false);
  Deleteprofile1->setVisible(false);
  const QTreeWidgetItem* row = selectedProfile();
  if (!row || isReservedProfileName(row->text(0))) return;
  Editprofile1->setVisible(true);
  Deleteprofile1->setVisible(true);
}

void TFrmMain::showEditor() {
  FrmKey->show();
  FrmKey->raise();
  FrmKey->activateWindow();
}

void TFrmMain::Editprofile1Click() {
  const QTreeWidgetItem* row = selectedProfile();
  if (!row || !FrmKey) return;
  const ProfileRow profile = profileRow(row);
  FrmKey->editMode(true);
  FrmKey->edtprof->setText(profile.caption);
  FrmKey->setProfileFile(profile.fileName);
  TextFileError error;
  if (!FrmKey->preLoadFile(profiles_.rowPath(profile), &error)) {
    showFileError(this, error.message());
    return;
  }
  showEditor();
}

void TFrmMain::Deleteprofile1Click() {
  const QTreeWidgetItem* row = selectedProfile();
  if (!row) return;
  const ProfileRow profile = profileRow(row);
  if (!askYesNo(this, QMessageBox::Critical, QStringLiteral("Are you sure"),
                QStringLiteral("This action will definitievely delete the profile, are you "
                               "sure ?")))
    return;
  profiles_.deleteRow(profile);  // a profile that stays is simply listed again
  refreshProfiles();
}

void TFrmMain::SpeedButton2Click() {
  if (!FrmKey) return;
  FrmKey->editMode(false);
  showEditor();
}

RowColours TFrmMain::lstprofAdvancedCustomDrawItem(const QModelIndex& index) const {
  if (index.data().toString() == allProfilesCaption)
    return {QColor(0, 0, 255), QColor(249, 247, 244)};
  return {Qt::black, QColor()};
}

RowColours TFrmMain::lstkeysAdvancedCustomDrawItem(const QModelIndex& index) const {
  return keywordRowColours(index.row());
}

// --- scan control ---------------------------------------------------------------------

void TFrmMain::btnscanClick() {
  if (lstkeys->topLevelItemCount() == 0) {
    messageBox(this, QMessageBox::Critical, QStringLiteral("Error"),
               QStringLiteral("Please select first a profile in the list !"));
    return;
  }
  if (!askYesNo(this, QMessageBox::Question, QStringLiteral("Close browsers"),
                QStringLiteral("This action will close all running browsers, do you wan't to "
                               "continue ?")))
    return;
  // The browsers are asked to close as by their close box and waited for, the window
  // painting but taking no input; the survivors are then signalled (BrowserCloser.h).
  if (browserCloser->askToClose(browserImageNames()) > 0)
    p->setCaption(QStringLiteral("Waiting for the browsers to close\u2026"));
  QElapsedTimer clock;
  clock.start();
  waitWithoutInput([&] { return browserCloser->closed(clock.elapsed()); });
  p->setCaption(QString());

  resultModel->clear();
  auto* job = new TScanThread(static_cast<TScanTarget*>(this));
  scanThread = job;
  job->setStrKey(keywordText(keywordRows()));
  job->setLoadOnly(false);
  job->setData(QString());
  startJob(job);
  btnstop->show();
  btnscan->hide();
}

void TFrmMain::btnstopClick() {
  if (exportThread_) {
    // The old file stays as it was: nothing to ask.
    exportThread_->requestStop();
    return;
  }
  if (!askYesNo(this, QMessageBox::Warning, QStringLiteral("Warning"),
                QStringLiteral("This action will cancel the scan process\r\nAre you sure ?")))
    return;
  // The job may have ended, and freed itself, while the question was open.
  if (scanThread && scanThread->isRunning()) scanThread->Terminate();
  lblstatus->setActivity(QString());
  btnstop->hide();
  btnscan->show();
}

void TFrmMain::btnnetClick() {
  popnet->popup(QCursor::pos());
}

void TFrmMain::btnaboutClick() {
  if (!FrmAbout) return;
  FrmAbout->show();
  FrmAbout->raise();
  FrmAbout->activateWindow();
}

void TFrmMain::openPage(const QString& url) {
  norvik::openPage(url);
}

void TFrmMain::startJob(TScanThread* job) {
  jobs_.removeAll(QPointer<TScanThread>());
  jobs_.append(job);
  connect(job, &QThread::finished, job, &QObject::deleteLater);
  // A sorted list takes the job's rows after its own and sorts them in once the job is over.
  resultModel->holdOrder();
  connect(job, &QThread::finished, resultModel, &TResultModel::releaseOrder);
  job->start(QThread::HighestPriority);
}

TScanThread* TFrmMain::startLoadJob(const QString& text) {
  return startLoad(new TScanThread(static_cast<TScanTarget*>(this)), text);
}

TScanThread* TFrmMain::startFileLoadJob(const QString& path) {
  auto* job = new TLoadFileThread(static_cast<TScanTarget*>(this), path);
  // Sent from the job's thread: the box opens on this one.
  connect(job, &TLoadFileThread::readFailed, this,
          [this](const QString& message) { showFileError(this, message); });
  return startLoad(job, QString());
}

TScanThread* TFrmMain::startLoad(TScanThread* job, const QString& text) {
  loadThread = job;
  job->setStrKey(QString());
  job->setLoadOnly(true);
  job->setData(text);
  startJob(job);
  return job;
}

bool TFrmMain::jobRunning() const {
  return std::any_of(jobs_.begin(), jobs_.end(),
                     [](const QPointer<TScanThread>& job) { return job && job->isRunning(); });
}

void TFrmMain::Facebook1Click() {
  openPage(QString::fromUtf8(settings::facebookUrl));
}
void TFrmMain::witter1Click() {
  openPage(QString::fromUtf8(settings::twitterUrl));
}
void TFrmMain::Youtube1Click() {
  openPage(QString::fromUtf8(settings::youtubeUrl));
}
void TFrmMain::Linkedin1Click() {
  openPage(QString::fromUtf8(settings::linkedinUrl));
}
void TFrmMain::Google1Click() {
  openPage(QString::fromUtf8(settings::googleUrl));
}
void TFrmMain::Officialwebsite1Click() {
  openPage(QString::fromUtf8(settings::websiteUrl));
}

// --- The result list's pop-up menu ------------------------------------------------------

// Open and Copy hand on the entry's own text: the row's "\comma\" is ";" again. The list
// keeps showing the stored form.
void TFrmMain::Openinbrowser1Click() {
  const int row = lstresult->selectedRecord();
  if (row >= 0) openRecord(row);
}

void TFrmMain::openRecord(int ordinal) {
  if (ordinal >= 0 && ordinal < resultModel->recordCount())
    openPage(unescapeField(resultModel->record(ordinal).url));
}

void TFrmMain::CopyTitle1Click() {
  const int row = lstresult->selectedRecord();
  if (row >= 0)
    QGuiApplication::clipboard()->setText(unescapeField(resultModel->record(row).title));
}

void TFrmMain::CopyURL1Click() {
  const int row = lstresult->selectedRecord();
  if (row >= 0) QGuiApplication::clipboard()->setText(unescapeField(resultModel->record(row).url));
}

// Every selected row, in the list's order, as tab-separated lines under a line of the visible
// columns' headers, with the entries' own texts. Nothing selected: the clipboard stays.
void TFrmMain::Copyselectedrows1Click() {
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);  // a million rows take a moment
  qsizetype rows = 0;
  const QString text = lstresult->selectedRowsText(&rows);
  if (rows > 0) QGuiApplication::clipboard()->setText(text);
  QGuiApplication::restoreOverrideCursor();
}

void TFrmMain::Exportdatatofile1Click() {
  if (exportThread_) return;  // one export at a time
  clearFileName(saveDialog());
  // Each export starts from the dump file, as the first one did.
  SD->selectNameFilter(exportFilters().constFirst());
  SD->setDefaultSuffix(exportSuffix(exportFilters().constFirst()));
  if (SD->exec() != QDialog::Accepted) return;
  const QString name = SD->selectedFiles().value(0);
  if (trimmedText(name).isEmpty()) return;
  if (QString store; isScannedFile(name, &store)) {
    showFileError(this, TextFileError{name, scannedFileReason(store), true}.message());
    return;
  }
  startExport(name, exportFormatOf(name, SD->selectedNameFilter()));
}

void TFrmMain::startExport(const QString& name, ExportFormat format) {
  if (exportThread_) return;
  // The rows shown (the filter applied), in the order the export writes them: they share
  // the list's bytes, so the list may change while they are written.
  auto* job = new TExportThread(name, format, resultModel->exportRows(), this);
  exportThread_ = job;
  connect(job, &TExportThread::progress, this, [this](qsizetype done) {
    if (exportThread_) p->setPosition(int(std::min<qsizetype>(done, exportThread_->rowCount())));
  });
  connect(job, &TExportThread::ended, this,
          [this](ExportEnd end, const QString& message, bool) { exportEnded(end, message); });
  connect(job, &QThread::finished, job, &QObject::deleteLater);
  p->setPosition(0);
  p->setMax(int(std::min<qsizetype>(job->rowCount(), std::numeric_limits<int>::max())));
  Exportdatatofile1->setEnabled(false);
  btnstop->show();
  btnscan->hide();
  job->start();
}

void TFrmMain::exportEnded(ExportEnd end, const QString& message) {
  const QString name = exportThread_->path();
  const ExportFormat format = exportThread_->format();
  p->setPosition(0);
  btnstop->hide();
  btnscan->show();
  Exportdatatofile1->setEnabled(true);
  if (end == ExportEnd::failed)
    showFileError(this, message);
  else if (end == ExportEnd::written)
    QMessageBox::information(this, QStringLiteral("Success"),
                             exportDoneText(format) + QDir::toNativeSeparators(name));
  exportThread_ = nullptr;
}

void TFrmMain::Loaddatafromfile1Click() {
  clearFileName(openDialog());
  if (OD->exec() != QDialog::Accepted) return;
  const QString name = OD->selectedFiles().value(0);
  if (!name.isEmpty()) startFileLoadJob(name);
}

void TFrmMain::Cleanlist1Click() {
  const auto answer = QMessageBox::warning(
      this, QStringLiteral("Warning"),
      QStringLiteral("This action will erase the whole result list.\r\nAre you sure ?"),
      QMessageBox::Yes | QMessageBox::No);
  if (answer == QMessageBox::Yes) resultModel->clear();
}

// --- TScanTarget ----------------------------------------------------------------------

void TFrmMain::progressSetMax(int max) {
  p->setMax(max);
}

void TFrmMain::progressStep(int count) {
  p->setPosition(p->position() + count);
}

void TFrmMain::progressReset() {
  p->setPosition(0);
}

void TFrmMain::storeStarted(int number, int total, int group, const QString& path) {
  lblstatus->setActivity(storeReadingText(number, total, group, path));
}

void TFrmMain::scanDone() {
  p->setPosition(0);
  lblstatus->setActivity(QString());
  btnstop->hide();
  btnscan->show();
  if (!cutShortByMemory_.isEmpty()) {
    const QString stores = cutShortByMemory_.join(u'\n');
    cutShortByMemory_.clear();
    messageBox(this, QMessageBox::Warning, QStringLiteral("History read in part"),
               QStringLiteral("The memory ran out while these browser histories were read: "
                              "only the matches found before are listed.\n%1")
                   .arg(stores));
  }
}

bool TFrmMain::duplicatesChecked() {
  return checkdoublons->isChecked();
}

void TFrmMain::appendRows(const ResultRows& rows) {
  resultModel->appendRows(rows);
  progressStep(int(rows.size()));
}

void TFrmMain::showStats(int chromec, int ffc, int opc, int iec, int rmc, int cdc) {
  if (FrmStats) FrmStats->showStats(chromec, ffc, opc, iec, rmc, cdc);
}

void TFrmMain::showStats(const GroupCounts& counts) {
  if (FrmStats) FrmStats->showStats(counts);
}

void TFrmMain::loadStopped(const QString& fileName, qsizetype lineNumber, qsizetype rows) {
  const QString loaded =
      rows == 1 ? QStringLiteral("1 row was") : QStringLiteral("%1 rows were").arg(rows);
  messageBox(this, QMessageBox::Warning, QStringLiteral("Load data from file"),
             QStringLiteral("The file \"%1\" was loaded only in part: line %2 is not a result "
                            "record (keyword;title;URL;browser number).\n%3 loaded from the "
                            "lines before it; line %2 and the lines after it were not loaded.")
                 .arg(QDir::toNativeSeparators(fileName), QString::number(lineNumber), loaded));
}

void TFrmMain::storeCutShort(const QString& path, const QString& reason, bool outOfMemory) {
  Q_UNUSED(reason);
  if (outOfMemory) cutShortByMemory_.append(path);
}

void TFrmMain::noStoreCopied(const QString& temporaryFolder, const QString& reason) {
  if (temporaryFolder.isEmpty()) return;
  messageBox(this, QMessageBox::Warning, QStringLiteral("No history read"),
             QStringLiteral("Not one browser history could be read: no private copy of a "
                            "history file can be made in the temporary folder \"%1\".\n%2")
                 .arg(temporaryFolder, reason));
}

}  // namespace norvik
