// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard in the secondary windows: Tab through every button of the profile editor, the
// statistics window and the about box, Enter and Escape in each, Insert, Delete and Enter on
// the editor's list, where the editor's focus is after each way it opens, and Shift+F10 and
// the Menu key on the main window's lists.
#include <gtest/gtest.h>

#include <qpa/qwindowsysteminterface.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "AppTest.h"
#include "app/UntAbout.h"
#include "profiles/UntKeywords.h"
#include "results/ResultView.h"
#include "widgets/PieChart.h"
#include "widgets/Widgets.h"

namespace norvik::test {

namespace {

class WindowKeysTest : public WindowsTest {
 protected:
  // Makes the window the active one, as the window manager does when it is shown: the
  // offscreen platform leaves that to the caller.
  void activate(QWidget* window) {
    window_ = window;
    window->activateWindow();
    QWindowSystemInterface::handleWindowActivated<QWindowSystemInterface::SynchronousDelivery>(
        window->windowHandle(), Qt::ActiveWindowFocusReason);
    ASSERT_EQ(QGuiApplication::focusWindow(), window->windowHandle());
  }
  // The key typed into the control that has the focus in the window last made active (the
  // window itself if none has). The window is made the active one again first: the offscreen
  // platform leaves none active once a box over it has closed.
  void type(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    ASSERT_NE(window_, nullptr);
    if (QGuiApplication::focusWindow() != window_->windowHandle()) {
      QPointer<QWidget> focus = window_->focusWidget();
      activate(window_);
      if (focus) focus->setFocus();
    }
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window_.data();
    QTest::keyClick(target, Qt::Key(key), modifiers);
    QApplication::processEvents();
  }
  // The names of the controls that Tab (or Shift+Tab) goes through from the focus on.
  QStringList walk(int steps, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QStringList order;
    for (int i = 0; i < steps; ++i) {
      order << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : "-");
      type(Qt::Key_Tab, modifiers);
    }
    return order;
  }
  void openEditor() {
    activate(main.get());
    QTest::keyClick(main.get(), Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main->keyWindow()));
    activate(main->keyWindow());
  }
  QPointer<QWidget> window_;
  void addRows(const QStringList& rows) {
    for (const QString& row : rows) {
      boxes->then(ModalAnswers::type(row));
      widget<QToolButton>(*main->keyWindow(), "SpeedButton2")->click();
    }
  }
};

}  // namespace

TEST_F(WindowKeysTest, TabReachesEveryButtonOfEachWindowWithTheFocusFrame) {
  openEditor();
  TFrmKey& key = *main->keyWindow();
  ASSERT_EQ(QApplication::focusWidget(), key.edtprof);
  const QStringList editor = {"edtprof", "SpeedButton2", "SpeedButton3", "SpeedButton4",
                              "lstkeys", "SpeedButton1", "spbtn",        "edtprof"};
  EXPECT_EQ(walk(7), editor.mid(0, 7));
  QStringList back = editor;
  std::reverse(back.begin(), back.end());
  EXPECT_EQ(walk(8, Qt::ShiftModifier), back);
  key.hide();

  TFrmStats& stats = *main->statsWindow();
  main->showStats(1, 2, 3, 4, 5, 6);
  activate(&stats);
  EXPECT_EQ(QApplication::focusWidget(),
            widget<QToolButton>(stats, "spbtn"));  // "Fine" has the focus when shown
  // Fine, the pages' tabs, "Save picture…" and Fine again (the unit choice is on another page).
  EXPECT_EQ(walk(4), QStringList({"spbtn", "tabs", "spbtnsave", "spbtn"}));
  stats.hide();

  TFrmAbout& about = *main->aboutWindow();
  about.show();
  activate(&about);
  widget<QPlainTextEdit>(about, "Memo1")->setFocus();
  EXPECT_EQ(walk(4), QStringList({"Memo1", "SpeedButton2", "SpeedButton1", "Memo1"}));
  about.hide();

  // Every one of these buttons draws the main window's focus frame while it has the focus.
  for (QToolButton* button :
       {widget<QToolButton>(key, "SpeedButton2"), widget<QToolButton>(key, "SpeedButton1"),
        widget<QToolButton>(key, "spbtn"), widget<QToolButton>(stats, "spbtn"),
        widget<QToolButton>(about, "SpeedButton2"), widget<QToolButton>(about, "SpeedButton1")}) {
    SCOPED_TRACE(button->objectName().toStdString());
    QWidget* window = button->window();
    if (!window->isVisible()) {
      window->show();
      activate(window);
    }
    button->setFocus();
    ASSERT_TRUE(button->hasFocus()) << QApplication::focusWidget();
    const QImage with = button->grab().toImage();
    EXPECT_EQ(with.pixelColor(button->width() / 2, 1), SpeedButton::focusColour());
  }
}

TEST_F(WindowKeysTest, TheEditorsKeys) {
  openEditor();
  TFrmKey& key = *main->keyWindow();
  // Insert adds a row through the input box; Enter edits the selected row in place; Delete
  // removes it, or says that none is selected.
  widget<QTreeWidget>(key, "lstkeys")->setFocus();
  boxes->then(ModalAnswers::type("alpha"));
  type(Qt::Key_Insert);
  boxes->then(ModalAnswers::type("beta"));
  type(Qt::Key_Insert);
  EXPECT_EQ(key.keywordRows(), QStringList({"alpha", "beta"}));
  widget<QTreeWidget>(key, "lstkeys")
      ->setCurrentItem(widget<QTreeWidget>(key, "lstkeys")->topLevelItem(0));
  type(Qt::Key_Return);
  QLineEdit* edit = nullptr;
  for (QLineEdit* e : widget<QTreeWidget>(key, "lstkeys")->viewport()->findChildren<QLineEdit*>())
    if (e->isVisible()) edit = e;
  ASSERT_NE(edit, nullptr) << "Enter began no editing in place";
  edit->selectAll();
  QTest::keyClicks(edit, "gamma");
  QTest::keyClick(edit, Qt::Key_Return);  // takes the text; no second editing begins
  QApplication::processEvents();
  EXPECT_EQ(key.keywordRows(), QStringList({"gamma", "beta"}));
  for (QLineEdit* e : widget<QTreeWidget>(key, "lstkeys")->viewport()->findChildren<QLineEdit*>())
    EXPECT_FALSE(e->isVisible()) << "an editing in place is still open";
  widget<QTreeWidget>(key, "lstkeys")->setFocus();
  widget<QTreeWidget>(key, "lstkeys")
      ->setCurrentItem(widget<QTreeWidget>(key, "lstkeys")->topLevelItem(1));
  type(Qt::Key_Delete);
  EXPECT_EQ(key.keywordRows(), QStringList({"gamma"}));
  widget<QTreeWidget>(key, "lstkeys")->clearSelection();
  boxes->then(ModalAnswers::click(QMessageBox::Ok));
  type(Qt::Key_Delete);
  EXPECT_EQ(boxes->titles().constLast(), "Select item(s) first");
  EXPECT_EQ(key.keywordRows(), QStringList({"gamma"}));

  // Enter in the name box is "Create".
  activate(&key);
  key.edtprof->setFocus();
  QTest::keyClicks(key.edtprof, "Typed");
  boxes->then(ModalAnswers::click(QMessageBox::Ok));
  type(Qt::Key_Return);
  EXPECT_EQ(boxes->titles().constLast(), "Success");
  EXPECT_FALSE(key.isVisible());
  EXPECT_EQ(readFile(profilesFolder() + "/Typed.nvk"), "gamma\r\n");
}

TEST_F(WindowKeysTest, EscapeInTheEditorAsksOnlyWhenSomethingWasTyped) {
  TFrmKey& key = *main->keyWindow();
  // Nothing typed: Escape hides it at once.
  openEditor();
  type(Qt::Key_Escape);
  EXPECT_FALSE(key.isVisible());
  EXPECT_TRUE(boxes->seen.isEmpty());

  // An edit opened on a profile and left as it was: no question either.
  writeProfile("P", {"p1"});
  main->refreshProfiles();
  clickProfile("P");
  widget<QAction>(*main, "Editprofile1")->trigger();
  activate(&key);
  type(Qt::Key_Escape);
  EXPECT_FALSE(key.isVisible());
  EXPECT_TRUE(boxes->seen.isEmpty());

  struct Case {
    const char* typed;
    QMessageBox::StandardButton answer;
  } const cases[] = {{"name", QMessageBox::No},
                     {"name", QMessageBox::Yes},
                     {"row", QMessageBox::No},
                     {"row", QMessageBox::Yes}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + (c.answer == QMessageBox::Yes ? " yes" : " no"));
    openEditor();
    if (QByteArray(c.typed) == "name") {
      QTest::keyClicks(key.edtprof, "Draft");
    } else {
      addRows({"kept?"});
      activate(&key);
      widget<QTreeWidget>(key, "lstkeys")->setFocus();
    }
    boxes->seen.clear();
    boxes->then(ModalAnswers::click(c.answer));
    type(Qt::Key_Escape);
    ASSERT_EQ(boxes->seen.size(), 1);
    expectBox(boxes->seen[0], "Create a new profile", "Discard the changes?",
              QMessageBox::Question);
    EXPECT_EQ(boxes->seen[0].defaultButton, QMessageBox::No);
    if (c.answer == QMessageBox::No) {
      EXPECT_TRUE(key.isVisible());
      EXPECT_EQ(key.edtprof->text() + key.keywordRows().join(u','),
                QByteArray(c.typed) == "name" ? "Draft" : "kept?");
      widget<QToolButton>(key, "SpeedButton1")->click();
    } else {
      EXPECT_FALSE(key.isVisible());
      EXPECT_TRUE(key.edtprof->text().isEmpty());
      EXPECT_TRUE(key.keywordRows().isEmpty());
    }
    boxes->seen.clear();
  }
}

TEST_F(WindowKeysTest, TheNameBoxHasTheFocusWheneverTheEditorOpensForANewProfile) {
  TFrmKey& key = *main->keyWindow();
  writeProfile("P", {"p1"});
  main->refreshProfiles();
  clickProfile("P");
  // Each way of opening it, one after the other, and where the focus then is.
  struct Step {
    const char* how;
    std::function<void()> open;
    const char* focus;
  } const steps[] = {
      {"Ctrl+N", [&] { openEditor(); }, "edtprof"},
      {"Edit profile", [&] { widget<QAction>(*main, "Editprofile1")->trigger(); }, "lstkeys"},
      {"Ctrl+N over modify mode", [&] { openEditor(); }, "edtprof"},
      {"Edit profile again", [&] { widget<QAction>(*main, "Editprofile1")->trigger(); }, "lstkeys"},
      {"Cancel, then Ctrl+N",
       [&] {
         widget<QToolButton>(key, "SpeedButton1")->click();
         openEditor();
       },
       "edtprof"},
      {"the button", [&] { widget<QToolButton>(*main, "SpeedButton2")->click(); }, "edtprof"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.how);
    step.open();
    activate(&key);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), step.focus);
  }
  // Typed text goes into the name box.
  widget<QToolButton>(key, "SpeedButton1")->click();
  openEditor();
  QTest::keyClicks(QApplication::focusWidget(), "Fresh");
  EXPECT_EQ(key.edtprof->text(), "Fresh");
}

TEST_F(WindowKeysTest, EnterAndEscapeAreFineAndEscapeClosesTheAboutBoxWithItsFade) {
  TFrmStats& stats = *main->statsWindow();
  for (int k : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
    SCOPED_TRACE(k);
    main->showStats(1, 2, 3, 4, 5, 6);
    activate(&stats);
    widget<PieChart>(stats, "chart")->setFocus();  // wherever the focus is
    type(k);
    EXPECT_FALSE(stats.isVisible());
  }
  EXPECT_EQ(sliceValues(stats), QList<double>({1, 2, 3, 4, 5, 6}));  // hiding keeps the chart

  TFrmAbout& about = *main->aboutWindow();
  about.show();
  activate(&about);
  widget<QPlainTextEdit>(about, "Memo1")->setFocus();
  QElapsedTimer clock;
  clock.start();
  type(Qt::Key_Escape);
  EXPECT_TRUE(widget<QTimer>(about, "timebye")->isActive());
  type(Qt::Key_Escape);  // a second Escape does not start the fade over
  ASSERT_TRUE(waitFor([&] { return !about.isVisible(); }, 5000));
  EXPECT_GE(clock.elapsed(), 800);
  EXPECT_LT(clock.elapsed(), 2500);
}

TEST_F(WindowKeysTest, ShiftF10AndTheMenuKeyOpenTheListsMenus) {
  auto* lstresult = widget<ResultView>(*main, "lstresult");
  main->appendRows({{"kw", "T", "http://one.example/", 0}});
  writeProfile("P", {"p1"});
  main->refreshProfiles();
  clickProfile("P");
  struct Case {
    QAbstractItemView* list;
    QMenu* menu;
    int key;
    Qt::KeyboardModifiers modifiers;
  } const cases[] = {
      {lstresult, widget<QMenu>(*main, "popresult"), Qt::Key_F10, Qt::ShiftModifier},
      {lstresult, widget<QMenu>(*main, "popresult"), Qt::Key_Menu, Qt::NoModifier},
      {widget<QTreeWidget>(*main, "lstprof"), widget<QMenu>(*main, "popprof"), Qt::Key_F10,
       Qt::ShiftModifier},
      {widget<QTreeWidget>(*main, "lstprof"), widget<QMenu>(*main, "popprof"), Qt::Key_Menu,
       Qt::NoModifier},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list->objectName().toStdString() + " " + std::to_string(c.key));
    activate(main.get());
    c.list->setFocus();
    if (c.list == lstresult)
      c.list->setCurrentIndex(widget<ResultModel>(*main, "resultModel")->indexOfRecord(0));
    type(c.key, c.modifiers);
    ASSERT_TRUE(waitFor([&] { return c.menu->isVisible(); }, 2000));
    // The menu opens beside the current row, inside the list.
    EXPECT_TRUE(c.list->rect().contains(c.list->mapFromGlobal(c.menu->pos())));
    c.menu->hide();
  }
  EXPECT_TRUE(widget<QAction>(*main, "Editprofile1")->isVisible());  // for the profile row selected
}

TEST_F(WindowsTest, OpenOnAnAddressThatIsNoWebPageSaysSoInTheStatusLine) {
  UrlCatcher catcher;
  main->appendRows({{"kw", "Local", "file:///home/user/notes.html", 0},
                    {"kw", "Web", "http://web.example/", 0}});
  widget<ResultView>(*main, "lstresult")
      ->selectionModel()
      ->select(widget<ResultModel>(*main, "resultModel")->indexOfRecord(0),
               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  ASSERT_EQ(widget<ResultView>(*main, "lstresult")->selectedRecord(), 0);
  widget<QAction>(*main, "Openinbrowser1")->trigger();
  EXPECT_TRUE(catcher.opened.isEmpty());
  EXPECT_EQ(widget<StatusLine>(*main, "lblstatus")->activity(),
            "Only web addresses are opened: file:///home/user/notes.html");
}

}  // namespace norvik::test
