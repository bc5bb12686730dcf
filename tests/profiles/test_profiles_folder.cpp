// SPDX-License-Identifier: GPL-3.0-or-later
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
const QStringList sampleNames = {"News", "Shopping", "Social networks"};

QStringList filesIn(const QString& folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

QStringList entriesIn(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Paths as the program gives them: with the system's separators.
QString native(const QString& path) {
  return QDir::toNativeSeparators(path);
}

// An installed program in a fake prefix, and a fake home with its data folder: the program in
// <prefix>/bin, its samples in <prefix>/share/norvik/Profiles, the user's profiles in
// <home>/.local/share/norvik/Profiles; on Windows the program in the top of its install
// folder, its samples in "Sample Profiles" beside it, the user's profiles in
// %APPDATA%\Norvik\Profiles (the fake home is the application data folder there).
class InstalledProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!home.moved())
      GTEST_SKIP() << "needs the user's application data folder moved: only under Wine";
    makeDir(programFolder());
    makeDir(samples());
    for (const QString& name : sampleNames)
      ASSERT_TRUE(QFile::copy(sampleSource + "/" + name + ".nvk", samples() + "/" + name + ".nvk"));
  }
#ifdef _WIN32
  QString programFolder() const {
    return native(prefix.path() + "/Norvik");
  }
  QString samples() const {
    return native(programFolder() + "/Sample Profiles");
  }
  QString dataHome() const {
    return native(home.path());
  }
  QString userFolder() const {
    return native(dataHome() + "/Norvik/Profiles");
  }
  QString appFolder() const {
    return native(dataHome() + "/Norvik");
  }
#else
  QString programFolder() const {
    return prefix.path() + "/bin";
  }
  QString samples() const {
    return prefix.path() + "/share/norvik/Profiles";
  }
  QString dataHome() const {
    return home.path() + "/.local/share";
  }
  QString userFolder() const {
    return dataHome() + "/norvik/Profiles";
  }
  QString appFolder() const {
    return dataHome() + "/norvik";
  }
#endif
  QString besideProgram() const {
    return native(programFolder() + "/Profiles");
  }
  ProfilesFolder find() const {
    return findProfilesFolder(programFolder(), samples());
  }

  QTemporaryDir prefix;
  FakeHome home;
  // With the variable out of the way, the data folder is .local/share under the home, which is
  // what dataHome() assumes.
  ScopedEnv noXdgData{"XDG_DATA_HOME", nullptr};
};

TEST_F(InstalledProgram, TheSamplesAreFoundBesideTheProgramsPrefix) {
  EXPECT_EQ(installedSampleProfiles(prefix.path() + "/" + NORVIK_INSTALL_BINDIR),
            native(QDir::cleanPath(prefix.path() + "/" + NORVIK_SAMPLES_INSTALL_DIR)));
  EXPECT_EQ(installedSampleProfiles(programFolder()), samples());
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
  EXPECT_EQ(entriesIn(appFolder()), QStringList({"Profiles"}));
  EXPECT_FALSE(QFileInfo::exists(besideProgram()));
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
  // A portable copy (the Windows zip): its "Profiles" folder is used, the user's data
  // folder is not made.
  makeDir(programFolder() + "/Profiles");
  const ProfilesFolder found = find();
  EXPECT_EQ(found.folder, besideProgram());
  EXPECT_FALSE(found.made);
  EXPECT_FALSE(QFileInfo::exists(appFolder()));  // the home is not touched

  // A file of that name is no profiles folder.
  QDir(programFolder() + "/Profiles").removeRecursively();
  writeFile(programFolder() + "/Profiles", "x");
  EXPECT_EQ(find().folder, userFolder());
}

#ifndef _WIN32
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
    const QByteArray value = c.value.toUtf8();
    ScopedEnv xdg("XDG_DATA_HOME", value.constData());
    EXPECT_EQ(userProfilesFolder(), c.expected);
    const ProfilesFolder found = find();
    EXPECT_EQ(found.folder, c.expected);
    EXPECT_EQ(ProfileStore(found.folder).listProfiles().names, sampleNames);
  }
  EXPECT_FALSE(QFileInfo::exists(home.path() + "/relative"));
}
#else
TEST_F(InstalledProgram, OnWindowsTheFolderIsInTheApplicationData) {
  EXPECT_EQ(userProfilesFolder(), userFolder());
  EXPECT_TRUE(userFolder().endsWith("\\Norvik\\Profiles")) << userFolder().toStdString();
  // XDG_DATA_HOME means nothing here.
  ScopedEnv xdg("XDG_DATA_HOME", "C:\\elsewhere");
  EXPECT_EQ(userProfilesFolder(), userFolder());
}
#endif

TEST_F(InstalledProgram, WithoutInstalledSamplesTheFolderIsMadeEmpty) {
  const ProfilesFolder found =
      findProfilesFolder(programFolder(), native(prefix.path() + "/nowhere"));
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
  // A file where the program's own data folder would be: neither this start nor root
  // (an administrator) can make it.
  writeFile(appFolder(), "in the way");
  const ProfilesFolder found = find();
  EXPECT_EQ(found.folder, besideProgram());  // missing: the window says so
  EXPECT_EQ(found.userFolder, userFolder());
  EXPECT_FALSE(found.problem.isEmpty());
  EXPECT_TRUE(found.problem.contains(appFolder())) << found.problem.toStdString();
  EXPECT_FALSE(found.made);
  EXPECT_TRUE(ProfileStore(found.folder).listProfiles().folderMissing);
  EXPECT_EQ(readFile(appFolder()), "in the way");

  // Something not a folder in the place of Profiles itself.
  QFile::remove(appFolder());
  writeFile(userFolder(), "a file");
  const ProfilesFolder blocked = find();
  EXPECT_FALSE(blocked.problem.isEmpty());
  EXPECT_EQ(readFile(userFolder()), "a file");
  EXPECT_EQ(entriesIn(appFolder()), QStringList({"Profiles"}));  // nothing left aside
}

#ifndef _WIN32
TEST_F(InstalledProgram, AReadOnlyDataFolderIsNamedWithTheSystemsReason) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
  makeDir(dataHome());
  ASSERT_TRUE(QFile::setPermissions(dataHome(), QFile::ReadOwner | QFile::ExeOwner));
  const ProfilesFolder found = find();
  QFile::setPermissions(dataHome(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  EXPECT_EQ(found.folder, besideProgram());
  EXPECT_EQ(found.userFolder, userFolder());
  EXPECT_TRUE(found.problem.contains(test::systemReason(EACCES))) << found.problem.toStdString();
  EXPECT_TRUE(entriesIn(dataHome()).isEmpty());
}

#endif

}  // namespace
