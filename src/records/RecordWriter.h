// SPDX-License-Identifier: GPL-3.0-or-later
// Match records written out as they come: the lines of a result dump file, or the rows of
// one of the export formats.
#pragma once

#include <QIODevice>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "records/ExportFormats.h"
#include "records/LineSet.h"
#include "records/RecordSink.h"
#include "records/ResultRows.h"

namespace norvik {

// Writes each record as one line: keyword, title, address and browser group code joined by
// ";", ended by CR LF, in the ANSI code page; exactly the bytes of the record text's line
// written as a dump file writes it. With duplicate removal a line is written only the first
// time it comes. Nothing else is kept: no record text, and beside the set of lines seen, no
// line once it is written. The set of lines seen costs a few bytes of memory a line: their
// bytes go on in a temporary file without a name once they pass a small budget (LineSet).
class RecordWriter : public RecordSink {
 public:
  // The bytes of the lines: `console` writes each line in the ANSI code page, as the console
  // scanner always has (a character it cannot hold is written as its default character,
  // and the line counted in lostLines()); `dumpFile` writes the written form of a result
  // dump file, byte for byte what the window's export writes for the same lines (a NUL as
  // a space; a file the code page cannot hold, whose first bytes would read back as a
  // byte-order mark, or whose code-page bytes would read back as UTF-8, as UTF-8 with a
  // mark). That form is known only once a line needs it, or at the end: the lines written
  // before it are then written again, in place, which takes a device that can be read and
  // sought (a file, a buffer opened ReadWrite). On any other device they stay as they are,
  // and what they cannot keep is counted in lostLines().
  enum class Form { console, dumpFile };

  RecordWriter(QIODevice* out, bool removeDuplicates, Form form = Form::console);
  ~RecordWriter() override;

  // Hands each line to the device at once (a terminal), calling beforeWrite and afterWrite
  // around it. Otherwise lines are gathered and written in large pieces.
  void setLineByLine(std::function<void()> beforeWrite, std::function<void()> afterWrite);

  // Writes the records in this form instead of the dump file's lines (before any record):
  // CSV rows after the header line, JSON lines or the HTML report (ExportFormats.h), in
  // UTF-8, with the entries' details; `byteOrderMark` puts UTF-8's mark first (what
  // spreadsheets on Windows take for UTF-8). Duplicate removal still takes a record for a
  // duplicate when its dump line is one. The report's rows are kept by their group until
  // finish() writes the page (past a small budget in temporary files without a name), so
  // that each group's table holds its rows in the order they came.
  void setFormat(OutputFormat format, bool byteOrderMark = false);
  OutputFormat format() const { return format_; }

  // A line of fields that are escaped already, as a row of the result list holds them, with
  // the row's details where it has them.
  void addLine(QStringView keyword, QStringView title, QStringView url, int group,
               const EntryDetails* details = nullptr);

  // A row of the result list by its bytes (record fields in UTF-8, as ResultRows keeps
  // them): what addLine() writes for its texts, without making them. `keyword` must outlive
  // the writer.
  void addRow(const RowKeyword* keyword, std::string_view title, std::string_view url, int group,
              const EntryDetails* details = nullptr);

  // Writes what is gathered. False once any write has failed; nothing is written after that.
  bool flush();
  // Writes what is gathered and gives the dump file its final form: after the last line.
  bool finish();
  // Lines whose text the output does not keep: written with the code page's default
  // character for what it cannot hold, or (a dump file whose code-page bytes read back as
  // UTF-8, on a device that cannot be written again) lines that read back as other texts.
  qint64 lostLines() const { return lostLines_; }
  bool failed() const { return failed_; }
  bool removesDuplicates() const { return removeDuplicates_; }
  // Why the lines kept for removing duplicates stay in memory, as errno said (no temporary
  // file could be made or written); 0 while they go to one, or none are kept.
  int duplicatesFileFailure() const { return seen_ ? seen_->fileFailure() : 0; }
  // Lines written (or gathered to be written), after duplicate removal; whole after flush().
  qint64 lineCount() const { return lines_; }

  void begin(const QStringList& keywords) override;
  void entryDetails(const EntryDetails& details) override;
  bool wantsDetails() const override { return format_ != OutputFormat::dump; }
  void entryUtf8(const char* title, qsizetype titleSize, const char* url, qsizetype urlSize,
                 int group) override;
  void entry(const QString& title, const QString& url, int group) override;
  void add(int keyword) override;
  EntryForm entryForm() const override;
  // `formed` may be null: the entry is then formed here, as entryUtf8() does.
  void entryFormed(const char* title, qsizetype titleSize, const char* url, qsizetype urlSize,
                   int group, const char* formed, size_t formedSize) override;

 private:
  void putText(const QString& line);
  // The dump file becomes UTF-8 with a mark from here on: what is written is written again,
  // and the code-page bytes gathered before `end` are made again. False where the device
  // cannot be written again (nothing is changed then).
  bool becomeMarkedUtf8(size_t end);
  // The line just appended to pending_ from `start` on; `text` is its UTF-16 form when it
  // was formed from texts. Takes it back when it is a duplicate to leave out.
  void put(size_t start, const QString* text, bool lost = false);
  // Decides on the lines gathered for duplicate removal, in their order, and takes the
  // duplicates out of pending_; gives the number of bytes taken out.
  size_t decideGathered();
  // The entry's escaped fields, made from its bytes when it came as bytes.
  void makeEntryText();
  // A record in the export format; `dumpLine` its dump line as a text, when known; `formed`
  // its keyword's field formed already, where known.
  void putRow(QStringView keyword, const QString* dumpLine, int keywordIndex,
              const std::string* formed = nullptr);
  // Whether a record with this dump line is new (always, without duplicate removal).
  bool isNewLine(const QString& line);
  // Hands the bytes to the device; false (and failed()) when that fails.
  bool writeOut(const char* data, size_t size);
  // A report's row appended to its group's rows: counted, and put in the group's file once
  // they pass their budget in memory.
  void htmlRowKept(int slot);
  // Writes the report: its head, each group's table, its tail.
  void writeHtml();

  QIODevice* out_;
  bool removeDuplicates_;
  Form form_;
  OutputFormat format_ = OutputFormat::dump;
  // For the export formats: the details given for the next entry, those of the current one,
  // and its own texts.
  EntryDetails nextDetails_, details_;
  bool hasNextDetails_ = false;
  bool entryOwnReady_ = false;
  // The current entry's row after its keyword, in the export format, once formed.
  bool entryTailReady_ = false;
  // The entry's title and address fields, formed ahead by the scan (CSV, JSON lines).
  std::string_view entryFields_;
  bool hasEntryFields_ = false;
  std::string entryTail_;
  bool entryOwnUtf8_ = false;  // the entry's bytes are its texts' UTF-8
  QString entryOwnTitle_, entryOwnUrl_;
  bool firstLine_ = true;    // no line kept yet
  bool markedUtf8_ = false;  // a dump file that begins with a mark: UTF-8 from there on
  // Where the code page is not UTF-8, whether the dump file's bytes so far are valid UTF-8,
  // and how many of its lines hold a byte that is not ASCII: such a file would read back as
  // UTF-8, and is written as UTF-8 with a mark at the end.
  bool validUtf8_ = true;
  qint64 highLines_ = 0;
  qint64 written_ = 0;  // bytes handed to the device
  qint64 lostLines_ = 0;
  bool lineByLine_ = false;
  std::function<void()> beforeWrite_, afterWrite_;
  bool utf8_;  // the ANSI code page is UTF-8: SQLite's bytes are written without decoding

  QStringList keywords_;  // as given, for lines formed as texts
  // Each keyword's field and its ";" in UTF-8; empty where its lines are formed as texts.
  std::vector<std::string> keywordUtf8_;
  // For the export formats: each keyword's field as the format writes it, formed when first
  // needed; and the fields of the last profile and store seen, which change once a store.
  std::vector<std::string> keywordFormed_;
  std::vector<bool> keywordFormedReady_;
  // The same for the keywords of rows (addRow), and their own texts.
  QHash<const RowKeyword*, std::string> rowKeywordFormed_;
  const RowKeyword* lastRowKeyword_ = nullptr;
  const std::string* lastRowKeywordFormed_ = nullptr;
  std::string rowTitle_, rowUrl_;  // a row's own texts, where its fields hold an escape
  LocalVisitTexts localTimes_;     // the report's last visits
  QString formedProfile_, formedStore_;
  std::string profileFormed_, storeFormed_;
  bool storeFormedReady_ = false;

  // The current entry. From SQLite: its bytes, and in UTF-8 the rest of its lines after the
  // keyword (title, address and group code fields, CR LF). As texts: the escaped fields,
  // made from the bytes only when a line needs them.
  bool entryIsText_ = false;
  bool entryTextReady_ = false;
  const char* rawTitle_ = nullptr;
  const char* rawUrl_ = nullptr;
  qsizetype rawTitleSize_ = 0, rawUrlSize_ = 0;
  std::string entryUtf8_;
  std::string_view entryLine_;  // those bytes: entryUtf8_, or formed ahead by the scan
  QString entryTitle_, entryUrl_;
  int entryGroup_ = 0;

  std::string pending_;  // lines gathered, not yet written
  // The lines seen, compared as the record text's lines would be: by their UTF-8 where that
  // stands for one text only, else by their UTF-16 (a text with a lone surrogate, or an ANSI
  // code page that is not UTF-8); the kind tells the two apart. Made for duplicate removal.
  std::unique_ptr<LineSet> seen_;
  // Lines in pending_ not yet looked up in seen_: looked up some at a time, their slots
  // fetched ahead, so that the waits for memory overlap. From gathered_[0].start to
  // gatheredEnd_.
  struct Gathered {
    size_t start;
    std::uint64_t hash;
  };
  std::vector<Gathered> gathered_;
  size_t gatheredEnd_ = 0;
  qint64 lines_ = 0;
  bool failed_ = false;

  // The report's rows of each group: the last of them in memory, the others in a file.
  struct HtmlGroup {
    std::string rows;
    std::unique_ptr<QIODevice> spill;
    qint64 count = 0;
  };
  std::vector<HtmlGroup> htmlGroups_;
};

}  // namespace norvik
