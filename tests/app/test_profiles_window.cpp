// SPDX-License-Identifier: GPL-3.0-or-later
// The profiles and keywords lists of the main window: listing, clicks, the pop-up menu,
// editing and deleting from it, creating a profile, and the painting of the rows.
#include <gtest/gtest.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <functional>

#include "AppTest.h"
#include "app/Application.h"
#include "results/ResultModel.h"
#include "widgets/BuildSettings.h"
#include "widgets/ErrorBox.h"

namespace norvik::test {

namespace {

// The image list index each row of the list shows.
QList<int> rowImages(const TFrmMain& main, const QTreeWidget* list) {
  QList<int> images;
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    const qint64 key = list->topLevelItem(i)->icon(0).cacheKey();
    int index = -1;
    for (int k = 0; k < ImageList::count; ++k)
      if (main.img.icon(k).cacheKey() == key) index = k;
    images << index;
  }
  return images;
}

// What a row of the list looks like once painted: its background at the right edge, and
// whether any of its pixels is the pure blue of the "All profiles" caption.
struct PaintedRow {
  QColor background;
  bool blueText = false;
};
PaintedRow painted(QTreeWidget* list, int row) {
  // Brings the viewport up to date before the picture is taken. Row rectangles are in viewport
  // coordinates too, so they fit the picture without any shift.
  list->viewport()->repaint();
  const QImage image = list->viewport()->grab().toImage();
  const QRect rect = list->visualItemRect(list->topLevelItem(row));
  PaintedRow out;
  // Three pixels in from the right edge, at mid-height, to miss both the border and a caption that
  // starts at the left.
  out.background = image.pixelColor(rect.right() - 3, rect.center().y());
  for (int y = rect.top(); y < rect.bottom(); ++y)
    for (int x = rect.left(); x < rect.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      // Bounds instead of an exact match, because smoothed letters blend the blue with the
      // background.
      if (c.blue() > 200 && c.red() < 90 && c.green() < 90) out.blueText = true;
    }
  return out;
}

}  // namespace

// FormShow over a profiles folder of its own.
class FormShowTest : public ::testing::Test {
 protected:
  // May be called repeatedly in one test: the new window is created first, and the assignment then
  // destroys the former one. The folder and the closer are set before show() so that they are in
  // place when the lists are built.
  void show(const QString& folder) {
    windows = createWindows();
    windows->setProfilesFolder(folder);
    windows->browserCloser = std::make_unique<RecordingCloser>();
    windows->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(windows.get()));
  }
  // Destroys the window while the prepared answers and the temporary folder still exist.
  void TearDown() override { windows.reset(); }
  QTemporaryDir dir;
  // Answers the modal boxes in the order queued with then(). An answer must be queued before the
  // step that opens its box, since that step does not return until the box is closed.
  ModalAnswers boxes;
  std::unique_ptr<TFrmMain> windows;
};

TEST_F(FormShowTest, ListsAllProfilesAndEachProfile) {
  struct Case {
    const char* what;
    QStringList files;
    QStringList rows;
  } const cases[] = {
      {"no profile file", {"sub/readme.txt"}, {}},
      {"names in listing order, a subfolder's after",
       {"B.nvk", "A.nvk", "sub/C.nvk"},
       {"All profiles", "A", "B", "C"}},
      {"reserved names skipped, any extension case",
       {" ALL profiles .nvk", "x.NVK", "e.nvk"},
       {"All profiles", "e", "x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir folder;
    for (const QString& f : c.files) writeFile(folder.path() + "/" + f, "k\r\n");
    show(folder.path());
    EXPECT_EQ(captions(widget<QTreeWidget>(*windows, "lstprof")), c.rows);
    EXPECT_EQ(rowImages(*windows, widget<QTreeWidget>(*windows, "lstprof")),
              QList<int>(c.rows.size(), imgPersons));
    EXPECT_TRUE(widget<QTreeWidget>(*windows, "lstprof")->selectedItems().isEmpty());
    EXPECT_EQ(widget<QTreeWidget>(*windows, "lstkeys")->topLevelItemCount(), 0);
    EXPECT_TRUE(boxes.seen.isEmpty());
  }
}

TEST_F(FormShowTest, AMissingFolderIsReportedWithTheDownloadSite) {
  boxes.then(ModalAnswers::click(QMessageBox::Ok));
  show(dir.path() + "/Profiles");
  ASSERT_EQ(boxes.seen.size(), 1);
  const ModalAnswers::Seen& box = boxes.seen[0];
  EXPECT_EQ(box.title, "Can't find profiles");
  EXPECT_EQ(box.icon, QMessageBox::Critical);
  EXPECT_FALSE(box.hadOwner);
  EXPECT_TRUE(box.text.contains(QString::fromUtf8(settings::downloadUrl)))
      << box.text.toStdString();
  EXPECT_TRUE(box.text.contains(QDir::toNativeSeparators(dir.path() + "/Profiles")))
      << box.text.toStdString();
  EXPECT_EQ(widget<QTreeWidget>(*windows, "lstprof")->topLevelItemCount(), 0);
  EXPECT_FALSE(QFileInfo::exists(dir.path() + "/Profiles"));  // not created

  // Every rebuild says so again; the window goes on running.
  boxes.then(ModalAnswers::click(QMessageBox::Ok));
  windows->refreshProfiles();
  EXPECT_EQ(boxes.titles(), QStringList({"Can't find profiles", "Can't find profiles"}));
}

TEST_F(WindowsTest, AClickShowsTheRowsKeywordSetAndMarksTheRow) {
  writeProfile("A", {"a", "b"});
  writeProfile("B", {"b", "", "c"});
  main->refreshProfiles();
  ASSERT_EQ(captions(widget<QTreeWidget>(*main, "lstprof")),
            QStringList({"All profiles", "A", "B"}));

  struct Step {
    const char* click;
    QStringList keywords;
    QList<int> images;
  } const steps[] = {
      {"All profiles", {"a", "b", "b", "", "c"}, {imgCheck, imgPersons, imgPersons}},
      {"B", {"b", "", "c"}, {imgPersons, imgPersons, imgCheck}},
      {"A", {"a", "b"}, {imgPersons, imgCheck, imgPersons}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.click);
    clickProfile(s.click);
    EXPECT_EQ(captions(widget<QTreeWidget>(*main, "lstkeys")), s.keywords);
    EXPECT_EQ(rowImages(*main, widget<QTreeWidget>(*main, "lstkeys")),
              QList<int>(s.keywords.size(), imgMagnet));
    EXPECT_EQ(rowImages(*main, widget<QTreeWidget>(*main, "lstprof")), s.images);
  }
  EXPECT_TRUE(boxes->seen.isEmpty());
}

#ifndef _WIN32  // "Case.nvk" and "Case.NVK" are one file where letter case is not told apart
TEST_F(WindowsTest, ProfilesWhoseExtensionsDifferInCaseOnlyEachKeepTheirOwnFile) {
  auto* lstprof = widget<QTreeWidget>(*main, "lstprof");
  writeFile(profilesFolder() + "/Case.nvk", "lower\r\n");
  writeFile(profilesFolder() + "/Case.NVK", "upper 1\r\nupper 2\r\n");
  main->refreshProfiles();
  // Listed by file name: "Case.NVK" sorts before "Case.nvk".
  ASSERT_EQ(captions(lstprof), QStringList({"All profiles", "Case", "Case"}));
  const auto click = [&](int row) {
    const QRect rect = lstprof->visualItemRect(lstprof->topLevelItem(row));
    QTest::mouseClick(lstprof->viewport(), Qt::LeftButton, {}, rect.center());
  };
  struct Step {
    int row;
    QStringList keywords;
  } const steps[] = {
      {1, {"upper 1", "upper 2"}},
      {2, {"lower"}},
      {0, {"upper 1", "upper 2", "lower"}},  // every listed file once
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.row);
    click(s.row);
    EXPECT_EQ(captions(widget<QTreeWidget>(*main, "lstkeys")), s.keywords);
  }

  // Each row edits its own file.
  TFrmKey* key = main->keyWindow();
  click(2);
  widget<QAction>(*main, "Editprofile1")->trigger();
  EXPECT_EQ(key->keywordRows(), QStringList({"lower"}));
  boxes->then(ModalAnswers::type("added")).then(ModalAnswers::click(QMessageBox::Ok));
  QTest::mouseClick(widget<QToolButton>(*key, "SpeedButton2"), Qt::LeftButton);
  widget<QToolButton>(*key, "spbtn")->click();
  EXPECT_EQ(boxes->titles(), QStringList({"Add new keyword", "Success"}));
  EXPECT_EQ(readFile(profilesFolder() + "/Case.nvk"), "lower\r\nadded\r\n");
  EXPECT_EQ(readFile(profilesFolder() + "/Case.NVK"), "upper 1\r\nupper 2\r\n");
  click(1);
  widget<QAction>(*main, "Editprofile1")->trigger();
  EXPECT_EQ(key->keywordRows(), QStringList({"upper 1", "upper 2"}));
  boxes->then(ModalAnswers::click(QMessageBox::Ok));
  widget<QToolButton>(*key, "spbtn")->click();
  EXPECT_EQ(readFile(profilesFolder() + "/Case.NVK"), "upper 1\r\nupper 2\r\n");
  EXPECT_EQ(readFile(profilesFolder() + "/Case.nvk"), "lower\r\nadded\r\n");

  // Each row deletes its own file.
  click(1);
  boxes->then(ModalAnswers::click(QMessageBox::Yes));
  widget<QAction>(*main, "Deleteprofile1")->trigger();
  EXPECT_FALSE(QFileInfo::exists(profilesFolder() + "/Case.NVK"));
  EXPECT_EQ(readFile(profilesFolder() + "/Case.nvk"), "lower\r\nadded\r\n");
  ASSERT_EQ(captions(lstprof), QStringList({"All profiles", "Case"}));
  click(1);
  EXPECT_EQ(captions(widget<QTreeWidget>(*main, "lstkeys")), QStringList({"lower", "added"}));
}

TEST_F(WindowsTest, ANewProfileIsWrittenUnderItsNameWithALowerCaseExtension) {
  // Beside a "Case.NVK", "Case" is a new file: no question, and the other file stays.
  writeFile(profilesFolder() + "/Case.NVK", "upper\r\n");
  main->refreshProfiles();
  QTest::mouseClick(widget<QToolButton>(*main, "SpeedButton2"), Qt::LeftButton);
  main->keyWindow()->edtprof->setText("Case");
  boxes->then(ModalAnswers::click(QMessageBox::Ok));
  widget<QToolButton>(*main->keyWindow(), "spbtn")->click();
  EXPECT_EQ(boxes->titles(), QStringList({"Success"}));
  EXPECT_EQ(readFile(profilesFolder() + "/Case.nvk"), "");
  EXPECT_EQ(readFile(profilesFolder() + "/Case.NVK"), "upper\r\n");
}
#endif

TEST_F(WindowsTest, AClickOnAProfileWhoseFileIsGoneSaysSoAndKeepsTheKeywords) {
  writeProfile("A", {"a", "b"});
  writeProfile("B", {"c"});
  main->refreshProfiles();
  clickProfile("A");
  ASSERT_TRUE(QFile::remove(profilesFolder() + "/B.nvk"));

  boxes->then(ModalAnswers::click(QMessageBox::Ok));
  clickProfile("B");
  ASSERT_EQ(boxes->seen.size(), 1);
  expectBox(boxes->seen[0], "Load profile error",
            "Can't find the profile, are you sure it stills in the Profiles path ?",
            QMessageBox::Critical, QMessageBox::Ok);
  EXPECT_EQ(captions(widget<QTreeWidget>(*main, "lstkeys")), QStringList({"a", "b"}));
  EXPECT_EQ(rowImages(*main, widget<QTreeWidget>(*main, "lstprof")),
            QList<int>({imgPersons, imgPersons, imgCheck}));

  // "All profiles" passes the missing file over without a word.
  clickProfile("All profiles");
  EXPECT_EQ(captions(widget<QTreeWidget>(*main, "lstkeys")), QStringList({"a", "b"}));
  EXPECT_EQ(boxes->seen.size(), 1);
}

TEST_F(WindowsTest, AProfileFileThatCannotBeReadIsReportedByTheCommonErrorBox) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no FIFO in its file system, the file here that cannot be read";
#else
  writeProfile("A", {"a", "b"});
  const QString pipe = profilesFolder() + "/B.nvk";
  ASSERT_EQ(::mkfifo(pipe.toUtf8().constData(), 0600), 0);
  writeProfile("C", {"c"});
  main->refreshProfiles();
  ASSERT_EQ(captions(widget<QTreeWidget>(*main, "lstprof")),
            QStringList({"All profiles", "A", "B", "C"}));
  const QString message = "Cannot open file \"" + pipe + "\". It is not a regular file.";

  // "All profiles" keeps what it gathered before the file; later profiles are not read.
  boxes->then(ModalAnswers::click(QMessageBox::Ok));
  clickProfile("All profiles");
  EXPECT_EQ(captions(widget<QTreeWidget>(*main, "lstkeys")), QStringList({"a", "b"}));
  // A profile row keeps the keywords it showed.
  clickProfile("C");
  boxes->then(ModalAnswers::click(QMessageBox::Ok));
  clickProfile("B");
  EXPECT_EQ(captions(widget<QTreeWidget>(*main, "lstkeys")), QStringList({"c"}));
  // "Edit profile" reports it too and does not show the editor, already in modify mode.
  boxes->then(ModalAnswers::click(QMessageBox::Ok));
  widget<QAction>(*main, "Editprofile1")->trigger();
  EXPECT_FALSE(main->keyWindow()->isVisible());
  EXPECT_EQ(widget<QToolButton>(*main->keyWindow(), "spbtn")->text(), "Modify");
  EXPECT_EQ(main->keyWindow()->edtprof->text(), "B");

  ASSERT_EQ(boxes->seen.size(), 3);
  for (const ModalAnswers::Seen& box : boxes->seen)
    expectBox(box, applicationTitle, message, QMessageBox::Critical, QMessageBox::Ok);
#endif
}

TEST_F(WindowsTest, ThePopUpMenuOffersItsItemsOnlyForAProfileRow) {
  auto* lstprof = widget<QTreeWidget>(*main, "lstprof");
  auto* popprof = widget<QMenu>(*main, "popprof");
  auto* Editprofile1 = widget<QAction>(*main, "Editprofile1");
  auto* Deleteprofile1 = widget<QAction>(*main, "Deleteprofile1");
  writeProfile("A", {"a"});
  main->refreshProfiles();
  const auto open = [&] {
    emit lstprof->customContextMenuRequested(QPoint(5, 5));
    const bool shown = popprof->isVisible();
    popprof->hide();
    return shown;
  };
  struct Case {
    const char* select;  // null: no row
    bool offered;
  } const cases[] = {{nullptr, false}, {"All profiles", false}, {"A", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.select ? c.select : "no row");
    lstprof->clearSelection();
    if (c.select) clickProfile(c.select);
    EXPECT_EQ(open(), c.offered);
    EXPECT_EQ(Editprofile1->isVisible(), c.offered);
    EXPECT_EQ(Deleteprofile1->isVisible(), c.offered);
  }
  EXPECT_EQ(Editprofile1->text(), "Edit profile");
  EXPECT_EQ(Deleteprofile1->text(), "Delete profile");
  EXPECT_EQ(Editprofile1->icon().cacheKey(), main->img.icon(imgPen).cacheKey());
  EXPECT_EQ(Deleteprofile1->icon().cacheKey(), main->img.icon(imgCross).cacheKey());

  // A right click selects the row under the pointer before the menu opens.
  lstprof->clearSelection();
  const QPoint row = lstprof->visualItemRect(lstprof->topLevelItem(1)).center();
  QTest::mousePress(lstprof->viewport(), Qt::RightButton, {}, row);
  QContextMenuEvent menu(QContextMenuEvent::Mouse, row, lstprof->viewport()->mapToGlobal(row));
  QCoreApplication::sendEvent(lstprof->viewport(), &menu);
  QTest::mouseRelease(lstprof->viewport(), Qt::RightButton, {}, row);
  EXPECT_TRUE(popprof->isVisible());
  EXPECT_TRUE(Editprofile1->isVisible());
  popprof->hide();
}

TEST_F(WindowsTest, DeleteAsksAndThenRebuildsTheLists) {
  auto* Deleteprofile1 = widget<QAction>(*main, "Deleteprofile1");
  auto* lstprof = widget<QTreeWidget>(*main, "lstprof");
  writeProfile("A", {"a"});
  writeProfile("B", {"b"});
  main->refreshProfiles();
  displayText(recordText({{"k", "t", "u", 0}}));
  clickProfile("B");

  boxes->then(ModalAnswers::click(QMessageBox::No));
  Deleteprofile1->trigger();
  ASSERT_EQ(boxes->seen.size(), 1);
  expectBox(boxes->seen[0], "Are you sure",
            "This action will definitievely delete the profile, are you sure ?\n\n\"B\"",
            QMessageBox::Critical);
  EXPECT_EQ(boxes->seen[0].defaultButton, QMessageBox::No);  // Enter deletes nothing
  EXPECT_TRUE(QFileInfo::exists(profilesFolder() + "/B.nvk"));
  EXPECT_EQ(captions(widget<QTreeWidget>(*main, "lstkeys")), QStringList({"b"}));
  EXPECT_EQ(widget<ResultModel>(*main, "resultModel")->recordCount(), 1);

  boxes->then(ModalAnswers::click(QMessageBox::Yes));
  Deleteprofile1->trigger();
  EXPECT_FALSE(QFileInfo::exists(profilesFolder() + "/B.nvk"));
  EXPECT_EQ(captions(lstprof), QStringList({"All profiles", "A"}));
  EXPECT_EQ(widget<QTreeWidget>(*main, "lstkeys")->topLevelItemCount(), 0);
  EXPECT_EQ(widget<ResultModel>(*main, "resultModel")->recordCount(), 0);
  EXPECT_TRUE(lstprof->selectedItems().isEmpty());

  // The last profile gone, not even "All profiles" is left.
  clickProfile("A");
  boxes->then(ModalAnswers::click(QMessageBox::Yes));
  Deleteprofile1->trigger();
  EXPECT_EQ(lstprof->topLevelItemCount(), 0);
  EXPECT_EQ(boxes->pending(), 0);
}

// Yes to the delete question rebuilds the lists whether or not the file could be deleted:
// the keywords list and the result list are emptied, no row is selected, and a profile whose
// file stays is listed again.
TEST_F(WindowsTest, ADeleteThatFailsRebuildsTheListsAllTheSame) {
  auto* lstprof = widget<QTreeWidget>(*main, "lstprof");
  const QString folder = profilesFolder();
  const struct {
    const char* what;
    std::function<void()> spoil;  // after the listing, before the delete
    QStringList listedAfter;
  } cases[] = {
      {"the file was removed meanwhile",
       [&] { ASSERT_TRUE(QFile::remove(folder + "/B.nvk")); },
       {"All profiles", "A"}},
      {"a folder stands where the file was",
       [&] {
         ASSERT_TRUE(QFile::remove(folder + "/B.nvk"));
         writeFile(folder + "/B.nvk/inner.txt", "x");
       },
       {"All profiles", "A"}},
      {"a profile listed from a subfolder has no file of its name",
       [] {},
       {"All profiles", "A", "B"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QDir(folder).removeRecursively();
    makeDir(folder);
    writeProfile("A", {"a"});
    if (c.listedAfter.contains("B"))
      writeFile(folder + "/sub/B.nvk", "b\r\n");  // listed as B, not at B.nvk
    else
      writeProfile("B", {"b"});
    main->refreshProfiles();
    clickProfile("A");
    ASSERT_EQ(captions(widget<QTreeWidget>(*main, "lstkeys")), QStringList({"a"}));
    displayText(recordText({{"k", "t", "u", 0}}));
    c.spoil();
    const QList<QTreeWidgetItem*> b = lstprof->findItems("B", Qt::MatchExactly);
    ASSERT_EQ(b.size(), 1);
    // Selected, not made current: the keywords of B (whose file may be gone) are not read.
    lstprof->selectionModel()->select(lstprof->indexFromItem(b.first()),
                                      QItemSelectionModel::ClearAndSelect);
    ASSERT_EQ(lstprof->selectedItems(), b);

    boxes->then(ModalAnswers::click(QMessageBox::Yes));
    widget<QAction>(*main, "Deleteprofile1")->trigger();
    EXPECT_EQ(boxes->pending(), 0);
    EXPECT_EQ(boxes->seen.size(), 1) << "a failed delete is not reported";
    boxes->seen.clear();
    EXPECT_EQ(captions(lstprof), c.listedAfter);
    EXPECT_EQ(widget<QTreeWidget>(*main, "lstkeys")->topLevelItemCount(), 0);
    EXPECT_EQ(widget<ResultModel>(*main, "resultModel")->recordCount(), 0);
    EXPECT_TRUE(lstprof->selectedItems().isEmpty());
  }
}

TEST_F(WindowsTest, EditProfileAppendsTheChosenProfilesKeywordsInModifyMode) {
  writeProfile("A", {"a1", "a2"});
  writeProfile("B", {"b1"});
  main->refreshProfiles();
  clickProfile("A");
  widget<QAction>(*main, "Editprofile1")->trigger();
  TFrmKey* key = main->keyWindow();
  ASSERT_TRUE(key->isVisible());
  EXPECT_EQ(widget<QToolButton>(*key, "spbtn")->text(), "Modify");
  EXPECT_FALSE(key->edtprof->isEnabled());
  EXPECT_EQ(key->edtprof->text(), "A");
  EXPECT_EQ(key->keywordRows(), QStringList({"a1", "a2"}));

  // With the editor still open: B's keywords below A's, B's name.
  clickProfile("B");
  widget<QAction>(*main, "Editprofile1")->trigger();
  EXPECT_EQ(key->keywordRows(), QStringList({"a1", "a2", "b1"}));
  EXPECT_EQ(key->edtprof->text(), "B");
  EXPECT_EQ(main->findChildren<TFrmKey*>().size(), 1);

  boxes->then(ModalAnswers::click(QMessageBox::Ok));
  widget<QToolButton>(*key, "spbtn")->click();
  EXPECT_EQ(boxes->titles(), QStringList({"Success"}));
  EXPECT_EQ(readFile(profilesFolder() + "/B.nvk"), "a1\r\na2\r\nb1\r\n");
  EXPECT_EQ(readFile(profilesFolder() + "/A.nvk"), "a1\r\na2\r\n");
  EXPECT_FALSE(key->isVisible());
  EXPECT_TRUE(key->keywordRows().isEmpty());
  EXPECT_EQ(widget<QTreeWidget>(*main, "lstkeys")->topLevelItemCount(), 0);  // rebuilt
}

TEST_F(WindowsTest, CreateANewKeywordCategoryOpensTheEditorInCreateMode) {
  QTest::mouseClick(widget<QToolButton>(*main, "SpeedButton2"), Qt::LeftButton);
  TFrmKey* key = main->keyWindow();
  ASSERT_TRUE(key->isVisible());
  EXPECT_EQ(widget<QToolButton>(*key, "spbtn")->text(), "Create");
  EXPECT_TRUE(key->edtprof->isEnabled());
  EXPECT_TRUE(key->edtprof->text().isEmpty());
  EXPECT_TRUE(key->keywordRows().isEmpty());
  EXPECT_TRUE(main->isEnabled());  // modeless
  EXPECT_FALSE(key->isModal());

  // From modify mode: the mode turns, the rows and the name stay.
  writeProfile("A", {"a"});
  main->refreshProfiles();
  clickProfile("A");
  widget<QAction>(*main, "Editprofile1")->trigger();
  QTest::mouseClick(widget<QToolButton>(*main, "SpeedButton2"), Qt::LeftButton);
  EXPECT_EQ(widget<QToolButton>(*key, "spbtn")->text(), "Create");
  EXPECT_TRUE(key->edtprof->isEnabled());
  EXPECT_EQ(key->edtprof->text(), "A");
  EXPECT_EQ(key->keywordRows(), QStringList({"a"}));
  // Saving under the same name now asks first.
  boxes->then(ModalAnswers::click(QMessageBox::No));
  widget<QToolButton>(*key, "spbtn")->click();
  EXPECT_EQ(boxes->titles(), QStringList({"Overight ?"}));
  EXPECT_TRUE(key->isVisible());
}

TEST_F(WindowsTest, RowColoursFollowTheRowsAtPaintingTime) {
  auto* lstkeys = widget<QTreeWidget>(*main, "lstkeys");
  auto* lstprof = widget<QTreeWidget>(*main, "lstprof");
  writeProfile("A", {"a", "b", "c"});
  writeProfile("B", {"d", "e"});
  main->refreshProfiles();
  clickProfile("A");
  const QColor white(255, 255, 255), shade(249, 247, 244);
  EXPECT_EQ(painted(lstkeys, 0).background, white);
  EXPECT_EQ(painted(lstkeys, 1).background, shade);
  EXPECT_EQ(painted(lstkeys, 2).background, white);
  clickProfile("B");
  EXPECT_EQ(painted(lstkeys, 0).background, white);
  EXPECT_EQ(painted(lstkeys, 1).background, shade);

  // "All profiles" in blue on the shade, the other profile rows black on the list's own.
  const PaintedRow all = painted(lstprof, 0);
  const PaintedRow a = painted(lstprof, 1);
  EXPECT_EQ(all.background, shade);
  EXPECT_TRUE(all.blueText);
  EXPECT_EQ(a.background, lstprof->palette().color(QPalette::Base));
  EXPECT_FALSE(a.blueText);

  const QModelIndex first = lstprof->model()->index(0, 0);
  const QModelIndex second = lstprof->model()->index(1, 0);
  EXPECT_EQ(main->lstprofAdvancedCustomDrawItem(first).text, QColor(0, 0, 255));
  EXPECT_EQ(main->lstprofAdvancedCustomDrawItem(second).text, QColor(Qt::black));
  EXPECT_FALSE(main->lstprofAdvancedCustomDrawItem(second).background.isValid());
}

}  // namespace norvik::test
