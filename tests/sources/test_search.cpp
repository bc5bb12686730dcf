// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "scan/UntScanThread.h"
#include "sources/FileSearch.h"
#include "support/Printers.h"
#include "support/TestSupport.h"
#include "text/TextFile.h"

using namespace norvik;
using test::writeFile;

namespace {

class SearchFileTest : public ::testing::Test {
 protected:
  QString root() const { return dir.path(); }
  void file(const QString& rel) { writeFile(root() + "/" + rel, "x"); }
#ifndef _WIN32
  void link(const QString& target, const QString& rel) {
    ASSERT_EQ(::symlink(target.toUtf8().constData(), (root() + "/" + rel).toUtf8().constData()), 0);
  }
#endif
  // The root with this system's separators, as the paths found begin.
  QString nativeRoot() const {
    return QDir::toNativeSeparators(root());
  }
  // Paths found below root, relative to it, with "/" between their folders.
  QStringList search(const QString& mask, const QString& start = {}) {
    QStringList found;
    SearchFile(start.isNull() ? root() : start, mask, found);
    QStringList rel;
    const QString prefix = nativeRoot() + QDir::separator();
    for (const QString& p : found)
      rel << (p.startsWith(prefix) ? QDir::fromNativeSeparators(p.mid(prefix.size())) : p);
    return rel;
  }
  QTemporaryDir dir;
};

}  // namespace

TEST_F(SearchFileTest, OwnFilesFirstThenSubfoldersDepthFirst) {
  file("Default/History");
  file("Default/Sub/History");
  file("Profile 1/History");
  file("History");
  file("zHistory");
  file("Local State");
  EXPECT_EQ(search("*history*"), QStringList({"History", "zHistory", "Default/History",
                                              "Default/Sub/History", "Profile 1/History"}));
}

TEST_F(SearchFileTest, EveryNameHoldingTheMaskIsListed) {
  for (const char* n :
       {"History", "History-journal", "Archived History", "History Index 2013-05", "Cookies"})
    file(QString("Default/") + n);
  QStringList expected = {"Default/Archived History", "Default/History",
                          "Default/History Index 2013-05", "Default/History-journal"};
#ifndef _WIN32  // a second file only where letter case is told apart
  file("Default/history");
  expected << "Default/history";
#endif
  QStringList found = search("*history*");
  found.sort();  // in the file system's order on Windows
  EXPECT_EQ(found, expected);
}

TEST_F(SearchFileTest, HiddenFoldersAreNotEnteredHiddenFilesAreFound) {
  file(".hidden/History");
  file("normal/.History");
  file("normal/History");
  EXPECT_EQ(search("*history*"), QStringList({"normal/.History", "normal/History"}));
  // The folder given is always searched, whatever its attributes.
  EXPECT_EQ(search("*history*", root() + "/.hidden"), QStringList({".hidden/History"}));
}

TEST_F(SearchFileTest, AFolderNamedLikeTheMaskIsEnteredNotListed) {
  file("History/inner history.db");
  file("History/other");
  EXPECT_EQ(search("*history*"), QStringList({"History/inner history.db"}));
}

TEST_F(SearchFileTest, TrailingSeparatorAndFullPaths) {
  file("a/places.sqlite");
  QStringList found;
  SearchFile(root() + "/", "*places*", found);
  SearchFile(root(), "*PLACES*", found);
  const QString path = QDir::toNativeSeparators(root() + "/a/places.sqlite");
  EXPECT_EQ(found, QStringList({path, path}));
  EXPECT_EQ(fileNamePart(found[0]), "places.sqlite");
  EXPECT_EQ(fileNamePart("noseparator"), "noseparator");
}

// However the root is written, a file is named by one text, with the system's separator
// alone in it.
TEST_F(SearchFileTest, OneFileIsOneTextWhateverSeparatorsTheRootHas) {
  file("a/History");
  const QString sep = QDir::separator();
  const QString expected = nativeRoot() + sep + "a" + sep + "History";
  QStringList roots = {root(),       root() + "/",       root() + "//",           root() + "///",
                       nativeRoot(), nativeRoot() + sep, nativeRoot() + sep + sep};
#ifdef _WIN32
  // Windows takes either separator, mixed too.
  roots << root() + "\\" << nativeRoot() + "/"
        << QString(root()).replace(0, 3, nativeRoot().left(3));
#endif
  for (const QString& start : roots) {
    QStringList found;
    SearchFile(start, "*history*", found);
    EXPECT_EQ(found, QStringList({expected})) << start.toStdString();
  }
  EXPECT_EQ(searchRoot(root() + "//"), nativeRoot() + sep);
  EXPECT_EQ(searchRoot(sep + sep), sep);
  EXPECT_EQ(searchRoot(""), "");
}

TEST_F(SearchFileTest, AppendsToWhatTheListHolds) {
  file("x.nvk");
  QStringList found{"earlier"};
  SearchFile(root(), "*.nvk", found);
  EXPECT_EQ(found, QStringList({"earlier", QDir::toNativeSeparators(root() + "/x.nvk")}));
}

TEST_F(SearchFileTest, BadStartFoldersAddNothing) {
  file("plain-file");
  const QString starts[] = {"", root() + "/missing", root() + "/plain-file", QString(100000, 'a'),
                            QString("/tmp") + QChar(0) + "x"};
  for (const QString& s : starts) {
    QStringList found{"kept"};
    SearchFile(s, "*", found);
    EXPECT_EQ(found, QStringList({"kept"})) << s.left(40).toStdString();
  }
}

// Links, names that are not UTF-8 and access rights, made with POSIX calls.
#ifndef _WIN32
TEST_F(SearchFileTest, LinkLoopsEndAndEachFolderIsEnteredOnce) {
  file("a/History");
  link("..", "a/up");      // a/up -> root: a loop
  link("../a", "a/self");  // a/self -> a
  link("a", "b");          // a second way into a
  file("c/History");
  EXPECT_EQ(search("*history*"), QStringList({"a/History", "c/History"}));
}

TEST_F(SearchFileTest, ALinkToAFolderIsFollowed) {
  QTemporaryDir other;
  writeFile(other.path() + "/History", "x");
  link(other.path(), "linked");
  EXPECT_EQ(search("*history*"), QStringList({"linked/History"}));
}

TEST_F(SearchFileTest, SharedVisitedSetListsAFolderOnlyOnce) {
  file("real/places.sqlite");
  link("real", "alias");
  VisitedFolders visited;
  QStringList found;
  SearchFile(root() + "/real", "*places*", found, &visited);
  SearchFile(root() + "/alias", "*places*", found, &visited);
  EXPECT_EQ(found, QStringList({QDir::toNativeSeparators(root() + "/real/places.sqlite")}));
}

TEST_F(SearchFileTest, NamesThatAreNotUtf8AreSearchedAndFoundAgain) {
  const QByteArray badDir = root().toUtf8() + "/bad\xfe";
  ASSERT_EQ(::mkdir(badDir.constData(), 0700), 0);
  FILE* f = std::fopen((badDir + "/History").constData(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  file("ok/History");
  const QString bad = decodeFileName("bad\xfe");
  EXPECT_EQ(search("*history*"), QStringList({bad + "/History", "ok/History"}));
  EXPECT_EQ(fileKind(root() + "/" + bad + "/History"), FileKind::file);
}

TEST_F(SearchFileTest, UnreadableFolderIsPassedOver) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  file("locked/History");
  file("open/History");
  ASSERT_EQ(::chmod((root() + "/locked").toUtf8().constData(), 0), 0);
  EXPECT_EQ(search("*history*"), QStringList({"open/History"}));
  ::chmod((root() + "/locked").toUtf8().constData(), 0700);
}
#endif  // !_WIN32

TEST_F(SearchFileTest, ANameBeginningWithU_FEFFKeepsIt) {
  const QString name = QString(QChar(0xFEFF)) + "History";
  file(name);
  QStringList found;
  SearchFile(root(), "*history*", found);
  ASSERT_EQ(found.size(), 1);
  EXPECT_EQ(fileNamePart(found[0]), name);
  EXPECT_TRUE(QFileInfo::exists(found[0]));
}
