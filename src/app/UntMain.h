// The main window: its bars, lists and buttons, the shared image list, the network menu,
// and the target that scan and load jobs display their results into.
#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "scan/ScanTarget.h"
#include "widgets/ImageList.h"

class QAction;
class QCheckBox;
class QFileDialog;
class QLabel;
class QMenu;
class QToolButton;
class QTreeWidget;

namespace norvik {

class TFrmAbout;
class TFrmKey;
class TFrmStats;
class TGlowLabel;
class TGradientImage;
class TPanel;
class TResultModel;
class TResultView;
class TScanThread;
class TSplitter;
class TVistaProBar;

class TFrmMain : public QWidget, public TScanTarget {
  Q_OBJECT

 public:
  explicit TFrmMain(QWidget* parent = nullptr);
  ~TFrmMain() override;

  // The secondary windows, created after this one and owned by it.
  void setWindows(TFrmKey* key, TFrmAbout* about, TFrmStats* stats);
  TFrmKey* FrmKey = nullptr;
  TFrmAbout* FrmAbout = nullptr;
  TFrmStats* FrmStats = nullptr;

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
  // Whether any job started here is still running.
  bool jobRunning() const;

  // TScanTarget: what a job sees of this window. Runs on the main thread.
  void progressSetMax(int max) override;
  void progressStep(int count) override;
  void progressReset() override;
  void scanDone() override;
  bool duplicatesChecked() override;
  void appendRows(const QList<ResultRow>& rows) override;
  void showStats(int chromec, int ffc, int opc, int iec, int rmc, int cdc) override;
  void showStats(const GroupCounts& counts) override;
  QObject* targetContext() override { return this; }

  // The shared image list.
  TImageList img;

  // Top bar.
  TPanel* ptop;
  TGradientImage* Image4;
  QToolButton* SpeedButton2;
  QLabel* Label1;
  QCheckBox* checkdoublons;
  QToolButton* btnnet;
  // Result list.
  TResultModel* resultModel;
  TResultView* lstresult;
  // Keyword header, splitter and keyword panel.
  TPanel* Panel5;
  TGradientImage* Image3;
  TGlowLabel* lblkey;
  TSplitter* Splitter1;
  TPanel* pkeywords;
  QTreeWidget* lstprof;
  TSplitter* Splitter2;
  QTreeWidget* lstkeys;
  // Bottom bar.
  TPanel* pbottom;
  TGradientImage* Image2;
  TVistaProBar* p;
  TPanel* Panel3;
  TGradientImage* Image1;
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
  QAction* Exportdatatofile1;
  QAction* Loaddatafromfile1;
  QAction* Cleanlist1;
  QFileDialog* SD;
  QFileDialog* OD;

  // The found-paths list of one profile listing.
  QStringList strList;
  // The scan job and the load job started last; they read null once the job is gone.
  QPointer<TScanThread> scanThread;
  QPointer<TScanThread> loadThread;

 protected:
  void resizeEvent(QResizeEvent* event) override;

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
  void Exportdatatofile1Click();
  void Loaddatafromfile1Click();
  void Cleanlist1Click();

 private:
  void createTopBar();
  void createResultList();
  void createKeywordPanel();
  void createBottomBar();
  void createMenus();
  void alignControls();  // docking
  TScanThread* startLoad(TScanThread* job, const QString& text);

  QList<QPointer<TScanThread>> jobs_;  // every job started, until it is gone
  int keywordsHeight_;
  int profilesWidth_;
  int dragStartSize_ = 0;
};

}  // namespace norvik
