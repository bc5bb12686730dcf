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
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QResizeEvent>
#include <QShowEvent>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>

#include "NorvikVersion.h"
#include "app/MainLayout.h"
#include "app/UntAbout.h"
#include "profiles/UntKeywords.h"
#include "results/DumpFile.h"
#include "results/ExportFile.h"
#include "results/ResultModel.h"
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

  resize(mainStartClientSize);
  alignControls();
  FormResize();
}

TFrmMain::~TFrmMain() = default;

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
}

void TFrmMain::createKeywordPanel() {
  Panel5 = named(new TPanel(this), "Panel5");
  Panel5->setFlatBevel(true);
  Panel5->setAccessibleName(QStringLiteral("Keywords"));  // its caption lies under the picture
  Image3 = named(headerBarImage(Panel5), "Image3");
  lblkey = named(new TGlowLabel(QStringLiteral("Keywords categories"), Panel5), "lblkey");
  lblkey->setGeometry(0, lblkeyTop, lblkeyWidth, lblkeyHeight);

  Splitter1 = named(new TSplitter(Qt::Vertical, this), "Splitter1");
  connect(Splitter1, &TSplitter::dragStarted, this, [this] { dragStartSize_ = keywordsHeight_; });
  connect(Splitter1, &TSplitter::dragged, this, [this](int delta) {
    // Dragging upward (negative delta) enlarges the keyword panel.
    keywordsHeight_ = clampKeywordsHeight(dragStartSize_ - delta, height());
    alignControls();
  });

  pkeywords = named(new TPanel(this), "pkeywords");
  lstprof = makeKeywordList("lstprof", QStringLiteral("Profiles type"), pkeywords);
  Splitter2 = named(new TSplitter(Qt::Horizontal, pkeywords), "Splitter2");
  connect(Splitter2, &TSplitter::dragStarted, this, [this] { dragStartSize_ = profilesWidth_; });
  connect(Splitter2, &TSplitter::dragged, this, [this](int delta) {
    profilesWidth_ = clampProfilesWidth(dragStartSize_ + delta, pkeywords->width());
    alignControls();
  });
  lstkeys = makeKeywordList("lstkeys", QStringLiteral("Keywords"), pkeywords);
  lstprof->setItemDelegate(new TListRowDelegate(
      [this](const QModelIndex& index) { return lstprofAdvancedCustomDrawItem(index); }, lstprof));
  lstkeys->setItemDelegate(new TListRowDelegate(
      [this](const QModelIndex& index) { return lstkeysAdvancedCustomDrawItem(index); }, lstkeys));
  connect(lstprof, &QTreeWidget::itemClicked, this, [this] { lstprofClick(); });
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
  lstresult->setGeometry(d.lstresult);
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
  if (!askYesNo(this, QMessageBox::Warning, QStringLiteral("Warning"),
                QStringLiteral("This action will cancel the scan process\r\nAre you sure ?")))
    return;
  // The job may have ended, and freed itself, while the question was open.
  if (scanThread && scanThread->isRunning()) scanThread->Terminate();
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
  if (row >= 0) openPage(unescapeField(resultModel->record(row).url));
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

void TFrmMain::Exportdatatofile1Click() {
  const ResultRows rows = resultModel->rows();  // the rows as they are now
  const std::vector<int> order = appendOrder(rows.size());
  clearFileName(saveDialog());
  // Each export starts from the dump file, as the first one did.
  SD->selectNameFilter(exportFilters().constFirst());
  SD->setDefaultSuffix(exportSuffix(exportFilters().constFirst()));
  if (SD->exec() != QDialog::Accepted) return;
  const QString name = SD->selectedFiles().value(0);
  if (trimmedText(name).isEmpty()) return;
  TextFileError error;
  if (QString store; isScannedFile(name, &store)) {
    showFileError(this, TextFileError{name, scannedFileReason(store), true}.message());
    return;
  }
  if (!writeExportFile(name, exportFormatOf(name, SD->selectedNameFilter()), rows, order, &error)) {
    showFileError(this, error.message());
    return;
  }
  QMessageBox::information(this, QStringLiteral("Success"),
                           QStringLiteral("Result list dump was successfully save to \r\n") +
                               QDir::toNativeSeparators(name));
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

void TFrmMain::scanDone() {
  p->setPosition(0);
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
