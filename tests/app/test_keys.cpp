// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's keyboard: the window's keys and what each does, Tab through every control
// and button, the focus frame, Space and Enter on a button, Enter and a double-click on a
// result row, and the keywords list following the arrow keys in the profiles list.
#include <gtest/gtest.h>

#include <qpa/qwindowsysteminterface.h>

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>

#include "AppTest.h"
#include "app/UntAbout.h"
#include "profiles/UntKeywords.h"
#include "results/ResultModel.h"
#include "results/ResultView.h"
#include "scan/ScanTestSupport.h"
#include "scan/UntScanThread.h"
#include "widgets/Widgets.h"

namespace norvik::test {

namespace {

// A line edit that keeps Escape for itself, as a filter box that clears on Escape does.
class EscapeLineEdit : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;
  int escapes = 0;

 protected:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::ShortcutOverride &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      event->accept();
      return true;
    }
    return QLineEdit::event(event);
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape) {
      ++escapes;
      event->accept();
      return;
    }
    QLineEdit::keyPressEvent(event);
  }
};

class KeysTest : public WindowsTest {
 protected:
  void SetUp() override {
    WindowsTest::SetUp();
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
  }
  // The key typed into the control that has the focus (the window itself if none has). The
  // window is made the active one again first: the offscreen platform leaves a box or dialog
  // that closed the active window.
  void type(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    if (QGuiApplication::focusWindow() != main->windowHandle()) {
      QWidget* focus = main->focusWidget();
      QWindowSystemInterface::handleWindowActivated<QWindowSystemInterface::SynchronousDelivery>(
          main->windowHandle(), Qt::ActiveWindowFocusReason);
      ASSERT_EQ(QGuiApplication::focusWindow(), main->windowHandle());
      if (focus) focus->setFocus();
    }
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : main.get();

    QTest::keyClick(target, Qt::Key(key), modifiers);
  }
  // Shows "Stop" in place of "Scan", as a running scan does.
  void showStop() {
    widget<QToolButton>(*main, "btnscan")->hide();
    widget<QToolButton>(*main, "btnstop")->show();
  }
  void fillList() {
    main->appendRows({{"kw", "Title; one", "http://one.example/a;b", 1},
                      {"kw", "Title two", "http://two.example/", 0},
                      {"kw2", "Title three", "http://three.example/", 0}});
  }
};

}  // namespace

// What each key does, with the control that has the focus and the state it is pressed in.
TEST_F(KeysTest, EveryKeyOfTheWindowDoesWhatItsButtonOrItemDoes) {
  auto* btnstop = widget<QToolButton>(*main, "btnstop");
  auto* btnscan = widget<QToolButton>(*main, "btnscan");
  writeProfile("P", {"kw"});
  main->refreshProfiles();
  const QString closeQuestion =
      QStringLiteral("This action will close all running browsers, do you wan't to continue ?");
  const QString stopQuestion =
      QStringLiteral("This action will cancel the scan process\r\nAre you sure ?");
  struct Case {
    const char* what;
    std::function<void()> before;  // the state and the focus
    int key;
    Qt::KeyboardModifiers modifiers;
    QList<ModalAnswers::Step> answers;
    QStringList titles;  // the boxes and dialogs that opened, in order
    std::function<void()> check;
  };
  const Case cases[] = {
      {"F5 without keywords: Scan's error box",
       [] {},
       Qt::Key_F5,
       Qt::NoModifier,
       {ModalAnswers::click(QMessageBox::Ok)},
       {"Error"},
       [] {}},
      {"F5 with keywords: Scan's question",
       [&] { clickProfile("P"); },
       Qt::Key_F5,
       Qt::NoModifier,
       {ModalAnswers::click(QMessageBox::No)},
       {"Close browsers"},
       [&] {
         EXPECT_EQ(boxes->seen.value(0).text, closeQuestion);
         EXPECT_TRUE(main->scanThread.isNull());  // No: no scan
         EXPECT_TRUE(closer->calls.isEmpty());
       }},
      {"F5 while Stop is shown: nothing",
       [&] { showStop(); },
       Qt::Key_F5,
       Qt::NoModifier,
       {},
       {},
       [&] { EXPECT_TRUE(btnstop->isVisible()); }},
      {"Escape while Stop is shown, No: the scan goes on",
       [&] { showStop(); },
       Qt::Key_Escape,
       Qt::NoModifier,
       {ModalAnswers::click(QMessageBox::No)},
       {"Warning"},
       [&] {
         EXPECT_EQ(boxes->seen.value(0).text, stopQuestion);
         EXPECT_TRUE(btnstop->isVisible());
       }},
      {"Escape while Stop is shown, Yes: Scan is back",
       [&] { showStop(); },
       Qt::Key_Escape,
       Qt::NoModifier,
       {ModalAnswers::click(QMessageBox::Yes)},
       {"Warning"},
       [&] {
         EXPECT_TRUE(btnscan->isVisible());
         EXPECT_FALSE(btnstop->isVisible());
       }},
      {"Escape while Scan is shown: nothing",
       [] {},
       Qt::Key_Escape,
       Qt::NoModifier,
       {},
       {},
       [&] { EXPECT_TRUE(btnscan->isVisible()); }},
      {"Escape in the result list while Stop is shown: Stop's question",
       [&] {
         showStop();
         widget<ResultView>(*main, "lstresult")->setFocus();
       },
       Qt::Key_Escape,
       Qt::NoModifier,
       {ModalAnswers::click(QMessageBox::No)},
       {"Warning"},
       [] {}},
      {"Ctrl+N: the editor in create mode",
       [] {},
       Qt::Key_N,
       Qt::ControlModifier,
       {},
       {},
       [&] {
         ASSERT_TRUE(main->keyWindow()->isVisible());
         EXPECT_EQ(widget<QToolButton>(*main->keyWindow(), "spbtn")->text(), "Create");
         main->keyWindow()->hide();
       }},
      {"Ctrl+E: Export's save dialog",
       [] {},
       Qt::Key_E,
       Qt::ControlModifier,
       {ModalAnswers::cancel()},
       {"QFileDialog"},
       [&] {
         ASSERT_NE(main->findChild<QFileDialog*>(QStringLiteral("SD")), nullptr);
         EXPECT_EQ(main->findChild<QFileDialog*>(QStringLiteral("OD")), nullptr);
       }},
      {"Ctrl+O: Load's open dialog",
       [] {},
       Qt::Key_O,
       Qt::ControlModifier,
       {ModalAnswers::cancel()},
       {"QFileDialog"},
       [&] { EXPECT_NE(main->findChild<QFileDialog*>(QStringLiteral("OD")), nullptr); }},
      {"Ctrl+E in the profiles list: Export all the same",
       [&] { widget<QTreeWidget>(*main, "lstprof")->setFocus(); },
       Qt::Key_E,
       Qt::ControlModifier,
       {ModalAnswers::cancel()},
       {"QFileDialog"},
       [] {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    btnstop->hide();
    btnscan->show();
    widget<QTreeWidget>(*main, "lstkeys")->clear();
    main->setFocus();
    boxes->seen.clear();
    c.before();
    for (const auto& step : c.answers) boxes->then(step);
    type(c.key, c.modifiers);
    EXPECT_EQ(boxes->pending(), 0);
    // A box by its title, a file dialog by its kind.
    QStringList seen;
    for (const ModalAnswers::Seen& window : boxes->seen)
      seen << (window.className == "QFileDialog" ? window.className : window.title);
    EXPECT_EQ(seen, c.titles);
    c.check();
  }
}

// A control with the focus that takes Escape itself (a filter box) keeps it: Stop is not asked.
TEST_F(KeysTest, EscapeInAControlThatTakesItIsThatControlsOwn) {
  auto* edit = new EscapeLineEdit(main.get());
  edit->setGeometry(0, 0, 100, 20);
  edit->show();
  edit->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), edit);
  showStop();
  type(Qt::Key_Escape);
  EXPECT_EQ(edit->escapes, 1);
  EXPECT_TRUE(boxes->seen.isEmpty());
  EXPECT_TRUE(widget<QToolButton>(*main, "btnstop")->isVisible());
  // Out of it, Escape is Stop again.
  widget<ResultView>(*main, "lstresult")->setFocus();
  boxes->then(ModalAnswers::click(QMessageBox::No));
  type(Qt::Key_Escape);
  EXPECT_EQ(boxes->titles(), QStringList({"Warning"}));
  delete edit;
}

// During a real scan: F5 does nothing, Escape asks Stop's question and stops the scan.
TEST_F(KeysTest, EscapeStopsARunningScanAfterItsQuestion) {
  makeLargeHistory(storePlaces(home->path(), home->configPath()).chrome + "Default/History",
                   1000000, "A page about kw");
  writeProfile("P", {"kw"});
  main->refreshProfiles();
  clickProfile("P");
  boxes->then(ModalAnswers::click(QMessageBox::Yes));
  type(Qt::Key_F5);
  QPointer<TScanThread> job = main->scanThread;
  ASSERT_FALSE(job.isNull()) << "F5 started no scan";
  ASSERT_TRUE(waitFor([&] { return widget<TVistaProBar>(*main, "p")->position() > 0; }, 30000))
      << "no row was read";
  type(Qt::Key_F5);  // Scan is hidden: no second scan
  EXPECT_EQ(main->scanThread, job);

  boxes->then(ModalAnswers::click(QMessageBox::No));
  type(Qt::Key_Escape);
  ASSERT_EQ(boxes->seen.size(), 2);
  EXPECT_EQ(boxes->seen[1].title, "Warning");
  ASSERT_FALSE(job.isNull());
  EXPECT_FALSE(job->Terminated());

  boxes->then(ModalAnswers::click(QMessageBox::Yes));
  type(Qt::Key_Escape);
  EXPECT_TRUE(widget<QToolButton>(*main, "btnscan")->isVisible());
  ASSERT_TRUE(waitFor([&] { return job.isNull(); }, 30000)) << "the stopped scan did not end";
  EXPECT_EQ(widget<ResultModel>(*main, "resultModel")->recordCount(), 0);
}

// Ctrl+A in the list selects every row; Ctrl+C there copies them all, as "Copy selected rows".
TEST_F(KeysTest, CtrlAAndCtrlCInTheListSelectAndCopyEveryRow) {
  auto* lstresult = widget<ResultView>(*main, "lstresult");
  fillList();
  lstresult->setFocus();
  type(Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(lstresult->selectionModel()->selectedRows().size(), 3);
  QGuiApplication::clipboard()->setText("before");
  type(Qt::Key_C, Qt::ControlModifier);
  // Shown by group: Chrome's two rows first, then Firefox's.
  EXPECT_EQ(QGuiApplication::clipboard()->text(),
            "Type\tTitle\tURL\tLast visit\tVisits\tProfile\n"
            "kw\tTitle two\thttp://two.example/\t\t\t\n"
            "kw2\tTitle three\thttp://three.example/\t\t\t\n"
            "kw\tTitle; one\thttp://one.example/a;b\t\t\t\n");
  // Nothing selected: the clipboard stays.
  lstresult->clearSelection();
  QGuiApplication::clipboard()->setText("before");
  type(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
}

// Tab goes through every control and button, top to bottom and left to right, passing over
// the hidden one of Scan and Stop, and Shift+Tab back.
TEST_F(KeysTest, TabReachesEveryButtonInASensibleOrder) {
  auto* SpeedButton2 = widget<QToolButton>(*main, "SpeedButton2");
  fillList();
  writeProfile("P", {"kw"});
  main->refreshProfiles();
  SpeedButton2->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), SpeedButton2);
  auto walk = [&](Qt::KeyboardModifiers modifiers) {
    QStringList order;
    for (int i = 0; i < 11; ++i) {
      order << QApplication::focusWidget()->objectName();
      type(Qt::Key_Tab, modifiers);
    }
    return order;
  };
  // The "Visited" choice right after the filter box, on its row.
  const QStringList idle = {"SpeedButton2", "checkdoublons", "btnnet",      "edtfilter",
                            "cbvisited",    "lstresult",     "lstprof",     "lstkeys",
                            "btnabout",     "btnscan",       "SpeedButton2"};
  EXPECT_EQ(walk(Qt::NoModifier), idle);
  showStop();
  SpeedButton2->setFocus();
  QStringList scanning = idle;
  scanning[9] = "btnstop";
  EXPECT_EQ(walk(Qt::NoModifier), scanning);
  SpeedButton2->setFocus();
  QStringList back = {"SpeedButton2", "btnstop",       "btnabout",    "lstkeys",
                      "lstprof",      "lstresult",     "cbvisited",   "edtfilter",
                      "btnnet",       "checkdoublons", "SpeedButton2"};
  EXPECT_EQ(walk(Qt::ShiftModifier), back);
}

// A button with the focus shows a frame of the focus colour; one without does not.
TEST_F(KeysTest, AButtonWithTheFocusShowsAFocusFrame) {
  for (QToolButton* button :
       {widget<QToolButton>(*main, "SpeedButton2"), widget<QToolButton>(*main, "btnnet"),
        widget<QToolButton>(*main, "btnabout"), widget<QToolButton>(*main, "btnscan")}) {
    SCOPED_TRACE(button->objectName().toStdString());
    widget<ResultView>(*main, "lstresult")->setFocus();
    const QImage without = button->grab().toImage();
    button->setFocus();
    ASSERT_TRUE(button->hasFocus());
    const QImage with = button->grab().toImage();
    const QPoint edge(button->width() / 2, 1);  // the frame's top line, above the caption
    EXPECT_EQ(with.pixelColor(edge), SpeedButton::focusColour());
    EXPECT_NE(without.pixelColor(edge), SpeedButton::focusColour());
  }
  // The tooltip names the key where the button has one.
  EXPECT_EQ(widget<QToolButton>(*main, "btnscan")->toolTip(), "Scan (F5)");
  EXPECT_EQ(widget<QToolButton>(*main, "SpeedButton2")->toolTip(),
            "Create a new keyword category (Ctrl+N)");
  EXPECT_EQ(widget<QToolButton>(*main, "btnstop")->toolTip(), "Stop (Esc)");
}

// Space, Enter and Return press the button that has the focus.
TEST_F(KeysTest, SpaceEnterAndReturnPressTheButtonThatHasTheFocus) {
  for (int key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
    SCOPED_TRACE(key);
    main->aboutWindow()->hide();
    widget<QToolButton>(*main, "btnabout")->setFocus();
    type(key);
    EXPECT_TRUE(main->aboutWindow()->isVisible());
    // Scan: its error box, since no profile is chosen.
    widget<QToolButton>(*main, "btnscan")->setFocus();
    boxes->then(ModalAnswers::click(QMessageBox::Ok));
    type(key);
    EXPECT_EQ(boxes->pending(), 0);
  }
  EXPECT_EQ(boxes->titles(), QStringList({"Error", "Error", "Error"}));
}

// Enter or Return on a row, or a double-click on it, opens its address as "Open in browser"
// does (the entry's own text); on a group header Enter folds and unfolds the group, as a click.
TEST_F(KeysTest, EnterAndADoubleClickOpenARowAndEnterFoldsAGroup) {
  fillList();
  ResultView& view = *widget<ResultView>(*main, "lstresult");
  const ResultModel& model = *widget<ResultModel>(*main, "resultModel");
  UrlCatcher catcher;
  view.setFocus();
  view.setCurrentIndex(model.indexOfRecord(0, 1));
  type(Qt::Key_Return);
  view.setCurrentIndex(model.indexOfRecord(2, 2));
  type(Qt::Key_Enter, Qt::KeypadModifier);
  QApplication::processEvents();
  const QRect row = view.visualRect(model.indexOfRecord(1, 1));
  // A first click, as the pointer gives before a double-click; the click itself opens nothing.
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, row.center());
  EXPECT_EQ(catcher.opened.size(), 2);
  QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, row.center());
  EXPECT_EQ(catcher.opened,
            QList<QUrl>({QUrl("http://one.example/a;b"), QUrl("http://three.example/"),
                         QUrl("http://two.example/")}));

  catcher.opened.clear();
  view.setCurrentIndex(model.groupIndex(0));
  type(Qt::Key_Return);
  EXPECT_TRUE(view.isGroupFolded(0));
  EXPECT_EQ(model.groupRowIndex(0, 0), QModelIndex());
  view.setCurrentIndex(model.groupIndex(0));
  type(Qt::Key_Return);
  EXPECT_FALSE(view.isGroupFolded(0));
  EXPECT_TRUE(catcher.opened.isEmpty());
}

// The keywords list follows the current row of the profiles list when arrow keys move it, and
// Scan then searches for the keywords of that row.
TEST_F(KeysTest, TheKeywordsFollowTheArrowKeysAndScanUsesThem) {
  auto* lstkeys = widget<QTreeWidget>(*main, "lstkeys");
  auto* lstprof = widget<QTreeWidget>(*main, "lstprof");
  writeProfile("A", {"alpha"});
  writeProfile("B", {"beta", "b2"});
  makeChromiumHistory(storePlaces(home->path(), home->configPath()).chrome + "Default/History",
                      {{"http://alpha.example/", "a"}, {"http://beta.example/", "b"}});
  main->refreshProfiles();
  clickProfile("A");
  ASSERT_EQ(captions(lstkeys), QStringList({"alpha"}));
  lstprof->setFocus();
  type(Qt::Key_Down);
  EXPECT_EQ(lstprof->currentItem()->text(0), "B");
  EXPECT_EQ(captions(lstkeys), QStringList({"beta", "b2"}));
  // The row shown is marked, as after a click.
  EXPECT_EQ(lstprof->currentItem()->icon(0).cacheKey(), main->img.icon(3).cacheKey());
  type(Qt::Key_Up);
  type(Qt::Key_Up);
  EXPECT_EQ(lstprof->currentItem()->text(0), "All profiles");
  EXPECT_EQ(captions(lstkeys), QStringList({"alpha", "beta", "b2"}));
  type(Qt::Key_End);
  EXPECT_EQ(captions(lstkeys), QStringList({"beta", "b2"}));

  scanAndWait();
  EXPECT_EQ(groupRows(*widget<ResultModel>(*main, "resultModel"), 0),
            QStringList({"beta|b|http://beta.example/"}));
}

// A click shows the row's keywords once, whether or not it made the row current: a profile
// whose file is gone says so in one box.
TEST_F(KeysTest, AClickShowsTheKeywordsOnceAndTheFollowingAddsNoSecondBox) {
  writeProfile("A", {"a"});
  writeProfile("B", {"b"});
  main->refreshProfiles();
  clickProfile("A");
  ASSERT_TRUE(QFile::remove(profilesFolder() + "/B.nvk"));
  boxes->then(ModalAnswers::click(QMessageBox::Ok));
  clickProfile("B");
  runQueuedWork();  // what a press leaves for later has run
  EXPECT_EQ(boxes->titles(), QStringList({"Load profile error"}));
  EXPECT_EQ(captions(widget<QTreeWidget>(*main, "lstkeys")), QStringList({"a"}));
  // The same row clicked again: its keywords are read again, as every click does.
  boxes->then(ModalAnswers::click(QMessageBox::Ok));
  clickProfile("B");
  runQueuedWork();
  EXPECT_EQ(boxes->titles(), QStringList({"Load profile error", "Load profile error"}));
}

}  // namespace norvik::test
