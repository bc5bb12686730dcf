// SPDX-License-Identifier: GPL-3.0-or-later
// Where norvik-scan's --output goes.
//
// A regular file (or a name where nothing is yet) is replaced atomically: the lines go to a
// new file beside it (opened for reading too, so that what is written can be written again
// in another form), which takes its place only once it is complete, so a scan that fails or
// is stopped leaves the old file as it was. Anything else that exists, a FIFO, a character
// device, a terminal or /dev/stdout, is written directly, in order: its node is never
// replaced (as root, replacing /dev/null would break the system). A folder is refused. The
// name keeps its bytes (encodeFileName): a name that is not valid UTF-8 is the file it names.
//
// On Linux the new file has no name until the commit (O_TMPFILE), where the file system
// allows it, so a process killed while it writes leaves nothing. Elsewhere, and for the
// moment of the commit, it is ".NAME.norvik-PID-XXXXXX" beside the target; such a file of a
// process that no longer runs is removed by the next write to that folder.
#pragma once

#include <QFile>
#include <QString>

#include <memory>

#include "text/TextFile.h"

namespace norvik {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Opens the file for writing, unbuffered, so that a short write (a full disk, a file size
  // limit) is seen at once. The reason when it cannot be written.
  FileResult<> open(const QString& path);
  QIODevice* device();
  // Whether the lines go into the named file itself (not a regular file).
  bool direct() const { return direct_; }

  // Puts the new file in place of the named one (after a sync); for a direct write, only
  // closes it. The reason when that fails; the new file is then removed.
  FileResult<> commit();
  // Removes the unfinished new file and leaves the named one as it was.
  void cancel();

 private:
  QString path_;
  bool direct_ = false;
  QFile file_;
#ifdef _WIN32
  // Names are texts there already.
  QString target_;          // the file to replace, links resolved, native separators
  QString temporary_;       // the new file beside it, until it takes its place
  void* handle_ = nullptr;  // its system handle, which file_ closes
#else
  QByteArray target_;     // the file to replace, links resolved
  QByteArray temporary_;  // the new file beside it, until it takes its place
  bool unnamed_ = false;  // the new file has no name yet
#endif
};

// A file without a name in the temporary folder, read and written, gone once closed (on
// Windows, named and removed when closed); null when none can be made.
std::unique_ptr<QIODevice> openScratchFile();

}  // namespace norvik
