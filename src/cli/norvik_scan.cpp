// SPDX-License-Identifier: GPL-3.0-or-later
// norvik-scan: searches the current user's browsing histories for keywords and writes the
// matches to standard output, exactly as a result dump file holds them.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <exception>
#include <new>
#include <optional>
#include <utility>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

#include "NorvikVersion.h"
#include "cli/ConsoleTarget.h"
#include "cli/ScanOptions.h"
#include "cli/TerminalText.h"
#include "platform/platform.h"
#include "records/ExportFormats.h"
#include "records/OutputFile.h"
#include "records/RecordWriter.h"
#include "scan/KeywordMatcher.h"
#include "scan/ScanDatabase.h"
#include "scan/ScanEngine.h"
#include "scan/VisitRange.h"
#include "sources/ScanSources.h"
#include "sources/SqliteStore.h"
#include "sources/UntCore.h"
#include "text/TextFile.h"

namespace {

constexpr int exitNoStoreRead = 3;
constexpr int exitCutShort = 4;

// Ctrl-C, a hang-up, a kill, a user signal, an alarm or a reader that has gone away (a broken
// pipe) asks the scan to stop at its next check, so that its private copies of history files
// are removed; a second signal ends the program at once, once the live copies are removed.
// Nothing here allocates or takes a lock. A file size limit reached is no reason to end:
// the write that meets it fails and says so, as on a full disk.
std::atomic<bool> stopRequested{false};
volatile std::sig_atomic_t stopSignal = 0;

extern "C" void onStopSignal(int sig) {
  if (stopSignal == 0) {
    stopSignal = sig;
#ifdef _WIN32
    std::signal(sig, onStopSignal);  // the system has put back the default for the next one
#endif
    stopRequested.store(true, std::memory_order_relaxed);
    return;
  }
#ifndef _WIN32
  // A write can meet the broken pipe more than once (the rest of a piece half written): only
  // the first one asks for the stop.
  if (sig == SIGPIPE) return;
#endif
  norvik::removeLiveStoreCopies();
  // The signal is held while its handler runs: it ends the program as soon as this returns.
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void catchStopSignals() {
#ifndef _WIN32
  struct sigaction action = {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  const int stops[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM};
  // One handler at a time: a second signal waits until the first has been noted.
  for (int sig : stops) sigaddset(&action.sa_mask, sig);
  for (int sig : stops) sigaction(sig, &action, nullptr);
  std::signal(SIGXFSZ, SIG_IGN);
#else
  std::signal(SIGINT, onStopSignal);
  std::signal(SIGTERM, onStopSignal);
#endif
}

const char* const helpText =
    "Usage: norvik-scan [OPTION...] (--profile FILE | KEYWORD...)\n"
    "       norvik-scan [--home DIR...] --list-sources\n"
    "       norvik-scan --help | --version\n"
    "\n"
    "Searches the browsing history that Chrome, RockMelt, Comodo Dragon, Firefox, Opera,\n"
    "Internet Explorer, Chromium, Microsoft Edge, Brave, Vivaldi, GNOME Web, Falkon,\n"
    "qutebrowser and the Firefox and Chromium families' other browsers keep for the current\n"
    "user, and writes one line per match to standard output as soon as it is found, as a\n"
    "result dump file holds it: keyword;title;address;browser code, each line ended by\n"
    "CR LF. Letter case is ignored. The browser codes are 0 Google Chrome, 1 Firefox,\n"
    "2 Opera, 3 Internet Explorer, 4 RockMelt, 5 Comodo Dragon, 6 Chromium, 7 Microsoft\n"
    "Edge, 8 Brave, 9 Vivaldi, 10 GNOME Web, 11 Falkon, 12 qutebrowser, 13 LibreWolf,\n"
    "14 Waterfox, 15 Floorp, 16 Zen Browser, 17 Pale Moon, 18 SeaMonkey, 19 Google Chrome\n"
    "Beta, 20 Google Chrome Dev, 21 Google Chrome Canary, 22 Microsoft Edge Beta,\n"
    "23 Microsoft Edge Dev, 24 Yandex Browser, 25 Thorium, 26 ungoogled-chromium,\n"
    "27 Opera GX, 28 Arc.\n"
    "\n"
    "The browsers' files are only read: a history that a browser may be using is read from\n"
    "a private copy, so browsers may stay open; no process is ended.\n"
    "\n"
    "Options:\n"
    "  --profile FILE        take the keywords from a profile file, one keyword per line;\n"
    "                        a keyword holds at most 33554432 characters\n"
    "  --output FILE         write the lines to FILE instead, as the window exports a result\n"
    "                        dump file, so the window can load it; a regular file is replaced\n"
    "                        only once the new one is complete, and not at all when the scan\n"
    "                        is stopped by a signal; a FIFO or a device (/dev/stdout; NUL or\n"
    "                        CON on Windows) is written into directly, in order, and stays\n"
    "                        what it is. A file the scan reads (a history file, its -wal,\n"
    "                        -journal or -shm file, through any link) is refused, and so are\n"
    "                        the --profile FILE and a folder. With --format, FILE gets the\n"
    "                        rows of that format\n"
    "  --database TARGET     also keep the matches in a database, with the scan's own row:\n"
    "                        TARGET is a SQLite file (made when missing) or a PostgreSQL\n"
    "                        address (postgresql://user@host/db; the password as libpq\n"
    "                        takes it: the address, PGPASSFILE or PGPASSWORD). Without\n"
    "                        --output, no lines go to standard output. A scan that is\n"
    "                        stopped or fails keeps none of its matches there. A file the\n"
    "                        scan reads is refused, as for --output\n"
    "  --format FORMAT       dump (the default: the lines above), csv, jsonl or html. csv:\n"
    "                        RFC 4180 rows in UTF-8 after the header line keyword,title,url,\n"
    "                        browser,code,visits,last_visit,profile,store, a field that\n"
    "                        begins with = + - @, a tab or a CR written after a ' so that\n"
    "                        no spreadsheet takes it for a formula; jsonl: one JSON object\n"
    "                        per line with those keys. Both give the entries' own titles\n"
    "                        and addresses, the browser's name and code, the visit count,\n"
    "                        the last visit in UTC (2026-12-20T21:12:27Z), the browser\n"
    "                        profile and the history file; what a history does not keep\n"
    "                        is empty (csv) or null (jsonl). html: the window's HTML\n"
    "                        report, a table per browser, written once the scan is done\n"
    "  --since DATE          only entries last visited at DATE or later: YYYY-MM-DD, or a\n"
    "                        date and a time (2026-01-01 18:30, 2026-01-01T18:30:00), in\n"
    "                        local time unless a zone follows (Z, +01:00); with --since or\n"
    "                        --until, entries without a visit time are left out\n"
    "  --until DATE          only entries last visited at DATE or earlier; a date alone\n"
    "                        means through the end of that day\n"
    "  --home DIR            search DIR as a user's home instead of the current one (may be\n"
    "                        given more than once): the Linux places below it, with\n"
    "                        DIR/.config as XDG_CONFIG_HOME, and those of a Windows user\n"
    "                        folder (DIR/AppData/Local, DIR/AppData/Roaming), whose folder\n"
    "                        names are matched without regard to letter case; nothing is\n"
    "                        written below DIR, and a DIR that cannot be read is named on\n"
    "                        standard error\n"
    "  --remove-duplicates   write each line once, where it first occurs; for each line\n"
    "                        written this keeps 11 to 22 bytes of memory, and the line\n"
    "                        itself in memory up to 2 MiB, past that in a temporary file\n"
    "                        without a name in TMPDIR; in every format a match is a\n"
    "                        duplicate when its dump line is\n"
    "  --list-sources        search nothing: list every history file a scan would read, in\n"
    "                        the order it reads them, one per line: browser code, a tab,\n"
    "                        the browser's name, a tab and the file's path\n"
    "  -h, --help            show this help\n"
    "  --version             show the version\n"
    "  --                    what follows is keywords, even if it begins with \"-\"\n"
    "\n"
    "Progress is shown on standard error when it is a terminal.\n"
    "On a terminal, the control characters of titles, addresses and file names are shown\n"
    "as escapes (ESC as \\x1b); a file or a pipe gets them unchanged.\n"
    "Each history database passed over because no private copy of it could be made is\n"
    "named on standard error, with the reason; so is each one read where it lies that a\n"
    "program wrote while it was read: only the lines of its entries read before are written.\n"
    "Each history that could not be read to its end (memory ran out, a damaged page, a file\n"
    "that is no database) is named on standard error with the reason, and so is each\n"
    "folder where histories are looked for that cannot be listed; the lines of what was\n"
    "found are written all the same. A history that is locked, empty or a database of\n"
    "another kind is passed over in silence.\n"
    "Exit status: 0 done, 1 the output (or FILE, or the database) could not be written, 2\n"
    "bad arguments, a profile file that cannot be read, an output FILE that the scan reads\n"
    "or that is the profile file, 3 nothing could be read: not one history database (no\n"
    "private copy of one could be made, the temporary folder being missing, full or not\n"
    "writable; or not one entry of any could be read), or no --home DIR could be read,\n"
    "4 some history was read only in part or not\n"
    "at all: one named on standard error as passed over, written while it was read or not\n"
    "read to its end, a folder that cannot be listed, or a --home DIR that cannot be read.\n"
    "File names (FILE, and the temporary folder TMPDIR) are taken byte for byte, so a name\n"
    "that is not valid UTF-8 names its own file.\n";

// Every history file a scan of these sources would read, with its group.
int listSources(const QList<norvik::ScanSource>& sources) {
  std::string out;
  for (const norvik::SourceStore& store : norvik::listSourceStores(sources)) {
    const QString line = QString::number(store.group) + u'\t' +
                         QString::fromLatin1(norvik::browserGroup(store.group).header) + u'\t' +
                         store.path + u'\n';
    out += norvik::platform::toAnsi(line.toStdU16String());
  }
  if (norvik::isTerminal(stdout)) out = norvik::terminalText(out);  // no control character raw
  if ((!out.empty() && std::fwrite(out.data(), 1, out.size(), stdout) != out.size()) ||
      std::fflush(stdout) != 0) {
    std::fprintf(stderr, "norvik-scan: the list could not be written\n");
    return 1;
  }
  return 0;
}

// A message on standard error; the file names in it keep their bytes.
void printError(const QString& message) {
  const QByteArray bytes = norvik::encodeFileName(message);
  const std::string text(bytes.constData(), size_t(bytes.size()));
  std::fprintf(stderr, "norvik-scan: %s\n",
               (norvik::isTerminal(stderr) ? norvik::terminalText(text) : text).c_str());
}

int descriptor(std::FILE* f) {
#ifdef _WIN32
  return _fileno(f);
#else
  return ::fileno(f);
#endif
}

}  // namespace

// Memory that runs out before or after the scan (a huge profile being read, say) ends the
// program with a message too, never with an abort.
int main(int argc, char* argv[]) try {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("norvik-scan"));

#ifdef _WIN32
  const QStringList arguments = QCoreApplication::arguments();
#else
  // A file name is bytes: taken as the file system names it, a --profile that is not valid
  // UTF-8 still names its file.
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << norvik::decodeFileName(QByteArray(argv[i]));
#endif
  auto parsed = norvik::parseScanOptions(arguments);
  if (!parsed) {
    printError(parsed.error().message);
    std::fputs("Try 'norvik-scan --help' for more information.\n", stderr);
    return parsed.error().exitCode;
  }
  norvik::ScanOptions& options = *parsed;
  using Action = norvik::ScanOptions::Action;
  if (options.action == Action::help) {
    std::fputs(helpText, stdout);
    return 0;
  }
  if (options.action == Action::version) {
    std::fputs("norvik-scan " NORVIK_VERSION "\n", stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }

  // Other homes: the sources below each, in the order given. A home that cannot be read is
  // named, and searched all the same (it gives nothing); the scan then read only in part, or
  // nothing at all when no home could be read.
  QList<norvik::ScanSource> scanSources = norvik::scanSources();
  const QStringList& homes = options.homes;
  qsizetype homesUnread = 0;
  if (!homes.isEmpty()) {
    scanSources.clear();
    for (const QString& dir : homes) {
      if (const QString problem = norvik::homeFolderProblem(dir); !problem.isEmpty()) {
        ++homesUnread;
        printError(QStringLiteral("the home folder \"%1\" cannot be read: %2").arg(dir, problem));
      }
      scanSources += norvik::homeSources(dir);
    }
  }
  const bool noHomeRead = !homes.isEmpty() && homesUnread == homes.size();

  if (options.action == Action::listSources) return listSources(scanSources);

  const norvik::VisitRange range = options.range;
  QStringList keywords = std::move(options.keywords);
  const QString& outputFile = options.outputFile;
  // The results never go over a file the scan reads: the browsers' files are only read.
  const auto refuseScannedFile = [&outputFile, &scanSources] {
    QString store;
    if (!norvik::isScannedFile(outputFile, &store, scanSources)) return false;
    printError(norvik::TextFileError{norvik::TextFileError::cannotCreate,
                                     norvik::scannedFileReason(store), outputFile}
                   .message());
    return true;
  };
  // Nor over the profile the keywords come from, by any name or link.
  const QString& profileFile = options.profileFile;
  const auto refuseProfile = [&outputFile, &profileFile] {
    norvik::platform::FolderId out, keys;
    if (profileFile.isEmpty() ||
        !norvik::platform::fileIdentity(outputFile.toStdU16String(), out) ||
        !norvik::platform::fileIdentity(profileFile.toStdU16String(), keys) || !(out == keys))
      return false;
    printError(norvik::TextFileError{norvik::TextFileError::cannotCreate,
                                     QStringLiteral("It is the profile the keywords are read "
                                                    "from: a profile is never written over."),
                                     outputFile}
                   .message());
    return true;
  };
  if (!outputFile.isEmpty() && (refuseScannedFile() || refuseProfile()))
    return norvik::exitBadArguments;
  std::unique_ptr<norvik::ScanDatabase> scanDatabase;
  if (options.database) {
    auto opened = norvik::openScanDatabase(*options.database, outputFile, scanSources);
    if (!opened) {
      printError(opened.error().text);
      return opened.error().code == norvik::ScanDatabase::refused ? norvik::exitBadArguments : 1;
    }
    scanDatabase = std::move(opened).value();
  }

#ifdef _WIN32
  _setmode(descriptor(stdout), _O_BINARY);  // the lines end with CR LF already
#endif

  // The records go out as they are found. To standard output straight to its file
  // descriptor; a terminal gets each line at once, with the progress line moved below it.
  // With --output a regular file is replaced only once the scan has ended and every line is
  // written, and is otherwise left as it was; a FIFO or a device is written directly.
  QFile console;
  norvik::OutputFile file;
  QIODevice* out = &console;
  // A terminal gets the control characters of titles and addresses as escapes.
  std::optional<norvik::TerminalDevice> terminal;
  if (outputFile.isEmpty()) {
    if (!console.open(descriptor(stdout), QIODevice::WriteOnly | QIODevice::Unbuffered)) {
      std::fprintf(stderr, "norvik-scan: the results could not be written\n");
      return 1;
    }
    if (norvik::isTerminal(stdout)) out = &terminal.emplace(&console);
  } else {
    if (const auto opened = file.open(outputFile); !opened) {
      printError(opened.error().message());
      return 1;
    }
    out = file.device();
  }
  norvik::RecordWriter records(out, options.removeDuplicates,
                               outputFile.isEmpty() ? norvik::RecordWriter::Form::console
                                                    : norvik::RecordWriter::Form::dumpFile);
  records.setFormat(options.format);
  // With a database, the matches go there too; without --output, there only.
  std::optional<norvik::DatabaseSink> databaseSink;
  std::optional<norvik::TeeSink> both;
  if (scanDatabase) {
    norvik::ScanInfo info = norvik::ScanInfo::here();
    info.version = QStringLiteral(NORVIK_VERSION);
    if (!profileFile.isEmpty()) info.profiles << QFileInfo(profileFile).completeBaseName();
    info.removeDuplicates = options.removeDuplicates;
    info.since = range.from;
    info.until = range.to;
    if (const auto begun = scanDatabase->beginScan(info); !begun) {
      printError(begun.error().text);
      return 1;
    }
    databaseSink.emplace(*scanDatabase, options.removeDuplicates);
    if (!outputFile.isEmpty()) both.emplace(records, *databaseSink);
  }
  norvik::RecordSink& lines = both           ? static_cast<norvik::RecordSink&>(*both)
                              : databaseSink ? static_cast<norvik::RecordSink&>(*databaseSink)
                                             : records;
  // With a range of visits, only the entries last visited in it get to the lines.
  std::optional<norvik::VisitRangeFilter> inRange;
  if (range.bounded()) inRange.emplace(lines, range);
  norvik::RecordSink& sink = inRange ? static_cast<norvik::RecordSink&>(*inRange) : lines;
  norvik::ConsoleTarget target(&records, norvik::isTerminal(stderr) ? stderr : nullptr);
  if (outputFile.isEmpty() && norvik::isTerminal(stdout))
    records.setLineByLine([&target] { target.stepAside(); }, [&target] { target.stepBack(); });
  QStringList keywordList;
  {
    // A huge keyword is held once by the scan: the texts it was made from go now. The list
    // is the keyword text's lines, as the window's job has it.
    QString keywordText;
    for (const QString& k : std::as_const(keywords)) keywordText += k + QLatin1String("\r\n");
    keywords = QStringList();
    keywordList = norvik::splitLines(keywordText);
  }
  norvik::ScanEngine engine(sink, target.events(),
                            [] { return stopRequested.load(std::memory_order_acquire); });
  engine.setSources(scanSources);
  engine.setVisitRange(range);
  catchStopSignals();
  bool scanEnded = false;  // by a failure outside every store, such as memory running out
  try {
    engine.run(keywordList);  // on this thread
    target.scanDone();
  } catch (const std::exception& e) {
    scanEnded = true;
    std::fprintf(stderr, "norvik-scan: the scan ended before every history was read: %s\n",
                 dynamic_cast<const std::bad_alloc*>(&e) ? "out of memory" : e.what());
  }
  keywordList = QStringList();
  if (noHomeRead && !scanEnded && stopSignal == 0)
    printError(QStringLiteral("nothing could be read: not one home folder given can be read"));
  const int scanStatus = target.noStoreRead() || (noHomeRead && !scanEnded) ? exitNoStoreRead
                         : scanEnded || target.someStoreCutShort() || homesUnread > 0 ? exitCutShort
                                                                                      : 0;
  const bool written = records.finish() && (!terminal || terminal->finish());
  if (written && records.lostLines() > 0)
    // Standard output and a device are not written again: what the code page cannot hold is
    // not lost in silence.
    std::fprintf(stderr,
                 "norvik-scan: %lld of the lines are not written whole: the ANSI code page "
                 "cannot hold some of their characters (written as \"?\"); --output to a "
                 "regular file keeps them (UTF-8 with a byte-order mark), as do --format csv "
                 "and --format jsonl\n",
                 static_cast<long long>(records.lostLines()));
  // The database keeps the matches of a scan that ended well only.
  bool databaseFailed = false;
  if (scanDatabase) {
    const auto end = stopSignal != 0 ? norvik::ScanEnd::stopped
                     : scanEnded     ? norvik::ScanEnd::failed
                                     : norvik::ScanEnd::done;
    const auto ended = scanDatabase->endScan(end, stopSignal != 0 ? 128 + stopSignal : scanStatus);
    databaseFailed = !ended && end == norvik::ScanEnd::done;
    if (databaseFailed) printError(ended.error().text);
  }
  if (stopSignal != 0) {
    // Stopped: end as the signal would have, now that nothing is left behind; an output file
    // stays as it was.
    file.cancel();
    std::signal(stopSignal, SIG_DFL);
    std::raise(stopSignal);
  }

  if (!outputFile.isEmpty()) {
    // A failed write leaves its reason with the file; the unfinished new file is removed.
    if (!written) {
      const norvik::TextFileError error{norvik::TextFileError::cannotCreate, out->errorString(),
                                        outputFile};
      file.cancel();
      printError(error.message());
      return 1;
    }
    // A store that took the output's name during the scan is not replaced either.
    if (!file.direct() && (refuseScannedFile() || refuseProfile())) {
      file.cancel();
      return norvik::exitBadArguments;
    }
    if (const auto committed = file.commit(); !committed) {
      printError(committed.error().message());
      return 1;
    }
    return databaseFailed ? 1 : scanStatus;
  }
  if (!written) {
    std::fprintf(stderr, "norvik-scan: the results could not be written\n");
    return 1;
  }
  return databaseFailed ? 1 : scanStatus;
} catch (const std::bad_alloc&) {
  std::fputs("norvik-scan: out of memory\n", stderr);
  return exitCutShort;
}
