// SPDX-License-Identifier: GPL-3.0-or-later
// The window program's command line (--help, --version, what it refuses) and where an
// installed program finds its profiles.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "AppTest.h"
#include "app/Application.h"
#include "app/StartArguments.h"
#include "profiles/ProfilesFolder.h"
#include "widgets/BuildSettings.h"

namespace norvik::test {

namespace {

using Action = StartRequest::Action;

// Each case goes straight through the parser, with no program started. The order of precedence
// shows in the pairs: help wins over version ("--version --help" gives help), but an unknown
// option wins over a valid one before it ("--version --bogus" is an error). After "--" even
// "--help" is a plain argument, and so refused.
TEST(StartArguments, OnlyHelpAndVersionAreTaken) {
  struct Case {
    QStringList arguments;  // after the program's name
    Action action;
    const char* error;  // a part of the error's text
  };
  const QList<Case> cases = {
      {{}, Action::window, ""},
      {{"--help"}, Action::help, ""},
      {{"-h"}, Action::help, ""},
      {{"-help"}, Action::help, ""},
      {{"--version"}, Action::version, ""},
      {{"-version"}, Action::version, ""},
      {{"--version", "--help"}, Action::help, ""},
      {{"--help", "extra"}, Action::help, ""},
      {{"--bogus"}, Action::error, "Unknown option 'bogus'"},
      {{"-x"}, Action::error, "Unknown option 'x'"},
      {{"--version", "--bogus"}, Action::error, "Unknown option 'bogus'"},
      {{"--help=yes"}, Action::error, "help"},
      {{"History"}, Action::error, "takes no arguments, but was given \"History\""},
      {{"--", "--help"}, Action::error, "takes no arguments, but was given \"--help\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    // The parser expects the program's name first, as in argv, so it is put before each case's
    // arguments.
    const StartRequest request = parseStartArguments(QStringList{"norvik"} + c.arguments);
    EXPECT_EQ(request.action, c.action);
    // Every text contains the empty string, so for the accepted cases this check passes whatever
    // the error says; the next one is what holds their error to be empty.
    EXPECT_TRUE(request.error.contains(QString::fromUtf8(c.error))) << request.error.toStdString();
    EXPECT_EQ(request.error.isEmpty(), c.action != Action::error);
  }
}

// An option counts as Qt's with one dash or two and with its value attached by "=", but only by
// its exact name ("-platforms" is not one) and only before "--". One such option is enough,
// whatever stands beside it.
TEST(StartArguments, QtsOwnOptionsAreToldApart) {
  struct Case {
    QStringList arguments;
    bool qt;
  };
  const QList<Case> cases = {
      {{"-platform", "offscreen"}, true}, {{"--platform", "xcb"}, true}, {{"-style=fusion"}, true},
      {{"-reverse", "--bogus"}, true},    {{"--bogus"}, false},          {{"platform"}, false},
      {{"--", "-platform"}, false},       {{"-platforms"}, false},       {{}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    EXPECT_EQ(holdsQtOption(QStringList{"norvik"} + c.arguments), c.qt);
  }
  // The program's name is no option, whatever it is.
  EXPECT_FALSE(holdsQtOption({"-platform"}));
}

struct ProgramRun {
  int exitCode = -1;
  QByteArray out, err;
};

// The window program itself, with a display that Qt cannot open: whatever it answers, it
// answered without an application object, since making one would end it.
ProgramRun runNorvik(const QStringList& arguments, const QString& home) {
  QProcess p;
  // The child starts from this process's environment, so everything but the three variables
  // changed below reaches it as it is here.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "no-such-platform");
  env.insert("HOME", home);
  // A set XDG_DATA_HOME would take the place of ~/.local/share and lead the program out of the
  // temporary home.
  env.remove("XDG_DATA_HOME");
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(NORVIK_EXE), arguments);
  // An ASSERT cannot stand here, because it returns without a value and this function returns a
  // ProgramRun; after a failure the run is still read and handed back.
  EXPECT_TRUE(p.waitForFinished(60000));
  // Qt aborts when it cannot load its platform plugin, which counts as a crash exit, so this check
  // catches an application object made too early.
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

TEST(WindowProgram, AnswersHelpAndVersionWithoutOpeningAWindow) {
  QTemporaryDir home;
  const ProgramRun version = runNorvik({"--version"}, home.path());
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, consoleLines("norvik " NORVIK_TEST_VERSION "\n"));
  EXPECT_TRUE(version.err.isEmpty()) << version.err.toStdString();

  const ProgramRun help = runNorvik({"--help"}, home.path());
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out, consoleLines(helpText().toUtf8()));
  EXPECT_TRUE(help.out.startsWith(consoleLines("Usage: norvik [--help | --version]\n")));
  EXPECT_TRUE(help.out.contains("~/.local/share/norvik/Profiles"));
  EXPECT_TRUE(help.err.isEmpty()) << help.err.toStdString();
  // Nothing was made in the home.
  EXPECT_TRUE(QDir(home.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

TEST(WindowProgram, RefusesWhatItDoesNotTakeWithStatusTwo) {
  QTemporaryDir home;
  struct Case {
    QStringList arguments;
    const char* message;
  };
  const QList<Case> cases = {
      {{"--bogus"}, "norvik: Unknown option 'bogus'.\n"},
      {{"History"}, "norvik: the window takes no arguments, but was given \"History\".\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    const ProgramRun r = runNorvik(c.arguments, home.path());
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.out.isEmpty());
    // The whole of the error output is compared: the message, then the hint on a line of its own.
    EXPECT_EQ(r.err,
              consoleLines(QByteArray(c.message) + "Try 'norvik --help' for more information.\n"));
  }
}

TEST(WindowProgram, QtsOwnOptionsGoToQtAndTheRestIsCheckedAfter) {
  QTemporaryDir home;
  // -platform is Qt's, and names a platform that works here.
  const ProgramRun version = runNorvik({"-platform", "offscreen", "--version"}, home.path());
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, consoleLines("norvik " NORVIK_TEST_VERSION "\n"));
  const ProgramRun bad = runNorvik({"-platform", "offscreen", "--bogus"}, home.path());
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_TRUE(bad.err.contains("norvik: Unknown option 'bogus'.")) << bad.err.toStdString();
}

// The windows of an installed program: the program in <prefix>/bin, nothing beside it, the
// samples in <prefix>/share/norvik/Profiles, a fresh home.
class InstalledWindow : public ::testing::Test {
 protected:
  // A skip raised here also keeps the test's body from running; TearDown still runs, with no
  // windows to close.
  void SetUp() override {
#ifdef _WIN32
    GTEST_SKIP() << "the Windows program takes its profiles from beside itself alone";
#endif
    makeDir(prefix.path() + "/bin");
    const QString samples = installedSampleProfiles(prefix.path() + "/bin");
    makeDir(samples);
    // Each sample holds its own name, as in "News keyword", so a copy can be traced back to its
    // source.
    for (const char* name : {"News", "Shopping", "Social networks"})
      writeFile(samples + "/" + name + ".nvk", QByteArray(name) + " keyword\r\n");
  }
  // The folder and the recording closer are put in place before the windows appear. A failed
  // ASSERT leaves only this helper, not the test that called it.
  void show(const ProfilesFolder& found) {
    windows = createWindows();
    windows->setProfilesFolder(found);
    windows->browserCloser = std::make_unique<RecordingCloser>();
    windows->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(windows.get()));
  }
  // The search is left to the test's body, so that a test can first change what the home holds.
  ProfilesFolder find() const {
    const QString program = prefix.path() + "/bin";
    return findProfilesFolder(program, installedSampleProfiles(program));
  }
  void TearDown() override {
    // The windows go while the temporary folders, the environment and the box answers still exist.
    windows.reset();
  }
  QTemporaryDir prefix;
  FakeHome home;
  ScopedEnv noXdgData{"XDG_DATA_HOME", nullptr};
  ModalAnswers boxes;
  std::unique_ptr<TFrmMain> windows;
};

TEST_F(InstalledWindow, ListsTheSamplesCopiedIntoTheUsersFolder) {
  show(find());
  const QString folder = home.path() + "/.local/share/norvik/Profiles";
  EXPECT_EQ(windows->profileStore().folder(), folder);
  EXPECT_EQ(captions(widget<QTreeWidget>(*windows, "lstprof")),
            QStringList({"All profiles", "News", "Shopping", "Social networks"}));
  EXPECT_TRUE(boxes.seen.isEmpty());
  EXPECT_EQ(readFile(folder + "/News.nvk"), "News keyword\r\n");
}

TEST_F(InstalledWindow, AFolderThatCannotBeMadeIsNamedInTheBox) {
  writeFile(home.path() + "/.local/share/norvik", "in the way");
  boxes.then(ModalAnswers::click(QMessageBox::Ok));
  show(find());
  ASSERT_EQ(boxes.seen.size(), 1);
  const ModalAnswers::Seen& box = boxes.seen[0];
  EXPECT_EQ(box.title, "Can't find profiles");
  EXPECT_EQ(box.icon, QMessageBox::Critical);
  // Both places, why the second could not be made, and where the package is.
  EXPECT_TRUE(box.text.contains(prefix.path() + "/bin/Profiles")) << box.text.toStdString();
  EXPECT_TRUE(box.text.contains(home.path() + "/.local/share/norvik/Profiles"));
  EXPECT_TRUE(box.text.contains(home.path() + "/.local/share/norvik could not be made"));
  EXPECT_TRUE(box.text.contains(QString::fromUtf8(settings::downloadUrl)));
  EXPECT_EQ(widget<QTreeWidget>(*windows, "lstprof")->topLevelItemCount(), 0);
}

}  // namespace

}  // namespace norvik::test
