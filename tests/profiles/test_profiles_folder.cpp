/*
 * Tests how the profiles folder is chosen and filled, against a throwaway install prefix and a
 * fake home. Each test first arranges files or the environment, then calls findProfilesFolder and
 * checks both the answer and what is on disk. The order they pin down is a folder beside the
 * program, then the user's data folder, which is made and filled from the samples when it is
 * absent. If it cannot be made, the answer falls back to the program's path with a problem text.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <cerrno>

#include "profiles/ProfileStore.h"
#include "profiles/ProfilesFolder.h"
#include "support/Printers.h"
#include "support/TestSupport.h"

using namespace norvik;
using test::FakeHome;
using test::makeDir;
using test::readFile;
using test::ScopedEnv;
using test::writeFile;

namespace {

const QString sampleSource = QStringLiteral(NORVIK_SAMPLE_PROFILES_SOURCE);
// In name order, because listProfiles().names is compared with this list directly. The copy counts
// 3 and 4 and the file lists below depend on these three names.
const QStringList sampleNames = {"News", "Shopping", "Social networks"};

#ifndef _WIN32
// Hidden files are listed too, so a leftover dot file would make a comparison fail. Folders are
// not: entriesIn is needed to notice those.
QStringList filesIn(const QString& folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

QStringList entriesIn(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// An installed program in a fake prefix, and a fake home with its data folder: the program in
// <prefix>/bin, its samples in <prefix>/share/norvik/Profiles.
class InstalledProgram : public ::testing::Test {
 protected:
  // Only the prefix is filled here. The home gets no data folder, so each test decides what the
  // program finds there.
  void SetUp() override {
    makeDir(programFolder());
    makeDir(samples());
    for (const QString& name : sampleNames)
      ASSERT_TRUE(QFile::copy(sampleSource + "/" + name + ".nvk", samples() + "/" + name + ".nvk"));
  }
  QString programFolder() const { return prefix.path() + "/bin"; }
  QString samples() const { return prefix.path() + "/share/norvik/Profiles"; }
  QString dataHome() const { return home.path() + "/.local/share"; }
  QString userFolder() const { return dataHome() + "/norvik/Profiles"; }
  // The program and sample folders are passed in, but the user's folder is worked out from the
  // environment. The fake home and XDG_DATA_HOME must therefore be in place before the call.
  ProfilesFolder find() const { return findProfilesFolder(programFolder(), samples()); }

  QTemporaryDir prefix;
  FakeHome home;
  // With the variable out of the way, the data folder is .local/share under the home, which is
  // what dataHome() assumes.
  ScopedEnv noXdgData{"XDG_DATA_HOME", nullptr};
};

TEST_F(InstalledProgram, TheSamplesAreFoundBesideTheProgramsPrefix) {
  EXPECT_EQ(installedSampleProfiles(prefix.path() + "/" + NORVIK_INSTALL_BINDIR),
            QDir::cleanPath(prefix.path() + "/" + NORVIK_SAMPLES_INSTALL_DIR));
  // Ties the literal paths of this fixture to the rule the program uses, so the other tests search
  // a real layout.
  EXPECT_EQ(installedSampleProfiles(prefix.path() + "/bin"), samples());
}

TEST_F(InstalledProgram, TheFirstStartMakesTheUsersFolderWithCopiesOfTheSamples) {
  const ProfilesFolder found = find();
  EXPECT_EQ(found.folder, userFolder());
  EXPECT_TRUE(found.made);
  EXPECT_EQ(found.seeded, 3);
  EXPECT_TRUE(found.problem.isEmpty()) << found.problem.toStdString();
  EXPECT_EQ(ProfileStore(found.folder).listProfiles().names, sampleNames);
  for (const QString& name : sampleNames)
    EXPECT_EQ(readFile(userFolder() + "/" + name + ".nvk"),
              readFile(samples() + "/" + name + ".nvk"));
  // Nothing is left beside it, and nothing is made beside the program.
  EXPECT_EQ(entriesIn(dataHome() + "/norvik"), QStringList({"Profiles"}));
  EXPECT_FALSE(QFileInfo::exists(programFolder() + "/Profiles"));
  // The copies are the user's to rewrite.
  EXPECT_TRUE(QFileInfo(userFolder() + "/News.nvk").isWritable());
  EXPECT_TRUE(ProfileStore(found.folder).writeProfile("News", {"mine"}));
}

TEST_F(InstalledProgram, ALaterStartKeepsWhatTheUserChangedAndDeleted) {
  ASSERT_TRUE(find().made);
  writeFile(userFolder() + "/News.nvk", "my own\r\n");
  ASSERT_TRUE(QFile::remove(userFolder() + "/Shopping.nvk"));
  writeFile(userFolder() + "/Work.nvk", "desk\r\n");

  // The folder exists now, so nothing is copied: the deleted Shopping.nvk stays away, and three
  // files remain with the added Work.nvk.
  const ProfilesFolder again = find();
  EXPECT_EQ(again.folder, userFolder());
  EXPECT_FALSE(again.made);
  EXPECT_EQ(again.seeded, 0);
  EXPECT_EQ(filesIn(userFolder()), QStringList({"News.nvk", "Social networks.nvk", "Work.nvk"}));
  EXPECT_EQ(readFile(userFolder() + "/News.nvk"), "my own\r\n");
}

TEST_F(InstalledProgram, AFolderTheUserMadeIsUsedAsItIsAndNeverFilled) {
  // Empty, or holding a file of a sample's name: no sample is added, none is written over.
  writeFile(userFolder() + "/News.nvk", "mine\r\n");
  const ProfilesFolder found = find();
  EXPECT_EQ(found.folder, userFolder());
  EXPECT_FALSE(found.made);
  EXPECT_EQ(filesIn(userFolder()), QStringList({"News.nvk"}));
  EXPECT_EQ(readFile(userFolder() + "/News.nvk"), "mine\r\n");

  ASSERT_TRUE(QFile::remove(userFolder() + "/News.nvk"));
  EXPECT_EQ(find().folder, userFolder());
  EXPECT_TRUE(filesIn(userFolder()).isEmpty());
}

TEST_F(InstalledProgram, ProfilesBesideTheProgramComeFirst) {
  // An empty folder is enough to win over the user's.
  makeDir(programFolder() + "/Profiles");
  const ProfilesFolder found = find();
  EXPECT_EQ(found.folder, programFolder() + "/Profiles");
  EXPECT_FALSE(found.made);
  EXPECT_FALSE(QFileInfo::exists(dataHome()));  // the home is not touched

  // A file of that name is no profiles folder.
  QDir(programFolder() + "/Profiles").removeRecursively();
  writeFile(programFolder() + "/Profiles", "x");
  EXPECT_EQ(find().folder, userFolder());
}

TEST_F(InstalledProgram, TheDataFolderFollowsXdgDataHomeWhenItIsAbsolute) {
  struct Case {
    const char* what;
    QString value;  // of XDG_DATA_HOME
    QString expected;
  };
  const QString own = home.path() + "/own data";
  const QList<Case> cases = {
      {"absolute", own, own + "/norvik/Profiles"},
      {"relative, ignored", "relative/data", userFolder()},
      {"empty, ignored", "", userFolder()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Declared before xdg, so the bytes outlive the object that was given a pointer to them.
    const QByteArray value = c.value.toUtf8();
    ScopedEnv xdg("XDG_DATA_HOME", value.constData());
    EXPECT_EQ(userProfilesFolder(), c.expected);
    // The relative case makes the default folder and the empty case finds it already there, so
    // `made` differs between cases and is not checked.
    const ProfilesFolder found = find();
    EXPECT_EQ(found.folder, c.expected);
    EXPECT_EQ(ProfileStore(found.folder).listProfiles().names, sampleNames);
  }
  EXPECT_FALSE(QFileInfo::exists(home.path() + "/relative"));
}

TEST_F(InstalledProgram, WithoutInstalledSamplesTheFolderIsMadeEmpty) {
  const ProfilesFolder found = findProfilesFolder(programFolder(), prefix.path() + "/nowhere");
  EXPECT_EQ(found.folder, userFolder());
  EXPECT_TRUE(found.made);
  EXPECT_EQ(found.seeded, 0);
  EXPECT_TRUE(filesIn(userFolder()).isEmpty());
}

TEST_F(InstalledProgram, OnlyProfileFilesAreCopied) {
  writeFile(samples() + "/README", "not a profile");
  makeDir(samples() + "/folder.nvk");
  writeFile(samples() + "/Upper.NVK", "u\r\n");
  // The three samples and Upper.NVK make 4: the suffix is matched without regard to case, while
  // README and the folder named folder.nvk are passed over.
  EXPECT_EQ(find().seeded, 4);
  EXPECT_EQ(filesIn(userFolder()),
            QStringList({"News.nvk", "Shopping.nvk", "Social networks.nvk", "Upper.NVK"}));
  // Counts folders as well, which the file list above would not show.
  EXPECT_EQ(entriesIn(userFolder()).size(), 4);
}

TEST_F(InstalledProgram, AFolderThatCannotBeMadeIsNamedWithTheReason) {
  // A file where the folder "norvik" would be: neither this start nor root can make it.
  writeFile(dataHome() + "/norvik", "in the way");
  const ProfilesFolder found = find();
  EXPECT_EQ(found.folder, programFolder() + "/Profiles");  // missing: the window says so
  EXPECT_EQ(found.userFolder, userFolder());
  EXPECT_FALSE(found.problem.isEmpty());
  EXPECT_TRUE(found.problem.contains(dataHome() + "/norvik")) << found.problem.toStdString();
  EXPECT_FALSE(found.made);
  EXPECT_TRUE(ProfileStore(found.folder).listProfiles().folderMissing);
  EXPECT_EQ(readFile(dataHome() + "/norvik"), "in the way");

  // Something not a folder in the place of Profiles itself.
  QFile::remove(dataHome() + "/norvik");
  writeFile(userFolder(), "a file");
  const ProfilesFolder blocked = find();
  EXPECT_FALSE(blocked.problem.isEmpty());
  EXPECT_EQ(readFile(userFolder()), "a file");
  EXPECT_EQ(entriesIn(dataHome() + "/norvik"), QStringList({"Profiles"}));  // nothing left aside
}

TEST_F(InstalledProgram, AReadOnlyDataFolderIsNamedWithTheSystemsReason) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
  makeDir(dataHome());
  // Reading and entering stay allowed, so the folder can be looked into but nothing can be created
  // in it.
  ASSERT_TRUE(QFile::setPermissions(dataHome(), QFile::ReadOwner | QFile::ExeOwner));
  const ProfilesFolder found = find();
  // Write permission returns right after the call, so nothing later has to work in a read-only
  // folder.
  QFile::setPermissions(dataHome(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  EXPECT_EQ(found.folder, programFolder() + "/Profiles");
  EXPECT_EQ(found.userFolder, userFolder());
  EXPECT_TRUE(found.problem.contains(test::systemReason(EACCES))) << found.problem.toStdString();
  EXPECT_TRUE(entriesIn(dataHome()).isEmpty());
}

#endif

}  // namespace
