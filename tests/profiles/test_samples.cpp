// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "profiles/ProfileStore.h"
#include "support/Printers.h"
#include "support/TestSupport.h"

using namespace norvik;
using test::readFile;
using test::writeFile;

namespace {

const QString sampleFolder = QStringLiteral(NORVIK_SAMPLE_PROFILES_SOURCE);
const QStringList sampleNames = {"News", "Shopping", "Social networks"};

TEST(SampleProfiles, AreThreeProfilesInTheWrittenForm) {
  const ProfileStore samples(sampleFolder);
  const ProfileListing listing = samples.listProfiles();
  ASSERT_FALSE(listing.folderMissing);
  EXPECT_EQ(listing.names, sampleNames);
  for (const QString& name : listing.names) {
    SCOPED_TRACE(name.toStdString());
    const auto keywords = samples.readProfile(name);
    ASSERT_TRUE(keywords);
    EXPECT_GE(keywords->size(), 5);
    // A null QString equals an empty one, so this rules out blank lines in a sample.
    EXPECT_FALSE(keywords->contains(QString()));
    // Plain ASCII with CR LF after every keyword: the file is exactly its written form.
    const QByteArray bytes = readFile(samples.profilePath(name));
    EXPECT_EQ(bytes, encodeLines(*keywords));
    // Bytes from 0x80 up fail either way: a signed char makes them negative, an unsigned one puts
    // them above 0x7F.
    for (const char c : bytes) EXPECT_TRUE(c == '\r' || c == '\n' || (c >= 0x20 && c < 0x7F));
  }
}

// Runs the build's copy step for the sample profiles into `destination`.
void copySamples(const QString& destination) {
#ifndef NORVIK_CMAKE_COMMAND
  (void)destination;
  GTEST_SKIP() << "the copy step runs in the build machine's CMake, which a test built for "
                  "another system cannot start";
#else
  QProcess cmake;
  cmake.start(QStringLiteral(NORVIK_CMAKE_COMMAND),
              {"-DSOURCE=" + sampleFolder, "-DDESTINATION=" + destination, "-P",
               QStringLiteral(NORVIK_COPY_PROFILES_SCRIPT)});
  ASSERT_TRUE(cmake.waitForFinished(60000));
  ASSERT_EQ(cmake.exitStatus(), QProcess::NormalExit);
  ASSERT_EQ(cmake.exitCode(), 0) << cmake.readAllStandardError().toStdString();
#endif
}

TEST(SampleProfiles, TheBuildCopiesThemOnlyWhereNoProfilesFolderExists) {
  QTemporaryDir dir;
  const QString profiles = dir.path() + "/bin/Profiles";
  QDir().mkpath(dir.path() + "/bin");
  copySamples(profiles);
  // GTEST_SKIP leaves only copySamples, so the test has to end itself here.
  if (IsSkipped()) return;
  EXPECT_EQ(ProfileStore(profiles).listProfiles().names, sampleNames);
  for (const QString& name : sampleNames)
    EXPECT_EQ(readFile(profiles + "/" + name + ".nvk"),
              readFile(sampleFolder + "/" + name + ".nvk"));
  EXPECT_FALSE(QFileInfo::exists(profiles + ".tmp"));

  // The user's edits and deletions survive the next build.
  writeFile(profiles + "/News.nvk", "my own\r\n");
  // The folder's existence decides, not its contents, so a deleted sample must not come back.
  QFile::remove(profiles + "/Shopping.nvk");
  copySamples(profiles);
  EXPECT_EQ(readFile(profiles + "/News.nvk"), "my own\r\n");
  EXPECT_FALSE(QFileInfo::exists(profiles + "/Shopping.nvk"));

  // So does a file in the folder's place.
  const QString file = dir.path() + "/Profiles";
  writeFile(file, "x");
  copySamples(file);
  EXPECT_EQ(readFile(file), "x");
}

}  // namespace
