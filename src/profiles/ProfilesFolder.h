// SPDX-License-Identifier: GPL-3.0-or-later
// Where the window keeps its profiles. A "Profiles" folder beside the program (the build
// tree, a portable copy such as the Windows zip) is used as it is. An installed program
// cannot keep them beside itself (/usr/bin, Program Files), so it keeps them in the user's
// data folder, $XDG_DATA_HOME/norvik/Profiles (~/.local/share/norvik/Profiles by default) or
// on Windows %APPDATA%\Norvik\Profiles, which it makes on its first start with copies of the
// sample profiles installed with it.
#pragma once

#include <QString>

namespace norvik {

struct ProfilesFolder {
  // The folder to list: where the profiles were found or made; when neither was possible,
  // the folder beside the program, which is then missing.
  QString folder;
  // The user's data folder for profiles that could not be made, and why; empty otherwise.
  QString userFolder;
  QString problem;
  // Made on this start; `seeded` names how many sample profiles were copied into it.
  bool made = false;
  int seeded = 0;
  bool found() const { return problem.isEmpty(); }
};

// The user's data folder for profiles: $XDG_DATA_HOME/norvik/Profiles when XDG_DATA_HOME is
// an absolute path, else <home>/.local/share/norvik/Profiles; on Windows
// <application data>\Norvik\Profiles. Empty when no home (application data) folder is known.
QString userProfilesFolder();

// The sample profiles installed with a program that lies in `programFolder`:
// <prefix>/share/norvik/Profiles for a program in <prefix>/bin; on Windows the folder
// "Sample Profiles" beside the program.
QString installedSampleProfiles(const QString& programFolder);

// "Profiles" in `programFolder` when it is a folder; otherwise the user's data folder,
// made when it is missing and then filled with copies of the "*.nvk" files of
// `sampleFolder` (none when that folder is missing). A folder that exists is never seeded
// again, so a sample the user changed or deleted stays as the user left it, and no file of
// the user's is ever written over: the new folder is filled aside and takes its name only
// when whole, and never in place of a folder that appeared meanwhile.
ProfilesFolder findProfilesFolder(const QString& programFolder, const QString& sampleFolder);

}  // namespace norvik
