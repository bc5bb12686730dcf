// SPDX-License-Identifier: GPL-3.0-or-later
// The profile editor: its controls, saving in create and modify mode with every check and
// message, adding, removing and editing keywords, and emptying whenever it is hidden.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "AppTest.h"
#include "profiles/UntKeywords.h"
#include "widgets/ErrorBox.h"

namespace norvik::test {

namespace {

class EditorTest : public WindowsTest {
 protected:
  void SetUp() override {
    WindowsTest::SetUp();
    key = main->keyWindow();
  }
  // Opens the editor in create mode, as "Create a new keyword category" does.
  void create(const QString& name, const QStringList& rows) {
    QTest::mouseClick(widget<QToolButton>(*main, "SpeedButton2"), Qt::LeftButton);
    for (const QString& row : rows) addRow(row);
    key->edtprof->setText(name);
  }
  void addRow(const QString& text) {
    boxes->then(ModalAnswers::type(text));
    QTest::mouseClick(widget<QToolButton>(*key, "SpeedButton2"), Qt::LeftButton);
  }
  void selectRow(int row) {
    const QRect rect =
        widget<QTreeWidget>(*key, "lstkeys")
            ->visualItemRect(widget<QTreeWidget>(*key, "lstkeys")->topLevelItem(row));
    QTest::mouseClick(widget<QTreeWidget>(*key, "lstkeys")->viewport(), Qt::LeftButton, {},
                      rect.center());
  }
  QStringList listedFiles() const {
    return QDir(profilesFolder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
  }
  TFrmKey* key = nullptr;
};

}  // namespace

TEST_F(EditorTest, ControlsCaptionsAndPlaces) {
  EXPECT_EQ(key->windowTitle(), "Create a new profile");
  EXPECT_EQ(key->size(), QSize(277, 289));
  EXPECT_EQ(key->minimumSize(), key->maximumSize());  // a fixed dialog frame
  const struct {
    QWidget* control;
    QRect place;
  } places[] = {
      {widget<Panel>(*key, "Panel2"), {0, 0, 277, 35}},
      {widget<QToolButton>(*key, "SpeedButton2"), {4, 7, 25, 22}},
      {widget<QToolButton>(*key, "SpeedButton3"), {35, 7, 25, 22}},
      {widget<QToolButton>(*key, "SpeedButton4"), {66, 7, 25, 22}},
      {widget<QTreeWidget>(*key, "lstkeys"), {0, 35, 277, 191}},
      {widget<Panel>(*key, "Panel1"), {0, 226, 277, 63}},
      {key->edtprof, {83, 6, 182, 21}},
      {widget<QToolButton>(*key, "SpeedButton1"), {83, 33, 89, 22}},
      {widget<QToolButton>(*key, "spbtn"), {176, 33, 89, 22}},
  };
  for (const auto& p : places)
    EXPECT_EQ(p.control->geometry(), p.place) << p.control->objectName().toStdString();
  EXPECT_EQ(widget<QLabel>(*key, "Label1")->pos(), QPoint(8, 8));
  EXPECT_EQ(widget<QLabel>(*key, "Label1")->text(), "Profile name : ");
  EXPECT_EQ(widget<QToolButton>(*key, "SpeedButton1")->text(), "Cancel");
  EXPECT_EQ(widget<QToolButton>(*key, "spbtn")->text(), "Create");
  EXPECT_TRUE(widget<QTreeWidget>(*key, "lstkeys")->isHeaderHidden());
  EXPECT_EQ(widget<QTreeWidget>(*key, "lstkeys")->selectionMode(),
            QAbstractItemView::SingleSelection);
  EXPECT_TRUE(widget<QTreeWidget>(*key, "lstkeys")
                  ->editTriggers()
                  .testFlag(QAbstractItemView::SelectedClicked));
  for (QToolButton* b :
       {widget<QToolButton>(*key, "SpeedButton1"), widget<QToolButton>(*key, "SpeedButton2"),
        widget<QToolButton>(*key, "SpeedButton3"), widget<QToolButton>(*key, "SpeedButton4"),
        widget<QToolButton>(*key, "spbtn")}) {
    EXPECT_EQ(b->focusPolicy(), Qt::TabFocus);
    EXPECT_FALSE(b->icon().isNull());
  }
  EXPECT_EQ(key->edtprof->focusPolicy() & Qt::TabFocus, Qt::TabFocus);

  // Centred over the main window, modeless.
  QTest::mouseClick(widget<QToolButton>(*main, "SpeedButton2"), Qt::LeftButton);
  const QPoint offset = key->frameGeometry().center() - main->frameGeometry().center();
  EXPECT_LE(offset.manhattanLength(), 2);
  EXPECT_FALSE(key->isModal());
}

TEST_F(EditorTest, CreateModeChecksTheNameBeforeWriting) {
  struct Case {
    QString name;
    const char* title;  // null: saved
    QString text;       // the message; for a refused unsafe name, how it begins
    const char* file;   // the file written, for a saved one
  } const cases[] = {
      {"", "Chose a name", "Please chose a profile name first !", nullptr},
      {" \t ", "Chose a name", "Please chose a profile name first !", nullptr},
      {"All profiles", "Chose a name",
       "All profilesis a reserved profile name, please chose another profile name !", nullptr},
      {" all PROFILES ", "Chose a name",
       " all PROFILES is a reserved profile name, please chose another profile name !", nullptr},
      {"a/b", "Chose a name", "A profile name cannot hold \"/\"", nullptr},
      {"..", "Chose a name", "A profile name cannot be \"..\"", nullptr},
      {QString(300, u'n'), "Chose a name", "This profile name is too long", nullptr},
      // The blanks around a new name are gone before the checks and from the file name.
      {" Spaced \t", nullptr, "New profile successfully saved !", "Spaced.nvk"},
      {"Work", nullptr, "New profile successfully saved !", "Work.nvk"},
      {"v2..beta", nullptr, "New profile successfully saved !", "v2..beta.nvk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    create(c.name, {"k1", "k2"});
    boxes->seen.clear();  // the input boxes of the keywords
    widget<QTreeWidget>(*key, "lstkeys")->setFocus();
    boxes->then(ModalAnswers::click(QMessageBox::Ok));
    widget<QToolButton>(*key, "spbtn")->click();
    ASSERT_EQ(boxes->seen.size(), 1);
    EXPECT_EQ(boxes->seen[0].title, c.title ? c.title : "Success");
    EXPECT_TRUE(boxes->seen[0].text.startsWith(c.text)) << boxes->seen[0].text.toStdString();
    if (c.title) {
      // The store's own words for an unsafe name go on; the texts of the editor are whole.
      if (!c.text.startsWith("A ") && !c.text.startsWith("This")) {
        EXPECT_EQ(boxes->seen[0].text, c.text);
      }
      EXPECT_EQ(boxes->seen[0].icon, QMessageBox::Critical);
      EXPECT_TRUE(key->isVisible());
      EXPECT_EQ(key->keywordRows(), QStringList({"k1", "k2"}));
      EXPECT_EQ(key->focusWidget(), key->edtprof);
      EXPECT_EQ(key->edtprof->text(), c.name);
      widget<QToolButton>(*key, "SpeedButton1")->click();  // Cancel
    } else {
      EXPECT_EQ(boxes->seen[0].icon, QMessageBox::Information);
      EXPECT_FALSE(key->isVisible());
      EXPECT_EQ(readFile(profilesFolder() + "/" + c.file), "k1\r\nk2\r\n");
      EXPECT_TRUE(
          captions(widget<QTreeWidget>(*main, "lstprof")).contains(QString(c.file).chopped(4)));
    }
  }
  EXPECT_EQ(listedFiles(), QStringList({"Spaced.nvk", "Work.nvk", "v2..beta.nvk"}));
}

TEST_F(EditorTest, ANameWithATrailingBlankIsTheSameProfileAsWithout) {
  writeProfile("Work", {"old"});
  main->refreshProfiles();
  create("Work ", {"new"});
  boxes->then(ModalAnswers::click(QMessageBox::No));
  widget<QToolButton>(*key, "spbtn")->click();
  ASSERT_EQ(boxes->titles(), QStringList({"Add new keyword", "Overight ?"}));
  EXPECT_TRUE(key->isVisible());
  boxes->then(ModalAnswers::click(QMessageBox::Yes)).then(ModalAnswers::click(QMessageBox::Ok));
  widget<QToolButton>(*key, "spbtn")->click();
  EXPECT_EQ(listedFiles(), QStringList({"Work.nvk"}));
  EXPECT_EQ(readFile(profilesFolder() + "/Work.nvk"), "new\r\n");
  EXPECT_EQ(captions(widget<QTreeWidget>(*main, "lstprof")), QStringList({"All profiles", "Work"}));
}

TEST_F(EditorTest, AnExistingFileIsOverwrittenOnlyAfterYes) {
  writeProfile("A", {"old"});
  main->refreshProfiles();
  create("A", {"new"});
  boxes->seen.clear();
  boxes->then(ModalAnswers::click(QMessageBox::No));
  widget<QToolButton>(*key, "spbtn")->click();
  ASSERT_EQ(boxes->seen.size(), 1);
  expectBox(boxes->seen[0], "Overight ?",
            "This profile file already exists, do you wan't to overight the existing one ?",
            QMessageBox::Question);
  EXPECT_TRUE(key->isVisible());
  EXPECT_EQ(key->keywordRows(), QStringList({"new"}));
  EXPECT_EQ(readFile(profilesFolder() + "/A.nvk"), "old\r\n");

  boxes->then(ModalAnswers::click(QMessageBox::Yes)).then(ModalAnswers::click(QMessageBox::Ok));
  widget<QToolButton>(*key, "spbtn")->click();
  EXPECT_EQ(boxes->titles(), QStringList({"Overight ?", "Overight ?", "Success"}));
  EXPECT_EQ(readFile(profilesFolder() + "/A.nvk"), "new\r\n");
}

TEST_F(EditorTest, ModifyModeOverwritesWithoutAQuestion) {
  writeProfile("A", {"a"});
  main->refreshProfiles();
  clickProfile("A");
  widget<QAction>(*main, "Editprofile1")->trigger();
  addRow("b");
  boxes->then(ModalAnswers::click(QMessageBox::Ok));
  widget<QToolButton>(*key, "spbtn")->click();
  ASSERT_EQ(boxes->seen.size(), 2);  // the input box, then the success
  EXPECT_EQ(boxes->seen[1].title, "Success");
  EXPECT_EQ(boxes->seen[1].text, "New profile successfully modified !");
  EXPECT_EQ(readFile(profilesFolder() + "/A.nvk"), "a\r\nb\r\n");
  EXPECT_FALSE(key->isVisible());
}

TEST_F(EditorTest, NoKeywordRowsWriteAnEmptyProfile) {
  create("Empty", {});
  boxes->then(ModalAnswers::click(QMessageBox::Ok));
  widget<QToolButton>(*key, "spbtn")->click();
  EXPECT_EQ(readFile(profilesFolder() + "/Empty.nvk"), "");
  EXPECT_TRUE(QFileInfo::exists(profilesFolder() + "/Empty.nvk"));
  EXPECT_EQ(captions(widget<QTreeWidget>(*main, "lstprof")),
            QStringList({"All profiles", "Empty"}));
  clickProfile("Empty");
  EXPECT_EQ(widget<QTreeWidget>(*main, "lstkeys")->topLevelItemCount(), 0);
}

TEST_F(EditorTest, AWriteThatFailsNamesTheFileAndKeepsTheDialogAndItsRowsForAnotherTry) {
  // Create mode into a folder that is gone; modify mode onto a profile whose file became a
  // folder. Either way nothing is saved, the dialog stays as it was and the lists too.
  struct Case {
    const char* what;
    bool modify;
    QString reason;
  } const cases[] = {
      {"create, folder missing", false, fileReason(ENOENT, win32::pathNotFound)},
      {"modify, a folder in the file's place", true, QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeProfile("Other", {"o"});
    main->refreshProfiles();
    displayText(recordText({{"k", "t", "u", 0}}));
    if (c.modify) {
      writeProfile("Kept", {"old"});
      main->refreshProfiles();
      clickProfile("Kept");
      widget<QAction>(*main, "Editprofile1")->trigger();
      addRow("new");
      ASSERT_TRUE(QFile::remove(profilesFolder() + "/Kept.nvk"));
      ASSERT_TRUE(QDir().mkdir(profilesFolder() + "/Kept.nvk"));
    } else {
      clickProfile("Other");
      create("Kept", {"old", "new"});
      ASSERT_TRUE(QDir(profilesFolder()).removeRecursively());
    }
    const QString path = profilesFolder() + "/Kept.nvk";
    const int results = widget<ResultModel>(*main, "resultModel")->recordCount();
    const QStringList keys = captions(widget<QTreeWidget>(*main, "lstkeys"));
    boxes->seen.clear();
    boxes->then(ModalAnswers::click(QMessageBox::Ok));
    widget<QToolButton>(*key, "spbtn")->click();
    // The error alone: no success, no rebuild (whose missing-folder box would come too).
    ASSERT_EQ(boxes->titles(), QStringList({applicationTitle}));
    EXPECT_TRUE(boxes->seen[0].text.startsWith("Cannot create file \"" +
                                               QDir::toNativeSeparators(path) + "\". "))
        << boxes->seen[0].text.toStdString();
    if (!c.reason.isEmpty()) {
      EXPECT_TRUE(boxes->seen[0].text.endsWith(c.reason));
    }
    EXPECT_TRUE(key->isVisible());
    EXPECT_EQ(key->keywordRows(), QStringList({"old", "new"}));
    EXPECT_EQ(key->edtprof->text(), "Kept");
    EXPECT_EQ(widget<QToolButton>(*key, "spbtn")->text(), c.modify ? "Modify" : "Create");
    EXPECT_EQ(widget<ResultModel>(*main, "resultModel")->recordCount(), results);
    EXPECT_EQ(captions(widget<QTreeWidget>(*main, "lstkeys")), keys);

    // Once the cause is gone, the same click saves the rows.
    if (c.modify)
      ASSERT_TRUE(QDir().rmdir(path));
    else
      ASSERT_TRUE(QDir().mkpath(profilesFolder()));
    boxes->then(ModalAnswers::click(QMessageBox::Ok));
    widget<QToolButton>(*key, "spbtn")->click();
    EXPECT_EQ(boxes->titles(), QStringList({applicationTitle, "Success"}));
    EXPECT_EQ(readFile(path), "old\r\nnew\r\n");
    EXPECT_FALSE(key->isVisible());
    EXPECT_TRUE(key->keywordRows().isEmpty());
    ASSERT_TRUE(QFile::remove(path));
  }
}

TEST_F(EditorTest, AddingAKeywordTakesTheTextAsTyped) {
  QTest::mouseClick(widget<QToolButton>(*main, "SpeedButton2"), Qt::LeftButton);
  boxes->then(ModalAnswers::cancel());  // cancelled: no row
  QTest::mouseClick(widget<QToolButton>(*key, "SpeedButton2"), Qt::LeftButton);
  ASSERT_EQ(boxes->seen.size(), 1);
  EXPECT_EQ(boxes->seen[0].className, "QInputDialog");
  EXPECT_EQ(boxes->seen[0].title, "Add new keyword");
  EXPECT_EQ(boxes->seen[0].text, "Enter your desired keyword");
  EXPECT_TRUE(key->keywordRows().isEmpty());
  for (const QString& text : {QString(" spaced "), QString(), QString("twice"), QString("twice")})
    addRow(text);
  EXPECT_EQ(key->keywordRows(), QStringList({" spaced ", "", "twice", "twice"}));
  for (int i = 0; i < widget<QTreeWidget>(*key, "lstkeys")->topLevelItemCount(); ++i)
    EXPECT_EQ(widget<QTreeWidget>(*key, "lstkeys")->topLevelItem(i)->icon(0).cacheKey(),
              main->img.icon(imgMagnet).cacheKey());
  key->edtprof->setText("P");
  boxes->then(ModalAnswers::click(QMessageBox::Ok));
  widget<QToolButton>(*key, "spbtn")->click();
  EXPECT_EQ(readFile(profilesFolder() + "/P.nvk"), " spaced \r\n\r\ntwice\r\ntwice\r\n");
}

TEST_F(EditorTest, RemovingAndEditingNeedASelectedRow) {
  create("P", {"a", "b", "c"});
  boxes->then(ModalAnswers::click(QMessageBox::Ok)).then(ModalAnswers::click(QMessageBox::Ok));
  widget<QTreeWidget>(*key, "lstkeys")->clearSelection();
  QTest::mouseClick(widget<QToolButton>(*key, "SpeedButton3"), Qt::LeftButton);
  QTest::mouseClick(widget<QToolButton>(*key, "SpeedButton4"), Qt::LeftButton);
  ASSERT_EQ(boxes->seen.size(), 5);  // three input boxes, then the two errors
  expectBox(boxes->seen[3], "Select item(s) first",
            "Please select at least one item in the bellow list !", QMessageBox::Critical,
            QMessageBox::Ok);
  expectBox(boxes->seen[4], "Chose a line", "Please chose a keyword to edit !",
            QMessageBox::Critical, QMessageBox::Ok);
  EXPECT_EQ(key->keywordRows(), QStringList({"a", "b", "c"}));

  selectRow(1);
  QTest::mouseClick(widget<QToolButton>(*key, "SpeedButton3"), Qt::LeftButton);
  EXPECT_EQ(key->keywordRows(), QStringList({"a", "c"}));

  // Editing in place: Enter takes the new text, empty text included; Escape keeps the old.
  struct Edit {
    int row;
    QString typed;
    Qt::Key key;
    QStringList after;
  } const edits[] = {
      {0, "alpha", Qt::Key_Return, {"alpha", "c"}},
      {1, "", Qt::Key_Return, {"alpha", ""}},
      {0, "zzz", Qt::Key_Escape, {"alpha", ""}},
  };
  for (const Edit& e : edits) {
    selectRow(e.row);
    QTest::mouseClick(widget<QToolButton>(*key, "SpeedButton4"), Qt::LeftButton);
    // The list deletes its editor once the edit is done: held so that it reads as gone then.
    QPointer<QLineEdit> editor;
    for (QLineEdit* e :
         widget<QTreeWidget>(*key, "lstkeys")->viewport()->findChildren<QLineEdit*>())
      if (e->isVisible()) editor = e;
    ASSERT_FALSE(editor.isNull()) << "no editing in place";
    editor->selectAll();
    QTest::keyClicks(editor, e.typed);
    if (e.typed.isEmpty()) QTest::keyClick(editor, Qt::Key_Delete);
    QTest::keyClick(editor, e.key);
    // The list takes the edit once the editor has closed.
    EXPECT_TRUE(waitFor([&] { return editor.isNull() || !editor->isVisible(); }, 2000));
    runQueuedWork();
    EXPECT_EQ(key->keywordRows(), e.after) << e.typed.toStdString();
  }
}

TEST_F(EditorTest, HidingEmptiesTheListAndTheNameAndWritesNothing) {
  const auto closeWith = [&](const char* how) {
    if (QByteArray(how) == "cancel")
      widget<QToolButton>(*key, "SpeedButton1")->click();
    else
      key->close();
  };
  for (const char* how : {"cancel", "close box"}) {
    SCOPED_TRACE(how);
    create("Unsaved", {"x", "y"});
    closeWith(how);
    EXPECT_FALSE(key->isVisible());
    EXPECT_TRUE(key->keywordRows().isEmpty());
    EXPECT_TRUE(key->edtprof->text().isEmpty());
    EXPECT_TRUE(listedFiles().isEmpty());
  }
  // Showing an open editor again only brings it to the front.
  create("Kept", {"k"});
  QTest::mouseClick(widget<QToolButton>(*main, "SpeedButton2"), Qt::LeftButton);
  EXPECT_EQ(key->keywordRows(), QStringList({"k"}));
  EXPECT_EQ(key->edtprof->text(), "Kept");
}

TEST_F(EditorTest, EscapeInAnInPlaceEditCancelsTheEditOnly) {
  create("Typed", {"alpha", "beta"});
  ASSERT_TRUE(QTest::qWaitForWindowExposed(key));
  selectRow(1);
  QTest::mouseClick(widget<QToolButton>(*key, "SpeedButton4"), Qt::LeftButton);
  QPointer<QLineEdit> target;
  for (QLineEdit* e : widget<QTreeWidget>(*key, "lstkeys")->viewport()->findChildren<QLineEdit*>())
    if (e->isVisible()) target = e;
  ASSERT_FALSE(target.isNull()) << "no editing in place";
  QTest::keyClicks(target, "zzz");
  QTest::keyClick(target, Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_TRUE(boxes->seen.size() == 2) << "a question came";  // the two input boxes only
  EXPECT_TRUE(key->isVisible());
  EXPECT_EQ(key->keywordRows(), QStringList({"alpha", "beta"}));
  EXPECT_EQ(key->edtprof->text(), "Typed");
  widget<QToolButton>(*key, "SpeedButton1")->click();  // "Cancel" hides and empties it
  EXPECT_FALSE(key->isVisible());
}

TEST_F(EditorTest, RowColoursAlternateAndFollowARemoval) {
  create("P", {"a", "b", "c"});
  const auto background = [&](int row) {
    widget<QTreeWidget>(*key, "lstkeys")->viewport()->repaint();
    const QImage image = widget<QTreeWidget>(*key, "lstkeys")->viewport()->grab().toImage();
    const QRect rect =
        widget<QTreeWidget>(*key, "lstkeys")
            ->visualItemRect(widget<QTreeWidget>(*key, "lstkeys")->topLevelItem(row));
    return image.pixelColor(rect.right() - 3, rect.center().y());
  };
  widget<QTreeWidget>(*key, "lstkeys")->clearSelection();
  const QColor white(255, 255, 255), shade(249, 247, 244);
  EXPECT_EQ(background(0), white);
  EXPECT_EQ(background(1), shade);
  EXPECT_EQ(background(2), white);
  selectRow(0);
  QTest::mouseClick(widget<QToolButton>(*key, "SpeedButton3"), Qt::LeftButton);
  widget<QTreeWidget>(*key, "lstkeys")->clearSelection();
  EXPECT_EQ(background(0), white);  // "b", now the first row
  EXPECT_EQ(background(1), shade);
}

}  // namespace norvik::test
