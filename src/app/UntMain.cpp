// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/UntMain.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QResizeEvent>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <climits>
#include <limits>
#include <optional>
#include <utility>

#include "NorvikVersion.h"
#include "app/MainLayout.h"
#include "app/UntAbout.h"
#include "profiles/UntKeywords.h"
#include "results/DatabaseLoad.h"
#include "results/DumpFile.h"
#include "results/ExportFile.h"
#include "results/FilterBox.h"
#include "results/ResultModel.h"
#include "results/ResultStatus.h"
#include "results/ResultView.h"
#include "results/UntStats.h"
#include "results/VisitedBox.h"
#include "scan/KeywordMatcher.h"
#include "scan/UntScanThread.h"
#include "sources/ScanSources.h"
#include "sources/SqliteStore.h"
#include "sources/UntCore.h"
#include "widgets/BuildSettings.h"
#include "widgets/ErrorBox.h"
#include "widgets/MessageBoxes.h"
#include "widgets/OpenPage.h"
#include "widgets/Widgets.h"

namespace norvik {

namespace {

// Gives the object its Qt object name and hands back the same pointer with its own type, so a
// control can be created, named and assigned in one expression. The name is read as Latin-1.
template <typename T>
T* named(T* object, const char* name) {
  object->setObjectName(QLatin1String(name));
  return object;
}

// Empties the name box of a file dialog before it is shown again (selectFile ignores an
// empty name). The dialogs are Qt's own where the platform has no native one.
void clearFileName(QFileDialog* dialog) {
  // The lookup goes by the object name that Qt's own dialog gives its line edit. Where no such
  // child exists, findChild returns null and the dialog is left as it is.
  if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->clear();
}

// The menu owns the action it makes here, so the pointer stays good as long as the menu does.
// Callers connect triggered themselves.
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
  // Equal row heights let the view measure one row and reuse the result, which keeps a long
  // keyword list quick to lay out.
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
      browserCloser(std::make_unique<BrowserCloser>()),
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

  // The top bar's controls take the widths their captions need in the window's font (and
  // with them the window's least width), then the starting layout that fits the screen.
  placeTopBar();
  applyStartLayout();
  FormResize();
  built_ = true;
}

void TFrmMain::applyStartLayout(QSize frame) {
  const QScreen* where = screen();
  const QSize available = where ? where->availableGeometry().size() : mainStartClientSize + frame;
  const StartLayout start = fitStartLayout(available, frame, minimumSize());
  keywordsHeight_ = start.keywordsHeight;
  profilesWidth_ = start.profilesWidth;
  resize(start.client);
  alignControls();
}

void TFrmMain::setSettings(std::unique_ptr<QSettings> settings) {
  settings_ = std::move(settings);
  if (settings_) restoreSettings(*settings_);
}

namespace {

// The keys of the settings kept.
constexpr auto keyFrame = "window/frame";
constexpr auto keyClient = "window/client";
constexpr auto keyMaximized = "window/maximized";
constexpr auto keyKeywordsHeight = "window/keywordsHeight";
constexpr auto keyProfilesWidth = "window/profilesWidth";
constexpr auto keyColumnWidths = "list/columnWidths";
constexpr auto keyHiddenColumns = "list/hiddenColumns";
constexpr auto keySortColumn = "list/sortColumn";
constexpr auto keySortOrder = "list/sortOrder";
constexpr auto keyLastProfile = "profiles/last";
constexpr auto keyExportFolder = "files/exportFolder";
constexpr auto keyLoadFolder = "files/loadFolder";
constexpr auto keyDuplicates = "scan/removeDuplicates";

// A whole number kept in the settings, when it is one and lies in [least, most].
std::optional<int> keptNumber(const QVariant& value, int least, int most) {
  bool ok = false;
  const int n = value.toString().toInt(&ok);
  if (!ok || n < least || n > most) return std::nullopt;
  return n;
}

}  // namespace

void TFrmMain::restoreSettings(QSettings& settings) {
  // A file that cannot be read is passed over: the starting layout stays.
  if (settings.status() != QSettings::NoError) return;

  const QRect frame = settings.value(QLatin1String(keyFrame)).toRect();
  const QSize client = settings.value(QLatin1String(keyClient)).toSize();
  const QScreen* on = frame.isValid() ? QGuiApplication::screenAt(frame.center()) : nullptr;
  if (on && keptPlaceFits(frame, client, on->availableGeometry())) {
    resize(client);
    move(frame.topLeft());
    if (auto h = keptNumber(settings.value(QLatin1String(keyKeywordsHeight)), 0, 100000))
      keywordsHeight_ = clampKeywordsHeight(*h, client.height());
    if (auto w = keptNumber(settings.value(QLatin1String(keyProfilesWidth)), 0, 100000))
      profilesWidth_ = clampProfilesWidth(*w, client.width());
    alignControls();
    FormResize();
    placeKept_ = true;
    if (settings.value(QLatin1String(keyMaximized)).toBool()) setWindowState(Qt::WindowMaximized);
  }

  QHeaderView* columns = lstresult->horizontalHeader();
  const QStringList widths = settings.value(QLatin1String(keyColumnWidths)).toStringList();
  for (int c = 0; c < ResultModel::columnCount_ && c < widths.size(); ++c)
    if (auto w = keptNumber(widths[c], 8, 10000); w && c != ResultModel::urlColumn)
      columns->resizeSection(c, *w);
  QList<int> hidden;
  for (const QString& c : settings.value(QLatin1String(keyHiddenColumns)).toStringList())
    if (auto n = keptNumber(c, 0, ResultModel::columnCount_ - 1)) hidden.append(*n);
  if (hidden.size() < ResultModel::columnCount_)  // never every column hidden
    for (int c : hidden) columns->setSectionHidden(c, true);
  const auto sortColumn =
      keptNumber(settings.value(QLatin1String(keySortColumn)), -1, ResultModel::columnCount_ - 1);
  const auto sortOrder = keptNumber(settings.value(QLatin1String(keySortOrder)), 0, 1);
  if (sortColumn && sortOrder) resultModel->sort(*sortColumn, Qt::SortOrder(*sortOrder));

  lastProfile_ = settings.value(QLatin1String(keyLastProfile)).toString();
  exportFolder_ = settings.value(QLatin1String(keyExportFolder)).toString();
  loadFolder_ = settings.value(QLatin1String(keyLoadFolder)).toString();
  if (const QVariant duplicates = settings.value(QLatin1String(keyDuplicates));
      duplicates.isValid())
    checkdoublons->setChecked(duplicates.toBool());
}

void TFrmMain::saveSettings(QSettings& settings) const {
  // The place and size of the window as it is when not maximised, frame included.
  const QRect inner = geometry();
  const QRect outer = frameGeometry();
  const QRect normal = normalGeometry().isValid() ? normalGeometry() : inner;
  const QRect frame =
      normal.adjusted(outer.left() - inner.left(), outer.top() - inner.top(),
                      outer.right() - inner.right(), outer.bottom() - inner.bottom());
  settings.setValue(QLatin1String(keyFrame), frame);
  settings.setValue(QLatin1String(keyClient), normal.size());
  settings.setValue(QLatin1String(keyMaximized), isMaximized());
  settings.setValue(QLatin1String(keyKeywordsHeight), keywordsHeight_);
  settings.setValue(QLatin1String(keyProfilesWidth), profilesWidth_);

  const QHeaderView* columns = lstresult->horizontalHeader();
  QStringList widths, hidden;
  for (int c = 0; c < ResultModel::columnCount_; ++c) {
    widths << QString::number(columns->sectionSize(c));
    if (columns->isSectionHidden(c)) hidden << QString::number(c);
  }
  settings.setValue(QLatin1String(keyColumnWidths), widths);
  settings.setValue(QLatin1String(keyHiddenColumns), hidden);
  settings.setValue(QLatin1String(keySortColumn), resultModel->sortColumn());
  settings.setValue(QLatin1String(keySortOrder), int(resultModel->sortOrder()));

  const QTreeWidgetItem* profile = selectedProfile();
  settings.setValue(QLatin1String(keyLastProfile), profile ? profile->text(0) : lastProfile_);
  settings.setValue(QLatin1String(keyExportFolder), exportFolder_);
  settings.setValue(QLatin1String(keyLoadFolder), loadFolder_);
  settings.setValue(QLatin1String(keyDuplicates), checkdoublons->isChecked());
}

void TFrmMain::closeEvent(QCloseEvent* event) {
  if (settings_) {
    saveSettings(*settings_);
    settings_->sync();  // a file that cannot be written is passed over
  }
  QWidget::closeEvent(event);
}

TFrmMain::~TFrmMain() {
  // A job still under way stops, and nothing it handed over runs on the window gone.
  stopJobs(jobEndWait);
  for (const QPointer<TScanThread>& job : std::as_const(jobs_))
    if (job) job->dropTargetCalls();
  // An export under way ends first: its unfinished file goes, the old one stays.
  if (exportThread_) {
    exportThread_->requestStop();
    exportThread_->wait();
  }
}

TFrmKey* TFrmMain::keyWindow() {
  if (!frmKey_ && windowsWanted_) {
    frmKey_ = new TFrmKey(&img, this);
    frmKey_->setMainWindow(this);
  }
  return frmKey_;
}

TFrmAbout* TFrmMain::aboutWindow() {
  // Its pictures and its water effect are made with it.
  if (!frmAbout_ && windowsWanted_) frmAbout_ = new TFrmAbout(this);
  return frmAbout_;
}

TFrmStats* TFrmMain::statsWindow() {
  if (!frmStats_ && windowsWanted_) frmStats_ = new TFrmStats(this);
  return frmStats_;
}

// Replaces the store but does not touch the lists; after the first show, refreshProfiles is what
// makes a new folder visible. Clearing the two strings makes a missing folder report the short
// message in fillProfiles.
void TFrmMain::setProfilesFolder(const QString& folder) {
  profiles_ = ProfileStore(folder);
  profilesUserFolder_.clear();
  profilesProblem_.clear();
}

void TFrmMain::setProfilesFolder(const ProfilesFolder& found) {
  // This call has to come first: it empties profilesUserFolder_ and profilesProblem_, which the
  // next two lines then fill.
  setProfilesFolder(found.folder);
  profilesUserFolder_ = found.userFolder;
  profilesProblem_ = found.problem;
}

void TFrmMain::createTopBar() {
  ptop = named(new Panel(this), "ptop");
  Image4 = named(topBarImage(ptop), "Image4");
  SpeedButton2 = named(
      makeFlatButton(QStringLiteral("Create a new keyword category"), buttonIcon("create"), ptop),
      "SpeedButton2");
  Label1 = named(new QLabel(QStringLiteral("|"), ptop), "Label1");
  checkdoublons =
      named(new QCheckBox(QStringLiteral("Remove duplicates entries"), ptop), "checkdoublons");
  checkdoublons->setChecked(true);
  btnnet = named(makeFlatButton(QStringLiteral("Network"), img.icon(imgGlobe), ptop), "btnnet");
  btnnet->setGeometry(0, 3, btnnetWidth, 22);
  connect(btnnet, &QToolButton::clicked, this, &TFrmMain::btnnetClick);
  connect(SpeedButton2, &QToolButton::clicked, this, &TFrmMain::SpeedButton2Click);
}

void TFrmMain::placeTopBar() {
  // The create button takes at least the width its caption needs in the window's font
  // (Wine's stand-in for the dialog font needs more than 197 pixels); the divider and the
  // check box move right by what it takes more; the check box takes the width its caption
  // needs, at least its 169 pixels.
  const int buttonWidth = std::max(197, flatButtonWidth(*SpeedButton2));
  const int extra = buttonWidth - 197;
  SpeedButton2->setGeometry(4, 3, buttonWidth, 22);
  Label1->move(200 + extra, 8);
  Label1->adjustSize();
  checkdoublons->setGeometry(212 + extra, 7, std::max(169, checkdoublons->sizeHint().width()), 17);
  setMinimumSize(minimumClientSize(checkdoublons->geometry().right() + 1));
}

void TFrmMain::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange && built_) {
    placeTopBar();
    FormResize();
  }
}

void TFrmMain::createResultList() {
  resultModel = named(new ResultModel(&img, this), "resultModel");
  lstresult = named(new ResultView(resultModel, this), "lstresult");
  edtfilter = named(new FilterBox(this), "edtfilter");
  connect(edtfilter, &FilterBox::filterChanged, resultModel, &ResultModel::setFilterText);
  // An open statistics window follows the rows listed.
  connect(edtfilter, &FilterBox::filterChanged, this, [this] {
    if (frmStats_ && frmStats_->isVisible()) giveStatsRows();
  });
  // Ctrl+F anywhere in the window goes to the filter box, its text selected to be typed over.
  Filter1 = named(new QAction(QStringLiteral("Filter"), this), "Filter1");
  Filter1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  Filter1->setShortcutContext(Qt::WindowShortcut);
  addAction(Filter1);
  connect(Filter1, &QAction::triggered, this, [this] {
    edtfilter->setFocus(Qt::ShortcutFocusReason);
    edtfilter->selectAll();
  });
  cbvisited = named(new VisitedBox(this), "pvisited");
  connect(cbvisited, &VisitedBox::rangeChanged, this, [this] {
    resultModel->setVisitRange(cbvisited->range());
    alignControls();
    updateRowCounts();
    if (frmStats_ && frmStats_->isVisible()) giveStatsRows();
  });
  connect(lstresult, &ResultView::recordActivated, this, &TFrmMain::openRecord);
  lblstatus = named(new StatusLine(this), "lblstatus");
  // The counts come from the groups alone, so a batch of rows costs the line nothing per row.
  connect(resultModel, &QAbstractItemModel::rowsInserted, this, &TFrmMain::updateRowCounts);
  connect(resultModel, &QAbstractItemModel::rowsRemoved, this, &TFrmMain::updateRowCounts);
  connect(resultModel, &QAbstractItemModel::modelReset, this, &TFrmMain::updateRowCounts);
  connect(resultModel, &QAbstractItemModel::layoutChanged, this, &TFrmMain::updateRowCounts);
  updateRowCounts();
}

void TFrmMain::updateRowCounts() {
  QString text = rowCountsText(*resultModel);
  if (const QString range = cbvisited->rangeText(); !range.isEmpty())
    text += QStringLiteral(" \u00B7 ") + range;
  if (!scannedHome_.isEmpty())
    text += QStringLiteral(" \u00B7 home ") + QDir::toNativeSeparators(scannedHome_);
  lblstatus->setText(text);
}

void TFrmMain::createKeywordPanel() {
  Panel5 = named(new Panel(this), "Panel5");
  Panel5->setFlatBevel(true);
  Panel5->setAccessibleName(QStringLiteral("Keywords"));  // its caption lies under the picture
  Image3 = named(headerBarImage(Panel5), "Image3");
  lblkey = named(new GlowLabel(QStringLiteral("Keywords categories"), Panel5), "lblkey");
  lblkey->setGeometry(0, lblkeyTop, lblkeyWidth, lblkeyHeight);

  Splitter1 = named(new Splitter(Qt::Vertical, this), "Splitter1");
  // A drag starts from the size shown, which a small window may have made smaller.
  connect(Splitter1, &Splitter::dragStarted, this,
          [this] { dragStartSize_ = pkeywords->height(); });
  connect(Splitter1, &Splitter::dragged, this, [this](int delta) {
    // Dragging upward (negative delta) enlarges the keyword panel.
    keywordsHeight_ = clampKeywordsHeight(dragStartSize_ - delta, height());
    alignControls();
  });

  pkeywords = named(new Panel(this), "pkeywords");
  lstprof = makeKeywordList("lstprof", QStringLiteral("Profiles type"), pkeywords);
  Splitter2 = named(new Splitter(Qt::Horizontal, pkeywords), "Splitter2");
  connect(Splitter2, &Splitter::dragStarted, this, [this] { dragStartSize_ = lstprof->width(); });
  connect(Splitter2, &Splitter::dragged, this, [this](int delta) {
    profilesWidth_ = clampProfilesWidth(dragStartSize_ + delta, pkeywords->width());
    alignControls();
  });
  lstkeys = makeKeywordList("lstkeys", QStringLiteral("Keywords"), pkeywords);
  lstprof->setItemDelegate(new ListRowDelegate(
      [this](const QModelIndex& index) { return lstprofAdvancedCustomDrawItem(index); }, lstprof));
  lstkeys->setItemDelegate(new ListRowDelegate(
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
  pbottom = named(new Panel(this), "pbottom");
  Image2 = named(bottomBarImage(pbottom), "Image2");
  p = named(new TVistaProBar(pbottom), "p");
  p->setGeometry(4, 6, 0, 27);
  Panel3 = named(new Panel(pbottom), "Panel3");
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

// Gives the key in the platform's own notation for the tooltips, for example Ctrl+N for the new
// category key on Windows.
QString keyName(const QKeySequence& key) {
  return key.toString(QKeySequence::NativeText);
}

}  // namespace

void TFrmMain::createKeys() {
  scanKey = named(new QShortcut(QKeySequence(Qt::Key_F5), this), "scanKey");
  connect(scanKey, &QShortcut::activated, this, &TFrmMain::btnscanClick);
  stopKey = named(new QShortcut(QKeySequence(Qt::Key_Escape), this), "stopKey");
  connect(stopKey, &QShortcut::activated, this, &TFrmMain::btnstopClick);
  newKey = named(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), this), "newKey");
  connect(newKey, &QShortcut::activated, this, &TFrmMain::SpeedButton2Click);
  for (QShortcut* key : {scanKey, stopKey, newKey}) key->setContext(Qt::WindowShortcut);
  followScanButtons();

  // The menu items' own keys, shown beside them in the menu: Export and Load anywhere in the
  // window, Copy selected rows in the result list, whose Ctrl+C it replaces.
  Exportdatatofile1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
  Loaddatafromfile1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  Scanahomefolder1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
  for (QAction* item : {Exportdatatofile1, Loaddatafromfile1, Scanahomefolder1}) {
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

  // Shift+F10 and the Menu key open a list's pop-up menu at its current row.
  for (QAbstractItemView* list :
       {static_cast<QAbstractItemView*>(lstresult), static_cast<QAbstractItemView*>(lstprof)}) {
    for (const QKeySequence& key :
         {QKeySequence(Qt::SHIFT | Qt::Key_F10), QKeySequence(Qt::Key_Menu)}) {
      auto* shortcut = new QShortcut(key, list);
      shortcut->setContext(Qt::WidgetWithChildrenShortcut);
      connect(shortcut, &QShortcut::activated, list, [list] {
        const QRect row = list->visualRect(list->currentIndex());
        const QPoint at = row.isValid() && list->viewport()->rect().intersects(row)
                              ? QPoint(list->viewport()->width() / 4, row.center().y())
                              : QPoint(0, 0);
        emit list->customContextMenuRequested(at);
      });
    }
  }

  describeControl(SpeedButton2, SpeedButton2->text(),
                  QStringLiteral("Opens the profile editor for a new keyword profile"));
  describeControl(checkdoublons, checkdoublons->text(),
                  QStringLiteral("Lists each result line once"));
  describeControl(btnnet, btnnet->text(), QStringLiteral("Opens the menu of the maker's pages"));
  describeControl(edtfilter, QStringLiteral("Filter"),
                  QStringLiteral("Shows only the results whose keyword, title or address holds "
                                 "this text (Ctrl+F)"));
  describeControl(lstresult, QStringLiteral("Result list"),
                  QStringLiteral("The history entries found, grouped by browser; Enter opens "
                                 "one, Shift+F10 its menu"));
  describeControl(lblstatus, QStringLiteral("Status"),
                  QStringLiteral("The rows of each browser and what the scan reads"));
  describeControl(lstprof, QStringLiteral("Profiles"),
                  QStringLiteral("The keyword profiles; Shift+F10 edits or deletes one"));
  describeControl(lstkeys, QStringLiteral("Keywords"),
                  QStringLiteral("The keywords of the profile selected, which a scan searches"));
  describeControl(Splitter1, QStringLiteral("Keyword panel splitter"),
                  QStringLiteral("Drag to share the height between the results and keywords"));
  describeControl(Splitter2, QStringLiteral("Profiles splitter"),
                  QStringLiteral("Drag to share the width between profiles and keywords"));
  describeControl(p, QStringLiteral("Progress"), QStringLiteral("How far the scan has come"));
  describeControl(btnabout, btnabout->text(), QStringLiteral("Shows the about box"));
  describeControl(btnscan, btnscan->text(),
                  QStringLiteral("Searches the browsers' histories for the keywords (F5)"));
  describeControl(btnstop, btnstop->text(), QStringLiteral("Stops the scan under way (Escape)"));

  // Top to bottom, left to right; the hidden one of Scan and Stop is passed over.
  const QList<QWidget*> order = {SpeedButton2,
                                 checkdoublons,
                                 btnnet,
                                 edtfilter,
                                 cbvisited->choice,
                                 cbvisited->fromDate,
                                 cbvisited->toDate,
                                 lstresult,
                                 lstprof,
                                 lstkeys,
                                 btnabout,
                                 btnscan,
                                 btnstop};
  for (qsizetype i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

// Ties each key to its button, so F5 can't start a second scan while Stop is showing and Escape
// asks nothing when no scan can be stopped. isHidden is used rather than isVisible because it
// tells an explicitly hidden button from one whose window is merely not on the screen yet.
void TFrmMain::followScanButtons() {
  scanKey->setEnabled(!btnscan->isHidden());
  stopKey->setEnabled(!btnstop->isHidden());
}

// Watches two things: Scan and Stop being shown or hidden, from wherever that is done, and mouse
// presses in the profiles list. It passes on the base class's answer, so the watched widgets still
// handle their events as usual.
bool TFrmMain::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if ((watched == btnscan || watched == btnstop) &&
      (type == QEvent::ShowToParent || type == QEvent::HideToParent)) {
    followScanButtons();
  } else if (watched == lstprof->viewport() &&
             (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)) {
    // Seen before the list handles the press; the timer runs once it has.
    profilePressing_ = true;
    // Both marks belong to a single press. One left over, say from a press whose button was let go
    // outside the row and so gave no click, would otherwise swallow the next click.
    profileMovedInPress_ = profileShownForPress_ = false;
    // A zero timer runs when control is back in the event loop, by which time the list has moved
    // the current row and selected it. lstprofClick reads the selection, so calling it any earlier
    // would load the row that was selected before.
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
  popresult->addSeparator();
  Scanahomefolder1 = menuItem(popresult, "Scanahomefolder1",
                              QStringLiteral("Scan a home folder\u2026"), img.icon(imgMagnifier));
  connect(Scanahomefolder1, &QAction::triggered, this, &TFrmMain::Scanahomefolder1Click);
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
  if (!exportFolder_.isEmpty() && QFileInfo(exportFolder_).isDir()) SD->setDirectory(exportFolder_);
  return SD;
}

QFileDialog* TFrmMain::homeDialog() {
  if (HD) return HD;
  HD = named(new QFileDialog(this), "HD");
  HD->setWindowTitle(QStringLiteral("Scan a home folder"));
  HD->setAcceptMode(QFileDialog::AcceptOpen);
  HD->setFileMode(QFileDialog::Directory);
  HD->setOption(QFileDialog::ShowDirsOnly, true);
  HD->setDirectory(QDir::homePath());
  return HD;
}

QFileDialog* TFrmMain::openDialog() {
  if (OD) return OD;
  OD = named(new QFileDialog(this), "OD");
  OD->setAcceptMode(QFileDialog::AcceptOpen);
  OD->setFileMode(QFileDialog::AnyFile);
  if (!loadFolder_.isEmpty() && QFileInfo(loadFolder_).isDir()) OD->setDirectory(loadFolder_);
  return OD;
}

void TFrmMain::alignControls() {
  const MainDock d = dockMain(size(), keywordsHeight_, profilesWidth_);
  ptop->setGeometry(d.ptop);
  Image4->setGeometry(ptop->clientRect());
  // The "Visited" choice takes what it needs of the filter's row, at its right end; the
  // filter box keeps 120 pixels at least.
  const int visitedWidth =
      std::max(0, std::min(cbvisited->neededWidth(), d.edtfilter.width() - 120));
  edtfilter->setGeometry(d.edtfilter.adjusted(0, 0, -visitedWidth, 0));
  cbvisited->setGeometry(d.edtfilter.right() + 1 - visitedWidth, d.edtfilter.top(), visitedWidth,
                         d.edtfilter.height());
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
  // FormResize reads the width of Panel3, which alignControls sets, so swapping these two calls
  // would place the bar by the previous layout.
  alignControls();
  FormResize();
}

void TFrmMain::FormResize() {
  // The rule changes horizontal values alone; the tops and heights are read back from the controls
  // as the create methods set them.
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
    // The frame is known once the window is on the screen: a starting window whose frame
    // then reaches past the screen's available area is fitted again, frame and all.
    if (!placeKept_) QTimer::singleShot(300, this, [this] { fitFrameToScreen(); });
  }
}

void TFrmMain::fitFrameToScreen() {
  const QScreen* where = screen();
  if (!where || isMaximized() || isFullScreen()) return;
  const QRect available = where->availableGeometry();
  if (available.contains(frameGeometry())) return;
  applyStartLayout(frameGeometry().size() - size());
  QRect frame = frameGeometry();
  frame.moveLeft(std::clamp(frame.left(), available.left(),
                            std::max(available.left(), available.right() - frame.width() + 1)));
  frame.moveTop(std::clamp(frame.top(), available.top(),
                           std::max(available.top(), available.bottom() - frame.height() + 1)));
  move(frame.topLeft());
}

// --- profiles and keywords lists ------------------------------------------------------

namespace {

// The item data of a profiles-list row that holds the name of its file.
constexpr int profileFileRole = Qt::UserRole + 1;

}  // namespace

void TFrmMain::FormShow() {
  fillProfiles();
  // The profile selected when the program last ended is selected again, its keywords shown.
  if (lastProfile_.isEmpty()) return;
  for (int i = 0; i < lstprof->topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = lstprof->topLevelItem(i);
    if (row->text(0) != lastProfile_) continue;
    lstprof->setCurrentItem(row);
    if (!row->isSelected()) row->setSelected(true);
    if (lstkeys->topLevelItemCount() == 0) lstprofClick();
    break;
  }
}

// Appends to lstprof without clearing it, so the list has to be empty on entry. If the folder is
// missing it reports that and leaves the list empty.
void TFrmMain::fillProfiles() {
  const ProfileListing listing = profiles_.listProfiles();
  if (listing.folderMissing) {
    // No owner window: the box may come before the main window is on the screen.
    const QString download = QString::fromUtf8(settings::downloadUrl);
    // A filled profilesProblem_ means that making a folder for the user failed too, and picks the
    // longer text. The values go in through one arg call, so a folder name that itself contains
    // something like %2 is not taken for a placeholder.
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
  // With no profile there is nothing to gather, so the row for all of them is left out as well.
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

// Empties the keywords and the results along with the profiles. Afterwards no row is selected and
// lstkeys is empty, so a scan is refused until a profile is chosen again.
void TFrmMain::refreshProfiles() {
  lstkeys->clear();
  lstprof->clear();
  resultModel->clear();
  fillProfiles();
}

// Returns null when nothing is selected. The list allows one selected row, so the first is the
// whole selection. The pointer is good until the list is cleared.
QTreeWidgetItem* TFrmMain::selectedProfile() const {
  const QList<QTreeWidgetItem*> selected = lstprof->selectedItems();
  return selected.isEmpty() ? nullptr : selected.first();
}

ProfileRow TFrmMain::profileRow(const QTreeWidgetItem* item) {
  return {item->text(0), item->data(0, profileFileRole).toString()};
}

// Includes the row for all profiles, in the list's order; the store gets the complete list and has
// to tell the rows apart itself.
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
    // Each row is made without a parent and the lot is added in one go, so the list updates once
    // and not per keyword. From addTopLevelItems on, the list owns them.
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
  // Which profile each keyword came from, for the statistics: under "All profiles" each
  // profile's own keywords, read as the list read them.
  keywordProfiles_.clear();
  if (caption == allProfilesCaption) {
    for (const ProfileRow& row : profileRows()) {
      if (isReservedProfileName(row.caption)) continue;
      const KeywordSet own = profiles_.keywordSet(row, profileRows());
      for (const QString& keyword : own.keywords) keywordProfiles_[keyword].append(row.caption);
    }
  } else {
    for (const QString& keyword : set.keywords) keywordProfiles_[keyword].append(caption);
  }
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

// Starts from both items hidden and shows them only for an ordinary profile. With no selection or
// a reserved name they stay hidden, and the menu does not open.
void TFrmMain::popprofPopup() {
  Editprofile1->setVisible(false);
  Deleteprofile1->setVisible(false);
  const QTreeWidgetItem* row = selectedProfile();
  if (!row || isReservedProfileName(row->text(0))) return;
  Editprofile1->setVisible(true);
  Deleteprofile1->setVisible(true);
}

void TFrmMain::showEditor() {
  frmKey_->show();
  frmKey_->raise();
  frmKey_->activateWindow();
}

void TFrmMain::Editprofile1Click() {
  const QTreeWidgetItem* row = selectedProfile();
  if (!row || !keyWindow()) return;
  const ProfileRow profile = profileRow(row);
  frmKey_->editMode(true);
  frmKey_->edtprof->setText(profile.caption);
  frmKey_->setProfileFile(profile.fileName);
  if (const FileResult<> loaded = frmKey_->preLoadFile(profiles_.rowPath(profile)); !loaded) {
    showFileError(this, loaded.error().message());
    return;
  }
  showEditor();
}

void TFrmMain::Deleteprofile1Click() {
  const QTreeWidgetItem* row = selectedProfile();
  if (!row) return;
  const ProfileRow profile = profileRow(row);
  // The question names the profile, and Enter answers No: nothing is deleted by a slip.
  if (!askYesNo(this, QMessageBox::Critical, QStringLiteral("Are you sure"),
                QStringLiteral("This action will definitievely delete the profile, are you "
                               "sure ?\n\n\"%1\"")
                    .arg(profile.caption),
                QMessageBox::No))
    return;
  profiles_.deleteRow(profile);  // a profile that stays is simply listed again
  refreshProfiles();
}

void TFrmMain::SpeedButton2Click() {
  if (!keyWindow()) return;
  frmKey_->editMode(false);
  showEditor();
  frmKey_->edtprof->setFocus();  // also when the editor was open in modify mode
}

RowColours TFrmMain::lstprofAdvancedCustomDrawItem(const QModelIndex& index) const {
  const QPalette& colours = lstprof->palette();
  if (index.data().toString() == allProfilesCaption) {
    const QColor background =
        lightOr(colours, QColor(249, 247, 244), colours.color(QPalette::AlternateBase));
    return {readableOn(QColor(0, 0, 255), background, colours.color(QPalette::Link)), background};
  }
  return {readableOn(Qt::black, colours.color(QPalette::Base), colours.color(QPalette::Text)),
          QColor()};
}

RowColours TFrmMain::lstkeysAdvancedCustomDrawItem(const QModelIndex& index) const {
  return keywordRowColours(index.row(), lstkeys->palette());
}

// --- scan control ---------------------------------------------------------------------

void TFrmMain::btnscanClick() {
  startScan(true, QString());
}

void TFrmMain::Scanahomefolder1Click() {
  if (btnscan->isHidden()) return;  // a scan runs: "Stop" is shown
  clearFileName(homeDialog());
  if (HD->exec() != QDialog::Accepted) return;
  const QString home = HD->selectedFiles().value(0);
  if (!home.isEmpty()) scanHome(home);
}

void TFrmMain::scanHome(const QString& home) {
  if (const QString problem = homeFolderProblem(home); !problem.isEmpty()) {
    messageBox(this, QMessageBox::Critical, QStringLiteral("Scan a home folder"),
               QStringLiteral("The home folder \"%1\" cannot be read: %2")
                   .arg(QDir::toNativeSeparators(home), problem));
    return;
  }
  // The browsers of a mounted disk or of another account do not run here: only a scan of
  // this user's own home closes them.
  const QString own = QDir::home().canonicalPath();
  const bool ownHome = !own.isEmpty() && QDir(home).canonicalPath() == own;
  startScan(ownHome, home);
}

void TFrmMain::startScan(bool askToClose, const QString& home) {
  if (lstkeys->topLevelItemCount() == 0) {
    messageBox(this, QMessageBox::Critical, QStringLiteral("Error"),
               QStringLiteral("Please select first a profile in the list !"));
    return;
  }
  // A keyword past the matcher's limit would take more memory than a scan should ask for.
  if (const qsizetype tooLong = KeywordMatcher::tooLongKeyword(keywordRows())) {
    messageBox(
        this, QMessageBox::Critical, QStringLiteral("Error"),
        QStringLiteral("Keyword %1 is too long: a keyword may hold at most %2 "
                       "characters.")
            .arg(QString::number(tooLong), QString::number(KeywordMatcher::maxKeywordLength)));
    return;
  }
  // A scan of another home (a mounted disk, another account) closes nothing: its browsers do
  // not run here.
  bool leftOpen = false;
  if (askToClose) {
    int chosen = -1;
    const QMessageBox::StandardButton answer =
        askChoice(this, QMessageBox::Question, QStringLiteral("Close browsers"),
                  QStringLiteral("This action will close all running browsers, do you wan't to "
                                 "continue ?"),
                  QMessageBox::Yes | QMessageBox::No, {scanWithoutClosingCaption}, chosen);
    leftOpen = chosen == 0;
    if (answer != QMessageBox::Yes && !leftOpen) return;
    if (!leftOpen) {
      const CloseResult closed = closeBrowsers();
      if (closed == CloseResult::cancelled) return;
      leftOpen = closed == CloseResult::leftOpen;
    }
  }
  scanLeftBrowsersOpen_ = leftOpen;
  lblstatus->setActivity(QString());

  resultModel->clear();
  giveStatsRows();  // none: the pages hold no rows the list has let go
  scannedHome_ = home.isEmpty() ? QString() : QDir::cleanPath(QDir(home).absolutePath());
  updateRowCounts();
  auto* job = new TScanThread(static_cast<ScanTarget*>(this));
  scanThread = job;
  job->setStrKey(keywordText(keywordRows()));
  job->setLoadOnly(false);
  job->setData(QString());
  job->setVisitRange(cbvisited->range());
  scanKeywordProfiles_ = keywordProfiles_;
  if (!home.isEmpty()) job->setSources(homeSources(home));
  startJob(job);
  btnstop->show();
  btnscan->hide();
}

TFrmMain::CloseResult TFrmMain::closeBrowsers() {
  // Only the browsers whose profile folders hold a store this scan reads are asked, by their
  // windows, and waited for, the window painting but taking no input. Nothing is ended
  // without the user's word (BrowserCloser.h).
  QStringList stores;
  for (const SourceStore& store : listSourceStores()) stores << store.path;
  QElapsedTimer clock;
  clock.start();
  if (browserCloser->askToClose(browserImageNames(), stores) == 0) return CloseResult::closed;
  // The caption names the browsers still open and counts down the seconds of the wait.
  const auto showWaiting = [&] {
    const QStringList open = browserCloser->stillOpen();
    const int seconds = browserCloser->secondsLeft(clock.elapsed());
    p->setCaption(open.isEmpty() || seconds == 0
                      ? QStringLiteral("Waiting for the browsers to close\u2026")
                      : QStringLiteral("Waiting for %1 to close\u2026 %2 s")
                            .arg(open.join(QStringLiteral(", ")))
                            .arg(seconds));
  };
  showWaiting();
  CloseResult result = CloseResult::closed;
  for (;;) {
    BrowserCloser::Wait state = BrowserCloser::Wait::going;
    waitWithoutInput([&] {
      state = browserCloser->poll(clock.elapsed());
      if (state == BrowserCloser::Wait::going) showWaiting();
      return state != BrowserCloser::Wait::going;
    });
    if (state == BrowserCloser::Wait::over) break;
    const StillOpenAnswer answer = askStillOpen(browserCloser->stillOpen());
    if (answer == StillOpenAnswer::wait) {
      browserCloser->waitLonger(clock.elapsed());
    } else if (answer == StillOpenAnswer::endIt) {
      browserCloser->endStillOpen(clock.elapsed());
    } else {
      result = answer == StillOpenAnswer::scanWithoutClosing ? CloseResult::leftOpen
                                                             : CloseResult::cancelled;
      break;
    }
  }
  p->setCaption(QString());
  return result;
}

TFrmMain::StillOpenAnswer TFrmMain::askStillOpen(const QStringList& browsers) {
  // The browser may close meanwhile (its user answered its question): the box is then gone
  // as if Wait had been clicked, and the wait finds it over.
  if (browsers.isEmpty()) return StillOpenAnswer::wait;
  QStringList lines;
  for (const QString& name : browsers)
    lines << QStringLiteral("%1 is still open. It may be asking you something in its window.")
                 .arg(name);
  lines << QString() << QStringLiteral("End it: its most recent visits and open tabs may be lost.");
  const QStringList buttons = {QStringLiteral("Wait"), QStringLiteral("End it"),
                               scanWithoutClosingCaption, QStringLiteral("Cancel")};
  QTimer watch;
  watch.setInterval(250);
  bool closedMeanwhile = false;
  connect(&watch, &QTimer::timeout, this, [&] {
    if (!browserCloser->stillOpen().isEmpty()) return;
    closedMeanwhile = true;
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->close();
  });
  watch.start();
  int chosen = -1;
  askChoice(this, QMessageBox::Warning, QStringLiteral("Close browsers"), lines.join(u'\n'),
            QMessageBox::NoButton, buttons, chosen, 3, true);
  if (closedMeanwhile) return StillOpenAnswer::wait;
  switch (chosen) {
    case 0:
      return StillOpenAnswer::wait;
    case 1:
      return StillOpenAnswer::endIt;
    case 2:
      return StillOpenAnswer::scanWithoutClosing;
    default:
      return StillOpenAnswer::cancel;
  }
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
  TFrmAbout* about = aboutWindow();
  if (!about) return;
  about->show();
  about->raise();
  about->activateWindow();
}

void TFrmMain::openPage(const QString& url) {
  // The namespace is needed: without it the name would find this method and it would call itself
  // without end.
  norvik::openPage(url);
}

void TFrmMain::startJob(TScanThread* job) {
  jobs_.removeAll(QPointer<TScanThread>());
  jobs_.append(job);
  connect(job, &QThread::finished, job, &QObject::deleteLater);
  // A sorted list takes the job's rows after its own and sorts them in once the job is over.
  resultModel->holdOrder();
  connect(job, &QThread::finished, resultModel, &ResultModel::releaseOrder);
  job->setRemoveDuplicates(duplicatesChecked());
  job->start(QThread::HighestPriority);
}

TScanThread* TFrmMain::startLoadJob(const QString& text) {
  return startLoad(new TScanThread(static_cast<ScanTarget*>(this)), text);
}

TScanThread* TFrmMain::startFileLoadJob(const QString& path) {
  auto* job = new LoadFileThread(static_cast<ScanTarget*>(this), path);
  // Sent from the job's thread: the box opens on this one.
  connect(job, &LoadFileThread::readFailed, this,
          [this](const QString& message) { showFileError(this, message); });
  return startLoad(job, QString());
}

TScanThread* TFrmMain::startLoad(TScanThread* job, const QString& text) {
  scannedHome_.clear();  // the rows to come are the file's
  updateRowCounts();
  loadThread = job;
  job->setStrKey(QString());
  job->setLoadOnly(true);
  job->setData(text);
  startJob(job);
  return job;
}

bool TFrmMain::jobRunning() const {
  // A job frees itself once its thread has ended and the calls it handed over have run.
  return std::any_of(jobs_.begin(), jobs_.end(),
                     [](const QPointer<TScanThread>& job) { return !job.isNull(); });
}

bool TFrmMain::stopJobs(int ms) {
  const QDeadlineTimer deadline(ms);
  for (const QPointer<TScanThread>& job : std::as_const(jobs_))
    if (job) job->Terminate();
  bool ended = true;
  for (const QPointer<TScanThread>& job : std::as_const(jobs_))
    if (job && !job->wait(deadline)) ended = false;
  return ended;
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
  if (ordinal < 0 || ordinal >= resultModel->recordCount()) return;
  const QString url = unescapeField(resultModel->record(ordinal).url);
  // An address that is no web page (a local file, a script) is not handed to the system;
  // the status line says why nothing opened.
  if (!pageUrl(url).isValid()) {
    const QString said = QStringLiteral("Only web addresses are opened: %1").arg(url);
    lblstatus->setActivity(said);
    QTimer::singleShot(10000, lblstatus, [status = lblstatus, said] {
      if (status->activity() == said) status->setActivity(QString());
    });
    return;
  }
  openPage(url);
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
  QString name = SD->selectedFiles().value(0);
  if (trimmedText(name).isEmpty()) return;
#ifdef _WIN32
  // Windows' own dialog appends the filter's extension to a report's name typed under another
  // filter: the name typed is the report's.
  if (const QString typed = exportNameTyped(name, SD->selectedNameFilter()); typed != name) {
    name = typed;
    // The dialog asked before replacing the name it gave, not this one.
    if (QFileInfo::exists(name) &&
        !askYesNo(this, QMessageBox::Warning, QStringLiteral("Confirm Save As"),
                  QDir::toNativeSeparators(name) +
                      QStringLiteral(" already exists.\nDo you want to replace it?")))
      return;
  }
#endif
  exportFolder_ = QFileInfo(name).absolutePath();
  if (QString store; isScannedFile(name, &store)) {
    showFileError(
        this, TextFileError{TextFileError::cannotCreate, scannedFileReason(store), name}.message());
    return;
  }
  startExport(name, exportFormatOf(name, SD->selectedNameFilter()));
}

void TFrmMain::startExport(const QString& name, ExportFormat format) {
  if (exportThread_) return;
  // The rows shown (the filter applied), in the order the export writes them: they share
  // the list's rows and bytes, so the list may change while they are written.
  auto* job = new ExportThread(name, format, resultModel->rowsToWrite(), this);
  exportThread_ = job;
  connect(job, &ExportThread::progress, this, [this](qsizetype done) {
    if (exportThread_) p->setPosition(int(std::min<qsizetype>(done, exportThread_->rowCount())));
  });
  connect(job, &ExportThread::ended, this,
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
  if (name.isEmpty()) return;
  loadFolder_ = QFileInfo(name).absolutePath();
  if (ScanDatabase::looksLikeSqliteFile(name))
    startDatabaseLoadJob(name);
  else
    startFileLoadJob(name);
}

TScanThread* TFrmMain::startDatabaseLoadJob(const QString& path) {
  // The scans are listed here, the matches of the one chosen read on the job's thread.
  const auto db = ScanDatabase::openToRead(path);
  if (!db) {
    showFileError(this, db.error().text);
    return nullptr;
  }
  const auto scans = (*db)->scans();
  if (!scans) {
    showFileError(this, scans.error().text);
    return nullptr;
  }
  if (scans->isEmpty()) {
    messageBox(
        this, QMessageBox::Information, QStringLiteral("Load data from file"),
        QStringLiteral("The database \"%1\" holds no scans.").arg(QDir::toNativeSeparators(path)));
    return nullptr;
  }
  QStringList items;
  for (const ScanSummary& scan : *scans) items << scanChoiceText(scan);
  bool ok = false;
  const QString chosen = QInputDialog::getItem(
      this, QStringLiteral("Load data from file"),
      QStringLiteral("Scans kept in %1, newest first:").arg(QFileInfo(path).fileName()), items, 0,
      false, &ok);
  if (!ok) return nullptr;
  auto* job = new LoadDatabaseThread(static_cast<ScanTarget*>(this), path,
                                     scans->at(items.indexOf(chosen)).id);
  connect(job, &LoadDatabaseThread::readFailed, this,
          [this](const QString& message) { showFileError(this, message); });
  loadThread = job;
  startJob(job);
  return job;
}

void TFrmMain::Cleanlist1Click() {
  const auto answer = QMessageBox::warning(
      this, QStringLiteral("Warning"),
      QStringLiteral("This action will erase the whole result list.\r\nAre you sure ?"),
      QMessageBox::Yes | QMessageBox::No);
  if (answer != QMessageBox::Yes) return;
  scannedHome_.clear();
  resultModel->clear();
  giveStatsRows();
}

// --- ScanTarget -----------------------------------------------------------------------

void TFrmMain::progressSetMax(int max) {
  p->setMax(max);
}

void TFrmMain::progressStep(int count) {
  // Moves relative to the present position, so steps add up until progressReset or scanDone puts
  // the bar back to 0.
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
  // A browser left running may not have written its last visits yet.
  lblstatus->setActivity(scanLeftBrowsersOpen_ ? browsersLeftOpenNote : QString());
  btnstop->hide();
  btnscan->show();
  // One box a scan at most: none after the box that said no history could be read.
  const QStringList stores = std::exchange(readInPart_, {});
  if (std::exchange(noHistoryTold_, false) || stores.isEmpty()) return;
  messageBox(this, QMessageBox::Warning, QStringLiteral("History read in part"),
             QStringLiteral("These browser histories could not be read to their end, or not at "
                            "all: only the matches found in them before are listed.\n%1")
                 .arg(stores.join(u'\n')));
}

bool TFrmMain::duplicatesChecked() const {
  return checkdoublons->isChecked();
}

void TFrmMain::expectRows(qsizetype rows) {
  resultModel->reserveRows(rows);
}

void TFrmMain::appendRows(const ResultRows& rows) {
  resultModel->appendRows(rows);
  // Appended rows count as progress too. With the bar at 1000, a batch of 250 moves it to 1250, so
  // the maximum has to include the rows, and the same rows must not be reported again with
  // progressStep.
  progressStep(int(rows.size()));
}

void TFrmMain::appendRowsFound(const ResultRows& rows) {
  resultModel->appendRows(rows);
}

void TFrmMain::dropLastRows(qsizetype count) {
  resultModel->keepFirst(resultModel->recordCount() - int(std::min<qsizetype>(count, INT_MAX)));
  updateRowCounts();
}

void TFrmMain::showStats(int chromec, int ffc, int opc, int iec, int rmc, int cdc) {
  statsWindow();  // made by the first display that ends
  giveStatsRows();
  if (frmStats_) frmStats_->showStats(chromec, ffc, opc, iec, rmc, cdc);
}

void TFrmMain::showStats(const GroupCounts& counts) {
  statsWindow();
  giveStatsRows();
  if (frmStats_) frmStats_->showStats(counts);
}

void TFrmMain::giveStatsRows() {
  if (frmStats_) frmStats_->setRows(resultModel->exportRows(), scanKeywordProfiles_);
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
  readInPart_.append(QStringLiteral("%1 (%2)").arg(
      path, outOfMemory ? QStringLiteral("the memory ran out") : plainSqliteReason(reason)));
}

void TFrmMain::storeChangedWhileRead(const QString& path) {
  readInPart_.append(QStringLiteral("%1 (changed while it was read)").arg(path));
}

void TFrmMain::storeNotCopied(const QString& path, const QString& reason) {
  readInPart_.append(QStringLiteral("%1 (not read: %2)").arg(path, reason));
}

void TFrmMain::folderNotListed(const QString& path, const QString& reason) {
  const QString plain = reason == longPathReason() ? QStringLiteral("too deep a path") : reason;
  readInPart_.append(QStringLiteral("%1 (a folder that could not be listed: %2)").arg(path, plain));
}

void TFrmMain::noStoreCopied(const QString& temporaryFolder, const QString& reason) {
  if (temporaryFolder.isEmpty()) return;
  noHistoryTold_ = true;
  messageBox(this, QMessageBox::Warning, QStringLiteral("No history read"),
             QStringLiteral("Not one browser history could be read: no private copy of a "
                            "history file can be made in the temporary folder \"%1\".\n%2")
                 .arg(temporaryFolder, reason));
}

}  // namespace norvik
