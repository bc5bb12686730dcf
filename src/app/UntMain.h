// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: its bars, lists and buttons, the shared image list, the network menu,
// and the target that scan and load jobs display their results into.
#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>

#include "app/BrowserCloser.h"
#include "profiles/ProfileStore.h"
#include "profiles/ProfilesFolder.h"
#include "profiles/UntKeywords.h"
#include "scan/ScanTarget.h"
#include "widgets/ImageList.h"
#include "widgets/Widgets.h"

class QAction;
class QCheckBox;
class QSettings;
class QFileDialog;
class QLabel;
class QMenu;
class QShortcut;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace norvik {

class TFrmAbout;
class TFrmKey;
class TFrmStats;
class GlowLabel;
class GradientImage;
class Panel;
class ResultModel;
class FilterBox;
class ResultView;
class TScanThread;
class VisitedBox;
class Splitter;
class StatusLine;
class TVistaProBar;
class ExportThread;
enum class ExportEnd;
enum class ExportFormat;

class TFrmMain : public QWidget, public ScanTarget, public ProfileLists {
  Q_OBJECT

 public:
  explicit TFrmMain(QWidget* parent = nullptr);
  ~TFrmMain() override;

  // The profiles folder; "Profiles" beside the program unless set before the first showing.
  void setProfilesFolder(const QString& folder);
  // The folder that the program's start found or made (findProfilesFolder); when none could
  // be had, "Can't find profiles" also names the user's folder that could not be made, and why.
  void setProfilesFolder(const ProfilesFolder& found);
  const ProfileStore& profileStore() const override { return profiles_; }

  // How the window ends the browsers before a scan. Tests put a recorder here.
  std::unique_ptr<BrowserCloser> browserCloser;
  // How long the window waits at least after asking the browsers to close, in milliseconds.
  static constexpr int browserWait = BrowserCloser::minimumWait;
  // The answer of "Close browsers", and of the box about a browser still open, that scans
  // with the browsers running; and what the status line says after such a scan.
  static inline const QString scanWithoutClosingCaption = QStringLiteral("Scan without closing");
  static inline const QString browsersLeftOpenNote =
      QStringLiteral("Browsers left open: visits of their last seconds may be missing");

  // What the window keeps between runs: its place and size, the splitters, the result list's
  // columns and sort, the profile last selected, the folders of Export and Load and "Remove
  // duplicates entries". Read once before the first showing; written when the window
  // closes. Without settings (the tests' windows) nothing is kept. Values that cannot be
  // read, or a place that no longer fits a screen, leave the starting layout.
  void setSettings(std::unique_ptr<QSettings> settings);
  void restoreSettings(QSettings& settings);
  void saveSettings(QSettings& settings) const;
  // The starting size and splitter places, fitted to the available area of the window's
  // screen, the frame taking `frame` of it.
  void applyStartLayout(QSize frame = QSize());
  int keywordsHeight() const { return keywordsHeight_; }
  int profilesWidth() const { return profilesWidth_; }

  // The secondary windows, owned by this one. Once they are wanted (createWindows), each is
  // made the first time it is asked for, not before this window's first paint; a window that
  // never wants them (most tests' bare one) has none and opens none.
  void wantWindows() { windowsWanted_ = true; }
  TFrmKey* keyWindow();
  TFrmAbout* aboutWindow();
  TFrmStats* statsWindow();

  // Hands an address to the system's default browser; only web addresses are opened.
  void openPage(const QString& url);

  // Starts a job that has been set up, at the highest priority; it frees itself when it
  // ends. Every job started here counts for jobRunning().
  void startJob(TScanThread* job);
  // A load-only job that displays the record text, kept in loadThread, started.
  TScanThread* startLoadJob(const QString& text);
  // A load-only job that reads the dump file on its own thread and displays it, kept in
  // loadThread, started. A file that cannot be read gets the common error box, no rows and
  // no statistics.
  TScanThread* startFileLoadJob(const QString& path);
  // A Norvik database file: the user chooses one of its scans, whose matches are loaded;
  // nothing when there is none or the choice is cancelled.
  TScanThread* startDatabaseLoadJob(const QString& path);
  // Whether any job started here is still running, or has calls onto this window unread.
  bool jobRunning() const;
  // Asks every job started here to stop and waits up to `ms` milliseconds for their threads
  // to end; whether they all did. What they had not handed over is never shown.
  bool stopJobs(int ms);
  // How long the window waits for its jobs as it closes.
  static constexpr int jobEndWait = 10000;
  // Whether an export is under way (from its start until its end's box is closed); the
  // window takes no other export meanwhile, and Stop stops it.
  bool exportRunning() const { return exportThread_ != nullptr; }
  // Starts the export of the rows shown to that file in that form, as "Export data to file"
  // does once its dialog is answered.
  void startExport(const QString& name, ExportFormat format);

  // ScanTarget: what a job sees of this window. Runs on the main thread.
  void progressSetMax(int max) override;
  void progressStep(int count) override;
  void progressReset() override;
  void scanDone() override;
  // Whether "Remove duplicates entries" is checked: what each job is told as it starts.
  bool duplicatesChecked() const;
  void expectRows(qsizetype rows) override;
  void appendRows(const ResultRows& rows) override;
  void appendRowsFound(const ResultRows& rows) override;
  void dropLastRows(qsizetype count) override;
  void appendRows(const QList<ResultRow>& rows) { appendRows(ResultRows::fromRows(rows)); }
  void showStats(int chromec, int ffc, int opc, int iec, int rmc, int cdc) override;
  void showStats(const GroupCounts& counts) override;
  // A scan that could copy not one store because the temporary folder refused says so in a
  // warning box, and then in no other box: the stores passed over one by one go unnamed.
  void noStoreCopied(const QString& temporaryFolder, const QString& reason) override;
  // A loaded file whose display ended at a line that is no record says so in a warning box
  // titled "Load data from file", after the statistics: the file, the line, the rows loaded.
  void loadStopped(const QString& fileName, qsizetype lineNumber, qsizetype rows) override;
  // Every store that could not be read to its end or at all (memory ran out, damaged, no
  // history database, changed while read, passed over for want of a copy) and every folder
  // that could not be listed is named with its reason in one warning box, "History read in
  // part", once the scan is done. A store locked, empty or of another kind is never told.
  void storeCutShort(const QString& path, const QString& reason, bool outOfMemory) override;
  void storeChangedWhileRead(const QString& path) override;
  void storeNotCopied(const QString& path, const QString& reason) override;
  void folderNotListed(const QString& path, const QString& reason) override;
  // The status line names the store being read while the scan runs.
  void storeStarted(int number, int total, int group, const QString& path) override;
  QObject* targetContext() override { return this; }

  // The shared image list.
  ImageList img;

 private:
  // The window's own controls, actions, dialogs and keys: from outside it they are found by
  // their object names, each its field's name ("pvisited" for cbvisited, its choice being
  // "cbvisited").

  // Top bar.
  Panel* ptop;
  GradientImage* Image4;
  QToolButton* SpeedButton2;
  QLabel* Label1;
  QCheckBox* checkdoublons;
  QToolButton* btnnet;
  // Result list, its filter box above it (Ctrl+F goes to it, Escape in it clears it) and, under
  // it, the status line: the rows of each browser and in all, and while a scan runs the store
  // it reads.
  FilterBox* edtfilter;
  QAction* Filter1;
  // The "Visited" choice right of the filter box: the range of last visits of the next scan
  // and of the rows listed.
  VisitedBox* cbvisited;
  ResultModel* resultModel;
  ResultView* lstresult;
  StatusLine* lblstatus;
  // Keyword header, splitter and keyword panel.
  Panel* Panel5;
  GradientImage* Image3;
  GlowLabel* lblkey;
  Splitter* Splitter1;
  Panel* pkeywords;
  QTreeWidget* lstprof;
  Splitter* Splitter2;
  QTreeWidget* lstkeys;
  // Bottom bar.
  Panel* pbottom;
  GradientImage* Image2;
  TVistaProBar* p;
  Panel* Panel3;
  GradientImage* Image1;
  QToolButton* btnabout;
  QToolButton* btnscan;
  QToolButton* btnstop;
  // Pop-up menus and dialogs.
  QMenu* popprof;
  QAction* Editprofile1;
  QAction* Deleteprofile1;
  QMenu* popnet;
  QAction* Facebook1;
  QAction* witter1;
  QAction* Youtube1;
  QAction* Linkedin1;
  QAction* Google1;
  QAction* N1;
  QAction* Officialwebsite1;
  QMenu* popresult;
  QAction* Openinbrowser1;
  QAction* CopyTitle1;
  QAction* CopyURL1;
  QAction* Copyselectedrows1;
  QAction* Exportdatatofile1;
  QAction* Loaddatafromfile1;
  QAction* Cleanlist1;
  // "Scan a home folder…" (Ctrl+Shift+O): a scan of another user's home, as norvik-scan
  // --home reads it; its folder chooser is made the first time.
  QAction* Scanahomefolder1;
  QFileDialog* HD = nullptr;
  // The save and open dialogs of the result list, made the first time Export or Load is
  // used (building them is most of what start-up would cost otherwise): null until then.
  QFileDialog* SD = nullptr;
  QFileDialog* OD = nullptr;
  // The window's keys: F5 Scan (while "Scan" is shown), Escape Stop (while "Stop" is shown;
  // a control with the focus that takes Escape itself keeps it), Ctrl+N "Create a new
  // keyword category". Ctrl+E and Ctrl+O are those of "Export data to file" and "Load data
  // from file", Ctrl+C that of "Copy selected rows" in the result list.
  QShortcut* scanKey;
  QShortcut* stopKey;
  QShortcut* newKey;

 public:
  // HD, made when it does not exist yet.
  QFileDialog* homeDialog();
  // The home the rows listed were read from; empty after a scan of this user's histories.
  QString scannedHome() const { return scannedHome_; }
  // SD and OD, made when they do not exist yet.
  QFileDialog* saveDialog();
  QFileDialog* openDialog();

  // The found-paths list of one profile listing.
  QStringList strList;
  // The scan job and the load job started last; they read null once the job is gone.
  QPointer<TScanThread> scanThread;
  QPointer<TScanThread> loadThread;

 public slots:
  // Profiles and keywords lists.
  void FormShow();
  void refreshProfiles() override;
  void lstprofClick();
  void popprofPopup();
  void Editprofile1Click();
  void Deleteprofile1Click();
  void SpeedButton2Click();
  // Scan control.
  void btnscanClick();
  void btnstopClick();
  void Scanahomefolder1Click();
  // Scans the home folder `home` as Scan does this user's: the browsers are only asked to
  // close when it is this user's own home. A folder that cannot be read is said, and not
  // scanned.
  void scanHome(const QString& home);

 public:
  // The colours of a row, asked for whenever it is painted.
  RowColours lstprofAdvancedCustomDrawItem(const QModelIndex& index) const;
  RowColours lstkeysAdvancedCustomDrawItem(const QModelIndex& index) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  // A new font places the top bar's controls anew (placeTopBar).
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private slots:
  void FormResize();
  void btnnetClick();
  void btnaboutClick();
  void Facebook1Click();
  void witter1Click();
  void Youtube1Click();
  void Linkedin1Click();
  void Google1Click();
  void Officialwebsite1Click();
  void Openinbrowser1Click();
  void CopyTitle1Click();
  void CopyURL1Click();
  void Copyselectedrows1Click();
  void Exportdatatofile1Click();
  void Loaddatafromfile1Click();
  void Cleanlist1Click();

 private:
  void createTopBar();
  // The create button, the divider and the check box in the top bar, and the window's
  // smallest size, for the captions' widths in the window's font.
  void placeTopBar();
  bool built_ = false;  // every control made: a font change may place them
  void createResultList();
  void createKeywordPanel();
  void createBottomBar();
  void createMenus();
  void createKeys();
  void alignControls();  // docking
  void fitFrameToScreen();
  // Enables F5 and Escape as "Scan" and "Stop" are shown.
  void followScanButtons();
  void updateRowCounts();
  // Opens the address of the row appended at `ordinal`, as "Open in browser" does.
  void openRecord(int ordinal);
  // Lists the profiles: "All profiles" and one row per profile, or the missing-folder box.
  void fillProfiles();
  QTreeWidgetItem* selectedProfile() const;
  // A row of lstprof: its caption and the file it was listed from (kept as item data).
  static ProfileRow profileRow(const QTreeWidgetItem* item);
  QList<ProfileRow> profileRows() const;
  QStringList keywordRows() const;
  void showKeywords(const QStringList& keywords);
  void showEditor();
  TScanThread* startLoad(TScanThread* job, const QString& text);
  // Scan's steps from the keywords' check on: the question and the browsers' closing only
  // when `askToClose`; the sources of `home`, or this user's when it is empty.
  void startScan(bool askToClose, const QString& home);

  QList<QPointer<TScanThread>> jobs_;     // every job started, until it is gone
  ExportThread* exportThread_ = nullptr;  // the export under way
  // Its end: the progress bar and the buttons as before, then the box that says how it ended.
  void exportEnded(ExportEnd end, const QString& message);
  int keywordsHeight_;
  int profilesWidth_;
  int dragStartSize_ = 0;
  // A press in the profiles list is being handled; it made another row current; that row's
  // keywords were shown once the press was done, so its click shows them no second time.
  bool profilePressing_ = false;
  bool profileMovedInPress_ = false;
  bool profileShownForPress_ = false;
  ProfileStore profiles_;
  QString profilesUserFolder_, profilesProblem_;  // why no folder of the user's could be made
  bool shown_ = false;
  std::unique_ptr<QSettings> settings_;
  bool placeKept_ = false;  // the place and size came from the settings
  QString lastProfile_;     // the profile to select at the first listing
  QString exportFolder_, loadFolder_;
  QStringList cutShortByMemory_;       // stores of the scan under way cut short by memory
  bool scanLeftBrowsersOpen_ = false;  // the scan under way was started with browsers running

  // Closes the browsers before a scan: closed, or left open to scan all the same, or the
  // scan cancelled.
  enum class CloseResult { closed, leftOpen, cancelled };
  CloseResult closeBrowsers();
  enum class StillOpenAnswer { wait, endIt, scanWithoutClosing, cancel };
  // Asks what to do about the browsers still open after the wait, in a box above them.
  StillOpenAnswer askStillOpen(const QStringList& browsers);
  // The stores and folders of the scan under way that were read in part or not at all, each
  // with its reason in plain words; whether the scan said already that it read none.
  QStringList readInPart_;
  bool noHistoryTold_ = false;
  QString scannedHome_;
  bool windowsWanted_ = false;
  TFrmKey* frmKey_ = nullptr;  // the secondary windows, once made
  TFrmAbout* frmAbout_ = nullptr;
  TFrmStats* frmStats_ = nullptr;
  // The profiles each keyword listed came from (every profile's under "All profiles"), and
  // those of the keywords of the scan under way or last ended.
  QHash<QString, QStringList> keywordProfiles_, scanKeywordProfiles_;
  // The statistics' pages count the rows listed.
  void giveStatsRows();
};

}  // namespace norvik
